/*
 * Writes five effect files from three descriptions: a full effect, an empty one and a repeating
 * one. The full effect has seven elements: five to render, one sound and one point light.
 */
#include <cstdint>
#include <vector>

#include "tools/effect/effect_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  Smx::EffectDescription effect;
  effect.duration = 1.0f;
  effect.lit = 1;
  for (uint8_t kind = 0; kind < 5; ++kind) {
    Smx::ElementDescription render;
    render.end = 0.5f;
    render.render.renderKind = kind;
    // Render and blend kinds rise together, so the five elements cover five pairs and not every
    // mix.
    render.render.blendKind = kind;
    render.render.burst = 3;
    render.render.rate = 8.0f;
    render.render.particleLimit = 16;
    render.render.spread[0] = 1.0f;
    render.render.acceleration[1] = -9.8f;
    if (kind == 2) render.render.texture = "spark.dds";
    effect.elements.push_back(render);
  }
  Smx::ElementDescription sound;
  sound.kind = Smx::ElementKind::Sound;
  sound.end = 0.5f;
  sound.sound.names = {"a.wav"};
  sound.sound.values = {2.0f};
  effect.elements.push_back(sound);
  Smx::ElementDescription light;
  light.kind = Smx::ElementKind::PointLight;
  light.end = 1.0f;
  effect.elements.push_back(light);
  Smx::EffectDescription empty;
  // Copied once all elements are in, so it differs from the full effect only in its repeat flag.
  Smx::EffectDescription repeating = effect;
  repeating.repeat = 1;
  return {Kit::Effect::WriteEffect(effect), Kit::Effect::WriteEffect(empty), Kit::Effect::WriteEffect(repeating),
          Kit::Effect::WriteEffect(effect, 1), Kit::Effect::WriteEffect(effect, 3)};
}
