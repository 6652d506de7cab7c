/*
 * Builds a lit surface material from a stream and sets up the device state to draw it. The
 * constructor turns the stored parameters into textures, one constant vector and a copy of the
 * option bits, and Bind reads these at each draw. Bind chooses the pixel shader class from the
 * reflection flag and the presence of an overlay texture, then uses that shader's record to find
 * each sampler stage and constant register. Bind may turn culling off, so EndPasses has to run
 * before the next material draws.
 */
#include "code_shared/materials/diffuse_specular.h"

#include "code_shared/display/material_description.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/vertex_state_cache.h"
#include "code_shared/scene/texture_set.h"

CMtlDiffuseSpecular::CMtlDiffuseSpecular(CBaseMemoryStreamIn& stream) : CMtlMaterialBase(0, stream, 0) {
  Diffuse = MtlLoadTexture(*this, DspParamDiffuse);
  // Bind tests the pointer, not the flag, so a definition with the flag but no overlay texture
  // gets a shader class without overlay.
  if ((m_options & kUseOverlay) != 0) Overlay = MtlLoadTexture(*this, DspParamCustom(1));
  Specular = MtlLoadTexture(*this, DspParamSpecular);
  const CMatColor color = MtlReadColor(*this, DspParamSpecular);
  SpecularConstant[0] = color.r;
  SpecularConstant[1] = color.g;
  SpecularConstant[2] = color.b;
  // The strength travels in the fourth component beside the colour, and is 0 when the definition
  // stores none.
  SpecularConstant[3] = MtlReadFloat(*this, DspParamSpecular, 0.0f);
  Options = m_options;
}

void CMtlDiffuseSpecular::EndPasses(int32_t, bool) {
  // Undoes the cull mode 0 that Bind sets for two-sided surfaces; it runs for one-sided ones too.
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) cache->SetCullMode(2);
}

uint32_t CMtlDiffuseSpecular::Bind(CDspView&, CDspContext& context, CDspMaterialDynamicData*) {
  CMtlDiffuseSpecularHandler* handler = CMtlDiffuseSpecularHandler::Get();
  const uint32_t result = handler->VertexShader.Select(context) | kVertexFormat;
  const int32_t* vertexRecord = handler->VertexShader.GetCurrentRecord();
  const float half[2][4] = {{0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}};
  if (CDspVertexStateCache* vertexCache = CDspVertexStateCache::Instance;
      vertexCache != nullptr && vertexRecord != nullptr && vertexRecord[2] >= 0)
    vertexCache->SetVertexShaderConstants(&half[0][0], static_cast<uint32_t>(vertexRecord[2]), 2);

  // RenderMode is checked before the cast, since a negative value would become a huge unsigned
  // index.
  const CDspTexture* environment = context.LightMapSource != nullptr && context.RenderMode >= 0
                                       ? context.LightMapSource->GetTexture(static_cast<uint32_t>(context.RenderMode))
                                       : nullptr;
  const bool reflection = (Options & kReflection) != 0;
  const bool overlay = Overlay != nullptr;
  CDspGeneratedPixelShader* shader =
      reflection
          ? (overlay ? static_cast<CDspGeneratedPixelShader*>(&handler->ReflectionOverlayPixelShader)
                     : &handler->ReflectionPixelShader)
          : (overlay ? static_cast<CDspGeneratedPixelShader*>(&handler->OverlayPixelShader) : &handler->PixelShader);
  CDspPixelShaderSelect select(shader, (Options & kTwoSided) != 0 ? DspShaderOption : 0u, &context);
  const int32_t* record = shader->GetCurrentRecord();
  // Without a record each field reads as -1, which the binding and constant steps below take as
  // "skip".
  auto field = [&](uint32_t i) { return record != nullptr ? record[i] : -1; };
  // Samplers in record order: diffuse, specular, then overlay and
  // environment where the class has them; the colour constant follows the
  // four light fields.
  uint32_t next = 2;
  MtlBindSampler(field(0), Diffuse.get(), MtlFilterAnisotropic, MtlAddressClamp);
  if (Specular != nullptr) MtlBindSampler(field(1), Specular.get(), MtlFilterLinear, MtlAddressClamp);
  if (overlay) MtlBindSampler(field(next++), Overlay.get(), MtlFilterAnisotropic, MtlAddressClamp);
  if (reflection) {
    if (environment != nullptr) MtlBindSampler(field(next), environment, MtlFilterLinear, MtlAddressClamp);
    // The field is passed over even when no environment was found, because the shader class still
    // has it. With reflection alone the constant is at 3 + 4 = 7; with overlay too, at 8; with
    // neither, at 6.
    ++next;
  }
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache != nullptr && field(next + 4) >= 0)
    cache->SetPixelShaderConstants(SpecularConstant, static_cast<uint32_t>(field(next + 4)), 1);
  if (cache != nullptr) {
    if ((Options & kTwoSided) != 0) cache->SetCullMode(0);
    cache->SetBlendAndAlphaTest(0, 0, 0.5f);
  }
  return result;
}

void CMtlDiffuseSpecular::DescribeKind(CDspMaterialDescription& description) {
  DescribeTarget(description);
  description.Name = "Diffuse Specular";
  description.AddColorWhite("Specular", DspParamSpecular);
  description.AddTexture("Diffuse(RGB)Alpha(A)", DspParamDiffuse);
  description.AddTexture("Overlay(RGB)Alpha(A)", DspParamCustom(1));
  description.AddTexture("Spec(R)Env(G)", DspParamSpecular);
  description.AddFlag("Use overlay", kUseOverlay, 0);
  description.AddFlag("Two-Sided", kTwoSided, 0);
  description.AddFlag("Reflection", kReflection, 0);
  description.AddFloat("Reflection Strength", DspParamSpecular, 0.0f, 1.0f, 0.5f);
  description.VertexFormat = kVertexFormat;
  description.Value = 9;
}

// The static form lets the factory describe this kind without an instance.
void CMtlDiffuseSpecular::Describe(CDspMaterialDescription& description) const { DescribeKind(description); }
