#include "game/access/key_focus.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/conversions.h"
#include "engine/ui/events.h"
#include "engine/ui/graphic.h"
#include "game/core/board_camera.h"
#include "game/core/game.h"
#include "game/core/util.h"
#include "game/progress/keys.h"
#include "game/progress/scene_names.h"
#include "game/ui/registry.h"

namespace game {

namespace {

// Where the focus goes when a page opens: the button a player comes to the page for, where the
// page has one; else its first stop.
const std::map<std::string, std::string> kFirstChoice = {
    {names::pages::kSettings, names::buttons::kResume},
    {names::pages::kEnding, names::buttons::kNextLevel},
    {names::pages::kTutorial, names::buttons::kTutorial},
};

// While the scan runs the frames keep coming, this many a second at least, so its steps keep
// their pace on a window that would otherwise wait for input.
constexpr int kScanFrameRate = 10;

bool ScanOn() { return Util::GInt(keys::kScan, 0) != 0; }

// Whether `n` is `ancestor` or below it.
bool Within(const rp::Node* n, const rp::Node* ancestor) {
  for (; n; n = n->parent())
    if (n == ancestor) return true;
  return false;
}

rp::Rect2 Around(const std::vector<glm::vec2>& points) {
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (glm::vec2 p : points) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return {lo, glm::max(hi - lo, glm::vec2(0))};
}

// Rows top to bottom (canvas y grows upwards), each left to right: a box joins the row of the
// box above it when its middle lies within that box's height.
template <typename T>
void ReadingOrder(std::vector<std::pair<rp::Rect2, T>>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return a.first.max().y > b.first.max().y; });
  std::vector<std::pair<rp::Rect2, T>> out;
  size_t i = 0;
  while (i < items.size()) {
    const rp::Rect2 head = items[i].first;
    size_t j = i + 1;
    while (j < items.size() && items[j].first.center().y >= head.min.y && items[j].first.center().y <= head.max().y)
      ++j;
    std::stable_sort(items.begin() + std::ptrdiff_t(i), items.begin() + std::ptrdiff_t(j),
                     [](const auto& a, const auto& b) { return a.first.min.x < b.first.min.x; });
    i = j;
  }
}

}  // namespace

void KeyFocus::Reflect(rp::FieldVisitor& v) {
  v("scanStep", scanStep);
  v("longPress", longPress);
  v("ringMargin", ringMargin);
}

KeyFocus* KeyFocus::Find(rp::Scene& scene) {
  rp::Node* n = scene.Find(names::nodes::kGame);
  return n ? n->GetComponent<KeyFocus>() : nullptr;
}

Game* KeyFocus::TheGame() const { return node()->GetComponent<Game>(); }

rp::Node* KeyFocus::RingNode() {
  if (!ring_) ring_ = scene().Find(names::nodes::kFocusRing);
  if (!ring_)
    if (rp::Node* canvas = scene().Find(names::nodes::kCanvas))
      for (rp::Node* c : canvas->children())
        if (c->name() == names::nodes::kFocusRing) ring_ = c;
  return ring_.get();
}

std::string KeyFocus::OpenPage() const {
  Game* g = TheGame();
  rp::Node* canvas = scene().Find(names::nodes::kCanvas);
  if (!g || !canvas) return {};
  // Pages later among the canvas's children are drawn over earlier ones.
  const auto& pages = g->Ui().pages();
  const auto& kids = canvas->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    if (!(*it)->activeInHierarchy()) continue;
    for (const auto& [key, page] : pages)
      if (page.get() == *it) return key;
  }
  return {};
}

bool KeyFocus::BoardOpen() const {
  Game* g = TheGame();
  return g && OpenPage() == names::pages::kGame && !g->Completed() && !g->Making() && !Post::pool.empty();
}

bool KeyFocus::BoxOf(const Stop& s, rp::Rect2& out) const {
  rp::Node* canvasNode = scene().Find(names::nodes::kCanvas);
  rp::Canvas* canvas = canvasNode ? canvasNode->GetComponent<rp::Canvas>() : nullptr;
  if (!canvas) return false;
  std::vector<glm::vec2> points;
  if (s.IsPost()) {
    if (size_t(s.post) >= Post::pool.size()) return false;
    rp::Node* n = Post::pool[size_t(s.post)]->go.get();
    rp::Bounds b;
    if (!n || !BoardCamera::NodeBounds(n, b)) return false;
    glm::vec3 corners[8];
    BoardCamera::Outline(b, corners);
    for (const glm::vec3& w : corners)
      if (auto p = rp::WorldToCanvas(*canvas, w)) points.push_back(*p);
  } else {
    rp::Node* n = s.button.get();
    auto* r = n ? n->GetComponent<rp::UIRect>() : nullptr;
    if (!r || !n->activeInHierarchy()) return false;
    for (const glm::vec3& w : r->WorldCorners())
      if (auto p = rp::WorldToCanvas(*canvas, w)) points.push_back(*p);
  }
  if (points.empty()) return false;
  out = Around(points);
  return true;
}

std::vector<KeyFocus::Stop> KeyFocus::Stops(bool postsEach) const {
  std::vector<Stop> out;
  Game* g = TheGame();
  const std::string open = OpenPage();
  if (!g || open.empty()) return out;
  rp::Node* page = g->Ui().Page(open);
  rp::Camera* cam = g->MainCamera();
  auto& events = const_cast<rp::Scene&>(scene()).Service<rp::UIEvents>();
  std::vector<std::pair<rp::Rect2, std::vector<Stop>>> items;
  for (rp::Button* b : page->GetComponentsInChildren<rp::Button>()) {
    rp::Node* n = b->node();
    if (!b->enabled() || !b->interactable || !n->activeInHierarchy()) continue;
    Stop s;
    s.button = n;
    rp::Rect2 box;
    if (!BoxOf(s, box)) continue;
    // Only what a tap could press: a button that something drawn over it covers (the store's
    // dark panel during a reveal) is not a stop.
    if (cam) {
      rp::Node* canvasNode = scene().Find(names::nodes::kCanvas);
      auto* r = n->GetComponent<rp::UIRect>();
      if (canvasNode && r) {
        auto corners = r->WorldCorners();
        glm::vec3 mid = (corners[0] + corners[2]) * 0.5f;
        glm::vec2 screen = glm::vec2(cam->WorldToScreenPoint(mid));
        rp::UIEvents::Hit hit = events.Raycast(screen);
        if (!hit.graphic || !Within(hit.graphic->node(), n)) continue;
      }
    }
    items.push_back({box, {s}});
  }
  if (BoardOpen()) {
    std::vector<Stop> posts;
    std::vector<glm::vec2> corners;
    for (size_t i = 0; i < Post::pool.size(); ++i) {
      Stop s;
      s.post = int(i);
      rp::Rect2 box;
      if (!BoxOf(s, box)) continue;
      corners.push_back(box.min);
      corners.push_back(box.max());
      if (postsEach || int(i) == std::clamp(lastPost_, 0, int(Post::pool.size()) - 1)) posts.push_back(s);
    }
    if (!posts.empty()) items.push_back({Around(corners), posts});
  }
  ReadingOrder(items);
  for (auto& [box, stops] : items)
    out.insert(out.end(), stops.begin(), stops.end());
  return out;
}

KeyFocus::Stop KeyFocus::DefaultStop() const {
  Stop s;
  if (BoardOpen()) {
    s.post = std::clamp(lastPost_, 0, int(Post::pool.size()) - 1);
    return s;
  }
  auto stops = Stops(false);
  if (auto it = kFirstChoice.find(page_); it != kFirstChoice.end())
    for (const Stop& st : stops)
      if (!st.IsPost() && st.button->name() == it->second) return st;
  return stops.empty() ? Stop{} : stops.front();
}

void KeyFocus::Settle() {
  std::string open = OpenPage();
  if (open != page_) {
    page_ = open;
    moved_ = false;
    focus_ = DefaultStop();
    nextStep_ = Now() + scanStep;
    return;
  }
  auto stops = Stops(true);
  bool there = std::find(stops.begin(), stops.end(), focus_) != stops.end();
  // The page's first choice can come later (the ending's next level shows once the gems are in):
  // the focus goes to it unless the player has put it somewhere.
  if (!there || !moved_) focus_ = DefaultStop();
}

void KeyFocus::Show() {
  ringShown_ = true;
  moved_ = true;
}

bool KeyFocus::FocusPost(int index) {
  Settle();
  if (!BoardOpen() || index < 0 || size_t(index) >= Post::pool.size()) return false;
  focus_ = Stop{index, {}};
  lastPost_ = index;
  Show();
  PlaceRing();
  return true;
}

bool KeyFocus::FocusButton(const std::string& name) {
  Settle();
  for (const Stop& s : Stops(false))
    if (!s.IsPost() && s.button->name() == name) {
      focus_ = s;
      Show();
      PlaceRing();
      return true;
    }
  return false;
}

bool KeyFocus::PressButton(const std::string& name) {
  if (!FocusButton(name)) return false;
  Choose();
  return true;
}

void KeyFocus::Choose() {
  Game* g = TheGame();
  if (!g) return;
  Settle();
  nextStep_ = Now() + scanStep;
  if (focus_.IsPost()) {
    if (!BoardOpen() || size_t(focus_.post) >= Post::pool.size()) return;
    // A choice is a touch to the hint: its marks go, as at a tap.
    g->DismissHintMarks();
    g->TapPost(Post::pool[size_t(focus_.post)]);
    return;
  }
  rp::Node* n = focus_.button.get();
  auto* b = n ? n->GetComponent<rp::Button>() : nullptr;
  if (!b || !b->interactable || !n->activeInHierarchy()) return;
  g->DismissHintMarks();
  b->Click();
}

void KeyFocus::Walk(const std::vector<Stop>& stops, int by) {
  if (stops.empty()) return;
  int n = int(stops.size());
  auto it = std::find(stops.begin(), stops.end(), focus_);
  // On the board as one stop, the focused post stands for it.
  if (it == stops.end() && focus_.IsPost())
    it = std::find_if(stops.begin(), stops.end(), [](const Stop& s) { return s.IsPost(); });
  int at = it == stops.end() ? (by > 0 ? -1 : n) : int(it - stops.begin());
  // Past the map's first or last row shown, its list moves on a row, as the wheel moves it: the
  // focus stays where it is, on the row that now shows the next level.
  auto isRow = [](const Stop& s) { return !s.IsPost() && s.button && s.button->name().rfind(names::buttons::kMapRowPrefix, 0) == 0; };
  if (it != stops.end() && isRow(*it) && (at + by < 0 || at + by >= n || !isRow(stops[size_t(at + by)])))
    if (Game* g = TheGame(); g && g->ScrollMapRows(by)) {
      moved_ = true;
      return;
    }
  focus_ = stops[size_t(((at + by) % n + n) % n)];
  if (focus_.IsPost()) lastPost_ = focus_.post;
  moved_ = true;
}

void KeyFocus::StepPost(int by) {
  int n = int(Post::pool.size());
  int at = focus_.IsPost() ? focus_.post : std::clamp(lastPost_, 0, n - 1) - by;
  FocusPost(((at + by) % n + n) % n);
}

void KeyFocus::StepRow(int by) {
  if (!focus_.IsPost()) return StepPost(0);
  rp::Rect2 from;
  if (!BoxOf(focus_, from)) return;
  // The nearest post whose middle is above (or below) this one's box, sideways distance counting
  // double, so a column is kept where there is one.
  int best = -1;
  float bestScore = 1e30f;
  for (size_t i = 0; i < Post::pool.size(); ++i) {
    rp::Rect2 box;
    if (int(i) == focus_.post || !BoxOf(Stop{int(i), {}}, box)) continue;
    float dy = (box.center().y - from.center().y) * float(by);
    if (dy <= from.size.y * 0.25f) continue;
    float dx = box.center().x - from.center().x;
    float score = dy * dy + 4 * dx * dx;
    if (score < bestScore) bestScore = score, best = int(i);
  }
  if (best >= 0) FocusPost(best);
}

void KeyFocus::Key(const rp::KeyEvent& e) {
  using K = rp::Key;
  const double now = Now();
  const bool scan = ScanOn();
  if (!e.down) {
    if (e.key == K::Space && heldSince_ >= 0) {
      // A short press of the scan switch steps on at once; the pace starts again from there.
      if (!heldChose_ && scanning_) Walk(Stops(true), 1);
      scanning_ = true;
      heldSince_ = -1;
      nextStep_ = now + scanStep;
    }
    return;
  }
  if (e.repeat) return;
  if (scan && e.key == K::Space) {
    heldSince_ = now;
    heldChose_ = false;
    ringShown_ = true;
    return;
  }
  // The first key shows where the focus is; the next ones move it or choose.
  const bool wasShown = ringShown_;
  const bool board = BoardOpen();
  switch (e.key) {
    case K::Left:
    case K::Right:
      if (board) StepPost(e.key == K::Right ? 1 : -1);
      else if (wasShown) Walk(Stops(false), e.key == K::Right ? 1 : -1);
      break;
    case K::Up:
    case K::Down:
      if (board && wasShown) StepRow(e.key == K::Up ? 1 : -1);
      else if (board) StepPost(0);
      else if (wasShown) Walk(Stops(false), e.key == K::Down ? 1 : -1);
      break;
    case K::Tab:
      if (wasShown) Walk(Stops(false), e.shift ? -1 : 1);
      break;
    case K::Enter:
    case K::Space:
      if (wasShown) Choose();
      break;
    default: {
      int digit = int(e.key) - int(K::Digit0);
      if (board) FocusPost((digit == 0 ? 9 : digit - 1) + (e.shift ? 10 : 0));
      return;
    }
  }
  Show();
  if (scan) nextStep_ = now + scanStep;
}

double KeyFocus::Now() const { return scene().time().realtimeSinceStartup(); }

void KeyFocus::Scan() {
  const double now = Now();
  rp::FrameTime& time = scene().time();
  if ((scanning_ || heldSince_ >= 0) && time.still) {
    time.still = false;
    time.targetFrameRate = kScanFrameRate;
  }
  if (heldSince_ >= 0) {
    // A hold of the scan switch chooses, once, when it has lasted long enough; the scan waits
    // while the switch is down.
    if (!heldChose_ && now - heldSince_ >= longPress - rp::kTimeEpsilon) {
      heldChose_ = true;
      scanning_ = true;
      Choose();
    }
    return;
  }
  if (!scanning_) return;
  if (now + rp::kTimeEpsilon >= nextStep_) {
    Walk(Stops(true), 1);
    nextStep_ = now + scanStep;
  }
}

void KeyFocus::PlaceRing() {
  rp::Node* ring = RingNode();
  if (!ring) return;
  rp::Rect2 box;
  bool show = ringShown_ && BoxOf(focus_, box);
  ring->SetActive(show);
  if (!show) return;
  auto* r = ring->GetComponent<rp::UIRect>();
  rp::Node* canvasNode = scene().Find(names::nodes::kCanvas);
  rp::Canvas* canvas = canvasNode ? canvasNode->GetComponent<rp::Canvas>() : nullptr;
  if (!r || !canvas) return;
  glm::vec2 lo = box.min - ringMargin, hi = box.max() + ringMargin;
  // A stop as large as the screen (the ending's tap anywhere) keeps its ring on the screen.
  glm::vec2 half = canvas->size() * 0.5f;
  lo = glm::max(lo, -half);
  hi = glm::min(hi, half);
  r->anchorMin = r->anchorMax = r->pivot = glm::vec2(0.5f);
  r->anchoredPosition = (lo + hi) * 0.5f;
  r->sizeDelta = glm::max(hi - lo, glm::vec2(0));
  if (canvas->rect()) r->Place(canvas->rect()->rect());
}

void KeyFocus::OnFrame() {
  if (!TheGame()) return;
  auto& input = scene().Service<rp::Input>();
  for (const rp::Touch& t : input.touches())
    if (t.phase == rp::TouchPhase::Began) {
      // A finger (or the mouse) plays: the ring goes until the next key, and so does the scan.
      ringShown_ = false;
      scanning_ = false;
      heldSince_ = -1;
    }
  // A player who does not use the keys pays nothing for them: the focus is settled only once a
  // key has come.
  if (!ringShown_ && input.keys().empty() && !scanning_ && heldSince_ < 0) {
    if (rp::Node* ring = RingNode(); ring && ring->activeSelf()) ring->SetActive(false);
    return;
  }
  Settle();
  for (const rp::KeyEvent& e : input.keys()) {
    Key(e);
    Settle();
  }
  if (ScanOn()) Scan();
  else scanning_ = false;
  PlaceRing();
}

}  // namespace game
