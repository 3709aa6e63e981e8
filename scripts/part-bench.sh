#!/usr/bin/env bash
# The demo's cost per scene part: plays the whole demo headless with a fixed
# step and a fixed seed and summarises the per-frame profile by part
# (scripts/part-table.py): frame time median and 95th percentile at 640x360
# and 1024x768, the passes that cost most (a run at 640x360 that waits for
# every pass to be drawn), and the wall time of the whole demo at 160x90 with
# a step of 1/30 s. Writes bench/results/parts.md. Takes about an hour on a
# 2-core machine without a GPU; STEP=0.1 makes the two large runs three times
# quicker (coarser physics steps, same passes per frame).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
step="${STEP:-0.0333333}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DMORROWLIGHT_TESTS=OFF -DMORROWLIGHT_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target morrowlight scene_file
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$root"
play() { "$build/morrowlight" --headless --seed 1 "$@" >/dev/null; }

start=$(date +%s%N)
play --size 160x90 --fixed-frame-time 0.0333333
wall=$(( ($(date +%s%N) - start) / 1000000 ))
play --size 640x360 --fixed-frame-time "$step" --profile "$work/640.txt"
play --size 1024x768 --fixed-frame-time "$step" --profile "$work/1024.txt"
play --size 640x360 --fixed-frame-time 0.1 --profile "$work/passes.txt" --profile-passes
mkdir -p bench/results
python3 scripts/part-table.py --step "$step" --wall "$wall" \
  "$work/640.txt" "$work/1024.txt" "$work/passes.txt" > bench/results/parts.md
cat bench/results/parts.md
