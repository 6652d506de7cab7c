#pragma once
// What the bake and patch shaders compute, written out on the CPU for
// comparison with the device's result. Colours are 0..1 triples.

#include <algorithm>
#include <array>
#include <cmath>

namespace terrain_test {

using Rgb = std::array<float, 3>;

inline Rgb Mix(const Rgb& a, const Rgb& b, float t) {
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

inline Rgb Normalised(const Rgb& v) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return l > 0.0f ? Rgb{v[0] / l, v[1] / l, v[2] / l} : Rgb{0.0f, 1.0f, 0.0f};
}

// Layers 1-3 over layer 0 by the layer mask's red, green and blue times each
// layer's own mask (red).
inline Rgb BakeColour(const std::array<Rgb, 4>& layers, const Rgb& layerMask, const Rgb& masks) {
  Rgb out = layers[0];
  for (int i = 0; i < 3; ++i)
    out =
        Mix(out, layers[static_cast<size_t>(i + 1)], layerMask[static_cast<size_t>(i)] * masks[static_cast<size_t>(i)]);
  return out;
}

// The single-layer variant: hidden layers are black and weigh nothing.
inline Rgb BakeSingleLayerColour(const std::array<Rgb, 4>& layers, const Rgb& layerMask, const Rgb& masks,
                                 const std::array<float, 4>& on) {
  Rgb out{layers[0][0] * on[0], layers[0][1] * on[0], layers[0][2] * on[0]};
  for (int i = 0; i < 3; ++i) {
    const size_t k = static_cast<size_t>(i);
    out = Mix(out, layers[k + 1], layerMask[k] * masks[k] * on[k + 1]);
  }
  return out;
}

// The blended tangent-space normal (stored 0..1) through the sample's frame,
// stored again as 0.5 n + 0.5.
inline Rgb BakeNormal(const std::array<Rgb, 4>& layers, const Rgb& layerMask, const Rgb& masks, const Rgb& normal,
                      const Rgb& tangent, const Rgb& binormal) {
  Rgb b = BakeColour(layers, layerMask, masks);
  for (float& v : b) v = v * 2.0f - 1.0f;
  Rgb n;
  for (size_t i = 0; i < 3; ++i) n[i] = b[0] * tangent[i] + b[1] * binormal[i] + b[2] * normal[i];
  n = Normalised(n);
  return {n[0] * 0.5f + 0.5f, n[1] * 0.5f + 0.5f, n[2] * 0.5f + 0.5f};
}

// A colour decal over the page by its alpha times the opacity.
inline Rgb OverlayColour(const Rgb& page, const Rgb& decal, float decalAlpha, float opacity) {
  return Mix(page, decal, decalAlpha * opacity);
}

// The normal page's alpha after a light-scale decal: its weight a blends
// itself over the stored value (alpha-only blending by source alpha).
inline float OverlayLightScale(float pageAlpha, float decalRed, float decalAlpha, float opacity, float centre,
                               float width) {
  const float shade = std::clamp((decalRed - (centre - width * 0.5f)) / width, 0.0f, 1.0f);
  const float a = shade * decalAlpha * opacity;
  return a * a + pageAlpha * (1.0f - a);
}

// A patch pixel lit by the hemisphere ambient only (no local lights, no
// fog): baked colour times max(ambient(n), floor).
inline Rgb FinalAmbientOnly(const Rgb& baked, const Rgb& storedNormal, const Rgb& skyAmbient, const Rgb& groundAmbient,
                            float floor) {
  const Rgb n = Normalised({storedNormal[0] * 2 - 1, storedNormal[1] * 2 - 1, storedNormal[2] * 2 - 1});
  const Rgb ambient = Mix(groundAmbient, skyAmbient, 0.5f * n[1] + 0.5f);
  Rgb out;
  for (size_t i = 0; i < 3; ++i) out[i] = baked[i] * std::max(ambient[i], floor);
  return out;
}

}  // namespace terrain_test
