/*
 * Builds a layered surface material from a stream or from textures given in code, and binds it
 * with one of four pixel shader classes. The class follows from which of the overlay and specular
 * slots are filled, not from the option bits, so both constructors and SetTexture steer Bind
 * simply by filling slots. The context's light map is a separate, per-draw choice that affects the
 * vertex format, the pixel shader option and two extra samplers. Bind must select each shader
 * before it looks up registers in that shader's record.
 */
#include "code_shared/materials/tangent_normal_layered.h"

#include "code_shared/display/material_description.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/texture_registry.h"
#include "code_shared/materials/tangent_frame.h"
#include "code_shared/scene/node.h"
#include "code_shared/scene/texture_set.h"

namespace {
constexpr uint32_t kLayeredUseOverlay = 0x1;
constexpr uint32_t kLayeredSupportsLightMap = 0x2;
constexpr uint32_t kLayeredUseSpecularMap = 0x4;

// A null texture or a missing registry counts as not opaque, which leaves the alpha test on for
// the diffuse map.
bool IsOpaqueTexture(const CDspStdTexture* texture) {
  return texture != nullptr && CDspTextures::Instance != nullptr &&
         CDspTextures::Instance->IsOpaque(texture->GetHandle());
}
}  // namespace

// The slots are created as owning, so the textures loaded here are deleted with the material or on
// the first SetTexture.
CMtlTangentNormalLayered::CMtlTangentNormalLayered(CBaseMemoryStreamIn& stream)
    : CDspMaterial(0, stream), m_textures(true) {
  // The row number is the slot number, so the rows must keep the order of the Slot enum. Option 0
  // marks a texture that is loaded regardless of the flags.
  const struct {
    uint32_t code;
    uint32_t option;
  } loads[SlotCount] = {{DspParamDiffuse, 0},
                        {DspParamNormals, 0},
                        {DspParamCustom(1), kLayeredUseOverlay},
                        {DspParamSpecular, kLayeredUseSpecularMap}};
  // release() hands the texture over to the slots; keeping the smart pointer's ownership as well
  // would delete it twice. Skipped slots stay null, which Bind takes as the feature being off.
  for (uint32_t slot = 0; slot < SlotCount; ++slot)
    if (loads[slot].option == 0 || (m_options & loads[slot].option) != 0)
      m_textures.Adopt(slot, MtlLoadTexture(*this, loads[slot].code).release());
  DiffuseMask = !IsOpaqueTexture(m_textures.Get(DiffuseSlot));
  // Read before the colours because one float serves both vectors: it becomes the fourth component
  // of SelfIllumination in any case, and of SpecularVector when a specular colour exists. Without
  // that colour SpecularVector keeps all four of its defaults.
  float scale = 0.0f;
  GetFloatParameter(DspParamCustom(1), scale);
  CMatColor color;
  if (GetColorParameter(DspParamSpecular, color)) {
    SpecularVector[0] = color.r;
    SpecularVector[1] = color.g;
    SpecularVector[2] = color.b;
    SpecularVector[3] = scale;
  }
  if (GetColorParameter(DspParamCustom(1), color)) {
    SelfIllumination[0] = color.r;
    SelfIllumination[1] = color.g;
    SelfIllumination[2] = color.b;
  }
  SelfIllumination[3] = scale;
  RepeatU = MtlRepeatChoice(Choices, 0);
  RepeatV = MtlRepeatChoice(Choices, 1);
  // Records the capability for users of the material flags. Bind itself goes by the light-map
  // record in the context.
  SetFlag(DspMaterialLightMapCapable, (m_options & kLayeredSupportsLightMap) != 0);
}

// The slots are created as borrowing, so the textures must outlive the material or be replaced
// first. The overlay slot stays null, which limits Bind to the Plain and Specular classes until
// SetTexture fills it.
CMtlTangentNormalLayered::CMtlTangentNormalLayered(CDspStdTexture* diffuse, CDspStdTexture* normals,
                                                   CDspStdTexture* specular)
    : CDspMaterial(0), m_textures(false) {
  m_textures.Adopt(DiffuseSlot, diffuse);
  m_textures.Adopt(NormalSlot, normals);
  m_textures.Adopt(SpecularSlot, specular);
}

// After the first call on an owning material the other slots are null, so a caller must set again
// each texture it still wants. Pointers taken from GetTexture before that call are then dangling.
void CMtlTangentNormalLayered::SetTexture(uint32_t slot, CDspStdTexture* texture) { m_textures.Set(slot, texture); }

// Leaves the fourth component alone, so a scale read from the stream survives a colour change.
void CMtlTangentNormalLayered::SetSpecularColor(const CMatColor& color) {
  SpecularVector[0] = color.r;
  SpecularVector[1] = color.g;
  SpecularVector[2] = color.b;
}

CDspTexture* CMtlTangentNormalLayered::GetTextureByCode(uint32_t code) const {
  return code == DspParamDiffuse ? m_textures.Get(DiffuseSlot) : nullptr;
}

bool CMtlTangentNormalLayered::SetupPass(CDspView&, CDspContext&, int32_t) {
  CMtlTangentNormalLayeredHandler::Get();
  return false;
}

void CMtlTangentNormalLayered::EndPasses(int32_t, bool drewExtraPasses) {
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance; cache != nullptr && drewExtraPasses)
    cache->SetDepthMode(3);
}

uint32_t CMtlTangentNormalLayered::Bind(CDspView&, CDspContext& context, CDspMaterialDynamicData*) {
  CMtlTangentNormalLayeredHandler* handler = CMtlTangentNormalLayeredHandler::Get();
  // Null unless the record has a usable first id, so the tests below need no further check of
  // handleA.
  const CScnPartLightMap* lightMap = MtlContextLightMap(context);
  const uint32_t mask = MtlSelectTangentFrameVertex(handler->VertexShader, context, lightMap, RepeatU, RepeatV);

  // Record fields of the four classes: the specular-map classes have no
  // specular vector, the overlay classes an overlay sampler before the
  // diffuse one.
  const bool overlay = m_textures.Get(OverlaySlot) != nullptr;
  // Slot contents alone choose the class: both filled gives SpecularLayered, neither gives Plain.
  const bool specularMap = m_textures.Get(SpecularSlot) != nullptr;
  CDspGeneratedPixelShader* shader = &handler->Plain;
  if (overlay && specularMap) shader = &handler->SpecularLayered;
  else if (overlay) shader = &handler->Layered;
  else if (specularMap) shader = &handler->Specular;
  CDspPixelShaderSelect select(shader, lightMap != nullptr ? 0x40u : 0u, &context);
  // Has to follow the select above, which makes the variant current.
  const int32_t* record = shader->GetCurrentRecord();
  auto field = [&](uint32_t i) { return record != nullptr ? record[i] : -1; };
  // Walks the record in field order, so these lines can't be reordered. Plain has
  // self-illumination at 3, diffuse 5, normal 6 and light maps 7 and 8. SpecularLayered starts at
  // 2, then has overlay 4, diffuse 5, normal 6, specular 7 and light maps 8 and 9.
  const uint32_t first = specularMap ? 2u : 3u;  // self-illumination
  uint32_t next = first + 2;                     // after the ambient
  const int32_t overlayField = overlay ? field(next++) : -1;
  const int32_t diffuseField = field(next++);
  const int32_t normalField = field(next++);
  const int32_t specularField = specularMap ? field(next++) : -1;
  const int32_t lightMapFields[2] = {field(next), field(next + 1)};
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) {
    if (field(first) >= 0) cache->SetPixelShaderConstants(SelfIllumination, static_cast<uint32_t>(field(first)), 1);
    if (!specularMap && field(1) >= 0)
      cache->SetPixelShaderConstants(SpecularVector, static_cast<uint32_t>(field(1)), 1);
  }
  // One address mode serves both axes, so a repeat on either is enough to wrap: 4 by 1 wraps, 1 by
  // 1 clamps.
  const int32_t normalAddress = RepeatU > 1 || RepeatV > 1 ? MtlAddressWrap : MtlAddressClamp;
  MtlBindSampler(diffuseField, m_textures.Get(DiffuseSlot), MtlFilterAnisotropic, MtlAddressClamp);
  MtlBindSampler(normalField, m_textures.Get(NormalSlot), MtlFilterAnisotropic, normalAddress);
  if (overlay) MtlBindSampler(overlayField, m_textures.Get(OverlaySlot), MtlFilterAnisotropic, MtlAddressClamp);
  if (specularMap) MtlBindSampler(specularField, m_textures.Get(SpecularSlot), MtlFilterAnisotropic, MtlAddressClamp);
  // The record holds only ids; the textures come from the context's light-map source, so both are
  // needed before anything is bound.
  if (lightMap != nullptr && context.LightMapSource != nullptr) {
    MtlBindSampler(lightMapFields[0], context.LightMapSource->GetLightMap(static_cast<uint32_t>(lightMap->handleA)),
                   MtlFilterAnisotropic, MtlAddressClamp);
    MtlBindSampler(lightMapFields[1], context.LightMapSource->GetLightMap(static_cast<uint32_t>(lightMap->handleB)),
                   MtlFilterAnisotropic, MtlAddressClamp);
  }
  // An opaque diffuse map turns the alpha test off; otherwise it runs with 0.5 as its reference.
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance)
    cache->SetBlendAndAlphaTest(0, DiffuseMask ? 1 : 0, 0.5f);
  return mask;
}

// Names the format with the third coordinate set, the larger of the two that Bind can return. The
// flag bits are the ones the constructor tests, and the wrap choices must stay the first two,
// since it reads them at indices 0 and 1.
void CMtlTangentNormalLayered::DescribeKind(CDspMaterialDescription& description) {
  description.Name = "MP+ NormalLayered";
  description.VertexFormat = kLightMapVertexFormat;
  description.Value = 17;
  description.ExtraValues[0] = 2;
  description.ExtraValues[1] = 2;
  description.AddTexture("Diffuse(RGB)Mask(A)", DspParamDiffuse);
  description.AddTexture("Normal(RG)", DspParamNormals);
  description.AddTexture("Overlay(RGB)Alpha(A)", DspParamCustom(1));
  description.AddTexture("Specular(RGB)Alpha(A)", DspParamSpecular);
  description.AddColorWhite("Specular(RGB)", DspParamSpecular);
  description.AddColor("Self-Illumination", DspParamCustom(1), CMatColor(0, 0, 0));
  // Custom code 1 also names a texture and a colour here. The constructor reads each kind through
  // its own call, so the shared code doesn't mix them up.
  description.AddFloat("Specular(A)", DspParamCustom(1), 0.0f, 1000.0f, 0.0f);
  description.AddFlag("Use overlay layer", kLayeredUseOverlay, 0);
  description.AddFlag("Supports lightmap", kLayeredSupportsLightMap, 1);
  description.AddFlag("Use specular map", kLayeredUseSpecularMap, 0);
  MtlDescribeNormalWraps(description);
  description.HelpText =
      "[Normals](RG) are in tangent space.\n"
      "The [Overlay] is blended over with the factor of its alpha channel (optional).\n"
      "Specular(A) holds self-illumination scale which multiplies with self-illumination color (which is multiplied "
      "with diffuse color).\n"
      "Provide a 3rd UV Set to support lightmaps (optional).\n";
}

void CMtlTangentNormalLayered::Describe(CDspMaterialDescription& description) const { DescribeKind(description); }
