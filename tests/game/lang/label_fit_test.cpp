// Every label of the canvas holds its words in each of the six languages, on every window shape
// the board is fitted to: measured with the font atlas the player draws with, as the renderer
// lays them out (a best-fit label shrinks to its box's width, the others wrap at spaces), with
// the longest numbers the game writes into them.
#include <gtest/gtest.h>

#include "engine/text/font_atlas.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "game/lang/localized.h"
#include "game/lang/texts.h"
#include "game/ui/registry.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using testing::GameHarness;
using testing::HarnessOptions;

// What the game writes into the labels it fills, at their longest.
std::map<std::string, std::vector<std::string>> LongestLines() {
  auto n = [](const char* key, const char* v) { return Texts::Format(key, {{"n", v}}); };
  std::string moves = Texts::Format("moves.par", {{"moves", "999"}, {"par", "999"}});
  std::vector<std::string> streaks = {Texts::T("levels.streak.none")};
  for (int k : {1, 2, 5, 21, 22, 25, 999}) streaks.push_back(Texts::Count("levels.streak", k));
  std::vector<std::string> daily = streaks;
  // Solved today, the days in a row count at least that day.
  for (size_t i = 1; i < streaks.size(); ++i) daily.push_back(Texts::Format("levels.solvedtoday", {{"streak", streaks[i]}}));
  std::map<std::string, std::vector<std::string>> lines = {
      {"level#", {n("level", "9999"), Texts::T("level.daily"), n("level.endless", "9999")}},
      {"moves", {moves}},
      {"gemcount", {"999999"}},
      {"gemcount_store", {"999999"}},
      {"gemcount_ending", {"999999"}},
      {"endscore", {Texts::Format("ending.score", {{"level", n("level", "9999")}, {"moves", moves}})}},
      {"hintnote", {Texts::T("hint.thinking"), Texts::T("hint.toohard"), Texts::T("hint.nosolution")}},
      {"making", {Texts::T("making.daily"), n("making.endless", "9999")}},
      {"dailystate", daily},
      {"endlessstate", {n("levels.endlessstate", "9999")}},
      {"languagestate", {Texts::T("pause.language")}},
  };
  for (const char* k : {"link.shared", "link.copied", "link.failed", "link.terminal", "link.inlog", "link.cannotshare", "link.toolong",
                        "link.newer", "link.unsolvable", "link.damaged", "link.nolevel"})
    lines["linknote"].push_back(Texts::T(k));
  lines["level#"].push_back(Texts::T("level.linked"));
  lines["making"].push_back(Texts::T("making.linked"));
  for (const char* s : {"vibration", "sound", "symbols"})
    lines[std::string(s) + "state"] = {Texts::T(std::string("pause.") + s + ".on"), Texts::T(std::string("pause.") + s + ".off")};
  return lines;
}

struct Misfit {
  std::string what;
};

class LabelFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path art = RINGPEG_TEST_ART_DIR;
    auto a = rp::FontAtlas::LoadBaked(art / "font.atlas", art / "font.ttf");
    ASSERT_TRUE(a.ok()) << a.error();
    atlas_ = std::make_unique<rp::FontAtlas>(std::move(a.value()));
  }
  // Where the words fall short of their box: the letters leave it, or a best-fit line had to
  // shrink below half its size (unreadable next to its neighbours).
  std::string Misfits(const rp::Label& l, const rp::Rect2& r, const std::string& words) const {
    float size = l.fontSize;
    if (l.bestFit) {
      float wide = atlas_->MeasureLine(words, 1);
      if (wide * size > r.size.x && wide > 0) size = r.size.x / wide;
      if (size < 0.5f * l.fontSize) return "shrinks to " + std::to_string(size / l.fontSize) + " of its size";
    }
    rp::TextLayoutDef d;
    d.fontSize = size;
    d.rectMin = r.min;
    d.rectSize = r.size;
    d.alignment = l.alignment;
    d.wrap = !l.bestFit;
    auto quads = atlas_->Layout(words, d);
    if (quads.empty()) return "";
    glm::vec2 lo = quads.front().min, hi = quads.front().max;
    for (const auto& q : quads) {
      lo = glm::min(lo, q.min);
      hi = glm::max(hi, q.max);
    }
    // A glyph's quad carries the distance field's margin around its letter; the outline takes
    // a little of it.
    // A best-fit line is shrunk by its advances, which the outline of its last letter passes.
    const float margin = 0.1f * size, slack = l.bestFit ? 0.1f * size : 2;
    lo += margin;
    hi -= margin;
    if (lo.x < r.min.x - slack || lo.y < r.min.y - slack || hi.x > r.max().x + slack || hi.y > r.max().y + slack)
      return "spills out of its box: letters " + std::to_string(hi.x - lo.x) + " by " + std::to_string(hi.y - lo.y) +
             ", box " + std::to_string(r.size.x) + " by " + std::to_string(r.size.y);
    return "";
  }
  std::unique_ptr<rp::FontAtlas> atlas_;
};

std::string PathOf(rp::Node* n) {
  std::string p = n->name();
  for (rp::Node* up = n->parent(); up && up->name() != "Canvas"; up = up->parent()) p = up->name() + "/" + p;
  return p;
}

TEST_F(LabelFitTest, EveryLabelHoldsTheLongestWordsOfEveryLanguageOnEveryShape) {
  const std::vector<glm::vec2> shapes = {{360, 960}, {432, 960}, {540, 960}, {1080, 1920}, {960, 540}, {1080, 608}};
  for (glm::vec2 shape : shapes) {
    SCOPED_TRACE(std::to_string(int(shape.x)) + "x" + std::to_string(int(shape.y)));
    HarnessOptions o;
    o.screen = shape;
    o.level = 1;
    o.dismissTutorial = false;
    GameHarness h(o);
    ASSERT_TRUE(h.ok());
    h.Frames(2);
    rp::Node* canvas = h.scene().Find("Canvas");
    ASSERT_TRUE(canvas);
    // The texts the registry indexes, by their key, so the game's own lines can be tried in them.
    std::map<rp::Label*, std::string> keyOf;
    for (const auto& [key, list] : h.game().Ui().texts())
      for (const auto& t : list)
        if (t) keyOf[t.get()] = key;
    for (const Language& lang : kLanguages) {
      SCOPED_TRACE(lang.code);
      ASSERT_TRUE(Texts::Use(lang.code));
      Texts::Apply(canvas);
      auto lines = LongestLines();
      int measured = 0;
      for (rp::Text* t : canvas->GetComponentsInChildren<rp::Text>(true)) {
        auto* rect = t->node()->GetComponent<rp::UIRect>();
        if (!rect) continue;
        std::vector<std::string> tries;
        if (auto* loc = t->node()->GetComponent<Localized>()) tries.push_back(Texts::T(loc->key));
        auto key = keyOf.find(t);
        if (key != keyOf.end() && lines.count(key->second)) tries = lines.at(key->second);
        // The level map's rows.
        if (t->node()->name() == "label" && t->node()->parent()->name().rfind("maprow(", 0) == 0)
          for (const char* k : {"levels.row.next", "levels.row.par", "levels.row"})
            tries.push_back(Texts::Format(k, {{"n", "9999"}, {"par", "999"}}));
        for (const std::string& words : tries) {
          ++measured;
          std::string misfit = Misfits(*t, rect->rect(), words);
          EXPECT_EQ(misfit, "") << PathOf(t->node()) << ": \"" << words << "\"";
        }
      }
      EXPECT_GT(measured, 40) << "too few labels measured: is the canvas there?";
    }
  }
}

}  // namespace
}  // namespace game
