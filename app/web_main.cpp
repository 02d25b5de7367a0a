// The player in a browser: the game drawn with WebGL 2 into the page's canvas, played with the
// fingers (or the mouse), its progress in the browser's storage. Start-up runs in order on the
// page's one thread (the stores and the scene, the font, the renderer); then the browser's frame
// loop takes over and main returns.
//
// The page asks for options in its address: ?level=N starts at level N (stored as the current
// level, like --level), ?seed=S fixes the random seed, ?date=YYYY-MM-DD is taken as today,
// ?play=CODE opens a shared level (a link the ending page's "share" made), ?verbose puts every
// log line in the console (else only warnings and errors), ?fixedclock steps
// every frame by 1/60 s (for the benchmark). For tests and tools the page exposes the board:
// window.ringpeg.board() (web/index.html) reads ringpeg_board_json().
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/ad_overlay.h"
#include "app/identity.h"
#include "app/play.h"
#include "engine/core/log.h"
#include "engine/core/shown_clock.h"
#include "engine/platform/runtime.h"
#include "engine/platform/web/web.h"
#include "engine/platform/web/web_audio.h"
#include "engine/audio/sound.h"
#include "game/feedback/sound_effects.h"
#include "engine/render/gl/renderer.h"
#include "engine/text/font_atlas.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "game/access/key_focus.h"
#include "game/ads/ad_broker.h"
#include "game/core/game.h"
#include "game/core/hoop_symbol.h"
#include "game/lang/texts.h"
#include "engine/text/utf8.h"
#include "game/core/util.h"
#include "game/levelmap/level_map.h"
#include "game/devtools/autoplay.h"
#include "game/devtools/level_bridge.h"
#include "game/hint/hints.h"
#include "game/moves/move_controller.h"
#include "game/progress/scene_names.h"
#include "game/registration.h"
#include "game/score/scoring.h"
#include "game/ui/registry.h"
#include "plugins/ads/ad_sdk.h"
#include "game/made/level_share.h"
#include "game/rules/level_maker.h"
#include "game/made/road.h"
#include "game/progress/keys.h"
#include "game/progress/stored_progress.h"

// clang-format off
// The value of the page address's parameter `name` as a malloc'ed string, or 0 when it has none.
EM_JS(char*, rp_page_parameter, (const char* name), {
  var v = new URLSearchParams(globalThis.location ? location.search : "").get(UTF8ToString(name));
  if (v === null) return 0;
  var size = lengthBytesUTF8(v) + 1;
  var out = _malloc(size);
  stringToUTF8(v, out, size);
  return out;
});
// Another tab of the site changed the stored progress: the game is told, the level key apart
// from the rest (the player's tab then follows the other to its level).
EM_JS(void, rp_follow_other_tabs, (), {
  addEventListener("storage", function(e) {
    if (e.storageArea !== globalThis.localStorage) return;
    if (e.key !== null && e.key.indexOf("ringpeg:") !== 0) return;
    var level = e.key === null || e.key.split(String.fromCharCode(10)).pop() === "level";
    Module["_ringpeg_progress_changed"](level ? 1 : 0);
  });
});
// The languages the browser's reader asks for, best first, one a line, as a malloc'ed string.
EM_JS(char*, rp_page_languages, (), {
  var list = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ""];
  var v = list.join(String.fromCharCode(10));
  var size = lengthBytesUTF8(v) + 1;
  var out = _malloc(size);
  stringToUTF8(v, out, size);
  return out;
});
// The page's own words, in the language the game speaks (a JSON object of code and texts).
EM_JS(void, rp_page_speak, (const char* json), {
  if (Module["onLanguage"]) Module["onLanguage"](JSON.parse(UTF8ToString(json)));
});
// The page's address, as a malloc'ed string, when it carries a shared level ("play=" in its query
// or fragment); else 0.
EM_JS(char*, rp_page_link, (), {
  var href = globalThis.location ? location.href : "";
  if (!/[?&#]play=/.test(href)) return 0;
  var size = lengthBytesUTF8(href) + 1;
  var out = _malloc(size);
  stringToUTF8(href, out, size);
  return out;
});
// Shares a level: a link to this page with the code in its address, through the phone's share
// sheet where the browser has one, else copied to the clipboard. How it went comes back to
// ringpeg_link_shared: 1 shared, 2 copied, 3 the player closed the sheet, 0 neither worked.
EM_JS(void, rp_share_link, (const char* codePtr, const char* textPtr), {
  var url = new URL(location.href);
  url.search = "";
  url.hash = "";
  url.searchParams.set("play", UTF8ToString(codePtr));
  var link = url.toString();
  var done = function(how) { Module["_ringpeg_link_shared"](how); };
  var copy = function() {
    if (!navigator.clipboard || !navigator.clipboard.writeText) return done(0);
    navigator.clipboard.writeText(link).then(function() { done(2); }, function(e) {
      console.warn("the level link could not be copied (" + e + "): " + link);
      done(0);
    });
  };
  if (navigator.share) {
    navigator.share({ title: "Ringpeg", text: UTF8ToString(textPtr), url: link }).then(function() { done(1); },
      function(e) { if (e && e.name === "AbortError") done(3); else copy(); });
  } else {
    copy();
  }
});
// clang-format on

namespace {

// The page's html lang and its own lines follow the game's language, at the first frame and at
// every change on the pause page.
void SpeakToPage() {
  static std::string spoken;
  if (game::Texts::Current() == spoken) return;
  spoken = game::Texts::Current();
  nlohmann::json words = {{"code", spoken},
                          {"storage", game::Texts::T("page.storage")},
                          {"update", game::Texts::T("page.update")}};
  rp_page_speak(words.dump().c_str());
}

std::vector<std::string> PageLanguages() {
  std::vector<std::string> tags;
  char* list = rp_page_languages();
  std::string all = list;
  std::free(list);
  for (size_t at = 0; at < all.size();) {
    size_t end = std::min(all.find('\n', at), all.size());
    if (end > at) tags.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return tags;
}

// The page's address parameter `name` as an integer from `lowest` to `highest`, or nothing. A
// number out of range is clamped and anything else ignored, each with a warning, so an address
// typed by hand never wraps into a level of its own.
std::optional<int> PageParameter(const char* name, long long lowest, long long highest) {
  char* text = rp_page_parameter(name);
  if (!text) return std::nullopt;
  std::string given = text;
  std::free(text);
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(given.c_str(), &end, 10);
  if (given.empty() || *end != '\0') {
    rp::LogWarning(std::string("the address's ") + name + "=" + given.substr(0, 40) + " is not a number; ignored");
    return std::nullopt;
  }
  if (errno == ERANGE || v < lowest || v > highest) {
    long long clamped = errno == ERANGE ? (given[0] == '-' ? lowest : highest) : std::clamp(v, lowest, highest);
    rp::LogWarning(std::string("the address's ") + name + "=" + given.substr(0, 40) + (given.size() > 40 ? "…" : "") +
                   " is out of range; using " + std::to_string(clamped));
    v = clamped;
  }
  return static_cast<int>(v);
}

struct WebGame {
  std::optional<rp::StderrSink> log;
  std::unique_ptr<app::AdOverlay> ads;
  std::shared_ptr<rp::ads::AdSdk> network;
  rp::Runtime* runtime = nullptr;
  rp::WebCanvas* canvas = nullptr;
  rp::gl::Renderer* renderer = nullptr;
  std::string board;
  std::vector<uint8_t> pixels;
  // What another tab changed and this one has yet to follow: 1 the gems or the rest, 2 the level.
  int otherTab = 0;
};
WebGame* web = nullptr;

game::Game* CurrentGame() {
  rp::Node* gameNode = web && web->runtime ? web->runtime->scene().Find("Game") : nullptr;
  return gameNode ? gameNode->GetComponent<game::Game>() : nullptr;
}

bool InFlight(game::Game& g) {
  bool flying = !g.Moves().activeHoops().empty();
  for (const auto& h : game::Hoop::pool) flying |= h->transfering || h->rising;
  return flying;
}

// One game per player: what another tab stored wins, so neither tab plays a level the other has
// left behind (and the next-level step never skips one). Followed between moves, never during one.
void FollowOtherTabs() {
  game::Game* g = CurrentGame();
  if (!web->otherTab || !g || InFlight(*g)) return;
  int level = game::Util::GInt(game::keys::kLevel, 1);
  // Only the numbered road follows: a day's puzzle, the endless road or a replay leaves the stored
  // level alone, and the player comes back to it from there.
  if ((web->otherTab & 2) && g->CurrentRoad() == game::Road::Numbered && !g->Making() && level != g->Score().level()) {
    rp::Log("another tab of the game moved on to level " + std::to_string(level) + "; following it");
    game::MendStoredProgress(game::Util::Settings());
    g->StartLevel();
  } else {
    g->UpdateGems();
  }
  web->otherTab = 0;
}


std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// A screen point (pixels, origin bottom left) as page coordinates (CSS pixels, origin top left).
std::string PagePoint(glm::vec2 screen) {
  glm::vec2 page = web->canvas->pageSize();
  glm::vec2 px = glm::vec2(web->canvas->drawableSize());
  glm::vec2 p(screen.x * page.x / px.x, (px.y - screen.y) * page.y / px.y);
  return "[" + Number(p.x) + "," + Number(p.y) + "]";
}

}  // namespace

// The board as JSON, for tests and tools that play the page with real touches:
//   level, gems, frames (drawn so far), stepMs and drawMs (the page thread's time per frame in the
//   scene's step and in the renderer, averaged over recent frames), flying (a hoop lifted or on its way), busy (flying, or
//   a hoop still falling into place), lifted (hoops in the player's hand or on their way),
//   posts: [{at: [x, y] where a tap picks it, capacity, hoops: [colour, ...] bottom first}],
//   hoops: [{at: [x, y] on its near side, post, rgb: [r, g, b] 0..1, symbol: [x, y] of its colour
//   symbol's middle, when it has one}],
//   pages: {name: shown} (the ads' "interstitial" and "rewarded" among them), adLeft (the seconds
//   the shown ad's countdown has left, null while none shows), buttons: {name: [x, y]} for the shown ones,
//   moves (this level's count), par (null where none is proven), stars (of the last solve, 0 before),
//   making (a level of the day's puzzle, the endless road or a shared link is being made), linkNote
//   (the line about level links, while it shows), playing (the level
//   label: "level 3", "today's puzzle", "endless 2"), playingLevel (the level number the board
//   is, 0 for the built-in one), mapRows: {row button: level} of the map's shown rows,
//   hint: [from, to] posts of the hinted move while it stands, else null,
//   adClose: [[left, top], [right, bottom]] of the shown ad's close control (else null),
//   buttonBoxes: {name: [[left, top], [right, bottom]]} of the shown buttons,
//   focus: {post, button, ring, page, scanning, box} of the keys' focus: the post (0-based) or the
//   button it is on, whether its ring shows and its box [[left, top], [right, bottom]] (null while
//   hidden), the open page's key, whether the switch scan runs,
//   smallestText: [CSS pixels, node name] of the smallest text shown (its size before any fit),
//   language (the code of the language the game speaks: "en", "pt-BR", ...).
// Points are CSS pixels of the page, origin top left. The text lives until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ringpeg_board_json() {
  std::ostringstream out;
  rp::Runtime& rt = *web->runtime;
  rp::Node* gameNode = rt.scene().Find(game::names::nodes::kGame);
  game::Game* g = gameNode ? gameNode->GetComponent<game::Game>() : nullptr;
  rp::Camera* cam = g ? g->MainCamera() : nullptr;
  out << "{\"level\":" << game::Util::GInt(game::keys::kLevel, 1) << ",\"gems\":" << game::Util::GInt(game::keys::kGemCount, 0)
      << ",\"frames\":" << rt.scene().time().frameCount << ",\"stepMs\":" << Number(rp::LastFrameTimes().stepMs)
      << ",\"drawMs\":" << Number(rp::LastFrameTimes().drawMs);
  if (!g || !cam) {
    out << ",\"ready\":false}";
    web->board = out.str();
    return web->board.c_str();
  }
  bool flying = !g->Moves().activeHoops().empty();
  for (const auto& h : game::Hoop::pool) flying |= h->transfering || h->rising;
  bool busy = flying;
  for (const auto& h : game::Hoop::pool) {
    if (rp::Node* n = h->go.get())
      if (auto* body = n->GetComponent<rp::RigidBody>()) busy |= !body->IsSleeping() && glm::length(body->velocity()) > 0.01f;
  }
  out << ",\"ready\":true,\"busy\":" << (busy ? "true" : "false") << ",\"flying\":" << (flying ? "true" : "false")
      << ",\"lifted\":" << g->Moves().activeHoops().size() << ",\"playingLevel\":" << g->Score().level() << ",\"moves\":" << g->Score().moves() << ",\"par\":"
      << (g->Score().par() ? std::to_string(*g->Score().par()) : "null") << ",\"stars\":" << g->Score().stars()
      << ",\"making\":" << (g->Making() ? "true" : "false");
  if (auto label = g->Ui().texts().find(game::names::labels::kLevel); label != g->Ui().texts().end() && !label->second.empty() && label->second.front())
    out << ",\"playing\":\"" << label->second.front()->text << "\"";
  out << ",\"language\":\"" << game::Texts::Current() << "\"";
  // The line about links while it shows (its texts hold no quote or backslash).
  if (auto note = g->Ui().texts().find(game::names::labels::kLinkNote); note != g->Ui().texts().end() && !note->second.empty() &&
                                                                        note->second.front() && note->second.front()->node()->activeInHierarchy())
    out << ",\"linkNote\":\"" << note->second.front()->text << "\"";
  out << ",\"mapRows\":{";
  if (const game::LevelMap* map = g->Map()) {
    bool firstRow = true;
    for (auto [row, level] : map->ShownRows()) {
      out << (firstRow ? "" : ",") << "\"" << row->name() << "\":" << level;
      firstRow = false;
    }
  }
  out << "},\"hint\":";
  if (g->Hint().shown())
    out << "[" << g->Hint().shown()->from << "," << g->Hint().shown()->to << "]";
  else
    out << "null";
  game::BoardDriver driver(rt);
  out << ",\"posts\":[";
  for (size_t i = 0; i < game::Post::pool.size(); ++i) {
    const auto& p = game::Post::pool[i];
    out << (i ? "," : "") << "{\"at\":" << PagePoint(driver.ScreenOf(driver.PostTapPoint(int(i))))
        << ",\"capacity\":" << p->capacity << ",\"hoops\":[";
    for (size_t k = 0; k < p->hoops.size(); ++k) out << (k ? "," : "") << int(p->hoops[k]->color);
    out << "]}";
  }
  out << "],\"hoops\":[";
  bool first = true;
  for (size_t pi = 0; pi < game::Post::pool.size(); ++pi) {
    for (const auto& h : game::Post::pool[pi]->hoops) {
      rp::Node* n = h->go.get();
      if (!n || h->color == game::BallColor::Null) continue;
      auto renderers = n->GetComponentsInChildren<rp::MeshRenderer>();
      if (renderers.empty()) continue;
      rp::Bounds b = renderers.front()->bounds();
      for (auto* r : renderers) b.Encapsulate(r->bounds());
      // The middle of the ring's near side, which faces the camera.
      glm::vec3 s = cam->WorldToScreenPoint(game::VisibleFacePoint(*h, *cam).value_or(b.center - glm::vec3(0, 0, b.extents.z * 0.75f)));
      int c = int(h->color);
      rp::Color col = c >= 0 && c < int(g->hoopColorValues.size()) ? g->hoopColorValues[size_t(c)] : rp::Color(1);
      out << (first ? "" : ",") << "{\"at\":" << PagePoint({s.x, s.y}) << ",\"post\":" << pi << ",\"color\":" << c
          << ",\"rgb\":[" << Number(col.r) << "," << Number(col.g) << "," << Number(col.b) << "]";
      // Where its colour symbol stands, when shown: on small hoops it stands beside the middle.
      for (rp::Node* child : n->children())
        if (child->name() == game::kSymbolNode && child->activeSelf()) {
          glm::vec3 at = cam->WorldToScreenPoint(child->position());
          out << ",\"symbol\":" << PagePoint({at.x, at.y});
        }
      out << "}";
      first = false;
    }
  }
  out << "],\"pages\":{";
  first = true;
  for (auto& [key, node] : g->Ui().pages()) {
    rp::Node* n = node.get();
    out << (first ? "" : ",") << "\"" << key << "\":" << (n && n->activeInHierarchy() ? "true" : "false");
    first = false;
  }
  // The network's full-screen ads are pages too: "interstitial" and "rewarded".
  auto ad = web->ads->status();
  for (auto kind : {rp::ads::AdKind::Interstitial, rp::ads::AdKind::Rewarded})
    out << (first ? "" : ",") << "\"" << (kind == rp::ads::AdKind::Rewarded ? "rewarded" : "interstitial")
        << "\":" << (ad && ad->kind == kind ? "true" : "false");
  out << "},\"adLeft\":" << (ad ? Number(ad->left) : "null") << ",\"adClose\":";
  if (ad) {
    auto [lo, hi] = web->ads->closeControl();
    out << "[" << PagePoint({lo.x, hi.y}) << "," << PagePoint({hi.x, lo.y}) << "]";
  } else {
    out << "null";
  }
  out << ",\"buttons\":{";
  first = true;
  rp::Node* canvas = rt.scene().Find(game::names::nodes::kCanvas);
  if (canvas) {
    for (auto* b : canvas->GetComponentsInChildren<rp::Button>()) {
      glm::vec3 s = cam->WorldToScreenPoint(b->node()->position());
      out << (first ? "" : ",") << "\"" << b->node()->name() << "\":" << PagePoint({s.x, s.y});
      first = false;
    }
  }
  // The shown buttons' boxes: [[left, top], [right, bottom]].
  out << "},\"buttonBoxes\":{";
  first = true;
  auto screenOf = [&](glm::vec3 world) {
    glm::vec3 p = cam->WorldToScreenPoint(world);
    return glm::vec2(p.x, p.y);
  };
  if (canvas) {
    for (auto* b : canvas->GetComponentsInChildren<rp::Button>()) {
      auto* r = b->node()->GetComponent<rp::UIRect>();
      if (!r) continue;
      auto corners = r->WorldCorners();
      glm::vec2 lo = screenOf(corners[0]), hi = lo;
      for (const auto& c : corners) {
        lo = glm::min(lo, screenOf(c));
        hi = glm::max(hi, screenOf(c));
      }
      out << (first ? "" : ",") << "\"" << b->node()->name() << "\":[" << PagePoint({lo.x, hi.y}) << ","
          << PagePoint({hi.x, lo.y}) << "]";
      first = false;
    }
  }
  // The keys' focus: the post or button it is on, whether its ring shows (and its box), the open
  // page and whether the switch scan runs.
  out << "},\"focus\":";
  if (game::KeyFocus* kf = game::KeyFocus::Find(rt.scene())) {
    const auto& f = kf->focus();
    out << "{\"post\":" << (f.IsPost() ? std::to_string(f.post) : "null") << ",\"button\":"
        << (!f.IsPost() && f.button ? "\"" + f.button->name() + "\"" : "null") << ",\"ring\":" << (kf->ringShown() ? "true" : "false")
        << ",\"page\":\"" << kf->OpenPage() << "\",\"scanning\":" << (kf->scanning() ? "true" : "false") << ",\"box\":";
    rp::Node* ring = rt.scene().Find(game::names::nodes::kFocusRing);
    auto* r = ring ? ring->GetComponent<rp::UIRect>() : nullptr;
    if (r) {
      auto corners = r->WorldCorners();
      glm::vec2 lo = screenOf(corners[0]), hi = lo;
      for (const auto& c : corners) {
        lo = glm::min(lo, screenOf(c));
        hi = glm::max(hi, screenOf(c));
      }
      out << "[" << PagePoint({lo.x, hi.y}) << "," << PagePoint({hi.x, lo.y}) << "]";
    } else {
      out << "null";
    }
    out << "}";
  } else {
    out << "null";
  }
  // The smallest text shown, in CSS pixels, and its node.
  out << ",\"smallestText\":";
  float smallest = 0;
  std::string smallestName;
  if (canvas) {
    float ratio = float(web->canvas->pixelRatio());
    for (auto* t : canvas->GetComponentsInChildren<rp::Text>()) {
      if (t->text.empty() || !t->enabled()) continue;
      rp::Node* n = t->node();
      float px = glm::length(screenOf(n->TransformPoint({0, t->fontSize, 0})) - screenOf(n->TransformPoint({0, 0, 0}))) / ratio;
      if (smallestName.empty() || px < smallest) {
        smallest = px;
        smallestName = n->name();
      }
    }
  }
  if (smallestName.empty())
    out << "null";
  else
    out << "[" << Number(smallest) << ",\"" << smallestName << "\"]";
  out << "}";
  web->board = out.str();
  return web->board.c_str();
}

// What the page's own controls share with the keys (game/access/key_focus.h): press the open
// page's button `name` as a tap does, or put the focus on post `index` (0-based) or on a button.
// Each returns 1 when done, 0 where the open page has no such button or the board takes no moves.
extern "C" EMSCRIPTEN_KEEPALIVE int ringpeg_press_button(const char* name) {
  game::KeyFocus* kf = web && web->runtime ? game::KeyFocus::Find(web->runtime->scene()) : nullptr;
  return kf && name && kf->PressButton(name) ? 1 : 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE int ringpeg_focus_post(int index) {
  game::KeyFocus* kf = web && web->runtime ? game::KeyFocus::Find(web->runtime->scene()) : nullptr;
  return kf && kf->FocusPost(index) ? 1 : 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE int ringpeg_focus_button(const char* name) {
  game::KeyFocus* kf = web && web->runtime ? game::KeyFocus::Find(web->runtime->scene()) : nullptr;
  return kf && name && kf->FocusButton(name) ? 1 : 0;
}

// The last drawn frame's pixels, RGBA rows top row first (as the page shows them), for tests that
// check what is drawn where; *width and *height give the size. Lives until the next call.
// 1 while a hoop is lifted or on its way: the page offers a new version only between moves.
// For the page's tests: every code point of every language's table that the page's atlas (the
// one baked with the site, as the renderer loads it) has no glyph of, as a JSON object of language
// to code points.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ringpeg_missing_glyphs() {
  static std::string out;
  auto atlas = rp::FontAtlas::LoadBakedOrBake("/art/font.atlas", "/art/font.ttf");
  if (!atlas.ok()) return (out = nlohmann::json{{"error", atlas.error()}}.dump()).c_str();
  nlohmann::json missing = nlohmann::json::object();
  for (const game::Language& l : game::kLanguages) {
    auto text = web->runtime->assets().LoadText(l.asset);
    auto table = text ? game::TextTable::Parse(*text) : rp::Result<game::TextTable>(rp::Error{"no table"});
    nlohmann::json& list = missing[l.code] = nlohmann::json::array();
    if (!table.ok()) {
      list.push_back(table.error());
      continue;
    }
    for (const auto& [key, words] : table.value().entries())
      for (uint32_t cp : rp::DecodeUtf8(words))
        if (cp != '\n' && !atlas.value().Covers(cp)) list.push_back(cp);
  }
  out = missing.dump();
  return out.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE int ringpeg_in_flight() {
  game::Game* g = CurrentGame();
  return g && InFlight(*g) ? 1 : 0;
}

// From the page's storage event: another tab stored progress (`level`: its level).
extern "C" EMSCRIPTEN_KEEPALIVE void ringpeg_progress_changed(int level) { web->otherTab |= level ? 2 : 1; }

extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* ringpeg_read_pixels(int* width, int* height) {
  glm::ivec2 size;
  web->pixels = web->renderer->ReadPixels(size);
  *width = size.x;
  *height = size.y;
  return web->pixels.data();
}

// The developer's level upload from the page: level N's two files in the data folder (written there
// with the page's FS, e.g. Module.FS.writeFile("/ringpeg/data3.dat", bytes)) to the bridge at
// `endpoint`, through the browser's fetch; the same two form posts as `ringpeg --post-level N`.
extern "C" EMSCRIPTEN_KEEPALIVE void ringpeg_post_level(int level, const char* endpoint) {
  game::LevelBridge::SetEndpoint(endpoint);
  game::LevelBridge::SetDataFolder(web->runtime->dataDir());
  game::Util::PostLevel(level);
}

// How a share went (rp_share_link): the line the player reads.
extern "C" EMSCRIPTEN_KEEPALIVE void ringpeg_link_shared(int how) {
  game::Game* g = CurrentGame();
  if (!g || how == 3) return;
  g->ShowLinkNote(game::Texts::T(how == 1 ? "link.shared" : how == 2 ? "link.copied" : "link.failed"));
}

extern "C" EMSCRIPTEN_KEEPALIVE int ringpeg_uploads_running() { return game::LevelBridge::UploadsRunning() ? 1 : 0; }

int main() {
  web = new WebGame();
  // A quiet console: warnings and errors, unless the address asks for every line (?verbose).
  char* verbose = rp_page_parameter("verbose");
  web->log.emplace(verbose ? rp::LogLevel::Info : rp::LogLevel::Warning);
  std::free(verbose);
  rp::AttachLogSink(&*web->log);
  double t0 = rp::WebNow();
  // The ad's countdown is shown time: it stands still while the page is hidden or frozen.
  web->ads = std::make_unique<app::AdOverlay>([] { return rp::ShownSeconds(); });

  rp::RuntimeOptions o;
  o.assetsDir = "/assets";
  o.languages = PageLanguages();
  o.dataDir = rp::DefaultDataDir(app::kDataFolderName);
  // The page's data folder, in memory: the level bridge reads a developer's files from it.
  std::error_code ec;
  std::filesystem::create_directories(*o.dataDir, ec);
  if (auto seed = PageParameter("seed", 0, std::numeric_limits<int>::max())) o.seed = static_cast<uint64_t>(*seed);
  std::optional<int> level = PageParameter("level", 1, game::Util::kMaxRequestedLevel);
  o.beforeLoad = [level](rp::Runtime&) {
    game::ResetStaticState();
    if (level) game::Util::Int(game::keys::kLevel, *level);
    // The game's ad network shows its full-screen ads through the page's overlay.
    web->network = std::make_shared<rp::ads::AdSdk>(game::AdBroker::networkConfig);
    web->network->SetPresenter(web->ads.get());
    game::AdBroker::UseNetwork(web->network);
    game::LevelShare::SetSharer([](const std::string& code) {
      rp_share_link(code.c_str(), game::Texts::T("link.sharetext").c_str());
      return std::string();
    });
  };

  auto opened = rp::WebCanvas::Open("#canvas");
  if (!opened.ok()) {
    rp::LogError("cannot draw: " + opened.error());
    return 1;
  }
  std::unique_ptr<rp::WebCanvas> canvas = std::move(opened.value());
  o.screenSize = glm::vec2(canvas->drawableSize());
  auto started = app::StartGame(o);
  if (!started.ok()) {
    rp::LogError(started.error());
    return 1;
  }
  std::unique_ptr<rp::Runtime> runtime = std::move(started.value());
  // ?date=YYYY-MM-DD: today is taken to be that date (the day's puzzle, the days in a row).
  if (char* text = rp_page_parameter("date")) {
    std::string date = text;
    std::free(text);
    auto parsed = rp::rules::ParseDate(date);
    rp::Node* gameNode = runtime->scene().Find("Game");
    if (!parsed) rp::LogWarning("the page's date " + date + " is not a date such as 2027-01-04; using today's");
    else if (auto* g = gameNode ? gameNode->GetComponent<game::Game>() : nullptr) g->SetToday(*parsed);
  }
  double t1 = rp::WebNow();
  // The atlas the build baked; the glyphs are baked here only when that file is refused.
  auto font = rp::FontAtlas::LoadBakedOrBake("/art/font.atlas", "/art/font.ttf");
  if (!font.ok()) {
    rp::LogError("cannot draw: " + font.error());
    return 1;
  }
  auto renderer = rp::gl::Renderer::Create({"/art", "/art/font.ttf", true}, std::move(font.value()));
  if (!renderer.ok()) {
    rp::LogError("cannot draw: " + renderer.error());
    return 1;
  }
  double t2 = rp::WebNow();
  rp::Log("started: game " + Number((t1 - t0) * 1000) + " ms, font and renderer " + Number((t2 - t1) * 1000) + " ms");
  web->runtime = runtime.get();
  web->canvas = canvas.get();
  web->renderer = renderer.value().get();

  // The page's sound opens when the game first wants it: now, unless the player switched it off.
  runtime->scene().Service<rp::Sound>().SetDeviceOpener([]() -> rp::Result<std::unique_ptr<rp::SoundSink>> {
    return rp::OpenWebAudio();
  });
  if (game::Util::SoundOn()) runtime->scene().Service<rp::Sound>().OpenDevice();

  rp::WebRunDef def;
  // ?fixedclock: every frame is 1/60 s of game time (the benchmark's fixed load).
  if (char* fixed = rp_page_parameter("fixedclock")) {
    def.fixedStep = 1.0f / 60;
    std::free(fixed);
  }
  def.overlay = [] {
    const rp::Screen::Insets& in = web->runtime->screen().safeInsets();
    return &web->ads->Build(glm::vec2(web->canvas->drawableSize()), {in.left, in.bottom, in.right, in.top});
  };
  def.overlayPress = [](glm::vec2 p) { web->ads->Press(p); };
  web->canvas->SetOverlayChoose([] { web->ads->Choose(); });
  def.afterFrame = [](int frame) {
    // The page learns when the first frame is on the canvas (time to first frame).
    if (frame == 1) EM_ASM({ if (Module["onFirstFrame"]) Module["onFirstFrame"](); });
    // A shared level's link opens that level once the game has set itself up; a link that is
    // refused says so on screen and the game goes on as usual.
    if (frame == 1)
      if (char* link = rp_page_link()) {
        if (game::Game* g = CurrentGame()) g->OpenLink(link);
        std::free(link);
      }
    SpeakToPage();
    FollowOtherTabs();
  };
  rp_follow_other_tabs();
  rp::RunWeb(std::move(runtime), std::move(canvas), std::move(renderer.value()), std::move(def));
  return 0;
}
