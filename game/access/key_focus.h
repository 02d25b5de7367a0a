#pragma once
// Play without pointing. A focus that the keys move over the posts of the board and the buttons
// of the open page, a ring around it that shows on every background, and the keys' actions:
// choosing a post is a tap on it (Game::TapPost, the touch's own move path) and choosing a button
// is its own click (the one button table of the dispatch). The single-switch scan moves the same
// focus by itself, one stop every `scanStep` seconds of real time.
//
// Keys (docs/playing.md): left and right arrows, or the digit keys (1 to 9 and 0 for posts 1 to
// 10, with Shift for 11 to 20), move over the posts, up and down to the post above or below;
// Tab and Shift+Tab walk the open page's stops in reading order, the board being one stop;
// Enter or Space chooses. With the switch scan on, Space is the scan switch (a press steps on at
// once, a hold of `longPress` seconds chooses) and Enter the choose switch.
//
// Runs after the game's own frame (it stands after Game on the node "Game"), so a key acts on
// the board the frame's touches left.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/ui/rect.h"

namespace rp {
class Scene;
struct KeyEvent;
}  // namespace rp

namespace game {

class Game;

class KeyFocus : public rp::ComponentT<KeyFocus> {
 public:
  static constexpr const char* kTypeName = "KeyFocus";

  // The scan's pace, and how long the scan switch is held to choose.
  float scanStep = 1.5f;
  float longPress = 1.0f;
  // Canvas units between what has the focus and its ring.
  float ringMargin = 14;

  // What can have the focus: post `post` of the board, or a button.
  struct Stop {
    int post = -1;
    rp::Handle<rp::Node> button;
    bool IsPost() const { return post >= 0; }
    bool operator==(const Stop& o) const { return post == o.post && button.get() == o.button.get(); }
  };

  void Reflect(rp::FieldVisitor& v) override;
  void OnFrame() override;

  // The one in the scene, on the node "Game"; nullptr without one.
  static KeyFocus* Find(rp::Scene& scene);

  // What the page's accessible layer and the tests share with the keys. Each shows the ring.
  // The focus on post `index` (0-based) of the board; false where the board takes no moves now.
  bool FocusPost(int index);
  // The focus on the open page's button `name`; false where the open page shows none.
  bool FocusButton(const std::string& name);
  // The open page's button `name` pressed as a tap presses it; false where the open page shows
  // none that a tap could reach.
  bool PressButton(const std::string& name);
  // What has the focus chosen: a tap on its post, or a press of its button.
  void Choose();

  // The key of the page on top ("game", "store", ...), empty before the registry is built.
  std::string OpenPage() const;
  // The open page's stops in reading order: rows top to bottom, each left to right. `postsEach`:
  // every post a stop of its own (the scan), else the board one stop (Tab) at the focused post.
  std::vector<Stop> Stops(bool postsEach) const;
  // Whether the board takes moves now: the game page on top, the level neither solved nor
  // being made.
  bool BoardOpen() const;
  const Stop& focus() const { return focus_; }
  bool ringShown() const { return ringShown_; }
  bool scanning() const { return scanning_; }

 private:
  Game* TheGame() const;
  rp::Node* RingNode();
  // The stop's box on the canvas (canvas units, origin at its centre); false for one that is gone.
  bool BoxOf(const Stop& s, rp::Rect2& out) const;
  // Keeps the focus on a stop of the open page: the page's own first choice when the page is new
  // or the stop is gone.
  void Settle();
  Stop DefaultStop() const;
  void Key(const rp::KeyEvent& e);
  // Steps `by` stops along `stops` from the focus.
  void Walk(const std::vector<Stop>& stops, int by);
  // Left, right, up and down over the posts.
  void StepPost(int by);
  void StepRow(int by);
  // The scan keeps to the player's seconds (the real-time clock), not the game's, which a page
  // drawn a few times a second at rest lets fall behind.
  double Now() const;
  void Scan();
  void PlaceRing();
  void Show();

  Stop focus_;
  // The post the board's stop stands on, kept while other pages are open.
  int lastPost_ = 0;
  std::string page_;
  // The player moved the focus on this page: it stays where it was put.
  bool moved_ = false;
  bool ringShown_ = false;
  // The switch scan: running since its switch was first pressed, the next step due at
  // `nextStep_`, and the scan switch held since `heldSince_` (-1: not held).
  bool scanning_ = false;
  double nextStep_ = 0;
  double heldSince_ = -1;
  bool heldChose_ = false;
  rp::Handle<rp::Node> ring_;
};

}  // namespace game
