#!/usr/bin/env bash
# Sets up, builds and plays the demo. Arguments go to the program (see --help).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DMORROWLIGHT_TESTS=OFF -DMORROWLIGHT_BENCH=OFF >/dev/null
cmake --build "$root/build/release" --target morrowlight scene_file head_volume
# The program reads config.xml, media/ and effects/ from its working directory.
cd "$root"
exec "$root/build/release/morrowlight" "$@"
