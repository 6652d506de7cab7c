#pragma once
// 'mm': the opaque character and item material with tint, self-illumination
// and specular colours chosen per texel by its specific map.

#include <memory>

#include "code_shared/display/material_handler.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/materials/material_base.h"

class CMtlMultiFunctionalHandler : public CDspMaterialHandlerSingleton<CMtlMultiFunctionalHandler> {
 public:
  CMtlMultiFunctionalHandler() : CDspMaterialHandlerSingleton("Qiv MultiFunctional") {}
  CShdVS_MultiFunctional VertexShader;
  CShdPS_MultiFunctional PixelShader;
};

class CMtlMultiFunctional final : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0x6D6D;
  static constexpr uint32_t kVertexFormat = 0x20801;

  explicit CMtlMultiFunctional(CBaseMemoryStreamIn& stream);

  bool SetupPass(CDspView& view, CDspContext& context, int32_t pass) override;
  void EndPasses(int32_t passKind, bool drewExtraPasses) override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;
  static void DescribeKind(CDspMaterialDescription& description);

  std::unique_ptr<CDspStdTexture> Diffuse;
  std::unique_ptr<CDspStdTexture> Specific;
  std::unique_ptr<CDspStdTexture> Animation;  // loaded, never bound
  // Colours a definition lacks stay white, as the description announces.
  float Specular[4] = {1, 1, 1, 0};
  float TintDark[4] = {1, 1, 1, 0};
  float TintBright[4] = {1, 1, 1, 0};
  float SelfIllumination[4] = {1, 1, 1, 0};
};
