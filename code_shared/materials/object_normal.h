#pragma once
// 'sa' and 'sl': surfaces whose normals come from an object-space normal
// map, lit by the pass's lights with highlights. 'sl' adds a paintable
// lacquer, an environment reflection and additive passes for point lights
// beyond the first two.

#include <memory>

#include "code_shared/display/material_handler.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/materials/material_base.h"

class CMtlSpecularObjectNormalAOHandler : public CDspMaterialHandlerSingleton<CMtlSpecularObjectNormalAOHandler> {
 public:
  CMtlSpecularObjectNormalAOHandler() : CDspMaterialHandlerSingleton("Specular Object Normals AO") {}
  CShdVS_SpecularObjectNormal VertexShader;
  CShdPS_SpecularObjectNormalAO PixelShader;
};

class CMtlSpecularObjectNormalLacquerHandler
    : public CDspMaterialHandlerSingleton<CMtlSpecularObjectNormalLacquerHandler> {
 public:
  CMtlSpecularObjectNormalLacquerHandler() : CDspMaterialHandlerSingleton("Specular Object Normals Lacquer") {}
  // Extra pass n (from 1) draws while the context has at least 2 n point
  // lights: additive, depth compare equal without writing.
  bool SetupPass(const CDspContext& context, int32_t pass);
  CShdVS_SpecularObjectNormal VertexShader;
  CShdPS_SpecularObjectNormalAOLacquer PixelShader;
};

class CMtlSpecularObjectNormalAO final : public CMtlMaterialBase {
 public:
  static constexpr uint16_t kTypeCode = 0x7361;
  static constexpr uint32_t kVertexFormat = 0x4000001;

  explicit CMtlSpecularObjectNormalAO(CBaseMemoryStreamIn& stream);

  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;
  static void DescribeKind(CDspMaterialDescription& description);

  std::unique_ptr<CDspStdTexture> Diffuse;
  std::unique_ptr<CDspStdTexture> Normals;
};

class CMtlSpecularObjectNormalLacquer final : public CMtlMaterialBase {
 public:
  static constexpr uint16_t kTypeCode = 0x736C;
  static constexpr uint32_t kVertexFormat = 0x4000001;

  explicit CMtlSpecularObjectNormalLacquer(CBaseMemoryStreamIn& stream);

  bool SetupPass(CDspView& view, CDspContext& context, int32_t pass) override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;
  static void DescribeKind(CDspMaterialDescription& description);

  std::unique_ptr<CDspStdTexture> Diffuse;
  std::unique_ptr<CDspStdTexture> Normals;
  std::unique_ptr<CDspStdTexture> Specific;
  CMatColor Paint;
};
