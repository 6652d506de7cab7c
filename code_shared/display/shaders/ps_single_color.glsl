//! class CShdPS_SingleColor
//! stage pixel
//! models 0x300
//! flags pixel40
//! input cones
//! input lights
//! input const specular 1
//! input const diffuse 1
//! input ambient
//! input lightcount
// diffuse x (ambient + 2 x sum of diffuse terms) + sum of highlights; with
// the shadow flag only the first two lights add highlights.
#include "pixel_lights.glsl"
layout(location = 0) in vec3 vWorld;
layout(location = 1) in vec3 vNormal;
layout(location = 5) in vec3 vEye;
void main() {
  vec3 n = normalize(vNormal);
  vec3 toEye = normalize(vEye);
  vec3 diffuse = vec3(0.0);
  vec3 specular = vec3(0.0);
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    vec3 L;
    float falloff = shdLightFalloff(i, vWorld, L, true);
    vec3 l = normalize(L);
    vec3 light = shdLightColour(i) * falloff;
    diffuse += light * clamp(dot(n, l), 0.0, 1.0);
#ifdef SHADOW_FLAG
    if (i >= 2) continue;
#endif
    vec3 h = normalize(l + toEye);
    specular += c[R_SPECULAR].rgb * light * pow(clamp(dot(n, h), 0.0, 1.0), 32.0);
  }
  vec4 material = c[R_DIFFUSE];
  oC0 = vec4(material.rgb * (shdAmbient(n) + 2.0 * diffuse) + specular, material.a);
}
