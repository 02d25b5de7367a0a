#pragma once
// Every key the game stores progress and settings under, in one place. Players' stored files carry
// these spellings, so a key is never renamed; a new feature adds a new key.
#include <string>

namespace game::keys {

// The gem counter shown in the top bar.
inline constexpr const char* kGemCount = "gemcount";
// The level the player is on (1-based); the catalogue wraps it onto the installed levels.
inline constexpr const char* kLevel = "level";
// The hoop skin in use: an index into the store's cells.
inline constexpr const char* kPaperIndex = "paperIndex";
// Switches on the pause page: 1 on, 0 off, on while unset.
inline constexpr const char* kVibration = "vibration";
inline constexpr const char* kSound = "sound";
// The pause page's colour symbols on the hoops: 1 on, 0 off, off while unset.
inline constexpr const char* kSymbols = "symbols";
// The pause page's text size: 0 normal, 1 large, 2 largest; normal while unset.
inline constexpr const char* kTextSize = "textsize";
// The pause page's switch scan: 1 on (the focus moves by itself), 0 off, off while unset.
inline constexpr const char* kScan = "scan";
// The language the player chose on the pause page ("en", "es", "pt-BR", "fr", "de", "ru"); unset
// while the game follows the system's language.
inline constexpr const char* kLanguage = "language";

// Whether store cell `index` is unlocked ("unlock0", "unlock1", ...).
inline std::string Unlock(int index) { return "unlock" + std::to_string(index); }
// The most stars a solve of level `level` has earned, 1 to 3 ("stars1", "stars2", ...); unset
// until the level is solved where it has a proven par.
inline std::string Stars(int level) { return "stars" + std::to_string(level); }

// The day's puzzles under the made-level rule 1: the most stars earned on a date
// ("daily1stars2027-01-04"), the count of days in a row solved, and the day number (days since
// 1970-01-01) of the last day solved, which the count runs to.
inline std::string DailyStars(const std::string& date) { return "daily1stars" + date; }
inline constexpr const char* kDailyStreak = "daily1streak";
inline constexpr const char* kDailyLastSolved = "daily1last";
// The endless road under the made-level rule 1: the level the player is on (1-based) and the most
// stars of each of its levels ("endless1stars12").
inline constexpr const char* kEndlessLevel = "endless1level";
inline std::string EndlessStars(int level) { return "endless1stars" + std::to_string(level); }

}  // namespace game::keys
