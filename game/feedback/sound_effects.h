#pragma once
// The game's sound effects, synthesised at start-up (no recorded sound), and the player's choice
// to hear them, kept under "sound" beside "vibration".
#include <string_view>

#include "engine/audio/sound.h"

namespace rp {
class Scene;
}

namespace game {

enum class SoundEffect { Lift, Drop, Refused, PostDone, Celebrate, Gem, Button };

// The name each effect is added and played under: "lift", "drop", "refused", "post",
// "celebrate", "gem", "button".
std::string_view SoundName(SoundEffect e);
// The clip of one effect, made by code: the same samples every time.
rp::SoundClip SynthesiseSound(SoundEffect e);

// Adds every effect to the scene's sound service and, when the player wants sound, opens the
// device (where the platform has one).
void InstallSounds(rp::Scene& scene);

namespace Util {
// Plays one effect unless the player has turned sound off.
void Sound(SoundEffect e);
// Stored under "sound" (1 on, 0 off; on unless set).
bool SoundOn();
void SetSoundOn(bool on);
}  // namespace Util

}  // namespace game
