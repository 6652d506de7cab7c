#pragma once
// 'st': skin with a translucency map shading toward three translucency
// colours, and two optional overlay layers.

#include <cstdint>

#include "code_shared/display/material_handler.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/materials/material_base.h"
#include "code_shared/materials/texture_slots.h"

class CMtlSkinLayeredHandler : public CDspMaterialHandlerSingleton<CMtlSkinLayeredHandler> {
 public:
  CMtlSkinLayeredHandler() : CDspMaterialHandlerSingleton("M+ SkinLayered") {}
  CShdVS_Skin VertexShader;
  CShdPS_Skin Plain;
  CShdPS_SkinTinted Tinted;
};

class CMtlSkinLayered final : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0x7374;
  static constexpr uint32_t kVertexFormat = 0xC018021;
  enum Slot : uint32_t { DiffuseSlot, TranslucencySlot, NormalSlot, OverlayASlot, OverlayBSlot, SlotCount };

  explicit CMtlSkinLayered(CBaseMemoryStreamIn& stream);
  // Made in code from textures the caller keeps.
  CMtlSkinLayered(CDspStdTexture* diffuse, CDspStdTexture* normals, CDspStdTexture* translucency);

  // The first call on a material that owns its textures drops them all.
  void SetTexture(uint32_t slot, CDspStdTexture* texture);
  void SetDefaults();
  CDspStdTexture* GetTexture(uint32_t slot) const { return m_textures.Get(slot); }

  bool SetupPass(CDspView& view, CDspContext& context, int32_t pass) override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  CDspTexture* GetTextureByCode(uint32_t code) const override;
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;
  static void DescribeKind(CDspMaterialDescription& description);

  // Hemoglobin, melanin, neutral.
  float TranslucencyColors[3][4] = {};
  float SkinConstants[4] = {};

 private:
  CMtlTextureSlots<SlotCount> m_textures;
};
