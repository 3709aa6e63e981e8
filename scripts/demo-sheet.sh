#!/usr/bin/env bash
# Plays the whole demo once, headless at 640x480 (the 4:3 picture) with a
# fixed step of 1/30 s
# and a fixed seed, and lays the frames at the moments below out on one sheet
# (media/doc/demo.png): every part, every effect, a frame inside each flash
# and fade. The moments and what each should show are listed in README.md
# ("What the demo shows"). About ten minutes on a 2-core machine without a
# GPU. Usage: scripts/demo-sheet.sh [out.png]; PROFILE=FILE also writes the
# run's per-frame profile (scripts/part-bench.sh reads such files).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
out="${1:-$root/media/doc/demo.png}"
"$root/scripts/release-program.sh" contact_sheet >/dev/null
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
# moment:label
moments=(
  "3:swarm held at its leader"
  "7:Kamera2 over the floor"
  "10.35:first flash"
  "12:the swarm bursts apart"
  "15.6:second flash fading"
  "37:the title in the wall"
  "45:title and floor waves"
  "60:the sphere grid"
  "75:head splines start"
  "88.5:fade to white"
  "90.5:the head, white fading"
  "100:the head's slime"
  "113:the octopus part"
  "125:octopi pulse"
  "139.8:the tunnel appears"
  "150:octopi released, pushed"
  "170:the ink floor stirred"
  "181:the ink floor"
  "186:the cube shell falls"
  "205:the cubes lie"
  "216:the end stage"
  "225:swarm trails"
  "243:the ink end screen"
  "255:fade to black"
)
times=()
for m in "${moments[@]}"; do times+=("${m%%:*}"); done
cd "$root"
profile=()
if [ -n "${PROFILE:-}" ]; then profile=(--profile "$PROFILE"); fi
"$build/morrowlight" --headless --size 640x480 --fixed-frame-time 0.0333333 --seed 1 \
  "${profile[@]}" --screenshot "$shots/shot.png" --screenshot-at "$(IFS=,; echo "${times[*]}")"
entries=()
for m in "${moments[@]}"; do
  t="${m%%:*}"
  file="$(printf '%s/shot-%08.3f.png' "$shots" "$t")"
  entries+=("$t s: ${m#*:}=$file")
done
mkdir -p "$(dirname "$out")"
"$build/tools/contact_sheet" --out "$out" --columns 4 --tile 400x300 "${entries[@]}"
echo "wrote $out"
