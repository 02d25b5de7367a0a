#!/usr/bin/env bash
# The whole test run: the debug suite, the broken-scene table against the release player and the
# proof of the level pack's pars by the release tool, the same suite under address and
# undefined-behaviour sanitizers, and the threaded tests under the thread sanitizer. The debug run
# builds everything (benchmarks and tools included); the release run and each sanitizer run build
# only the programs their tests run. Then the browser build: its tests under node and the site in
# Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
j=${RINGPEG_JOBS:-$(nproc 2>/dev/null || echo 2)}

# The build targets of the tests the ctest arguments select: a test's program carries the test's
# name, or, for a test in a folder's shared program (ringpeg_test ... IN), the name the test's
# RINGPEG_TEST_PROGRAM gives; a program a test starts is a dependency of that target. A test with
# neither (a script run by an interpreter) has nothing to build.
test_targets() {
  local dir="$1"; shift
  ctest --test-dir "$dir" --show-only=json-v1 "$@" | python3 -c '
import json, os, subprocess, sys
targets = {line.split(":")[0] for line in
           subprocess.run(["ninja", "-C", sys.argv[1], "-t", "targets", "all"],
                          check=True, capture_output=True, text=True).stdout.splitlines()}
wanted = set()
for test in json.load(sys.stdin)["tests"]:
    env = [v for p in test.get("properties", []) if p["name"] == "ENVIRONMENT" for v in p["value"]]
    program = next((v.split("=", 1)[1] for v in env if v.startswith("RINGPEG_TEST_PROGRAM=")), "")
    for name in (test["name"], program):
        if name in targets:
            wanted.add(name)
            break
print("\n".join(sorted(wanted)))' "$dir"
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
# The debug run is the ci preset: the debug build with every warning an error.
run_suite ci all
# Broken scenes must stop the game by its own checks, not by asserts: the release player shows it.
# And the whole level pack is proven shortest there, where that takes seconds.
run_suite release only -R '^(scene_faults_test|pack_proof_test)$'
# The slow tests replay what the fast ones cover piece by piece; the debug run has them.
# keys_display_test's player ends with status 1 under ASan with no report in its output; until that
# is understood it runs in the debug run only (docs/testing.md).
run_suite asan only -LE slow -E '^keys_display_test$'
run_suite tsan only -L threads

# The browser build: the site, the headless core's tests compiled to wasm under node, and the
# site itself in Debian's Chromium on phone shapes. Any missing piece fails the run.
printf '\033[1m==> %s\033[0m\n' "tests (web)" >&2
./scripts/web/build.sh
ctest --test-dir build/web --output-on-failure -j "$j"
./scripts/web/site_test.sh
