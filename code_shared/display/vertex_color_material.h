/*
 * Declares a material whose look depends on the vertex colours and one public blend mode, which
 * Bind reads at each call, so changes apply from the next bind.
 */
#pragma once
// The unlit vertex-colour material (0xF8F2).

#include "code_shared/display/material.h"

class CDspVertexColorMaterial : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0xF8F2;

  explicit CDspVertexColorMaterial(CBaseMemoryStreamIn& stream);

  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;

  int32_t BlendMode = 0;
};
