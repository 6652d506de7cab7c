#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/smx/effect_file.h"

// Writer of effect files for tests, fuzz seeds and the demo content, and the
// reader of their text sources. The version can be made to lie, to build
// files the runtime must refuse.
namespace Kit::Effect {

std::vector<uint8_t> WriteEffect(const Smx::EffectDescription& effect, uint32_t version = Smx::kEffectVersion);

// Text source: one keyword and its values per line, '#' starts a comment.
//   duration SECONDS            lit 0|1
//   element render|sound|light  (the lines below apply to the last element)
//   window START END            offset X Y Z
//   render: kind billboard|flat|stretched|ring|spark, blend none|alpha|
//     additive|3|4|5, alpharef A, depthwrite 0|1, limit N, rate R, burst N,
//     life MIN MAX, velocity X Y Z, spread X Y Z, acceleration X Y Z,
//     size BIRTH DEATH, color R G B A R G B A, texture NAME, clamp 0|1,
//     filter N
//   sound: sound NAME VALUE (repeatable), distance MIN MAX, volume V,
//     pitch P, loop 0|1
//   light: color R G B R G B, range START END
bool ParseEffectSource(const std::string& text, Smx::EffectDescription& effect, std::string& error);

}  // namespace Kit::Effect
