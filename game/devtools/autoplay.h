#pragma once
// Plays the game through real taps: screen points of world positions go through the camera into
// the input, so the move controller, the flights and the physics all run as for a player.
#include <iosfwd>
#include <string>

#include <glm/glm.hpp>

namespace rp {
class Runtime;
}

namespace game {

class Game;

class BoardDriver {
 public:
  explicit BoardDriver(rp::Runtime& rt);

  Game& game() const;
  glm::vec2 ScreenOf(glm::vec3 world) const;
  // A finger down at a screen point for one frame, then up for one frame.
  void TapScreen(glm::vec2 screen);
  void TapWorld(glm::vec3 world) { TapScreen(ScreenOf(world)); }
  void Press(glm::vec3 world);
  void DragTo(glm::vec3 world);
  void Release();
  // The middle of a post's pick box, where a tap selects the post.
  glm::vec3 PostTapPoint(int post) const;
  void TapPost(int post) { TapWorld(PostTapPoint(post)); }
  // Taps the first node of a button name through the canvas; false when it is not shown.
  bool PressButton(const std::string& name);
  // Steps until no hoop is lifted or flying and every hoop has stopped moving.
  bool WaitSettled(int maxFrames = 600);
  // Steps until no hoop is lifted or flying; hoops may still be falling into place.
  bool WaitLanded(int maxFrames = 600);
  // One move, from the top of post `from` to post `to`; false if the board did not follow. With
  // `settle`, waits for physics to come to rest, as the tests do; a player need not.
  bool PlayMove(int from, int to, bool settle = true);
  // "R R B . | B B R . | . . . ." : every post bottom first, '.' for room.
  std::string BoardLine() const;

 private:
  rp::Runtime& rt_;
};

// Nodes in the current board's posts and hoops.
size_t BoardNodes();

// The solver plays the current level through real taps until its last move has landed; false
// when no solution was found or a move did not land.
bool SolveCurrentLevel(rp::Runtime& rt);

// Plays `levels` levels from the stored one, printing each board and result; returns the exit
// status (0 when every level was solved with no error line).
int RunAutoplay(rp::Runtime& rt, int levels, std::ostream& out);

}  // namespace game
