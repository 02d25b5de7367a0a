/*
 * Turns the program's arguments into an Options value, or into one error line, and holds the help
 * text. The arguments are walked once from left to right: switches set a bool, and flags with a
 * value go through small lambdas that take the next argument and check it. Those lambdas share the
 * loop index and the result, so taking a value also moves the walk past it. The first bad argument
 * ends the walk, and rules between flags are checked only after a full walk. Callers must look at
 * the error before using the options, which may be half filled.
 */
#include "app/options.h"

#include <algorithm>
#include <charconv>

#include "game/lang/texts.h"
#include "game/rules/level_maker.h"

namespace app {
namespace {
// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "12x" leaves `end` short of the text's end and is refused. Empty text, a leading space or "+",
// and a value too large for T fail too. `out` may already be written when this returns false, as
// 12 is for "12x".
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}
}  // namespace

std::string Usage() {
  return "usage: ringpeg [--headless] [--autoplay] [--frames N] [--level N] [--levels N] [--seed S]\n"
         "               [--data-dir DIR] [--assets DIR] [--art DIR] [--scene FILE] [--screenshot FILE] [--dump-board]\n"
         "               [--post-level N] [--bridge-url URL] [--window-size WxH] [--visit N,N,...] [--verbose]\n"
         "               [--date YYYY-MM-DD] [--daily] [--endless] [--open CODE] [--language CODE] [--help]\n"
         "  --headless        run without a window, at a fixed 60 frames a second\n"
         "  --autoplay        the built-in solver plays through real taps (with --headless)\n"
         "  --frames N        stop after N frames\n"
         "  --level N         start at level N (stored as the current level)\n"
         "  --levels N        with --autoplay: how many levels to play\n"
         "  --seed S          seed the random generator, so a run repeats\n"
         "  --data-dir DIR    where progress and the log are kept ($XDG_DATA_HOME/ringpeg)\n"
         "  --assets DIR      the game's assets folder (assets)\n"
         "  --art DIR         the built sprites and font (the build's, or art beside the program)\n"
         "  --scene FILE      open another scene file\n"
         "  --screenshot FILE render after the frames (or on quitting) and write a PNG\n"
         "  --dump-board      print posts, hoops, pages and buttons as screen points (for tools)\n"
         "  --post-level N    upload level N's files to the development level bridge\n"
         "  --bridge-url URL  the development level bridge (scheme, host and port)\n"
         "  --window-size WxH open the window at this size (540x960)\n"
         "  --visit STEPS     show steps in turn, each for --frames frames (30), with --dump-board and\n"
         "                    --screenshot for each (named after the step): a level number starts it,\n"
         "                    solve plays the level to its end, store, pause, tutorial, hint and levels\n"
         "                    press those buttons (the menu for pause, \"got it\" for tutorial, the level\n"
         "                    label for levels)\n"
         "  --verbose         show every log line in the terminal, not only warnings and errors\n"
         "  --date YYYY-MM-DD take this as today's date (the day's puzzle, the days in a row)\n"
         "  --daily           start on the day's puzzle\n"
         "  --endless         start on the endless road\n"
         "  --open CODE       start on a shared level: its code, or the whole link\n"
         "  --language CODE   speak en, es, pt-BR, fr, de or ru (stored, as the pause page's switch does)\n";
}

// A flag given twice keeps its last value, except --visit, whose steps add up.
ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  Options& o = r.options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` onto the value, so the loop's own ++i then goes to the next flag. The next
    // argument is taken whatever it looks like: "--scene --daily" reads "--daily" as the file
    // name.
    auto value = [&](const char* what) -> const std::string* {
      if (i + 1 >= args.size()) {
        r.error = a + " needs " + what;
        return nullptr;
      }
      return &args[++i];
    };
    // Negative numbers are refused either way; `positive` also refuses 0, so "--frames 0" passes
    // and "--level 0" does not. `into` is set only on success, so an unset optional still means
    // the flag was not given.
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
    // An empty argument counts as a value here; only a missing one fails.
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
    else if (a == "--verbose") o.verbose = true;
    else if (a == "--daily") o.daily = true;
    else if (a == "--endless") o.endless = true;
    else if (a == "--date") {
      ok = text(o.date, "a date such as 2027-01-04");
      // `ok` is tested first so that a missing value keeps its "needs" message.
      if (ok && !rp::rules::ParseDate(o.date)) {
        r.error = a + ": not a date such as 2027-01-04: " + o.date;
        ok = false;
      }
    }
    else if (a == "--open") {
      std::string link;
      ok = text(link, "a level code or link");
      if (ok) o.open = link;
    }
    else if (a == "--language") {
      ok = text(o.language, "a language: en, es, pt-BR, fr, de or ru");
      if (ok && !game::KnownLanguage(o.language)) {
        r.error = a + ": not one of the game's languages (en, es, pt-BR, fr, de, ru): " + o.language;
        ok = false;
      }
    }
    else if (a == "--frames") ok = intValue(o.frames, false);
    else if (a == "--level") ok = intValue(o.level, true);
    else if (a == "--levels") ok = intValue(o.levels, true);
    else if (a == "--post-level") ok = intValue(o.postLevel, true);
    else if (a == "--seed") {
      // Parsed apart from intValue because a seed may use the full unsigned 64-bit range, beyond
      // an int. A minus sign is refused, since T is unsigned.
      const std::string* v = value("a number");
      unsigned long long s = 0;
      if (!v) ok = false;
      else if (!ParseNumber(*v, s)) {
        r.error = a + ": not a valid number: " + *v;
        ok = false;
      } else o.seed = s;
    }
    else if (a == "--data-dir") {
      // Read into a local first, so the optional is filled only when a value came. An empty value
      // still fills it, which differs from leaving the flag out.
      std::string dir;
      ok = text(dir, "a folder");
      if (ok) o.dataDir = dir;
    }
    else if (a == "--assets") ok = text(o.assetsDir, "a folder");
    else if (a == "--art") ok = text(o.artDir, "a folder");
    else if (a == "--scene") ok = text(o.sceneFile, "a file");
    else if (a == "--screenshot") ok = text(o.screenshot, "a file");
    else if (a == "--bridge-url") {
      std::string url;
      ok = text(url, "a URL");
      if (ok) o.bridgeUrl = url;
    }
    else if (a == "--window-size") {
      std::string v;
      ok = text(v, "a size such as 540x960");
      size_t x = v.find('x');
      int w = 0, h = 0;
      // The npos test must come before the substr calls. "540x960" splits at 3 into "540" and
      // "960"; "540x960x2" fails because "960x2" is not a whole number. Each side must be from 100
      // to 8192.
      if (ok && (x == std::string::npos || !ParseNumber(v.substr(0, x), w) || !ParseNumber(v.substr(x + 1), h) || w < 100 ||
                 h < 100 || w > 8192 || h > 8192)) {
        r.error = a + ": not a window size such as 540x960: " + v;
        ok = false;
      }
      if (ok) o.windowSize = std::pair{w, h};
    } else if (a == "--visit") {
      std::string v;
      ok = text(v, "steps such as 1,solve,store");
      // `<=` lets an empty last step be seen and refused. In "1,solve" (size 7) the steps start at
      // 0 and 2, then `at` becomes 8 and the loop ends; in "1," the second step starts at 2, equal
      // to the size, and is empty.
      for (size_t at = 0; ok && at <= v.size();) {
        size_t comma = std::min(v.find(',', at), v.size());
        std::string step = v.substr(at, comma - at);
        int level = 0;
        if ((ParseNumber(step, level) && level >= 1) || step == "solve" || step == "store" || step == "pause" ||
            step == "tutorial" || step == "hint" || step == "levels") {
          o.visit.push_back(step);
        } else {
          r.error = a + ": not steps such as 1,solve,store: " + v;
          ok = false;
        }
        at = comma + 1;
      }
    }
    else {
      // Names match exactly, so "--frames=30" and bare words end up here.
      r.error = "unknown flag: " + a;
      ok = false;
    }
    if (!ok) return r;
  }
  // Checked after the loop because the flags may come in either order.
  if (o.autoplay && !o.headless) r.error = "--autoplay runs headless: add --headless";
  // Each flag counts as 0 or 1, so a sum of 2 means two roads were asked for. This message
  // replaces the one above when both rules are broken.
  if (int(o.daily) + int(o.endless) + int(o.open.has_value()) > 1) r.error = "--daily, --endless and --open: choose one road";
  return r;
}

}  // namespace app
