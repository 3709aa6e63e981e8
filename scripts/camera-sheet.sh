#!/usr/bin/env bash
# Renders each demo camera at a time inside its part and lays the pictures
# out on one sheet (media/doc/cameras.png), with the scene's top-view plan
# (media/doc/plan.png). Needs the packages scripts/install-deps.sh installs
# (scripts/run-demo.sh runs it); about three and a half minutes. A fixed seed
# makes the sheet repeatable on one renderer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
"$root/scripts/release-program.sh" build_scene contact_sheet >/dev/null
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
cd "$root"
views=(Kamera1:30 Kamera2:7.5 Kamera1:75 Kamera3:100 Kamera4:125 Kamera4:150 Kamera5:173
       Kamera6:200 Kamera7:235)
entries=()
for view in "${views[@]}"; do
  camera="${view%%:*}" at="${view##*:}"
  "$build/morrowlight" --headless --size 640x360 --frames 100 --fixed-frame-time 0.04 --seed 1 \
    --camera "$camera" --at "$at" --screenshot "$shots/$camera-$at.png" >/dev/null
  entries+=("$camera at $at s=$shots/$camera-$at.png")
done
mkdir -p media/doc
"$build/tools/contact_sheet" --out media/doc/cameras.png --columns 3 --tile 400x225 "${entries[@]}"
"$build/tools/build_scene" --out "$shots/scene.fbx" --plan media/doc/plan.png
echo "wrote media/doc/cameras.png and media/doc/plan.png"
