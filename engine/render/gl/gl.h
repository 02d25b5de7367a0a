#pragma once
// The one place that includes the GL headers. Every call stays inside what OpenGL 3.3 core and
// OpenGL ES 3.0 share, so the browser build (WebGL 2, which is ES 3.0) takes the same code.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#endif
