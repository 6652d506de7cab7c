/*
 * Prepares the vertex stage for materials with packed tangent frames. A caller first gets the
 * usable light map from MtlContextLightMap, then passes it with its repeats to
 * MtlSelectTangentFrameVertex, where null means no light map. The repeats come from
 * MtlRepeatChoice, which reads the values that MtlDescribeNormalWraps offers.
 */
#include "code_shared/materials/tangent_frame.h"

#include <string>

#include "code_shared/display/generated_shader.h"
#include "code_shared/display/material_description.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/vertex_state_cache.h"
#include "code_shared/scene/node.h"

namespace {
constexpr uint32_t kTangentFrameFormat = 0xC018021;
// Differs from the format above by bit 0x80000, the third coordinate set.
constexpr uint32_t kTangentFrameLightMapFormat = 0xC098021;
}  // namespace

const CScnPartLightMap* MtlContextLightMap(const CDspContext& context) {
  const CScnPartLightMap* lightMap = context.LightMapRecord;
  return lightMap != nullptr && lightMap->handleA != -1 ? lightMap : nullptr;
}

uint32_t MtlSelectTangentFrameVertex(CDspGeneratedVertexShader& shader, CDspContext& context,
                                     const CScnPartLightMap* lightMap, int32_t repeatU, int32_t repeatV) {
  // As scale and offset, 0.5 turns a packed -1 into 0 and 1 into 1. The last two rows are the
  // identity transform until a light map replaces them.
  float constants[4][4] = {{0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, {1, 1, 0, 0}, {1, 1, 0, 0}};
  if (lightMap != nullptr) {
    for (int k = 0; k < 4; ++k) {
      constants[2][k] = lightMap->transformA[k];
      constants[3][k] = lightMap->transformB[k];
    }
  }
  const uint32_t format = lightMap != nullptr ? kTangentFrameLightMapFormat : kTangentFrameFormat;
  const uint32_t mask = format | shader.Select(context);
  // Read after Select, since the record belongs to the current selection.
  const int32_t* record = shader.GetCurrentRecord();
  CDspVertexStateCache* cache = CDspVertexStateCache::Instance;
  if (cache == nullptr || record == nullptr) return mask;
  // Fields: fog volume, bones, light-map block, normal repeat.
  if (record[2] >= 0) cache->SetVertexShaderConstants(&constants[0][0], static_cast<uint32_t>(record[2]), 4);
  const float repeat[4] = {static_cast<float>(repeatU), static_cast<float>(repeatV), 0, 0};
  if (record[3] >= 0) cache->SetVertexShaderConstants(repeat, static_cast<uint32_t>(record[3]), 1);
  return mask;
}

// With choices {0, 4}, index 0 gives 1, index 1 gives 4 and index 2, past the end, gives 1.
int32_t MtlRepeatChoice(const std::vector<uint32_t>& choices, size_t index) {
  const int32_t value = index < choices.size() ? static_cast<int32_t>(choices[index]) : 0;
  return value == 0 ? 1 : value;
}

// U comes before V to match CMtlTangentNormalLayered, which reads choice 0 as RepeatU and choice 1
// as RepeatV.
void MtlDescribeNormalWraps(CDspMaterialDescription& description) {
  for (const char* name : {"Normal U Wrap", "Normal V Wrap"}) {
    description.AddChoice(name, 0, 0, 0);
    for (uint32_t times : {2u, 4u, 6u, 8u, 12u, 20u}) description.AddChoiceOption("x " + std::to_string(times), times);
    description.AddChoiceOption("Clamp", 1);
  }
}
