// Vertex stage of the translucent kind: packed coordinates at half scale,
// the eye direction blended towards the camera's forward axis as the
// projection turns orthographic, and the frame that brings normals into the
// world (with TL_TANGENT the tangent frame of the packed vectors, otherwise
// the rotation of the world transform after the blended bones).
#include "vertex_common.glsl"
layout(location = 5) in vec4 inSpecular;
layout(location = 14) in vec4 inBlendWeight1;
layout(location = 0) out vec3 vWorld;
layout(location = 1) out vec3 vEye;
layout(location = 2) out vec2 vTex;
layout(location = 3) out vec4 vFog;
layout(location = 4) out vec3 vAxis0;
layout(location = 5) out vec3 vAxis1;
layout(location = 6) out vec3 vAxis2;
void main() {
  vec4 position = vec4(inPosition.xyz, 1.0);
  vec3 r0 = vec3(1.0, 0.0, 0.0);
  vec3 r1 = vec3(0.0, 1.0, 0.0);
  vec3 r2 = vec3(0.0, 0.0, 1.0);
#ifdef SKINNED
  vec4 s0, s1, s2;
  shdSkinRows(s0, s1, s2);
  position = vec4(dot(s0, position), dot(s1, position), dot(s2, position), 1.0);
  r0 = s0.xyz;
  r1 = s1.xyz;
  r2 = s2.xyz;
#endif
  vWorld = shdObjectToWorld(position);
#ifdef TL_TANGENT
  // Bytes one to three of a packed element in memory are x, y, z.
  vec3 t = inSpecular.zyx * 2.0 - 1.0;
  vec3 b = inBlendWeight1.zyx * 2.0 - 1.0;
  vec3 n = inColor.zyx * 2.0 - 1.0;
  vAxis0 = shdNormalToWorld(vec3(dot(r0, t), dot(r1, t), dot(r2, t)));
  vAxis1 = shdNormalToWorld(vec3(dot(r0, b), dot(r1, b), dot(r2, b)));
  vAxis2 = shdNormalToWorld(vec3(dot(r0, n), dot(r1, n), dot(r2, n)));
#else
  // Rows of world rotation x bone rotation.
  vAxis0 = c[0].x * r0 + c[0].y * r1 + c[0].z * r2;
  vAxis1 = c[1].x * r0 + c[1].y * r1 + c[1].z * r2;
  vAxis2 = c[2].x * r0 + c[2].y * r1 + c[2].z * r2;
#endif
  vec3 toPoint = vWorld - c[7].xyz;
  float len = length(toPoint);
  vEye = mix(len > 0.0 ? toPoint / len : vec3(0.0), c[R_EYE].xyz, c[R_EYE].w);
  vTex = inTex0 * 0.5 + 0.5;
  vFog = shdFog(vWorld);
  gl_Position = shdWorldToClip(vWorld);
}
