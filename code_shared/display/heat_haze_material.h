#pragma once
// The refracting heat-haze material ('hh'): drawn after the frame was
// captured, it bends what lies behind it by a scrolling perturbation map.

#include <memory>

#include "code_shared/display/material.h"
#include "code_shared/display/texture.h"

class CDspHeatHazeMaterial : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0x6868;

  explicit CDspHeatHazeMaterial(CBaseMemoryStreamIn& stream);

  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;

  std::unique_ptr<CDspStdTexture> PerturbationTexture;
  // A record without the floats keeps the defaults its description offers.
  float UScaling = 1.0f;
  float VScaling = 1.0f;
  float UScrolling = 1.0f;
  float VScrolling = 1.0f;
};
