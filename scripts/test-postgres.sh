#!/usr/bin/env bash
# A throwaway PostgreSQL 15 server for the tests, on 127.0.0.1.
#
#   scripts/test-postgres.sh start   initialises a data folder, starts the
#                                    server and prints its URI (the value for
#                                    TALVO_TEST_PG_URI)
#   scripts/test-postgres.sh stop    stops the server and removes the folder
#
# TALVO_PG_PORT (default 55432) and TALVO_PG_DIR (default /tmp/talvo-pg-<port>)
# choose the port and the data folder.  The server trusts local connections
# and runs without fsync: it holds nothing worth keeping.  Run as root, it
# runs the server as the "postgres" user (PostgreSQL refuses to run as root).
set -euo pipefail

PORT="${TALVO_PG_PORT:-55432}"
DATA="${TALVO_PG_DIR:-/tmp/talvo-pg-$PORT}"
BIN="${TALVO_PG_BIN:-/usr/lib/postgresql/15/bin}"
URI="postgresql://postgres@127.0.0.1:$PORT/postgres"

as_server_user() {
  if [ "$(id -u)" = 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

start() {
  if [ ! -x "$BIN/pg_ctl" ]; then
    echo "PostgreSQL server programs not found in $BIN (apt-get install postgresql-15)" >&2
    exit 1
  fi
  if as_server_user "$BIN/pg_ctl" -D "$DATA" status >/dev/null 2>&1; then
    echo "$URI"
    return
  fi
  rm -rf "$DATA"
  mkdir -p "$DATA"
  if [ "$(id -u)" = 0 ]; then chown postgres: "$DATA"; fi
  as_server_user "$BIN/initdb" -D "$DATA" -U postgres --auth=trust -E UTF8 \
    --locale=C.UTF-8 >"$DATA.initdb.log" 2>&1 || {
    cat "$DATA.initdb.log" >&2
    exit 1
  }
  as_server_user "$BIN/pg_ctl" -D "$DATA" -l "$DATA/server.log" -w -t 60 \
    -o "-p $PORT -k $DATA -c listen_addresses=127.0.0.1 -c fsync=off \
        -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    start >/dev/null || {
    cat "$DATA/server.log" >&2
    exit 1
  }
  echo "$URI"
}

stop() {
  if [ -d "$DATA" ]; then
    as_server_user "$BIN/pg_ctl" -D "$DATA" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$DATA" "$DATA.initdb.log"
  fi
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
