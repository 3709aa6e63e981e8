#!/usr/bin/env bash
# Two builds of the program side by side in benchmark mode, alternated in
# rounds (A B A B ...) on one machine, so that drift of a shared machine
# falls on both; then the per-part table of scripts/part-ab.py.
#   scripts/part-ab.sh OLD_PROGRAM NEW_PROGRAM [ROUNDS] [SIZE] [STEP]
# Data (effects, media) come from the working directory or --data in DATA.
set -euo pipefail
old="$1"; new="$2"; rounds="${3:-3}"; size="${4:-640x360}"; step="${5:-0.1}"
root="$(cd "$(dirname "$0")/.." && pwd)"
work="${WORK:-$(mktemp -d)}"
data=(); [ -n "${DATA:-}" ] && data=(--data "$DATA")
for r in $(seq 1 "$rounds"); do
  for side in old new; do
    program="$old"; [ "$side" = new ] && program="$new"
    "$program" "${data[@]}" --benchmark-json "$work/$side-$r.json" --size "$size" \
      --fixed-frame-time "$step" >/dev/null
    echo "round $r: $side done" >&2
  done
done
python3 "$root/scripts/part-ab.py" "$work"/old-*.json -- "$work"/new-*.json
