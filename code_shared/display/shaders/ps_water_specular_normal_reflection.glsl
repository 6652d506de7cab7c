//! class CShdPS_WaterSpecularNormalReflection
//! stage pixel
//! models 0x300
//! flags option
//! input const surface 1
//! input const colors 3
//! input const specular 1
//! input const ripples 2
//! input const envdistortion 1
//! input const fresnel 1
//! input const foam 1
//! input const lightcolor 1
//! input const lightdirection 1
//! input const ambientcolor 1
//! input samplercube environment
//! input sampler detail1
//! input sampler refraction
//! input sampler detail0
//! input sampler reflection
//! input sampler depth
//! input sampler lightmap1
//! input sampler lightmap2
//! input lightcount
// The water surface: a normal from the ripples (centred by the corrected
// normal offset) and the two detail maps, the refracted scene behind
// (the view's capture) tinted from the shallow towards the deep colour by
// the colours' opacity, mirrored by the reflection texture and the
// environment by Fresnel, a sun highlight, and foam near the crests.
layout(location = 0) in vec3 vWorld;
layout(location = 1) in vec3 vView;
layout(location = 2) in vec2 vTex;
layout(location = 3) in vec4 vFog;
layout(location = 4) in vec4 vScreen;
layout(location = 5) in vec4 vRippleA;
layout(location = 6) in vec4 vRippleB;
layout(location = 7) in float vHeight;
layout(location = 8) in vec4 vBehind;

vec3 waterNormal() {
  vec4 amplitudes = c[R_RIPPLES];
  vec3 offset = c[R_RIPPLES + 1].xyz;
  vec3 n = vec3(dot(amplitudes, vRippleA) + offset.x, 1.0, dot(amplitudes, vRippleB) + offset.z);
  vec2 detail = (texture(S_DETAIL0, vTex).rg + texture(S_DETAIL1, vTex * 2.0).rg) - 1.0;
  n.xz += detail * c[R_ENVDISTORTION].w;
  return normalize(n);
}

void main() {
  vec3 N = waterNormal();
  float vlen = length(vView);
  vec3 E = vlen > 0.0 ? vView / vlen : vec3(0.0, -1.0, 0.0);
  float facing = clamp(-dot(E, N), 0.0, 1.0);
  vec4 fresnel = c[R_FRESNEL];
  float F = clamp(fresnel.x + fresnel.y * pow(1.0 - facing, max(fresnel.z, 0.0001)), 0.0, 1.0);

  vec2 screen = vScreen.w != 0.0 ? vScreen.xy / vScreen.w : vec2(0.5);
  vec2 distort = N.xz * c[R_ENVDISTORTION].z;
  vec2 behindAt = vBehind.w != 0.0 ? vBehind.xy / vBehind.w : vec2(0.5);
  vec3 behind = texture(S_REFRACTION, behindAt + distort).rgb;
  vec4 shallow = c[R_COLORS + 1];
  vec4 deep = c[R_COLORS];
  vec3 tinted = mix(mix(behind, shallow.rgb, shallow.a), deep.rgb, deep.a * c[R_SURFACE].x);

  vec3 R = reflect(E, N);
  vec3 mirrored = texture(S_REFLECTION, screen + distort).rgb * c[R_ENVDISTORTION].x +
                  texture(S_ENVIRONMENT, R).rgb * c[R_ENVDISTORTION].y;
  vec3 colour = mix(tinted, mirrored, F);

  // The register holds the direction towards the light.
  vec3 L = c[R_LIGHTDIRECTION].xyz;
  float highlight = max(dot(R, L), 0.0);
  colour += c[R_LIGHTCOLOR].rgb * c[R_SPECULAR].x * pow(highlight, max(c[R_SPECULAR].y, 1.0)) +
            c[R_AMBIENTCOLOR].rgb * c[R_SPECULAR].z * (1.0 - F) * 0.1;

  // Foam where the wave crest rises above the foam level.
  vec4 foam = c[R_FOAM];
  float crest = clamp((vHeight + c[R_RIPPLES + 1].w) * foam.x, 0.0, 1.0) * foam.y;
  colour = mix(colour, c[R_COLORS + 2].rgb, crest * c[R_SURFACE].y);
  oC0 = vec4(vFog.rgb + vFog.a * (clamp(colour, 0.0, 1.0) - vFog.rgb), 1.0);
}
