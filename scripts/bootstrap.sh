#!/usr/bin/env bash
# Installs the Debian packages that building and testing Talvo Contracts
# need.  Idempotent: does nothing when everything is installed.  Runs as
# root (or through sudo when available).
set -euo pipefail

PACKAGES=(
  build-essential cmake ccache pkg-config clang-format
  libsqlite3-dev sqlite3 libpq-dev postgresql postgresql-contrib
  libcurl4-openssl-dev libpugixml-dev libicu-dev libspdlog-dev nlohmann-json3-dev
  libcpp-httplib-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "bootstrap: all packages present" >&2
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "bootstrap: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "bootstrap: done" >&2
