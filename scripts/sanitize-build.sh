#!/usr/bin/env bash
# Configures and builds build/sanitize: clang with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer, libFuzzer's coverage, the
# tests and the fuzz targets (-O1, line tables only, so that it builds and
# runs in reasonable time). scripts/sanitize.sh and scripts/fuzz.sh use it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/sanitize"
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
    -DMORROWLIGHT_SANITIZE=ON -DMORROWLIGHT_FUZZ=ON -DMORROWLIGHT_BENCH=OFF >/dev/null
fi
cmake --build "$build" "$@"
