#!/usr/bin/env bash
# Builds the tree for Windows (scripts/build-windows.sh) and runs every test executable under Wine,
# each as one CTest test, with Qt's offscreen platform (no display needed). Prints the tests that
# were skipped on Windows with their reasons, and the time the stage took.
#   --if-bundle   without the Windows bundle, say so on one line and end with success (for CI)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=windows-common.sh
. "$here/scripts/windows-common.sh"

started=$SECONDS
if ! win_find_bundle; then
  if [ "${1:-}" = "--if-bundle" ]; then
    echo "Windows stage skipped: $(win_no_bundle_line)"
    exit 0
  fi
  echo "test-windows.sh: $(win_no_bundle_line)" >&2
  exit 1
fi
win_install_packages wine wine64 xvfb python3
bash "$here/scripts/build-windows.sh"
win_unpack_bundle # already unpacked: names the prefix
built=$SECONDS

# One Wine prefix per build folder, made on the first run and reused (its first start is slow).
export WINEPREFIX="$win_build/wineprefix" WINEDEBUG=-all
results="$win_build/test-results"
rm -rf "$results"
mkdir -p "$results"
# GoogleTest's XML reports (each test's command line names this folder) tell the skipped tests and
# their reasons.
"$win_deps/wine-run.sh" cmd.exe /c exit 0 >/dev/null 2>&1 || true # makes the prefix

# Test executables that do not pass on Windows yet, each with what stops it; they are named on every
# run and left out of the stage until they are mended.
not_yet=(
  "platform_net_test|the loopback FTP and HTTP peers (Python programs of the host, started from Wine) refuse the host path of the Windows temporary folder (\"no such directory\"); the FTP tests then wait for their time-outs"
  "transfer_runner_test|needs the loopback FTP and HTTP peers (see platform_net_test)"
  "transfer_update_test|needs the loopback FTP and HTTP peers (see platform_net_test)"
  "transfer_window_test|needs the loopback FTP peer (see platform_net_test)"
  "sql_driver_test|the TDS stand-in (a Python program of the host, started from Wine) does not come up, so the ODBC path through Wine's odbc32, unixODBC and FreeTDS is not reached"
  "installer_driver_test|needs the TDS stand-in (see sql_driver_test)"
  "workbook_test|the openpyxl reader (Python on the host) does not find the workbook at its host path"
  "export_test|needs the openpyxl reader (see workbook_test)"
  "sample_program_test|three of its cases expect what only the Linux run gives: the program named by a file name without \".exe\" (the family's Windows rule drops four characters, giving \"merkant-m\"), the openpyxl reader (see workbook_test), and a second staging copy within one second keeping the earlier CSV file aside (not yet looked into under Wine)"
)
exclude=""
for entry in "${not_yet[@]}"; do
  echo "Not run on Windows yet: ${entry%%|*}: ${entry#*|}"
  exclude="${exclude:+$exclude|}${entry%%|*}"
done

rc=0
ctest --test-dir "$win_build" --output-on-failure -j "$(nproc)" --timeout 300 \
  ${exclude:+-E "^($exclude)\$"} || rc=$?

python3 - "$results" <<'PY'
import sys, pathlib, xml.etree.ElementTree as ET
skipped = []
for report in sorted(pathlib.Path(sys.argv[1]).glob("*.xml")):
    for case in ET.parse(report).getroot().iter("testcase"):
        s = case.find("skipped")
        if s is not None or case.get("result") == "skipped":
            reason = (s.get("message") if s is not None else "") or (s.text if s is not None else "")
            reason = " ".join((reason or "").split("\n")[1:]).strip() or (reason or "").strip()
            skipped.append(f"{report.stem}: {case.get('classname')}.{case.get('name')}: {reason}")
print(f"Skipped on Windows: {len(skipped)}")
for line in skipped:
    print("  " + line)
PY
echo "Windows stage: build $((built - started)) s, tests $((SECONDS - built)) s."
exit "$rc"
