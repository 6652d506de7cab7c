/*
 * Draws a blended surface from a diffuse, a normal and a specular map, adding the scene's
 * environment texture and a pair of light maps when the context supplies them. The constructor
 * decodes textures, wrap choices and the light map flag. Bind picks shader variants from the
 * context, binds samplers by the numbers in the pixel shader's record, and sets blend, cull and
 * depth state. EndPasses changes the depth mode again after extra passes.
 */
#include "code_shared/materials/transparent_normal_env.h"

#include "code_shared/display/material_description.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/materials/tangent_frame.h"
#include "code_shared/scene/node.h"
#include "code_shared/scene/texture_set.h"

namespace {
constexpr uint32_t kEnvSupportsLightMap = 0x2;
}

CMtlTransparentNormalEnv::CMtlTransparentNormalEnv(CBaseMemoryStreamIn& stream) : CDspMaterial(3, stream) {
  Diffuse = MtlLoadTexture(*this, DspParamDiffuse);
  Normals = MtlLoadTexture(*this, DspParamNormals);
  Specular = MtlLoadTexture(*this, DspParamSpecular);
  WrapU = MtlRepeatChoice(Choices, 0);
  WrapV = MtlRepeatChoice(Choices, 1);
  // Bit 0x2 of the stored options, the same bit DescribeKind offers as a flag, decides whether the
  // material announces light map support.
  SetFlag(DspMaterialLightMapCapable, (m_options & kEnvSupportsLightMap) != 0);
}

// Sets no pass state of its own; it only fetches the handler, and Bind applies the state.
bool CMtlTransparentNormalEnv::SetupPass(CDspView&, CDspContext&, int32_t) {
  CMtlTransparentNormalEnvHandler::Get();
  return false;
}

void CMtlTransparentNormalEnv::EndPasses(int32_t, bool drewExtraPasses) {
  // Bind leaves depth mode 9 set, so mode 3 is set here, but only when extra passes were drawn.
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance; cache != nullptr && drewExtraPasses)
    cache->SetDepthMode(3);
}

uint32_t CMtlTransparentNormalEnv::Bind(CDspView&, CDspContext& context, CDspMaterialDynamicData*) {
  CMtlTransparentNormalEnvHandler* handler = CMtlTransparentNormalEnvHandler::Get();
  const CScnPartLightMap* lightMap = MtlContextLightMap(context);
  const uint32_t mask = MtlSelectTangentFrameVertex(handler->VertexShader, context, lightMap, WrapU, WrapV);
  // Vertex and pixel variants both follow from the same lightMap pointer and have to stay in step;
  // 0x40 asks for the light-mapped pixel variant.
  CDspPixelShaderSelect select(&handler->PixelShader, lightMap != nullptr ? 0x40u : 0u, &context);
  const int32_t* record = handler->PixelShader.GetCurrentRecord();
  auto field = [&](uint32_t i) { return record != nullptr ? record[i] : -1; };
  // One mode covers both axes: WrapU 1 with WrapV 4 already wraps the normal map, and it clamps
  // only when neither exceeds 1.
  const int32_t normalAddress = WrapU > 1 || WrapV > 1 ? MtlAddressWrap : MtlAddressClamp;
  MtlBindSampler(field(0), Diffuse.get(), MtlFilterAnisotropic, MtlAddressClamp);
  MtlBindSampler(field(1), Normals.get(), MtlFilterAnisotropic, normalAddress);
  MtlBindSampler(field(2), Specular.get(), MtlFilterAnisotropic, MtlAddressClamp);
  if (const CScnTextureSet* set = context.LightMapSource) {
    // A negative RenderMode means no environment texture, and it must not reach the unsigned cast.
    if (context.RenderMode >= 0)
      if (const CDspTexture* environment = set->GetTexture(static_cast<uint32_t>(context.RenderMode)))
        MtlBindSampler(field(3), environment, MtlFilterAnisotropic, MtlAddressClamp);
    if (lightMap != nullptr) {
      MtlBindSampler(field(4), set->GetLightMap(static_cast<uint32_t>(lightMap->handleA)), MtlFilterAnisotropic,
                     MtlAddressClamp);
      // The second light map keeps the stage's filter and address modes.
      if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance; cache != nullptr && field(5) >= 0)
        cache->SetTexture(static_cast<uint32_t>(field(5)), set->GetLightMap(static_cast<uint32_t>(lightMap->handleB)));
    }
  }
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) {
    cache->SetBlendAndAlphaTest(5, 0, 0.5f);
    cache->SetCullMode(2);
    cache->SetDepthMode(9);
  }
  return mask;
}

void CMtlTransparentNormalEnv::DescribeKind(CDspMaterialDescription& description) {
  description.Name = "MP+ TransparentEnv";
  description.AddTexture("Diffuse(RGB)Alpha(A)", DspParamDiffuse);
  description.AddTexture("Normal(RG)", DspParamNormals);
  description.AddTexture("Specular(RGB)Env(A)", DspParamSpecular);
  description.AddFlag("Supports lightmap", kEnvSupportsLightMap, 1);
  description.AddFlag("Supports reflection", 0x1, 1);
  MtlDescribeNormalWraps(description);
  description.HelpText =
      "[Normals](RG) are in tangent space.\n"
      "Use Diffuse Alpha channel to set the opacity strength.\n"
      "Use Specular Alpha channel to determinate the reflection strength.\n"
      "Provide a 3rd UV Set to support lightmaps (optional).\n";
  description.Value = 17;
  // Reports the light map format whether or not a given material uses a light map, as this static
  // method has no instance to ask.
  description.VertexFormat = kLightMapVertexFormat;
  description.ExtraValues[0] = 2;
  description.ExtraValues[1] = 2;
}

void CMtlTransparentNormalEnv::Describe(CDspMaterialDescription& description) const { DescribeKind(description); }
