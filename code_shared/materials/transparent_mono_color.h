/*
 * Pairs a material that keeps its parameters as plain members with a singleton handler that owns
 * the vertex and pixel shader. The material's constructor fills the members from the stream, and
 * Bind reads them and selects the handler's shaders for a draw.
 */
#pragma once
// 'tm': a tinted texture pushed out along the normals and blended over
// everything, drawn without depth test.

#include <memory>

#include "code_shared/display/material_handler.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/materials/material_base.h"

class CMtlTransparentDiffuseMonoColorHandler
    : public CDspMaterialHandlerSingleton<CMtlTransparentDiffuseMonoColorHandler> {
 public:
  CMtlTransparentDiffuseMonoColorHandler() : CDspMaterialHandlerSingleton("Transparent Diffuse Mono Color") {}
  CShdVS_TransparentDiffuseMonoColor VertexShader;
  CShdPS_TransparentDiffuseMonoColor PixelShader;
};

class CMtlTransparentDiffuseMonoColor final : public CDspMaterial {
 public:
  // The characters 't' (0x74) and 'm' (0x6D).
  static constexpr uint16_t kTypeCode = 0x746D;
  static constexpr uint32_t kVertexFormat = 0x20801;

  explicit CMtlTransparentDiffuseMonoColor(CBaseMemoryStreamIn& stream);

  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;
  static void DescribeKind(CDspMaterialDescription& description);

  std::unique_ptr<CDspStdTexture> Diffuse;
  // Magenta until the constructor replaces the first three values; it leaves alpha at 1.
  float Color[4] = {1.0f, 0.0f, 1.0f, 1.0f};
  float NormalFactor = 0.0f;
  int32_t BlendMode = 5;  // 1 additive, 2 one + inverse source colour, 5 alpha
};
