// Shared vertex-stage pieces: inputs, the view block (c0-c10), skinning from
// the bone palette and the fog terms every fogged shader passes on.
layout(location = 0) in vec4 inPosition;
layout(location = 1) in vec4 inBlendWeight;
layout(location = 2) in vec4 inBlendIndices;
layout(location = 3) in vec3 inNormal;
layout(location = 4) in vec4 inColor;
layout(location = 6) in vec2 inTex0;

vec3 shdObjectToWorld(vec4 p) { return vec3(dot(c[0], p), dot(c[1], p), dot(c[2], p)); }
vec3 shdNormalToWorld(vec3 n) { return vec3(dot(c[0].xyz, n), dot(c[1].xyz, n), dot(c[2].xyz, n)); }
vec4 shdWorldToClip(vec3 w) {
  vec4 p = vec4(w, 1.0);
  return vec4(dot(c[3], p), dot(c[4], p), dot(c[5], p), dot(c[6], p));
}

#ifdef SKINNED
// The blend bytes arrive as a packed colour: byte k of memory is component
// z, y, x, w. Byte x 765.006 is three times the bone index.
void shdSkinRows(out vec4 r0, out vec4 r1, out vec4 r2) {
  ivec4 offsets = ivec4(inBlendIndices.zyxw * 765.006);
#ifdef SOFTSKINNED
  vec4 weights = inBlendWeight.zyxw;
  r0 = vec4(0.0);
  r1 = vec4(0.0);
  r2 = vec4(0.0);
  for (int k = 0; k < 4; ++k) {
    int b = R_BONES + offsets[k];
    r0 += weights[k] * c[b];
    r1 += weights[k] * c[b + 1];
    r2 += weights[k] * c[b + 2];
  }
#else
  int b = R_BONES + offsets.x;
  r0 = c[b];
  r1 = c[b + 1];
  r2 = c[b + 2];
#endif
}

// A direction turned by the skin rows. A bone may bind its points scaled
// (the live portraits' heads are bound a quarter smaller); directions keep
// their length all the same, as the lighting expects.
vec3 shdSkinDirection(vec4 r0, vec4 r1, vec4 r2, vec3 d) {
  vec3 turned = vec3(dot(r0.xyz, d), dot(r1.xyz, d), dot(r2.xyz, d));
  float scale = length(r0.xyz);
  return scale > 0.0 ? turned / scale : turned;
}
#endif

// Object-space position and normal after skinning.
void shdObjectVertex(out vec4 position, out vec3 normal) {
  position = vec4(inPosition.xyz, 1.0);
  normal = inNormal;
#ifdef SKINNED
  vec4 r0, r1, r2;
  shdSkinRows(r0, r1, r2);
  position = vec4(dot(r0, position), dot(r1, position), dot(r2, position), 1.0);
  normal = shdSkinDirection(r0, r1, r2, normal);
#endif
}

// Fog colour and visibility of a world point.
vec4 shdFog(vec3 world) {
  float d = clamp(dot(c[10], vec4(world, 1.0)) * c[8].x + c[8].y, 0.0, 1.0);
  float h = world.y * c[8].z + c[8].w;
  float f = clamp(d - clamp(h * (1.0 - d), 0.0, 1.0), 0.0, 1.0);
  vec3 colour = c[9].rgb;
#if defined(VOLUMEFOG_X1) && defined(R_FOGVOLUME)
  vec4 v0 = c[R_FOGVOLUME];
  vec4 v1 = c[R_FOGVOLUME + 1];
  vec4 v2 = c[R_FOGVOLUME + 2];
  vec3 delta = world - vec3(v0.x, v1.x, v0.y);
  float yaw = mod(v1.z + 3.14159265, 6.28318531) - 3.14159265;
  float cy = cos(yaw);
  float sy = sin(yaw);
  float x = delta.x * cy - delta.z * sy;
  float z = delta.z * cy + delta.x * sy;
  float y = delta.y;
  float m = min(min(min(x, v0.z - x), min(y, v1.y - y)), min(z, v0.w - z));
  float k = (m - v1.w) * v2.w;
  colour = colour + f * (1.0 - clamp(-k * (1.0 - f), 0.0, 1.0)) * (v2.rgb - colour);
  f = min(f, max(-k, 0.0));
#endif
  return vec4(colour, f);
}
