#!/usr/bin/env bash
# Times our level reader and the reference deserializer on the same files in one run and prints
# both with the ratio. Needs the release build (./run build release).
set -euo pipefail
cd "$(dirname "$0")/.."
bench=build/release/bench/nrbf_bench
peer=build/release/tests/peer/LevelData.exe
[ -x "$bench" ] && [ -f "$peer" ] || { echo "build the release preset first: ./run build release" >&2; exit 2; }
files=()
for n in $(seq 1 100000); do
  f=assets/levels/data$n.bytes
  [ -f "$f" ] || break
  files+=("$f")
done
ours=$("$bench" --benchmark_filter='^ReadPack$' --benchmark_format=json --benchmark_min_time=1 |
  awk -F': ' '/"per_file"/ { gsub(/[ ,]/, "", $2); print $2 * 1e9 }')
mono_line=$(mono "$peer" time 200 "${files[@]}")
theirs=$(echo "$mono_line" | awk '{ print $2 }')
printf 'files: %d level files of the pack\n' "${#files[@]}"
printf 'ours: %.0f ns per file\n' "$ours"
printf 'mono: %s ns per file\n' "$theirs"
awk -v a="$theirs" -v b="$ours" 'BEGIN { printf "ours is %.0f times faster\n", a / b }'
