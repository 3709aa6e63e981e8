#!/usr/bin/env bash
# Time from launch to the first demo frame, and memory, as the program's own
# log gives them: RUNS real-time runs of three frames (the third is the first
# demo frame), one after the other; prints each run's figures, then the
# median with the lowest and highest.
#   scripts/start-up-times.sh [PROGRAM] [RUNS]
# SIZE (1024x768) sets the window.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="$(realpath "${1:-$root/build/release/morrowlight}")"
runs="${2:-10}"
size="${SIZE:-1024x768}"
cd "$root"
figures=()
for ((i = 1; i <= runs; ++i)); do
  log="$("$program" --headless --size "$size" --frames 3 --log 2>&1 >/dev/null)"
  first="$(sed -n 's/.*First demo frame at \([0-9.]*\) s after launch.*/\1/p' <<<"$log")"
  peak="$(sed -n 's/.*Memory at the end of the run: resident [0-9.]* MB, peak \([0-9.]*\) MB.*/\1/p' <<<"$log")"
  if [ -z "$first" ] || [ -z "$peak" ]; then
    echo "start-up-times: run $i gave no figures (is it a program with --log figures?)" >&2
    exit 1
  fi
  echo "run $i: first demo frame at $first s, peak memory $peak MB"
  figures+=("$first $peak")
done
printf '%s\n' "${figures[@]}" | python3 -c '
import statistics, sys
rows = [tuple(map(float, line.split())) for line in sys.stdin]
for name, unit, k in (("first demo frame", "s", 0), ("peak memory", "MB", 1)):
    values = [r[k] for r in rows]
    print(f"{name}: median {statistics.median(values):g} {unit} "
          f"({min(values):g}-{max(values):g}) over {len(values)} runs")
'
