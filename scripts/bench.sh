#!/usr/bin/env bash
# Runs every benchmark program of the release build and prints its table.
set -euo pipefail
cd "$(dirname "$0")/.."
for b in build/release/bench/*_bench; do
  [ -x "$b" ] || continue
  printf '\n\033[1m==> %s\033[0m\n' "$(basename "$b")"
  "$b" --benchmark_min_time=0.2 "$@"
done
