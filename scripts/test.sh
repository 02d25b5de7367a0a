#!/usr/bin/env bash
# The whole test run: the debug suite, the same suite under address and undefined-behaviour
# sanitizers, and the threaded tests under the thread sanitizer. The debug run builds everything
# (benchmarks and tools included); each sanitizer run builds only the programs its tests run.
set -euo pipefail
cd "$(dirname "$0")/.."
j=${RINGPEG_JOBS:-$(nproc 2>/dev/null || echo 2)}

# The build outputs the tests selected by the ctest arguments run, as paths inside the build
# folder (Ninja takes them as targets). A program a test starts is a dependency of the test's
# own target; a test run by an interpreter outside the build folder has nothing to build.
test_targets() {
  local dir="$1"; shift
  ctest --test-dir "$dir" --show-only=json-v1 "$@" | python3 -c '
import json, os, sys
build = os.path.realpath(sys.argv[1])
for test in json.load(sys.stdin)["tests"]:
    exe = os.path.realpath(test.get("command", [""])[0])
    if exe.startswith(build + os.sep):
        print(os.path.relpath(exe, build))' "$dir"
}

# run_suite PRESET all|only CTEST-ARGS...: builds everything, or only what the selected tests
# run, then runs them.
run_suite() {
  local preset="$1" scope="$2"; shift 2
  printf '\033[1m==> %s\033[0m\n' "tests ($preset)" >&2
  cmake --preset "$preset" >/dev/null
  if [ "$scope" = all ]; then
    cmake --build --preset "$preset" -j "$j"
  else
    local targets
    targets=$(test_targets "build/$preset" "$@")
    # shellcheck disable=SC2086  # one target a line
    [ -z "$targets" ] || cmake --build --preset "$preset" -j "$j" --target $targets
  fi
  ctest --test-dir "build/$preset" --output-on-failure -j "$j" "$@"
}
run_suite debug all
# The slow tests replay what the fast ones cover piece by piece; the debug run has them.
run_suite asan only -LE slow
run_suite tsan only -L threads
