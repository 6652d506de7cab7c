/*
 * Packs lights, a fog volume and bone matrices into float4 records for the shaders, and uploads
 * bones and fog through the vertex state cache. Point and spot lights share one run of slots:
 * LocalLightCount is the next free slot and indexes the light, cone and range arrays together.
 * Additions past the limits are dropped without an error. The uploads only read the context and do
 * nothing when there is no cache.
 */
#include "code_shared/display/render_context.h"

#include <cmath>

#include "code_shared/display/light.h"
#include "code_shared/display/vertex_state_cache.h"
#include "code_shared/math/angle.h"

void CDspContext::SetAmbientLight(const CDspAmbientLight& light, uint32_t slot) {
  if (slot > 1) return;
  float* target = AmbientColors[slot];
  target[0] = light.Color.r;
  target[1] = light.Color.g;
  target[2] = light.Color.b;
  target[3] = 0.0f;
}

void CDspContext::SetDirectionalLight(const CDspDirectionalLight& light) {
  DirectionalDirection[0] = light.Direction.x;
  DirectionalDirection[1] = light.Direction.y;
  DirectionalDirection[2] = light.Direction.z;
  DirectionalDirection[3] = 0.0f;
  DirectionalColor[0] = light.Color.r;
  DirectionalColor[1] = light.Color.g;
  DirectionalColor[2] = light.Color.b;
  DirectionalColor[3] = 0.0f;
  DirectionalPresent = 1;
}

// Does not check the slot; both callers test LocalLightCount first. A range of 10 is stored as
// 0.01, ready to be multiplied by a squared distance.
void CDspContext::StoreLightRecord(uint32_t slot, const CDspPointLight& light) {
  float* record = LightRecords[slot];
  record[0] = light.Position.x;
  record[1] = light.Position.y;
  record[2] = light.Position.z;
  record[3] = 1.0f / (light.Range * light.Range);
  record[4] = light.Color.r;
  record[5] = light.Color.g;
  record[6] = light.Color.b;
  record[7] = light.SecondValue;
  LightRanges[slot] = light.Range;
}

void CDspContext::AddPointLight(const CDspPointLight& light) {
  if (LocalLightCount >= kMaxLocalLights) return;
  const uint32_t slot = LocalLightCount;
  StoreLightRecord(slot, light);
  // An all-round cone: cos(pi) = -1 lets every direction through.
  float* cone = ConeRecords[slot];
  cone[0] = cone[1] = cone[2] = cone[3] = 0.0f;
  cone[4] = static_cast<float>(std::cos(static_cast<double>(3.1415927f)));
  cone[5] = 0.0f;
  cone[6] = 1.0f;
  cone[7] = 0.0f;
  ++LocalLightCount;
  // Spots converted to point lights are counted here too; other spots raise only LocalLightCount.
  ++PointLightCount;
}

void CDspContext::AddSpotLight(const CDspSpotLight& light) {
  // If the conversion is refused, the light is stored as a spot below.
  if (light.ConeAngle >= kDspFullCircle) {
    CDspPointLight point(2);
    if (light.ToPointLight(point)) {
      AddPointLight(point);
      return;
    }
  }
  if (LocalLightCount >= kMaxLocalLights) return;
  const uint32_t slot = LocalLightCount;
  StoreLightRecord(slot, light);
  // ConeAngle is the full opening, so half of it is the inner edge, and the extension widens it
  // outwards. An opening of 60 degrees with an extension of 15 gives c = cos 30 = 0.866, d = cos
  // 45 = 0.707 and 1 / (c - d) of about 6.29.
  const float c = std::cos(light.ConeAngle * 0.5f);
  const float d = std::cos(light.ConeAngle * 0.5f + light.ConeExtension);
  float* cone = ConeRecords[slot];
  cone[0] = light.Direction.x;
  cone[1] = light.Direction.y;
  cone[2] = light.Direction.z;
  cone[3] = 0.0f;
  cone[4] = c;
  cone[5] = 1.0f / (c - d);
  cone[6] = light.FalloffExponent;
  cone[7] = 0.0f;
  ++LocalLightCount;
}

void CDspContext::AddFogVolume(const CDspFogVolumeValues& volume) {
  if (FogVolumeCount != 0) return;
  float* r = FogVolumeRecord;
  // The x and z of both points fill the first register; their heights follow in the second.
  r[0] = volume.position.x;
  r[1] = volume.position.z;
  r[2] = volume.extentPoint.x;
  r[3] = volume.extentPoint.z;
  r[4] = volume.position.y;
  r[5] = volume.extentPoint.y;
  r[6] = WrapAngle(volume.yaw);
  // Only a positive last value adds to the density: 0.2 with 0.5 gives 0.7, while 0.2 with -1
  // stays 0.2.
  r[7] = volume.density + (volume.lastValue > 0.0f ? volume.lastValue : 0.0f);
  r[8] = volume.color.r;
  r[9] = volume.color.g;
  r[10] = volume.color.b;
  r[11] = 1.0f / volume.lastValue;
  FogVolumeCount = 1;
}

void CDspContext::UploadBones(uint32_t firstRegister) const {
  CDspVertexStateCache* cache = CDspVertexStateCache::Instance;
  if (cache == nullptr || SkinRecord == nullptr || SkinRecord->boneIndices == nullptr ||
      SkinRecord->boneMatrices == nullptr)
    return;
  // Joint maps come from content files: their indices and lengths are not
  // trusted to fit the pose or the register file.
  const uint32_t count = SkinRecord->boneCount < kMaxBones ? SkinRecord->boneCount : kMaxBones;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t bone = SkinRecord->boneIndices[i];
    // Skipping keeps the later bones at their own registers; the skipped one's three registers
    // keep their former content.
    if (bone >= SkinRecord->matrixCount) continue;
    // A matrix is 12 floats in three registers. With first register 20, entry 2 naming bone 5
    // copies from float 60 into registers 26 to 28.
    cache->SetVertexShaderConstants(SkinRecord->boneMatrices + 12u * bone, firstRegister + 3u * i, 3);
  }
}

void CDspContext::UploadFogVolumes(uint32_t firstRegister) const {
  CDspVertexStateCache* cache = CDspVertexStateCache::Instance;
  if (cache == nullptr || FogVolumeCount == 0) return;
  cache->SetVertexShaderConstants(FogVolumeRecord, firstRegister, 3u * FogVolumeCount);
}
