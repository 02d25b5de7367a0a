#!/usr/bin/env bash
# Every benchmark program of the release build, then the level reader against the reference
# deserializer. Run through ./run bench. A program that fails does not stop the others: the
# failures are named at the end and make the exit status non-zero.
set -uo pipefail
cd "$(dirname "$0")/.."
failed=()
say() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }
for program in build/release/bench/*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  name="$(basename "$program")"
  say "$name (load $(cut -d' ' -f1-3 /proc/loadavg))"
  "$program" || { status=$?; say "$name failed with status $status"; failed+=("$name"); }
done
say "level reader against the reference deserializer (load $(cut -d' ' -f1-3 /proc/loadavg))"
./scripts/nrbf-vs-mono.sh || failed+=("nrbf-vs-mono")
if [ ${#failed[@]} -gt 0 ]; then
  say "failed: ${failed[*]}"
  exit 1
fi
say "every benchmark ran"
