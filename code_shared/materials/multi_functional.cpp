/*
 * Draws an opaque material in a single pass from textures and four colours read from a stream.
 * Construction fills the members, and Bind turns them into shader constants and samplers at the
 * positions listed in the pixel shader's current record. The shaders belong to a shared handler,
 * so that record has to be read after the selection for this draw. The static description names
 * the same parameter codes the constructor reads, and the two must stay in step.
 */
#include "code_shared/materials/multi_functional.h"

#include "code_shared/display/material_description.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"

namespace {
constexpr uint32_t kSupportsLightMap = 0x2;
}

CMtlMultiFunctional::CMtlMultiFunctional(CBaseMemoryStreamIn& stream) : CDspMaterial(0, stream) {
  // Textures and colours share parameter codes: DspParamSpecular yields both the Specific texture
  // and the Specular colour, and DspParamDiffuse both the Diffuse texture and SelfIllumination.
  Diffuse = MtlLoadTexture(*this, DspParamDiffuse);
  Specific = MtlLoadTexture(*this, DspParamSpecular);
  Animation = MtlLoadTexture(*this, DspParamCustom(1));
  const struct {
    uint32_t code;
    // Points at the first of four floats. The loop writes three of them, so the fourth keeps the 0
    // from the class.
    float* target;
  } colors[] = {{DspParamSpecular, Specular},
                {DspParamCustom(1), TintDark},
                {DspParamCustom(2), TintBright},
                {DspParamDiffuse, SelfIllumination}};
  for (const auto& entry : colors) {
    CMatColor color;
    if (!GetColorParameter(entry.code, color)) continue;
    entry.target[0] = color.r;
    entry.target[1] = color.g;
    entry.target[2] = color.b;
  }
  SetFlag(DspMaterialLightMapCapable, (m_options & kSupportsLightMap) != 0);
}

// Returning false for every pass number means no extra pass is drawn.
bool CMtlMultiFunctional::SetupPass(CDspView&, CDspContext&, int32_t) {
  CMtlMultiFunctionalHandler::Get();
  return false;
}

// Extra passes may leave another depth mode behind, so mode 3 is set after them. If none drew, the
// state is left untouched.
void CMtlMultiFunctional::EndPasses(int32_t, bool drewExtraPasses) {
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance; cache != nullptr && drewExtraPasses)
    cache->SetDepthMode(3);
}

uint32_t CMtlMultiFunctional::Bind(CDspView&, CDspContext& context, CDspMaterialDynamicData*) {
  CMtlMultiFunctionalHandler* handler = CMtlMultiFunctionalHandler::Get();
  const uint32_t result = handler->VertexShader.Select(context) | kVertexFormat;
  CDspPixelShaderSelect select(&handler->PixelShader, 0, &context);
  const int32_t* record = handler->PixelShader.GetCurrentRecord();
  // Yields -1 when there is no record, which the checks below treat like a constant without a
  // register: its upload is skipped.
  auto field = [&](uint32_t i) { return record != nullptr ? record[i] : -1; };
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) {
    const float tint[2][4] = {{TintDark[0], TintDark[1], TintDark[2], 0},
                              {TintBright[0], TintBright[1], TintBright[2], 0}};
    if (field(6) >= 0) cache->SetPixelShaderConstants(Specular, static_cast<uint32_t>(field(6)), 1);
    if (field(7) >= 0) cache->SetPixelShaderConstants(SelfIllumination, static_cast<uint32_t>(field(7)), 1);
    // Both tints go up in one call from contiguous memory, TintDark at register field(8) and
    // TintBright at the one after it.
    if (field(8) >= 0) cache->SetPixelShaderConstants(&tint[0][0], static_cast<uint32_t>(field(8)), 2);
  }
  MtlBindSampler(field(0), Diffuse.get(), MtlFilterAnisotropic, MtlAddressClamp);
  MtlBindSampler(field(1), Specific.get(), MtlFilterAnisotropic, MtlAddressClamp);
  // No blending, but an alpha test at 0.5, so the mask in the diffuse alpha cuts texels away
  // instead of fading them.
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) cache->SetBlendAndAlphaTest(0, 1, 0.5f);
  return result;
}

// Static, so the kind can be described without an instance; Describe forwards here.
void CMtlMultiFunctional::DescribeKind(CDspMaterialDescription& description) {
  description.Name = "MP+ MultiFunctional";
  description.AddColorWhite("Specular", DspParamSpecular);
  description.AddColorWhite("SelfIllumination", DspParamDiffuse);
  description.AddColorWhite("Tint Dark", DspParamCustom(1));
  description.AddColorWhite("Tint Bright", DspParamCustom(2));
  description.AddTexture("Diffuse(RGB)Mask(A)", DspParamDiffuse);
  description.AddTexture("Tint(R)SelfIllu(G)Spec(B)", DspParamSpecular);
  description.AddTexture("Animation(A)", DspParamCustom(1));
  description.AddFlag("Supports lightmap", kSupportsLightMap, 1);
  description.AddFlag("Use animated illumination", 0x4, 0);
  description.HelpText = "Multifunctional character/item shader.\n";
  description.Value = 0;
  description.VertexFormat = kVertexFormat;
  description.ExtraValues[0] = 1;
  description.ExtraValues[1] = 2;
}

void CMtlMultiFunctional::Describe(CDspMaterialDescription& description) const { DescribeKind(description); }
