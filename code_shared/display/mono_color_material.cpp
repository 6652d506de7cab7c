/*
 * Draws geometry in one flat colour. Bind selects the shaders, uploads colour and alpha as one
 * vertex shader constant, and sets blend and depth state; EndPasses then sets depth mode 3, so the
 * material's own depth mode does not carry over to later draws.
 */
#include "code_shared/display/mono_color_material.h"

#include "code_shared/display/material_description.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/std_material_handlers.h"
#include "code_shared/display/vertex_state_cache.h"

// Only the colour is taken from the parameters here; DepthMode stays 2 and Alpha stays 1.
CDspMonoColorMaterial::CDspMonoColorMaterial(CBaseMemoryStreamIn& stream) : CDspMaterial(0, stream) {
  GetColorParameter(DspParamDiffuse, Color);
}

CDspMonoColorMaterial::CDspMonoColorMaterial(const CMatColor& color, float alpha, int32_t depthMode)
    : CDspMaterial(alpha < 1.0f ? 3 : 0), DepthMode(depthMode), Color(color), Alpha(alpha) {}

void CDspMonoColorMaterial::SetAlpha(float alpha) {
  Alpha = alpha;
  // Keeps the transparency class in step with Alpha. Assigning Alpha directly would change the
  // blending in Bind but not this class.
  m_transparency = alpha < 1.0f ? 3 : 0;
}

void CDspMonoColorMaterial::Describe(CDspMaterialDescription& description) const {
  description.Name = "Monocolor (unshaded)";
  description.VertexFormat = 0x1;
  description.AddColorWhite("Color", DspParamDiffuse);
  description.HelpText = "A mono colored non-lighted and non-textured material.";
}

uint32_t CDspMonoColorMaterial::Bind(CDspView&, CDspContext&, CDspMaterialDynamicData*) {
  CDspMonoColorMaterialHandler* handler = CDspMonoColorMaterialHandler::Get();
  // The selection must come before GetCurrentRecord, whose answer depends on the chosen shader.
  handler->VertexShader.SelectIndex(0);
  CDspPixelShaderSelect select(&handler->PixelShader, 0, nullptr);
  const int32_t* record = handler->VertexShader.GetCurrentRecord();
  // A negative third entry means there is no constant slot for the colour, so the upload is
  // skipped.
  if (record != nullptr && record[2] >= 0 && CDspVertexStateCache::Instance != nullptr) {
    const float color[4] = {Color.r, Color.g, Color.b, Alpha};
    CDspVertexStateCache::Instance->SetVertexShaderConstants(color, static_cast<uint32_t>(record[2]), 1);
  }
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) {
    // The test matches the one for the transparency class: an alpha of exactly 1 counts as opaque.
    cache->SetBlendAndAlphaTest(Alpha < 1.0f ? 5 : 0, 0, 0.5f);
    cache->SetDepthMode(DepthMode);
  }
  return 0x1;
}

void CDspMonoColorMaterial::EndPasses(int32_t, bool) {
  if (CDspRenderStateCache::Instance != nullptr) CDspRenderStateCache::Instance->SetDepthMode(3);
}
