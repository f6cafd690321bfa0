#!/usr/bin/env bash
# From a fresh clone to a running Talvo Contracts server on the embedded
# default (SQLite): installs what the build needs, builds, creates the site
# and its database in ./talvo-data (once), and serves the components over
# HTTP/JSON on 127.0.0.1 (port: TALVO_PORT, default 8470).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target talvo

mkdir -p talvo-data
cd talvo-data
if [ ! -f talvo.xml ]; then
  ../build/app/talvo init --sample-data
else
  ../build/app/talvo init
fi
exec ../build/app/talvo serve --port "${TALVO_PORT:-8470}"
