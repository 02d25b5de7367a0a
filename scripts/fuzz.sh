#!/usr/bin/env bash
# Fuzzes the level reader for SECONDS (default 60) from a seed corpus of the shared fixtures and
# the committed pack; findings land in build/fuzz/findings. Run through ./run fuzz [SECONDS].
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
fuzzer=build/fuzz/formats/nrbf_fuzz
[ -x "$fuzzer" ] || { echo "build the fuzz preset first: ./run build fuzz" >&2; exit 2; }
corpus=build/fuzz/corpus/nrbf
findings=build/fuzz/findings
mkdir -p "$corpus" "$findings"
for f in tests/formats/nrbf/fixtures/*.bin assets/levels/data*.bytes; do
  [ -f "$f" ] && cp -f "$f" "$corpus/seed-$(basename "$f")"
done
jobs=${RINGPEG_JOBS:-$(nproc 2>/dev/null || echo 2)}
# -fork runs that many workers on one shared corpus for the whole time.
exec "$fuzzer" "$corpus" -fork="$jobs" -artifact_prefix="$findings/" -max_total_time="$seconds" \
  -max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
