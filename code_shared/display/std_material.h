/*
 * Declares a material that owns one texture, is built from a stream and is bound through the base
 * interface.
 */
#pragma once
// The lit textured material ('sd'): texture colour times (lights + ambient),
// fogged.

#include <memory>

#include "code_shared/display/material.h"
#include "code_shared/display/texture.h"

class CDspStdMaterial : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0x7364;

  explicit CDspStdMaterial(CBaseMemoryStreamIn& stream);

  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;

  // Null when the record has no diffuse parameter.
  std::unique_ptr<CDspStdTexture> DiffuseTexture;
  // 1 when the top bit of the options is set.
  uint8_t NoShadows = 0;
};
