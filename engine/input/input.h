#pragma once
// Touches, the pointer and the keys, as records of the frame. The platform stages what happened since the
// last frame; the input phase of the frame publishes it, so every reader in the frame sees the
// same touches. Screen positions are pixels with the origin at the bottom left.
#include <vector>

#include <glm/glm.hpp>

namespace rp {

class Scene;

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };
enum class TouchType { Direct = 0, Indirect = 1, Stylus = 2 };

// One finger's record for one frame; copied by value.
struct Touch {
  int fingerId = 0;
  glm::vec2 position{0};
  glm::vec2 rawPosition{0};
  glm::vec2 deltaPosition{0};
  float deltaTime = 0;
  int tapCount = 1;
  TouchPhase phase = TouchPhase::Began;
  TouchType type = TouchType::Direct;
  float pressure = 1;
  float maximumPossiblePressure = 1;
  float radius = 0;
  float radiusVariance = 0;
  float altitudeAngle = 0;
  float azimuthAngle = 0;
};

// The keys the game plays with, by where they sit on the keyboard (a layout's letters do not
// move them). The digit row's keys are Digit0 to Digit9 in order.
enum class Key {
  Left, Right, Up, Down, Enter, Space, Tab,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
};

// A key that went down or up since the last frame; copied by value. A key held down may come
// again as repeats, down each time, before its one up.
struct KeyEvent {
  Key key = Key::Enter;
  bool down = true;
  bool repeat = false;
  bool shift = false;
};

// The primary pointer: the first finger on a touch screen, the left button of a mouse.
struct PointerState {
  glm::vec2 position{0};
  bool down = false;      // went down in this frame
  bool held = false;      // is down now
  bool up = false;        // went up in this frame
  bool present = false;   // the platform has reported a position at least once
};

// The scene's input service: Scene::Service<Input>().
class Input {
 public:
  explicit Input(Scene& scene);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // What game code reads during a frame.
  const std::vector<Touch>& touches() const { return touches_; }
  const PointerState& pointer() const { return pointer_; }
  // The keys that went down or up since the last frame, in the order they came.
  const std::vector<KeyEvent>& keys() const { return keys_; }
  // Whether `key` is down now (after this frame's events).
  bool KeyHeld(Key key) const;
  // The back key (Escape on the desktop, the back button on a phone) went down in this frame.
  bool backPressed() const { return backPressed_; }
  // Notches the mouse wheel turned since the last frame, positive away from the user.
  float wheel() const { return wheel_; }
  // The game took this frame's back key; one that nobody takes closes the program.
  void ClaimBack() { backClaimed_ = true; }
  bool backClaimed() const { return backClaimed_; }
  // The game asks the platform to close; a window closes after the frame.
  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // Whether the platform can end the game on request; a page cannot close itself.
  void SetQuitAvailable(bool available) { quitAvailable_ = available; }
  bool quitAvailable() const { return quitAvailable_; }

  // Platform side: fingers pressed, moved and lifted between frames. Each call describes where a
  // finger is now; the next frame turns it into a phase.
  void Press(int fingerId, glm::vec2 position);
  void MoveTo(int fingerId, glm::vec2 position);
  void Release(int fingerId);
  void Cancel(int fingerId);
  // The mouse pointer when no finger is down (hover); ignored while a finger is down.
  void HoverTo(glm::vec2 position);
  bool AnyFingerDown() const;
  void PressBack() { backStaged_ = true; }
  // A key went down (again, for a repeat) or up. A key still down when the platform loses focus
  // is let go with ReleaseAllKeys, so none stays held for ever.
  void PressKey(Key key, bool shift = false, bool repeat = false);
  void ReleaseKey(Key key);
  void ReleaseAllKeys();
  void Scroll(float notches) { wheelStaged_ += notches; }

  // Input phase: publishes the staged state as this frame's records.
  void Publish(float deltaTime);

 private:
  struct Finger {
    int id;
    glm::vec2 position;
    glm::vec2 published;
    glm::vec2 downAt;         // where it was pressed: its began frame shows it there
    bool began = true;        // not yet published as Began
    bool released = false;    // lift staged
    bool canceled = false;
    bool movedSincePublish = false;
  };
  Scene& scene_;
  int hook_ = 0;
  std::vector<Finger> fingers_;
  std::vector<Touch> touches_;
  std::vector<KeyEvent> keysStaged_, keys_;
  std::vector<Key> held_;
  PointerState pointer_;
  glm::vec2 hover_{0};
  bool hoverSet_ = false;
  float wheelStaged_ = 0, wheel_ = 0;
  bool backStaged_ = false, backPressed_ = false, backClaimed_ = false, quitRequested_ = false;
  bool quitAvailable_ = true;
};

}  // namespace rp
