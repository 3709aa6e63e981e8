#!/usr/bin/env bash
# Renders the head volume from the front, the side and behind, and spline
# tubes along three known curves, through the tests that check them, and lays
# the pictures out on one sheet (media/doc/geometry.png). Needs the packages
# scripts/install-deps.sh installs; about two minutes with the build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target engine_tests head_volume contact_sheet
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
MORROWLIGHT_PICTURES="$shots" MORROWLIGHT_PICTURE_SIZE=256 "$build/tests/engine_tests" \
  --gtest_filter='VolumeTest.HeadShows*:SplineTubeTest.StraightTubes*' >/dev/null
mkdir -p "$root/media/doc"
"$build/tools/contact_sheet" --out "$root/media/doc/geometry.png" --columns 4 --tile 256x256 \
  "head from the front=$shots/head_front.png" "from the side (-x)=$shots/head_side.png" \
  "from behind=$shots/head_back.png" "tubes from above=$shots/tubes.png"
echo "wrote media/doc/geometry.png"
