#!/usr/bin/env bash
# The demo's cost per scene part, with the program's own benchmark mode
# (headless, fixed step, seed 1, every pass timed): the reference figures
# bench/results/benchmark-640x360.json and benchmark-160x90.json (step
# 1/30 s), a run at 1024x768 (step STEP, default 0.1 s), and the wall time of
# the whole demo at 160x90 with a step of 1/30 s without pass timing. Writes
# bench/results/parts.md (scripts/part-table.py). About 45 minutes on a
# 2-core machine without a GPU.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
step="${STEP:-0.1}"
"$root/scripts/release-program.sh" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$root"
mkdir -p bench/results
play() { "$build/morrowlight" "$@" >/dev/null; }

start=$(date +%s%N)
play --headless --seed 1 --size 160x90 --fixed-frame-time 0.0333333
wall=$(( ($(date +%s%N) - start) / 1000000 ))
play --benchmark-json bench/results/benchmark-160x90.json --size 160x90 --fixed-frame-time 0.0333333
play --benchmark-json bench/results/benchmark-640x360.json --size 640x360 --fixed-frame-time 0.0333333
play --benchmark-json "$work/1024x768.json" --size 1024x768 --fixed-frame-time "$step"
python3 scripts/part-table.py --wall "$wall" --large-step "$step" \
  bench/results/benchmark-640x360.json "$work/1024x768.json" > bench/results/parts.md
cat bench/results/parts.md
