#!/usr/bin/env bash
# Times our level reader and the reference deserializer on the same files in one run and prints
# both with the ratio: the pack through the reader's direct path, then every shape of file the
# reference serializer writes (member types given or left out, vials sharing one array, the types
# under another library and namespace) through the reader as the game calls it and through the
# general path alone, from memory and from disk, beside the cost of opening and reading the files
# as the game does and beside the bare system calls that needs (open, fstat, read, close).
# Needs the release build (./run build release).
set -euo pipefail
cd "$(dirname "$0")/.."
bench=build/release/bench/nrbf_bench
peer=build/release/tests/formats/peer/LevelData.exe
[ -x "$bench" ] && [ -f "$peer" ] || { echo "build the release preset first: ./run build release" >&2; exit 2; }
files=()
for n in $(seq 1 100000); do
  f=assets/levels/data$n.bytes
  [ -f "$f" ] || break
  files+=("$f")
done
per_file() { awk -F': ' '/"per_file"/ { gsub(/[ ,]/, "", $2); print $2 * 1e9 }'; }
ratio() { awk -v a="$2" -v b="$1" 'BEGIN { printf "%.0f", a / b }'; }
ours=$("$bench" --benchmark_filter='^ReadPack$' --benchmark_format=json --benchmark_min_time=1 | per_file)
theirs=$(mono "$peer" time 200 "${files[@]}" | awk '{ print $2 }')
printf 'files: %d level files of the pack\n' "${#files[@]}"
printf 'ours: %.0f ns per file\n' "$ours"
printf 'mono: %s ns per file\n' "$theirs"
printf 'ours is %s times faster\n' "$(ratio "$ours" "$theirs")"

# The pack rewritten by the reference serializer in each shape.
work=$(mktemp -d "${TMPDIR:-/tmp}/ringpeg-nrbf-XXXXXX")
trap 'rm -rf "$work"' EXIT
mono "$peer" read "${files[@]}" > "$work/pack.txt"
for shape in typed untyped shared "untyped shared" renamed "shared renamed"; do
  dir="$work/${shape// /-}"
  mkdir -p "$dir"
  flags=$(echo " $shape " | sed "s/ typed / /")
  mono "$peer" write "$work/pack.txt" "$dir" $flags
  shaped=("$dir"/*.bin)
  list=$(IFS=:; echo "${shaped[*]}")
  rename=$([[ $shape == *renamed* ]] && echo renamed || true)
  json=$(RINGPEG_NRBF_FILES="$list" "$bench" --benchmark_filter='^General|^Reader|^OpenAndReadOnly|^SyscallFloor' --benchmark_format=json --benchmark_min_time=0.5)
  figure() { echo "$json" | awk -v n="\"name\": \"$1\"" 'index($0, n) { f = 1 } f && /"per_file"/ { gsub(/[ ,]/, "", $2); print $2 * 1e9; exit }' FS=': '; }
  mem=$(figure GeneralFromMemory)
  disk=$(figure GeneralFromDisk)
  reader_mem=$(figure ReaderFromMemory)
  reader_disk=$(figure ReaderFromDisk)
  floor=$(figure OpenAndReadOnly)
  bare=$(figure SyscallFloor)
  mono_mem=$(mono "$peer" time 100 "${shaped[@]}" $rename | awk '{ print $2 }')
  mono_disk=$(mono "$peer" time-disk 50 "${shaped[@]}" $rename | awk '{ print $2 }')
  printf '%s, reader from memory: ours %.0f ns, mono %s ns per file: ours %s times faster\n' \
    "$shape" "$reader_mem" "$mono_mem" "$(ratio "$reader_mem" "$mono_mem")"
  printf '%s, reader from disk: ours %.0f ns, mono %s ns per file: ours %s times faster\n' \
    "$shape" "$reader_disk" "$mono_disk" "$(ratio "$reader_disk" "$mono_disk")"
  printf '%s, general path from memory: ours %.0f ns, mono %s ns per file: ours %s times faster\n' \
    "$shape" "$mem" "$mono_mem" "$(ratio "$mem" "$mono_mem")"
  printf '%s, general path from disk: ours %.0f ns, mono %s ns per file: ours %s times faster\n' \
    "$shape" "$disk" "$mono_disk" "$(ratio "$disk" "$mono_disk")"
  printf '%s, opening and reading the files alone: %.0f ns per file, %s times faster than mono from disk\n' \
    "$shape" "$floor" "$(ratio "$floor" "$mono_disk")"
  printf '%s, bare system calls alone: %.0f ns per file, %s times faster than mono from disk, whose fiftieth is %.0f ns\n' \
    "$shape" "$bare" "$(ratio "$bare" "$mono_disk")" "$(awk -v m="$mono_disk" 'BEGIN { print m / 50 }')"
done
