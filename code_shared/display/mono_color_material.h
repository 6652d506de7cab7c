#pragma once
// The unlit colour material (0xF8F1), also made in code for fades and
// previews; alpha below 1 makes it blended (class 3).

#include "code_shared/display/material.h"

class CDspMonoColorMaterial : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0xF8F1;

  explicit CDspMonoColorMaterial(CBaseMemoryStreamIn& stream);
  CDspMonoColorMaterial(const CMatColor& color, float alpha, int32_t depthMode);

  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;
  void EndPasses(int32_t passKind, bool drewExtraPasses) override;
  void SetAlpha(float alpha);

  int32_t DepthMode = 2;
  CMatColor Color;
  float Alpha = 1.0f;
};
