#pragma once
// A material that wraps another and changes a chosen set of device states
// around it (depth mode, colour mask, blending and alpha test, blend factor,
// culling, depth bias) and optionally the transparency class that picks the
// render-list bucket. Everything else comes from the wrapped material, which
// stays its owner's and must outlive the modifier.

#include <cstdint>

#include "code_shared/display/material.h"

struct CMtlMaterialModifierSettings {
  static constexpr uint32_t kDepthMode = 0x1;
  static constexpr uint32_t kColorWriteMask = 0x2;
  static constexpr uint32_t kTransparency = 0x4;
  static constexpr uint32_t kBlendAndAlphaTest = 0x8;
  static constexpr uint32_t kBlendFactor = 0x10;
  static constexpr uint32_t kCullMode = 0x20;
  static constexpr uint32_t kDepthBias = 0x40;

  void SetDepthMode(bool on, int32_t mode);
  void SetTransparencyClass(bool on, bool raise, int32_t transparency);
  void SetBlendAndAlphaTest(bool on, int32_t blend, int32_t alphaTestMode, float reference);
  void SetBlendFactor(bool on, float level);
  void SetCullMode(bool on, int32_t mode);
  // Equal when the value fields match and the same overrides are enabled.
  bool operator==(const CMtlMaterialModifierSettings& other) const;

  uint32_t flags = 0;
  int32_t raiseOnly = 0;
  int32_t depthMode = 3;
  int32_t colourWriteMask = 14;
  int32_t transparencyClass = 0;
  int32_t blendMode = 0;
  int32_t alphaTest = 0;
  float alphaReference = 0.5f;
  float blendFactor = 1.0f;
  int32_t cullMode = 2;
  float depthBias = 0.0f;
  float slopeDepthBias = 0.0f;
};

class CMtlMaterialModifier : public CDspMaterial {
 public:
  CMtlMaterialModifier(CDspMaterial& material, const CMtlMaterialModifierSettings& settings);

  bool SetupPass(CDspView& view, CDspContext& context, int32_t pass) override;
  void EndPasses(int32_t passKind, bool drewExtraPasses) override;
  CDspMaterial* GetMaterial(CDspMaterial* material) override { return m_wrapped->GetMaterial(material); }
  uint16_t GetTypeCode() const override { return m_wrapped->GetTypeCode(); }
  int32_t GetTransparency() const override;
  uint32_t GetPassMask() const override { return m_wrapped->GetPassMask(); }
  CDspTexture* GetTextureByCode(uint32_t) const override { return nullptr; }
  void Describe(CDspMaterialDescription& description) const override { m_wrapped->Describe(description); }
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;

  const CMtlMaterialModifierSettings& GetSettings() const { return m_settings; }

 private:
  void SaveStates();
  // The enabled overrides from `values` (the settings, or the saved states),
  // the depth bias added to the current one when `addBias`.
  void Apply(const CMtlMaterialModifierSettings& values, bool addBias);

  CDspMaterial* m_wrapped;
  CMtlMaterialModifierSettings m_settings;
  CMtlMaterialModifierSettings m_saved;
};
