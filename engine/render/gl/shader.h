#pragma once
// A linked GL program with its uniform locations looked up once by name.
#include <string>
#include <unordered_map>

#include "engine/core/result.h"
#include "engine/render/gl/gl.h"

namespace rp::gl {

// Prepended to every shader source; the one line that differs between desktop GL and GLES 3.
#ifdef __EMSCRIPTEN__
inline constexpr const char* kShaderVersion = "#version 300 es\n";
#else
inline constexpr const char* kShaderVersion = "#version 330 core\n";
#endif

class Program {
 public:
  Program() = default;
  Program(Program&& o) noexcept : id(o.id), uniforms_(std::move(o.uniforms_)) { o.id = 0; }
  Program& operator=(Program&& o) noexcept;
  ~Program();

  // Compiles and links; the error carries the driver's log.
  static Result<Program> Build(const char* vertexBody, const char* fragmentBody);
  GLint Uniform(const char* name);

  GLuint id = 0;

 private:
  std::unordered_map<std::string, GLint> uniforms_;
};

}  // namespace rp::gl
