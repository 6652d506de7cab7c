//! class CShdPS_Perturpation
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! input const texelsize 1
//! input sampler frame
//! input sampler perturbation
//! input lightcount
// Bends the captured frame: two signed offsets from the perturbation map,
// weighted by how squarely the surface faces the eye, then a 13-tap disc
// average around the moved position.
layout(location = 1) in vec3 vNormal;
layout(location = 5) in vec3 vEye;
layout(location = 6) in vec4 vClip;
layout(location = 7) in vec4 vPerturb;
const vec2 kDisc[12] = vec2[12](
    vec2(-0.326212, -0.40581), vec2(-0.840144, -0.07358), vec2(-0.695914, 0.457137), vec2(-0.203345, 0.620716),
    vec2(0.96234, -0.194983), vec2(0.473434, -0.480026), vec2(0.519456, 0.767022), vec2(0.185461, -0.893124),
    vec2(0.507431, 0.064425), vec2(0.89642, 0.412458), vec2(-0.32194, -0.932615), vec2(-0.791559, -0.59771));
void main() {
  vec2 offset = (texture(S_PERTURBATION, vPerturb.xy).rg * 2.0 - 1.0) +
                (texture(S_PERTURBATION, vPerturb.zw).rg * 2.0 - 1.0);
  float facing = clamp(dot(normalize(vNormal), normalize(vEye)), 0.0, 1.0);
  float f = facing * facing;
  offset *= f;
  // Clip space to the captured frame's coordinates (row 0 at the top).
  vec2 screen = vec2(0.5 * vClip.x / vClip.w + 0.5, 0.5 - 0.5 * vClip.y / vClip.w);
  vec2 centre = screen + 0.05 * offset;
  vec2 spread = f * c[R_TEXELSIZE].xy;
  vec4 sum = texture(S_FRAME, centre);
  for (int i = 0; i < 12; ++i) sum += texture(S_FRAME, centre + kDisc[i] * spread);
  oC0 = sum / 13.0;
}
