#!/usr/bin/env bash
# The whole test run: the debug suite, the same suite under address and undefined-behaviour
# sanitizers, and the threaded tests under the thread sanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
j=${RINGPEG_JOBS:-$(nproc 2>/dev/null || echo 2)}
run_suite() {
  local preset="$1"; shift
  printf '\033[1m==> %s\033[0m\n' "tests ($preset)" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$j"
  ctest --test-dir "build/$preset" --output-on-failure -j "$j" "$@"
}
run_suite debug
# The slow tests replay what the fast ones cover piece by piece; the debug run has them.
run_suite asan -LE slow
run_suite tsan -L threads
