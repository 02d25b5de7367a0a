#include "engine/render/gl/renderer.h"

#include <algorithm>
#include <utility>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/gl/renderer_impl.h"
#include "engine/render/gl/shader_sources.h"

namespace rp::gl {

Renderer::Impl::~Impl() {
  for (auto& [k, m] : meshes) FreeMesh(m);
  for (auto& [k, t] : textures)
    if (t.id != white) glDeleteTextures(1, &t.id);
  glDeleteTextures(1, &white);
  glDeleteTextures(1, &fontTexture);
  glDeleteBuffers(1, &quadVbo);
  glDeleteBuffers(1, &instanceVbo);
  glDeleteVertexArrays(1, &quadVao);
  glDeleteVertexArrays(1, &presentVao);
  FreeTarget(scene);
  FreeTarget(resolved);
}

void Renderer::Impl::Sweep() {
  // Buffers of meshes that are gone, and layouts of labels not drawn lately, are let go.
  for (auto it = meshes.begin(); it != meshes.end();) {
    if (it->second.mesh.expired() || frame - it->second.lastUsed > 600) {
      FreeMesh(it->second);
      it = meshes.erase(it);
    } else {
      ++it;
    }
  }
  // A sprite decoded ahead that the first frames did not draw is read again if it ever is.
  decoded.clear();
  for (auto it = texts.begin(); it != texts.end();)
    it = frame - it->second.lastUsed > 120 ? texts.erase(it) : std::next(it);
}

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
  impl->white = Impl::MakeTexture(whitePixel, {1, 1});
  // The atlas is one channel and stays one on the GPU (GL 3.3 and GLES 3.0 both have R8): the
  // text shader reads only red, and the driver's copy is a quarter of an RGBA one.
  const FontAtlas& f = impl->font;
  glGenTextures(1, &impl->fontTexture);
  glBindTexture(GL_TEXTURE_2D, impl->fontTexture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, f.width(), f.height(), 0, GL_RED, GL_UNSIGNED_BYTE, f.pixels().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  impl->font.ReleasePixels();

  glUseProgram(impl->quadProgram.id);
  glUniform1i(impl->quadProgram.Uniform("uSprite"), 0);
  glUniform1i(impl->quadProgram.Uniform("uFont"), 1);
  glUniform1f(impl->quadProgram.Uniform("uEdge"), f.edgeValue());
  // About a tenth of an em of outline around the letters.
  glUniform1f(impl->quadProgram.Uniform("uOutlineEdge"), f.edgeValue() - f.valuePerPixel() * f.bakePixels() * 0.085f);

  glGenBuffers(1, &impl->instanceVbo);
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

void Renderer::AddDecodedSprites(std::vector<std::pair<std::string, DecodedSprite>> sprites) {
  for (auto& [name, sprite] : sprites)
    if (!impl_->textures.count(name)) impl_->decoded[name] = std::move(sprite);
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
    r.frustum.Set(r.viewProj);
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

}  // namespace rp::gl
