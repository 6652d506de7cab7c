#pragma once
// 'tl': glass, ice and the like. A lit, highlighted surface that fakes its
// transparency by refracting and reflecting the scene textures the context
// carries: the cube map of slot 4 and the 2D background of slot 8 with the
// screen matrix that projects world points into it. The definition prefers
// a model (cube reflection with 2D refraction, cube only, 2D only) and
// object-space or tangent-space normals; without a 2D background the cube
// model stands in. Drawn opaque with depth write.

#include <memory>

#include "code_shared/display/material_handler.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/materials/material_base.h"

class CMtlTranslucentHandler : public CDspMaterialHandlerSingleton<CMtlTranslucentHandler> {
 public:
  CMtlTranslucentHandler() : CDspMaterialHandlerSingleton("Translucent") {}
  CShdVS_Translucent VertexShader;
  CShdVS_TranslucentTN VertexShaderTN;
  CShdPS_TranslucentReflCubeRefr2D ReflCubeRefr2D;
  CShdPS_TranslucentReflCubeRefr2DTN ReflCubeRefr2DTN;
  CShdPS_TranslucentCube Cube;
  CShdPS_TranslucentCubeTN CubeTN;
  CShdPS_Translucent2D Background2D;
  CShdPS_Translucent2DTN Background2DTN;
  // The model of the last Apply.
  int32_t LastModel = -1;
};

class CMtlTranslucent final : public CMtlMaterialBase {
 public:
  static constexpr uint16_t kTypeCode = 0x746C;
  static constexpr uint32_t kVertexFormat = 0xC018021;
  static constexpr uint32_t kDescribedVertexFormat = 0xC098021;
  // Scene texture slots: the cube map and the 2D background with its
  // screen matrix.
  static constexpr uint32_t kCubeSlot = 4;
  static constexpr uint32_t kBackgroundSlot = 8;

  explicit CMtlTranslucent(CBaseMemoryStreamIn& stream);

  uint16_t GetTypeCode() const override { return kTypeCode; }
  bool SetupPass(CDspView& view, CDspContext& context, int32_t pass) override;
  void EndPasses(int32_t passKind, bool drewExtraPasses) override;
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;
  static void DescribeKind(CDspMaterialDescription& description);

  std::unique_ptr<CDspStdTexture> Diffuse;
  std::unique_ptr<CDspStdTexture> Normals;
  std::unique_ptr<CDspStdTexture> Specific;
  std::unique_ptr<CDspStdTexture> Effect;
  CMatColor SpecularColor;
  CMatColor GlowColor;
  CMatColor EffectColor;
  float EffectCycleSpeed = 0.5f;
  float EffectCycleBehind = 0.05f;
  float EffectCycleInFront = 0.025f;
  float SpecularExponent = 1.0f;
  float GlobalTranslucency = 1.0f;
  float FresnelBase = 0.02f;
  float FresnelScale = 0.97f;
  float RefractionIndex = 1.0f;
  float RefractionDistance = 0.18f;
  float ReflectionDistance = 0.25f;
  int32_t Model = 0;
  int32_t NormalMapMode = 0;
  float FresnelExponent = 5.0f;
};
