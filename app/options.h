#pragma once
// The player's command line.
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool headless = false;
  bool autoplay = false;
  bool help = false;
  bool dumpBoard = false;
  bool verbose = false;
  std::optional<int> frames;
  std::optional<int> level;
  std::optional<int> levels;
  std::optional<unsigned long long> seed;
  // Unset: the default folder. Given, even empty, it is the only folder used.
  std::optional<std::string> dataDir;
  std::string assetsDir;
  // The built sprites and font; empty: the build's, or "art" beside the program.
  std::string artDir;
  std::string sceneFile;
  std::string screenshot;
  // Unset: the default endpoint. Given, even empty, it must be a usable one.
  std::optional<std::string> bridgeUrl;
  std::optional<int> postLevel;
  // Window size in points; unset is the platform's portrait default.
  std::optional<std::pair<int, int>> windowSize;
  // Steps shown in turn in one window, each for `frames` frames (tools and screenshots): a level
  // number starts that level, "solve" plays the current one to its end, "store", "pause",
  // "tutorial", "hint" and "levels" press those buttons.
  std::vector<std::string> visit;
  // The player's local date as given ("YYYY-MM-DD"), for the day's puzzle; empty: the clock's.
  std::string date;
  // Start on the day's puzzle, or on the endless road, instead of the numbered level.
  bool daily = false;
  bool endless = false;
  // A shared level to start on: its code, or a whole link with the code in its address.
  std::optional<std::string> open;
  // The language to speak ("en", "es", "pt-BR", "fr", "de", "ru"), stored as the player's choice;
  // empty: the stored choice, else the system's language.
  std::string language;
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the line was understood
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string Usage();

}  // namespace app
