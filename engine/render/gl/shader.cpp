/*
 * Compiles two shader stages, links them and hands back a Program that owns the GL handle, or an
 * Error carrying GL's log. Uniform locations are looked up once and kept beside the handle.
 */
#include "engine/render/gl/shader.h"

#include <string>
#include <vector>

namespace rp::gl {
namespace {

Result<GLuint> Compile(GLenum type, const char* body) {
  GLuint s = glCreateShader(type);
  // GL joins the strings in order, so kShaderVersion comes ahead of the body; null lengths mean
  // both end in a zero.
  const char* parts[2] = {kShaderVersion, body};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    std::string log(size_t(std::max(len, 1)), '\0');
    glGetShaderInfoLog(s, len, nullptr, log.data());
    glDeleteShader(s);
    return Error{std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log};
  }
  return s;
}

}  // namespace

// Locations belong to one program, so they move with its id; zeroing o.id keeps o's destructor
// from deleting it.
Program& Program::operator=(Program&& o) noexcept {
  if (this != &o) {
    if (id) glDeleteProgram(id);
    id = o.id;
    uniforms_ = std::move(o.uniforms_);
    o.id = 0;
  }
  return *this;
}

Program::~Program() {
  if (id) glDeleteProgram(id);
}

Result<Program> Program::Build(const char* vertexBody, const char* fragmentBody) {
  auto vs = Compile(GL_VERTEX_SHADER, vertexBody);
  if (!vs.ok()) return Error{vs.error()};
  auto fs = Compile(GL_FRAGMENT_SHADER, fragmentBody);
  if (!fs.ok()) {
    glDeleteShader(vs.value());
    return Error{fs.error()};
  }
  Program p;
  p.id = glCreateProgram();
  glAttachShader(p.id, vs.value());
  glAttachShader(p.id, fs.value());
  glLinkProgram(p.id);
  // Attached shaders are only marked here and go when the program does.
  glDeleteShader(vs.value());
  glDeleteShader(fs.value());
  GLint ok = 0;
  glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p.id, GL_INFO_LOG_LENGTH, &len);
    std::string log(size_t(std::max(len, 1)), '\0');
    glGetProgramInfoLog(p.id, len, nullptr, log.data());
    return Error{"link: " + log};
  }
  return p;
}

// A name GL does not find caches -1, which glUniform calls ignore.
GLint Program::Uniform(const char* name) {
  auto it = uniforms_.find(name);
  if (it != uniforms_.end()) return it->second;
  GLint loc = glGetUniformLocation(id, name);
  uniforms_.emplace(name, loc);
  return loc;
}

}  // namespace rp::gl
