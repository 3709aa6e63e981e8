#!/usr/bin/env bash
# Builds the Release program (build/release, configured on first use) with
# the media it generates, and any further targets named, and prints its
# path: what the whole-run and sheet scripts play.
#   scripts/release-program.sh [TARGET ...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DMORROWLIGHT_TESTS=OFF -DMORROWLIGHT_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target morrowlight scene_file head_volume "$@" >&2
echo "$build/morrowlight"
