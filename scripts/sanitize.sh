#!/usr/bin/env bash
# Runs the test suite and a whole demo (headless, 32x18, a fixed step of
# 1 s, the GL debug context) under AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer (build/sanitize, clang) and prints a summary.
#
#   scripts/sanitize.sh [--tests-only | --demo-only]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/sanitize"
what="${1:-all}"

"$root/scripts/sanitize-build.sh" >/dev/null || { echo "sanitize: the build failed" >&2; exit 1; }

unset SDL_VIDEODRIVER SDL_AUDIODRIVER DISPLAY WAYLAND_DISPLAY
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# Mesa's driver is unloaded at eglTerminate; what it still pointed to from
# its own data then looks leaked (2 x 56 bytes). Kept loaded, it is not.
driver=/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so
[ -f "$driver" ] && export LD_PRELOAD="$driver${LD_PRELOAD:+:$LD_PRELOAD}"

tests_result="not run"
demo_result="not run"
failed=0
if [ "$what" != "--demo-only" ]; then
  log="$build/sanitize-tests.log"
  if (cd "$build" && ctest -j2 --timeout 1500 --output-on-failure) >"$log" 2>&1; then
    tests_result="pass ($(grep -o '[0-9]*% tests passed, [0-9]* tests failed out of [0-9]*' "$log" | tail -1))"
  else
    tests_result="FAIL (see $log)"
    grep -E "^\s*[0-9]+ - |Sanitizer|runtime error" "$log" | head -20
    failed=1
  fi
  reports=$(grep -c "ERROR: AddressSanitizer\|ERROR: LeakSanitizer\|runtime error:" "$log")
  tests_result="$tests_result, $reports sanitizer reports"
  [ "$reports" -eq 0 ] || failed=1
fi
if [ "$what" != "--tests-only" ]; then
  log="$build/sanitize-demo.log"
  start=$(date +%s)
  (cd "$root" && "$build/morrowlight" --headless --size 32x18 --fixed-frame-time 1 --gl-debug --log) \
    >/dev/null 2>"$log"
  rc=$?
  secs=$(( $(date +%s) - start ))
  reports=$(grep -c "ERROR: AddressSanitizer\|ERROR: LeakSanitizer\|runtime error:" "$log")
  others=$(grep -v "^\[log\]" "$log" | grep -c .)
  end=$(grep -o "End of the run at .*" "$log" | tail -1)
  if [ $rc -eq 0 ] && [ "$reports" -eq 0 ] && [ "$others" -eq 0 ]; then
    demo_result="pass (${secs} s; ${end})"
  else
    demo_result="FAIL (exit $rc, $reports sanitizer reports, $others other stderr lines; see $log)"
    failed=1
  fi
fi
echo
echo "sanitize summary:"
echo "  test suite:  $tests_result"
echo "  whole demo:  $demo_result"
[ $failed -eq 0 ] && echo "sanitize: passed" || echo "sanitize: FAILED"
exit $failed
