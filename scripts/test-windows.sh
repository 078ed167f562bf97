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

# The tests' peers (FTP, HTTP and TDS servers, the openpyxl reader) are Python programs of this
# host. A test program under Wine can start a Linux program but gets no pipes to it and cannot wait
# for it or stop it, so the host runner starts them on the tests' behalf and relays their input,
# output and end (tests/support/HostProcess.h); the tests find it through MERKANT_HOST_RUNNER.
coproc runner { exec /usr/bin/python3 "$here/tests/fixtures/host/host_runner.py"; }
runner_pid=$runner_PID
trap 'kill "$runner_pid" 2>/dev/null || true' EXIT
read -r runner_port <&"${runner[0]}"
export MERKANT_HOST_RUNNER="127.0.0.1:$runner_port"

# Cases that do not pass under Wine yet, each with what stops it: named on every run and left out
# through GoogleTest's filter (which Wine passes on) until they are mended.
not_yet=()
exclude=""
for entry in "${not_yet[@]}"; do
  echo "Not run on Windows yet: ${entry%%|*}: ${entry#*|}"
  exclude="${exclude:+$exclude:}${entry%%|*}"
done
[ -z "$exclude" ] || export GTEST_FILTER="-$exclude"

rc=0
ctest --test-dir "$win_build" --output-on-failure -j "$(nproc)" --timeout 300 || rc=$?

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
