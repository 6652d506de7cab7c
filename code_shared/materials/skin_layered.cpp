/*
 * Draws skin from a diffuse, a normal and a translucency map, with up to two overlays on top. A
 * material either loads and owns its textures or borrows them from the caller, and both
 * constructors set default colours and constants. Bind looks at which overlay slots are filled,
 * not at the option bits, to choose between the plain and the tinted pixel shader. The two shaders
 * order their record fields differently, so sampler indices depend on that choice.
 */
#include "code_shared/materials/skin_layered.h"

#include "code_shared/display/material_description.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/vertex_state_cache.h"

namespace {
// Option bits that decide whether the overlay textures are loaded at all.
constexpr uint32_t kUseOverlayA = 0x1;
constexpr uint32_t kUseOverlayB = 0x2;
// Codes of the hemoglobin, melanin and neutral colours.
constexpr uint32_t kToneCodes[3] = {DspParamCustom(7), DspParamCustom(6), DspParamCustom(5)};
}  // namespace

CMtlSkinLayered::CMtlSkinLayered(CBaseMemoryStreamIn& stream) : CDspMaterial(0, stream), m_textures(true) {
  const struct {
    uint32_t code;
    // Zero marks a texture that is loaded regardless of the options. The rows must follow the
    // order of the Slot enum, because the loop uses the row index as the slot.
    uint32_t option;
  } loads[SlotCount] = {{DspParamDiffuse, 0},
                        {DspParamSpecular, 0},
                        {DspParamNormals, 0},
                        {DspParamCustom(1), kUseOverlayA},
                        {DspParamCustom(2), kUseOverlayB}};
  for (uint32_t slot = 0; slot < SlotCount; ++slot)
    if (loads[slot].option == 0 || (m_options & loads[slot].option) != 0)
      m_textures.Adopt(slot, MtlLoadTexture(*this, loads[slot].code).release());
  // Must run before the colours are read, or it would overwrite them. A colour absent from the
  // stream keeps its default, and SkinConstants are not read from the stream at all.
  SetDefaults();
  for (int tone = 0; tone < 3; ++tone) {
    CMatColor color;
    if (!GetColorParameter(kToneCodes[tone], color)) continue;
    // Row order follows kToneCodes, so DspParamCustom(7) fills row 0 and DspParamCustom(5) row 2.
    const float values[4] = {color.r, color.g, color.b, 1.0f};
    for (int k = 0; k < 4; ++k) TranslucencyColors[tone][k] = values[k];
  }
}

// Passing false to the slots marks the textures as borrowed. The parameters come in a different
// order than the slots, and the overlay slots are not filled, so Bind uses the plain shader until
// SetTexture adds overlay A.
CMtlSkinLayered::CMtlSkinLayered(CDspStdTexture* diffuse, CDspStdTexture* normals, CDspStdTexture* translucency)
    : CDspMaterial(0), m_textures(false) {
  m_textures.Adopt(DiffuseSlot, diffuse);
  m_textures.Adopt(TranslucencySlot, translucency);
  m_textures.Adopt(NormalSlot, normals);
  SetDefaults();
}

void CMtlSkinLayered::SetTexture(uint32_t slot, CDspStdTexture* texture) { m_textures.Set(slot, texture); }

// Public, so it can also be called later; it then discards colours read from the stream.
void CMtlSkinLayered::SetDefaults() {
  const float tones[3][4] = {{0.58f, 0.2f, 0.24f, 1.0f}, {1.0f, 0.71f, 0.32f, 1.0f}, {0.87f, 0.91f, 0.96f, 1.0f}};
  const float constants[4] = {3.0f, 15.0f, 0.1f, 0.2f};
  for (int tone = 0; tone < 3; ++tone)
    for (int k = 0; k < 4; ++k) TranslucencyColors[tone][k] = tones[tone][k];
  for (int k = 0; k < 4; ++k) SkinConstants[k] = constants[k];
}

// Answers for the diffuse code alone; the other textures are reachable by slot through GetTexture.
CDspTexture* CMtlSkinLayered::GetTextureByCode(uint32_t code) const {
  return code == DspParamDiffuse ? m_textures.Get(DiffuseSlot) : nullptr;
}

// No extra passes: every pass number is declined.
bool CMtlSkinLayered::SetupPass(CDspView&, CDspContext&, int32_t) {
  CMtlSkinLayeredHandler::Get();
  return false;
}

uint32_t CMtlSkinLayered::Bind(CDspView&, CDspContext& context, CDspMaterialDynamicData*) {
  CMtlSkinLayeredHandler* handler = CMtlSkinLayeredHandler::Get();
  const uint32_t mask = handler->VertexShader.Select(context) | kVertexFormat;
  const int32_t* vertexRecord = handler->VertexShader.GetCurrentRecord();
  // Fills two consecutive vertex registers with a scale and offset of one half, which maps -1 to 0
  // and 1 to 1.
  const float decode[2][4] = {{0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}};
  if (CDspVertexStateCache* vertexCache = CDspVertexStateCache::Instance;
      vertexCache != nullptr && vertexRecord != nullptr && vertexRecord[2] >= 0)
    vertexCache->SetVertexShaderConstants(&decode[0][0], static_cast<uint32_t>(vertexRecord[2]), 2);

  // Overlay B draws only over overlay A.
  const bool tinted = m_textures.Get(OverlayASlot) != nullptr;
  // If just overlay B is present, tinted is false and so is this, and the plain shader draws
  // without either overlay.
  const bool overlayB = tinted && m_textures.Get(OverlayBSlot) != nullptr;
  // The two shaders are different classes, so one side is cast to the common base to give the
  // conditional a single type.
  CDspGeneratedPixelShader* shader =
      tinted ? static_cast<CDspGeneratedPixelShader*>(&handler->Tinted) : &handler->Plain;
  // Overlay B is a variant of the tinted shader, chosen by the option bit. The record is fetched
  // afterwards so that it matches that variant.
  CDspPixelShaderSelect select(shader, overlayB ? DspShaderOption : 0u, &context);
  const int32_t* record = shader->GetCurrentRecord();
  auto field = [&](uint32_t i) { return record != nullptr ? record[i] : -1; };
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) {
    // Uploads the three rows to consecutive registers, so their order in the array is the order
    // the shader sees.
    if (field(0) >= 0) cache->SetPixelShaderConstants(&TranslucencyColors[0][0], static_cast<uint32_t>(field(0)), 3);
    if (field(1) >= 0) cache->SetPixelShaderConstants(SkinConstants, static_cast<uint32_t>(field(1)), 1);
  }
  // Fields after the colours, constants, lights and ambient: diffuse,
  // normal map, then the translucency map, with overlay A before it and
  // overlay B after it in the tinted class.
  MtlBindSampler(field(4), m_textures.Get(DiffuseSlot), MtlFilterLinear, MtlAddressClamp);
  MtlBindSampler(field(5), m_textures.Get(NormalSlot), MtlFilterLinear, MtlAddressClamp);
  // The translucency map moves from field 6 to field 7 here. Using the plain index would put it on
  // the sampler meant for overlay A.
  if (tinted) {
    MtlBindSampler(field(6), m_textures.Get(OverlayASlot), MtlFilterLinear, MtlAddressClamp);
    MtlBindSampler(field(7), m_textures.Get(TranslucencySlot), MtlFilterLinear, MtlAddressClamp);
    if (overlayB) MtlBindSampler(field(8), m_textures.Get(OverlayBSlot), MtlFilterLinear, MtlAddressClamp);
  } else {
    MtlBindSampler(field(6), m_textures.Get(TranslucencySlot), MtlFilterLinear, MtlAddressClamp);
  }
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) cache->SetBlendAndAlphaTest(0, 1, 0.5f);
  return mask;
}

void CMtlSkinLayered::DescribeKind(CDspMaterialDescription& description) {
  description.Name = "MP+ SkinLayered";
  description.VertexFormat = kVertexFormat;
  description.Value = 1;
  description.ExtraValues[0] = 1;
  description.AddTexture("Diffuse(RGB)Mask(A)", DspParamDiffuse);
  description.AddTexture("Translucency(R)Spec(G)", DspParamSpecular);
  description.AddTexture("Normal(RG)", DspParamNormals);
  description.AddTexture("OverlayA(RGBA)", DspParamCustom(1));
  description.AddTexture("OverlayB(RGBA)", DspParamCustom(2));
  // These three defaults repeat the rows of SetDefaults in reverse order. Change both places
  // together, or the description will announce colours the material does not use.
  description.AddColor("Translucency Neutral", DspParamCustom(5), CMatColor(0.87f, 0.91f, 0.96f));
  description.AddColor("Translucency Melanin", DspParamCustom(6), CMatColor(1.0f, 0.71f, 0.32f));
  description.AddColor("Translucency Hemoglobin", DspParamCustom(7), CMatColor(0.58f, 0.2f, 0.24f));
  description.AddFlag("Use overlay A", kUseOverlayA, 0);
  description.AddFlag("Use overlay B", kUseOverlayB, 0);
  description.HelpText =
      "[Normals](RG) are in tangent space.\n"
      "OverlayA + OverlayB use the UV Channel 'overlay' (map#2).\n"
      "Both overlays are blended over with the factor of its alpha channel.\n";
}

void CMtlSkinLayered::Describe(CDspMaterialDescription& description) const { DescribeKind(description); }
