// The quad batch: sprites, nine-slice rects, mask-cut triangles and laid-out text, drawn in as few
// calls as the textures allow.
#include "engine/render/gl/renderer_impl.h"

#include <algorithm>

namespace rp::gl {
namespace {

// Floats are compared exactly, so the slightest change counts as a new layout. Colour is compared
// too because the stored glyph quads carry their own colours.
bool SameLayout(const TextEntry& e, std::string_view text, float fontSize, glm::vec2 min, glm::vec2 size,
                TextAlignment alignment, Color color, bool rich) {
  return e.text == text && e.fontSize == fontSize && e.min == min && e.size == size && e.alignment == alignment &&
         e.color == color && e.rich == rich;
}

}  // namespace

// Sets neither program nor matrix, so it must run while the quad program those vertices were
// queued for is still current.
void Renderer::Impl::Flush() {
  if (batch.empty()) return;
  glBindVertexArray(quadVao);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch.size() * sizeof(QuadVertex)), batch.data(), GL_STREAM_DRAW);
  glActiveTexture(GL_TEXTURE0);
  // Sprite 0 means a plain colour: the white texture leaves the tint unchanged.
  glBindTexture(GL_TEXTURE_2D, batchSprite ? batchSprite : white);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(batch.size()));
  stats->drawCalls++;
  // Six vertices count as one quad, so two masked triangles of three vertices each also count as
  // one.
  stats->quads += int(batch.size() / 6);
  batch.clear();
}

void Renderer::Impl::UseQuads(const glm::mat4& vp) {
  // Vertices already queued belong to the previous matrix and must be drawn before the uniform
  // changes.
  Flush();
  glUseProgram(quadProgram.id);
  glUniformMatrix4fv(quadProgram.Uniform("uViewProj"), 1, GL_FALSE, &vp[0][0]);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, fontTexture);
  glActiveTexture(GL_TEXTURE0);
}

void Renderer::Impl::Quad(GLuint sprite, const glm::vec3 c[4], glm::vec2 uvMin, glm::vec2 uvMax, Color color, float mode) {
  // Text samples only the font on unit 1, so it joins the batch whatever sprite is bound: sprite
  // A, text, sprite A stays one draw call, in order. Flush reads batchSprite, so it runs before
  // the new sprite is stored.
  if (mode < 0.5f && sprite != batchSprite) {
    Flush();
    batchSprite = sprite;
  }
  QuadVertex bl{c[0], {uvMin.x, uvMax.y}, color, mode}, tl{c[1], uvMin, color, mode},
      tr{c[2], {uvMax.x, uvMin.y}, color, mode}, br{c[3], uvMax, color, mode};
  batch.insert(batch.end(), {bl, tl, tr, bl, tr, br});
}

void Renderer::Impl::Triangle(GLuint sprite, std::array<MaskedVertex, 3> v, Color color) {
  if (sprite != batchSprite) {
    Flush();
    batchSprite = sprite;
  }
  for (const MaskedVertex& p : v) batch.push_back({p.position, p.uv, color, 0});
}

void Renderer::Impl::SpriteRect(const Texture& tex, const glm::vec3 corners[4], glm::vec2 rectSize, Color color) {
  if (tex.border <= 0 || rectSize.x <= 0 || rectSize.y <= 0) {
    Quad(tex.id, corners, {0, 0}, {1, 1}, color, 0);
    return;
  }
  // Borders shrink together when the rect is smaller than two of them.
  float b = std::min({tex.border, rectSize.x * 0.5f, rectSize.y * 0.5f});
  // fx and fy are fractions of the rect, ux and uy of the texture. With border 20, a 100 by 30
  // rect and an 80 wide texture, b is 15, fx is 0, 0.15, 0.85, 1 and ux is 0, 0.25, 0.75, 1; fy is
  // 0, 0.5, 0.5, 1, so the middle row has no height.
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

// Layout is cached per key in untransformed coordinates and m is applied on every call, so a label
// that only moves is not laid out again.
void Renderer::Impl::TextQuads(const void* key, std::string_view text, float fontSize, glm::vec2 min,
                               glm::vec2 size, TextAlignment alignment, Color color, bool rich, bool outline,
                               const glm::mat4& m, bool wrap, bool fit, float authored) {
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
    // The requested size is what the entry remembers; the fit is worked out only when it changes.
    if (fit) d.fontSize = font.FitSize(text, d, authored);
    e.quads = font.Layout(text, d);
  }
  // Sweep drops entries by this frame number, so it is refreshed on cache hits too.
  e.lastUsed = frame;
  float mode = outline ? 2 : 1;
  for (const GlyphQuad& q : e.quads) {
    glm::vec3 c[4] = {glm::vec3(m * glm::vec4(q.min.x, q.min.y, 0, 1)), glm::vec3(m * glm::vec4(q.min.x, q.max.y, 0, 1)),
                      glm::vec3(m * glm::vec4(q.max.x, q.max.y, 0, 1)), glm::vec3(m * glm::vec4(q.max.x, q.min.y, 0, 1))};
    Quad(0, c, q.uvMin, q.uvMax, q.color, mode);
  }
}

}  // namespace rp::gl
