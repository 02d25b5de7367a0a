#pragma once
// Stored progress brought back into the ranges the game plays with, once at start-up: a value out
// of range is clamped, one of another kind reset to its default, each with one warning, and the
// mended value is stored so the next start finds it sound. Another program, an older build or a
// damaged disk may have put anything there; the game itself never stores such values.
namespace rp {
class SettingsStore;
}

namespace game {

// The hoop skins there are: indices 0 to kSkinCount - 1.
inline constexpr int kSkinCount = 9;

void MendStoredProgress(rp::SettingsStore& store);

}  // namespace game
