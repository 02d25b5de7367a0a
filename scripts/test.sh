#!/usr/bin/env bash
# The whole test run: the debug suite, the same suite under address and undefined-behaviour
# sanitizers, the threaded tests under the thread sanitizer, then the browser build (its tests
# under node and the site in Chromium).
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

# The browser build: the site, the headless core's tests compiled to wasm under node, and the
# site itself in Debian's Chromium on phone shapes. Any missing piece fails the run.
printf '\033[1m==> %s\033[0m\n' "tests (web)" >&2
./scripts/web/build.sh
ctest --test-dir build/web --output-on-failure -j "$j"
./scripts/web/site_test.sh
