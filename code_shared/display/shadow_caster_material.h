#pragma once
// Draws shadow casters into the shadow map's depth target (0xF8F4,
// code-made); the shadow map sets the states.

#include "code_shared/display/material.h"

class CDspShadowCasterMaterial : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0xF8F4;

  CDspShadowCasterMaterial() = default;

  uint16_t GetTypeCode() const override { return kTypeCode; }
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;
};
