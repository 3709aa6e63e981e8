#!/usr/bin/env bash
# Plays the whole demo three times headless with a fixed step: twice with
# seed 1 (side by side) and once with seed 2. Every 30th frame is hashed
# (--frame-hashes) and every script event traced (--trace-events).
# Passes when the two seed-1 runs give identical hashes and traces; for
# seed 2 it reports which frames differ (only what randomness drives
# should) and checks that the trace is the same.
#
#   scripts/determinism.sh [--step S] [--size WxH] [--program PATH]
# Defaults: a step of 0.1 s at 96x54 with the Release program (about ten
# minutes on two cores).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
step=0.1
size=96x54
program=""
while [ $# -gt 0 ]; do
  case "$1" in
    --step) step="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --program) program="$2"; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "determinism: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -n "$program" ] || program="$("$root/scripts/release-program.sh")" || exit 1
unset SDL_VIDEODRIVER SDL_AUDIODRIVER DISPLAY WAYLAND_DISPLAY
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
run() { # name seed
  (cd "$root" && "$program" --headless --size "$size" --fixed-frame-time "$step" --seed "$2" \
    --frame-hashes "$out/$1.hashes" --trace-events "$out/$1.trace") >/dev/null 2>"$out/$1.err"
  echo $? >"$out/$1.rc"
}
start=$(date +%s)
run a 1 & run b 1 & wait
run c 2
secs=$(( $(date +%s) - start ))

failed=0
for r in a b c; do
  if [ "$(cat "$out/$r.rc")" != 0 ] || [ -s "$out/$r.err" ]; then
    echo "run $r: exit $(cat "$out/$r.rc"), stderr: $(head -3 "$out/$r.err")"
    failed=1
  fi
done
frames=$(grep -vc '^#' "$out/a.hashes")
events=$(grep -vc '^#' "$out/a.trace")
same_frames="identical"
if ! cmp -s "$out/a.hashes" "$out/b.hashes"; then
  same_frames="DIFFER: $(diff "$out/a.hashes" "$out/b.hashes" | grep -c '^<') of $frames hashed frames, first at $(diff "$out/a.hashes" "$out/b.hashes" | grep -m1 '^<' | awk '{print $3}') s"
  failed=1
fi
same_trace="identical"
if ! cmp -s "$out/a.trace" "$out/b.trace"; then same_trace="DIFFER"; failed=1; fi
seed_frames=$(paste -d' ' <(grep -v '^#' "$out/a.hashes") <(grep -v '^#' "$out/c.hashes") |
  awk '$3 != $6 {n++; if (!first) first = $2} END {printf "%d of %d hashed frames differ, the first at %s s", n, NR, first ? first : "-"}')
seed_trace="identical"
if ! cmp -s "$out/a.trace" "$out/c.trace"; then seed_trace="differs"; failed=1; fi

echo "determinism summary (step $step s, $size, ${secs} s):"
echo "  seed 1 twice: $frames hashed frames $same_frames; $events traced events $same_trace"
echo "  seed 2:       $seed_frames; trace $seed_trace"
[ $failed -eq 0 ] && echo "determinism: passed" || echo "determinism: FAILED"
exit $failed
