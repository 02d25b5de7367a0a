// The build's font baker: bakes the game's font into the atlas file the player reads at start-up,
// with the same code the player would bake it with, so the two can never differ.
// Usage: ringpeg-bake-font FONT.ttf OUT.atlas
#include <cstdio>

#include "engine/text/font_atlas.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FONT.ttf OUT.atlas\n", argv[0]);
    return 2;
  }
  auto atlas = rp::FontAtlas::Load(argv[1]);
  if (!atlas.ok()) {
    std::fprintf(stderr, "%s: %s\n", argv[0], atlas.error().c_str());
    return 1;
  }
  if (auto saved = atlas.value().Save(argv[2]); !saved.ok()) {
    std::fprintf(stderr, "%s: %s\n", argv[0], saved.error().c_str());
    return 1;
  }
  return 0;
}
