#!/usr/bin/env bash
# Builds everything and runs every test: the whole suite against SQLite and
# against a throwaway PostgreSQL server, then the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer (SQLite).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="$(nproc)"

scripts/bootstrap.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$JOBS"

# The PostgreSQL server lives only as long as this script.
TALVO_TEST_PG_URI="$(scripts/test-postgres.sh start)"
export TALVO_TEST_PG_URI
trap 'scripts/test-postgres.sh stop' EXIT

# Tests that need a loopback server (SMTP, FTP) fail instead of skipping here.
export CI="${CI:-1}"
ctest --test-dir build --output-on-failure -j"$JOBS"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTALVO_SANITIZE=ON -DTALVO_BUILD_BENCH=OFF >/dev/null
cmake --build build-sanitize -j"$JOBS" --target talvo_tests talvo
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$JOBS" -L sqlite
