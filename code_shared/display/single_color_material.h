#pragma once
// The lit single-colour material (0xF8F0): diffuse and specular colours and
// a global alpha.

#include "code_shared/display/material.h"

class CDspSingleColorMaterial : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0xF8F0;

  explicit CDspSingleColorMaterial(CBaseMemoryStreamIn& stream);

  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;

  int32_t DepthMode = 2;
  CMatColor Diffuse;
  CMatColor Specular;
  // A record without "cst1" keeps 1 (opaque): the stored form leaves it open.
  float Alpha = 1.0f;
};
