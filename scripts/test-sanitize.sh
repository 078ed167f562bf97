#!/usr/bin/env bash
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer (build dir
# build-asan, the first finding fails the test), then a short fuzzing pass of every fuzz target
# over its seeds (scripts/fuzz.sh; skipped with one line when clang is not installed).
#   scripts/test-sanitize.sh            both
#   FUZZ_SECONDS=0 scripts/test-sanitize.sh   the sanitizer suite only
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${MERKANT_ASAN_DIR:-$here/build-asan}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMERKANT_SANITIZE=ON -DMERKANT_BUILD_BENCH=OFF
cmake --build "$build"

export QT_QPA_PLATFORM=offscreen
# shellcheck source=scripts/sanitizer-env.sh
source "$here/scripts/sanitizer-env.sh"
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 600)

seconds="${FUZZ_SECONDS:-15}"
if [ "$seconds" != 0 ]; then
  bash "$here/scripts/fuzz.sh" "$seconds"
fi
