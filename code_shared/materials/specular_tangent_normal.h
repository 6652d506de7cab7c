#pragma once
// 'tn': a packed-vertex surface lit by the first ambient colour only, with
// ambient occlusion from its specific map and the vertices, and an optional
// overlay on the second coordinates.

#include <memory>

#include "code_shared/display/material_handler.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/materials/material_base.h"

class CMtlSpecularTangentNormalAOHandler : public CDspMaterialHandlerSingleton<CMtlSpecularTangentNormalAOHandler> {
 public:
  CMtlSpecularTangentNormalAOHandler() : CDspMaterialHandlerSingleton("Specular Tangent Normals") {}
  CShdVS_SpecularTangentNormals VertexShader;
  CShdPS_SpecularTangentNormalsAO PixelShader;
};

class CMtlSpecularTangentNormalAO final : public CMtlMaterialBase {
 public:
  static constexpr uint16_t kTypeCode = 0x746E;
  static constexpr uint32_t kVertexFormat = 0xC018021;

  explicit CMtlSpecularTangentNormalAO(CBaseMemoryStreamIn& stream);

  bool SetupPass(CDspView& view, CDspContext& context, int32_t pass) override;
  void EndPasses(int32_t passKind, bool drewExtraPasses) override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;

  static void DescribeKind(CDspMaterialDescription& description);

  std::unique_ptr<CDspStdTexture> Diffuse;
  std::unique_ptr<CDspStdTexture> Overlay;  // only with "Use overlay"
  std::unique_ptr<CDspStdTexture> Normals;
  std::unique_ptr<CDspStdTexture> Specific;
  bool Wrap = false;
};
