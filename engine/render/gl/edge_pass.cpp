// The frame's render targets, and the pass that puts the finished frame on screen with its edges
// smoothed.
#include "engine/render/gl/renderer_impl.h"

#include <string>
#include "engine/core/log.h"

namespace rp::gl {

// A name of zero means that object was not made. Resetting the struct at the end clears the
// deleted names, so freeing twice does nothing.
void Renderer::Impl::FreeTarget(Target& t) {
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.colorTexture) glDeleteTextures(1, &t.colorTexture);
  if (t.color) glDeleteRenderbuffers(1, &t.color);
  if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  t = Target{};
}

// Reuses a target whose size still matches. Only the size is compared, so a given Target must be
// asked for with the same sceneTarget each time. The framebuffer is left bound after a rebuild but
// not after an early return, so callers can't count on the binding.
void Renderer::Impl::MakeTarget(Target& t, glm::ivec2 size, bool sceneTarget) {
  if (t.fbo && t.size == size) return;
  FreeTarget(t);
  t.size = size;
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  // The scene's colour is a texture because Present samples it; the other kind has a colour
  // renderbuffer and no depth.
  if (sceneTarget) {
    glGenTextures(1, &t.colorTexture);
    glBindTexture(GL_TEXTURE_2D, t.colorTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Linear: the edge pass reads between texels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The default minifying filter expects mipmaps, and with level 0 alone the texture would be
    // incomplete.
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
  // The target is kept even when incomplete, so the next call at this size returns early and the
  // message isn't repeated every frame.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    LogError("render target of " + std::to_string(size.x) + "x" + std::to_string(size.y) + " is incomplete");
}

// Draws into whichever framebuffer is bound. Blending, depth test and culling stay off afterwards,
// so a later pass must enable what it needs.
void Renderer::Impl::Present(glm::ivec2 px) {
  glViewport(0, 0, px.x, px.y);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glUseProgram(presentProgram.id);
  // The step is one texel of the scene target, not one pixel of px, as the two sizes may differ.
  glUniform2f(presentProgram.Uniform("uTexel"), 1.0f / float(scene.size.x), 1.0f / float(scene.size.y));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, scene.colorTexture);
  glBindVertexArray(presentVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  stats->drawCalls++;
}

}  // namespace rp::gl
