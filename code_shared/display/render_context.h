#pragma once
// The lighting and shading state of one render pass, handed to every
// material and generated shader drawing in it. The world view fills one per
// frame; the scene's render lists copy it per object and add the lights and
// the fog volume that touch the object. Light, cone and fog-volume records
// are kept in the form the shaders take, so uploading them is a copy. The
// context owns nothing it points to. Main thread only.

#include <cstdint>

#include "code_shared/math/color.h"
#include "code_shared/math/vector3.h"

class CDspShadowMap;
class CDspPointLight;
class CDspSpotLight;
class CDspAmbientLight;
class CDspDirectionalLight;
class CScnTextureSet;
class CScnPartLightMap;

// What the context needs of a fog volume; the scene's fog volumes hand it
// these values.
struct CDspFogVolumeValues {
  CMatVector3 position;
  CMatVector3 extentPoint;
  float yaw = 0.0f;
  float density = 0.0f;
  CMatColor color;
  float lastValue = 0.0f;
};

// What the context needs of a skinning record: the bone index list of the
// part being drawn and the pose's bone matrices (three float4 rows each).
struct CDspSkinBones {
  const uint16_t* boneIndices = nullptr;
  uint32_t boneCount = 0;
  const float* boneMatrices = nullptr;
  uint32_t matrixCount = 0;
  int32_t skinningMode = 0;
};

class CDspContext {
 public:
  static constexpr uint32_t kMaxLocalLights = 8;
  // Bone palettes start above the view block and end below register 236.
  static constexpr uint32_t kMaxBones = 75;

  CDspContext() = default;
  CDspContext(const CDspContext&) = default;
  CDspContext& operator=(const CDspContext&) = default;
  virtual ~CDspContext() = default;

  void SetRenderMode(int32_t mode) { RenderMode = mode; }
  // Slot 0 or 1; other slots are ignored.
  void SetAmbientLight(const CDspAmbientLight& light, uint32_t slot);
  void SetDirectionalLight(const CDspDirectionalLight& light);
  // Lights beyond eight are dropped.
  void AddPointLight(const CDspPointLight& light);
  // A spot whose cone alone covers the full circle is added as a point light.
  void AddSpotLight(const CDspSpotLight& light);
  // Only the first volume counts until the count is cleared.
  void AddFogVolume(const CDspFogVolumeValues& volume);
  // Bone i of the skin record's list goes to registers first + 3 i. A bone
  // index past the pose's matrices uploads nothing for that entry, and the
  // list is cut at kMaxBones so the palette stays inside the register file.
  void UploadBones(uint32_t firstRegister) const;
  void UploadFogVolumes(uint32_t firstRegister) const;

  CScnTextureSet* LightMapSource = nullptr;
  CDspShadowMap* ShadowMap = nullptr;
  // The scene texture set's slot that materials bind as environment map.
  int32_t RenderMode = 4;
  // The first drives texture scrolling of the standard materials.
  float TimeValues[2] = {0.0f, 0.0f};
  float AmbientColors[2][4] = {};
  float DirectionalDirection[4] = {};
  float DirectionalColor[4] = {};
  uint8_t DirectionalPresent = 0;
  // Per local light two float4: (position, 1 / range²), (colour, second value).
  float LightRecords[kMaxLocalLights][8] = {};
  // Per local light two float4: (direction, 0), (c, 1 / (c - d), exponent, 0).
  float ConeRecords[kMaxLocalLights][8] = {};
  uint8_t LocalLightCount = 0;
  uint8_t PointLightCount = 0;
  float LightRanges[kMaxLocalLights] = {};
  float FogVolumeRecord[12] = {};
  uint8_t FogVolumeCount = 0;
  // Per-draw words the render lists set for each drawn part.
  const CDspSkinBones* SkinRecord = nullptr;
  int32_t ReservedWord = 0;
  const CScnPartLightMap* LightMapRecord = nullptr;
  // Bit 0: the object receives shadows.
  uint8_t Flags = 0;

 private:
  void StoreLightRecord(uint32_t slot, const CDspPointLight& light);
};
