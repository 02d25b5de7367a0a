#!/usr/bin/env bash
# Makes docs/playing.md's screenshots in docs/screenshots: the tutorial page, level 1, a 14-post level,
# the ending page, a hint and the store, each in a portrait and a wide window, drawn by the release player under Xvfb.
#   ./scripts/screenshots.sh            (after ./run build release)
set -euo pipefail
cd "$(dirname "$0")/.."
player=build/release/app/ringpeg
[ -x "$player" ] || { echo "no $player: run ./run build release first" >&2; exit 1; }
out=docs/screenshots
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One player per window and run of steps; every step is drawn for `frames` frames before its picture.
shoot() {
  local size=$1 name=$2 steps=$3 frames=$4
  rm -rf "$work/data"
  xvfb-run -a -s "-screen 0 1920x1920x24" "$player" --data-dir "$work/data" --seed 5 --window-size "$size" \
    --visit "$steps" --frames "$frames" --screenshot "$work/$name.png" > /dev/null 2>&1
}

for shape in portrait:405x720 wide:720x405; do
  tag=${shape%%:*} size=${shape#*:}
  # Level 1 opens on its tutorial page; "got it" shows the board with its hint.
  shoot "$size" "$tag" 1,tutorial,110,2,solve 75
  mv "$work/$tag-1.png" "$out/$tag-tutorial.png"
  mv "$work/$tag-1-tutorial.png" "$out/$tag-level-1.png"
  mv "$work/$tag-110.png" "$out/$tag-14-posts.png"
  mv "$work/$tag-2-solve.png" "$out/$tag-ending.png"
  shoot "$size" "$tag" 2,store 40
  mv "$work/$tag-2-store.png" "$out/$tag-store.png"
  # A third of a second after the press: the hint's two marks, lift and drop, over their posts.
  shoot "$size" "$tag" 13,hint 20
  mv "$work/$tag-13-hint.png" "$out/$tag-hint.png"
done
ls -l "$out"
