#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (build dir build-fuzz) and runs each one for a
# bounded time over a copy of its seeds; the first crash, sanitizer finding or broken invariant
# fails the run and leaves the input in build-fuzz/findings/<target>/.
#   scripts/fuzz.sh [seconds per target, default 15] [target ...]
# Without clang the targets are skipped with one line.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${MERKANT_FUZZ_DIR:-$here/build-fuzz}"
seconds="${1:-15}"
shift || true

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ is not installed; fuzz targets skipped."
  exit 0
fi

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMERKANT_FUZZ=ON -DMERKANT_BUILD_TESTS=OFF -DMERKANT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_all

# shellcheck source=scripts/sanitizer-env.sh
source "$here/scripts/sanitizer-env.sh"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < "$build/fuzz/targets.txt"
fi
for t in "${targets[@]}"; do
  [ -n "$t" ] || continue
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings"
  cp -n "$here/fuzz/seeds/$t/"* "$corpus/" 2>/dev/null || true
  echo "fuzz.sh: $t for ${seconds}s"
  # The corpus grows in build-fuzz only; the seeds under fuzz/ stay as committed.
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" 2>"$build/fuzz-$t.log" || {
    tail -n 60 "$build/fuzz-$t.log" >&2
    echo "fuzz.sh: $t failed; the input is in $findings/" >&2
    exit 1
  }
  grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$build/fuzz-$t.log" | tail -n 2 || true
done
