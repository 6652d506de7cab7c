// Pixel stage of the translucent kind. TL_MODEL 0 reflects the cube map and
// refracts the 2D background, 1 uses the cube map for both, 2 the 2D
// background for both (sampled through the screen matrix at the point moved
// along the ray by the kind's distance). The specific map's green scales the
// reflection, blue the translucency, alpha the glow of the diffuse colour.
#include "pixel_lights.glsl"
layout(location = 0) in vec3 vWorld;
layout(location = 1) in vec3 vEye;
layout(location = 2) in vec2 vTex;
layout(location = 3) in vec4 vFog;
layout(location = 4) in vec3 vAxis0;
layout(location = 5) in vec3 vAxis1;
layout(location = 6) in vec3 vAxis2;

#if TL_MODEL != 1
vec3 tlBackground(vec3 direction, float distance) {
  vec4 p = vec4(vWorld + distance * direction, 1.0);
  vec4 s = vec4(dot(c[R_SCREEN], p), dot(c[R_SCREEN + 1], p), dot(c[R_SCREEN + 2], p), dot(c[R_SCREEN + 3], p));
  return texture(S_BACKGROUND, s.w != 0.0 ? s.xy / s.w : s.xy).rgb;
}
#endif

float tlPow(float x, float e) { return x > 0.0 ? pow(x, e) : (e == 0.0 ? 1.0 : 0.0); }

void main() {
  vec4 diffuse = texture(S_DIFFUSE, vTex);
  vec4 normalTexel = texture(S_NORMAL, vTex);
  vec4 specific = texture(S_SPECIFIC, vTex);
#ifdef TL_TANGENT
  float x = normalTexel.a * 2.0 - 1.0;
  float y = normalTexel.g * 2.0 - 1.0;
  vec3 N = x * vAxis0 + y * vAxis1 + sqrt(max(0.0, 1.0 - x * x - y * y)) * vAxis2;
#else
  vec3 m = normalTexel.rgb * 2.0 - 1.0;
  float mlen = length(m);
  m = mlen > 0.0 ? m / mlen : vec3(0.0);
  vec3 N = vec3(dot(vAxis0, m), dot(vAxis1, m), dot(vAxis2, m));
#endif
  float elen = length(vEye);
  vec3 E = elen > 0.0 ? vEye / elen : vec3(0.0);
  float cosine = dot(E, N);

  // Every light keeps its highlight here, shadow flag or not.
  vec3 D, S;
  shdConeLights(vWorld, N, E, c[R_SPECULAR].rgb, true, D, S);
  S = clamp(S, 0.0, 1.0);

  float tau = clamp(abs(cosine) * specific.b * c[R_TRANSLUCENCY].x, 0.0, 1.0);
  vec3 colour = diffuse.rgb * (1.0 - tau) * D + diffuse.rgb * specific.a + c[R_GLOW].rgb + c[R_SPECULAR].rgb * S;
  float F = clamp(c[R_FRESNEL].x + c[R_FRESNEL].y * tlPow(1.0 - abs(cosine), c[R_FRESNEL].z), 0.0, 1.0);

  vec3 R = E - 2.0 * cosine * N;
#if TL_MODEL == 2
  vec3 reflection = tlBackground(R, c[R_REFLECTION].x);
#else
  vec3 reflection = texture(S_CUBE, R).rgb;
#endif
  colour += reflection * specific.g * F;

  float eta = c[R_INVERSEINDEX].x;
  float k = 1.0 - eta * eta * (1.0 - cosine * cosine);
  vec3 Tr = k >= 0.0 ? eta * E - (eta * cosine + sqrt(k)) * N : vec3(0.0);
#if TL_MODEL == 1
  vec3 refraction = texture(S_CUBE, Tr).rgb;
#else
  vec3 refraction = tlBackground(Tr, c[R_REFRACTION].x);
#endif
  colour = clamp(tau * (1.0 - F) * refraction + colour, 0.0, 1.0);
  oC0 = vec4(vFog.rgb + vFog.a * (colour - vFog.rgb), diffuse.a);
}
