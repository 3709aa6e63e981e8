#!/usr/bin/env bash
# Sets up, builds (warnings are errors) and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DMORROWLIGHT_WERROR=ON >/dev/null
cmake --build "$root/build/test"
ctest --test-dir "$root/build/test" --output-on-failure -j "$(nproc)"
