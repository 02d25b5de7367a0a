#include "engine/platform/web/web_audio.h"

#include <emscripten/emscripten.h>

#include <map>
#include <string>

// clang-format off
// The page's audio, made once: the listeners that make and unlock the context at the first
// gesture and pause it while hidden. Module's "audio" holds it, so the page's test hook can see it.
EM_JS(void, rp_audio_open, (), {
  if (Module["audio"]) return;
  var Context = globalThis.AudioContext || globalThis.webkitAudioContext;
  var a = Module["audio"] = { context: null, buffers: [], played: 0, unlocked: false };
  if (!Context) return;
  // Made at the player's first gesture, inside it, so that it starts running; until then the
  // page has no audio thread at all.
  var resume = function() {
    if (!a.context) {
      try {
        a.context = new Context();
      } catch (e) {
        console.warn("no sound: " + e.message);
        return;
      }
    }
    if (!document.hidden && a.context.state !== "running") a.context.resume().catch(function() {});
  };
  // The events a browser counts as the player's own gesture.
  var unlock = function() {
    a.unlocked = true;
    resume();
  };
  ["touchend", "pointerup", "mousedown", "keydown"].forEach(function(name) {
    addEventListener(name, unlock, { capture: true, passive: true });
  });
  document.addEventListener("visibilitychange", function() {
    if (!a.context) return;
    if (document.hidden) a.context.suspend().catch(function() {});
    else if (a.unlocked) resume();
  });
});

// Clip `id`'s samples, the first time it plays.
EM_JS(void, rp_audio_add, (int id, const float* samples, int count, int rate), {
  var a = Module["audio"];
  if (!a || !a.context || count <= 0) return;
  var buffer = a.context.createBuffer(1, count, rate);
  buffer.getChannelData(0).set(HEAPF32.subarray(samples >> 2, (samples >> 2) + count));
  a.buffers[id] = buffer;
});

EM_JS(int, rp_audio_has, (int id), {
  var a = Module["audio"];
  return a && a.buffers[id] ? 1 : 0;
});

EM_JS(void, rp_audio_play, (int id), {
  var a = Module["audio"];
  if (!a || !a.context || a.context.state !== "running" || !a.buffers[id]) return;
  var source = a.context.createBufferSource();
  source.buffer = a.buffers[id];
  source.connect(a.context.destination);
  source.start();
  a.played++;
});
// clang-format on

namespace rp {

namespace {

class WebAudioSink final : public SoundSink {
 public:
  WebAudioSink() { rp_audio_open(); }

  void Play(std::string_view name, std::shared_ptr<const SoundClip> clip) override {
    if (!clip) return;
    auto [it, added] = ids_.try_emplace(std::string(name), int(ids_.size()));
    int id = it->second;
    if (added || !rp_audio_has(id))
      rp_audio_add(id, clip->samples.data(), int(clip->samples.size()), clip->sampleRate);
    rp_audio_play(id);
  }

 private:
  std::map<std::string, int, std::less<>> ids_;
};

}  // namespace

std::unique_ptr<SoundSink> OpenWebAudio() { return std::make_unique<WebAudioSink>(); }

}  // namespace rp
