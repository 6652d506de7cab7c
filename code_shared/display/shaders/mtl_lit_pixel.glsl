// Pixel stage of the scene's lit material kinds: the family's shared light
// terms over the light records of the class (two for the multi-platform
// kinds).
#ifdef R_LIGHTS
#include "pixel_lights.glsl"
#endif
#include "mtl_pixel_inputs.glsl"

vec3 mtlFogged(vec3 colour) { return vFog.rgb + vFog.a * (colour - vFog.rgb); }

#ifdef R_LIGHTS
// Light colour times attenuation, and the unit vector to the light.
vec3 mtlLight(int i, vec3 position, out vec3 l) {
  vec3 L;
  float a = shdLightFalloff(i, position, L, false);
  // A light sitting on the point has no direction; it lights nothing.
  float len = length(L);
  l = len > 0.0 ? L / len : vec3(0.0);
  return shdLightColour(i) * a;
}

vec3 mtlDiffuse(vec3 n) {
  vec3 sum = vec3(0.0);
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    vec3 l;
    vec3 C = mtlLight(i, vWorld, l);
    sum += 2.0 * C * clamp(dot(n, l), 0.0, 1.0);
  }
  return sum;
}

// The view vector V points from the camera to the point.
float mtlHighlight(vec3 n, vec3 l, vec3 V, float e) {
  vec3 h = l - V;
  float len = length(h);
  float x = len > 0.0 ? clamp(dot(n, h / len), 0.0, 1.0) : 0.0;
  return x > 0.0 ? pow(x, e) : 0.0;
}

// Sum of C_i x highlight; powSum gets the highlights alone.
vec3 mtlSpecular(vec3 n, vec3 V, float e, out float powSum) {
  vec3 sum = vec3(0.0);
  powSum = 0.0;
#ifdef SHADOW_FLAG
  // With shadows only the first two lights keep their highlight.
  const int highlighted = LIGHT_COUNT < 2 ? LIGHT_COUNT : 2;
#else
  const int highlighted = LIGHT_COUNT;
#endif
  for (int i = 0; i < highlighted; ++i) {
    vec3 l;
    vec3 C = mtlLight(i, vWorld, l);
    float p = mtlHighlight(n, l, V, e);
    sum += C * p;
    powSum += p;
  }
  return sum;
}
#endif
