/*
 * Reads two colours and an alpha from a material stream and, when bound, selects the shaders,
 * uploads those values as pixel shader constants and sets blend, depth and cull states through the
 * cache. The constant registers come from the record of the pixel shader just selected, so
 * selection must come before the upload.
 */
#include "code_shared/display/single_color_material.h"

#include "code_shared/display/material_description.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/std_material_handlers.h"

CDspSingleColorMaterial::CDspSingleColorMaterial(CBaseMemoryStreamIn& stream) : CDspMaterial(0, stream) {
  GetColorParameter(DspParamDiffuse, Diffuse);
  GetColorParameter(DspParamSpecular, Specular);
  GetFloatParameter(DspParamCustom(1), Alpha);
}

void CDspSingleColorMaterial::Describe(CDspMaterialDescription& description) const {
  description.Name = "Untextured";
  description.VertexFormat = 0x20801;
  description.AddColorWhite("Diffuse", DspParamDiffuse);
  description.AddColorWhite("Specular", DspParamSpecular);
  description.AddFloat("Alpha", DspParamCustom(1), 0.0f, 0.0f, 0.0f);
  description.HelpText = "A single-colored lighted material with specularity\nand global alpha transparency.";
}

uint32_t CDspSingleColorMaterial::Bind(CDspView&, CDspContext& context, CDspMaterialDynamicData*) {
  CDspSingleColorMaterialHandler* handler = CDspSingleColorMaterialHandler::Get();
  const uint32_t bits = handler->VertexShader.Select(context);
  CDspPixelShaderSelect select(&handler->PixelShader, 0, &context);
  const int32_t* record = handler->PixelShader.GetCurrentRecord();
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache != nullptr) {
    if (record != nullptr) {
      const float diffuse[4] = {Diffuse.r, Diffuse.g, Diffuse.b, Alpha};
      const float specular[4] = {Specular.r, Specular.g, Specular.b, 0.0f};
      // A negative register means there is nowhere to put that constant, so it is skipped. Alpha
      // travels as the fourth component of the diffuse colour.
      if (record[3] >= 0) cache->SetPixelShaderConstants(diffuse, static_cast<uint32_t>(record[3]), 1);
      if (record[2] >= 0) cache->SetPixelShaderConstants(specular, static_cast<uint32_t>(record[2]), 1);
    }
    // Any alpha below 1 switches to blend code 5, even 0.99; 1 and above use code 0.
    cache->SetBlendAndAlphaTest(Alpha < 1.0f ? 5 : 0, 0, 0.5f);
    cache->SetDepthMode(DepthMode);
    cache->SetCullMode(2);
  }
  // These are the bits Describe gives as VertexFormat, so the two must change together.
  return bits | 0x20801;
}
