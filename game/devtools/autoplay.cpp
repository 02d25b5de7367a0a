/*
 * Drives the running game with synthetic touches and plays whole levels from the solver's moves.
 * BoardDriver turns a world position into a screen point through the game's camera, feeds it to
 * the runtime's input and steps frames, so the game reacts as those frames run. Its waits then
 * poll Hoop::pool and the move controller to learn when a move is over. The two level players sit
 * on top: both let the board settle, solve it once and replay the plan in order, stopping at the
 * first move that fails. Posts are addressed by their index in Post::pool.
 */
#include "game/devtools/autoplay.h"

#include <unistd.h>

#include <cstdio>
#include <ostream>

#include "engine/core/log.h"
#include "engine/platform/runtime.h"
#include "engine/render/camera.h"
#include "game/core/game.h"
#include "game/core/util.h"
#include "game/motion/node_extension.h"
#include "game/moves/move_controller.h"
#include "game/progress/keys.h"
#include "game/progress/scene_names.h"
#include "game/rules/solver.h"

namespace game {

namespace {
// The colour's value is the index into the string, so 0 gives 'R' and 3 gives 'B'; the letters
// must keep the order of BallColor. A value outside 0 to 11 gives '?'.
char Letter(BallColor c) {
  int v = static_cast<int>(c);
  return v >= 0 && v < 12 ? "ROYBCDGPMULK"[v] : '?';
}

// Resident memory of this process in megabytes, from /proc; 0 where there is none.
double ResidentMegabytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  // The second field is the resident size in pages, hence the scaling: 25600 pages of 4096 bytes
  // give 100 MB.
  int read = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return read == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

class ErrorCounter final : public rp::LogSink {
 public:
  int errors = 0;
  void Write(rp::LogLevel level, std::string_view) override { errors += level == rp::LogLevel::Error ? 1 : 0; }
};
}  // namespace

// Counts n itself, so a leaf gives 1; n must not be null.
size_t CountSubtree(const rp::Node* n) {
  size_t count = 1;
  for (const rp::Node* c : n->children()) count += CountSubtree(c);
  return count;
}

BoardDriver::BoardDriver(rp::Runtime& rt) : rt_(rt) {}

size_t BoardNodes() {
  size_t n = 0;
  for (const auto& p : Post::pool)
    if (p->go) n += CountSubtree(p->go.get());
  for (const auto& h : Hoop::pool)
    if (h->go) n += CountSubtree(h->go.get());
  return n;
}

// Looked up afresh on each call and dereferenced unchecked, so the scene must hold the node and
// its component; RunAutoplay tests this before it makes a driver.
Game& BoardDriver::game() const { return *rt_.scene().Find(names::nodes::kGame)->GetComponent<Game>(); }

glm::vec2 BoardDriver::ScreenOf(glm::vec3 world) const {
  rp::Camera* cam = game().MainCamera();
  glm::vec3 s = cam->WorldToScreenPoint(world);
  return {s.x, s.y};
}

// Down and up each get their own frame, so per-frame code sees the finger pressed before it lifts.
void BoardDriver::TapScreen(glm::vec2 screen) {
  rt_.input().Press(0, screen);
  rt_.Step();
  rt_.input().Release(0);
  rt_.Step();
}

void BoardDriver::Press(glm::vec3 world) {
  rt_.input().Press(0, ScreenOf(world));
  rt_.Step();
}

void BoardDriver::DragTo(glm::vec3 world) {
  rt_.input().MoveTo(0, ScreenOf(world));
  rt_.Step();
}

void BoardDriver::Release() {
  rt_.input().Release(0);
  rt_.Step();
}

glm::vec3 BoardDriver::PostTapPoint(int post) const {
  rp::Node* go = Post::pool.at(static_cast<size_t>(post))->go.get();
  return go->position() + NodeExtension::Bounds(go).center;
}

bool BoardDriver::PressButton(const std::string& name) {
  auto nodes = game().button(name);
  if (nodes.empty() || !nodes.front()->activeInHierarchy()) return false;
  // The canvas places itself in the frame loop; one frame makes sure its layout is current.
  rt_.Step();
  TapScreen(ScreenOf(nodes.front()->position()));
  return true;
}

// Rest means five quiet frames in a row; one busy or moving frame starts the count again. The
// first frame has no earlier positions to compare with, so a board with hoops needs at least six
// frames: one to fill `last`, then five still ones.
bool BoardDriver::WaitSettled(int maxFrames) {
  std::vector<glm::vec3> last;
  int still = 0;
  for (int f = 0; f < maxFrames; ++f) {
    rt_.Step();
    Game& g = game();
    bool busy = !g.Moves().activeHoops().empty();
    std::vector<glm::vec3> now;
    for (const auto& h : Hoop::pool) {
      busy |= h->transfering || h->rising;
      now.push_back(h->go ? h->go->position() : glm::vec3(0));
    }
    // The largest step of a single hoop decides, so one falling hoop keeps the board unsettled. A
    // changed hoop count leaves nothing to pair up and is taken as movement.
    float moved = 0;
    if (now.size() == last.size())
      for (size_t i = 0; i < now.size(); ++i) moved = std::max(moved, glm::distance(now[i], last[i]));
    else
      moved = 1;
    last = std::move(now);
    still = !busy && moved < 1e-4f ? still + 1 : 0;
    if (still >= 5) return true;
  }
  return false;
}

// Tests before it steps, so a board already idle costs no frame.
bool BoardDriver::WaitLanded(int maxFrames) {
  for (int f = 0; f < maxFrames; ++f) {
    bool busy = !game().Moves().activeHoops().empty();
    for (const auto& h : Hoop::pool) busy |= h->transfering || h->rising;
    if (!busy) return true;
    rt_.Step();
  }
  return false;
}

// The first tap must lift a hoop, or the move ends there. Success is judged by the target post
// holding exactly one hoop more than before the first tap.
bool BoardDriver::PlayMove(int from, int to, bool settle) {
  size_t before = Post::pool.at(static_cast<size_t>(to))->hoops.size();
  TapPost(from);
  if (game().Moves().activeHoops().empty()) return false;
  // Eight frames are about 0.13 s at 60 frames a second, enough for the lift to finish before the
  // second tap.
  for (int i = 0; i < 8; ++i) rt_.Step();  // the lift takes 0.1 s
  TapPost(to);
  if (!(settle ? WaitSettled() : WaitLanded())) return false;
  return Post::pool.at(static_cast<size_t>(to))->hoops.size() == before + 1;
}

std::string BoardDriver::BoardLine() const {
  std::string line;
  for (size_t i = 0; i < Post::pool.size(); ++i) {
    const auto& p = Post::pool[i];
    if (i) line += " | ";
    for (int s = 0; s < p->capacity; ++s) {
      if (s) line += ' ';
      line += s < static_cast<int>(p->hoops.size()) ? Letter(p->hoops[s]->color) : '.';
    }
  }
  return line;
}

namespace {
// The proven shortest solution of the board as it rests; past the limits, the best one found.
rp::rules::Solution SolveWithin() { return rp::rules::SolveBoard(Post::RestingBoard(), {10.0, size_t(32) << 20, 0}); }
}  // namespace

bool SolveCurrentLevel(rp::Runtime& rt) {
  BoardDriver driver(rt);
  if (!driver.WaitSettled()) return false;
  auto outcome = SolveWithin();
  // An empty plan also comes from a board that needs no moves, so that case returns false too.
  if (outcome.moves.empty()) return false;
  for (const auto& m : outcome.moves)
    if (!driver.PlayMove(m.from, m.to, false)) return false;
  return true;
}

int RunAutoplay(rp::Runtime& rt, int levels, std::ostream& out) {
  // Everything below drives the game's component; a scene of another kind has nothing to play.
  if (rp::Node* n = rt.scene().Find(names::nodes::kGame); !n || !n->GetComponent<Game>()) {
    out << "autoplay: the scene has no \"Game\" node with a Game component; nothing to play\n";
    return 1;
  }
  ErrorCounter errors;
  rp::AttachLogSink(&errors);
  BoardDriver driver(rt);
  int status = 0;
  rt.RunFrames(2);
  for (int played = 0; played < levels; ++played) {
    // Read again on every pass and before the moves, so the messages name the level being played
    // even after the next one is opened.
    int level = Util::GInt(keys::kLevel, 1);
    if (!driver.WaitSettled()) {
      out << "level " << level << ": the board did not settle\n";
      status = 1;
      break;
    }
    // A player sends the tutorial away before the first move.
    if (driver.game().page(names::pages::kTutorial)->activeInHierarchy() && driver.PressButton(names::buttons::kTutorial)) rt.Step();
    out << "level " << level << ": " << driver.BoardLine() << "\n";
    // The proven shortest solution; past the limits, the best one found.
    rp::rules::Solution plan = SolveWithin();
    if (plan.moves.empty()) {
      out << "level " << level << ": no solution found\n";
      status = 1;
      break;
    }
    int moves = 0;
    for (const auto& m : plan.moves) {
      if (!driver.PlayMove(m.from, m.to, false)) {
        out << "level " << level << ": move " << m.from << " -> " << m.to << " did not land\n";
        status = 1;
        break;
      }
      ++moves;
    }
    // The break above leaves only the move loop; this one ends the run.
    if (status) break;
    // The ending page's button appears once the last gem lands.
    bool shown = rt.RunUntil([&] {
      auto next = driver.game().button(names::buttons::kNextLevel);
      return !next.empty() && next.front()->activeInHierarchy();
    }, 60 * 30);
    // Waits up to 1800 frames, 30 seconds at 60 frames a second, before giving up.
    if (!shown || !driver.PressButton(names::buttons::kNextLevel)) {
      out << "level " << level << ": the level did not end\n";
      status = 1;
      break;
    }
    // Counted once the next board is built and the old one released.
    rt.Step();
    char memory[32];
    std::snprintf(memory, sizeof memory, "%.1f", ResidentMegabytes());
    out << "level " << level << ": solved in " << moves << " moves, gems " << Util::GInt(keys::kGemCount, 0) << ", nodes "
        << rt.scene().nodeCount() - BoardNodes() << " besides the board, memory " << memory << " MB, "
        << (plan.status == rp::rules::Solution::Status::Proven ? "proven shortest" : "shortest unproven") << "\n";
  }
  // The sink lives on this stack frame and must be detached before returning, which is why
  // failures inside the loop break instead of returning.
  rp::DetachLogSink(&errors);
  if (errors.errors > 0) {
    out << errors.errors << " error line(s) in the log\n";
    status = 1;
  }
  return status;
}

}  // namespace game
