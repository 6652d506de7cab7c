#pragma once
// The unlit textured material (0xF8F3); made in code with a texture it does
// not own, or from a record with one it owns.

#include "code_shared/display/material.h"

class CDspTexture;

class CDspTexturedMaterial : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0xF8F3;

  explicit CDspTexturedMaterial(CBaseMemoryStreamIn& stream);
  CDspTexturedMaterial(CDspTexture* texture, int32_t depthMode, int32_t blendMode);
  ~CDspTexturedMaterial() override;

  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;
  // Replaces the texture; the new one is not owned.
  void SetTexture(CDspTexture* texture);

  int32_t DepthMode = 2;
  int32_t BlendMode = 0;
  CDspTexture* Texture = nullptr;
  uint32_t NoShadows = 0;
  uint8_t OwnsTexture = 0;
};
