#!/usr/bin/env bash
# Plays the demo in a loop (--loop) headless at 32x18 with a fixed step of
# 1 s for ten times 257 s of demo time, and reads each loop's end-of-run
# line (--log): live OpenGL objects and peak memory. Passes when every loop
# after the first has the same GL object count as the first and its peak
# memory stays within 5 % of the second loop's.
#
#   scripts/long-play.sh [--loops N] [--program PATH]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
loops=10
program=""
while [ $# -gt 0 ]; do
  case "$1" in
    --loops) loops="$2"; shift 2 ;;
    --program) program="$2"; shift 2 ;;
    -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
    *) echo "long-play: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -n "$program" ] || program="$("$root/scripts/release-program.sh")" || exit 1
unset SDL_VIDEODRIVER SDL_AUDIODRIVER DISPLAY WAYLAND_DISPLAY
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
start=$(date +%s)
(cd "$root" && exec "$program" --loop --headless --size 32x18 --fixed-frame-time 1 --log) \
  2>&1 >/dev/null | grep --line-buffered -E 'End of the run at|^[^[]' >"$log" &
pipeline=$!
while [ "$(grep -c 'End of the run at' "$log")" -lt "$loops" ]; do
  sleep 2
  if ! kill -0 $pipeline 2>/dev/null; then break; fi
done
pkill -f -- "--loop --headless --size 32x18 --fixed-frame-time 1" 2>/dev/null
wait $pipeline 2>/dev/null
secs=$(( $(date +%s) - start ))

grep 'End of the run at' "$log" | head -n "$loops" |
  sed -E 's/.*End of the run at ([0-9.]+) s: OpenGL objects ([0-9]+).*peak memory ([0-9]+) MB/\1 \2 \3/' >"$log.table"
echo "long play: $(wc -l <"$log.table") loops in ${secs} s"
echo "  loop  demo-time  GL-objects  peak-MB"
awk '{printf "  %4d  %9.1f  %10d  %7d\n", NR, $1, $2, $3}' "$log.table"
others=$(grep -v '^\[log\]' "$log" | grep -c .)
verdict=$(awk -v loops="$loops" '
  NR == 1 { gl = $2 } NR == 2 { mem = $3 }
  { if ($1 < 257) bad = bad " loop " NR " ended at " $1 " s;"
    if ($2 != gl) bad = bad " loop " NR " has " $2 " GL objects;"
    if (NR > 2 && ($3 > mem * 1.05 || $3 < mem * 0.95)) bad = bad " loop " NR " peak " $3 " MB;" }
  END { if (NR < loops) bad = bad " only " NR " loops;"; print bad }' "$log.table")
rm -f "$log.table"
[ "$others" -eq 0 ] || verdict="$verdict $others stderr lines;"
if [ -z "$verdict" ]; then echo "long-play: passed"; exit 0; fi
echo "long-play: FAILED:$verdict"
grep -v '^\[log\]' "$log" | head -5
exit 1
