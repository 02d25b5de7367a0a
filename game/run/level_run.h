#pragma once
// The level run's part: the catalogue of installed levels, which level a start plays (another
// level of the pack, or the built-in one, when the stored one cannot be played), the count of
// level starts that tells a task of a level whether it was left, the levels moved past in a row,
// whether the tutorial was sent away, when the ending page came up, and the board's view. It owns
// all of these; the game hands it the assets and the random numbers a start reads.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "game/core/level_data.h"

namespace rp {
class AssetStore;
class Camera;
class Node;
class Random;
class Scene;
}  // namespace rp

namespace game {

class LevelRun {
 public:
  // Start-up: the level assets among `assetNames` ("data" followed by a number) are counted.
  void CountLevels(const std::vector<std::string>& assetNames);

  // The record of level `levelNum`, or nothing (with a log line) when it is missing or unreadable.
  // A number at or past the count plays a random level; `played`, when given, is set to the level
  // actually read.
  std::optional<Data> GetData(int levelNum, rp::AssetStore& assets, rp::Random& random, int* played = nullptr) const;
  // Level `n` when it can be played, else another level of the pack, else the built-in one
  // (`played` 0); each step down is logged.
  Data LoadPlayable(int n, int& played, rp::AssetStore& assets, rp::Random& random) const;
  // Two colours on three posts: what the board shows when no level of the pack can be read.
  static Data FallbackLevel();

  // A level start (or a board built again): tasks of the board before see that it is gone.
  void NewRun() { ++levelRun_; }
  // The scene's camera and the board's backing plane, looked up again at every start.
  void FindView(rp::Scene& scene);

  // What a start does with a board that has nothing to sort.
  enum class NothingToSort { MoveOn, PlayBuiltIn };
  NothingToSort SkipNothingToSort();
  // A board with something to sort is played: the skips in a row start again from none.
  void Played() { levelsSkipped_ = 0; }

  void DismissTutorial() { tutorialDismissed_ = true; }
  void EndingShown(double at) { endingShownAt_ = at; }

  int levelCount() const { return levelCount_; }
  // Counts level starts, so tasks of a solved level can tell that it was left or restarted.
  int levelRun() const { return levelRun_; }
  // The tutorial page comes up on level 1 until its button sends it away.
  bool tutorialDismissed() const { return tutorialDismissed_; }
  // When the ending page last came up (game time), so a tap aimed at the game page just before
  // does not replay the level.
  double endingShownAt() const { return endingShownAt_; }
  rp::Camera* camera() const;
  rp::Node* platform() const;

 private:
  static bool ReadLevel(rp::AssetStore& assets, int levelNum, Data& out);

  int levelCount_ = 0;
  int levelRun_ = 0;
  // Levels in a row moved past because they had nothing to sort.
  int levelsSkipped_ = 0;
  bool tutorialDismissed_ = false;
  double endingShownAt_ = 0;
  rp::Handle<rp::Node> platform_;
  rp::Handle<rp::Camera> camera_;
};

}  // namespace game
