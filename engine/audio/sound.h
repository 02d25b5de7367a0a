#pragma once
// Short sound effects by name. The game adds its clips and plays them; where they go is the
// platform's choice: an audio device, a test's capture, or nowhere. Headless runs and platforms
// without audio stay silent, so the game never needs to ask which it is on.
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace rp {

class Scene;

// Mono samples from -1 to 1.
struct SoundClip {
  int sampleRate = 44100;
  std::vector<float> samples;
  float seconds() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate) : 0; }
};

class SoundSink {
 public:
  virtual ~SoundSink() = default;
  // Starts the clip at once, mixed over whatever still plays. Called on the main thread.
  virtual void Play(std::string_view name, std::shared_ptr<const SoundClip> clip) = 0;
};

// Keeps the name of every clip played, in order, for tests.
class CaptureSoundSink final : public SoundSink {
 public:
  void Play(std::string_view name, std::shared_ptr<const SoundClip> clip) override;
  std::vector<std::string> Names() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> names_;
};

// The scene's sound service. Main thread only.
class Sound {
 public:
  using DeviceOpener = std::function<Result<std::unique_ptr<SoundSink>>()>;

  explicit Sound(Scene& scene) : scene_(&scene) {}
  Sound() = default;
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // How this platform opens its audio device; without one, sounds go nowhere.
  void SetDeviceOpener(DeviceOpener opener);
  // Opens the device on a thread of its own, once: the frame goes on meanwhile and sounds played
  // before it is ready are dropped. A device that cannot open gives one log line and silence,
  // written in the frame the attempt ends.
  void OpenDevice();
  // Sends every sound here from now on instead of to a device (a test's capture).
  void SetSink(std::shared_ptr<SoundSink> sink);

  void Add(std::string name, SoundClip clip);
  bool Has(std::string_view name) const;
  std::shared_ptr<const SoundClip> Clip(std::string_view name) const;
  // Whether sounds go anywhere: a device opened, or a sink set.
  bool audible() const { return sink_ != nullptr; }
  // Plays a clip added under `name`; an unknown name plays nothing.
  void Play(std::string_view name);

 private:
  void TakeOpenedDevice();

  Scene* scene_ = nullptr;
  int hook_ = -1;
  DeviceOpener opener_;
  bool tried_ = false;
  std::future<Result<std::unique_ptr<SoundSink>>> opening_;
  std::shared_ptr<SoundSink> sink_;
  std::map<std::string, std::shared_ptr<const SoundClip>, std::less<>> clips_;
};

}  // namespace rp
