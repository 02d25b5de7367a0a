#pragma once
// The desktop's audio device: SDL2's audio, one mono float stream mixing every clip that plays.
#include <memory>

#include "engine/audio/sound.h"
#include "engine/core/result.h"

namespace rp {

// Opens the default output device (SDL_AUDIODRIVER chooses the driver); an error says why not.
// Safe to call from a thread other than the window's.
Result<std::unique_ptr<SoundSink>> OpenSdlAudio();

}  // namespace rp
