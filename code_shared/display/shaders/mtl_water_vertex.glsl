// Vertex stage of the water kinds: a grid vertex from its index (cell size,
// 1, -cell size, columns + 1 in the grid register) or a plain position when
// the grid register's y is negative, raised by the four waves at its world
// point and the water time.
layout(location = 10) in float inGridIndex;

float waterFraction(float u) { return u - floor(u); }

// +1 in the middle of even units, -1 in the middle of odd ones, 0 at ends.
float waterWave(float u) {
  float t = waterFraction(u) - 0.5;
  float t2 = t * t;
  float p = 1.0 - 4.86 * t2 + 3.44 * t2 * t2;
  return waterFraction(u * 0.5) < 0.5 ? p : -p;
}

vec3 waterLocal() {
  vec4 grid = c[R_GRID];
  if (grid.y < 0.0) return inPosition.xyz;
  float index = floor(inGridIndex);
  float row = floor(index / grid.w);
  float column = index - row * grid.w;
  return vec3(column * grid.x, 0.0, row * grid.z);
}

// The raised world point; height gets the wave height above the lowest level.
vec3 waterWorld(vec3 local, out float height) {
  vec3 level = shdObjectToWorld(vec4(local, 1.0));
  vec4 at = vec4(level.x, 0.0, level.z, c[R_TIMEBLOCK].x);
  float h = 0.0;
  for (int i = 0; i < 4; ++i) h += c[R_WAVES + 4][i] * waterWave(dot(c[R_WAVES + i], at));
  height = h;
  return shdObjectToWorld(vec4(local.x, h - c[R_TIMEBLOCK].y, local.z, 1.0));
}
