#pragma once
// 'gh': a see-through, animated look over a model: two scrolling layers, a
// depth gradient and a velvet rim gradient, each with a colour and
// strength, met with the frame by a selectable blend mode. Built from a
// record or, for the game's ghosts, from texture paths and then driven.

#include <memory>
#include <string>

#include "code_shared/display/material_handler.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/materials/material_base.h"

class CMtlGhostlyHandler : public CDspMaterialHandlerSingleton<CMtlGhostlyHandler> {
 public:
  CMtlGhostlyHandler() : CDspMaterialHandlerSingleton("Ghostly") {}
  CShdVS_Ghostly VertexShader;
  CShdPS_Ghostly PixelShader;
};

class CMtlGhostly final : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0x6768;
  static constexpr uint32_t kVertexFormat = 0x0C018021;

  explicit CMtlGhostly(CBaseMemoryStreamIn& stream);
  CMtlGhostly(const std::string& layerA, const std::string& depthGradient, const std::string& velvetGradient,
              const std::string& layerB);

  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;
  static void DescribeKind(CDspMaterialDescription& description);

  // index 0 depth, 1 layer, 2 velvet; out of range is ignored.
  void SetColor(uint32_t index, const CMatColor& color, float strength);
  // index 0 layer A, 1 layer B.
  void SetLayer(uint32_t index, float uvScale, float scrollU, float scrollV, bool scaleToScreen);
  void SetBlendMode(uint32_t mode, bool lastBucket);
  void SetDepthRange(float range);

  float DepthColor[4] = {1, 1, 1, 1};
  float LayerColor[4] = {1, 1, 1, 1};
  float VelvetColor[4] = {1, 1, 1, 1};
  std::unique_ptr<CDspStdTexture> DepthGradient;
  std::unique_ptr<CDspStdTexture> LayerA;
  std::unique_ptr<CDspStdTexture> LayerB;
  std::unique_ptr<CDspStdTexture> VelvetGradient;
  uint32_t BlendMode = 0;
  float DepthVector[4] = {1, 1, 1, 1};
  float LayerAScale[4] = {1, 1, 0, 0};
  float LayerBScale[4] = {1, 1, 0, 0};
  float Scroll[4] = {0.2f, 0.42f, -0.171f, -0.342f};
  float Wave[4] = {3.7f, 0.37f, 5.1f, 0.51f};
  float One[4] = {1, 1, 1, 1};
};
