#include "engine/audio/sound.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace rp {

void CaptureSoundSink::Play(std::string_view name, std::shared_ptr<const SoundClip>) {
  std::lock_guard lock(mutex_);
  names_.emplace_back(name);
}

std::vector<std::string> CaptureSoundSink::Names() const {
  std::lock_guard lock(mutex_);
  return names_;
}

void CaptureSoundSink::Clear() {
  std::lock_guard lock(mutex_);
  names_.clear();
}

Sound::~Sound() {
  // The device must not outlive the service that owns it, nor open after it has gone.
  if (opening_.valid()) opening_.wait();
  if (hook_ >= 0 && scene_) scene_->RemoveFrameHook(hook_);
}

void Sound::SetDeviceOpener(DeviceOpener opener) { opener_ = std::move(opener); }

void Sound::OpenDevice() {
  if (tried_ || !opener_ || sink_) return;
  tried_ = true;
#ifdef __EMSCRIPTEN__
  // The page has no threads, and its audio opens at once (it sounds from the player's first touch).
  auto opened = opener_();
  if (opened.ok())
    sink_ = std::move(opened.value());
  else
    Log("no audio device (" + opened.error() + "): playing without sound");
  return;
#endif
  opening_ = std::async(std::launch::async, opener_);
  if (scene_) hook_ = scene_->AddFrameHook(FramePhase::Events, [this] { TakeOpenedDevice(); });
}

void Sound::SetSink(std::shared_ptr<SoundSink> sink) {
  if (opening_.valid()) opening_.wait();
  opening_ = {};
  tried_ = true;
  sink_ = std::move(sink);
}

void Sound::TakeOpenedDevice() {
  if (!opening_.valid() || opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  // The hook stays, a test of an empty future each frame: removing it while hooks run would
  // make the scene skip the next one.
  auto opened = opening_.get();
  if (opened.ok())
    sink_ = std::move(opened.value());
  else
    Log("no audio device (" + opened.error() + "): playing without sound");
}

void Sound::Add(std::string name, SoundClip clip) {
  clips_[std::move(name)] = std::make_shared<const SoundClip>(std::move(clip));
}

bool Sound::Has(std::string_view name) const { return clips_.find(name) != clips_.end(); }

std::shared_ptr<const SoundClip> Sound::Clip(std::string_view name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second;
}

void Sound::Play(std::string_view name) {
  TakeOpenedDevice();
  if (!sink_) return;
  auto it = clips_.find(name);
  if (it == clips_.end()) return;
  sink_->Play(name, it->second);
}

}  // namespace rp
