/*
 * Tests a scene for the nodes, components and layers the game depends on, and answers with success
 * or the first failure found. The helpers search the whole tree or one node's children. The main
 * check uses them to go from the Game node through the canvas, the camera and the templates to the
 * confetti, each step relying on pointers the earlier ones proved. The second check is separate:
 * it asks only what one way of running needs, so passing one says nothing about the other.
 */
#include "game/core/scene_contract.h"

#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/core/game.h"
#include "game/core/hoop.h"
#include "game/geometry/rounded_cube.h"

namespace game {

namespace {

// Visits the node itself, then its descendants, parents before children. Activity is not tested,
// so switched-off nodes are visited too; a caller that cares must ask. The visitor cannot stop the
// walk, and must leave its node alive because the children are read after it returns.
void Walk(rp::Node* node, const std::function<void(rp::Node*)>& visit) {
  // An explicit stack: the loader bounds the depth, but a walk should not lean on that.
  std::vector<rp::Node*> stack{node};
  while (!stack.empty()) {
    rp::Node* n = stack.back();
    stack.pop_back();
    visit(n);
    // Pushed last to first, so the first child is popped next: for children A and B, A's whole
    // subtree comes before B. This keeps matches in tree order, which makes element 1 of a result
    // the second one in the scene.
    for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) stack.push_back(*it);
  }
}

std::vector<rp::Node*> Named(rp::Scene& scene, const std::string& name) {
  std::vector<rp::Node*> found;
  for (rp::Node* root : scene.roots()) Walk(root, [&](rp::Node* n) {
      if (n->name() == name) found.push_back(n);
    });
  return found;
}

rp::Error At(const std::string& path, const std::string& what) { return rp::Error{"node " + path + ": " + what}; }

// The layers of the post's pick and drop boxes, which the move controller's rays test.
constexpr int kPickLayer = 10;
constexpr int kDropLayer = 12;

// Looks at direct children only and returns the first name met again: a, b, a gives "a". The set
// holds views into the nodes' own names, so no child may be renamed or removed during the loop.
std::optional<std::string> SameNamedChild(rp::Node* node) {
  std::set<std::string_view> seen;
  for (rp::Node* c : node->children())
    if (!seen.insert(c->name()).second) return std::string(c->name());
  return std::nullopt;
}

bool HasCamera(rp::Scene& scene) {
  bool found = false;
  for (rp::Node* root : scene.roots()) Walk(root, [&](rp::Node* n) {
      if (auto* cam = n->GetComponent<rp::Camera>(); cam && cam->enabled() && n->activeInHierarchy()) found = true;
    });
  return found;
}

// The one active node of that name, as the game's lookups find it.
rp::Result<rp::Node*> One(rp::Scene& scene, const std::string& name, const std::string& role) {
  // Counted before the active lookup, and with inactive nodes included: two nodes named "Canvas"
  // fail even when one is switched off, since switching it on later would make the lookup
  // ambiguous.
  auto all = Named(scene, name);
  if (all.size() > 1) return At(all[1]->Path(), "a second node named \"" + name + "\"; the " + role + " must be one node");
  rp::Node* active = scene.Find(name);
  if (!active) return rp::Error{"no active node named \"" + name + "\" (the " + role + ")"};
  return active;
}

}  // namespace

rp::Result<void> CheckSceneContract(rp::Scene& scene) {
  std::vector<rp::Node*> games;
  for (rp::Node* root : scene.roots()) Walk(root, [&](rp::Node* n) {
      if (n->GetComponent<Game>()) games.push_back(n);
    });
  // Both signs must be absent for the scene to pass as not the game's. A "Game" node without the
  // component, or the component on a node of another name, goes on and is reported below.
  if (games.empty() && Named(scene, "Game").empty()) return {};
  if (games.size() > 1) return At(games[1]->Path(), "a second Game component; the scene has one");
  auto gameNode = One(scene, "Game", "node that carries the Game component");
  if (!gameNode.ok()) return rp::Error{gameNode.error()};
  Game* game = gameNode.value()->GetComponent<Game>();
  if (!game) return At(gameNode.value()->Path(), "no Game component");
  if (game->hoopColorValues.size() < 12)
    return At(gameNode.value()->Path(), "component Game: field 'hoopColorValues': needs 12 colours, one per hoop colour, not " +
                                            std::to_string(game->hoopColorValues.size()));

  auto canvas = One(scene, "Canvas", "root of the UI");
  if (!canvas.ok()) return rp::Error{canvas.error()};
  for (const char* key : {"game", "ending", "settings", "store", "tutorial"}) {
    std::string page = std::string(key) + " page";
    bool found = false;
    // Pages hidden at load count as well, since the walk ignores activity. The "found ||" keeps an
    // earlier hit while the walk runs on.
    Walk(canvas.value(), [&](rp::Node* n) { found = found || (n->name() == page && n->GetComponent<rp::Image>()); });
    if (!found) return At(canvas.value()->Path(), "no page \"" + page + "\" (a node of that name with an Image)");
  }

  rp::Node* camera = scene.Find("Main Camera");
  if (!camera || !camera->GetComponent<rp::Camera>()) return rp::Error{"no active node \"Main Camera\" with a Camera"};

  rp::Node* post = scene.Find("post");
  if (!post) return rp::Error{"no active node named \"post\" (the post template)"};
  // Children are found by name: a second child of the same name would never be found.
  if (auto twice = SameNamedChild(post)) return At(post->Path(), "two children named \"" + *twice + "\"; the post template's children need names of their own");
  rp::Node* obj = post->FindChild("obj");
  if (!obj) return At(post->Path(), "the post template has no child \"obj\"");
  if (auto twice = SameNamedChild(obj)) return At(obj->Path(), "two children named \"" + *twice + "\"; the post template's children need names of their own");
  for (const char* body : {"vis", "phys"}) {
    rp::Node* n = obj->FindChild(body);
    if (!n) return At(obj->Path(), std::string("the post template has no child \"") + body + "\"");
    // Post::Create calls Generate on the RoundedCube of both bodies without a null test, so a
    // missing one would crash at the first post built.
    if (!n->GetComponent<RoundedCube>()) return At(n->Path(), "the post template's body needs a RoundedCube component");
  }
  // Touches find a post through a ray against its pick box and drop onto its drop box, each on
  // its own layer; a box on another layer is a post that can never be picked or dropped on.
  if (rp::Node* box = post->FindChild("box")) {
    // Reached only when the template has a "box"; Post::Create adds neither collider without one,
    // so such a template passes here.
    if (box->layer() != kPickLayer)
      return At(box->Path(), "the post's pick box must be on layer " + std::to_string(kPickLayer) + ", not " + std::to_string(box->layer()));
    rp::Node* box2 = post->FindChild("box2");
    if (!box2) return At(post->Path(), "the post template has a \"box\" but no \"box2\" to drop hoops on");
    if (box2->layer() != kDropLayer)
      return At(box2->Path(), "the post's drop box must be on layer " + std::to_string(kDropLayer) + ", not " + std::to_string(box2->layer()));
  }

  for (const char* name : Hoop::kTemplateNames)
    if (!scene.Find(name)) return rp::Error{std::string("no active node named \"") + name + "\" (a hoop template)"};

  // The buttons a level cannot be left without: the tutorial's, which frees the board, and the
  // ending's, which starts the next level.
  for (const char* name : {"tutorial", "nextlevel"}) {
    bool found = false;
    Walk(canvas.value(), [&](rp::Node* n) { found = found || (n->name() == name && n->GetComponent<rp::Button>()); });
    if (!found) return At(canvas.value()->Path(), std::string("no button \"") + name + "\" (a node of that name with a Button)");
  }

  rp::Node* confettis = scene.Find("confettis");
  if (!confettis) return rp::Error{"no active node named \"confettis\" (the confetti emitters)"};
  for (const char* child : {"c0", "c1", "c2"})
    if (!confettis->FindChild(child)) return At(confettis->Path(), std::string("no confetti emitter \"") + child + "\"");
  return {};
}

rp::Result<void> CheckSceneFor(rp::Scene& scene, SceneUse use) {
  if (use == SceneUse::Window) {
    if (!HasCamera(scene)) return rp::Error{"the window draws through a camera, and the scene has no active node with a Camera"};
    return {};
  }
  rp::Node* node = scene.Find("Game");
  // Any use other than Window ends here.
  if (node && node->GetComponent<Game>()) return {};
  // Window has already returned, so the last arm stands for Headless alone.
  const char* who = use == SceneUse::Autoplay  ? "--autoplay plays the game"
                    : use == SceneUse::Visit     ? "--visit starts levels and presses the game's buttons"
                    : use == SceneUse::DumpBoard ? "--dump-board reports the game's board"
                                                 : "a headless run plays the game";
  return rp::Error{std::string(who) + ", and the scene has no active node \"Game\" with a Game component" +
                   (use == SceneUse::Headless || use == SceneUse::Autoplay ? " (a scene of another kind is shown in the window)" : "")};
}

}  // namespace game
