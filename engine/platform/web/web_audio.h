#pragma once
// The page's sound: Web Audio, one AudioContext for the page, each clip an AudioBuffer made the
// first time it plays. Browsers let a page sound only after the player touches it: the context is
// made (running) by the first touch, click or key, and suspended while the page is hidden. Sounds
// played before that first touch are dropped, not saved up for it.
#include <memory>

#include "engine/audio/sound.h"

namespace rp {

std::unique_ptr<SoundSink> OpenWebAudio();

}  // namespace rp
