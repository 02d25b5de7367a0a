#include "engine/render/gl/shader.h"

#include <string>
#include <vector>

namespace rp::gl {
namespace {

GLuint Compile(GLenum type, const char* body) {
  GLuint s = glCreateShader(type);
  const char* parts[2] = {kShaderVersion, body};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  return s;
}

// The driver's log of a shader that did not compile; empty when it did.
std::string CompileError(GLuint s, GLenum type) {
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return "";
  GLint len = 0;
  glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
  std::string log(size_t(std::max(len, 1)), '\0');
  glGetShaderInfoLog(s, len, nullptr, log.data());
  return std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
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
  // Each status asked of the driver waits for it (in a browser, a round trip to the GPU process):
  // the shaders' own statuses are read only when the link fails, to say which one and why.
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexBody);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentBody);
  Program p;
  p.id = glCreateProgram();
  glAttachShader(p.id, vs);
  glAttachShader(p.id, fs);
  glLinkProgram(p.id);
  GLint ok = 0;
  glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  std::string error;
  if (!ok) {
    error = CompileError(vs, GL_VERTEX_SHADER);
    if (error.empty()) error = CompileError(fs, GL_FRAGMENT_SHADER);
    if (error.empty()) {
      GLint len = 0;
      glGetProgramiv(p.id, GL_INFO_LOG_LENGTH, &len);
      std::string log(size_t(std::max(len, 1)), '\0');
      glGetProgramInfoLog(p.id, len, nullptr, log.data());
      error = "link: " + log;
    }
  }
  glDeleteShader(vs);
  glDeleteShader(fs);
  if (!ok) return Error{error};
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
