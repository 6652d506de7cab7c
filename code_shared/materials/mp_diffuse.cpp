/*
 * Drives a family of related materials from one constant table instead of separate code for each.
 * A row gives a kind's transparency, vertex mask, samplers, shader inputs, blend settings and
 * description entries. The constructor uses it to decide which parameters to load, MtlDescribeMP
 * to list them, and Apply to bind them to the shaders passed in. The order of a row's samplers has
 * to match the order of fields in its pixel shader's record, because Apply pairs them by index.
 */
#include "code_shared/materials/mp_diffuse.h"

#include "code_shared/display/generated_shader.h"
#include "code_shared/display/material_description.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/vertex_state_cache.h"
#include "code_shared/scene/node.h"
#include "code_shared/scene/texture_set.h"

namespace {

using Info = CMtlMPKindInfo;
using VI = Info::VertexInput;
using PI = Info::PixelInput;
using LY = Info::Layer;
using EN = Info::Entry;

constexpr uint32_t kDffs = DspParamDiffuse;
constexpr uint32_t kSpcl = DspParamSpecular;
constexpr uint32_t kCst1 = DspParamCustom(1);
constexpr uint32_t kCst2 = DspParamCustom(2);

// Indexed by texture slot, so the order has to follow the slot constants. The constructor uses it
// to find which parameter fills a slot.
constexpr uint32_t kSlotCodes[MtlMPSlotCount] = {kDffs, kCst1, kSpcl, kCst2};

// A sampler names its slot, filter, address mode and whether it is the layer. This one and the
// next differ only in clamping or wrapping.
constexpr Info::Sampler kDiffuseClamp = {MtlMPDiffuseSlot, MtlFilterAnisotropic, MtlAddressClamp, false};
constexpr Info::Sampler kDiffuseWrap = {MtlMPDiffuseSlot, MtlFilterAnisotropic, MtlAddressWrap, false};
// The final true marks the layer sampler, whose texture Apply may replace with the scene's light
// map.
constexpr Info::Sampler kLayer = {MtlMPCustom1Slot, MtlFilterAnisotropic, MtlAddressClamp, true};

// These entries are shared by several rows; the code in each must be the one from which the
// constructor loads the same parameter.
constexpr Info::DescriptionEntry kDiffuseMask = {EN::Texture, "Diffuse(RGB)Mask(A)", kDffs};
constexpr Info::DescriptionEntry kSpecularColor = {EN::Color, "Specular", kSpcl};
constexpr Info::DescriptionEntry kExponent = {EN::Float, "Specular Exponent", kSpcl};

// clang-format off
// In the factory's order of codes.
const Info kKinds[] = {
    {0x6D23, 3, "MP Diffuse Unshaded Layered Blended", "MP DiffuseUnshadedLayeredBlended", 0x60001, true, false,
     VI::LayerTransform, PI::None, 0, 32.0f, LY::Required, 5, 0.0f,
     {kDiffuseWrap, {MtlMPCustom2Slot, MtlFilterAnisotropic, MtlAddressClamp, false}, kLayer}, 3,
     {{EN::Texture, "Diffuse(RGB)", kDffs}, {EN::Texture, "Layer(RGB)", kCst1}, {EN::Texture, "Alpha (A)", kCst2}}},
    {0x6D61, 0, "MP DiffuseSpecularAlpha", "MP DiffuseSpecAlpha", 0x20801, false, true, VI::TextureTransform,
     PI::ColorExponent, 6, 128.0f, LY::None, 0, 0.5f,
     {kDiffuseClamp, {MtlMPSpecularSlot, MtlFilterAnisotropic, MtlAddressClamp, false}, {MtlMPCustom1Slot, MtlFilterAnisotropic, MtlAddressClamp, false}}, 3,
     {kSpecularColor, {EN::Texture, "Diffuse(RGB)", kDffs}, {EN::Texture, "Spec(R)", kSpcl},
      {EN::Texture, "Alpha(A)", kCst1}, kExponent}},
    {0x6D62, 3, "MP DiffuseBlended", "MP DiffuseBlended", 0x20801, false, true, VI::TextureTransform, PI::None, 0,
     32.0f, LY::None, 5, 0.0f, {kDiffuseClamp, {MtlMPCustom1Slot, MtlFilterAnisotropic, MtlAddressClamp, false}}, 2,
     {kDiffuseMask, {EN::Texture, "Alpha(A)", kCst1}}},
    {0x6D64, 0, "MP Diffuse", "MP Diffuse", 0x20801, false, true, VI::TextureTransform, PI::None, 0, 32.0f, LY::None,
     0, 0.5f, {kDiffuseClamp}, 1, {kDiffuseMask}},
    {0x6D66, 0, "MP DiffuseSpecularFade", "MP DiffuseSpecularFade", 0x20801, false, true, VI::TextureTransform,
     PI::ColorExponent, 7, 128.0f, LY::None, 0, 0.5f,
     {kDiffuseClamp,
      {MtlMPCustom1Slot, MtlFilterAnisotropic, MtlAddressClamp, false},
      {MtlMPSpecularSlot, MtlFilterLinear, MtlAddressClamp, false},
      {MtlMPCustom2Slot, MtlFilterLinear, MtlAddressClamp, false}},
     4,
     {kSpecularColor, {EN::Texture, "Diffuse1(RGB)", kDffs}, {EN::Texture, "Diffuse2(RGB)", kCst1},
      {EN::Texture, "Spec(RGB)", kSpcl}, {EN::Texture, "Fade(A)", kCst2}, kExponent}},
    {0x6D6C, 0, "MP Diffuse Unshaded Layered", "MP DiffuseUnshadedLayered", 0x60001, true, false, VI::LayerTransform,
     PI::None, 0, 32.0f, LY::Optional, 0, 0.5f, {kDiffuseWrap, kLayer}, 2,
     {kDiffuseMask, {EN::Texture, "Layer(RGB)", kCst1}}},
    {0x6D73, 0, "MP DiffuseSpecular", "MP DiffuseSpecular", 0x20801, false, true, VI::TextureTransform,
     PI::ColorExponent, 5, 128.0f, LY::None, 0, 0.5f, {kDiffuseClamp, {MtlMPSpecularSlot, MtlFilterAnisotropic, MtlAddressClamp, false}}, 2,
     {kSpecularColor, kDiffuseMask, {EN::Texture, "Spec(RGB)", kSpcl}, kExponent}},
    {0x6D75, 0, "MP Diffuse", "MP DiffuseUnshaded", 0x20001, false, false, VI::None, PI::None, 0, 32.0f, LY::None, 0,
     0.5f, {kDiffuseWrap}, 1, {kDiffuseMask}},
    {0x6D78, 0, "MP Diffuse Specular Unshaded Layered", "MP DiffuseUnshadedSpecLayered", 0x60801, true, false,
     VI::LayerTransform, PI::Exponent, 5, 32.0f, LY::Required, 0, 0.5f,
     {kDiffuseWrap, {MtlMPSpecularSlot, MtlFilterAnisotropic, MtlAddressWrap, false}, kLayer}, 3,
     {kDiffuseMask, {EN::Texture, "Specular(RGB)", kSpcl}, {EN::Texture, "Layer(RGB)", kCst1}, kExponent}},
};
// clang-format on

}  // namespace

// Searches the rows in order and returns null for a code outside the family. The rows are static,
// so the pointer stays valid for the whole run.
const CMtlMPKindInfo* MtlMPKindInfo(uint16_t typeCode) {
  for (const Info& info : kKinds)
    if (info.typeCode == typeCode) return &info;
  return nullptr;
}

bool MtlDescribeMP(uint16_t typeCode, CDspMaterialDescription& description) {
  const Info* info = MtlMPKindInfo(typeCode);
  // Tested before anything is added, so an unknown code leaves the description unchanged.
  if (info == nullptr) return false;
  CMtlMulPlatBase::DescribeFog(description);
  description.Name = info->describeName;
  // An entry whose kind is none of these three adds nothing.
  for (const Info::DescriptionEntry& entry : info->entries) {
    if (entry.kind == EN::Texture) description.AddTexture(entry.name, entry.code);
    if (entry.kind == EN::Color) description.AddColorWhite(entry.name, entry.code);
    if (entry.kind == EN::Float) description.AddFloat(entry.name, entry.code, 0.5f, 1024.0f, 32.0f);
  }
  description.Value = 0;
  description.VertexFormat = info->vertexMask;
  return true;
}

// Loads just what the row calls for. Slots without a sampler stay null, and a specular colour or
// exponent that the kind doesn't use keeps its initial value.
CMtlMPMaterial::CMtlMPMaterial(const CMtlMPKindInfo& info, CBaseMemoryStreamIn& stream)
    : CMtlMulPlatBase(info.transparency, stream), m_info(info) {
  if (info.lightMapCapable) SetFlag(DspMaterialLightMapCapable, true);
  for (uint32_t i = 0; i < info.samplerCount; ++i) {
    // The sampler's position and its slot are separate: the position picks the shader field in
    // Apply, the slot picks the parameter code and the place in Textures.
    const uint32_t slot = info.samplers[i].slot;
    Textures[slot] = MtlLoadTexture(*this, kSlotCodes[slot]);
  }
  if (info.pixelInput == PI::ColorExponent) SpecularColor = MtlReadColor(*this, kSpcl);
  // The exponent is read for both input forms, the colour above for only one. The fallback comes
  // from the row: 128 for 0x6D73, 32 for 0x6D78.
  if (info.pixelInput != PI::None) SpecularExponent = MtlReadFloat(*this, kSpcl, info.exponentDefault);
}

void CMtlMPMaterial::Describe(CDspMaterialDescription& description) const {
  // Goes back through the type code, so an instance and the factory give the same description.
  MtlDescribeMP(m_info.typeCode, description);
}

// Shared by the whole family: the caller supplies the kind's shader pair and the row supplies the
// rest. Returns the vertex shader's selection bits joined with the row's vertex mask.
uint32_t CMtlMPMaterial::Apply(CDspGeneratedVertexShader& vertexShader, CDspGeneratedPixelShader& pixelShader,
                               CDspContext& context) {
  const uint32_t result = vertexShader.Select(context) | m_info.vertexMask;
  // Field 2 of the vertex record (after bones and fog volume) is the kind's
  // transform.
  const int32_t* vertexRecord = vertexShader.GetCurrentRecord();
  // Kinds without a transform input get -1, so field 2 of their record is never read as a
  // register.
  const int32_t transformRegister = m_info.vertexInput != VI::None && vertexRecord != nullptr ? vertexRecord[2] : -1;
  CDspVertexStateCache* vertexCache = CDspVertexStateCache::Instance;
  auto uploadTransform = [&](const float* transform) {
    if (vertexCache != nullptr && transformRegister >= 0)
      vertexCache->SetVertexShaderConstants(transform, static_cast<uint32_t>(transformRegister), 1);
  };
  // These kinds always send the identity transform. Kinds with a layer transform send theirs in
  // the sampler loop, where it is known whether a light map applies.
  if (m_info.vertexInput == VI::TextureTransform) {
    const float identity[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    uploadTransform(identity);
  }

  // The pixel shaders exist only for flags 0 and 0x20: of the context only
  // the shadow bit takes part, and the first two lights go up as they are.
  // 'mx' highlights with the current context's first light too, not with
  // whatever light record an earlier draw left behind.
  const uint32_t flags = m_info.withContext ? CDspGeneratedPixelShader::ContextFlags(context) & DspShaderShadow : 0u;
  CDspPixelShaderSelect select(&pixelShader, flags, nullptr);
  const int32_t* pixelRecord = pixelShader.GetCurrentRecord();
  // Kinds that take only an exponent ignore the context's flags but still need the lights for
  // their highlight.
  if (pixelRecord != nullptr && (m_info.withContext || m_info.pixelInput == PI::Exponent))
    pixelShader.UploadLights(context);

  for (uint32_t i = 0; i < m_info.samplerCount; ++i) {
    const Info::Sampler& sampler = m_info.samplers[i];
    // Field i belongs to sampler i of the row. Without a record the stage is -1 and MtlBindSampler
    // does nothing.
    const int32_t stage = pixelRecord != nullptr ? pixelRecord[i] : -1;
    if (!sampler.layer) {
      // A null texture is passed on as well, which clears the stage.
      MtlBindSampler(stage, Textures[sampler.slot].get(), sampler.filter, sampler.address);
      continue;
    }
    const CDspTexture* layer = Textures[sampler.slot].get();
    // A light map in the context takes precedence over the material's own layer texture and brings
    // its own transform.
    if (const CScnPartLightMap* lightMap = context.LightMapRecord) {
      uploadTransform(lightMap->transformA);
      if (context.LightMapSource != nullptr)
        MtlBindSampler(stage, context.LightMapSource->GetLightMap(static_cast<uint32_t>(lightMap->handleA)),
                       sampler.filter, sampler.address);
    } else {
      const float identity[4] = {1.0f, 1.0f, 0.0f, 0.0f};
      // Only kinds with an optional layer use the member transform; a required layer is laid on
      // with the identity.
      uploadTransform(m_info.layer == LY::Optional ? LayerTransform : identity);
      // A required layer is bound even when its texture is null, so the stage gets cleared. An
      // optional one is bound only when it has a texture.
      if (layer != nullptr || m_info.layer == LY::Required)
        MtlBindSampler(stage, layer, sampler.filter, sampler.address);
    }
  }

  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  // Kinds without a pixel input carry 0 as their field, which is the first sampler's stage, so
  // they must be kept from using it as a constant register.
  if (cache != nullptr && pixelRecord != nullptr && m_info.pixelInput != PI::None) {
    // The field comes after the samplers and the light fields. The row for 0x6D73 has two samplers
    // and uses field 5; the one for 0x6D66 has four and uses field 7.
    const int32_t reg = pixelRecord[m_info.pixelInputField];
    // The two input forms place the exponent differently: in the fourth component behind the
    // colour, or in the first with zeros after it.
    const float colorExponent[4] = {SpecularColor.r, SpecularColor.g, SpecularColor.b, SpecularExponent};
    const float exponent[4] = {SpecularExponent, 0.0f, 0.0f, 0.0f};
    if (reg >= 0)
      cache->SetPixelShaderConstants(m_info.pixelInput == PI::ColorExponent ? colorExponent : exponent,
                                     static_cast<uint32_t>(reg), 1);
  }
  // Mode and alpha reference come from the row: 5 and 0 for 0x6D62, 0 and 0.5 for 0x6D64. They are
  // set at each draw, so the settings of the material drawn before don't carry over.
  if (cache != nullptr) cache->SetBlendAndAlphaTest(m_info.blendMode, 1, m_info.alphaReference);
  return result;
}
