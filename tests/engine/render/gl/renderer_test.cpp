// The GL renderer in a real (hidden) window under a private Xvfb, read back pixel by pixel.
#include "engine/render/gl/renderer.h"
#include "engine/render/gl/png_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/platform/desktop.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/primitives.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "support/xvfb.h"
#include "tests/support/temp_dir.h"

namespace rp::gl {
namespace {

// Serves as window size, Screen size and row stride of the pixels read back, so the three must
// stay equal for At to find the right pixel.
constexpr glm::ivec2 kScreen{270, 480};
const Color kBackground{0, 0, 0, 1};

std::shared_ptr<Material> Mat(Color c, float gloss = 0) {
  auto m = std::make_shared<Material>();
  m->color = c;
  m->glossiness = gloss;
  return m;
}

// The window and renderer are made once for the suite, while the scene, camera and pixels are new
// for every test. What a test gives the shared renderer can therefore outlast it, but its nodes
// cannot.
class RendererTest : public ::testing::Test {
 protected:
  // A failed ASSERT only returns from this function and leaves renderer_ null, which SetUp then
  // reports for each test. The display has to run before the window can open on it.
  static void SetUpTestSuite() {
    xvfb_ = new rp::testing::Xvfb();
    ASSERT_TRUE(xvfb_->ok()) << "Xvfb did not start";
    WindowDef def;
    def.size = kScreen;
    def.visible = false;
    def.vsync = false;
    auto w = DesktopWindow::Open(def);
    ASSERT_TRUE(w.ok()) << w.error();
    // Ownership passes to the static raw pointers here and is given up in TearDownTestSuite.
    window_ = w.value().release();
    std::filesystem::path art = RINGPEG_TEST_ART_DIR;
    auto r = Renderer::Create({art, art / "font.ttf"});
    ASSERT_TRUE(r.ok()) << r.error();
    renderer_ = r.value().release();
  }
  // Deletes in reverse order of creation, since the renderer's GL objects need the window's
  // context and the window needs the display. After a failed setup the pointers may be null, for
  // which delete does nothing.
  static void TearDownTestSuite() {
    delete renderer_;
    delete window_;
    delete xvfb_;
  }

  void SetUp() override {
    ASSERT_NE(renderer_, nullptr);
    scene_.Service<Screen>().SetSize(glm::vec2(kScreen));
    Node* cam = scene_.CreateNode("camera");
    cam->SetLocalPosition({0, 0, -10});
    camera_ = cam->AddComponent<Camera>();
    camera_->backgroundColor = kBackground;
  }

  // The position is relative to the parent, or to the world without one. The mesh is shared, so a
  // caller that keeps its pointer can still change what the node draws.
  Node* MeshNode(const char* name, std::shared_ptr<Mesh> mesh, std::vector<std::shared_ptr<Material>> mats, glm::vec3 at,
                 Node* parent = nullptr) {
    Node* n = scene_.CreateNode(name, parent);
    n->SetLocalPosition(at);
    n->AddComponent<MeshFilter>()->mesh = std::move(mesh);
    n->AddComponent<MeshRenderer>()->SetMaterials(std::move(mats));
    return n;
  }

  // The canvas has to be a root node, because Draw looks for canvases to lay out among the scene's
  // roots only.
  Canvas* MakeCanvas() {
    Node* c = scene_.CreateNode("Canvas");
    Canvas* canvas = c->AddComponent<Canvas>();
    canvas->planeDistance = 5;
    return canvas;
  }

  // Position and size are in canvas units, not pixels: tests use widths such as 900 on a screen of
  // 270 pixels. Sample points therefore go through TransformPoint and the camera.
  Node* ImageNode(Node* parent, glm::vec2 pos, glm::vec2 size, Color color, std::string sprite = "") {
    Node* n = scene_.CreateNode("image", parent);
    auto* r = n->AddComponent<UIRect>();
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    auto* img = n->AddComponent<Image>();
    img->color = color;
    img->sprite = std::move(sprite);
    return n;
  }

  // Fills pixels_, so it must run before At or AtWorld. Layout comes first so that the renderer
  // finds the UI at its current places. A failed ASSERT in here ends only this helper, not the
  // calling test.
  void Draw() {
    for (auto* c : scene_.roots())
      if (auto* canvas = c->GetComponent<Canvas>()) canvas->UpdateLayout();
    renderer_->Draw(scene_, kScreen);
    glm::ivec2 size;
    pixels_ = renderer_->ReadPixels(size);
    ASSERT_EQ(size, kScreen);
  }

  // The colour at a screen pixel, origin bottom left.
  Color At(glm::vec2 screen) const {
    // A point off the screen reads the nearest edge pixel instead of memory outside the buffer.
    int x = std::clamp(int(screen.x), 0, kScreen.x - 1), y = std::clamp(int(screen.y), 0, kScreen.y - 1);
    // The rows read back start at the top while screen y starts at the bottom, so the row is
    // flipped: screen (0, 0) is row 479, at byte 479 * 270 * 4 = 517320.
    size_t i = (size_t(kScreen.y - 1 - y) * kScreen.x + x) * 4;
    // The alpha read back is ignored and replaced by full opacity, so tests compare only red,
    // green and blue.
    return Color(pixels_[i], pixels_[i + 1], pixels_[i + 2], 255) / 255.0f;
  }
  Color AtWorld(glm::vec3 p) const { return At(glm::vec2(camera_->WorldToScreenPoint(p))); }

  // Same hue as `want` (lighting scales it), well away from the black background.
  static void ExpectHue(Color got, Color want, const char* what) {
    glm::vec3 g(got), w(want);
    // Also keeps normalize below from dividing by zero when the pixel is pure black.
    ASSERT_GT(glm::length(g), 0.15f) << what << ": nothing drawn";
    // Compares directions, so brightness drops out: (0.5, 0, 0) against red gives 1 and passes,
    // while (0.5, 0.2, 0) gives about 0.93 and fails.
    float cos = glm::dot(glm::normalize(g), glm::normalize(w));
    EXPECT_GT(cos, 0.97f) << what << ": got " << g.r << " " << g.g << " " << g.b;
  }
  // Works only because kBackground is black. A length from 0.05 to 0.15 is neither background here
  // nor drawn for ExpectHue, so faint pixels fail both checks.
  static bool IsBackground(Color c) { return glm::length(glm::vec3(c)) < 0.05f; }

  static rp::testing::Xvfb* xvfb_;
  static DesktopWindow* window_;
  static Renderer* renderer_;
  Scene scene_;
  Camera* camera_ = nullptr;
  std::vector<uint8_t> pixels_;
};

rp::testing::Xvfb* RendererTest::xvfb_ = nullptr;
DesktopWindow* RendererTest::window_ = nullptr;
Renderer* RendererTest::renderer_ = nullptr;

TEST_F(RendererTest, MeshesFacingTheCameraShowTheirMaterialLitFromTheUpperLeft) {
  MeshNode("front", primitives::Quad({2, 2}), {Mat({1, 0, 0, 1})}, {-2, 2, 0});
  Node* away = MeshNode("away", primitives::Quad({2, 2}), {Mat({0, 1, 0, 1})}, {2, 2, 0});
  away->SetLocalEulerAngles({0, 180, 0});
  MeshNode("ball", primitives::Sphere(1.5f), {Mat({0.2f, 0.4f, 1, 1})}, {0, -2, 0});
  Draw();
  ExpectHue(AtWorld({-2, 2, 0}), {1, 0, 0, 1}, "quad facing the camera");
  // Clockwise front faces: a quad turned away is culled.
  EXPECT_TRUE(IsBackground(AtWorld({2, 2, 0}))) << "a back face was drawn";
  // The sphere's centre is at (0, -2, 0) and its radius is 1.5, so this is the point nearest the
  // camera.
  Color ball = AtWorld({0, -2, -1.5f});
  ExpectHue(ball, {0.2f, 0.4f, 1, 1}, "sphere");
  // The two points lie at mirrored offsets from the centre, (-0.8, 0.8, -1.1) and (0.8, -0.8,
  // -1.1). They are equally tilted towards the camera, so a difference in brightness comes from
  // the light's direction.
  Color upperLeft = AtWorld({-0.8f, -1.2f, -1.1f}), lowerRight = AtWorld({0.8f, -2.8f, -1.1f});
  EXPECT_GT(glm::length(glm::vec3(upperLeft)), glm::length(glm::vec3(lowerRight)) + 0.1f)
      << "the light should come from the upper left";
}

TEST_F(RendererTest, SlantedEdgesAreSmoothedAndFlatAreasKeepTheirColour) {
  // A large unlit-looking quad (no gloss, so one flat colour) turned so its edges run slanted.
  Node* n = MeshNode("slanted", primitives::Quad({6, 6}), {Mat({1, 0, 0, 1})}, {0, 0, 0});
  n->SetLocalEulerAngles({0, 0, 20});
  // A second renderer on the same window with its last option false, which turns the smoothing
  // off. It draws the same scene, so the two pictures differ only in their edges.
  auto r = Renderer::Create({RINGPEG_TEST_ART_DIR, std::filesystem::path(RINGPEG_TEST_ART_DIR) / "font.ttf", false});
  ASSERT_TRUE(r.ok()) << r.error();
  // Pixels between the quad's red and the black background, on rows that cross its edges.
  auto partial = [&](const std::vector<uint8_t>& px, uint8_t& flat) {
    int count = 0;
    // Covers rows 180 to 299, the 120 rows around the middle of the screen.
    for (int y = kScreen.y / 2 - 60; y < kScreen.y / 2 + 60; ++y)
      for (int x = 0; x < kScreen.x; ++x) {
        uint8_t red = px[(size_t(y) * kScreen.x + x) * 4];
        // Background red is near 0 and the quad's is above 200, so a value in between can only be
        // a blend of the two.
        if (red > 25 && red < 200) ++count;
      }
    // The middle pixel lies well inside the quad, away from its edges, and gives the flat colour
    // for comparison.
    flat = px[(size_t(kScreen.y / 2) * kScreen.x + kScreen.x / 2) * 4];
    return count;
  };
  glm::ivec2 size;
  uint8_t flatSharp = 0, flatSmooth = 0;
  r.value()->Draw(scene_, kScreen);
  int sharp = partial(r.value()->ReadPixels(size), flatSharp);
  r.value().reset();
  Draw();
  int smooth = partial(pixels_, flatSmooth);
  EXPECT_EQ(sharp, 0) << "without smoothing an edge pixel is either the quad or the background";
  // Two edges cross each of the 120 rows; most crossings get at least one blended pixel.
  EXPECT_GT(smooth, 150) << "the slanted edges were left stair-stepped";
  // The flat red must lie above the upper bound of 200 used in partial, or the quad's whole inside
  // would have been counted as blended.
  EXPECT_GT(flatSmooth, 200);
  EXPECT_EQ(flatSmooth, flatSharp) << "the inside of the quad changed colour";
}

TEST_F(RendererTest, SubmeshesTakeTheirMaterialSlotAndTheLastMaterialCoversTheRest) {
  // Three quads side by side, one per submesh, and two materials.
  auto mesh = std::make_shared<Mesh>();
  std::vector<glm::vec3> v, n;
  for (int i = 0; i < 3; ++i) {
    // The quads start at x -3, -1 and 1 and are 2 wide, so their centres are the points -2, 0 and
    // 2 sampled below.
    float x = -3 + 2.0f * i;
    // Lower left, upper left, upper right, lower right: clockwise as seen from the camera, which
    // makes these front faces. The other way round they would be culled.
    v.insert(v.end(), {{x, -1, 0}, {x, 1, 0}, {x + 2, 1, 0}, {x + 2, -1, 0}});
    n.insert(n.end(), 4, {0, 0, -1});
  }
  mesh->SetVertices(v);
  mesh->SetNormals(n);
  mesh->SetSubMeshCount(3);
  // Indices count through the whole vertex list, not from the start of a submesh: submesh 1 uses
  // 4, 5, 6 and 4, 6, 7.
  for (uint32_t i = 0; i < 3; ++i) mesh->SetIndices({4 * i, 4 * i + 1, 4 * i + 2, 4 * i, 4 * i + 2, 4 * i + 3}, int(i));
  Node* strip = MeshNode("strip", mesh, {Mat({1, 0, 0, 1}), Mat({0, 1, 0, 1})}, {0, 0, 0});
  Draw();
  ExpectHue(AtWorld({-2, 0, 0}), {1, 0, 0, 1}, "submesh 0");
  ExpectHue(AtWorld({0, 0, 0}), {0, 1, 0, 1}, "submesh 1");
  ExpectHue(AtWorld({2, 0, 0}), {0, 1, 0, 1}, "submesh 2 takes the last material");
  // Neighbouring submeshes under one material are drawn in one call.
  EXPECT_EQ(renderer_->stats().drawCalls, 2 + 1);  // and the pass that puts the frame on screen
  auto blue = Mat({0, 0, 1, 1});
  // Slots 0 and 2 hold the same blue material, but red stands between them. Only neighbours are
  // joined, so this takes three calls.
  strip->GetComponent<MeshRenderer>()->SetMaterials({blue, Mat({1, 0, 0, 1}), blue});
  Draw();
  ExpectHue(AtWorld({-2, 0, 0}), {0, 0, 1, 1}, "submesh 0, blue");
  ExpectHue(AtWorld({0, 0, 0}), {1, 0, 0, 1}, "submesh 1 between two of another material");
  ExpectHue(AtWorld({2, 0, 0}), {0, 0, 1, 1}, "submesh 2, blue again");
  EXPECT_EQ(renderer_->stats().drawCalls, 3 + 1);
  // With one material the three submeshes are all neighbours under it and join into a single call.
  strip->GetComponent<MeshRenderer>()->SetMaterials({blue});
  Draw();
  for (float x : {-2.0f, 0.0f, 2.0f}) ExpectHue(AtWorld({x, 0, 0}), {0, 0, 1, 1}, "one material for all three");
  EXPECT_EQ(renderer_->stats().drawCalls, 1 + 1);
}

// Meshes that share their mesh and texture are one draw, each still in its own colour, place and
// size, lit as its own turn and scale say; another mesh is a draw of its own.
TEST_F(RendererTest, MeshesSharingAMeshAreDrawnInOneCallEachInItsOwnColourAndPlace) {
  auto mesh = primitives::Quad({1, 1});
  const Color colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    Node* n = MeshNode("quad", mesh, {Mat(colours[i])}, {-3 + 2.0f * float(i), 0, 0});
    // Stretched and turned about its own facing axis: its normal still faces the camera.
    n->SetLocalScale({1.0f + 0.3f * float(i), 1, 1});
    n->SetLocalRotation(glm::angleAxis(glm::radians(20.0f * float(i)), glm::vec3(0, 0, 1)));
  }
  Draw();
  for (int i = 0; i < 4; ++i) ExpectHue(AtWorld({-3 + 2.0f * float(i), 0, 0}), colours[i], ("quad " + std::to_string(i)).c_str());
  EXPECT_EQ(renderer_->stats().meshes, 4);
  EXPECT_EQ(renderer_->stats().drawCalls, 1 + 1);
  MeshNode("other", primitives::Quad({1, 1}), {Mat({1, 0, 1, 1})}, {0, 2, 0});
  Draw();
  ExpectHue(AtWorld({0, 2, 0}), {1, 0, 1, 1}, "another mesh");
  EXPECT_EQ(renderer_->stats().drawCalls, 2 + 1);
}

TEST_F(RendererTest, ChangedMeshesAndMaterialsShowInTheNextFrame) {
  auto mesh = primitives::Quad({1, 1});
  Node* n = MeshNode("quad", mesh, {Mat({1, 0, 0, 1})}, {0, 0, 0});
  // This first frame makes the renderer take in the old vertices and colour; without it the second
  // frame could not show that changes are noticed.
  Draw();
  ExpectHue(AtWorld({0, 0, 0}), {1, 0, 0, 1}, "before");
  std::vector<glm::vec3> moved = mesh->vertices();
  // A shift of 3 takes the quad clear of the origin, so the old and new places cannot overlap.
  for (auto& p : moved) p.x += 3;
  mesh->SetVertices(moved);
  // The same mesh and material objects stay on the node and only their contents change, so the
  // renderer cannot rely on a new pointer to notice.
  n->GetComponent<MeshRenderer>()->material()->color = {0, 0, 1, 1};
  Draw();
  EXPECT_TRUE(IsBackground(AtWorld({0, 0, 0}))) << "the old vertices are still drawn";
  ExpectHue(AtWorld({3, 0, 0}), {0, 0, 1, 1}, "after the change");
  EXPECT_GE(renderer_->stats().meshUploads, 1);
}

TEST_F(RendererTest, CanvasDrawsAboveTheBoardInTreeOrderWithCellModelsOnTop) {
  MeshNode("board", primitives::Quad({20, 20}), {Mat({0.5f, 0.5f, 0.5f, 1})}, {0, 0, 2});
  Canvas* canvas = MakeCanvas();
  Node* root = canvas->node();
  // This image spans x -350 to -50 and the next one -250 to 50, so x -300 shows only the first and
  // x -150 lies under both.
  ImageNode(root, {-200, 300}, {300, 300}, {1, 0, 0, 1});
  // A later sibling covers an earlier one where they overlap.
  ImageNode(root, {-100, 300}, {300, 300}, {0, 1, 0, 1});
  // A store cell: a picture, and a model under it that stands in front of the picture.
  Node* cell = ImageNode(root, {250, -300}, {400, 400}, {1, 1, 0, 1});
  Node* item = MeshNode("item", primitives::Sphere(0.5f), {Mat({0, 0, 1, 1})}, {0, 0, 0}, cell);
  // Turns the radius of 0.5 into 100 canvas units. The picture reaches 200 units from the same
  // centre, so the point 170 units right and down is past the model but still on the picture.
  item->SetLocalScale(glm::vec3(200));
  Node* label = scene_.CreateNode("label", root);
  auto* lr = label->AddComponent<UIRect>();
  lr->anchoredPosition = {0, -800};
  lr->sizeDelta = {1000, 200};
  auto* text = label->AddComponent<Text>();
  text->text = "HHHHHHHH";
  text->fontSize = 150;
  text->color = {1, 1, 1, 1};
  Draw();

  // Uses the canvas node's transform, which is up to date only after Draw has run the layout.
  auto screenOfCanvas = [&](glm::vec2 canvasPoint) {
    glm::vec3 world = root->TransformPoint(glm::vec3(canvasPoint, 0));
    return glm::vec2(camera_->WorldToScreenPoint(world));
  };
  ExpectHue(At(screenOfCanvas({-300, 300})), {1, 0, 0, 1}, "first image");
  ExpectHue(At(screenOfCanvas({-150, 300})), {0, 1, 0, 1}, "overlap: the later image is on top");
  ExpectHue(At(screenOfCanvas({250, -300})), {0, 0, 1, 1}, "the cell's model over its picture");
  ExpectHue(At(screenOfCanvas({250 + 170, -300 - 170})), {1, 1, 0, 1}, "the picture around the model");
  ExpectHue(At(screenOfCanvas({0, 0})), {0.5f, 0.5f, 0.5f, 1}, "the board where no UI is");
  int white = 0, total = 0;
  // Samples a grid of 151 by 21 points, 3171 in all, inside the label's box. More than 396 and
  // fewer than 2853 must be white, which leaves room for the strokes and for the gaps between
  // them.
  for (float x = -450; x <= 450; x += 6)
    for (float y = -860; y <= -740; y += 6, ++total) {
      Color c = At(screenOfCanvas({x, y}));
      // The strict bound leaves out blended pixels at the letters' edges and the grey board behind
      // them.
      if (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f) ++white;
    }
  EXPECT_GT(white, total / 8) << "the label's letters are missing";
  EXPECT_LT(white, total * 9 / 10) << "the label is a solid block, not letters";
}

TEST_F(RendererTest, SpritesKeepTheirShapeAndRoundedCornersWhenStretched) {
  Canvas* canvas = MakeCanvas();
  Node* root = canvas->node();
  // A wide button from a sliced sprite: round corners stay round, the middle is filled.
  Node* button = ImageNode(root, {0, 0}, {900, 240}, {1, 1, 1, 1}, "button_green");
  Draw();
  auto screenOf = [&](glm::vec2 local) {
    return glm::vec2(camera_->WorldToScreenPoint(button->TransformPoint(glm::vec3(local, 0))));
  };
  Color middle = At(screenOf({0, 0}));
  // The image's tint is white, so the green comes from the sprite; a plain rectangle drawn in its
  // place would be white and fail here.
  EXPECT_GT(middle.g, middle.r + 0.2f) << "the button's face should be green";
  // The button reaches from -450 to 450 and from -120 to 120, so this point is 4 units in from
  // both sides of the corner.
  EXPECT_TRUE(IsBackground(At(screenOf({-446, 116})))) << "the top left corner should be cut round";
  Color edge = At(screenOf({-440, 0}));
  EXPECT_FALSE(IsBackground(edge)) << "the left edge's middle should be filled";
}

// A damaged nine-slice table: the lines that read are used, the rest are named in one warning.
TEST_F(RendererTest, NineSliceLinesThatDoNotReadAreNamedInOneWarning) {
  rp::testing::TempDir dir;
  std::ofstream(dir / "slices.txt") << "button 2\n"
                                       "wide 1e30\n"
                                       "\n"
                                       "card -4\n"
                                       "panel nan\n"
                                       "dot 3 extra\n"
                                       "finger many\n"
                                       "lock 1e39\n";
  CaptureSink capture;
  auto r = Renderer::Create({dir.Path(), std::filesystem::path(RINGPEG_TEST_ART_DIR) / "font.ttf"});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(capture.Lines().size(), 1u) << ::testing::PrintToString(capture.Lines());
  EXPECT_TRUE(capture.Contains("nine-slice table " + (dir / "slices.txt").string() +
                               ": 5 lines are not a sprite name and a border of 0 or more pixels (line 4, 5, 6, ...); skipped"))
      << ::testing::PrintToString(capture.Lines());
  // A border that reads but reaches past the sprite's middle is said when the sprite is first drawn.
  const std::vector<uint8_t> white(4 * 4 * 4, 255);
  ASSERT_TRUE(WritePng(dir / "button.png", white, {4, 4}));
  ASSERT_TRUE(WritePng(dir / "wide.png", white, {4, 4}));
  capture.Clear();
  Node* root = MakeCanvas()->node();
  ImageNode(root, {-100, 0}, {50, 50}, {1, 1, 1, 1}, "button");
  ImageNode(root, {100, 0}, {50, 50}, {1, 1, 1, 1}, "wide");
  r.value()->Draw(scene_, kScreen);
  EXPECT_EQ(capture.Lines(), std::vector<std::string>{"nine-slice border of wide is larger than half the sprite; drawn stretched"});
}

// Sprite files and the nine-slice table are read only when they are regular files of bounded
// size: a FIFO, a folder or a huge file is a warning naming why, the sprite is drawn as a plain
// tinted rectangle and the frame goes on.
TEST_F(RendererTest, SpriteFilesThatCannotBeReadShowAsPlainRectangles) {
  rp::testing::TempDir dir;
  // Opening a FIFO for reading normally waits for a writer, so a reader that did not check the
  // file's kind first would hang the test.
  ASSERT_EQ(mkfifo((dir / "slices.txt").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0644), 0);
  std::filesystem::create_directory(dir / "folder.png");
  {
    std::ofstream big(dir / "big.png", std::ios::binary);
    // Writing one byte at offset 9437184 makes the file 9437185 bytes long, above the limit of
    // 8388608, without writing the bytes before it.
    big.seekp(9 << 20);
    big.put('x');
  }
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // renderer looks for it.
  std::ofstream(dir / "text.png") << "not an image";
  // Has to be in place before Create, which already reads the nine-slice table and warns about it.
  CaptureSink capture;
  auto r = Renderer::Create({dir.Path(), std::filesystem::path(RINGPEG_TEST_ART_DIR) / "font.ttf"});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(capture.ContainsPrefix("nine-slice table not read: " + (dir / "slices.txt").string() +
                                     " is not a regular file"));

  Node* root = MakeCanvas()->node();
  const struct {
    const char* sprite;
    std::string warning;
  } cases[] = {
      {"fifo", "sprite not found: fifo (" + (dir / "fifo.png").string() + " is not a regular file)"},
      {"folder", "sprite not found: folder (" + (dir / "folder.png").string() + " is a folder, not a file)"},
      {"big", "sprite not found: big (" + (dir / "big.png").string() + " is larger than the limit of 8388608 bytes)"},
      {"text", "sprite not found: text (" + (dir / "text.png").string() + ": not a readable image: "},
  };
  // The images are centred at x -90, -30, 30 and 90. At 50 wide they leave gaps of 10, so each
  // sampled centre belongs to one sprite alone.
  float x = -90;
  for (const auto& c : cases) {
    ImageNode(root, {x, 0}, {50, 50}, {1, 0, 0, 1}, c.sprite);
    x += 60;
  }
  // The fixture's Draw would use the shared renderer and its art folder, so layout, drawing and
  // reading back are done by hand with the local one. Filling pixels_ lets At work as usual.
  root->GetComponent<Canvas>()->UpdateLayout();
  r.value()->Draw(scene_, kScreen);
  glm::ivec2 size;
  pixels_ = r.value()->ReadPixels(size);
  ASSERT_EQ(size, kScreen);
  x = -90;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sprite);
    EXPECT_TRUE(capture.ContainsPrefix(c.warning)) << c.warning;
    Color drawn = At(glm::vec2(camera_->WorldToScreenPoint(root->TransformPoint(glm::vec3(x, 0, 0)))));
    // The image is tinted red, so a strong red without green shows that the rectangle was drawn in
    // spite of the unreadable file.
    EXPECT_GT(drawn.r, 0.8f);
    EXPECT_LT(drawn.g, 0.2f);
    x += 60;
  }
  r.value().reset();
}

// A sprite decoded ahead, on another thread in the player, is premultiplied and averaged down
// level by level, and the renderer draws it from there without reading its file again.
TEST_F(RendererTest, SpritesDecodedAheadArePremultipliedMipmappedAndDrawnWithoutTheirFile) {
  rp::testing::TempDir dir;
  // Opaque red, opaque blue, and two half-transparent whites: a 2 by 2 picture.
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128, 255, 255, 255, 128};
  ASSERT_TRUE(WritePng(dir / "ahead.png", rgba, {2, 2}));
  DecodedSprite d = DecodeSprite(dir.Path(), "ahead");
  ASSERT_EQ(d.size, glm::ivec2(2, 2)) << d.error;
  ASSERT_EQ(d.levels.size(), 2u);
  // Premultiplying scales colour by alpha: white at alpha 128 becomes 255 * 128 / 255 = 128 in
  // each channel, while the opaque pixels stay as they were.
  EXPECT_EQ(d.levels[0], (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255, 128, 128, 128, 128, 128, 128, 128, 128}));
  // The averages over the four premultiplied pixels, rounded: red (255 + 0 + 128 + 128) / 4 =
  // 127.75 gives 128, green 256 / 4 = 64, blue 128 like red, and alpha 766 / 4 = 191.5 gives 192.
  EXPECT_EQ(d.levels[1], (std::vector<uint8_t>{128, 64, 128, 192}));

  // A missing file is reported through the result: no levels, and an error that names the file.
  DecodedSprite missing = DecodeSprite(dir.Path(), "nothing");
  EXPECT_TRUE(missing.levels.empty());
  EXPECT_NE(missing.error.find("nothing.png"), std::string::npos) << missing.error;

  // An opaque red picture under a name the renderer's own folder does not have.
  std::vector<uint8_t> red(4 * 4 * 4);
  for (size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
  ASSERT_TRUE(WritePng(dir / "decoded-ahead-red.png", red, {4, 4}));
  DecodedSprite ahead = DecodeSprite(dir.Path(), "decoded-ahead-red");
  // The file goes after decoding and before drawing, so the picture can only come from the levels
  // handed over below.
  std::filesystem::remove(dir / "decoded-ahead-red.png");
  std::vector<std::pair<std::string, DecodedSprite>> sprites;
  sprites.emplace_back("decoded-ahead-red", std::move(ahead));
  renderer_->AddDecodedSprites(std::move(sprites));
  CaptureSink capture;
  // A white tint leaves the sprite's red unchanged. If the sprite were not found, the plain
  // rectangle would be white and the check on green would fail.
  Node* image = ImageNode(MakeCanvas()->node(), {0, 0}, {120, 120}, {1, 1, 1, 1}, "decoded-ahead-red");
  Draw();
  Color drawn = At(glm::vec2(camera_->WorldToScreenPoint(image->TransformPoint(glm::vec3(0)))));
  EXPECT_GT(drawn.r, 0.9f);
  EXPECT_LT(drawn.g, 0.1f);
  EXPECT_FALSE(capture.ContainsPrefix("sprite not found")) << "the sprite was looked for on disk";
}

TEST_F(RendererTest, ConfettiShowsAsQuadsOfItsColours) {
  Node* n = scene_.CreateNode("confetti");
  auto* burst = n->AddComponent<ParticleBurst>();
  burst->count = 200;
  burst->size = 0.5f;
  // At this speed the 200 pieces, each 0.5 in size, stay bunched at the origin. That covers the
  // sampled point there and leaves (3, 3, 0) empty.
  burst->speed = 0.01f;
  burst->colors = {{1, 0, 1, 1}};
  burst->Emit();
  Draw();
  ExpectHue(AtWorld({0, 0, 0}), {1, 0, 1, 1}, "confetti at its origin");
  EXPECT_TRUE(IsBackground(AtWorld({3, 3, 0})));
}

}  // namespace
}  // namespace rp::gl
