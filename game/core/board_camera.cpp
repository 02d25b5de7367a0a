#include "game/core/board_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/ui/canvas.h"
#include "game/core/hoop.h"
#include "game/core/post.h"
#include "game/motion/node_extension.h"

namespace game {

namespace NE = NodeExtension;

glm::vec3 LiftTarget(rp::Node* post, rp::Node* hoop) { return LiftTarget(post, hoop, hoop->position()); }

glm::vec3 LiftTarget(rp::Node* post, rp::Node* hoop, glm::vec3 from) {
  // How far the hoop's box sits above its position does not depend on where the hoop is.
  glm::vec3 at = NE::GetAbove(hoop, NE::Top(post), false, false, false, kLiftGap);
  return {from.x, at.y, from.z - kLiftForward};
}

std::vector<float> RoomToLift(glm::vec3 up) {
  const size_t n = Post::pool.size();
  std::vector<float> shift(n, 0.0f);
  rp::Node* hoop = nullptr;
  for (const auto& h : Hoop::pool)
    if (h->go) hoop = h->go.get();
  if (!hoop || up.y <= 1e-3f) return shift;
  rp::Bounds hb;
  if (!BoardCamera::NodeBounds(hoop, hb)) return shift;
  const glm::vec3 hoopOffset = hb.center - hoop->position();
  // The extent, along `up`, of a round body filling the box `b`.
  auto span = [&](const rp::Bounds& b, float& lo, float& hi) {
    glm::vec3 outline[8];
    BoardCamera::Outline(b, outline);
    lo = 1e9f;
    hi = -1e9f;
    for (const glm::vec3& p : outline) {
      lo = std::min(lo, glm::dot(p, up));
      hi = std::max(hi, glm::dot(p, up));
    }
  };
  struct Column {
    float x, reach, y;
    float low, liftHigh;  // along `up`, before any shift
  };
  std::vector<Column> cols(n);
  for (size_t i = 0; i < n; ++i) {
    rp::Node* post = Post::pool[i]->go.get();
    rp::Bounds body;
    if (!post || !BoardCamera::NodeBounds(post, body)) return shift;
    // The column that the post's hoops can fill: its body, as wide and deep as a hoop.
    rp::Bounds column = body;
    column.extents.x = std::max(column.extents.x, hb.extents.x);
    column.extents.z = std::max(column.extents.z, hb.extents.z);
    float hi;
    span(column, cols[i].low, hi);
    glm::vec3 from(post->position().x, 0, hoop->position().z);
    rp::Bounds lifted{LiftTarget(post, hoop, from) + hoopOffset, hb.extents};
    float lo;
    span(lifted, lo, cols[i].liftHigh);
    cols[i].x = post->position().x;
    cols[i].reach = column.extents.x;
    cols[i].y = post->position().y;
  }
  // Rows bottom up; each row moves up with every row below it, and further where it must.
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cols[a].y < cols[b].y; });
  constexpr float kRowTolerance = 0.05f, kClear = 0.06f;
  float carried = 0;
  for (size_t k = 0; k < n;) {
    size_t end = k;
    while (end < n && cols[order[end]].y - cols[order[k]].y < kRowTolerance) ++end;
    float need = 0;
    for (size_t u = k; u < end; ++u)
      for (size_t l = 0; l < k; ++l) {
        const Column &U = cols[order[u]], &L = cols[order[l]];
        if (std::abs(U.x - L.x) >= U.reach + L.reach) continue;
        float lifted = L.liftHigh + shift[order[l]] * up.y, low = U.low + carried * up.y;
        need = std::max(need, (lifted + kClear - low) / up.y);
      }
    carried += need;
    for (size_t u = k; u < end; ++u) shift[order[u]] = carried;
    k = end;
  }
  return shift;
}

void BoardCamera::Reflect(rp::FieldVisitor& v) {
  v("margin", margin);
  v("maxLean", maxLean);
}

BoardCamera* BoardCamera::Find(rp::Scene& scene) {
  rp::Camera* cam = rp::Camera::Main(scene);
  return cam ? cam->node()->GetComponent<BoardCamera>() : nullptr;
}

float BoardCamera::Narrowing() const {
  auto* cam = node()->GetComponent<rp::Camera>();
  if (!cam || !captured_) return 1;
  return std::tan(glm::radians(cam->fieldOfView) * 0.5f) / std::tan(glm::radians(homeFieldOfView_) * 0.5f);
}

void BoardCamera::OnBegin() {
  if (!captured_) {
    captured_ = true;
    homePosition_ = node()->position();
    homeRotation_ = node()->rotation();
    if (auto* cam = node()->GetComponent<rp::Camera>()) {
      homeFieldOfView_ = cam->fieldOfView;
      homeFarClip_ = cam->farClip;
    }
  }
  area_ = scene().Find("board area");
  hint_ = scene().Find("_tuttext");
  if (rp::Node* p = scene().Find("platform")) {
    platform_ = p;
    platformScale_ = p->localScale();
    rp::Bounds b;
    bool any = false;
    for (auto* r : p->GetComponentsInChildren<rp::MeshRenderer>()) {
      if (!any) b = r->bounds();
      else b.Encapsulate(r->bounds());
      any = true;
    }
    platformSize_ = any ? glm::vec2(b.size()) : glm::vec2(0);
  }
}

void BoardCamera::OnFrame() {
  auto* cam = node()->GetComponent<rp::Camera>();
  if (!cam) return;
  rp::Node* board = Post::pool.empty() ? nullptr : Post::pool.front()->go.get();
  bool hint = hint_ && hint_->activeSelf();
  bool shown = board && board->activeInHierarchy();
  if (cam->pixelSize() != screen_ || board != board_.get() || Post::pool.size() != posts_ || hint != hintShown_ ||
      shown != boardShown_)
    Fit();
}

rp::Rect2 BoardCamera::PlayArea() const {
  auto* cam = node()->GetComponent<rp::Camera>();
  glm::vec2 px = cam ? cam->pixelSize() : glm::vec2(0);
  rp::Rect2 whole{{0, 0}, px};
  rp::Node* canvasNode = scene().Find("Canvas");
  auto* canvas = canvasNode ? canvasNode->GetComponent<rp::Canvas>() : nullptr;
  auto* rect = area_ ? area_->GetComponent<rp::UIRect>() : nullptr;
  if (!canvas || !rect || area_->parent() != canvasNode) return whole;
  // Canvas units, origin at the canvas centre, to pixels from the bottom left.
  glm::vec2 size = canvas->size();
  float k = canvas->scaleFactor();
  rp::Rect2 root{-size * 0.5f, size};
  rect->Place(root);
  glm::vec2 lo = glm::vec2(area_->localPosition()) + rect->rect().min;
  glm::vec2 hi = lo + rect->rect().size;
  // The level-1 hint sits above the bottom buttons; the board keeps clear of it while it shows.
  if (hint_ && hint_->activeSelf()) {
    if (auto* h = hint_->GetComponent<rp::UIRect>()) {
      // The hint lives in a page that fills the canvas, so its rect is in canvas units too.
      h->Place(root);
      float top = hint_->localPosition().y + h->rect().max().y;
      lo.y = std::max(lo.y, top);
    }
  }
  lo = (lo + size * 0.5f) * k;
  hi = (hi + size * 0.5f) * k;
  if (hi.x <= lo.x || hi.y <= lo.y) return whole;
  return {lo, hi - lo};
}

void BoardCamera::Outline(const rp::Bounds& b, glm::vec3 out[8]) {
  const glm::vec3 c = b.center, e = b.extents;
  int k = 0;
  for (float y : {-e.y, e.y}) {
    out[k++] = c + glm::vec3(-e.x, y, 0);
    out[k++] = c + glm::vec3(e.x, y, 0);
    out[k++] = c + glm::vec3(0, y, -e.z);
    out[k++] = c + glm::vec3(0, y, e.z);
  }
}

bool BoardCamera::NodeBounds(rp::Node* n, rp::Bounds& out) {
  bool any = false;
  for (auto* r : n->GetComponentsInChildren<rp::MeshRenderer>()) {
    if (!any) out = r->bounds();
    else out.Encapsulate(r->bounds());
    any = true;
  }
  return any;
}

std::vector<glm::vec3> BoardCamera::BoardPoints() {
  std::vector<glm::vec3> points;
  glm::vec3 outline[8];
  auto add = [&](const rp::Bounds& b) {
    Outline(b, outline);
    points.insert(points.end(), outline, outline + 8);
  };
  float tallestHoop = 0;
  for (const auto& h : Hoop::pool) {
    rp::Node* n = h->go.get();
    rp::Bounds b;
    if (!n || !n->activeInHierarchy() || !NodeBounds(n, b)) continue;
    add(b);
    tallestHoop = std::max(tallestHoop, b.size().y);
  }
  for (const auto& p : Post::pool) {
    rp::Node* n = p->go.get();
    rp::Bounds b;
    if (!n || !n->activeInHierarchy() || !NodeBounds(n, b)) continue;
    add(b);
    // A hoop lifted off this post floats above it.
    glm::vec3 top = NE::Top(n);
    glm::vec3 e(b.extents.x * 0.5f, tallestHoop * 0.5f, b.extents.x * 0.5f);
    add(rp::Bounds{top + glm::vec3(0, kLiftGap + tallestHoop * 0.5f, -kLiftForward), e});
  }
  return points;
}

void BoardCamera::Fit() {
  auto* cam = node()->GetComponent<rp::Camera>();
  if (!cam) return;
  if (!captured_) OnBegin();
  glm::vec2 px = cam->pixelSize();
  if (px.x < 1 || px.y < 1) return;
  node()->SetRotation(homeRotation_);
  std::vector<glm::vec3> points = BoardPoints();
  if (points.empty()) {
    // No board, or one hidden behind a page: nothing to frame until it shows again.
    // The store's models and the pages over a hidden board are laid out for the scene's view.
    cam->fieldOfView = homeFieldOfView_;
    cam->farClip = homeFarClip_;
    if (Post::pool.empty()) node()->SetPosition(homePosition_);
    CoverWithPlatform();
    SpreadConfetti();
    if (rp::Node* canvasNode = scene().Find("Canvas"))
      if (auto* canvas = canvasNode->GetComponent<rp::Canvas>()) canvas->UpdateLayout();
    screen_ = px;
    board_.Reset();
    posts_ = 0;
    boardShown_ = false;
    return;
  }
  screen_ = px;
  boardShown_ = true;
  board_ = Post::pool.front()->go.get();
  posts_ = Post::pool.size();
  hintShown_ = hint_ && hint_->activeSelf();

  rp::Rect2 area = PlayArea();
  glm::vec2 room = area.size * (1 - 2 * margin);
  glm::vec3 fwd = homeRotation_ * glm::vec3(0, 0, 1), right = homeRotation_ * glm::vec3(1, 0, 0),
            up = homeRotation_ * glm::vec3(0, 1, 0);
  // A camera that looks down on the board sees upright columns converge below the screen: a
  // column at dx pixels from the middle leans by about atan(dx / (f / tan(pitch) - dy)), f the
  // focal length in pixels. The view is narrowed until a column at the edge of the free space,
  // low in it, leans no more than maxLean; the fit below then stands the camera back to match.
  {
    float pitch = std::asin(std::clamp(-fwd.y, -1.0f, 1.0f));
    float fov = homeFieldOfView_;
    if (std::abs(pitch) > 1e-3f && maxLean > 0) {
      glm::vec2 mid = px * 0.5f;
      float dx = std::max(std::abs(area.min.x - mid.x), std::abs(area.max().x - mid.x));
      float dy = std::max(std::abs(area.min.y - mid.y), std::abs(area.max().y - mid.y));
      float f = std::tan(std::abs(pitch)) * (dx / std::tan(glm::radians(maxLean)) + dy);
      fov = std::min(fov, glm::degrees(2 * std::atan(px.y * 0.5f / f)));
    }
    cam->fieldOfView = std::max(fov, 1.0f);
  }
  rp::Bounds b{points.front(), glm::vec3(0)};
  for (const glm::vec3& p : points) b.Encapsulate(p);

  // Start looking at the board's centre from the scene's distance, then close in on the fit: the
  // distance scales the board's size on screen, a sideways step moves it, a few rounds settle both.
  float depth = std::max(1.0f, glm::dot(b.center - homePosition_, fwd));
  glm::vec3 look = b.center;
  for (int round = 0; round < 24; ++round) {
    node()->SetPosition(look - fwd * depth);
    glm::vec2 lo(1e9f), hi(-1e9f);
    bool behind = false;
    glm::mat4 view = cam->viewMatrix(), toClip = cam->projectionMatrix() * view;
    for (const glm::vec3& c : points) {
      glm::vec4 clip = toClip * glm::vec4(c, 1);
      if (clip.w <= cam->nearClip) {
        behind = true;
        break;
      }
      glm::vec2 s = (glm::vec2(clip) / clip.w + 1.0f) * 0.5f * px;
      lo = glm::min(lo, s);
      hi = glm::max(hi, s);
    }
    if (behind) {
      depth *= 1.5f;
      continue;
    }
    glm::vec2 size = hi - lo;
    float grow = std::max(size.x / room.x, size.y / room.y);
    glm::vec2 off = (lo + hi) * 0.5f - area.center();
    float perPixel = 2 * cam->FrustumHalfSizeAt(depth).y / px.y;
    look += (right * off.x + up * off.y) * perPixel;
    if (std::abs(grow - 1) < 0.002f && glm::length(off) < 0.5f) break;
    depth = std::clamp(depth * grow, cam->nearClip * 4, 1e4f);
  }
  // The far plane stays well behind the board, the backing plane and what falls off it.
  cam->farClip = std::max(homeFarClip_, depth * 3);
  node()->SetPosition(look - fwd * depth);
  CoverWithPlatform();
  SpreadConfetti();
  // The canvas hangs in front of the camera: it follows at once, not a frame late.
  if (rp::Node* canvasNode = scene().Find("Canvas"))
    if (auto* canvas = canvasNode->GetComponent<rp::Canvas>()) canvas->UpdateLayout();
}

void BoardCamera::CoverWithPlatform() {
  rp::Node* p = platform_.get();
  auto* cam = node()->GetComponent<rp::Camera>();
  if (!p || !cam || platformSize_.x <= 0 || platformSize_.y <= 0) return;
  glm::vec2 px = cam->pixelSize();
  float z = p->position().z;
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(px.x, 0), glm::vec2(0, px.y), px}) {
    rp::Ray ray = cam->ScreenPointToRay(corner);
    if (std::abs(ray.direction.z) < 1e-4f) return;
    glm::vec3 at = ray.GetPoint((z - ray.origin.z) / ray.direction.z);
    lo = glm::min(lo, glm::vec2(at));
    hi = glm::max(hi, glm::vec2(at));
  }
  // A little more than the view, so no edge shows while hoops and the view settle.
  glm::vec2 need = (hi - lo) * 1.15f;
  glm::vec2 factor = glm::max(need / platformSize_, glm::vec2(1));
  p->SetPosition({(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, z});
  p->SetLocalScale({platformScale_.x * factor.x, platformScale_.y * factor.y, platformScale_.z});
}

}  // namespace game

namespace game {

void BoardCamera::SpreadConfetti() {
  rp::Node* holder = scene().Find("confettis");
  auto* cam = node()->GetComponent<rp::Camera>();
  if (!holder || !cam) return;
  // Close enough that a burst's reach is a good share of the screen's smaller side.
  float aspect = cam->aspect();
  float perDepth = std::tan(glm::radians(cam->fieldOfView) * 0.5f);
  float depth = 2.2f / (perDepth * std::min(aspect, 1.0f));
  glm::vec2 half(perDepth * depth * aspect, perDepth * depth);
  glm::quat rot = node()->rotation();
  holder->SetPosition(node()->position() + rot * glm::vec3(0, -half.y * 0.45f, depth));
  holder->SetRotation(rot);
  for (int i = 0; i < 3; ++i) {
    rp::Node* c = NE::Child(holder, std::string("c").append(std::to_string(i)));
    if (!c) continue;
    c->SetLocalPosition({(i - 1) * half.x * 0.6f, 0, 0});
    // Fast enough to reach the top of the screen before falling back through it.
    if (auto* burst = c->GetComponent<rp::ParticleBurst>())
      burst->speed = std::sqrt(2 * burst->gravity * half.y * 1.8f);
  }
}

}  // namespace game
