#include "app/options.h"

#include <charconv>

namespace app {
namespace {
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}
}  // namespace

std::string Usage() {
  return "usage: ringpeg [--headless] [--autoplay] [--frames N] [--level N] [--levels N] [--seed S]\n"
         "               [--data-dir DIR] [--assets DIR] [--scene FILE] [--screenshot FILE] [--dump-board]\n"
         "               [--post-level N] [--bridge-url URL] [--help]\n"
         "  --headless        run without a window, at a fixed 60 frames a second\n"
         "  --autoplay        the built-in solver plays through real taps (with --headless)\n"
         "  --frames N        stop after N frames\n"
         "  --level N         start at level N (stored as the current level)\n"
         "  --levels N        with --autoplay: how many levels to play\n"
         "  --seed S          seed the random generator, so a run repeats\n"
         "  --data-dir DIR    where progress and the log are kept ($XDG_DATA_HOME/ringpeg)\n"
         "  --assets DIR      the game's assets folder (assets)\n"
         "  --scene FILE      open another scene file\n"
         "  --screenshot FILE render after the frames (or on quitting) and write a PNG\n"
         "  --dump-board      print posts, hoops, pages and buttons as screen points (for tools)\n"
         "  --post-level N    upload level N's files to the development level bridge\n"
         "  --bridge-url URL  the development level bridge (scheme, host and port)\n";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  Options& o = r.options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* what) -> const std::string* {
      if (i + 1 >= args.size()) {
        r.error = a + " needs " + what;
        return nullptr;
      }
      return &args[++i];
    };
    auto intValue = [&](std::optional<int>& into, bool positive) {
      const std::string* v = value("a number");
      if (!v) return false;
      int n = 0;
      if (!ParseNumber(*v, n) || (positive && n < 1) || n < 0) {
        r.error = a + ": not a valid number: " + *v;
        return false;
      }
      into = n;
      return true;
    };
    auto text = [&](std::string& into, const char* what) {
      const std::string* v = value(what);
      if (!v) return false;
      into = *v;
      return true;
    };
    bool ok = true;
    if (a == "--headless") o.headless = true;
    else if (a == "--autoplay") o.autoplay = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--dump-board") o.dumpBoard = true;
    else if (a == "--frames") ok = intValue(o.frames, false);
    else if (a == "--level") ok = intValue(o.level, true);
    else if (a == "--levels") ok = intValue(o.levels, true);
    else if (a == "--post-level") ok = intValue(o.postLevel, true);
    else if (a == "--seed") {
      const std::string* v = value("a number");
      unsigned long long s = 0;
      if (!v) ok = false;
      else if (!ParseNumber(*v, s)) {
        r.error = a + ": not a valid number: " + *v;
        ok = false;
      } else o.seed = s;
    }
    else if (a == "--data-dir") {
      std::string dir;
      ok = text(dir, "a folder");
      if (ok) o.dataDir = dir;
    }
    else if (a == "--assets") ok = text(o.assetsDir, "a folder");
    else if (a == "--scene") ok = text(o.sceneFile, "a file");
    else if (a == "--screenshot") ok = text(o.screenshot, "a file");
    else if (a == "--bridge-url") ok = text(o.bridgeUrl, "a URL");
    else {
      r.error = "unknown flag: " + a;
      ok = false;
    }
    if (!ok) return r;
  }
  if (o.autoplay && !o.headless) r.error = "--autoplay runs headless: add --headless";
  return r;
}

}  // namespace app
