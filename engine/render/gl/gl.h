#pragma once
// The one place that includes the GL headers. Every call stays inside what OpenGL 3.3 core and
// OpenGL ES 3.0 share, so a later browser build can take the same code.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
