// The player: builds the engine, registers the game's components, loads the scene and runs it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/play.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  app::ParseResult parsed = app::ParseOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "ringpeg: %s\n%s", parsed.error.c_str(), app::Usage().c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(app::Usage().c_str(), stdout);
    return 0;
  }
  return app::Play(parsed.options);
}
