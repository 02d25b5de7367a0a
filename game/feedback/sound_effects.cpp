#include "game/feedback/sound_effects.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "engine/core/scene.h"
#include "engine/prefs/settings_store.h"
#include "game/progress/keys.h"

namespace game {

namespace {

constexpr int kRate = 44100;
constexpr float kTau = 6.28318530718f;

// One voice of an effect: a tone gliding from `from` to `to` Hz over `seconds`, starting `at`
// seconds into the clip, with a short attack and an exponential fade; `overtone` adds the octave
// (brighter, bell-like), `noise` a little hiss (the click of hoop on wood).
struct Voice {
  float at = 0, seconds = 0.1f, from = 440, to = 440, level = 0.3f, decay = 8, overtone = 0, noise = 0;
};

rp::SoundClip Mix(std::initializer_list<Voice> voices) {
  float length = 0;
  for (const Voice& v : voices) length = std::max(length, v.at + v.seconds);
  rp::SoundClip clip;
  clip.sampleRate = kRate;
  clip.samples.assign(static_cast<size_t>(length * kRate) + 1, 0.0f);
  // A fixed seed: the effects are the same on every start.
  uint32_t rng = 0x2545F491u;
  for (const Voice& v : voices) {
    size_t first = static_cast<size_t>(v.at * kRate);
    size_t count = static_cast<size_t>(v.seconds * kRate);
    float phase = 0;
    for (size_t i = 0; i < count && first + i < clip.samples.size(); ++i) {
      float t = static_cast<float>(i) / kRate;
      float u = t / v.seconds;
      float freq = v.from + (v.to - v.from) * u;
      phase += kTau * freq / kRate;
      float attack = std::min(1.0f, t / 0.004f);
      // Faded to nothing at the end, so no clip stops with a click.
      float envelope = attack * std::exp(-v.decay * u) * (1.0f - u);
      rng = rng * 1664525u + 1013904223u;
      float hiss = (static_cast<float>(rng >> 8) / 8388608.0f - 1.0f) * v.noise;
      float s = std::sin(phase) + v.overtone * std::sin(2 * phase) + hiss;
      clip.samples[first + i] += v.level * envelope * s;
    }
  }
  return clip;
}

bool Stored(rp::Scene* scene, int& value) {
  auto* store = scene ? scene->FindService<rp::SettingsStore>() : nullptr;
  if (!store) return false;
  value = store->GetInt(keys::kSound, 1);
  return true;
}

}  // namespace

std::string_view SoundName(SoundEffect e) {
  switch (e) {
    case SoundEffect::Lift: return "lift";
    case SoundEffect::Drop: return "drop";
    case SoundEffect::Refused: return "refused";
    case SoundEffect::PostDone: return "post";
    case SoundEffect::Celebrate: return "celebrate";
    case SoundEffect::Gem: return "gem";
    case SoundEffect::Button: return "button";
  }
  return "";
}

rp::SoundClip SynthesiseSound(SoundEffect e) {
  switch (e) {
    case SoundEffect::Lift:  // a soft upward swish
      return Mix({{0, 0.12f, 380, 760, 0.22f, 3, 0.2f, 0.02f}});
    case SoundEffect::Drop:  // a wooden knock
      return Mix({{0, 0.09f, 240, 170, 0.35f, 6, 0.3f, 0.15f}, {0, 0.03f, 1200, 900, 0.08f, 10, 0, 0.3f}});
    case SoundEffect::Refused:  // two low buzzes: no
      return Mix({{0, 0.08f, 150, 140, 0.3f, 2, 0.8f, 0.05f}, {0.11f, 0.09f, 135, 120, 0.3f, 2, 0.8f, 0.05f}});
    case SoundEffect::PostDone:  // a rising two-note chime
      return Mix({{0, 0.18f, 784, 784, 0.2f, 4, 0.35f}, {0.09f, 0.3f, 1175, 1175, 0.2f, 4, 0.35f}});
    case SoundEffect::Celebrate:  // an arpeggio up to the octave, ringing
      return Mix({{0, 0.25f, 523, 523, 0.18f, 3, 0.4f},
                  {0.1f, 0.25f, 659, 659, 0.18f, 3, 0.4f},
                  {0.2f, 0.25f, 784, 784, 0.18f, 3, 0.4f},
                  {0.3f, 0.5f, 1047, 1047, 0.22f, 3, 0.4f}});
    case SoundEffect::Gem:  // a short bright ping
      return Mix({{0, 0.09f, 1568, 1760, 0.14f, 5, 0.3f}});
    case SoundEffect::Button:  // a tick
      return Mix({{0, 0.035f, 900, 700, 0.18f, 6, 0.2f, 0.1f}});
  }
  return {};
}

void InstallSounds(rp::Scene& scene) {
  auto& sound = scene.Service<rp::Sound>();
  for (SoundEffect e : {SoundEffect::Lift, SoundEffect::Drop, SoundEffect::Refused, SoundEffect::PostDone,
                        SoundEffect::Celebrate, SoundEffect::Gem, SoundEffect::Button})
    if (!sound.Has(SoundName(e))) sound.Add(std::string(SoundName(e)), SynthesiseSound(e));
  int on = 1;
  if (Stored(&scene, on) && on == 0) return;
  sound.OpenDevice();
}

namespace Util {

bool SoundOn() {
  int on = 1;
  Stored(rp::Scene::Current(), on);
  return on != 0;
}

void SetSoundOn(bool on) {
  rp::Scene* scene = rp::Scene::Current();
  auto* store = scene ? scene->FindService<rp::SettingsStore>() : nullptr;
  if (!store) return;
  store->SetInt(keys::kSound, on ? 1 : 0);
  // Turned on in a run that started silent: the device opens now.
  if (on) scene->Service<rp::Sound>().OpenDevice();
}

void Sound(SoundEffect e) {
  rp::Scene* scene = rp::Scene::Current();
  if (!scene || !SoundOn()) return;
  scene->Service<rp::Sound>().Play(SoundName(e));
}

}  // namespace Util
}  // namespace game
