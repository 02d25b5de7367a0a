/*
 * Builds hoops by cloning skin templates found in the scene and keeps them in one shared pool. The
 * first Create or Reset looks up the templates and borrows the Game component's colour and texture
 * lists; later calls reuse them until ResetStatics. Reset clears the hoops but keeps the templates
 * and lists.
 */
#include "game/core/hoop.h"

#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"
#include "game/core/game.h"
#include "game/core/hoop_symbol.h"
#include "game/geometry/rounded_cube.h"
#include "game/progress/scene_names.h"

namespace game {

std::vector<HoopRef> Hoop::pool;
std::vector<rp::Handle<rp::Node>> Hoop::templates;
const std::vector<rp::Color>* Hoop::hoopColorValues = nullptr;
const std::vector<std::string>* Hoop::hoopTextureValues = nullptr;
bool Hoop::initialized = false;

const char* const Hoop::kTemplateNames[9] = {"hoop",       "hoop_sphere", "hoop_pop",  "hoop_hoop", "hoop_skull",
                                             "hoop_spike", "hoop_boxes",  "hoop_tack", "hoop_smile"};

void Hoop::EnsureInitialized() {
  if (initialized) return;
  initialized = true;
  rp::Scene& scene = *rp::Scene::Current();
  pool.clear();
  templates.clear();
  // A name the scene lacks still takes a place, so skinIndex keeps matching kTemplateNames: 4 is
  // hoop_skull.
  for (const char* name : kTemplateNames) templates.emplace_back(scene.Find(name));
  for (auto& t : templates)
    if (t)
      if (auto* cube = t->GetComponent<RoundedCube>()) cube->Generate(-1, true);
  Game* game = scene.Find(names::nodes::kGame)->GetComponent<Game>();
  hoopColorValues = &game->hoopColorValues;
  hoopTextureValues = &game->hoopTextureValues;
}

// Destroys no node. The list pointers are borrowed, so they must not outlive the Game component
// they point into.
void Hoop::ResetStatics() {
  pool.clear();
  templates.clear();
  hoopColorValues = nullptr;
  hoopTextureValues = nullptr;
  initialized = false;
}

HoopRef Hoop::Create(BallColor c, int skinIndex) {
  EnsureInitialized();
  auto hoop = std::make_shared<Hoop>();
  pool.push_back(hoop);
  rp::Scene& scene = *rp::Scene::Current();
  rp::Node* node = scene.Clone(templates.at(static_cast<size_t>(skinIndex)).get());
  hoop->go = node;
  hoop->color = c;
  hoop->startingPointPosition = {0, 0, 0};
  node->SetLocalEulerAngles({0, 360.0f * scene.random().Value(), 0});
  // Null is -1, which as size_t lies past the list's end, so at() throws: a hoop needs a real
  // colour.
  Paint(node, hoopColorValues->at(static_cast<size_t>(c)));
  AddSymbol(*hoop);
  return hoop;
}

void Hoop::Paint(rp::Node* model, rp::Color c) {
  for (rp::MeshRenderer* r : model->GetComponentsInChildren<rp::MeshRenderer>(false)) {
    if (r->node()->name() == "no") continue;
    auto m = r->material();
    m->color = c;
    r->SetMaterials({m, m, m});
  }
}

void Hoop::Reset() {
  EnsureInitialized();
  rp::Scene* scene = rp::Scene::Current();
  for (auto& h : pool) {
    if (h->go) scene->Destroy(h->go.get());
    // A flight's callbacks may still hold this hoop after the pool lets it go.
    h->originPost.reset();
  }
  pool.clear();
}

}  // namespace game
