#!/usr/bin/env bash
# Installs, from Debian's packages, everything the build, the tests and the program need.
# "--tests" adds what only the tests use: LibreOffice Calc (headless, to open the filled
# workbook templates as a spreadsheet program does) and xmllint (a strict XML reader).
# Idempotent: packages already present are left alone. Runs as root (or through sudo).
set -euo pipefail

PACKAGES=(
  # build
  g++ cmake ninja-build pkg-config git ca-certificates
  # Qt 6: widgets, SQL with the ODBC and SQLite drivers, the offscreen platform
  qt6-base-dev qt6-base-dev-tools libqt6sql6-odbc libqt6sql6-sqlite qt6-qpa-plugins
  libgl-dev qt6-translations-l10n
  # SQL Server access: driver manager and the FreeTDS ODBC driver
  unixodbc unixodbc-dev tdsodbc
  # transfers, XML, workbooks
  libcurl4-openssl-dev libpugixml-dev libzip-dev libxlsxwriter-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev python3 python3-pyftpdlib curl
  # the FTP server the transfer benchmark measures against (run as the user, on loopback)
  vsftpd
  # an independent workbook reader for the tests and a workbook writer for the benchmark reference
  python3-openpyxl python3-xlsxwriter
  # fuzzing (libFuzzer) and the sanitizer runs: clang with its fuzzer and sanitizer runtimes
  clang libclang-rt-14-dev
  # fonts for the windows
  fonts-dejavu-core fonts-liberation fontconfig
)

if [ "${1:-}" = "--tests" ]; then
  PACKAGES+=(libreoffice-calc-nogui libxml2-utils)
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "setup.sh: run this script as root (or install sudo)." >&2; exit 1
  fi
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup.sh: every package is installed already."
  exit 0
fi

echo "setup.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Refresh the package lists when they are missing or older than a day.
if [ -z "$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -mmin -1440 2>/dev/null | head -n 1)" ]; then
  $SUDO apt-get update
fi
if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
  # The lists may name versions the mirror no longer has: refresh them once and try again.
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Register the FreeTDS driver with the driver manager under the name "FreeTDS".
if ! odbcinst -q -d -n FreeTDS >/dev/null 2>&1; then
  lib=$(find /usr/lib -name libtdsodbc.so 2>/dev/null | head -n 1)
  if [ -n "$lib" ]; then
    printf '[FreeTDS]\nDescription=FreeTDS ODBC driver\nDriver=%s\n' "$lib" > /tmp/freetds-odbcinst.ini
    $SUDO odbcinst -i -d -f /tmp/freetds-odbcinst.ini
    rm -f /tmp/freetds-odbcinst.ini
  fi
fi
echo "setup.sh: done."
