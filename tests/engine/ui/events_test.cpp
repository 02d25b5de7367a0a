/*
 * Sends pointer input into a scene and checks which node answers: button listeners, trigger
 * entries or drag handlers. Each test builds a UiScene, adds its nodes and runs a frame before the
 * first press, hover or ray; pointer positions go in as pixels, turned from canvas units where a
 * case names canvas points. Results come back through counters and logs that the listeners capture
 * by reference, so these must still exist whenever input can fire a listener. Where one row's
 * state could spill into the next, each row gets a fresh scene.
 */
#include "engine/ui/events.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/conversions.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/text.h"
#include "tests/support/ui_scene.h"

namespace rp {
namespace {

using testing::UiScene;

// The screen is 540 × 960 for a 1080 × 1920 canvas: one canvas unit is half a pixel, and the
// canvas centre is pixel (270, 480).
constexpr glm::vec2 kCentre{270, 480};

// Records the drags it receives and where the pointer was.
class DragRecorder : public ComponentT<DragRecorder>, public DragHandler {
 public:
  static constexpr const char* kTypeName = "DragRecorder";
  std::vector<std::string> log;
  std::vector<glm::vec2> deltas;
  // And-ed with each event, so a single event without a camera leaves it false for good; with no
  // events at all it stays true, so log has to be checked as well.
  bool allHadCamera = true;
  void Record(const char* what, const PointerEvent& e) {
    log.push_back(what);
    deltas.push_back(e.delta);
    allHadCamera &= e.camera != nullptr;
  }
  void OnBeginDrag(const PointerEvent& e) override { Record("begin", e); }
  void OnDrag(const PointerEvent& e) override { Record("drag", e); }
  void OnEndDrag(const PointerEvent& e) override { Record("end", e); }
};

// Follows the finger the way a draggable panel does: keeps the grab offset in world space.
class FollowFinger : public ComponentT<FollowFinger>, public DragHandler {
 public:
  static constexpr const char* kTypeName = "FollowFinger";
  glm::vec3 offset{0};
  // Projects a pixel into the canvas rect's local plane and from there to world space. The canvas
  // is found by node name and used unchecked, so the scene must hold a node called Canvas; a pixel
  // that does not project counts as the local origin.
  glm::vec3 CanvasPoint(glm::vec2 screen) {
    auto* canvas = scene().Find("Canvas")->GetComponent<Canvas>();
    glm::vec2 local = ScreenPointToLocalPointInRectangle(canvas->rect(), screen, canvas->worldCamera()).value_or(glm::vec2(0));
    return RectLocalPointToWorld(canvas->rect(), local);
  }
  void OnBeginDrag(const PointerEvent& e) override { offset = CanvasPoint(e.position) - node()->position(); }
  void OnDrag(const PointerEvent& e) override { node()->SetPosition(CanvasPoint(e.position) - offset); }
};

TEST(UIButton, ATapCallsTheListenerOnceWithTheButtonNode) {
  UiScene ui;
  Node* button = ui.AddButton("store", nullptr, {200, -300}, {200, 120});
  std::vector<Node*> got;
  button->GetComponent<Button>()->onClick.AddListener([&](Node* n) { got.push_back(n); });
  ui.Frame();
  glm::vec2 at = ui.ScreenOf(button);
  EXPECT_NEAR(at.x, kCentre.x + 100, 1e-2);
  ui.Press(at);
  EXPECT_TRUE(got.empty()) << "a press alone is no click";
  EXPECT_EQ(ui.scene.Service<UIEvents>().pressed(), button);
  ui.Release();
  for (int i = 0; i < 3; ++i) ui.Frame();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], button);
  EXPECT_EQ(ui.scene.Service<UIEvents>().pressed(), nullptr);
  ui.Tap(at);
  EXPECT_EQ(got.size(), 2u);
}

TEST(UIButton, PressAndReleaseMustBothLandOnTheButtonWhileItIsInteractable) {
  // The button covers pixels 220..320 × 430..530.
  glm::vec2 on = kCentre, onEdge = kCentre + glm::vec2(45, -40), off = kCentre + glm::vec2(0, 120);
  // onEdge is pixel (315, 440), 5 inside the x limit of 320 and 10 inside the y limit of 430; off
  // is (270, 600), 70 past the y limit of 530. No node here handles drags, so even a long move
  // does not end the press: where it starts and ends, and interactable at the release, decide the
  // click.
  struct Case {
    const char* what;
    glm::vec2 press;
    std::vector<glm::vec2> moves;
    int clicks;
    std::function<void(Button*)> meanwhile;  // runs between the press and the release
  } cases[] = {
      {"on, on", on, {}, 1, nullptr},
      {"on, slide inside, on", on, {onEdge}, 1, nullptr},
      {"off, off", off, {}, 0, nullptr},
      {"on, slide off", on, {off}, 0, nullptr},
      {"off, slide on", off, {on}, 0, nullptr},
      {"on, off, back on", on, {off, on}, 1, nullptr},
      {"made not interactable while held", on, {}, 0, [](Button* b) { b->interactable = false; }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    UiScene ui;
    int clicks = 0;
    Node* n = ui.AddButton("b", nullptr, {0, 0}, {200, 200}, &clicks);
    ui.Frame();
    ui.Press(c.press);
    for (glm::vec2 m : c.moves) ui.MoveTo(m);
    if (c.meanwhile) c.meanwhile(n->GetComponent<Button>());
    ui.Release();
    ui.Frame();
    EXPECT_EQ(clicks, c.clicks);
  }
  // The last row of the table clears interactable after the press; here it is off before the
  // press, so the whole tap is refused.
  UiScene ui;
  int clicks = 0;
  ui.AddButton("b", nullptr, {0, 0}, {200, 200}, &clicks)->GetComponent<Button>()->interactable = false;
  ui.Frame();
  ui.Tap(on);
  EXPECT_EQ(clicks, 0) << "a button that is not interactable";
}

TEST(UIHitTest, TheTopmostGraphicTakesTheHitForItsNearestHandler) {
  UiScene ui;
  int back = 0, front = 0, labelled = 0, under = 0;
  // A big button with a smaller one on its left half (a child is drawn over its parent).
  Node* big = ui.AddButton("back", nullptr, {0, 400}, {600, 200}, &back);
  // Centred 150 left of its parent and 300 wide, it covers canvas x from -300 to 0 of the parent's
  // -300 to 300, so (-200, 400) hits the child and (200, 400) the parent.
  ui.AddButton("front", big, {-150, 0}, {300, 200}, &front);
  // A label child covers its button; the hit still belongs to the button.
  Node* withLabel = ui.AddButton("labelled", nullptr, {0, 0}, {300, 200}, &labelled);
  Node* label = ui.scene.CreateNode("caption", withLabel);
  // As large as the button, so a tap in the middle meets the caption first; it has no handler of
  // its own, and the hit goes up to its parent.
  label->AddComponent<UIRect>()->sizeDelta = {300, 200};
  label->AddComponent<Text>()->text = "go";
  // A later sibling lies over an earlier one; a decoration that catches nothing lets it through.
  ui.AddButton("under", nullptr, {0, -400}, {300, 200}, &under);
  int over = 0;
  // It spans x from -50 to 250 and the button under it -150 to 150: x = 0 lies in both and goes to
  // this later one, while x = -130 belongs to the earlier one alone.
  Node* overNode = ui.AddButton("over", nullptr, {100, -400}, {300, 200}, &over);
  // Added last and wide enough to cover both buttons, it would swallow their taps if it were left
  // a raycast target.
  Node* glow = ui.AddImage("glow", nullptr, {0, -400}, {600, 200});
  glow->GetComponent<Image>()->raycastTarget = false;
  ui.Frame();

  struct Case {
    glm::vec2 canvasPoint;
    int* counter;
  } cases[] = {
      {{-200, 400}, &front}, {{200, 400}, &back}, {{0, 0}, &labelled}, {{-130, -400}, &under}, {{0, -400}, &over},
  };
  // Resetting and checking all five counters per tap also catches a tap that reaches a second
  // button besides the expected one.
  for (auto& c : cases) {
    int* all[] = {&back, &front, &labelled, &under, &over};
    for (int* a : all) *a = 0;
    ui.Tap(ui.ScreenOfCanvasPoint(c.canvasPoint));
    for (int* a : all) EXPECT_EQ(*a, a == c.counter ? 1 : 0) << c.canvasPoint.x << "," << c.canvasPoint.y;
  }
  auto hit = ui.scene.Service<UIEvents>().Raycast(ui.ScreenOfCanvasPoint({0, -400}));
  ASSERT_NE(hit.graphic, nullptr);
  EXPECT_EQ(hit.graphic->node(), overNode);
  EXPECT_EQ(ui.scene.Service<UIEvents>().Raycast(ui.ScreenOfCanvasPoint({0, 800})).graphic, nullptr);
}

TEST(UIHitTest, TurnedAndScaledRectsAreHitWhereTheyShow) {
  UiScene ui;
  Node* holder = ui.AddImage("holder", nullptr, {0, 0}, {10, 10});
  holder->GetComponent<Image>()->raycastTarget = false;
  holder->SetLocalScale({1.5f, 1.5f, 1});
  int clicks = 0;
  // A diamond: its corners reach 150 × √2 ≈ 212 canvas units along the axes.
  ui.AddButton("diamond", holder, {0, 0}, {200, 200}, &clicks)->SetLocalEulerAngles({0, 0, 45});
  ui.Frame();
  // The side is 200 × 1.5 = 300, so a point is inside while |x| + |y| is below about 212. (0, 200)
  // passes and (0, 220) does not; (140, 140) sums to 280 and misses, though an unturned square
  // reaching 150 each way would hold it. Without the scale the corners would reach only 141 and
  // (0, 200) would miss.
  struct Case {
    glm::vec2 canvasPoint;
    int clicks;
  } cases[] = {{{0, 0}, 1}, {{0, 200}, 1}, {{-200, 0}, 1}, {{140, 140}, 0}, {{0, 220}, 0}};
  for (auto& c : cases) {
    clicks = 0;
    ui.Tap(ui.ScreenOfCanvasPoint(c.canvasPoint));
    EXPECT_EQ(clicks, c.clicks) << c.canvasPoint.x << "," << c.canvasPoint.y;
  }
}

TEST(UIHitTest, InactiveNodesAndDisabledComponentsGetNothing) {
  struct Case {
    const char* what;
    std::function<void(UiScene&, Node* button)> change;
  } cases[] = {
      {"button node inactive", [](UiScene&, Node* b) { b->SetActive(false); }},
      {"parent inactive", [](UiScene&, Node* b) { b->parent()->SetActive(false); }},
      {"button disabled", [](UiScene&, Node* b) { b->GetComponent<Button>()->SetEnabled(false); }},
      {"image disabled", [](UiScene&, Node* b) { b->GetComponent<Image>()->SetEnabled(false); }},
      {"image not a raycast target", [](UiScene&, Node* b) { b->GetComponent<Image>()->raycastTarget = false; }},
      {"canvas disabled", [](UiScene& ui, Node*) { ui.canvas->SetEnabled(false); }},
      {"trigger disabled", [](UiScene&, Node* b) { b->GetComponent<EventTrigger>()->SetEnabled(false); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    UiScene ui;
    Node* page = ui.AddImage("game page", nullptr, {0, 0}, {1080, 1920});
    page->GetComponent<Image>()->raycastTarget = false;
    int clicks = 0;
    Node* b = ui.AddButton("b", page, {0, 0}, {200, 200}, &clicks);
    std::vector<std::string> events;
    auto* trigger = b->AddComponent<EventTrigger>();
    trigger->Add(EventKind::PointerDown, [&](const PointerEvent&) { events.push_back("down"); });
    trigger->Add(EventKind::PointerEnter, [&](const PointerEvent&) { events.push_back("enter"); });
    ui.Frame();
    c.change(ui, b);
    ui.Tap(kCentre);
    // These rows are recognised by their text, so renaming one means changing it here too. A
    // disabled button leaves the trigger working and a disabled trigger leaves the button working;
    // in the other five rows neither may see anything.
    bool triggerOnly = std::string(c.what) == "button disabled";
    bool buttonOnly = std::string(c.what) == "trigger disabled";
    EXPECT_EQ(clicks, buttonOnly ? 1 : 0);
    EXPECT_EQ(events.empty(), !triggerOnly);
  }
  // Hidden while held: no up and no click reach it, and it is not stuck as pressed.
  UiScene ui;
  int clicks = 0;
  Node* b = ui.AddButton("b", nullptr, {0, 0}, {200, 200}, &clicks);
  int ups = 0;
  b->AddComponent<EventTrigger>()->Add(EventKind::PointerUp, [&](const PointerEvent&) { ++ups; });
  ui.Frame();
  ui.Press(kCentre);
  // The release happens while the node is hidden, and the node is shown again before the next
  // frame, so a press remembered past the release would show up as a late up or click.
  b->SetActive(false);
  ui.Release();
  b->SetActive(true);
  ui.Frame();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(ups, 0);
  ui.Tap(kCentre);
  EXPECT_EQ(clicks, 1);
}

TEST(UIEventTrigger, EntriesRunInListOrderForTheirKind) {
  UiScene ui;
  Node* n = ui.AddImage("knob", nullptr, {0, 0}, {200, 200});
  auto* trigger = n->AddComponent<EventTrigger>();
  std::vector<std::string> log;
  bool pressed = false;
  trigger->Add(EventKind::PointerDown, [&](const PointerEvent& e) {
    log.push_back("press");
    pressed = true;
    EXPECT_EQ(e.target, n);
    EXPECT_EQ(e.pressed, n);
  });
  trigger->Add(EventKind::PointerUp, [&](const PointerEvent&) {
    log.push_back("up");
    pressed = false;
  });
  trigger->Add(EventKind::PointerDown, [&](const PointerEvent&) {
    log.push_back("press 2");
    // Appended while delivering: runs from the next pointer-down on.
    trigger->Add(EventKind::PointerDown, [&](const PointerEvent&) { log.push_back("late"); });
  });
  trigger->Add(EventKind::PointerClick, [&](const PointerEvent&) { log.push_back("click"); });
  ui.Frame();
  ui.Press(kCentre);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(log, (std::vector<std::string>{"press", "press 2"}));
  ui.Frame();
  EXPECT_TRUE(pressed) << "held over several frames";
  ui.Release();
  EXPECT_FALSE(pressed);
  EXPECT_EQ(log, (std::vector<std::string>{"press", "press 2", "up", "click"}));
  // This press runs both original entries and then the one that the first press appended. By the
  // same rule the entry appended during this press waits for another one.
  ui.Press(kCentre);
  EXPECT_EQ(log.back(), "late");
  // A copy starts without the entries that captured the original.
  Node* copy = ui.scene.Clone(n, ui.canvasNode);
  EXPECT_TRUE(copy->GetComponent<EventTrigger>()->entries.empty());
}

TEST(UIEventTrigger, EnterAndExitFollowTheHoveringPointer) {
  UiScene ui;
  std::vector<std::string> log;
  for (auto [name, x] : {std::pair{"a", -300.0f}, std::pair{"b", 300.0f}}) {
    Node* n = ui.AddImage(name, nullptr, {x, 0}, {200, 200});
    auto* t = n->AddComponent<EventTrigger>();
    std::string s = name;
    t->Add(EventKind::PointerEnter, [&log, s](const PointerEvent&) { log.push_back("enter " + s); });
    t->Add(EventKind::PointerExit, [&log, s](const PointerEvent&) { log.push_back("exit " + s); });
  }
  ui.Frame();
  // The second point moves within a and must not enter it again; the third jumps from a to b, so
  // a's exit comes before b's enter; the last lies in the gap between them and brings only an
  // exit.
  for (glm::vec2 p : {glm::vec2(-300, 0), glm::vec2(-290, 10), glm::vec2(300, 0), glm::vec2(0, 0)}) {
    ui.input.HoverTo(ui.ScreenOfCanvasPoint(p));
    ui.Frame();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"enter a", "exit a", "enter b", "exit b"}));
}

TEST(UIDrag, BeginsPastTheThresholdMovesWithThePointerAndEndsOnRelease) {
  UiScene ui;
  Node* panel = ui.AddImage("panel", nullptr, {0, 0}, {600, 600});
  auto* rec = panel->AddComponent<DragRecorder>();
  ui.Frame();
  auto& events = ui.scene.Service<UIEvents>();
  ui.Press(kCentre);
  ui.MoveTo(kCentre + glm::vec2(6, 0));
  EXPECT_TRUE(rec->log.empty()) << "within the threshold a press is still a tap";
  EXPECT_EQ(events.dragged(), nullptr);
  // This one move gives both the begin and the first drag. The begin carries a zero delta, and the
  // drag counts from the last pointer position, not from the press: 16 - 6 = 10 pixels.
  ui.MoveTo(kCentre + glm::vec2(16, 0));
  EXPECT_EQ(events.dragged(), panel);
  ui.Frame();  // held still: no drag event
  ui.MoveTo(kCentre + glm::vec2(16, -20));
  // Off the panel the drag still belongs to it.
  ui.MoveTo(kCentre + glm::vec2(16, -400));
  ui.Release();
  ui.Frame();
  EXPECT_EQ(rec->log, (std::vector<std::string>{"begin", "drag", "drag", "drag", "end"}));
  ASSERT_EQ(rec->deltas.size(), 5u);
  EXPECT_EQ(rec->deltas[0], glm::vec2(0));
  EXPECT_EQ(rec->deltas[1], glm::vec2(10, 0));
  EXPECT_EQ(rec->deltas[2], glm::vec2(0, -20));
  EXPECT_EQ(rec->deltas[3], glm::vec2(0, -380));
  EXPECT_TRUE(rec->allHadCamera);
  EXPECT_EQ(events.dragged(), nullptr);
}

TEST(UIDrag, ADraggedNodeKeepsTheGrabPointUnderTheFingerAndStaysWhereDropped) {
  UiScene ui;
  Node* holder = ui.AddImage("holder", nullptr, {-200, 100}, {400, 400});
  holder->AddComponent<FollowFinger>();
  // Grabbed off-centre: 100 canvas units right of and 50 above its middle.
  ui.Frame();
  glm::vec2 grab = ui.ScreenOfCanvasPoint({-100, 150});
  ui.Press(grab);
  // The first step already passes the threshold. FollowFinger takes its offset from the begin
  // event, so the first check holds only if that event gives the position before the move, here
  // the press point; with the moved position the node would trail by 20 pixels.
  for (glm::vec2 step : {glm::vec2(20, 0), glm::vec2(60, 40), glm::vec2(100, 150)}) {
    ui.MoveTo(grab + step);
    glm::vec2 middle = ui.ScreenOf(holder);
    EXPECT_NEAR(glm::distance(grab + step - middle, glm::vec2(50, 25)), 0, 0.05) << step.x;
  }
  ui.Release();
  glm::vec2 dropped = ui.ScreenOf(holder);
  for (int i = 0; i < 3; ++i) ui.Frame();
  EXPECT_NEAR(glm::distance(ui.ScreenOf(holder), dropped), 0, 1e-3) << "the layout keeps a moved node in place";
  EXPECT_NEAR(glm::distance(dropped, grab + glm::vec2(100, 150) - glm::vec2(50, 25)), 0, 0.05);
}

TEST(UIDrag, ADragTakenByAnotherNodeEndsThePressWithoutAClick) {
  UiScene ui;
  Node* panel = ui.AddImage("panel", nullptr, {0, 0}, {800, 800});
  auto* rec = panel->AddComponent<DragRecorder>();
  int clicks = 0;
  Node* button = ui.AddButton("b", panel, {0, 0}, {300, 300}, &clicks);
  // Pointer entries alone do not take drags away from the panel.
  std::vector<std::string> log;
  auto* trigger = button->AddComponent<EventTrigger>();
  trigger->Add(EventKind::PointerDown, [&](const PointerEvent&) { log.push_back("down"); });
  trigger->Add(EventKind::PointerUp, [&](const PointerEvent&) { log.push_back("up"); });
  ui.Frame();
  ui.Press(kCentre);
  // 30 pixels pass the threshold. The button has no drag handler, so the drag goes to its parent,
  // the panel, and the button's trigger gets its up at once instead of at the release.
  ui.MoveTo(kCentre + glm::vec2(30, 0));
  EXPECT_EQ(log, (std::vector<std::string>{"down", "up"})) << "the press ends when the drag begins";
  ui.MoveTo(kCentre);
  ui.Release();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(rec->log, (std::vector<std::string>{"begin", "drag", "drag", "end"}));
  // Once the trigger asks for drags itself, it takes them and the panel gets none.
  trigger->Add(EventKind::BeginDrag, [&](const PointerEvent&) { log.push_back("begin"); });
  // Now press and drag belong to the same node, so the press is not cut short and up comes with
  // the release, after begin. The recorder stays at the four entries of the first drag.
  ui.Press(kCentre);
  ui.MoveTo(kCentre + glm::vec2(30, 0));
  ui.Release();
  EXPECT_EQ(log, (std::vector<std::string>{"down", "up", "down", "begin", "up"}));
  EXPECT_EQ(rec->log.size(), 4u);
}

TEST(UIDelivery, ListenersMayDestroyDeactivateOrCreateNodes) {
  struct Case {
    const char* what;
    std::function<void(UiScene&, Node* button)> action;
  } cases[] = {
      {"destroy the button", [](UiScene& ui, Node* b) { ui.scene.Destroy(b); }},
      {"destroy its parent", [](UiScene& ui, Node* b) { ui.scene.Destroy(b->parent()); }},
      {"destroy the canvas", [](UiScene& ui, Node*) { ui.scene.Destroy(ui.canvasNode); }},
      {"hide its page", [](UiScene&, Node* b) { b->parent()->SetActive(false); }},
      {"add handlers to the button", [](UiScene&, Node* b) {
         // Fifty additions make the node's set of components grow while an event is still being
         // delivered to it.
         for (int i = 0; i < 50; ++i) b->AddComponent<EventTrigger>();
       }},
      {"add buttons", [](UiScene& ui, Node* b) {
         // The new buttons have the first one's place and size and come later, so they lie over it
         // for the rest of the input.
         for (int i = 0; i < 50; ++i) ui.AddButton("more", b->parent(), {0, 0}, {200, 200});
       }},
  };
  for (EventKind when : {EventKind::PointerDown, EventKind::PointerUp, EventKind::PointerClick}) {
    for (auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at event " + std::to_string(int(when)));
      UiScene ui;
      Node* page = ui.AddImage("game page", nullptr, {0, 0}, {1080, 1920});
      int clicks = 0, later = 0;
      Node* b = ui.AddButton("b", page, {0, 0}, {200, 200}, &clicks);
      // Lets the button itself take the drag, so with the action at pointer-down the 40 pixel move
      // below comes when the node that would be dragged may be gone.
      b->AddComponent<DragRecorder>();
      auto* trigger = b->AddComponent<EventTrigger>();
      trigger->Add(when, [&, b](const PointerEvent&) { c.action(ui, b); });
      trigger->Add(when, [&](const PointerEvent&) { ++later; });
      ui.Frame();
      ui.Press(kCentre);
      ui.MoveTo(kCentre + glm::vec2(40, 0));
      ui.MoveTo(kCentre);
      ui.Release();
      ui.Frame();
      ui.Tap(kCentre);
      // True for names that start with destroy, as rfind from position 0 can match only there; a
      // new row that frees the trigger must be named the same way. Hiding the page does not count:
      // the trigger still lives and runs its later entry.
      bool gone = std::string(c.what).rfind("destroy", 0) == 0;
      // The trigger's later entry runs only while the trigger lives.
      EXPECT_EQ(later > 0, !gone);
    }
  }
  // A click listener that destroys its button stops the button's remaining listeners.
  UiScene ui;
  Node* b = ui.AddButton("b", nullptr, {0, 0}, {200, 200});
  int second = 0;
  b->GetComponent<Button>()->onClick.AddListener([&](Node* n) { ui.scene.Destroy(n); });
  b->GetComponent<Button>()->onClick.AddListener([&](Node*) { ++second; });
  ui.Frame();
  ui.Tap(kCentre);
  ui.Tap(kCentre);
  EXPECT_EQ(second, 0);
}

}  // namespace
}  // namespace rp
