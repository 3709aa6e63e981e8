#!/usr/bin/env bash
# Checks every shader stage the demo links with the Khronos reference
# compiler (glslangValidator, GLSL 4.50 core): the whole demo plays at a big
# fixed step with --dump-shaders, and each dumped file is validated. Prints
# each file with errors or warnings and a summary; exit 1 on any error.
#   scripts/check-shaders.sh [PROGRAM]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/release/morrowlight}"
command -v glslangValidator >/dev/null ||
  { echo "check-shaders: glslangValidator is missing (Debian's glslang-tools)" >&2; exit 2; }
dump="$(mktemp -d)"
trap 'rm -rf "$dump"' EXIT
(cd "$root" && "$program" --headless --size 64x48 --fixed-frame-time 2 --seed 1 \
  --dump-shaders "$dump" >/dev/null)
files=0 errors=0 warnings=0
for f in "$dump"/*; do
  files=$((files + 1))
  if ! out=$(glslangValidator "$f" 2>&1); then
    errors=$((errors + 1))
    echo "$(basename "$f"):"; echo "$out"
  elif grep -qi "warning" <<<"$out"; then
    warnings=$((warnings + 1))
    echo "$(basename "$f"):"; echo "$out"
  fi
done
echo "check-shaders: $files shader stages, $errors with errors, $warnings with warnings"
[ "$files" -gt 0 ] && [ "$errors" = 0 ]
