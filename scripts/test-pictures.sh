#!/usr/bin/env bash
# Renders the pictures that the tests check and lays them out for a look:
# media/doc/geometry.png (the head volume from the front, the side and
# behind; spline tubes along three known curves) and media/doc/fluid.png
# (ink stirred for 3.4 s by 100 moving stirrers). Needs the packages
# scripts/install-deps.sh installs; about two minutes with the build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
# The tests render the pictures: make sure the tree builds them (run-demo.sh
# configures it without).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORROWLIGHT_TESTS=ON >/dev/null
cmake --build "$build" --target engine_tests head_volume contact_sheet
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
MORROWLIGHT_PICTURES="$shots" MORROWLIGHT_PICTURE_SIZE=256 "$build/tests/engine_tests" \
  --gtest_filter='VolumeTest.HeadShows*:SplineTubeTest.StraightTubes*' >/dev/null
MORROWLIGHT_PICTURES="$shots" MORROWLIGHT_PICTURE_SIZE=512 "$build/tests/engine_tests" \
  --gtest_filter='FluidTest.HundredStirrers*' >/dev/null
mkdir -p "$root/media/doc"
"$build/tools/contact_sheet" --out "$root/media/doc/geometry.png" --columns 4 --tile 256x256 \
  "head from the front=$shots/head_front.png" "from the side (-x)=$shots/head_side.png" \
  "from behind=$shots/head_back.png" "tubes from above=$shots/tubes.png"
"$build/tools/contact_sheet" --out "$root/media/doc/fluid.png" --columns 1 --tile 512x512 \
  "ink after 3.4 s of 100 stirrers (128 x 128 grid, 512 x 512 ink)=$shots/fluid_ink.png"
echo "wrote media/doc/geometry.png and media/doc/fluid.png"
