#!/usr/bin/env bash
# Sets up, builds (warnings are errors) and runs every test; then the
# hardening checks that fit in a CI run: the test suite again under
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer, a short
# run of every fuzz target, and a reduced media-fault matrix. QUICK=1 skips
# the hardening checks.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DMORROWLIGHT_WERROR=ON >/dev/null
cmake --build "$root/build/test"
ctest --test-dir "$root/build/test" --output-on-failure -j "$(nproc)"
# Every shader stage the demo links, checked by the reference compiler.
"$root/scripts/check-shaders.sh" "$root/build/test/morrowlight"
[ "${QUICK:-0}" = 1 ] && exit 0

# Starting later shows what a whole run shows, in every part of the demo.
STEP=0.5 "$root/scripts/seek-check.sh" "$root/build/test/morrowlight"

"$root/scripts/sanitize.sh" --tests-only
"$root/scripts/fuzz.sh" --time 10
"$root/scripts/media-faults.py" --program "$root/build/test/morrowlight" --quick \
  --cases deleted,random --step 4
