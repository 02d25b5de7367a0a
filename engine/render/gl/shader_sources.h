#pragma once
// The renderer's GLSL: written once for GLSL 3.30 and GLSL ES 3.00 alike; Program::Build puts the
// one line that differs in front.

namespace rp::gl {

// Lit meshes: the board's models and the store's cells.
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
// Sprites, confetti and distance-field text, batched into one stream of quads.
extern const char* const kQuadVertex;
extern const char* const kQuadFragment;
// The finished frame onto the screen, with its edges smoothed.
extern const char* const kPresentVertex;
extern const char* const kPresentFragment;

}  // namespace rp::gl
