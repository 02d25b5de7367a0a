/*
 * Reports the board and UI as text lines. Frame compares the scene with the state remembered from
 * earlier calls and prints just the differences. Final calls Frame first, then measures everything
 * afresh, projecting world boxes and UI corners through the main camera and reducing them to
 * minimum and maximum screen points. Both flush at the end, so a reader outside the process gets
 * whole batches.
 */
#include "app/board_dump.h"

#include <ostream>
#include <type_traits>

#include "engine/physics/physics_world.h"
#include "engine/platform/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/text/font_atlas.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "game/core/board_camera.h"
#include "game/core/game.h"
#include "game/core/hoop_symbol.h"
#include "game/motion/node_extension.h"
#include "game/core/util.h"
#include "game/devtools/autoplay.h"
#include "game/progress/keys.h"
#include "game/progress/scene_names.h"
#include "game/ui/registry.h"

namespace app {
namespace {

// Null both when the node is absent and when it lacks the component; callers then stop early.
game::Game* FindGame(rp::Runtime& rt) {
  rp::Node* n = rt.scene().Find(game::names::nodes::kGame);
  return n ? n->GetComponent<game::Game>() : nullptr;
}

// The key of the page a node stands on ("store" for a node under "store page"), or "-".
std::string PageOf(rp::Node* n) {
  const std::string suffix = " page";
  for (; n; n = n->parent()) {
    const std::string& name = n->name();
    // The strict comparison leaves out a node named just " page", whose key would be empty.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      std::string key;
      // Spaces are dropped so the key stays one word in space-separated lines: "level select page"
      // gives "levelselect".
      for (char c : name.substr(0, name.size() - suffix.size()))
        if (c != ' ') key.push_back(c);
      return key;
    }
  }
  return "-";
}

// The name of the nearest button at or above a node, or "-".
std::string ButtonOf(rp::Node* n) {
  for (; n; n = n->parent())
    if (n->GetComponent<rp::Button>()) return n->name();
  return "-";
}

}  // namespace

BoardDump::BoardDump(rp::Runtime& runtime, std::ostream& out, const rp::FontAtlas* font)
    : rt_(runtime), out_(out), font_(font) {}

void BoardDump::Frame() {
  game::Game* g = FindGame(rt_);
  if (!g) return;
  game::BoardDriver driver(rt_);
  // The first post's node stands for the whole board: when it changes, a new level is reported.
  rp::Node* first = game::Post::pool.empty() ? nullptr : game::Post::pool.front()->go.get();
  if (first != firstPost_.get()) {
    firstPost_ = first;
    out_ << "level " << game::Util::GInt(game::keys::kLevel, 1) << "\n";
    for (size_t i = 0; i < game::Post::pool.size(); ++i) {
      glm::vec2 p = driver.ScreenOf(driver.PostTapPoint(int(i)));
      // The front of the post's body just below its top, which no resting hoop covers.
      glm::vec2 top = p;
      if (rp::Node* n = game::Post::pool[i]->go.get()) {
        // The post's highest renderer gives its top; without a node or renderers the tap point is
        // printed twice.
        auto renderers = n->GetComponentsInChildren<rp::MeshRenderer>();
        rp::MeshRenderer* tallest = nullptr;
        for (auto* r : renderers)
          if (!tallest || r->bounds().max().y > tallest->bounds().max().y) tallest = r;
        if (tallest) {
          rp::Bounds b = tallest->bounds();
          // A little below the top edge (0.08) and just inside the low z side (0.02), in world
          // units.
          top = driver.ScreenOf({b.center.x, b.max().y - 0.08f, b.min().z + 0.02f});
        }
      }
      out_ << "post " << i << " " << p.x << " " << p.y << " " << top.x << " " << top.y << "\n";
    }
    // Forgetting the old line makes the new level's board print after its posts, even when its
    // hoops read the same as before.
    board_.clear();
  }
  std::string line = driver.BoardLine();
  if (line != board_) {
    board_ = line;
    out_ << "board " << line << "\n";
  }
  for (auto& [key, node] : g->Ui().pages()) {
    rp::Node* n = node.get();
    bool shown = n && n->activeInHierarchy();
    auto it = pages_.find(key);
    // A page seen for the first time is reported even when hidden, so readers learn its starting
    // state. A page whose node is gone counts as hidden.
    if (it == pages_.end() || it->second != shown) {
      pages_[key] = shown;
      out_ << "page " << key << (shown ? " shown" : " hidden") << "\n";
    }
  }
  if (rp::Node* canvas = rt_.scene().Find(game::names::nodes::kCanvas)) {
    std::map<std::string, bool> now;
    // Being in this list is what counts as shown. Buttons are told apart by name alone, so two
    // with one name stay shown while either is listed.
    for (auto* b : canvas->GetComponentsInChildren<rp::Button>()) now[b->node()->name()] = true;
    // This pass settles the names already known, including those that left the list; the next one
    // adds names never seen before.
    for (auto& [name, was] : buttons_) {
      bool shown = now.count(name) > 0;
      if (shown != was) out_ << "button " << name << (shown ? " shown" : " hidden") << "\n";
      was = shown;
    }
    for (auto& [name, yes] : now)
      if (buttons_.emplace(name, true).second) out_ << "button " << name << " shown\n";
  }
  out_.flush();
}

void BoardDump::Final() {
  // Pending changes go out first, and they still do when there is no main camera for the
  // measurements below.
  Frame();
  game::Game* g = FindGame(rt_);
  rp::Camera* cam = rp::Camera::Main(rt_.scene());
  if (!g || !cam) return;
  auto screen = [&](glm::vec3 w) { return glm::vec2(cam->WorldToScreenPoint(w)); };
  // Screen boxes of whole renderers, for checks of what lies where on the screen.
  auto screenBox = [&](rp::Node* n, glm::vec2& lo, glm::vec2& hi) {
    // The box starts inside out, so the first projected point replaces both ends. When there are
    // no bounds it stays that way and the caller must skip it.
    lo = glm::vec2(1e9f);
    hi = glm::vec2(-1e9f);
    rp::Bounds b;
    if (!game::BoardCamera::NodeBounds(n, b)) return false;
    glm::vec3 outline[8];
    game::BoardCamera::Outline(b, outline);
    // All eight points are projected because the view decides which of them ends up outermost on
    // the screen.
    for (const glm::vec3& w : outline) {
      glm::vec2 p = screen(w);
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    return true;
  };
  if (game::BoardCamera* framing = game::BoardCamera::Find(rt_.scene())) {
    rp::Rect2 a = framing->PlayArea();
    out_ << "area " << a.min.x << " " << a.min.y << " " << a.max().x << " " << a.max().y << "\n";
  }
  // Whether the backing plane is behind every corner of the window.
  {
    glm::vec2 px = cam->pixelSize();
    auto& physics = rt_.scene().Service<rp::PhysicsWorld>();
    bool covers = true;
    // Half a pixel inward is the centre of each corner pixel: a window 1080 wide is tested at 0.5
    // and 1079.5.
    for (glm::vec2 c : {glm::vec2(0.5f), glm::vec2(px.x - 0.5f, 0.5f), glm::vec2(0.5f, px.y - 0.5f), px - 0.5f}) {
      // The mask has only bit 11 set, so the ray tests that layer alone.
      auto hit = physics.Raycast(cam->ScreenPointToRay(c), 1000, 1u << 11);
      // One corner that hits nothing, or hits another node first, turns the answer to "misses" for
      // good.
      covers = covers && hit && hit->node->name() == "platform";
    }
    out_ << "background " << (covers ? "covers" : "misses") << "\n";
  }
  for (size_t i = 0; i < game::Post::pool.size(); ++i) {
    rp::Node* n = game::Post::pool[i]->go.get();
    glm::vec2 lo, hi;
    if (!n || !n->activeInHierarchy() || !screenBox(n, lo, hi)) continue;
    out_ << "postbox " << i << " " << lo.x << " " << lo.y << " " << hi.x << " " << hi.y << "\n";
    // Where the top of a hoop lifted off this post floats.
    if (!game::Hoop::pool.empty() && game::Hoop::pool.front()->go) {
      // The pool's first hoop serves as the sample for every post, empty ones included.
      rp::Node* h = game::Hoop::pool.front()->go.get();
      glm::vec3 at = game::LiftTarget(n, h);
      rp::Bounds hb = game::NodeExtension::Bounds(h);
      // LiftTarget places the node, not the middle of its bounds, so the offset between them is
      // added. With the centre 0.1 above the node and a half height of 0.2, the top is 0.3 above
      // the target.
      glm::vec2 top = screen(at + glm::vec3(0, hb.extents.y + (hb.center.y - h->position().y), 0));
      out_ << "lift " << i << " " << top.x << " " << top.y << "\n";
    }
  }
  for (size_t i = 0; i < game::Hoop::pool.size(); ++i) {
    const game::HoopRef& h = game::Hoop::pool[i];
    rp::Node* n = h->go.get();
    // The colour decides here, not visibility: an inactive hoop still gets its hoop line, but no
    // hoopbox.
    if (!n || h->color == game::BallColor::Null) continue;
    auto renderers = n->GetComponentsInChildren<rp::MeshRenderer>();
    if (renderers.empty()) continue;
    rp::Bounds b = renderers.front()->bounds();
    for (auto* r : renderers) b.Encapsulate(r->bounds());
    // The middle of the ring's near side, which faces the camera.
    glm::vec2 p = screen(game::VisibleFacePoint(*h, *cam).value_or(b.center - glm::vec3(0, 0, b.extents.z * 0.75f)));
    int c = int(h->color);
    // A colour index outside the game's table falls back to Color(1) instead of reading past its
    // end.
    rp::Color col = c >= 0 && c < int(g->hoopColorValues.size()) ? g->hoopColorValues[size_t(c)] : rp::Color(1);
    out_ << "hoop " << i << " " << p.x << " " << p.y << " " << col.r << " " << col.g << " " << col.b << "\n";
    glm::vec2 lo, hi;
    if (n->activeInHierarchy() && screenBox(n, lo, hi))
      out_ << "hoopbox " << i << " " << lo.x << " " << lo.y << " " << hi.x << " " << hi.y << "\n";
  }
  // Each post's stack, and the hoop its top hoop would be when lifted.
  for (size_t i = 0; i < game::Post::pool.size(); ++i) {
    const game::PostRef& p = game::Post::pool[i];
    // Empty posts must be skipped before back() below, which needs at least one hoop.
    if (!p->go || !p->go->activeInHierarchy() || p->hoops.empty()) continue;
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const game::HoopRef& h : p->hoops) {
      glm::vec2 l, u;
      if (!h->go || !screenBox(h->go.get(), l, u)) continue;
      lo = glm::min(lo, l);
      hi = glm::max(hi, u);
    }
    out_ << "stackbox " << i << " " << lo.x << " " << lo.y << " " << hi.x << " " << hi.y << "\n";
    rp::Node* top = p->hoops.back()->go.get();
    rp::Bounds b;
    if (!top || !game::BoardCamera::NodeBounds(top, b)) continue;
    // Only a copy of the bounds moves, by the way the node would travel; the hoop stays put. From
    // height 1 to a target at 3, the centre rises by 2.
    b.center += game::LiftTarget(p->go.get(), top) - top->position();
    glm::vec3 outline[8];
    game::BoardCamera::Outline(b, outline);
    lo = glm::vec2(1e9f);
    hi = glm::vec2(-1e9f);
    for (const glm::vec3& w : outline) {
      lo = glm::min(lo, screen(w));
      hi = glm::max(hi, screen(w));
    }
    out_ << "liftbox " << i << " " << lo.x << " " << lo.y << " " << hi.x << " " << hi.y << "\n";
  }
  rp::Node* canvas = rt_.scene().Find(game::names::nodes::kCanvas);
  if (canvas) {
    // May be null; labels then get their text lines but no ink lines, which need its scales.
    auto* canvasComponent = canvas->GetComponent<rp::Canvas>();
    // The page drawn over the others: the canvas draws its children in order.
    std::string top = "-";
    for (rp::Node* c : canvas->children())
      if (c->activeSelf() && PageOf(c) != "-") top = PageOf(c);
    out_ << "top " << top << "\n";
    auto box = [&](const rp::UIRect* r) {
      auto c = r->WorldCorners();
      glm::vec2 lo = screen(c[0]), hi = lo;
      for (auto& w : c) {
        lo = glm::min(lo, screen(w));
        hi = glm::max(hi, screen(w));
      }
      return std::pair{lo, hi};
    };
    for (auto* b : canvas->GetComponentsInChildren<rp::Button>()) {
      auto* r = b->node()->GetComponent<rp::UIRect>();
      if (!r) continue;
      auto [lo, hi] = box(r);
      glm::vec2 c = (lo + hi) * 0.5f;
      // Printed before the active check, so this line needs just a rect, while buttonbox also
      // needs the button to be active.
      out_ << "button " << b->node()->name() << " " << c.x << " " << c.y << "\n";
      if (!b->node()->activeInHierarchy()) continue;
      auto* im = b->node()->GetComponent<rp::Image>();
      // A missing or disabled image counts as fully transparent.
      float opacity = im && im->enabled() ? im->color.a : 0;
      // The name comes last, behind a tab, because it may contain spaces.
      out_ << "buttonbox " << lo.x << " " << lo.y << " " << hi.x << " " << hi.y << " " << opacity << " "
           << PageOf(b->node()) << "\t" << b->node()->name() << "\n";
    }
    for (auto* im : canvas->GetComponentsInChildren<rp::Image>()) {
      auto* r = im->node()->GetComponent<rp::UIRect>();
      if (!r || im->sprite.empty() || !im->enabled() || !im->node()->activeInHierarchy()) continue;
      auto [lo, hi] = box(r);
      out_ << "image " << im->sprite << " " << lo.x << " " << lo.y << " " << hi.x << " " << hi.y << " " << PageOf(im->node())
           << "\n";
    }
    // Generic over the label type, so plain and rich labels share one path; the type itself sets
    // d.rich below.
    auto labels = [&](auto list) {
      for (auto* l : list) {
        auto* r = l->node()->template GetComponent<rp::UIRect>();
        if (!r || l->text.empty() || !l->enabled() || !l->node()->activeInHierarchy()) continue;
        auto [lo, hi] = box(r);
        std::string s = l->text;
        // Line breaks would split the record. Only the printed copy changes; the layout below
        // still uses the label's own text.
        for (char& ch : s)
          if (ch == '\n') ch = ' ';
        out_ << "text " << lo.x << " " << lo.y << " " << hi.x << " " << hi.y << " " << s << "\n";
        if (!font_ || !canvasComponent) continue;
        // Laid out as the renderer lays it out: the canvas's text scale, shrunk to fit its rect.
        rp::TextLayoutDef d;
        d.fontSize = l->fontSize * canvasComponent->textScale;
        d.rectMin = r->rect().min;
        d.rectSize = r->rect().size;
        d.alignment = l->alignment;
        d.rich = std::is_same_v<std::remove_cvref_t<decltype(*l)>, rp::RichText>;
        d.wrap = !l->bestFit;
        // Kept before FitSize overwrites the size, so the ink line can show both. The layout must
        // come after the fit, as it reads the fitted size from d.
        float want = d.fontSize;
        d.fontSize = font_->FitSize(l->text, d, l->fontSize);
        rp::TextBox ink = font_->InkBox(font_->Layout(l->text, d), d.fontSize);
        glm::mat4 m = l->node()->localToWorld();
        glm::vec2 ilo(1e9f), ihi(-1e9f);
        // The ink box is in the label's local space, and a turned label can have any corner
        // outermost, so all four are projected.
        for (glm::vec2 corner : {ink.min, ink.max, glm::vec2(ink.min.x, ink.max.y), glm::vec2(ink.max.x, ink.min.y)}) {
          glm::vec2 p = screen(glm::vec3(m * glm::vec4(corner, 0, 1)));
          ilo = glm::min(ilo, p);
          ihi = glm::max(ihi, p);
        }
        // Brings both sizes to pixels: font size 40 at text scale 2 wants 80 canvas units, which a
        // scale factor of 0.5 makes 40 pixels.
        float px = canvasComponent->scaleFactor();
        out_ << "ink " << ilo.x << " " << ilo.y << " " << ihi.x << " " << ihi.y << " " << d.fontSize * px << " " << want * px
             << " " << l->color.r << " " << l->color.g << " " << l->color.b << " " << (l->outline ? 1 : 0) << " "
             << PageOf(l->node()) << "\t" << ButtonOf(l->node()) << "\t" << s << "\n";
      }
    };
    labels(canvas->GetComponentsInChildren<rp::Text>());
    labels(canvas->GetComponentsInChildren<rp::RichText>());
  }
  out_.flush();
}

}  // namespace app
