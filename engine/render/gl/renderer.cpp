#include "engine/render/gl/renderer.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>
#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/gl/font_atlas.h"
#include "engine/render/gl/gl.h"
#include "engine/render/gl/shader.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/sprite_mask.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"

namespace rp::gl {
namespace {

// Shaders are written for GLSL 3.30 and GLSL ES 3.00 alike; only the first line differs.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vUv = aUv;
  gl_Position = uViewProj * world;
}
)";

const char* kMeshFragment = R"(
precision mediump float;
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
uniform vec4 uColor;
uniform float uGloss;
uniform vec3 uToLight;
uniform vec3 uEye;
uniform float uUseTexture;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  // Like the usual lit material, vertex colours are left out: meshes keep data there (the
  // rounded cube stores its grid coordinates) that is no colour.
  vec4 base = uColor;
  if (uUseTexture > 0.5) base *= texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
  float diffuse = max(dot(n, uToLight), 0.0);
  vec3 v = normalize(uEye - vWorld);
  vec3 h = normalize(uToLight + v);
  float highlight = pow(max(dot(n, h), 0.0), mix(8.0, 90.0, uGloss)) * uGloss * 0.55;
  vec3 rgb = base.rgb * (0.45 + 0.65 * diffuse) + vec3(highlight);
  fragColor = vec4(rgb * base.a, base.a);
}
)";

const char* kQuadVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMode;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out float vMode;
void main() {
  vUv = aUv;
  vColor = aColor;
  vMode = aMode;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Mode 0: a premultiplied sprite times the tint. Modes 1 and 2: text from the distance-field
// atlas, 2 with a dark outline.
const char* kQuadFragment = R"(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in float vMode;
uniform sampler2D uSprite;
uniform sampler2D uFont;
uniform float uEdge;
uniform float uOutlineEdge;
out vec4 fragColor;
void main() {
  if (vMode < 0.5) {
    fragColor = texture(uSprite, vUv) * vec4(vColor.rgb * vColor.a, vColor.a);
    return;
  }
  float d = texture(uFont, vUv).r;
  float w = max(fwidth(d) * 0.7, 0.004);
  float fill = smoothstep(uEdge - w, uEdge + w, d);
  vec3 rgb = vColor.rgb;
  float a = fill;
  if (vMode > 1.5) {
    float outline = smoothstep(uOutlineEdge - w, uOutlineEdge + w, d);
    rgb = mix(vec3(0.08, 0.1, 0.18), vColor.rgb, fill);
    a = outline;
  }
  a *= vColor.a;
  fragColor = vec4(rgb * a, a);
}
)";

// The finished frame onto the screen. Edges are smoothed here, after the frame is drawn, rather
// than by multisampling: a software driver resolves a multisampled target with a blit that cost it
// some 50 ms on the first frame and about a quarter of every frame after. Where the image has an
// edge (a step in brightness), it is blended with a few texels along the edge, found from the
// brightness of the four diagonal neighbours; flat areas, text and sprites with soft edges of their
// own are left as they are.
const char* kPresentVertex = R"(
out vec2 vUv;
void main() {
  // One triangle over the whole screen, from the vertex number alone.
  vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// High precision: at half precision a screen-wide coordinate is only good to about a texel.
const char* kPresentFragment = R"(
precision highp float;
in vec2 vUv;
uniform sampler2D uFrame;
uniform vec2 uTexel;
uniform float uSmooth;
out vec4 fragColor;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3 At(vec2 offset) { return texture(uFrame, vUv + offset * uTexel).rgb; }
void main() {
  vec3 middle = texture(uFrame, vUv).rgb;
  fragColor = vec4(middle, 1.0);
  if (uSmooth < 0.5) return;
  float m = Luma(middle);
  float nw = Luma(At(vec2(-1.0, 1.0))), ne = Luma(At(vec2(1.0, 1.0)));
  float sw = Luma(At(vec2(-1.0, -1.0))), se = Luma(At(vec2(1.0, -1.0)));
  float lo = min(m, min(min(nw, ne), min(sw, se)));
  float hi = max(m, max(max(nw, ne), max(sw, se)));
  if (hi - lo < max(0.04, hi * 0.12)) return;
  // Across the brightness step is the gradient; along the edge is at right angles to it.
  vec2 along = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
  // Short steep steps would otherwise reach far; the floor keeps dark areas from amplifying noise.
  float floorOf = max((nw + ne + sw + se) * (0.25 / 8.0), 1.0 / 128.0);
  along = clamp(along / (min(abs(along.x), abs(along.y)) + floorOf), vec2(-8.0), vec2(8.0));
  vec3 near = 0.5 * (At(along * (1.0 / 3.0 - 0.5)) + At(along * (2.0 / 3.0 - 0.5)));
  vec3 far = near * 0.5 + 0.25 * (At(along * -0.5) + At(along * 0.5));
  // The wider blend may have crossed another edge; then the nearer one stands.
  float f = Luma(far);
  fragColor = vec4((f < lo || f > hi) ? near : far, 1.0);
}
)";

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

struct MeshDraw {
  glm::mat4 model;
  MeshRenderer* renderer;
  const std::shared_ptr<Mesh>* mesh;
  float depth;
  bool transparent;
};

bool SameLayout(const TextEntry& e, std::string_view text, float fontSize, glm::vec2 min, glm::vec2 size,
                TextAlignment alignment, Color color, bool rich) {
  return e.text == text && e.fontSize == fontSize && e.min == min && e.size == size && e.alignment == alignment &&
         e.color == color && e.rich == rich;
}

}  // namespace

struct Renderer::Impl {
  RendererDef def;
  FontAtlas font;
  GLuint fontTexture = 0;
  GLuint white = 0;
  Program meshProgram, quadProgram, presentProgram;
  GLuint quadVao = 0, quadVbo = 0, presentVao = 0;
  std::vector<QuadVertex> batch;
  GLuint batchSprite = 0;
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::unordered_map<std::string, Texture> textures;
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

  ~Impl() {
    for (auto& [k, m] : meshes) FreeMesh(m);
    for (auto& [k, t] : textures)
      if (t.id != white) glDeleteTextures(1, &t.id);
    glDeleteTextures(1, &white);
    glDeleteTextures(1, &fontTexture);
    glDeleteBuffers(1, &quadVbo);
    glDeleteVertexArrays(1, &quadVao);
    glDeleteVertexArrays(1, &presentVao);
    FreeTarget(scene);
    FreeTarget(resolved);
  }

  static void FreeMesh(GpuMesh& m) {
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    glDeleteVertexArrays(1, &m.vao);
    m.vao = m.vbo = m.ibo = 0;
  }
  static void FreeTarget(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.colorTexture) glDeleteTextures(1, &t.colorTexture);
    if (t.color) glDeleteRenderbuffers(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = Target{};
  }

  // The scene's target (a colour texture and depth) or a read-back target (a colour buffer).
  void MakeTarget(Target& t, glm::ivec2 size, bool sceneTarget) {
    if (t.fbo && t.size == size) return;
    FreeTarget(t);
    t.size = size;
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    if (sceneTarget) {
      glGenTextures(1, &t.colorTexture);
      glBindTexture(GL_TEXTURE_2D, t.colorTexture);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      // Linear: the edge pass reads between texels.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colorTexture, 0);
      glGenRenderbuffers(1, &t.depth);
      glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    } else {
      glGenRenderbuffers(1, &t.color);
      glBindRenderbuffer(GL_RENDERBUFFER, t.color);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      LogError("render target of " + std::to_string(size.x) + "x" + std::to_string(size.y) + " is incomplete");
  }

  static GLuint MakeTexture(const uint8_t* rgba, glm::ivec2 size, bool mipmaps) {
    GLuint id;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (!mipmaps) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      return id;
    }
    // The smaller levels are averaged here rather than by glGenerateMipmap, which costs the
    // software driver far more (it was most of the start-up there); the sprites are premultiplied,
    // so a plain average of the four texels is right.
    std::vector<uint8_t> level(rgba, rgba + size_t(size.x) * size.y * 4), next;
    glm::ivec2 s = size;
    int n = 0;
    while (s.x > 1 || s.y > 1) {
      glm::ivec2 h = glm::max(s / 2, glm::ivec2(1));
      next.assign(size_t(h.x) * h.y * 4, 0);
      for (int y = 0; y < h.y; ++y)
        for (int x = 0; x < h.x; ++x)
          for (int c = 0; c < 4; ++c) {
            int x0 = std::min(2 * x, s.x - 1), x1 = std::min(2 * x + 1, s.x - 1);
            int y0 = std::min(2 * y, s.y - 1), y1 = std::min(2 * y + 1, s.y - 1);
            unsigned sum = level[(size_t(y0) * s.x + x0) * 4 + c] + level[(size_t(y0) * s.x + x1) * 4 + c] +
                           level[(size_t(y1) * s.x + x0) * 4 + c] + level[(size_t(y1) * s.x + x1) * 4 + c];
            next[(size_t(y) * h.x + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
          }
      level.swap(next);
      s = h;
      glTexImage2D(GL_TEXTURE_2D, ++n, GL_RGBA8, s.x, s.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, n);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    return id;
  }

  void LoadSlices() {
    std::ifstream in(def.spriteDir / "slices.txt");
    std::string name;
    float border;
    while (in >> name >> border) slices[name] = border;
  }

  const Texture& Sprite(const std::string& name) {
    // An empty name is a plain tinted rectangle.
    if (name.empty()) return textures.try_emplace("", Texture{white, {1, 1}, 0, false}).first->second;
    auto it = textures.find(name);
    if (it != textures.end()) return it->second;
    Texture t;
    int w = 0, h = 0, n = 0;
    std::string file = (def.spriteDir / (name + ".png")).string();
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (!data) {
      // Shown as a plain tinted rectangle, so the scene still reads; said once per name.
      LogWarning("sprite not found: " + name + " (" + file + ")");
      t = {white, {1, 1}, 0, true};
    } else {
      // Premultiplied alpha keeps the soft edges of scaled sprites free of dark fringes.
      for (int i = 0; i < w * h; ++i) {
        unsigned a = data[i * 4 + 3];
        for (int c = 0; c < 3; ++c) data[i * 4 + c] = static_cast<uint8_t>((data[i * 4 + c] * a + 127) / 255);
      }
      t.id = MakeTexture(data, {w, h}, true);
      t.size = {w, h};
      stbi_image_free(data);
      if (auto s = slices.find(name); s != slices.end()) t.border = s->second;
    }
    return textures.emplace(name, t).first->second;
  }

  // ------------------------------------------------------------------ quad batch

  void Flush() {
    if (batch.empty()) return;
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch.size() * sizeof(QuadVertex)), batch.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, batchSprite ? batchSprite : white);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(batch.size()));
    stats->drawCalls++;
    stats->quads += int(batch.size() / 6);
    batch.clear();
  }

  void UseQuads(const glm::mat4& vp) {
    Flush();
    glUseProgram(quadProgram.id);
    glUniformMatrix4fv(quadProgram.Uniform("uViewProj"), 1, GL_FALSE, &vp[0][0]);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glActiveTexture(GL_TEXTURE0);
  }

  // Corners bottom left, top left, top right, bottom right; uv (0,0) is the sprite's top left.
  void Quad(GLuint sprite, const glm::vec3 c[4], glm::vec2 uvMin, glm::vec2 uvMax, Color color, float mode) {
    if (mode < 0.5f && sprite != batchSprite) {
      Flush();
      batchSprite = sprite;
    }
    QuadVertex bl{c[0], {uvMin.x, uvMax.y}, color, mode}, tl{c[1], uvMin, color, mode},
        tr{c[2], {uvMax.x, uvMin.y}, color, mode}, br{c[3], uvMax, color, mode};
    batch.insert(batch.end(), {bl, tl, tr, bl, tr, br});
  }

  // One triangle of a sprite cut by masks, in the quads' batch.
  void Triangle(GLuint sprite, std::array<MaskedVertex, 3> v, Color color) {
    if (sprite != batchSprite) {
      Flush();
      batchSprite = sprite;
    }
    for (const MaskedVertex& p : v) batch.push_back({p.position, p.uv, color, 0});
  }

  // A sprite over the rect spanned by the world corners; the nine-slice border keeps rounded
  // corners round however the rect is stretched.
  void SpriteRect(const Texture& tex, const glm::vec3 corners[4], glm::vec2 rectSize, Color color) {
    if (tex.border <= 0 || rectSize.x <= 0 || rectSize.y <= 0) {
      Quad(tex.id, corners, {0, 0}, {1, 1}, color, 0);
      return;
    }
    // Borders shrink together when the rect is smaller than two of them.
    float b = std::min({tex.border, rectSize.x * 0.5f, rectSize.y * 0.5f});
    float fx[4] = {0, b / rectSize.x, 1 - b / rectSize.x, 1};
    float fy[4] = {0, b / rectSize.y, 1 - b / rectSize.y, 1};
    float ux[4] = {0, tex.border / tex.size.x, 1 - tex.border / tex.size.x, 1};
    float uy[4] = {1, 1 - tex.border / tex.size.y, tex.border / tex.size.y, 0};
    glm::vec3 o = corners[0], ex = corners[3] - corners[0], ey = corners[1] - corners[0];
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        glm::vec3 c[4] = {o + ex * fx[i] + ey * fy[j], o + ex * fx[i] + ey * fy[j + 1], o + ex * fx[i + 1] + ey * fy[j + 1],
                          o + ex * fx[i + 1] + ey * fy[j]};
        Quad(tex.id, c, {ux[i], uy[j + 1]}, {ux[i + 1], uy[j]}, color, 0);
      }
  }

  void TextQuads(const void* key, std::string_view text, float fontSize, glm::vec2 min, glm::vec2 size,
                 TextAlignment alignment, Color color, bool rich, bool outline, const glm::mat4& m, bool wrap = true) {
    TextEntry& e = texts[key];
    if (!SameLayout(e, text, fontSize, min, size, alignment, color, rich)) {
      e.text = std::string(text);
      e.fontSize = fontSize;
      e.min = min;
      e.size = size;
      e.alignment = alignment;
      e.color = color;
      e.rich = rich;
      TextLayoutDef d;
      d.fontSize = fontSize;
      d.rectMin = min;
      d.rectSize = size;
      d.alignment = alignment;
      d.rich = rich;
      d.color = color;
      d.wrap = wrap;
      e.quads = font.Layout(text, d);
    }
    e.lastUsed = frame;
    float mode = outline ? 2 : 1;
    for (const GlyphQuad& q : e.quads) {
      glm::vec3 c[4] = {glm::vec3(m * glm::vec4(q.min.x, q.min.y, 0, 1)), glm::vec3(m * glm::vec4(q.min.x, q.max.y, 0, 1)),
                        glm::vec3(m * glm::vec4(q.max.x, q.max.y, 0, 1)), glm::vec3(m * glm::vec4(q.max.x, q.min.y, 0, 1))};
      Quad(0, c, q.uvMin, q.uvMax, q.color, mode);
    }
  }

  // ------------------------------------------------------------------ meshes

  GpuMesh* Upload(const std::shared_ptr<Mesh>& mesh) {
    GpuMesh& g = meshes[mesh.get()];
    g.lastUsed = frame;
    auto held = g.mesh.lock();
    if (held == mesh && g.version == mesh->version()) return g.vao ? &g : nullptr;
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
    }
    g.mesh = mesh;
    g.version = mesh->version();
    stats->meshUploads++;
    const Mesh& m = *mesh;
    size_t n = m.vertexCount();
    std::vector<MeshVertex> v(n);
    for (size_t i = 0; i < n; ++i) {
      v[i].pos = m.vertices()[i];
      v[i].normal = i < m.normals().size() ? m.normals()[i] : glm::vec3(0, 0, -1);
      v[i].uv = i < m.uv().size() ? m.uv()[i] : glm::vec2(0);
    }
    std::vector<uint32_t> indices;
    g.ranges.clear();
    for (int s = 0; s < m.subMeshCount(); ++s) {
      const auto& idx = m.GetIndices(s);
      g.ranges.emplace_back(uint32_t(indices.size()), uint32_t(idx.size()));
      indices.insert(indices.end(), idx.begin(), idx.end());
    }
    GLenum usage = m.isDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(MeshVertex)), v.data(), usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(), usage);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, pos));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, normal));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, uv));
    return &g;
  }

  void UseMeshes(const glm::mat4& vp) {
    Flush();
    glUseProgram(meshProgram.id);
    glUniformMatrix4fv(meshProgram.Uniform("uViewProj"), 1, GL_FALSE, &vp[0][0]);
    // From the upper left, in front of the board (towards the camera is -z).
    glm::vec3 toLight = glm::normalize(glm::vec3(-0.55f, 0.8f, -0.75f));
    glUniform3fv(meshProgram.Uniform("uToLight"), 1, &toLight[0]);
    glUniform3fv(meshProgram.Uniform("uEye"), 1, &eye[0]);
    glUniform1i(meshProgram.Uniform("uTexture"), 0);
  }

  void DrawMesh(const MeshDraw& d) {
    GpuMesh* g = Upload(*d.mesh);
    if (!g) return;
    const auto& materials = d.renderer->sharedMaterials;
    glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(d.model)));
    glUniformMatrix4fv(meshProgram.Uniform("uModel"), 1, GL_FALSE, &d.model[0][0]);
    glUniformMatrix3fv(meshProgram.Uniform("uNormalMatrix"), 1, GL_FALSE, &normal[0][0]);
    glBindVertexArray(g->vao);
    for (size_t s = 0; s < g->ranges.size(); ++s) {
      if (g->ranges[s].second == 0) continue;
      // Submesh i takes material i; submeshes past the list take the last material.
      const Material* mat = materials.empty() ? nullptr : materials[std::min(s, materials.size() - 1)].get();
      Color color = mat ? mat->color : Color(1);
      float gloss = mat ? mat->glossiness : 0.5f;
      glUniform4fv(meshProgram.Uniform("uColor"), 1, &color[0]);
      glUniform1f(meshProgram.Uniform("uGloss"), gloss);
      bool textured = mat && !mat->texture.empty();
      glUniform1f(meshProgram.Uniform("uUseTexture"), textured ? 1.0f : 0.0f);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, textured ? Sprite(mat->texture).id : white);
      glDrawElements(GL_TRIANGLES, GLsizei(g->ranges[s].second), GL_UNSIGNED_INT,
                     (void*)(uintptr_t(g->ranges[s].first) * sizeof(uint32_t)));
      stats->drawCalls++;
    }
    stats->meshes++;
  }

  static bool IsTransparent(MeshRenderer* r) {
    for (auto& m : r->sharedMaterials)
      if (m && m->color.a < 0.999f) return true;
    return false;
  }

  // The six planes of the camera's view, inward facing, from the view-projection matrix.
  std::array<glm::vec4, 6> frustum;
  void SetFrustum() {
    glm::mat4 t = glm::transpose(viewProj);
    frustum = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  }
  bool InView(const Bounds& b) const {
    for (const glm::vec4& p : frustum) {
      glm::vec3 n(p);
      if (glm::dot(n, b.center) + p.w + glm::dot(glm::abs(n), b.extents) < 0) return false;
    }
    return true;
  }

  void CollectMesh(Node* n, const glm::mat4& m) {
    auto* r = n->GetComponent<MeshRenderer>();
    if (!r || !r->enabled()) return;
    auto* f = n->GetComponent<MeshFilter>();
    if (!f || !f->mesh || f->mesh->vertexCount() == 0) return;
    // Out of sight costs nothing: the skin templates wait far off the board.
    if (!InView(f->mesh->bounds().Transformed(m))) {
      stats->culled++;
      return;
    }
    glm::vec4 view = viewProj * m[3];
    draws.push_back({m, r, &f->mesh, view.w, IsTransparent(r)});
  }

  // The board: everything outside the canvases.
  void WalkBoard(Node* n, const glm::mat4& parent) {
    if (!n->activeSelf() || n->destroyed()) return;
    if (auto* c = n->GetComponent<Canvas>(); c && c->enabled()) {
      canvases.push_back(n);
      return;
    }
    glm::mat4 m = parent * n->localMatrix();
    CollectMesh(n, m);
    if (auto* s = n->GetComponent<SpriteRenderer>(); s && s->enabled()) sprites.emplace_back(s, m);
    if (auto* p = n->GetComponent<ParticleBurst>(); p && p->enabled() && !p->particles().empty()) bursts.push_back(p);
    for (Node* ch : n->children()) WalkBoard(ch, m);
  }

  void DrawBoard() {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    UseMeshes(viewProj);
    std::stable_partition(draws.begin(), draws.end(), [](const MeshDraw& d) { return !d.transparent; });
    auto firstClear = std::find_if(draws.begin(), draws.end(), [](const MeshDraw& d) { return d.transparent; });
    std::stable_sort(firstClear, draws.end(), [](const MeshDraw& a, const MeshDraw& b) { return a.depth > b.depth; });
    for (auto it = draws.begin(); it != draws.end(); ++it) {
      if (it == firstClear) glDepthMask(GL_FALSE);
      DrawMesh(*it);
    }
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    UseQuads(viewProj);
    std::stable_sort(sprites.begin(), sprites.end(),
                     [](auto& a, auto& b) { return a.first->sortingOrder < b.first->sortingOrder; });
    for (auto& [s, m] : sprites) {
      const Texture& t = Sprite(s->sprite);
      glm::vec2 h = s->size * 0.5f;
      float l = s->flipX ? h.x : -h.x, r = -l, b = s->flipY ? h.y : -h.y, top = -b;
      glm::vec3 c[4] = {glm::vec3(m * glm::vec4(l, b, 0, 1)), glm::vec3(m * glm::vec4(l, top, 0, 1)),
                        glm::vec3(m * glm::vec4(r, top, 0, 1)), glm::vec3(m * glm::vec4(r, b, 0, 1))};
      if (s->masks.empty()) {
        Quad(t.id, c, {0, 0}, {1, 1}, s->color, 0);
        continue;
      }
      std::vector<const SpriteMask*> masks;
      for (auto& handle : s->masks)
        if (const SpriteMask* mask = handle.get(); mask && mask->enabled() && mask->node()->activeInHierarchy()) masks.push_back(mask);
      // The uvs of Quad: (0,0) is the picture's top left.
      auto piece = ClipToMasks({{c[0], {0, 1}}, {c[1], {0, 0}}, {c[2], {1, 0}}, {c[3], {1, 1}}}, masks);
      for (size_t i = 1; i + 1 < piece.size(); ++i) Triangle(t.id, {piece[0], piece[i], piece[i + 1]}, s->color);
    }
    for (ParticleBurst* p : bursts) {
      for (const auto& q : p->particles()) {
        glm::vec3 axis = glm::length(q.axis) > 1e-5f ? glm::normalize(q.axis) : glm::vec3(0, 0, 1);
        glm::quat rot = glm::angleAxis(glm::radians(q.angle), axis);
        float e = p->size * 0.5f;
        glm::vec3 c[4] = {q.position + rot * glm::vec3(-e, -e, 0), q.position + rot * glm::vec3(-e, e, 0),
                          q.position + rot * glm::vec3(e, e, 0), q.position + rot * glm::vec3(e, -e, 0)};
        // The burst fades its particles' alpha itself.
        Quad(white, c, {0, 0}, {1, 1}, q.color, 0);
      }
    }
    Flush();
  }

  // ------------------------------------------------------------------ canvas

  void WalkCanvas(Node* n, const glm::mat4& parent, bool& meshRun) {
    if (!n->activeSelf() || n->destroyed()) return;
    glm::mat4 m = parent * n->localMatrix();
    auto* rect = n->GetComponent<UIRect>();
    if (auto* r = n->GetComponent<MeshRenderer>(); r && r->enabled()) {
      auto* f = n->GetComponent<MeshFilter>();
      if (f && f->mesh && f->mesh->vertexCount() > 0) {
        if (!meshRun) {
          // A model in a cell stands over everything drawn before it, board and canvas alike.
          Flush();
          glClear(GL_DEPTH_BUFFER_BIT);
          glEnable(GL_DEPTH_TEST);
          glDepthMask(GL_TRUE);
          glEnable(GL_CULL_FACE);
          UseMeshes(viewProj);
          meshRun = true;
        }
        DrawMesh({m, r, &f->mesh, 0, false});
      }
    }
    bool drawsFlat = false;
    if (rect) {
      auto* image = n->GetComponent<Image>();
      auto* text = n->GetComponent<Text>();
      auto* rich = n->GetComponent<RichText>();
      drawsFlat = (image && image->enabled() && image->color.a > 0) || (text && text->enabled()) || (rich && rich->enabled());
      if (drawsFlat && meshRun) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        UseQuads(viewProj);
        meshRun = false;
      }
      const Rect2& r = rect->rect();
      if (image && image->enabled() && image->color.a > 0) {
        const Texture& t = Sprite(image->sprite);
        glm::vec2 min = r.min, size = r.size;
        if (image->preserveAspect && !t.missing && t.size.x > 0 && t.size.y > 0) {
          float aspect = float(t.size.x) / float(t.size.y);
          glm::vec2 fit = size.x / size.y > aspect ? glm::vec2(size.y * aspect, size.y) : glm::vec2(size.x, size.x / aspect);
          min += (size - fit) * 0.5f;
          size = fit;
        }
        glm::vec3 c[4] = {glm::vec3(m * glm::vec4(min.x, min.y, 0, 1)), glm::vec3(m * glm::vec4(min.x, min.y + size.y, 0, 1)),
                          glm::vec3(m * glm::vec4(min.x + size.x, min.y + size.y, 0, 1)),
                          glm::vec3(m * glm::vec4(min.x + size.x, min.y, 0, 1))};
        SpriteRect(t, c, size, image->color);
      }
      for (Label* l : {static_cast<Label*>(text), static_cast<Label*>(rich)}) {
        if (!l || !l->enabled() || l->text.empty() || l->color.a <= 0) continue;
        float size = l->fontSize;
        if (l->bestFit) {
          float wide = font.MeasureLine(l->text, 1);
          if (wide * size > r.size.x && wide > 0) size = r.size.x / wide;
        }
        TextQuads(l, l->text, size, r.min, r.size, l->alignment, l->color, l == rich, l->outline, m, !l->bestFit);
      }
    }
    for (Node* ch : n->children()) WalkCanvas(ch, m, meshRun);
  }

  void DrawCanvases() {
    std::stable_sort(canvases.begin(), canvases.end(), [](Node* a, Node* b) {
      return a->GetComponent<Canvas>()->sortingOrder < b->GetComponent<Canvas>()->sortingOrder;
    });
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    UseQuads(viewProj);
    for (Node* c : canvases) {
      glm::mat4 parent = c->parent() ? c->parent()->localToWorld() : glm::mat4(1);
      bool meshRun = false;
      WalkCanvas(c, parent, meshRun);
      if (meshRun) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        UseQuads(viewProj);
      }
    }
    Flush();
  }

  void DrawOverlay(const ScreenOverlay& overlay, glm::ivec2 px) {
    glm::mat4 ortho = glm::ortho(0.0f, float(px.x), 0.0f, float(px.y), -1.0f, 1.0f);
    glDisable(GL_DEPTH_TEST);
    UseQuads(ortho);
    for (size_t i = 0; i < overlay.items.size(); ++i) {
      const OverlayItem& it = overlay.items[i];
      if (!it.text.empty()) {
        TextQuads(&it + 0, it.text, it.fontSize, it.min, it.max - it.min, it.alignment, it.color, false, it.outline, glm::mat4(1));
        // Overlay items live for one frame; their layout is not worth keeping.
        texts.erase(&it);
        continue;
      }
      glm::vec3 c[4] = {{it.min, 0}, {it.min.x, it.max.y, 0}, {it.max, 0}, {it.max.x, it.min.y, 0}};
      SpriteRect(Sprite(it.sprite), c, it.max - it.min, it.color);
    }
    Flush();
  }

  // The scene's frame into the bound framebuffer, edges smoothed when the renderer was asked to.
  void Present(glm::ivec2 px) {
    glViewport(0, 0, px.x, px.y);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(presentProgram.id);
    glUniform2f(presentProgram.Uniform("uTexel"), 1.0f / float(scene.size.x), 1.0f / float(scene.size.y));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene.colorTexture);
    glBindVertexArray(presentVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    stats->drawCalls++;
  }

  void Sweep() {
    // Buffers of meshes that are gone, and layouts of labels not drawn lately, are let go.
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (it->second.mesh.expired() || frame - it->second.lastUsed > 600) {
        FreeMesh(it->second);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = texts.begin(); it != texts.end();)
      it = frame - it->second.lastUsed > 120 ? texts.erase(it) : std::next(it);
  }
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Renderer::~Renderer() = default;

Result<std::unique_ptr<Renderer>> Renderer::Create(const RendererDef& def) {
  auto font = FontAtlas::Load(def.fontFile);
  if (!font.ok()) return Error{font.error()};
  return Create(def, std::move(font.value()));
}

Result<std::unique_ptr<Renderer>> Renderer::Create(const RendererDef& def, FontAtlas font) {
  auto impl = std::make_unique<Impl>();
  impl->def = def;
  impl->font = std::move(font);
  auto mesh = Program::Build(kMeshVertex, kMeshFragment);
  if (!mesh.ok()) return Error{"mesh shader: " + mesh.error()};
  impl->meshProgram = std::move(mesh.value());
  auto quad = Program::Build(kQuadVertex, kQuadFragment);
  if (!quad.ok()) return Error{"quad shader: " + quad.error()};
  impl->quadProgram = std::move(quad.value());
  auto present = Program::Build(kPresentVertex, kPresentFragment);
  if (!present.ok()) return Error{"present shader: " + present.error()};
  impl->presentProgram = std::move(present.value());
  glUseProgram(impl->presentProgram.id);
  glUniform1i(impl->presentProgram.Uniform("uFrame"), 0);
  glUniform1f(impl->presentProgram.Uniform("uSmooth"), def.antialias ? 1.0f : 0.0f);
  // The pass takes its corners from the vertex number; the core profile still wants a vertex array.
  glGenVertexArrays(1, &impl->presentVao);

  const uint8_t whitePixel[4] = {255, 255, 255, 255};
  impl->white = Impl::MakeTexture(whitePixel, {1, 1}, false);
  // The atlas is one channel; spread it to RGBA once so the upload stays in the common subset.
  const FontAtlas& f = impl->font;
  std::vector<uint8_t> rgba(size_t(f.width()) * f.height() * 4);
  for (size_t i = 0; i < f.pixels().size(); ++i) rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = rgba[i * 4 + 3] = f.pixels()[i];
  impl->fontTexture = Impl::MakeTexture(rgba.data(), {f.width(), f.height()}, false);
  impl->font.ReleasePixels();

  glUseProgram(impl->quadProgram.id);
  glUniform1i(impl->quadProgram.Uniform("uSprite"), 0);
  glUniform1i(impl->quadProgram.Uniform("uFont"), 1);
  glUniform1f(impl->quadProgram.Uniform("uEdge"), f.edgeValue());
  // About a tenth of an em of outline around the letters.
  glUniform1f(impl->quadProgram.Uniform("uOutlineEdge"), f.edgeValue() - f.valuePerPixel() * f.bakePixels() * 0.085f);

  glGenVertexArrays(1, &impl->quadVao);
  glGenBuffers(1, &impl->quadVbo);
  glBindVertexArray(impl->quadVao);
  glBindBuffer(GL_ARRAY_BUFFER, impl->quadVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), (void*)offsetof(QuadVertex, pos));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), (void*)offsetof(QuadVertex, uv));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), (void*)offsetof(QuadVertex, color));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), (void*)offsetof(QuadVertex, mode));
  impl->LoadSlices();
  return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

void Renderer::Draw(const Scene& scene, glm::ivec2 pixels, const ScreenOverlay* overlay) {
  Impl& r = *impl_;
  stats_ = {};
  r.stats = &stats_;
  r.frame++;
  pixels = glm::max(pixels, glm::ivec2(1));
  r.MakeTarget(r.scene, pixels, true);
  glBindFramebuffer(GL_FRAMEBUFFER, r.scene.fbo);
  glViewport(0, 0, pixels.x, pixels.y);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_TRUE);

  Camera* camera = Camera::Main(scene);
  Color bg = camera ? camera->backgroundColor : Color(0.1f, 0.12f, 0.2f, 1);
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  r.draws.clear();
  r.canvases.clear();
  r.sprites.clear();
  r.bursts.clear();
  if (camera) {
    r.viewProj = camera->projectionMatrix() * camera->viewMatrix();
    r.eye = camera->node()->position();
    r.SetFrustum();
    for (Node* root : scene.roots()) r.WalkBoard(root, glm::mat4(1));
    r.DrawBoard();
    r.DrawCanvases();
  }
  if (overlay && !overlay->empty()) r.DrawOverlay(*overlay, pixels);

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  r.Present(pixels);
  if (r.frame % 60 == 0) r.Sweep();
}

std::vector<uint8_t> Renderer::ReadPixels(glm::ivec2& size) {
  Impl& r = *impl_;
  size = r.scene.size;
  if (!r.scene.fbo) return {};
  // The same pass that put the frame on screen, into a target of our own: the window's back
  // buffer is not ours to read after a swap.
  RenderStats ignored;
  RenderStats* kept = std::exchange(r.stats, &ignored);
  r.MakeTarget(r.resolved, size, false);
  glBindFramebuffer(GL_FRAMEBUFFER, r.resolved.fbo);
  r.Present(size);
  r.stats = kept;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, r.resolved.fbo);
  std::vector<uint8_t> rows(size_t(size.x) * size.y * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // GL reads bottom row first; images are stored top row first.
  std::vector<uint8_t> out(rows.size());
  size_t stride = size_t(size.x) * 4;
  for (int y = 0; y < size.y; ++y)
    std::copy_n(rows.begin() + (size.y - 1 - y) * stride, stride, out.begin() + y * stride);
  // The frame is opaque; premultiplied blending leaves alpha below one where overlays blended.
  for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  return out;
}

bool WritePng(const std::filesystem::path& file, const std::vector<uint8_t>& rgba, glm::ivec2 size) {
  if (size.x <= 0 || size.y <= 0 || rgba.size() != size_t(size.x) * size.y * 4) {
    LogError("screenshot has no pixels to write: " + file.string());
    return false;
  }
  // zlib's fastest level: a screenshot is a few percent larger and written in a fraction of the
  // time the default level takes, which a run with --screenshot otherwise waits for.
  stbi_write_png_compression_level = 1;
  if (!stbi_write_png(file.string().c_str(), size.x, size.y, 4, rgba.data(), size.x * 4)) {
    LogError("could not write screenshot: " + file.string());
    return false;
  }
  return true;
}

}  // namespace rp::gl
