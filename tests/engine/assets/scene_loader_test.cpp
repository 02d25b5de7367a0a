/*
 * Loads small JSON scenes and checks the resulting node tree, component fields and references, or
 * the exact start of the error. Two test components supply the fields: their Reflect methods tie
 * JSON keys to members, and the fixture registers both types before each test so that the loader
 * can create them by name. Most tests pass parsed JSON straight to the loader; the last goes
 * through a file on disk, where opening and parsing can fail too.
 */
#include "engine/assets/scene_loader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace rp {
namespace {

// One field of each kind the loader must fill: plain values, a vector, lists, and handles to nodes
// and to a component. It also records in OnCreate what was already in place, which the tests read
// back afterwards.
struct Widget : ComponentT<Widget> {
  static constexpr const char* kTypeName = "Widget";
  int count = 0;
  float speed = 1;
  std::string label;
  glm::vec3 offset{0};
  std::vector<Color> colors;
  Handle<Node> target;
  Handle<Widget> peer;
  // Starts at -1, a value that neither the default count of 0 nor the test's 4 can produce, so a
  // skipped OnCreate would show.
  std::vector<Handle<Node>> others;
  // What OnCreate saw: fields must already be set and references resolved.
  int countAtCreate = -1;
  bool peerAtCreate = false;
  void OnCreate() override {
    countAtCreate = count;
    peerAtCreate = static_cast<bool>(peer);
  }
  // The strings are the keys a scene file must use; a key not visited here is reported as an
  // unknown field.
  void Reflect(FieldVisitor& v) override {
    v("count", count);
    v("speed", speed);
    v("label", label);
    v("offset", offset);
    v("colors", colors);
    v("target", target);
    v("peer", peer);
    v("others", others);
  }
};

enum class Shade { Light, Dim, Dark };
std::span<const EnumName> EnumNames(Shade) {
  // Static, because the returned span only points at the table and must stay valid after the call.
  static constexpr EnumName names[] = {{static_cast<int>(Shade::Light), "light"},
                                       {static_cast<int>(Shade::Dim), "dim"},
                                       {static_cast<int>(Shade::Dark), "dark"}};
  return names;
}

struct Lamp : ComponentT<Lamp> {
  static constexpr const char* kTypeName = "Lamp";
  // The default is neither the first enumerator nor a name used in the test's JSON, so a field
  // left alone can be told from one set to zero or to a listed name.
  Shade shade = Shade::Dim;
  void Reflect(FieldVisitor& v) override { v("shade", shade); }
};

class SceneLoaderTest : public ::testing::Test {
 protected:
  Scene scene;
  ComponentRegistry registry;
  void SetUp() override {
    registry.Register<Widget>();
    registry.Register<Lamp>();
  }
  // The last argument is only the name that errors begin with; no such file is opened. Text that
  // is not valid JSON would throw in parse before reaching the loader.
  Result<void> Load(const std::string& text) { return LoadSceneJson(scene, nlohmann::json::parse(text), registry, "test.json"); }
};

TEST_F(SceneLoaderTest, BuildsNodesComponentsFieldsAndReferences) {
  // Node a refers to /b and /b/c, which come later in the text, so references can only be resolved
  // once the whole tree exists. "peer" names a node but fills a Widget handle, with the component
  // found on that node.
  auto r = Load(R"({"nodes": [
    {"name": "a", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2], "layer": 11,
     "components": [{"type": "Widget", "count": 4, "speed": 0.5, "label": "hi", "offset": [1, 0, 0],
                     "colors": [[1, 0, 0, 1], [0, 1, 0, 1]],
                     "target": "/b/c", "peer": "/b", "others": ["/a", "/b/c"]}]},
    {"name": "b", "active": false, "components": [{"type": "Widget", "enabled": false}],
     "children": [{"name": "c"}]}]})");
  ASSERT_TRUE(r.ok()) << r.error();
  Node* a = scene.FindByPath("/a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->layer(), 11);
  EXPECT_EQ(a->localPosition(), glm::vec3(1, 2, 3));
  // A turn of 90 degrees about y carries forward (+z) to right (+x), which shows that the rotation
  // is read in degrees.
  EXPECT_NEAR(glm::distance(a->forward(), axis::right), 0, 1e-5);
  auto* w = a->GetComponent<Widget>();
  EXPECT_EQ(w->count, 4);
  EXPECT_EQ(w->label, "hi");
  EXPECT_EQ(w->colors.size(), 2u);
  EXPECT_EQ(w->target.get(), scene.FindByPath("/b/c"));
  EXPECT_EQ(w->peer.get(), scene.FindByPath("/b")->GetComponent<Widget>());
  ASSERT_EQ(w->others.size(), 2u);
  EXPECT_EQ(w->others[0].get(), a);
  EXPECT_EQ(w->countAtCreate, 4);
  EXPECT_TRUE(w->peerAtCreate);
  EXPECT_FALSE(scene.FindByPath("/b")->activeSelf());
  EXPECT_FALSE(scene.FindByPath("/b")->GetComponent<Widget>()->enabled());
}

TEST_F(SceneLoaderTest, CopyOfStartsFromAnEarlierNodeAndOverridesItsKeys) {
  // The copy gives only its name and position, so the Widget with count 2 and the child "lock"
  // must come from /cell. Its x of 5 replaces the 0 it started from.
  auto r = Load(R"({"nodes": [
    {"name": "cell", "position": [0, 1, 0], "components": [{"type": "Widget", "count": 2}], "children": [{"name": "lock"}]},
    {"copyOf": "/cell", "name": "cell2", "position": [5, 1, 0]}]})");
  ASSERT_TRUE(r.ok()) << r.error();
  Node* c2 = scene.FindByPath("/cell2");
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(c2->localPosition(), glm::vec3(5, 1, 0));
  EXPECT_EQ(c2->GetComponent<Widget>()->count, 2);
  EXPECT_NE(scene.FindByPath("/cell2/lock"), nullptr);
}

TEST_F(SceneLoaderTest, EnumFieldsReadTheNamesTheirTableGives) {
  auto r = Load(R"({"nodes": [{"name": "a", "components": [{"type": "Lamp", "shade": "dark"}]},
                              {"name": "b", "components": [{"type": "Lamp", "shade": "light"}]},
                              {"name": "c", "components": [{"type": "Lamp"}]}]})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(scene.FindByPath("/a")->GetComponent<Lamp>()->shade, Shade::Dark);
  EXPECT_EQ(scene.FindByPath("/b")->GetComponent<Lamp>()->shade, Shade::Light);
  EXPECT_EQ(scene.FindByPath("/c")->GetComponent<Lamp>()->shade, Shade::Dim) << "an absent field keeps its default";
}

TEST_F(SceneLoaderTest, ErrorsNameTheFileTheNodeAndTheField) {
  struct Case {
    const char* json;
    const char* expected;
  };
  // Each expected text is only a prefix, so messages may go on with details, as after "field
  // 'count': ", where the reason is left open. A bad copyOf is reported under "/?" even though
  // that node has a name.
  for (Case c : {
           Case{R"({"nodes": [{"name": "a", "components": [{"type": "Nope"}]}]})", "test.json: node /a: unknown component type 'Nope'"},
           Case{R"({"nodes": [{"name": "a", "components": [{"type": "Widget", "cuont": 1}]}]})",
                "test.json: node /a: component Widget: unknown field 'cuont'"},
           Case{R"({"nodes": [{"name": "a", "children": [{"name": "b", "components": [{"type": "Widget", "count": "x"}]}]}]})",
                "test.json: node /a/b: component Widget: field 'count': "},
           Case{R"({"nodes": [{"name": "a", "components": [{"type": "Widget", "target": "/missing"}]}]})",
                "test.json: node /a: component Widget: field 'target': no node at '/missing'"},
           Case{R"({"nodes": [{"name": "a", "components": [{"type": "Widget", "peer": "/a/b"}], "children": [{"name": "b"}]}]})",
                "test.json: node /a: component Widget: field 'peer': node '/a/b' has no component"},
           Case{R"({"nodes": [{"name": "a", "colour": 1}]})", "test.json: node /a: unknown field 'colour'"},
           Case{R"({"nodes": [{"name": "a", "layer": 40}]})", "test.json: node /a: field 'layer': expected a whole number from 0 to 31, not 40"},
           Case{R"({"nodes": [{"name": "a", "position": [1, 2]}]})", "test.json: node /a: bad placement value"},
           Case{R"({"nodes": [{"copyOf": "/later", "name": "x"}, {"name": "later"}]})", "test.json: node /?: field 'copyOf': no earlier node"},
           Case{R"({"nodes": {}})", "test.json: the file must be an object"},
       }) {
    // A fresh scene for each case, so nodes left by a failed load cannot satisfy a path in the
    // next one.
    Scene s;
    auto r = LoadSceneJson(s, nlohmann::json::parse(c.json), registry, "test.json");
    ASSERT_FALSE(r.ok()) << c.json;
    // rfind with position 0 can match only at the start, so 0 means the error begins with the
    // expected text.
    EXPECT_EQ(r.error().rfind(c.expected, 0), 0u) << "got: " << r.error();
  }
}

TEST_F(SceneLoaderTest, MalformedOrMissingFilesAreErrorsNamingTheFile) {
  rp::testing::TempDir dir;
  auto path = dir.Path() / "broken.json";
  // The temporary stream closes at the end of the statement, so the cut-off JSON is on disk before
  // the load opens it.
  std::ofstream(path) << R"({"nodes": [ {"name": )";
  auto r = LoadSceneFile(scene, path, registry);
  ASSERT_FALSE(r.ok());
  // The error starts with the bare file name, not the temporary folder's path.
  EXPECT_EQ(r.error().rfind("broken.json: malformed JSON", 0), 0u) << r.error();
  auto missing = LoadSceneFile(scene, dir.Path() / "nothing.json", registry);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().rfind("nothing.json: cannot open", 0), 0u) << missing.error();
}

}  // namespace
}  // namespace rp
