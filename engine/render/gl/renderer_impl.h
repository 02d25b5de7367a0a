#pragma once
// What the renderer keeps between frames (GL objects, cached layouts, the frame's draw lists) and
// the passes that fill a frame, each defined in the file of its own job: textures, the quad
// batch, the mesh pass, the board walk, the canvas walk, the edge pass. Private to the renderer.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/math.h"
#include "engine/text/font_atlas.h"
#include "engine/render/gl/frustum.h"
#include "engine/render/gl/gl.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/gl/shader.h"
#include "engine/render/sprite_mask.h"

namespace rp {
class Mesh;
class MeshRenderer;
class Node;
class ParticleBurst;
class SpriteRenderer;
}  // namespace rp

namespace rp::gl {

struct QuadVertex {
  glm::vec3 pos;
  glm::vec2 uv;
  glm::vec4 color;
  float mode;
};

struct MeshVertex {
  glm::vec3 pos;
  glm::vec3 normal;
  glm::vec2 uv;
};

// What each instance of a mesh draw brings (attributes 3 to 8 of the mesh program).
struct MeshInstance {
  glm::mat4 model;
  Color color;
  float gloss;
};
inline constexpr GLuint kFirstInstanceAttribute = 3, kLastInstanceAttribute = 8;

struct GpuMesh {
  std::weak_ptr<Mesh> mesh;
  uint64_t version = 0;
  GLuint vao = 0, vbo = 0, ibo = 0;
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // first index, count per submesh
  int lastUsed = 0;
};

struct Texture {
  GLuint id = 0;
  glm::ivec2 size{1};
  float border = 0;  // nine-slice border, in sprite pixels (= canvas units at the art's scale)
  bool missing = false;
};

struct TextEntry {
  std::string text;
  float fontSize = 0;
  glm::vec2 min{0}, size{0};
  TextAlignment alignment{};
  Color color{0};
  bool rich = false;
  std::vector<GlyphQuad> quads;
  int lastUsed = 0;
};

// colorTexture is sampled by the pass that puts the frame on screen; a read-back target has a
// plain colour buffer instead.
struct Target {
  GLuint fbo = 0, colorTexture = 0, color = 0, depth = 0;
  glm::ivec2 size{0};
};

// The instances of one run of a mesh's indices under one texture, drawn in one call.
struct MeshGroup {
  GpuMesh* mesh;
  uint32_t first, count;
  GLuint texture;
  bool textured;
  std::vector<MeshInstance> instances;
};

struct MeshDraw {
  glm::mat4 model;
  MeshRenderer* renderer;
  const std::shared_ptr<Mesh>* mesh;
  float depth;
  bool transparent;
};

struct Renderer::Impl {
  RendererDef def;
  FontAtlas font;
  GLuint fontTexture = 0;
  GLuint white = 0;
  Program meshProgram, quadProgram, presentProgram;
  GLuint quadVao = 0, quadVbo = 0, presentVao = 0, instanceVbo = 0;
  std::vector<MeshGroup> meshGroups;
  std::vector<MeshInstance> instanceData;
  std::vector<QuadVertex> batch;
  GLuint batchSprite = 0;
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::unordered_map<std::string, Texture> textures;
  std::unordered_map<std::string, DecodedSprite> decoded;  // ahead of their first draw
  std::unordered_map<std::string, float> slices;
  std::unordered_map<const void*, TextEntry> texts;
  Target scene, resolved;
  glm::mat4 viewProj{1};
  glm::vec3 eye{0};
  int frame = 0;
  RenderStats* stats = nullptr;
  std::vector<MeshDraw> draws;
  std::vector<Node*> canvases;
  std::vector<std::pair<SpriteRenderer*, glm::mat4>> sprites;
  std::vector<ParticleBurst*> bursts;
  Frustum frustum;

  ~Impl();

  // Render targets and the pass that puts the frame on screen.
  static void FreeTarget(Target& t);
  // The scene's target (a colour texture and depth) or a read-back target (a colour buffer).
  void MakeTarget(Target& t, glm::ivec2 size, bool sceneTarget);
  // The scene's frame into the bound framebuffer, edges smoothed when the renderer was asked to.
  void Present(glm::ivec2 px);

  // Textures: sprites by name, with their nine-slice borders.
  static GLuint MakeTexture(const uint8_t* rgba, glm::ivec2 size);  // one level
  static GLuint MakeTexture(const DecodedSprite& sprite);              // with its smaller levels
  void LoadSlices();
  const Texture& Sprite(const std::string& name);

  // The quad batch: sprites, confetti and text.
  void Flush();
  void UseQuads(const glm::mat4& vp);
  // Corners bottom left, top left, top right, bottom right; uv (0,0) is the sprite's top left.
  void Quad(GLuint sprite, const glm::vec3 c[4], glm::vec2 uvMin, glm::vec2 uvMax, Color color, float mode);
  // One triangle of a sprite cut by masks, in the quads' batch.
  void Triangle(GLuint sprite, std::array<MaskedVertex, 3> v, Color color);
  // A sprite over the rect spanned by the world corners; the nine-slice border keeps rounded
  // corners round however the rect is stretched.
  void SpriteRect(const Texture& tex, const glm::vec3 corners[4], glm::vec2 rectSize, Color color);
  void TextQuads(const void* key, std::string_view text, float fontSize, glm::vec2 min, glm::vec2 size,
                 TextAlignment alignment, Color color, bool rich, bool outline, const glm::mat4& m, bool wrap = true);

  // Meshes.
  static void FreeMesh(GpuMesh& m);
  GpuMesh* Upload(const std::shared_ptr<Mesh>& mesh);
  void UseMeshes(const glm::mat4& vp);
  // Meshes wait in groups until FlushMeshes draws them, each group in one instanced call; what
  // must keep its order (transparent meshes back to front) is flushed one by one.
  void QueueMesh(const MeshDraw& d);
  void FlushMeshes();
  static bool IsTransparent(MeshRenderer* r);
  void CollectMesh(Node* n, const glm::mat4& m);

  // The board: everything outside the canvases.
  void WalkBoard(Node* n, const glm::mat4& parent);
  void DrawBoard();
  void WalkCanvas(Node* n, const glm::mat4& parent, bool& meshRun);
  void DrawCanvases();
  void DrawOverlay(const ScreenOverlay& overlay, glm::ivec2 px);

  void Sweep();
};

}  // namespace rp::gl
