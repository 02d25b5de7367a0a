#pragma once
// Game: the one central component, on the node "Game". Its operations belong to several parts of
// the game and are defined in the file of the part that owns them:
//   run/level_catalogue.cpp    Reflect, OnBegin, GetData, ToVector2, ToV2, ToNextLevel, Levels,
//                              CurrentRun, NewRun, MainCamera
//   run/level_setup.cpp        StartLevel, ShowLevelLabel, ClearForLevel, ShowLevelPages, LoadPlayable,
//                              MoveOnIfNothingToSort, DismissTutorial
//   moves/game_moves.cpp       OnFrame, EndIfSolved, BoardTakesTouches, TapStep, OutOfPost,
//                              ToPostShort, ToPost, Move, FlyTo, TapPost, HoopsInMotion, HoopInHand,
//                              Completed, TakesMoves, LiftedFrom,
//                              DropHeldTaps, HoldBoard, ResetMoves, Moves
//   run/completion.cpp         End, Confetti, HurryEnding, Replay
//   undo/game_undo.cpp         RecordMove, UpdateUndoButton, ClearUndo, Undo, UndoFlight, ResetLevel,
//                              RestoreBeforeReset
//   progress/gem_rewards.cpp   RewardGemsForLevel, RewardGems, RewardLevel, RewardVideo,
//                              HurryLevelAward
//   store/game_store.cpp       ShowStore, HideStore, UpdateUnlocks, UpdateUnlockButtons, IsUnlocked,
//                              SetUnlocked, UnlockRandom, SelectSkin, Unlock
//   ui/registry.cpp            EstablishUI, page, text, image, button, UpdateGems
//   ui/dispatch.cpp            OnButton, Wait
//   core/game_haptics.cpp      HapticLight, HapticMed
//   hint/game_hint.cpp         ConfigureHint, RequestHint, PollHint, ClearHint, SeedHint,
//                              DismissHintMarks
//   hint/tutorial.cpp          GuideTutorial
//   score/game_score.cpp       StartScore, CountMove, ShowMoves, MovesLine, ScoredLevel,
//                              MovesCounted, RestoreMoves, ScoreSolve
//   made/roads.cpp             PlayDaily, PlayEndless, PlayReplay, BackToRoad, CurrentRoad, Making,
//                              ReplayLevel, RoadOf, Today, SetToday, ShowLevels, HideLevels,
//                              ScrollMap, ScrollMapRows, PressMapRow, StartMaking, ShowMaking, PollMaking, MadeBoard,
//                              StartMadeScore, RoadAwards, RoadSolved, RoadNext, RoadSkip
//   made/links.cpp             ShareLevel, OpenLink, ShowLinkNote, KeepStarted, FrameLinkNote
//   parts.cpp                  Game
// Each part owns its state as a class of its own folder: the level run (LevelRun), the moves
// (MoveController), undo (UndoHistory), the hint (Hints), the score (Scoring), the skin store
// (SkinStore) and the UI registry (UiRegistry). This header names them and includes none of their
// headers, so only a part's own files can reach its state, and what a part pulls in stays out of
// every file that includes the game; game/parts.cpp makes, copies and destroys them with the game.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "game/core/hoop.h"
#include "game/core/level_data.h"
#include "game/core/owned.h"
#include "game/core/post.h"
#include "game/made/road.h"

namespace rp {
class Camera;
}  // namespace rp

namespace rp::rules {
struct Date;
class LevelMaker;
}  // namespace rp::rules

namespace game {

class Hints;
class LevelRun;
class MoveController;
class Scoring;
struct HintSearchDef;
class SkinStore;
class UndoHistory;
class UiRegistry;
struct RoadState;
class LevelMap;
struct LevelAward;

class Game : public rp::ComponentT<Game> {
 public:
  static constexpr const char* kTypeName = "Game";
  Game();
  Game(const Game& other);
  ~Game() override;

  // The scene's values for the game: the hoop palette (shared with Hoop, which colours the board
  // with it, one colour per BallColor value 0..11), the board's materials and the UI colours.
  std::vector<rp::Color> hoopColorValues;
  std::vector<std::string> hoopTextureValues;
  rp::Handle<rp::Node> bgwood, newbg;
  std::vector<std::string> tubeMats, altTubeMats;
  rp::Color lightBlueColor{0.56f, 0.71f, 1, 1}, blueColor{0.12f, 0.39f, 0.84f, 1}, grayColor{0.5f, 0.5f, 0.5f, 1},
      lightGrayColor{0.84f, 0.86f, 0.88f, 1};
  rp::Color brown{0.55f, 0.35f, 0.2f, 1};
  rp::Color buttonColor{1, 1, 1, 1};
  rp::Color disabledColor{0.5f, 0.5f, 0.5f, 1};
  rp::Handle<rp::Node> ghost;

  // Read-only views of each part's state, for the devtools and tests; each part changes its own
  // state through the operations below.
  const MoveController& Moves() const;
  const UiRegistry& Ui() const { return *ui_; }
  const LevelRun& Levels() const;
  const UndoHistory& History() const { return *undo_; }
  rp::Camera* MainCamera() const;
  // The level start the board belongs to: a task of an earlier start finds the board gone.
  int CurrentRun() const;

  void Reflect(rp::FieldVisitor& v) override;

  // Start-up and the level catalogue.
  void OnBegin() override;
  // `played`, when given, is set to the level number actually read.
  std::optional<Data> GetData(int levelNum, int* played = nullptr);
  static std::vector<glm::vec2> ToVector2(const std::vector<std::shared_ptr<V2>>& vs);
  static glm::vec2 ToVector2(const V2& v);
  static std::vector<std::shared_ptr<V2>> ToV2(const std::vector<glm::vec2>& vectors);
  static std::shared_ptr<V2> ToV2(glm::vec2 vector);
  void ToNextLevel();

  // Level setup.
  void StartLevel();
  // The tutorial's button: its page goes, and stays away for the rest of the session.
  void DismissTutorial();

  // Move controller.
  void OnFrame() override;
  // The hoop rises from `post` and floats clear of its top.
  void OutOfPost(const PostRef& post, const HoopRef& hoop);
  // The short flight that sets a hoop straight into its place on `post`.
  void ToPostShort(const PostRef& post, const HoopRef& hoop);
  // The long flight to just below the top of `post`; the landing (Move) drops it on the stack.
  void ToPost(const PostRef& post, const HoopRef& hoop);
  rp::Task Move(PostRef post, HoopRef hoop);
  // The hoop flies down onto `post`, which receives it until it lands.
  void FlyTo(const PostRef& post, const HoopRef& hoop);
  // Hoops off the board's stacks: lifted, or flying to a post. The level is solved only at none.
  int HoopsInMotion() const;
  // Whether a hoop is lifted, rising or flying to a post.
  bool HoopInHand() const;
  // A tap on post `p` (nothing: a tap beside every post), from a finger or a key: lifts its top
  // hoop or drops the lifted one, or waits for a landing on `p` as a finger's tap does.
  void TapPost(const PostRef& p);
  // The tap on post `p`: lifts its top hoop or drops the lifted one. False when it was refused
  // only because a hoop is rising from `p` or flying to it.
  bool TapStep(const PostRef& p);
  // The board is solved at rest; the level's buttons and the board wait for the ending page.
  bool Completed() const;
  // The board takes a move of the player's now: not solved, not waiting, no hoop in hand.
  bool TakesMoves() const;
  // The post the lifted hoop came from, or none.
  PostRef LiftedFrom() const;
  // A tap on a post still waiting for a landing is dropped.
  void DropHeldTaps();
  // The board takes no touches until the next level start (a level is being made).
  void HoldBoard();

  // Undo.
  void RecordMove(const PostRef& from, const PostRef& to);
  // The undo button is dimmed while there is no move to take back.
  void UpdateUndoButton();
  // Flies the top hoop of the last move's target back to the post it came from; does nothing while
  // a hoop is lifted or flying, once the level is solved, or with no move to take back.
  void Undo();
  // The reset button's restart, which keeps the board it replaces for an undo right after it.
  void ResetLevel();

  // Completion.
  rp::Task End();
  rp::Task Confetti();
  // A tap anywhere on the ending page: the gems still to come land at once.
  void HurryEnding();
  // The ending's "replay": the solved level again from its start, a new try; the stored level
  // stays where it is. The level's gems are paid first.
  void Replay();

  // Gem rewards.
  void RewardGemsForLevel();
  void RewardGems(int amt);
  // A tap on the ending page: every gem of the level award still to come lands at once (the
  // stored count reaches the award's total in one write) and "nextlevel" shows. False when the
  // award had nothing left to land.
  bool HurryLevelAward();

  // Skin store.
  void ShowStore();
  void HideStore();
  void UpdateUnlocks();
  void UpdateUnlockButtons();
  bool IsUnlocked(int index);
  void SetUnlocked(int index);
  void UnlockRandom();
  void SelectSkin(int index, rp::Node* cell);
  // The reveal of a skin already stored: 20 hops from lockedIndices[index] onwards.
  rp::Task Unlock(std::vector<int> lockedIndices, int index);

  // UI registry.
  void EstablishUI();
  rp::Node* page(const std::string& name);
  void text(const std::string& name, bool active);
  void text(const std::string& name, const std::string& value);
  std::vector<rp::Node*> image(const std::string& name);
  void button(const std::string& name, bool active);
  std::vector<rp::Node*> button(const std::string& name);
  void UpdateGems();

  // Button dispatch.
  void OnButton(rp::Node* go);
  rp::Task Wait();

  // Haptics.
  void HapticLight();
  static void HapticMed();

  // Hint.
  // The hint button: searches the next move of a shortest solution from the board at rest; does
  // nothing while a hoop is lifted or flying, or once the level is solved.
  void RequestHint();
  // Every frame: shows the search's answer, or drops it when the board has changed meanwhile.
  void PollHint();
  // A new level or restart: the hint shown goes, and any answer still coming is dropped.
  void ClearHint();
  // Once the board is built and the score started: the pack's shortest solution of the level, when
  // it lists one that replays to solved on this board, is handed to the search, so its start and
  // every position along it answer at once. One that does not is refused with a warning.
  void SeedHint();
  // A press that is not a touch (a key): the hinted move's marks go, as at a touch.
  void DismissHintMarks();
  // How the hint searches (worker or inline, its budget); the next press uses it.
  void ConfigureHint(HintSearchDef def);
  // Every frame on a level with the tutorial finger: it points at the next move of a shortest
  // solution from the board as it stands, at the post to lift from and, once lifted, at the post
  // to drop on.
  void GuideTutorial();
  const Hints& Hint() const { return *hint_; }

  // Moves and par.
  // The level `level` of the pack starts (0: the built-in level): no moves yet, its proven par.
  void StartScore(int level);
  // A finished move: one more on the count.
  void CountMove();
  void ShowMoves();
  // The level label as StartLevel writes it, in the language spoken now.
  void ShowLevelLabel();
  // What is being made, while a level is being made.
  void ShowMaking();
  // "moves 7 • par 5", or without the par where the level has none.
  std::string MovesLine() const;
  // The level being scored (0 for the built-in one) and its moves so far.
  int ScoredLevel() const;
  int MovesCounted() const;
  // Undo past a restart: the count goes back to what it was before it.
  void RestoreMoves(int moves);
  // The solve: the stars on the ending page, and the level's best kept in the settings store.
  void ScoreSolve();
  const Scoring& Score() const { return *score_; }

  // The other roads: the day's puzzle and the endless road, made off the frame (the board
  // follows once made), and an earlier numbered level replayed for its stars without moving the
  // stored level or earning its award.
  void PlayDaily();
  void PlayEndless();
  void PlayReplay(int level);
  // Back to the stored numbered level.
  void BackToRoad();
  Road CurrentRoad() const;
  // A level is being made; the board waits for it.
  bool Making() const;
  // The level map with the other roads, reached from the level label of the game page.
  void ShowLevels();
  // The map's list, once it has been opened; for the devtools and tests.
  const LevelMap* Map() const { return map_.get(); }
  // The map's list moved by `rows` rows (positive: on to later levels), as the wheel moves it;
  // false when it is at that end already, or not open.
  bool ScrollMapRows(int rows);
  void HideLevels();
  // The player's local date, or the one set (tests, `--date`).
  rp::rules::Date Today() const;
  void SetToday(rp::rules::Date date);
  // The ending's next level and the skip button on each road.
  void RoadNext();
  void RoadSkip();

  // Level links. The ending page's "share": the code of the level as it started goes to the
  // platform's share (a link in the page, the command that opens it on the desktop).
  void ShareLevel();
  // A link or a code handed to the game: its level is proved off the frame, as a made level is,
  // then played with its proven par. A link that is damaged, too long or holds no playable level
  // is refused with a log line and a line on screen, and the game goes on as it was (false).
  bool OpenLink(std::string_view link);
  // A line about links on screen for a few seconds (the platform's word on a share, too).
  void ShowLinkNote(const std::string& line);

 private:
  // The board is built again without a level start (undo past a restart): tasks of the board
  // before see that it is gone.
  void NewRun();
  // The steps of a level start, in order: the last board and its moves go; the level's pages and
  // labels show; a playable record is found (another level, or the built-in one, when this one
  // cannot be played); and, once it is built, a board with nothing to sort moves on.
  void ClearForLevel();
  void ShowLevelPages(int n);
  Data LoadPlayable(int n, int& played);
  void MoveOnIfNothingToSort(int n, int skin);
  // The steps of a frame of the move controller, in order: the solve, whether the board takes
  // touches, then the moves' own (a tap held back for a landing, the frame's first touch).
  bool EndIfSolved();
  bool BoardTakesTouches();
  // A level start: nothing lifted or waiting, and the board takes touches.
  void ResetMoves();
  // A new level: nothing to take back, and the undo button dimmed.
  void ClearUndo();
  rp::Task UndoFlight(PostRef back, HoopRef hoop, int run);
  // Builds again the board a reset replaced, with its moves, so undo can go on from there.
  void RestoreBeforeReset();
  rp::Task RewardLevel(rp::Handle<rp::Node> gemobject, rp::Handle<rp::Node> canvas, std::vector<glm::vec3> startPositions,
                       std::shared_ptr<LevelAward> award, glm::vec3 endPos);
  rp::Task RewardVideo(rp::Handle<rp::Node> gemobject, rp::Handle<rp::Node> canvas, glm::vec3 startPos, int amt, glm::vec3 endPos);

  RoadState& RoadOf();
  int ReplayLevel() const;
  void StartMaking(const std::string& what, rp::rules::LevelMaker maker);
  // Every frame: the made level, once it is made, starts.
  void PollMaking();
  // The made level of the road being played, when it is made; false for the numbered road.
  bool MadeBoard(Data& out, std::string& label);
  void StartMadeScore();
  // The level's record as it starts, kept for its link.
  void KeepStarted(const Data& record);
  // Every frame: the link line goes once its time is up.
  void FrameLinkNote();
  // Whether this solve earns the level's gems, and what it records.
  bool RoadAwards() const;
  void RoadSolved(int stars);

  // Shared by a clone of the game, which never plays on its own.
  std::shared_ptr<RoadState> road_;
  std::shared_ptr<LevelMap> map_;
  // Every frame while the map shows: its list follows the finger and the wheel.
  void ScrollMap();
  // A press of a row of the map's list.
  void PressMapRow(rp::Node* row);
  Owned<MoveController> moves_;
  Owned<LevelRun> run_;
  Owned<UiRegistry> ui_;
  Owned<UndoHistory> undo_;
  Owned<SkinStore> store_;
  Owned<Hints> hint_;
  Owned<Scoring> score_;
  // The latest level award; its own file knows its shape.
  std::shared_ptr<LevelAward> award_;
};

}  // namespace game
