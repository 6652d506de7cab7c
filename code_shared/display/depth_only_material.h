#pragma once
// Writes depth only (0xF8F5, code-made): colour writes off, a depth bias
// added to the current one; EndPasses puts the saved states back.

#include "code_shared/display/material.h"

class CDspDepthOnlyMaterial : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0xF8F5;

  CDspDepthOnlyMaterial(int32_t depthMode, int32_t cullMode);

  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;
  void EndPasses(int32_t passKind, bool drewExtraPasses) override;
  void SetDepthBiasOffset(float offset) { DepthBiasOffset = offset; }
  void SetTransparency(int32_t transparency) { m_transparency = transparency; }

  int32_t DepthMode = 2;
  float DepthBiasOffset = 0.0f;
  int32_t CullMode = 2;
  int32_t SavedColorWriteMask = 15;
  float SavedDepthBias = 0.0f;
  float SavedSlopeBias = 0.0f;
};
