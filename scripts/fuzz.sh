#!/usr/bin/env bash
# Fuzzes every loader of outside files (libFuzzer, with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer) and prints a summary.
#
#   scripts/fuzz.sh [--time SECONDS] [--runs N] [TARGET ...]
#
# Each target runs until it has executed N inputs (default 1000000) or for
# SECONDS (default 1800), whichever comes first; a crash, leak, sanitizer
# report, timeout or running out of memory fails it, and the input is kept
# in build/fuzz/findings/. Targets: config sound_project ogg effect image
# volume scene (default: all). The corpora grow in build/fuzz/corpus/,
# seeded from the media, the effects and tests/fuzz/seeds.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
time=1800
runs=1000000
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) time="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -eq 0 ] && targets=(config sound_project ogg effect image volume scene)

"$root/scripts/sanitize-build.sh" $(printf -- "--target fuzz_%s " "${targets[@]}") >/dev/null ||
  { echo "fuzz: the sanitizer build failed" >&2; exit 1; }

work="$root/build/fuzz"
mkdir -p "$work/findings" "$work/logs"
seed() { # target, files...
  local dir="$work/corpus/$1"; shift
  mkdir -p "$dir"
  [ $# -gt 0 ] && cp -n "$@" "$dir/" 2>/dev/null
  return 0
}
seeds="$root/tests/fuzz/seeds"
seed config "$root/config.xml" "$seeds"/config/*
seed sound_project "$root/media/fmod/demo.fev"
seed ogg "$root"/tests/fixtures/*.ogg
seed effect "$root"/effects/*
seed image "$seeds"/image/*
seed volume "$seeds"/volume/*
seed scene "$seeds"/scene/*

# The loaders' own messages go nowhere (stderr closed); libFuzzer and the
# sanitizers still report. Headless, whatever the caller's SDL settings.
unset SDL_VIDEODRIVER SDL_AUDIODRIVER DISPLAY WAYLAND_DISPLAY
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export MORROWLIGHT_LOG=0

failed=0
summary=""
for t in "${targets[@]}"; do
  log="$work/logs/$t.log"
  # The volume target reads the transfer function from media/.
  (cd "$root" && "$root/build/sanitize/tests/fuzz/fuzz_$t" -runs="$runs" -max_total_time="$time" \
    -timeout=30 -rss_limit_mb=3072 -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$work/findings/$t-" "$work/corpus/$t") >"$log" 2>&1
  rc=$?
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  secs=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | awk '{print $5}' | tail -1)
  if [ $rc -eq 0 ]; then
    result="pass"
  else
    result="FAIL ($(grep -m1 -o 'ERROR: [A-Za-z]*: [^(]*\|ERROR: libFuzzer: [a-z-]*\|runtime error: .*' "$log" | head -1); see $log)"
    failed=1
  fi
  line=$(printf "%-14s %10s executions %6s s  %s" "$t" "${execs:-?}" "${secs:-?}" "$result")
  echo "$line"
  summary+="$line"$'\n'
done
echo
echo "fuzz summary:"
printf "%s" "$summary"
[ $failed -eq 0 ] && echo "fuzz: all targets passed" || echo "fuzz: FAILED"
exit $failed
