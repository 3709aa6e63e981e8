#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Only missing packages are installed; nothing happens when all are present.
set -euo pipefail

packages=(
  # tool chain
  build-essential cmake ninja-build pkg-config
  # window, input, timer, OpenGL loading, configuration
  libsdl2-dev libepoxy-dev libtinyxml2-dev
  # images (stb_image, stb_image_write)
  libstb-dev
  # scene files (FBX import; zlib for the FBX writer)
  libassimp-dev zlib1g-dev
  # the font the image tool renders titles with
  fonts-dejavu-core
  # rigid bodies
  libbullet-dev
  # Ogg Vorbis: the program's decoder and the music tool's encoder
  libvorbis-dev
  # OpenGL 4.5 on the CPU (llvmpipe) through EGL, for headless runs
  libgl1 libegl1 libegl-mesa0 libgl1-mesa-dri
  # video capture (--capture) and its tests; GNU parallel renders capture
  # segments side by side (scripts/capture-segments.sh)
  ffmpeg parallel
  # the reference GLSL compiler that checks every shader the program links
  glslang-tools
  # tests and benchmarks (python3 sums up the demo's per-part profile and
  # runs the media-fault matrix)
  libgtest-dev libbenchmark-dev python3
  # the sanitizer build and the fuzz targets (clang, libFuzzer, ASan/UBSan/LSan)
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
