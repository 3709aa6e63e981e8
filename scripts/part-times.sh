#!/usr/bin/env bash
# Rough frame time of each part of the demo: for each camera and moment of
# the camera sheet, two headless runs of the release program that differ only
# in their number of frames; the difference of their wall times over the
# difference of frames is the time of one frame there. Also the time from
# start to the first frame of the demo (frame 3). Usage: part-times.sh [WxH]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
size="${1:-640x360}"
program="$root/build/release/morrowlight"
cd "$root"
seconds() { local t0 t1; t0=$(date +%s.%N); "$program" --headless --size "$size" "$@" >/dev/null 2>&1; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }
echo "start to the first demo frame: $(seconds --frames 3 --fixed-frame-time 0.04) s (with shutdown)"
for view in Kamera2:7.5 Kamera1:30 Kamera1:75 Kamera3:100 Kamera4:125 Kamera4:150 Kamera5:173 Kamera6:200 Kamera7:235; do
  camera="${view%%:*}" at="${view##*:}"
  short=$(seconds --frames 20 --fixed-frame-time 0.04 --camera "$camera" --at "$at")
  long=$(seconds --frames 70 --fixed-frame-time 0.04 --camera "$camera" --at "$at")
  echo "$camera at $at s: $(echo "scale=1; ($long - $short) * 1000 / 50" | bc) ms per frame"
done
