/*
 * Loads the textures of one surface material and, for each draw, selects its shaders and fills
 * their registers. The constructor turns the option bits into the Overlay pointer and the Wrap
 * flag, which Bind reads in place of the bits. Bind selects a shader before asking for its record,
 * because the record supplies the register numbers for samplers and constants. DescribeKind
 * publishes the same parameter codes and option bits that the constructor reads, so the two have
 * to change together.
 */
#include "code_shared/materials/specular_tangent_normal.h"

#include "code_shared/display/material_description.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/vertex_state_cache.h"

namespace {
constexpr uint32_t kUseOverlay = 0x1;
constexpr uint32_t kWrapUV = 0x2;
}  // namespace

CMtlSpecularTangentNormalAO::CMtlSpecularTangentNormalAO(CBaseMemoryStreamIn& stream) : CMtlMaterialBase(0, stream, 0) {
  Diffuse = MtlLoadTexture(*this, DspParamDiffuse);
  // Overlay stays null without the option. Bind picks the pixel shader variant from this pointer,
  // so the variant with an overlay sampler is chosen exactly when there is a texture to bind.
  if ((m_options & kUseOverlay) != 0) Overlay = MtlLoadTexture(*this, DspParamCustom(1));
  Normals = MtlLoadTexture(*this, DspParamNormals);
  Specific = MtlLoadTexture(*this, DspParamSpecular);
  Wrap = (m_options & kWrapUV) != 0;
}

bool CMtlSpecularTangentNormalAO::SetupPass(CDspView&, CDspContext&, int32_t) {
  CMtlSpecularTangentNormalAOHandler::Get();
  return false;
}

// Blend and depth are set here only after extra passes; a draw without them leaves the state cache
// untouched.
void CMtlSpecularTangentNormalAO::EndPasses(int32_t, bool drewExtraPasses) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (!drewExtraPasses || cache == nullptr) return;
  cache->SetBlendAndAlphaTest(0, 0, 0.5f);
  cache->SetDepthMode(2);
}

uint32_t CMtlSpecularTangentNormalAO::Bind(CDspView&, CDspContext& context, CDspMaterialDynamicData*) {
  CMtlSpecularTangentNormalAOHandler* handler = CMtlSpecularTangentNormalAOHandler::Get();
  const uint32_t result = handler->VertexShader.Select(context) | kVertexFormat;
  // Every light class has a variant here (the shader takes no lights), so
  // unlit and spot-lit passes draw too.
  CDspPixelShaderSelect select(&handler->PixelShader, Overlay != nullptr ? DspShaderOption : 0u, &context);
  const int32_t* record = handler->PixelShader.GetCurrentRecord();
  // A missing record reads as -1, just like a field without a register, so one sign test covers
  // both cases.
  auto field = [&](uint32_t i) { return record != nullptr ? record[i] : -1; };
  if (Overlay != nullptr) MtlBindSampler(field(3), Overlay.get(), MtlFilterAnisotropic, MtlAddressWrap);
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache != nullptr && field(4) >= 0)
    cache->SetPixelShaderConstants(context.AmbientColors[0], static_cast<uint32_t>(field(4)), 1);
  MtlBindSampler(field(0), Diffuse.get(), MtlFilterAnisotropic, MtlAddressWrap);
  MtlBindSampler(field(1), Normals.get(), MtlFilterAnisotropic, MtlAddressWrap);
  MtlBindSampler(field(2), Specific.get(), MtlFilterAnisotropic, MtlAddressWrap);
  const int32_t* vertexRecord = handler->VertexShader.GetCurrentRecord();
  // Wrap changes the first register only; the second stays at 0.5. Taken as scale and offset, 0.5
  // maps a packed -1 to 0 and 1 to 1, while 15 maps them to 0 and 30.
  const float s = Wrap ? 15.0f : 0.5f;
  const float scale[2][4] = {{s, s, s, s}, {0.5f, 0.5f, 0.5f, 0.5f}};
  // Both rows go up in one call, which relies on the array being contiguous. Without a cache,
  // record or register the upload is skipped and the mask is still returned.
  if (CDspVertexStateCache* vertexCache = CDspVertexStateCache::Instance;
      vertexCache != nullptr && vertexRecord != nullptr && vertexRecord[2] >= 0)
    vertexCache->SetVertexShaderConstants(&scale[0][0], static_cast<uint32_t>(vertexRecord[2]), 2);
  return result;
}

void CMtlSpecularTangentNormalAO::DescribeKind(CDspMaterialDescription& description) {
  MtlDescribeAlphaMode(description);
  DescribeTarget(description);
  description.Name = "SpecularTngNrmlAO";
  description.Value = 1;
  description.VertexFormat = kVertexFormat;
  description.AddTexture("Diffuse(RGB)Alpha(A)", DspParamDiffuse);
  description.AddTexture("Normals(RG)", DspParamNormals);
  description.AddTexture("Specific(RGB)AO(A)", DspParamSpecular);
  description.AddTexture("DiffuseOverlay(RGBA)", DspParamCustom(1));
  description.AddFlag("Use overlay", kUseOverlay, 0);
  description.AddFlag("Wrap UV", kWrapUV, 0);
  // Appended, not assigned, so help text that the earlier describe calls may have added is kept.
  description.HelpText +=
      "Compressed [Normals](RG) are in tangent space.\n"
      "The alpha channel of the [Specular] determinates the ambient occlusion factor\n"
      "where white means 100% and Black no ambient lighting.\n"
      "The [DiffuseOverlay] is blended over with the factor of its alpha channel.\n"
      "This map is only active if [Use overlay] has been enabled.\n"
      "Normals/tangents/binormals are beeing packed into four bytes,\n"
      "UV channels are written as two signed 16bits to reduce vertex size.";
}

void CMtlSpecularTangentNormalAO::Describe(CDspMaterialDescription& description) const { DescribeKind(description); }
