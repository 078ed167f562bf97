#!/usr/bin/env bash
# Cross-compiles the whole tree (the setup program, GlobalFtp, the tests; the benchmarks stay
# Linux-only) for 64-bit Windows with the mingw-w64 bundle, and makes the distributable folder
# dist/merkant-install-windows-x64/ and its zip. The bundle is found at ../shared/toolchains or at
# MERKANT_WINDOWS_DEPS (the tarball, its folder or an unpacked prefix). The build folder is
# build-windows/ (MERKANT_WINDOWS_BUILD_DIR).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=windows-common.sh
. "$here/scripts/windows-common.sh"

if ! win_find_bundle; then
  echo "build-windows.sh: $(win_no_bundle_line)" >&2
  exit 1
fi
win_install_packages mingw-w64 g++-mingw-w64-x86-64-posix cmake ninja-build pkg-config \
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
win_unpack_bundle

cmake -S "$here" -B "$win_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$win_deps/mingw64-toolchain.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$win_deps/wine-run.sh" \
  -DMERKANT_BUILD_BENCH=OFF -DMERKANT_WINDOWS_DEPS="$win_deps" \
  -DMERKANT_DIST_DIR="$here/dist"
nice cmake --build "$win_build"
cmake --build "$win_build" --target windows-dist
