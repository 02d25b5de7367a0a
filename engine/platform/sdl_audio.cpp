#include "engine/platform/sdl_audio.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include <SDL.h>

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace rp {
namespace {

constexpr int kRate = 44100;
// More voices than this at once is noise, not feedback: the oldest one stops.
constexpr size_t kMaxVoices = 12;

class SdlAudioSink final : public SoundSink {
 public:
  ~SdlAudioSink() override {
    if (device_) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool Open(std::string& why) {
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SdlAudioSink::Fill;
    want.userdata = this;
    // No changes allowed: SDL converts to what the device takes, and the clips keep their rate.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
      why = SDL_GetError();
      return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void Play(std::string_view, std::shared_ptr<const SoundClip> clip) override {
    if (!clip || clip->samples.empty()) return;
    std::lock_guard lock(mutex_);
    if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
    voices_.push_back({std::move(clip), 0});
  }

 private:
  struct Voice {
    std::shared_ptr<const SoundClip> clip;
    size_t at;
  };

  // On SDL's audio thread.
  static void Fill(void* self, Uint8* stream, int bytes) {
    auto* sink = static_cast<SdlAudioSink*>(self);
    float* out = reinterpret_cast<float*>(stream);
    size_t n = static_cast<size_t>(bytes) / sizeof(float);
    std::fill(out, out + n, 0.0f);
    std::lock_guard lock(sink->mutex_);
    for (Voice& v : sink->voices_) {
      const auto& s = v.clip->samples;
      size_t count = std::min(n, s.size() - v.at);
      for (size_t i = 0; i < count; ++i) out[i] += s[v.at + i];
      v.at += count;
    }
    std::erase_if(sink->voices_, [](const Voice& v) { return v.at >= v.clip->samples.size(); });
    for (size_t i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  }

  SDL_AudioDeviceID device_ = 0;
  std::mutex mutex_;
  std::vector<Voice> voices_;
};

#if defined(__linux__)
void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes its own lines to stderr when it finds no card (a server, a container); the one line
// the game logs says the same. SDL loads the library itself, so this sets the handler of that copy.
void QuietAlsa() {
  static const bool done = [] {
    void* lib = dlopen("libasound.so.2", RTLD_LAZY);
    if (!lib) return true;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"))) set(&SilentAlsa);
    return true;
  }();
  (void)done;
}
#else
void QuietAlsa() {}
#endif

Result<std::unique_ptr<SoundSink>> OpenOnThisThread() {
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Error{SDL_GetError()};
  auto sink = std::make_unique<SdlAudioSink>();
  std::string why;
  if (!sink->Open(why)) return Error{why};
  return std::unique_ptr<SoundSink>(std::move(sink));
}

}  // namespace

Result<std::unique_ptr<SoundSink>> OpenSdlAudio() {
  // On a thread of its own, whose SDL data (its error text) is freed before it ends: SDL frees
  // that only for threads it made, and clearing it on the caller's thread could drop the caller's
  // current GL context with it.
  Result<std::unique_ptr<SoundSink>> result{Error{"not opened"}};
  std::thread([&result] {
    result = OpenOnThisThread();
    SDL_TLSCleanup();
  }).join();
  return result;
}

}  // namespace rp
