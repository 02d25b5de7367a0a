/*
 * Keeps at most one full-screen ad and describes it as a fresh list of overlay items each frame.
 * Present fills the record, Build turns it into a card, texts and a close control, and Press drops
 * it and runs its close callback. Build also stores the control's corners, which Press and Choose
 * test against, so a press is judged by the last built layout. One mutex guards all of this
 * between the two threads.
 */
#include "app/ad_overlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/lang/texts.h"

namespace app {

AdOverlay::AdOverlay(std::function<double()> clock) : clock_(std::move(clock)) {}

// An ad still held is replaced, and its close callback is dropped without being called. The
// countdown starts at this moment, not at the first Build.
void AdOverlay::Present(rp::ads::AdKind kind, double countdownSeconds, std::function<void()> close) {
  std::lock_guard lock(mutex_);
  shown_ = Shown{kind, countdownSeconds, clock_(), std::move(close)};
}

// Clears whatever ad is held, whichever kind is passed, and does not run its close callback.
void AdOverlay::Dismissed(rp::ads::AdKind) {
  std::lock_guard lock(mutex_);
  shown_.reset();
}

bool AdOverlay::showing() const {
  std::lock_guard lock(mutex_);
  return shown_.has_value();
}

std::optional<AdOverlay::Status> AdOverlay::status() const {
  std::lock_guard lock(mutex_);
  if (!shown_) return std::nullopt;
  return Status{shown_->kind, std::max(0.0, shown_->countdown - (clock_() - shown_->start))};
}

std::pair<glm::vec2, glm::vec2> AdOverlay::closeControl() const {
  std::lock_guard lock(mutex_);
  return {closeMin_, closeMax_};
}

const rp::gl::ScreenOverlay& AdOverlay::Build(glm::vec2 px, glm::vec4 insets) {
  std::lock_guard lock(mutex_);
  frame_.items.clear();
  frame_.modal = false;
  if (!shown_) return frame_;
  frame_.modal = true;
  bool rewarded = shown_->kind == rp::ads::AdKind::Rewarded;
  // Unlike in status, this may go below zero; below, only its sign and its rounded-up value
  // matter, so 2.1 seconds left reads as 3.
  double left = shown_->countdown - (clock_() - shown_->start);
  // The card's 1080 by 1920 layout, turned with a screen on its side so that nothing shrinks.
  float unit = px.x > px.y ? std::min(px.x / 1920.0f, px.y / 1080.0f) : std::min(px.x / 1080.0f, px.y / 1920.0f);
  auto item = [&](glm::vec2 min, glm::vec2 max, rp::Color c, std::string sprite = {}) {
    rp::gl::OverlayItem it;
    it.min = min;
    it.max = max;
    it.color = c;
    it.sprite = std::move(sprite);
    frame_.items.push_back(std::move(it));
  };
  auto text = [&](glm::vec2 min, glm::vec2 max, std::string s, float size, rp::Color c) {
    rp::gl::OverlayItem it;
    it.min = min;
    it.max = max;
    it.text = std::move(s);
    it.fontSize = size * unit;
    it.color = c;
    it.outline = true;
    frame_.items.push_back(std::move(it));
  };
  item({0, 0}, px, {0.04f, 0.05f, 0.12f, 0.94f});
  glm::vec2 c = px * 0.5f;
  glm::vec2 half = glm::vec2(420, 520) * unit;
  item(c - half, c + half, {0.2f, 0.36f, 0.85f, 1}, "card");
  text({c.x - half.x, c.y + 150 * unit}, {c.x + half.x, c.y + 420 * unit}, rewarded ? game::Texts::T("ad.rewarded") : game::Texts::T("ad.advert"), 80,
       {1, 1, 1, 1});
  std::string count;
  if (left > 0)
    count = rewarded ? game::Texts::Format("ad.rewardin", {{"n", std::to_string(int(std::ceil(left)))}})
                     : std::to_string(int(std::ceil(left)));
  else
    count = rewarded ? game::Texts::T("ad.earned") : game::Texts::T("ad.thanks");
  text({c.x - half.x, c.y - 150 * unit}, {c.x + half.x, c.y + 150 * unit}, count, left > 0 ? 100 : 80, {1, 0.87f, 0.3f, 1});
  text({c.x - half.x, c.y - 460 * unit}, {c.x + half.x, c.y - 200 * unit},
       rewarded && left > 0 ? game::Texts::T("ad.noreward") : game::Texts::T("ad.close"), 48, {0.85f, 0.9f, 1, 1});
  float s = 150 * unit, m = 40 * unit;
  // Insets z and w are right and top. On 1080 by 1920 without insets the control spans 890 to 1040
  // across and 1730 to 1880 up.
  closeMin_ = {px.x - insets.z - m - s, px.y - insets.w - m - s};
  closeMax_ = {px.x - insets.z - m, px.y - insets.w - m};
  item(closeMin_, closeMax_, {1, 1, 1, 1}, "close");
  return frame_;
}

void AdOverlay::Press(glm::vec2 p) {
  std::function<void()> close;
  {
    std::lock_guard lock(mutex_);
    if (!shown_) return;
    // A little slack around the control: fingers are bigger than icons.
    glm::vec2 slack = (closeMax_ - closeMin_) * 0.2f;
    if (p.x < closeMin_.x - slack.x || p.y < closeMin_.y - slack.y || p.x > closeMax_.x + slack.x || p.y > closeMax_.y + slack.y)
      return;
    // The callback is taken out before reset destroys the record. A second press then finds no ad,
    // so close runs once.
    close = std::move(shown_->close);
    shown_.reset();
  }
  // Called without the lock: the network may call back into Dismissed at once.
  if (close) close();
}

void AdOverlay::Choose() {
  // closeControl has released the lock by the time Press takes it; the mutex is not recursive.
  auto [lo, hi] = closeControl();
  Press((lo + hi) * 0.5f);
}

}  // namespace app
