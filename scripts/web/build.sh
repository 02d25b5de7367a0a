#!/usr/bin/env bash
# Builds the web site into build/web/site: the dependencies first (cached outside the clone, see
# deps.sh), then the web preset. Prints the site's files and their compressed size.
set -euo pipefail
cd "$(dirname "$0")/../.."
j=${RINGPEG_JOBS:-$(nproc 2>/dev/null || echo 2)}
export NODE_PATH=/usr/share/nodejs
prefix_file=$(mktemp)
trap 'rm -f "$prefix_file"' EXIT
scripts/web/deps.sh "$prefix_file"
RINGPEG_WEB_PREFIX=$(cat "$prefix_file")
export RINGPEG_WEB_PREFIX
printf '\033[1m==> %s\033[0m\n' "web site (build/web/site)" >&2
cmake --preset web -DRINGPEG_WEB_PREFIX="$RINGPEG_WEB_PREFIX" >/dev/null
cmake --build --preset web -j "$j" "$@"
site=build/web/site
total=0 brotli=0
for f in "$site"/*; do
  total=$((total + $(gzip -9c "$f" | wc -c)))
  brotli=$((brotli + $(brotli -c -q 11 "$f" | wc -c)))
done
printf 'site: %s files, %s bytes gzip -9, %s brotli (ringpeg.wasm %s, ringpeg.data %s, ringpeg.js %s bytes raw)\n' \
  "$(ls "$site" | wc -l)" "$total" "$brotli" "$(stat -c %s "$site/ringpeg.wasm")" "$(stat -c %s "$site/ringpeg.data")" \
  "$(stat -c %s "$site/ringpeg.js")" >&2
