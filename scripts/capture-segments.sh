#!/usr/bin/env bash
# Captures the demo in N segments side by side and joins them into OUT (.mkv):
# the same frames and the same sound samples as one whole capture.
#   scripts/capture-segments.sh N OUT [PROGRAM OPTIONS ...]
# Each segment is the program's own capture (--capture, --start, --end) from
# one frame of the capture step to another; GNU parallel runs them, as local
# jobs by default. With LOGINS=FILE (GNU parallel's --sshloginfile list) they
# run across those machines: each needs the same program and data at the same
# paths, and the segments come back here. The join is ffmpeg's concat of the
# segments' streams, written beside OUT and renamed over it only when it holds
# every frame. A failed segment fails the join, naming it; OUT is then left as
# it was.
# Set by the environment: PROGRAM (build/release/morrowlight, built when
# missing), DATA (the data folder), FPS (60), START (0), END (the demo's end,
# 257), SIZE (the program's size, e.g. 3840x2160), SEED (1), JOBS (parallel's
# job count: the cores), WORK (the segments' folder: a new temporary one,
# removed afterwards).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
say() { echo "capture-segments: $*" >&2; }
if [ $# -lt 2 ] || ! [[ "$1" =~ ^[1-9][0-9]*$ ]]; then
  say "usage: capture-segments.sh N OUT.mkv [PROGRAM OPTIONS ...]"
  exit 2
fi
count="$1"
out="$2"
shift 2
case "${out,,}" in
  *.mkv) ;;
  *) say "$out: the joined file must be .mkv (lossless sound, so that the segments' samples join exactly)"; exit 2 ;;
esac
command -v parallel >/dev/null || { say "GNU parallel is missing (scripts/install-deps.sh installs it)"; exit 2; }
command -v ffmpeg >/dev/null || { say "ffmpeg is missing (scripts/install-deps.sh installs it)"; exit 2; }
program="${PROGRAM:-$root/build/release/morrowlight}"
[ -x "$program" ] || program="$("$root/scripts/release-program.sh")"
fps="${FPS:-60}"
start="${START:-0}"
end="${END:-257}"
# The segments' bounds are frames of the capture step: frame / fps seconds.
first=$(awk -v s="$start" -v f="$fps" 'BEGIN { printf "%d", s * f + 0.5 }')
last=$(awk -v s="$end" -v f="$fps" 'BEGIN { printf "%d", s * f + 0.5 }')
if [ "$last" -le "$first" ] || [ $((last - first)) -lt "$count" ]; then
  say "from $start s to $end s at $fps frames a second there are fewer frames than $count segments"
  exit 2
fi
made_work=0
if [ -z "${WORK:-}" ]; then
  WORK="$(mktemp -d)"
  made_work=1
fi
work="$(cd "$WORK" && pwd)"
joined="$(dirname "$out")/.$(basename "$out").joining.mkv"
cleanup() {
  rm -f "$joined"
  [ "$made_work" = 1 ] && rm -rf "$work"
  return 0
}
trap cleanup EXIT

args=(--capture-fps "$fps" --seed "${SEED:-1}")
[ -n "${SIZE:-}" ] && args+=(--size "$SIZE")
[ -n "${DATA:-}" ] && args+=(--data "$(cd "$DATA" && pwd)")
args+=("$@")
: >"$work/segments.txt"
for ((i = 0; i < count; ++i)); do
  a=$((first + (last - first) * i / count))
  b=$((first + (last - first) * (i + 1) / count))
  echo "$i $(awk -v n="$a" -v f="$fps" 'BEGIN { printf "%.9g", n / f }') \
$(awk -v n="$b" -v f="$fps" 'BEGIN { printf "%.9g", n / f }')" >>"$work/segments.txt"
done

remote=()
if [ -n "${LOGINS:-}" ]; then
  remote=(--sshloginfile "$LOGINS" --workdir ... --return 'part-{1}.mkv' --cleanup)
fi
# Each job runs in the segments' folder (or a folder of its own on another
# machine) and writes part-I.mkv and part-I.log there.
status=0
(cd "$work" && parallel --colsep ' ' --jobs "${JOBS:-100%}" --joblog "$work/jobs.txt" \
  "${remote[@]}" \
  "$(printf '%q ' "$program" "${args[@]}") --capture part-{1}.mkv --start {2} --end {3} \
     >part-{1}.log 2>&1" \
  :::: "$work/segments.txt") || status=$?

# The job log's seventh column is the exit code, the tenth on the command.
failed=0
while read -r i a b; do
  code=$(awk -v i="$i" 'NR > 1 && $0 ~ ("--capture part-" i ".mkv ") { print $7 }' "$work/jobs.txt")
  if [ "${code:-none}" != 0 ] || [ ! -s "$work/part-$i.mkv" ]; then
    reason="exit ${code:-none: not run}"
    [ -s "$work/part-$i.log" ] && reason="$reason: $(tail -n 1 "$work/part-$i.log")"
    say "segment $((i + 1)) of $count (from $a s to $b s) failed ($reason)"
    failed=1
  fi
done <"$work/segments.txt"
if [ "$failed" = 1 ] || [ "$status" != 0 ]; then
  say "nothing written to $out"
  exit 1
fi

: >"$work/join.txt"
for ((i = 0; i < count; ++i)); do
  echo "file '$work/part-$i.mkv'" >>"$work/join.txt"
done
if ! ffmpeg -v error -y -f concat -safe 0 -i "$work/join.txt" -map 0 -c copy \
  -f matroska "$joined" 2>"$work/join.log"; then
  say "ffmpeg could not join the segments: $(tail -n 1 "$work/join.log"); nothing written to $out"
  exit 1
fi
# Read back: every frame must be there before the file may replace OUT.
frames=$(ffprobe -v error -count_packets -select_streams v:0 \
  -show_entries stream=nb_read_packets -of csv=p=0 "$joined" || true)
if [ "$frames" != $((last - first)) ]; then
  say "the joined file holds ${frames:-no} frames instead of $((last - first)); nothing written to $out"
  exit 1
fi
mv -f "$joined" "$out"
echo "capture-segments: $out: $count segments, $frames frames from $start s to $end s" >&2
