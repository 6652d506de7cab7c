// Vertex-stage pieces of the terrain bake: a grid sample from its index
// (cell size, 0, -cell size, columns + 1 in the grid register), the four
// layers' texture coordinates in world-aligned cells, the layer mask's and
// the output position inside the atlas rectangle.
layout(location = 10) in float inGridIndex;
layout(location = 0) out vec4 vLayer01;
layout(location = 1) out vec4 vLayer23;
layout(location = 2) out vec2 vMask;

vec2 bakeCell() {
  float w = c[R_GRID].w;
  float index = floor(inGridIndex);
  float row = floor((index + 0.5) / w);
  return vec2(index - row * w, row);
}

vec2 bakeLayer(int i, vec2 cell) {
  vec4 t = c[R_TILINGS + i];
  vec4 r = c[R_ROTATIONS + i];
  vec2 p = cell * t.xy + t.zw;
  return vec2(dot(r.xy, p), dot(r.zw, p));
}

void bakeVertex() {
  vec2 cell = bakeCell();
  vLayer01 = vec4(bakeLayer(0, cell), bakeLayer(1, cell));
  vLayer23 = vec4(bakeLayer(2, cell), bakeLayer(3, cell));
  vMask = cell * c[R_MASKRECT].xy + c[R_MASKRECT].zw;
  vec4 o = c[R_OUTPUT];
  gl_Position = vec4(o.x + cell.x * o.z, o.y + cell.y * o.w, 0.5, 1.0);
}
