// The bake's decal quad: the screen quad's corners scaled to the decal's
// half size in clip units, turned by its rotation rows and moved to its
// centre; texture coordinates inside the decal's source rectangle.
#include "vertex_common.glsl"
layout(location = 0) out vec2 vTex;

void overlayVertex() {
  vec4 place = c[R_PLACEMENT];
  vec2 p = inPosition.xy * place.xy;
  gl_Position = vec4(place.z + dot(c[R_ROTATION].xy, p), place.w + dot(c[R_ROTATION + 1].xy, p), 0.5, 1.0);
  vTex = c[R_SOURCE].zw + inTex0 * c[R_SOURCE].xy;
}
