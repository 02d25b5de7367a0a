#include "engine/render/gl/shader_sources.h"

namespace rp::gl {

// Shaders are written for GLSL 3.30 and GLSL ES 3.00 alike; only the first line differs.
// Meshes are drawn instanced: each instance brings its model matrix and its material's colour and
// gloss, so every mesh that shares a run of indices and a texture is one draw.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in float iGloss;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
flat out vec4 vColor;
flat out float vGloss;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = transpose(inverse(mat3(model))) * aNormal;
  vUv = aUv;
  vColor = iColor;
  vGloss = iGloss;
  gl_Position = uViewProj * world;
}
)";

const char* const kMeshFragment = R"(
precision mediump float;
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
flat in vec4 vColor;
flat in float vGloss;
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
  vec4 base = vColor;
  if (uUseTexture > 0.5) base *= texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
  float diffuse = max(dot(n, uToLight), 0.0);
  vec3 v = normalize(uEye - vWorld);
  vec3 h = normalize(uToLight + v);
  float highlight = pow(max(dot(n, h), 0.0), mix(8.0, 90.0, vGloss)) * vGloss * 0.55;
  vec3 rgb = base.rgb * (0.45 + 0.65 * diffuse) + vec3(highlight);
  fragColor = vec4(rgb * base.a, base.a);
}
)";

const char* const kQuadVertex = R"(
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
const char* const kQuadFragment = R"(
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
const char* const kPresentVertex = R"(
out vec2 vUv;
void main() {
  // One triangle over the whole screen, from the vertex number alone.
  vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// High precision: at half precision a screen-wide coordinate is only good to about a texel.
const char* const kPresentFragment = R"(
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

}  // namespace rp::gl
