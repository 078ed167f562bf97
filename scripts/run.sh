#!/usr/bin/env bash
# Builds the setup program and starts it. The program needs a display: without one the script
# says so at once, before installing or building anything. "--build-only" installs and builds
# without starting the program (with or without a display). "--sample" builds and starts the
# sample program merkant-minta instead (it makes its own embedded database on the first start).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_only=0
target=merkant-install
program=app/merkant-install
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) build_only=1; shift ;;
    --sample) target=merkant-minta; program=sample/merkant-minta; shift ;;
    *) break ;;
  esac
done
if [ $build_only -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display is available: run it under a virtual display, e.g. 'xvfb-run scripts/run.sh', or with Qt's VNC platform, 'QT_QPA_PLATFORM=vnc scripts/run.sh' and a VNC viewer on port 5900. To install and build without starting it: 'scripts/run.sh --build-only'." >&2
  exit 1
fi
bash "$here/scripts/setup.sh"
build="${MERKANT_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target "$target"
if [ $build_only -eq 1 ]; then
  echo "Built: $build/$program"
  exit 0
fi
exec "$build/$program" "$@"
