/*
 * Reads the texture, colour, normal factor and blend choice once at construction, then turns them
 * into shader constants and device state in Bind. Both shaders publish a record of register
 * numbers, and a constant whose record is missing or whose number is negative is not sent.
 * DescribeKind lists the same parameters, so its option values have to match what the constructor
 * decodes.
 */
#include "code_shared/materials/transparent_mono_color.h"

#include "code_shared/display/material_description.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/vertex_state_cache.h"

CMtlTransparentDiffuseMonoColor::CMtlTransparentDiffuseMonoColor(CBaseMemoryStreamIn& stream)
    : CDspMaterial(3, stream) {
  Diffuse = MtlLoadTexture(*this, DspParamDiffuse);
  const CMatColor color = MtlReadColor(*this, DspParamCustom(1));
  // Only red, green and blue are taken; Color[3] keeps the 1.0 of its initialiser.
  Color[0] = color.r;
  Color[1] = color.g;
  Color[2] = color.b;
  NormalFactor = MtlReadFloat(*this, DspParamCustom(1), 0.0f);
  // No stored choice counts as 0. Values 1 and 2 pass through, and everything else, such as 0 or
  // 7, becomes blend mode 5.
  const uint32_t choice = Choices.empty() ? 0u : Choices[0];
  BlendMode = choice == 1 ? 1 : choice == 2 ? 2 : 5;
}

uint32_t CMtlTransparentDiffuseMonoColor::Bind(CDspView&, CDspContext& context, CDspMaterialDynamicData*) {
  CMtlTransparentDiffuseMonoColorHandler* handler = CMtlTransparentDiffuseMonoColorHandler::Get();
  const uint32_t result = handler->VertexShader.Select(context) | kVertexFormat;
  CDspPixelShaderSelect select(&handler->PixelShader, 0, nullptr);
  // Fetched after the selection above, because the record belongs to the shader that is then
  // current.
  const int32_t* record = handler->PixelShader.GetCurrentRecord();
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache != nullptr && record != nullptr && record[1] >= 0)
    cache->SetPixelShaderConstants(Color, static_cast<uint32_t>(record[1]), 1);
  MtlBindSampler(record != nullptr ? record[0] : -1, Diffuse.get(), MtlFilterLinear, MtlAddressWrap);
  const int32_t* vertexRecord = handler->VertexShader.GetCurrentRecord();
  // NormalFactor travels in x of a full four-float register; the other three are zero.
  const float factor[4] = {NormalFactor, 0.0f, 0.0f, 0.0f};
  if (CDspVertexStateCache* vertexCache = CDspVertexStateCache::Instance;
      vertexCache != nullptr && vertexRecord != nullptr && vertexRecord[2] >= 0)
    vertexCache->SetVertexShaderConstants(factor, static_cast<uint32_t>(vertexRecord[2]), 1);
  if (cache != nullptr) {
    cache->SetBlendAndAlphaTest(BlendMode, 1, 0.0f);
    cache->SetDepthMode(6);
  }
  return result;
}

void CMtlTransparentDiffuseMonoColor::DescribeKind(CDspMaterialDescription& description) {
  description.Name = "TransparentDiffuseMonoColor";
  description.VertexFormat = kVertexFormat;
  description.AddTexture("Diffuse(RGB)Alpha(A)", DspParamDiffuse);
  description.AddColorWhite("Color (RGBA)", DspParamCustom(1));
  description.AddFloat("Normal Factor", DspParamCustom(1), 0.0f, 0.0f, 0.0f);
  description.AddChoice("Blend Mode", 0, 0, 0);
  description.AddChoiceOption("Alpha", 0);
  description.AddChoiceOption("Add", 1);
  description.AddChoiceOption("Add Smoothly", 2);
}

void CMtlTransparentDiffuseMonoColor::Describe(CDspMaterialDescription& description) const {
  DescribeKind(description);
}
