#pragma once
// 'da': a packed-vertex surface lit with cones, its highlight masked by a
// specular map, with an optional overlay, cube-map reflection and two-sided
// drawing. One of four pixel shader classes serves each combination of
// overlay and reflection.

#include <memory>

#include "code_shared/display/material_handler.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/materials/material_base.h"

class CMtlDiffuseSpecularHandler : public CDspMaterialHandlerSingleton<CMtlDiffuseSpecularHandler> {
 public:
  CMtlDiffuseSpecularHandler() : CDspMaterialHandlerSingleton("Diffuse Specular") {}
  CShdVS_DiffuseSpecular VertexShader;
  CShdPS_DiffuseSpecular PixelShader;
  CShdPS_DiffuseSpecularOverlay OverlayPixelShader;
  CShdPS_DiffuseSpecularReflection ReflectionPixelShader;
  CShdPS_DiffuseSpecularReflectionOverlay ReflectionOverlayPixelShader;
};

class CMtlDiffuseSpecular final : public CMtlMaterialBase {
 public:
  static constexpr uint16_t kTypeCode = 0x6461;
  static constexpr uint32_t kVertexFormat = 0xC018021;
  static constexpr uint32_t kTwoSided = 0x1;
  static constexpr uint32_t kUseOverlay = 0x2;
  static constexpr uint32_t kReflection = 0x4;

  explicit CMtlDiffuseSpecular(CBaseMemoryStreamIn& stream);

  void EndPasses(int32_t passKind, bool drewExtraPasses) override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;

  static void DescribeKind(CDspMaterialDescription& description);

  std::unique_ptr<CDspStdTexture> Diffuse;
  std::unique_ptr<CDspStdTexture> Overlay;  // only with "Use overlay"
  std::unique_ptr<CDspStdTexture> Specular;
  float SpecularConstant[4] = {1.0f, 0.0f, 1.0f, 0.0f};  // colour, reflection strength
  uint32_t Options = 0;
};
