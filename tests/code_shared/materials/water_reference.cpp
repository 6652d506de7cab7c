/*
 * Computes on the CPU what the water should look like, vertex by vertex and pixel by pixel.
 * MakeInputs gathers view, light, grid and template values into one Inputs, calling DeriveBlock
 * for the wave and ripple registers. SurfaceVertex turns a vertex into a clip position and
 * varyings, which SurfacePixel then combines with the texture samplers into a colour. The mask
 * takes its position from the same wave code. Nothing is kept between calls, so results depend on
 * the arguments alone.
 */
#include "tests/code_shared/materials/water_reference.h"

#include <algorithm>
#include <cmath>

#include "code_shared/display/material_dynamic_data.h"
#include "code_shared/display/render_context.h"
#include "code_shared/materials/water.h"

namespace water_reference {
namespace {

struct V3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

float Dot4(const F4& a, const F4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
float Dot3(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Add(const V3& a, const V3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Scale(const V3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// Gives a at t = 0 and b at t = 1; t is not clamped here.
V3 Mix(const V3& a, const V3& b, float t) { return Add(a, Scale(Add(b, Scale(a, -1.0f)), t)); }
V3 Rgb(const F4& v) { return {v.x, v.y, v.z}; }
V3 Normalised(const V3& v) {
  const float length = std::sqrt(Dot3(v, v));
  // A zero vector is returned as it is, which avoids dividing by zero.
  return length > 0.0f ? Scale(v, 1.0f / length) : v;
}
float Clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// The wave of period 2: +1 mid-unit on even units, -1 on odd ones, 0 at ends.
float Wave(float u) {
  // Built on floor so that negative input also lands in 0 to 1: -0.25 gives 0.75.
  auto fraction = [](float x) { return x - std::floor(x); };
  const float t = fraction(u) - 0.5f;
  // At t = 0 this is 1, and at t = 0.5 or -0.5 it is 1 - 1.215 + 0.215 = 0, so neighbouring units
  // join without a step.
  const float p = 1.0f - 4.86f * t * t + 3.44f * t * t * t * t;
  return fraction(u * 0.5f) < 0.5f ? p : -p;
}

// Makes a row whose dot product with (x, 0, z, time) is the wave's phase. The entries used are
// length, angle in degrees and speed. With second set, the direction is turned by a right angle.
F4 Row(const float (&wave)[4], bool second) {
  // A zero or negative length would divide by zero or reverse the wave, so a tiny one replaces it.
  const float length = wave[1] > 0.0f ? wave[1] : 0.0001f;
  const float a = wave[2] * 0.017453292f;
  if (second) return {-std::cos(a) / length, 0.0f, std::sin(a) / length, wave[3] / length};
  return {-std::sin(a) / length, 0.0f, -std::cos(a) / length, wave[3] / length};
}

F4 ToF4(const float* v) { return {v[0], v[1], v[2], v[3]}; }

V3 ObjectToWorld(const Inputs& in, const F4& p) {
  return {Dot4(in.view[0], p), Dot4(in.view[1], p), Dot4(in.view[2], p)};
}

F4 WorldToClip(const Inputs& in, const V3& w) {
  const F4 p{w.x, w.y, w.z, 1.0f};
  return {Dot4(in.view[3], p), Dot4(in.view[4], p), Dot4(in.view[5], p), Dot4(in.view[6], p)};
}

V3 Local(const Inputs& in, const Vertex& vertex) {
  // A negative grid.y marks a mesh with real positions; otherwise the place is worked out from the
  // vertex number.
  if (in.grid.y < 0.0f) return {vertex.position.x, vertex.position.y, vertex.position.z};
  const float index = std::floor(vertex.gridIndex);
  // grid.w is the number of vertices in a row. With 17, index 40 gives row 2 and column 40 - 34 =
  // 6.
  const float row = std::floor(index / in.grid.w);
  const float column = index - row * in.grid.w;
  return {column * in.grid.x, 0.0f, row * in.grid.z};
}

// The world point raised by the four waves at its level point; `height`
// gets the sum of the amplitude-weighted waves.
V3 Raised(const Inputs& in, const V3& local, float& height) {
  // The waves are sampled at the unraised point, so their phase does not depend on the height they
  // produce.
  const V3 level = ObjectToWorld(in, {local.x, local.y, local.z, 1.0f});
  const F4 at{level.x, 0.0f, level.z, in.timeBlock.x};
  float h = 0.0f;
  for (int i = 0; i < 4; ++i) h += in.block[4][i] * Wave(Dot4(in.block[i], at));
  height = h;
  // timeBlock.y is the amplitude sum less YOffset, so with every wave at +1 the surface reaches
  // exactly YOffset.
  return ObjectToWorld(in, {local.x, h - in.timeBlock.y, local.z, 1.0f});
}

}  // namespace

void DeriveBlock(const CMtlWaterTemplate& water, F4 (&block)[kBlockRegisters]) {
  float rippleSum = 0.0f;
  for (int i = 0; i < 4; ++i) {
    block[i] = Row(water.Waves[i], false);
    // Ripple rows are interleaved in pairs, so ripple 0 uses registers 5 and 6 and ripple 3 uses
    // 11 and 12.
    block[5 + 2 * i] = Row(water.Ripples[i], true);
    block[6 + 2 * i] = Row(water.Ripples[i], false);
    rippleSum += water.Ripples[i][0];
  }
  block[4] = {water.Waves[0][0], water.Waves[1][0], water.Waves[2][0], water.Waves[3][0]};
  block[13] = {-water.Waves[0][0] * block[0].x, -water.Waves[1][0] * block[1].x, -water.Waves[2][0] * block[2].x,
               -water.Waves[3][0] * block[3].x};
  block[14] = ToF4(water.Foam);
  block[15] = {water.Ripples[0][0], water.Ripples[1][0], water.Ripples[2][0], water.Ripples[3][0]};
  // The ripples arrive as 0 to 1, so subtracting half their amplitude sum makes a resting value of
  // 0.5 add nothing.
  const float offset = -0.5f * rippleSum;
  block[16] = {water.NormalOffset[0] + offset, water.NormalOffset[1] + offset, water.NormalOffset[2] + offset,
               water.FoamLevel};
  for (int i = 0; i < 3; ++i)
    block[17 + i] = {water.Colors[i].x, water.Colors[i].y, water.Colors[i].z, water.Colors[i].w};
}

Inputs MakeInputs(const float* viewConstants, const CMtlWaterTemplate& water, const CDspContext& context,
                  const CDspMaterialDynamicData& data, const F4& reflection) {
  Inputs in;
  // Reads 11 registers of four floats, so the caller must supply at least 44.
  for (int i = 0; i < 11; ++i) in.view[i] = ToF4(viewConstants + 4 * i);
  float amplitudes = 0.0f;
  for (const auto& wave : water.Waves) amplitudes += wave[0];
  in.timeBlock = {context.TimeValues[0], amplitudes - water.YOffset, water.FadeDeep, 0.0f};
  DeriveBlock(water, in.block);
  in.grid = ToF4(data.GetVector(1));
  in.texScale = ToF4(data.GetVector(0));
  in.reflection = reflection;
  in.surface = {water.WaveTransparencyFoamScale[0], water.WaveTransparencyFoamScale[1], water.GetMeanHeight(), 0.0f};
  in.envDistortion = {water.Environment[0], water.Environment[1], water.Distortion[0], water.Distortion[1]};
  in.fresnel = {water.Fresnel.x, water.Fresnel.y, water.Fresnel.z, 0.0f};
  in.specular = {water.Specular.x, water.Specular.y, water.Specular.z, 0.0f};
  // Negated to point towards the light, as the highlight needs.
  in.lightDirection = {-context.DirectionalDirection[0], -context.DirectionalDirection[1],
                       -context.DirectionalDirection[2], 0.0f};
  in.lightColor = {context.DirectionalColor[0], context.DirectionalColor[1], context.DirectionalColor[2], 0.0f};
  in.ambient = {context.AmbientColors[0][0], context.AmbientColors[0][1], context.AmbientColors[0][2], 0.0f};
  return in;
}

// Shares Raised with SurfaceVertex, so mask and surface land on the same clip positions.
F4 MaskVertex(const Inputs& in, const Vertex& vertex) {
  float height = 0.0f;
  return WorldToClip(in, Raised(in, Local(in, vertex), height));
}

F4 MaskPixel(uint32_t /*flags*/) { return {1.0f, 1.0f, 1.0f, 1.0f}; }

F4 SurfaceVertex(const Inputs& in, const Vertex& vertex, SurfaceVaryings& out) {
  const V3 local = Local(in, vertex);
  const V3 world = Raised(in, local, out.height);
  out.world[0] = world.x;
  out.world[1] = world.y;
  out.world[2] = world.z;
  // Points from the eye to the surface and is left unnormalised for the pixel step.
  out.view[0] = world.x - in.view[7].x;
  out.view[1] = world.y - in.view[7].y;
  out.view[2] = world.z - in.view[7].z;
  const F4 at{world.x, 0.0f, world.z, in.timeBlock.x};
  for (int k = 0; k < 4; ++k) {
    // Moves the wave from -1 to 1 into 0 to 1.
    out.rippleA[k] = Wave(Dot4(in.block[5 + 2 * k], at)) * 0.5f + 0.5f;
    out.rippleB[k] = Wave(Dot4(in.block[6 + 2 * k], at)) * 0.5f + 0.5f;
  }
  out.tex[0] = local.x * in.texScale.x + in.texScale.z;
  out.tex[1] = local.z * in.texScale.y + in.texScale.w;
  // Fog: depth along the view against the range, thinned above the fog height.
  const float d = Clamp01(Dot4(in.view[10], {world.x, world.y, world.z, 1.0f}) * in.view[8].x + in.view[8].y);
  const float h = world.y * in.view[8].z + in.view[8].w;
  out.fog[0] = in.view[9].x;
  out.fog[1] = in.view[9].y;
  out.fog[2] = in.view[9].z;
  // This is the share of surface colour kept, 1 meaning no fog. With d = 0.5 and h = 0.4 it is 0.5
  // - 0.2 = 0.3.
  out.fog[3] = Clamp01(d - Clamp01(h * (1.0f - d)));
  const F4 clip = WorldToClip(in, world);
  out.screen[0] = clip.x * in.reflection.x + 0.5f * clip.w;
  out.screen[1] = clip.y * in.reflection.y + 0.5f * clip.w;
  out.screen[2] = out.screen[3] = clip.w;
  out.behind[0] = clip.x * 0.5f + 0.5f * clip.w;
  // The sign is flipped because clip y grows upwards and texture rows grow downwards. The division
  // by w waits for the pixel.
  out.behind[1] = -clip.y * 0.5f + 0.5f * clip.w;
  out.behind[2] = out.behind[3] = clip.w;
  return clip;
}

F4 SurfacePixel(const Inputs& in, const SurfaceVaryings& v, const Textures& textures) {
  // Normal: the ripples centred by the corrected offset, bent by the details.
  const F4& amplitudes = in.block[15];
  const F4& offset = in.block[16];
  const F4 rippleA = ToF4(v.rippleA);
  const F4 rippleB = ToF4(v.rippleB);
  V3 n{Dot4(amplitudes, rippleA) + offset.x, 1.0f, Dot4(amplitudes, rippleB) + offset.z};
  const F4 d0 = textures.detail0(v.tex[0], v.tex[1]);
  const F4 d1 = textures.detail1(v.tex[0] * 2.0f, v.tex[1] * 2.0f);
  // Two details of 0.5 sum to 1 and cancel, leaving the normal unbent.
  n.x += (d0.x + d1.x - 1.0f) * in.envDistortion.w;
  n.z += (d0.y + d1.y - 1.0f) * in.envDistortion.w;
  const V3 normal = Normalised(n);

  const V3 view{v.view[0], v.view[1], v.view[2]};
  const float viewLength = std::sqrt(Dot3(view, view));
  // With no view length, looking straight down stands in for a direction.
  const V3 eye = viewLength > 0.0f ? Scale(view, 1.0f / viewLength) : V3{0.0f, -1.0f, 0.0f};
  const float facing = Clamp01(-Dot3(eye, normal));
  // The smallest exponent keeps pow(0, 0), which is 1, from giving full reflection when looking
  // straight down. With (0.1, 0.8, 3), facing 0.5 gives 0.1 + 0.8 * 0.125 = 0.2.
  const float fresnel = Clamp01(in.fresnel.x + in.fresnel.y * std::pow(1.0f - facing, std::max(in.fresnel.z, 0.0001f)));

  const float distortX = normal.x * in.envDistortion.z;
  const float distortY = normal.z * in.envDistortion.z;
  const float bu = v.behind[3] != 0.0f ? v.behind[0] / v.behind[3] : 0.5f;
  const float bv = v.behind[3] != 0.0f ? v.behind[1] / v.behind[3] : 0.5f;
  const V3 behind = Rgb(textures.refraction(bu + distortX, bv + distortY));
  const F4& deep = in.block[17];
  const F4& shallow = in.block[18];
  // The shallow tint goes on first and the deep one over it. A deep alpha of 0.5 with surface.x at
  // 0.8 covers 0.4.
  const V3 tinted = Mix(Mix(behind, Rgb(shallow), shallow.w), Rgb(deep), deep.w * in.surface.x);

  const float su = v.screen[3] != 0.0f ? v.screen[0] / v.screen[3] : 0.5f;
  const float sv = v.screen[3] != 0.0f ? v.screen[1] / v.screen[3] : 0.5f;
  // Mirrors the eye direction about the normal, for both the environment lookup and the highlight.
  const V3 r = Add(eye, Scale(normal, -2.0f * Dot3(normal, eye)));
  const V3 mirrored = Add(Scale(Rgb(textures.reflection(su + distortX, sv + distortY)), in.envDistortion.x),
                          Scale(Rgb(textures.environment(r.x, r.y, r.z)), in.envDistortion.y));
  V3 colour = Mix(tinted, mirrored, fresnel);

  const V3 light = Rgb(in.lightDirection);
  const float highlight = std::max(Dot3(r, light), 0.0f);
  colour =
      Add(colour, Add(Scale(Rgb(in.lightColor), in.specular.x * std::pow(highlight, std::max(in.specular.y, 1.0f))),
                      Scale(Rgb(in.ambient), in.specular.z * (1.0f - fresnel) * 0.1f)));

  // Foam where the crest rises above the foam level.
  const F4& foam = in.block[14];
  const float crest = Clamp01((v.height + offset.w) * foam.x) * foam.y;
  colour = Mix(colour, Rgb(in.block[19]), crest * in.surface.y);
  const V3 fogColour{v.fog[0], v.fog[1], v.fog[2]};
  // Clamped before the fog, or an overbright highlight would shine through it.
  const V3 clamped{Clamp01(colour.x), Clamp01(colour.y), Clamp01(colour.z)};
  const V3 out = Add(fogColour, Scale(Add(clamped, Scale(fogColour, -1.0f)), v.fog[3]));
  return {out.x, out.y, out.z, 1.0f};
}

}  // namespace water_reference
