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

// Whether store cell `index` is unlocked ("unlock0", "unlock1", ...).
inline std::string Unlock(int index) { return "unlock" + std::to_string(index); }
// The most stars a solve of level `level` has earned, 1 to 3 ("stars1", "stars2", ...); unset
// until the level is solved where it has a proven par.
inline std::string Stars(int level) { return "stars" + std::to_string(level); }

}  // namespace game::keys
