/*
 * Splits the work between a singleton handler that owns the shader pair and a material that owns
 * its three textures and wrap settings. Drawing goes through SetupPass, Bind and EndPasses, while
 * Describe forwards to the static DescribeKind, which needs no instance.
 */
#pragma once
// 'mt': an alpha-blended, normal-mapped surface that reflects the scene's
// environment and can take a light map.

#include <memory>

#include "code_shared/display/material_handler.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/materials/material_base.h"

class CMtlTransparentNormalEnvHandler : public CDspMaterialHandlerSingleton<CMtlTransparentNormalEnvHandler> {
 public:
  CMtlTransparentNormalEnvHandler() : CDspMaterialHandlerSingleton("M+ Transparent Env") {}
  CShdVS_TransparentNormal VertexShader;
  CShdPS_TransparentNormal PixelShader;
};

class CMtlTransparentNormalEnv final : public CDspMaterial {
 public:
  // The characters 'm' (0x6D) and 't' (0x74).
  static constexpr uint16_t kTypeCode = 0x6D74;
  static constexpr uint32_t kVertexFormat = 0xC018021;
  // Adds bit 0x80000 to kVertexFormat; DescribeKind reports this one.
  static constexpr uint32_t kLightMapVertexFormat = 0xC098021;

  explicit CMtlTransparentNormalEnv(CBaseMemoryStreamIn& stream);

  bool SetupPass(CDspView& view, CDspContext& context, int32_t pass) override;
  void EndPasses(int32_t passKind, bool drewExtraPasses) override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;
  static void DescribeKind(CDspMaterialDescription& description);

  // The three textures are owned here and released with the material.
  std::unique_ptr<CDspStdTexture> Diffuse;
  std::unique_ptr<CDspStdTexture> Normals;
  std::unique_ptr<CDspStdTexture> Specular;
  int32_t WrapU = 1;  // 1 clamps; larger values repeat the normal map
  int32_t WrapV = 1;
};
