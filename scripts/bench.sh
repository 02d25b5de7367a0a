#!/usr/bin/env bash
# Every benchmark program of the release build, then the level reader against the reference
# deserializer. Run through ./run bench.
set -euo pipefail
cd "$(dirname "$0")/.."
for program in build/release/bench/*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  printf '\033[1m==> %s\033[0m\n' "$(basename "$program")" >&2
  "$program"
done
printf '\033[1m==> %s\033[0m\n' "level reader against the reference deserializer" >&2
./scripts/nrbf-vs-mono.sh
