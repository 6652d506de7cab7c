#pragma once
// 'mn': a diffuse surface with tangent-space normals, an optional overlay
// layer and specular map, self-illumination, a repeated normal map and
// optional light maps.

#include <cstdint>

#include "code_shared/display/material_handler.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/materials/material_base.h"
#include "code_shared/materials/texture_slots.h"

class CMtlTangentNormalLayeredHandler : public CDspMaterialHandlerSingleton<CMtlTangentNormalLayeredHandler> {
 public:
  CMtlTangentNormalLayeredHandler() : CDspMaterialHandlerSingleton("Qiv TangentNormalLayered") {}
  CShdVS_TangentNormalLayered VertexShader;
  CShdPS_TangentNormal Plain;
  CShdPS_TangentNormalLayered Layered;
  CShdPS_TangentNormalSpecular Specular;
  CShdPS_TangentNormalSpecularLayered SpecularLayered;
};

class CMtlTangentNormalLayered final : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0x6D6E;
  static constexpr uint32_t kVertexFormat = 0xC018021;
  static constexpr uint32_t kLightMapVertexFormat = 0xC098021;
  enum Slot : uint32_t { DiffuseSlot, NormalSlot, OverlaySlot, SpecularSlot, SlotCount };

  explicit CMtlTangentNormalLayered(CBaseMemoryStreamIn& stream);
  // Made in code from textures the caller keeps.
  CMtlTangentNormalLayered(CDspStdTexture* diffuse, CDspStdTexture* normals, CDspStdTexture* specular);

  // The first call on a material that owns its textures drops them all.
  void SetTexture(uint32_t slot, CDspStdTexture* texture);
  void SetSpecularColor(const CMatColor& color);
  CDspStdTexture* GetTexture(uint32_t slot) const { return m_textures.Get(slot); }

  bool SetupPass(CDspView& view, CDspContext& context, int32_t pass) override;
  void EndPasses(int32_t passKind, bool drewExtraPasses) override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  CDspTexture* GetTextureByCode(uint32_t code) const override;
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;
  static void DescribeKind(CDspMaterialDescription& description);

  float SpecularVector[4] = {0.4f, 0.4f, 0.4f, 0.0f};
  float SelfIllumination[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int32_t RepeatU = 1;
  int32_t RepeatV = 1;
  bool DiffuseMask = true;  // alpha test on

 private:
  CMtlTextureSlots<SlotCount> m_textures;
};
