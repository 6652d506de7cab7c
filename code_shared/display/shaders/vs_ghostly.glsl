//! class CShdVS_Ghostly
//! stage vertex
//! models 0x300
//! flags vertex12
//! input bones
//! input const wave 1
//! input const layeranimation 2
//! input const one 1
//! input const depth 1
// Ghost layers: screen-anchored scrolling layer coordinates and a depth
// relative to the object's origin that drives the two gradients.
#include "vertex_common.glsl"
#include "mtl_vertex_outputs.glsl"
layout(location = 7) out vec4 vLayers;
layout(location = 8) out vec2 vGradient;
layout(location = 9) out vec3 vEye;
void main() {
  vec4 position = vec4(inPosition.xyz, 1.0);
  vec3 normal = inColor.zyx * 2.0 - 1.0;
#ifdef SKINNED
  vec4 r0, r1, r2;
  shdSkinRows(r0, r1, r2);
  position = vec4(dot(r0, position), dot(r1, position), dot(r2, position), 1.0);
  normal = shdSkinDirection(r0, r1, r2, normal);
#endif
  vWorld = shdObjectToWorld(position);
  vNormal = shdNormalToWorld(normal);
  vec4 clip = shdWorldToClip(vWorld);
  vec4 depth = c[R_DEPTH];
  vec2 screen = clip.w != 0.0 ? clip.xy / clip.w : clip.xy;
  vec2 baseA = mix(clip.xy, screen, depth.z);
  vec2 baseB = mix(clip.xy, screen, depth.w);
  vLayers = vec4(baseA * c[R_LAYERANIMATION].xy + c[R_LAYERANIMATION].zw,
                 baseB * c[R_LAYERANIMATION + 1].xy + c[R_LAYERANIMATION + 1].zw);
  vec3 origin = vec3(c[0].w, c[1].w, c[2].w);
  float r = clamp((distance(c[7].xyz, vWorld) - distance(c[7].xyz, origin)) * depth.x + 0.5, 0.0, 1.0);
  vGradient = vec2(r * c[R_WAVE].x + c[R_WAVE].y, r * c[R_WAVE].z + c[R_WAVE].w);
  vOcclusion = r;
  vEye = c[7].xyz * c[R_ONE].xyz;
  vView = vWorld - c[7].xyz;
  vTex = vec2(0.0);
  vTex2 = vec2(0.0);
  vFog = shdFog(vWorld);
  gl_Position = clip;
}
