/*
 * Draws a surface with one texture and no lighting. The texture comes either from the material
 * record, and is then owned, or from the caller, who keeps it. Bind selects the shaders, asks the
 * pixel shader record for the sampler stage, sets that stage up and applies blending, culling and
 * depth mode.
 */
#include "code_shared/display/textured_material.h"

#include "code_shared/display/material_description.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/std_material_handlers.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/texture_format.h"

CDspTexturedMaterial::CDspTexturedMaterial(CBaseMemoryStreamIn& stream) : CDspMaterial(0, stream) {
  std::string path;
  uint32_t options = 0;
  if (GetTextureParameter(DspParamDiffuse, path, options)) {
    // The parameter's option word is passed on as the number of mip levels to skip.
    Texture = new CDspStdTexture(path, static_cast<int32_t>(options), 0u, kDspTextureFormatNone);
    OwnsTexture = 1;
  }
  // Keeps bit 31 itself, so the set value is 0x80000000 rather than 1; test it against zero.
  // Describe lists the same bit.
  NoShadows = m_options & 0x80000000u;
}

CDspTexturedMaterial::CDspTexturedMaterial(CDspTexture* texture, int32_t depthMode, int32_t blendMode)
    : DepthMode(depthMode), BlendMode(blendMode), Texture(texture) {}

CDspTexturedMaterial::~CDspTexturedMaterial() {
  if (OwnsTexture != 0) delete Texture;
}

void CDspTexturedMaterial::SetTexture(CDspTexture* texture) {
  // Passing the texture already held must not delete it; in that case only the ownership moves to
  // the caller.
  if (OwnsTexture != 0 && texture != Texture) delete Texture;
  OwnsTexture = 0;
  Texture = texture;
}

void CDspTexturedMaterial::Describe(CDspMaterialDescription& description) const {
  description.Name = "Diffuse Texture (unshaded)";
  description.VertexFormat = 0x20001;
  description.AddTexture("Diffuse(RGB)", DspParamDiffuse);
  description.AddFlag("No Shadows", 0x80000000u, 0);
  description.HelpText = "A simple non-lighted textured material.";
}

uint32_t CDspTexturedMaterial::Bind(CDspView&, CDspContext& context, CDspMaterialDynamicData*) {
  CDspTexturedMaterialHandler* handler = CDspTexturedMaterialHandler::Get();
  const uint32_t bits = handler->VertexShader.Select(context);
  CDspPixelShaderSelect select(&handler->PixelShader, 0, nullptr);
  // The record is read after the selection above because it describes the current pixel shader;
  // its first entry is the sampler stage.
  const int32_t* record = handler->PixelShader.GetCurrentRecord();
  const int32_t stage = record != nullptr ? record[0] : -1;
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  // A stage of -1 must not reach these calls, where the cast would turn it into 4294967295.
  if (cache != nullptr && stage >= 0) {
    cache->SetAddressMode(static_cast<uint32_t>(stage), 0);
    cache->SetFilter(static_cast<uint32_t>(stage), 0);
  }
  DspBindMaterialTexture(stage, Texture);
  if (cache != nullptr) {
    cache->SetBlendAndAlphaTest(BlendMode, 0, 0.5f);
    cache->SetCullMode(2);
    cache->SetDepthMode(DepthMode);
  }
  return bits | 0x20001;
}
