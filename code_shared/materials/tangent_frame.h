#pragma once
// What the packed tangent-frame kinds ('mt', 'mn') share: the vertex stage's
// coordinate, light-map and repeat registers, and their wrap choices.

#include <cstddef>
#include <cstdint>
#include <vector>

class CDspContext;
class CDspGeneratedVertexShader;
class CDspMaterialDescription;
class CScnPartLightMap;

// The context's light-map record when it counts (first id not -1).
const CScnPartLightMap* MtlContextLightMap(const CDspContext& context);

// Selects the vertex shader and uploads the two coordinate scale-and-offset
// registers, the light-map transforms ((1, 1, 0, 0) twice without a light
// map) and the normal map's repeats; answers the vertex mask, with the third
// coordinate set when there is a light map.
uint32_t MtlSelectTangentFrameVertex(CDspGeneratedVertexShader& shader, CDspContext& context,
                                     const CScnPartLightMap* lightMap, int32_t repeatU, int32_t repeatV);

// A choice value of 0 or none repeats once.
int32_t MtlRepeatChoice(const std::vector<uint32_t>& choices, size_t index);

// "Normal U Wrap" and "Normal V Wrap".
void MtlDescribeNormalWraps(CDspMaterialDescription& description);
