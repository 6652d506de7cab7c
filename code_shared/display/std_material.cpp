/*
 * Sets up the lit textured material from its stream and makes it current for drawing. Construction
 * takes the diffuse texture and the shadow flag from the parameters and options held by the base
 * class. Bind selects the shaders first, takes the texture stage from the pixel shader's current
 * record, then sets the texture and the render states.
 */
#include "code_shared/display/std_material.h"

#include "code_shared/display/material_description.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/std_material_handlers.h"
#include "code_shared/display/texture_format.h"

void DspBindMaterialTexture(int32_t stage, const CDspTexture* texture) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache == nullptr || stage < 0) return;
  // A missing texture or a negative handle clears the stage, so a texture set there earlier does
  // not stay bound.
  if (texture != nullptr && texture->GetHandle() >= 0) cache->SetTexture(static_cast<uint32_t>(stage), texture);
  else cache->ClearTexture(static_cast<uint32_t>(stage));
}

CDspStdMaterial::CDspStdMaterial(CBaseMemoryStreamIn& stream) : CDspMaterial(0, stream) {
  std::string path;
  uint32_t options = 0;
  // Without this parameter DiffuseTexture stays null, and Bind clears the stage.
  if (GetTextureParameter(DspParamDiffuse, path, options))
    DiffuseTexture = std::make_unique<CDspStdTexture>(path, static_cast<int32_t>(options), 0u, kDspTextureFormatNone);
  NoShadows = (m_options & 0x80000000u) != 0 ? 1 : 0;
}

void CDspStdMaterial::Describe(CDspMaterialDescription& description) const {
  description.Name = "Diffuse Texture";
  description.VertexFormat = 0x20801;
  description.AddTexture("Diffuse(RGB)", DspParamDiffuse);
  description.AddFlag("No Shadows", 0x80000000u, 0);
  description.HelpText = "A simple lighted textured material.";
}

uint32_t CDspStdMaterial::Bind(CDspView&, CDspContext& context, CDspMaterialDynamicData*) {
  CDspStdMaterialHandler* handler = CDspStdMaterialHandler::Get();
  const uint32_t bits = handler->VertexShader.Select(context);
  CDspPixelShaderSelect select(&handler->PixelShader, 0, &context);
  // With no current record the stage is -1: the sampler settings are skipped and
  // DspBindMaterialTexture returns early.
  const int32_t stage =
      handler->PixelShader.GetCurrentRecord() != nullptr ? handler->PixelShader.GetCurrentRecord()[2] : -1;
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance; cache != nullptr && stage >= 0) {
    cache->SetFilter(static_cast<uint32_t>(stage), 0);
    cache->SetAddressMode(static_cast<uint32_t>(stage), 0);
  }
  DspBindMaterialTexture(stage, DiffuseTexture.get());
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) {
    cache->SetBlendAndAlphaTest(0, 0, 0.5f);
    cache->SetCullMode(2);
    cache->SetDepthMode(2);
  }
  // These are the bits Describe gives as VertexFormat, so change both together.
  return bits | 0x20801;
}
