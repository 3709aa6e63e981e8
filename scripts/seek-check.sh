#!/usr/bin/env bash
# Starting later shows what a whole run shows: a whole run takes a screenshot
# 1 s after each start time, then a run from each start time takes its own,
# and the two must be the same file. Prints a line per start time; exit 1 if
# any differs.
#   scripts/seek-check.sh [PROGRAM]
# SIZE (64x48), STEP (0.1 s), STARTS (a time in every part of the demo),
# WORK (a new temporary folder) and DATA (a data folder) set the runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/release/morrowlight}"
size="${SIZE:-64x48}"
step="${STEP:-0.1}"
starts=(${STARTS:-2 10 30 70 100 125 150 170 200 225 245})
program="$(realpath "$program")"
if [ -n "${WORK:-}" ]; then
  mkdir -p "$WORK"
  work="$(cd "$WORK" && pwd)"
else
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
data=(); [ -n "${DATA:-}" ] && data=(--data "$(cd "$DATA" && pwd)")
# Without DATA the program reads the source tree's data.
cd "$root"
common=(--headless --size "$size" --fixed-frame-time "$step" --seed 1 "${data[@]}")
times=""
for s in "${starts[@]}"; do
  times="$times${times:+,}$(awk "BEGIN{print $s + 1}")"
done
started=$(date +%s.%N)
"$program" "${common[@]}" --screenshot "$work/whole.png" --screenshot-at "$times" >/dev/null
echo "whole run up to $(awk "BEGIN{print ${starts[-1]} + 1}") s: $(awk "BEGIN{printf \"%.1f\", $(date +%s.%N) - $started}") s"
failed=0
for s in "${starts[@]}"; do
  at=$(awk "BEGIN{print $s + 1}")
  started=$(date +%s.%N)
  "$program" "${common[@]}" --start "$s" --screenshot "$work/from-$s.png" \
    --screenshot-at "$at" >/dev/null
  took=$(awk "BEGIN{printf \"%.1f\", $(date +%s.%N) - $started}")
  shot=$(printf '%s/from-%s-%08.3f.png' "$work" "$s" "$at")
  whole=$(printf '%s/whole-%08.3f.png' "$work" "$at")
  if cmp -s "$shot" "$whole"; then
    echo "from $s s: the same picture at $at s ($took s)"
  else
    echo "from $s s: a different picture at $at s ($took s): $shot against $whole"
    failed=1
  fi
done
exit $failed
