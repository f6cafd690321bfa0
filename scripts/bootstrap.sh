#!/usr/bin/env bash
# Installs the Debian packages that building and testing Talvo Contracts
# need.  Idempotent: does nothing when everything is installed.  Runs as
# root (or through sudo when available).
set -euo pipefail

PACKAGES=(
  build-essential cmake ccache pkg-config clang-format
  libsqlite3-dev sqlite3 libpq-dev postgresql postgresql-contrib
  libcurl4-openssl-dev libpugixml-dev libicu-dev libspdlog-dev nlohmann-json3-dev
  libcpp-httplib-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev locales
  python3 python3-aiosmtpd python3-pyftpdlib vsftpd
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "bootstrap: all packages present" >&2
else
  echo "bootstrap: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  echo "bootstrap: packages installed" >&2
fi

# The tests check that SQL literals never take a locale's decimal comma, so
# they need one locale that writes one.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "bootstrap: generating the de_DE.UTF-8 locale" >&2
  # localedef exits non-zero for mere warnings; without the locale the test
  # skips, so a failure here is not fatal.
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 ||
    echo "bootstrap: could not generate de_DE.UTF-8 (the decimal-comma test will skip)" >&2
fi
