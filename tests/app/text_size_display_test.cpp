// Every label of the tutorial, the game page, the pause page, the store and the ending, at each of
// the three text sizes, in real windows of every fitted shape on a private Xvfb. The checks know no
// label by its text: where the dump says each label's letters fall, they stay in the window and in
// their own button, clear of every other label, control and icon; every shown control is a thumb
// wide; the letters grow with the text size; and every label stands out from what lies around it,
// as read from the screenshot.
#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "engine/prefs/settings_store.h"
#include "tests/support/player_process.h"
#include "tests/support/temp_dir.h"
#include "support/xvfb.h"

namespace {

using namespace rp::testing;

// The steps of one run: the tutorial over level 1, its board, then level 2 with its pause page,
// the store and the ending.
const std::vector<std::string> kSteps = {"1", "tutorial", "2", "pause", "resume", "store", "home", "solve"};
const float kScales[] = {1, 1.25f, 1.5f};

bool Overlap(const Box& a, const Box& b, float slack = 0.5f) {
  return a.lo.x + slack < b.hi.x && b.lo.x + slack < a.hi.x && a.lo.y + slack < b.hi.y && b.lo.y + slack < a.hi.y;
}
bool Inside(const Box& outer, const Box& b, float slack = 1) {
  return b.lo.x >= outer.lo.x - slack && b.lo.y >= outer.lo.y - slack && b.hi.x <= outer.hi.x + slack &&
         b.hi.y <= outer.hi.y + slack;
}
std::string Str(const Box& b) {
  return std::to_string(int(b.lo.x)) + "," + std::to_string(int(b.lo.y)) + " .. " + std::to_string(int(b.hi.x)) + "," +
         std::to_string(int(b.hi.y));
}

// The contrast of a label's letters against what lies around them, from the picture. The fill is
// read inside the letters' box: its lightest pixels for light letters, its darkest for dark ones.
// The background is the median of a ring a few pixels outside the box (outside the outline), kept
// inside the label's own button when it has one.
float MeasuredContrast(const Image& im, const Ink& k, const Box* button) {
  std::vector<float> inside;
  for (float x = std::max(0.0f, k.box.lo.x); x <= std::min(float(im.w - 1), k.box.hi.x); x += 1)
    for (float y = std::max(0.0f, k.box.lo.y); y <= std::min(float(im.h - 1), k.box.hi.y); y += 1)
      inside.push_back(Luminance(im.At({x + 0.5f, y + 0.5f})));
  if (inside.empty()) return 0;
  std::sort(inside.begin(), inside.end());
  bool light = Luminance(k.colour) > 0.4f;
  float fill = inside[size_t(float(inside.size() - 1) * (light ? 0.95f : 0.05f))];
  Box limit{{0, 0}, {float(im.w - 1), float(im.h - 1)}};
  if (button) limit = Box{glm::max(limit.lo, button->lo + 3.0f), glm::min(limit.hi, button->hi - 3.0f)};
  std::vector<float> ring;
  for (float gap : {3.0f, 1.5f}) {
    Box outer{k.box.lo - (gap + 3), k.box.hi + (gap + 3)}, inner{k.box.lo - gap, k.box.hi + gap};
    for (float x = outer.lo.x; x <= outer.hi.x; x += 1)
      for (float y = outer.lo.y; y <= outer.hi.y; y += 1) {
        glm::vec2 p(x, y);
        if (inner.Contains(p) || !limit.Contains(p)) continue;
        ring.push_back(Luminance(im.At(p + 0.5f)));
      }
    if (ring.size() >= 20) break;
  }
  if (ring.empty()) return 0;
  std::nth_element(ring.begin(), ring.begin() + long(ring.size() / 2), ring.end());
  return ContrastRatio(fill, ring[ring.size() / 2]);
}

class TextSizeDisplayTest : public ::testing::TestWithParam<glm::ivec2> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok()) << "Xvfb did not start";
    KeepGlDriverLoadedInChildren();
  }
  Xvfb xvfb_;
  TempDir dir_;
};

TEST_P(TextSizeDisplayTest, EveryLabelFitsAndReadsAtEveryTextSize) {
  const glm::ivec2 size = GetParam();
  const std::string shape = std::to_string(size.x) + "x" + std::to_string(size.y);
  const Box window{{0, 0}, glm::vec2(size)};
  std::string steps;
  for (const std::string& s : kSteps) steps += (steps.empty() ? "" : ",") + s;
  // By step and label (page, button, text): the pixel size at each text size.
  std::map<std::tuple<size_t, std::string, std::string, std::string>, std::vector<float>> grown;
  for (int ts = 0; ts < 3; ++ts) {
    SCOPED_TRACE("text size " + std::to_string(ts));
    auto data = dir_ / ("data" + std::to_string(ts));
    {
      auto store = rp::SettingsStore::Open(data);
      // The widest counter there is.
      ASSERT_TRUE(store.SetInt("gemcount", 999999));
      ASSERT_TRUE(store.SetInt("textsize", ts));
    }
    auto shot = dir_ / ("shot" + std::to_string(ts) + ".png");
    Player p({"--seed", "3", "--data-dir", data.string(), "--dump-board", "--window-size", shape, "--visit", steps,
              "--frames", "30", "--screenshot", shot.string()});
    ASSERT_EQ(p.Wait(std::chrono::seconds(120)), 0) << "the player failed";
    std::vector<Report> reports = PerStep(p.lines());
    ASSERT_EQ(reports.size(), kSteps.size());
    for (size_t step = 0; step < kSteps.size(); ++step) {
      SCOPED_TRACE("after " + kSteps[step]);
      const Report& all = reports[step];
      std::string level = step < 2 ? "1" : "2";
      // A level's own step is shot as "shot0-2.png", a button's as "shot0-2-pause.png".
      std::string suffix = step == 0 || step == 2 ? level : level + "-" + kSteps[step];
      Image im = LoadPng(dir_ / ("shot" + std::to_string(ts) + "-" + suffix + ".png"));
      ASSERT_EQ(im.w, size.x);
      // What the page on top covers is not seen: only its own labels and controls, and those on
      // no page, are checked.
      Report r = all;
      auto hidden = [&](const std::string& page) { return page != "-" && page != all.topPage; };
      std::erase_if(r.inks, [&](const Ink& k) { return hidden(k.page); });
      std::erase_if(r.buttonBoxes, [&](const ButtonBox& b) { return hidden(b.page); });
      r.images.clear();
      for (size_t i = 0; i < all.images.size(); ++i)
        if (!hidden(all.imagePages[i])) r.images.push_back(all.images[i]);
      ASSERT_FALSE(r.inks.empty());
      std::map<std::string, Box> buttons;
      for (const ButtonBox& b : r.buttonBoxes) {
        buttons[b.name] = b.box;
        glm::vec2 wh = b.box.hi - b.box.lo;
        // A thumb's width: 44 pt, a window pixel here.
        EXPECT_TRUE(wh.x >= 44 && wh.y >= 44) << b.name << " is " << wh.x << " by " << wh.y << " px";
        EXPECT_TRUE(Inside(window, b.box)) << b.name << " at " << Str(b.box) << " leaves the window";
      }
      for (size_t i = 0; i < r.buttonBoxes.size(); ++i)
        for (size_t j = i + 1; j < r.buttonBoxes.size(); ++j) {
          const ButtonBox &a = r.buttonBoxes[i], &b = r.buttonBoxes[j];
          if (a.opacity > 0 && b.opacity > 0) {
            EXPECT_FALSE(Overlap(a.box, b.box)) << a.name << " and " << b.name << " overlap";
          }
        }
      for (size_t i = 0; i < r.inks.size(); ++i) {
        const Ink& k = r.inks[i];
        SCOPED_TRACE("\"" + k.text + "\" at " + Str(k.box));
        EXPECT_TRUE(Inside(window, k.box)) << "leaves the window";
        // The letters' outline may reach a little past the box they are fitted to.
        const float outline = std::max(1.0f, k.px * 0.12f);
        const Box* own = nullptr;
        if (k.button != "-") {
          auto b = buttons.find(k.button);
          ASSERT_NE(b, buttons.end()) << "its button " << k.button << " is not shown";
          own = &b->second;
          EXPECT_TRUE(Inside(b->second, k.box, outline)) << "spills out of its button " << k.button << " at " << Str(b->second);
        }
        for (size_t j = i + 1; j < r.inks.size(); ++j)
          EXPECT_FALSE(Overlap(k.box, r.inks[j].box)) << "meets \"" << r.inks[j].text << "\" at " << Str(r.inks[j].box);
        for (const ButtonBox& b : r.buttonBoxes)
          if (b.opacity > 0 && b.name != k.button) {
            EXPECT_FALSE(Overlap(k.box, b.box)) << "runs onto the button " << b.name << " at " << Str(b.box);
          }
        // A picture under the letters holds them whole (a button, a card, a page); one that only
        // partly meets them is an icon in their way.
        for (auto& [sprite, box] : r.images)
          if (Overlap(k.box, box, 1) && !Inside(box, k.box, outline))
            ADD_FAILURE() << "runs into the picture " << sprite << " at " << Str(box);
        // Bold letters of 14 pt (18.67 px) and more are large text, which needs 3:1; smaller, 4.5:1.
        float need = k.px >= 18.67f ? 3.0f : 4.5f;
        float got = MeasuredContrast(im, k, own);
        EXPECT_GE(got, need) << "stands out " << got << ":1 from what lies around it at " << k.px << " px";
        grown[{step, k.page, k.button, k.text}].resize(3, 0);
        grown[{step, k.page, k.button, k.text}][size_t(ts)] = k.px;
      }
    }
  }
  // Larger sizes draw every label at least as large as before, and most by at least 0.3 of the step:
  // a label whose box is full already (the top bar's count on the narrowest phone) stays as it is.
  std::vector<float> ratios[3];
  for (auto& [key, px] : grown) {
    if (px[0] <= 0 || px[1] <= 0 || px[2] <= 0) continue;
    SCOPED_TRACE("\"" + std::get<3>(key) + "\" after " + kSteps[std::get<0>(key)]);
    EXPECT_GE(px[1], px[0] * 0.99f) << "shrinks at the large size";
    EXPECT_GE(px[2], px[1] * 0.99f) << "shrinks at the largest size";
    for (int ts = 1; ts < 3; ++ts) ratios[ts].push_back(px[size_t(ts)] / px[0]);
  }
  for (int ts = 1; ts < 3; ++ts) {
    ASSERT_GE(ratios[ts].size(), 20u) << "too few labels seen at every size";
    std::sort(ratios[ts].begin(), ratios[ts].end());
    float median = ratios[ts][ratios[ts].size() / 2];
    EXPECT_GE(median, 1 + (kScales[ts] - 1) * 0.3f) << "the labels grow by a median of " << median << " at text size " << ts;
  }
}

INSTANTIATE_TEST_SUITE_P(FittedWindows, TextSizeDisplayTest, ::testing::ValuesIn(kFittedWindows),
                         [](const ::testing::TestParamInfo<glm::ivec2>& shape) {
                           return std::to_string(shape.param.x) + "x" + std::to_string(shape.param.y);
                         });

}  // namespace
