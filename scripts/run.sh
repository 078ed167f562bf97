#!/usr/bin/env bash
# Builds the setup program and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
build="${MERKANT_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target merkant-install
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display is available: run it under a virtual display, e.g. 'xvfb-run scripts/run.sh', or with Qt's VNC platform, 'QT_QPA_PLATFORM=vnc scripts/run.sh' and a VNC viewer on port 5900." >&2
  exit 1
fi
exec "$build/app/merkant-install" "$@"
