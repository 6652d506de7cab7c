/*
 * Holds the state of an animated, layered see-through material and sends it to the shaders at each
 * draw. The state comes either from a stream or from texture paths followed by calls to the
 * setters, and both ways fill the same vectors. Bind computes scroll and wave phases afresh from
 * the context's time, so the stored values are rates and are never advanced. The presence of the
 * second layer's texture decides the shader variant, and the blend mode decides both the
 * transparency class and the state cache's blend setting.
 */
#include "code_shared/materials/ghostly.h"

#include "code_shared/display/material_description.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/texture_format.h"
#include "code_shared/display/vertex_state_cache.h"

namespace {

// The first three are bits of the option word and must match the flags that DescribeKind adds. The
// fourth is a blend mode value, not a bit.
constexpr uint32_t kUseLayerB = 0x1;
constexpr uint32_t kScaleAToScreen = 0x2;
constexpr uint32_t kScaleBToScreen = 0x4;
constexpr uint32_t kSolid = 3;

std::unique_ptr<CDspStdTexture> FromPath(const std::string& path) {
  return std::make_unique<CDspStdTexture>(path, 0, 0u, kDspTextureFormatNone);
}

// Turns a range into a factor: 3 gives 1 / 1.5, about 0.667, and 100 gives 0.02. Zero and negative
// ranges count as 1 and give 2, which avoids a division by zero.
float InverseHalfRange(float range) { return 1.0f / (0.5f * (range <= 0.0f ? 1.0f : range)); }

}  // namespace

CMtlGhostly::CMtlGhostly(CBaseMemoryStreamIn& stream) : CDspMaterial(3, stream) {
  // Pairs each vector with the codes of its colour and its strength. DspParamCustom(1) appears as
  // a colour code and as a strength code; the two are read by different getters, so they don't
  // collide.
  const struct {
    float* vector;
    uint32_t colorCode;
    uint32_t strengthCode;
  } colors[] = {{DepthColor, DspParamDiffuse, DspParamCustom(1)},
                {LayerColor, DspParamSpecular, DspParamCustom(3)},
                {VelvetColor, DspParamCustom(1), DspParamCustom(4)}};
  for (const auto& entry : colors) {
    CMatColor color;
    // A colour that isn't stored leaves the white from the member initialiser in place.
    if (GetColorParameter(entry.colorCode, color)) {
      entry.vector[0] = color.r;
      entry.vector[1] = color.g;
      entry.vector[2] = color.b;
      entry.vector[3] = 1.0f;
    }
    // Read after the colour, because the colour step resets the fourth component to 1. A missing
    // strength leaves that 1.
    GetFloatParameter(entry.strengthCode, entry.vector[3]);
  }
  DepthGradient = MtlLoadTexture(*this, DspParamCustom(1));
  LayerA = MtlLoadTexture(*this, DspParamDiffuse);
  // From here on the texture pointer stands for the option; Bind doesn't look at the flag again.
  if ((m_options & kUseLayerB) != 0) LayerB = MtlLoadTexture(*this, DspParamSpecular);
  VelvetGradient = MtlLoadTexture(*this, DspParamCustom(2));
  BlendMode = Choices.empty() ? 0u : Choices[0];
  // The base was constructed with transparency 3 before the blend mode was known, so the solid
  // mode corrects it here.
  if (BlendMode == kSolid) m_transparency = 0;
  // Without a stored range the described default, 3, holds.
  DepthVector[0] = InverseHalfRange(MtlReadFloat(*this, DspParamCustom(2), 3.0f));
  // Components 2 and 3 are per-layer switches stored as 1 or 0. Component 1 keeps its initial 1.
  DepthVector[2] = (m_options & kScaleAToScreen) != 0 ? 1.0f : 0.0f;
  DepthVector[3] = (m_options & kScaleBToScreen) != 0 ? 1.0f : 0.0f;
  const float scaleA = MtlReadFloat(*this, DspParamCustom(5), 1.0f);
  const float scaleB = MtlReadFloat(*this, DspParamCustom(6), 1.0f);
  // Only the scales are read from the definition; the scroll and wave rates keep their
  // initialisers.
  LayerAScale[0] = LayerAScale[1] = scaleA;
  LayerBScale[0] = LayerBScale[1] = scaleB;
}

// Starts with white colours, blend mode 0 and the initial rates until the setters change them. An
// empty path for the second layer leaves it null, and Bind then selects the variant without it.
CMtlGhostly::CMtlGhostly(const std::string& layerA, const std::string& depthGradient, const std::string& velvetGradient,
                         const std::string& layerB)
    : CDspMaterial(3) {
  LayerA = FromPath(layerA);
  DepthGradient = FromPath(depthGradient);
  VelvetGradient = FromPath(velvetGradient);
  if (!layerB.empty()) LayerB = FromPath(layerB);
}

void CMtlGhostly::SetColor(uint32_t index, const CMatColor& color, float strength) {
  float* vectors[3] = {DepthColor, LayerColor, VelvetColor};
  // The array above only gathers addresses, so leaving here for a bad index touches no element.
  if (index >= 3) return;
  vectors[index][0] = color.r;
  vectors[index][1] = color.g;
  vectors[index][2] = color.b;
  vectors[index][3] = strength;
}

void CMtlGhostly::SetLayer(uint32_t index, float uvScale, float scrollU, float scrollV, bool scaleToScreen) {
  if (index >= 2) return;
  float* scale = index == 0 ? LayerAScale : LayerBScale;
  scale[0] = scale[1] = uvScale;
  scale[2] = scale[3] = 0.0f;
  // Each layer owns two neighbouring rates: layer 0 uses elements 0 and 1, layer 1 uses 2 and 3.
  // They are per unit of the context's time value.
  Scroll[2 * index] = scrollU;
  Scroll[2 * index + 1] = scrollV;
  DepthVector[2 + index] = scaleToScreen ? 1.0f : 0.0f;
}

void CMtlGhostly::SetBlendMode(uint32_t mode, bool lastBucket) {
  BlendMode = mode;
  // The last bucket wins over the blend mode, so even a solid material gets 5 when it is asked
  // for. Otherwise solid gives 0, and the other modes return to 3, which also undoes an earlier
  // switch to solid.
  m_transparency = lastBucket ? 5 : mode == kSolid ? 0 : 3;
}

// Replaces only the first component, so the layers' screen scale switches survive.
void CMtlGhostly::SetDepthRange(float range) { DepthVector[0] = InverseHalfRange(range); }

uint32_t CMtlGhostly::Bind(CDspView&, CDspContext& context, CDspMaterialDynamicData*) {
  CMtlGhostlyHandler* handler = CMtlGhostlyHandler::Get();
  const uint32_t result = handler->VertexShader.Select(context) | kVertexFormat;
  const float t = context.TimeValues[1];
  const int32_t* vertexRecord = handler->VertexShader.GetCurrentRecord();
  if (CDspVertexStateCache* vertexCache = CDspVertexStateCache::Instance; vertexCache != nullptr && vertexRecord) {
    // One register per layer: scale in the first two components, scroll offset in the last two.
    // With the initial values at time 10, layer A sends 1, 1, 2, 4.2.
    const float animation[2][4] = {{LayerAScale[0], LayerAScale[1], Scroll[0] * t, Scroll[1] * t},
                                   {LayerBScale[0], LayerBScale[1], Scroll[2] * t, Scroll[3] * t}};
    // Elements 1 and 3 are rates and grow with time; 0 and 2 go up unchanged.
    const float wave[4] = {Wave[0], Wave[1] * t, Wave[2], Wave[3] * t};
    auto upload = [&](uint32_t field, const float* data, uint32_t count) {
      // A negative field means the selected shader doesn't take that constant.
      if (vertexRecord[field] >= 0)
        vertexCache->SetVertexShaderConstants(data, static_cast<uint32_t>(vertexRecord[field]), count);
    };
    upload(4, DepthVector, 1);
    upload(3, One, 1);
    upload(2, &animation[0][0], 2);
    upload(1, wave, 1);
  }
  CDspPixelShaderSelect select(&handler->PixelShader, LayerB != nullptr ? DspShaderOption : 0u, nullptr);
  const int32_t* record = handler->PixelShader.GetCurrentRecord();
  auto field = [&](uint32_t i) { return record != nullptr ? record[i] : -1; };
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache != nullptr && field(0) >= 0) {
    // Copied into one block because a single call fills three consecutive registers, while the
    // members are separate arrays.
    const float colors[3][4] = {{DepthColor[0], DepthColor[1], DepthColor[2], DepthColor[3]},
                                {LayerColor[0], LayerColor[1], LayerColor[2], LayerColor[3]},
                                {VelvetColor[0], VelvetColor[1], VelvetColor[2], VelvetColor[3]}};
    cache->SetPixelShaderConstants(&colors[0][0], static_cast<uint32_t>(field(0)), 3);
  }
  // The samplers must be bound before the address modes are split below, since MtlBindSampler sets
  // one mode for both directions and would overwrite the split.
  MtlBindSampler(field(2), LayerA.get(), MtlFilterLinear, MtlAddressWrap);
  MtlBindSampler(field(3), VelvetGradient.get(), MtlFilterLinear, MtlAddressWrap);
  MtlBindSampler(field(1), DepthGradient.get(), 1, MtlAddressWrap);
  if (cache != nullptr) {
    // The gradients clamp across (u) and wrap along (v).
    if (field(3) >= 0) cache->SetAddressModeUV(static_cast<uint32_t>(field(3)), MtlAddressClamp, MtlAddressWrap);
    if (field(1) >= 0) cache->SetAddressModeUV(static_cast<uint32_t>(field(1)), MtlAddressClamp, MtlAddressWrap);
  }
  if (LayerB != nullptr) MtlBindSampler(field(4), LayerB.get(), MtlFilterLinear, MtlAddressWrap);
  // Maps the blend mode to the cache's own mode numbers, so mode 2 becomes 5. An entry of -1 makes
  // no call, and the size test comes first to keep larger modes from indexing past the table.
  static const int32_t kCacheModes[5] = {1, 3, 5, -1, 2};
  if (cache != nullptr && BlendMode < 5 && kCacheModes[BlendMode] >= 0)
    cache->SetBlendAndAlphaTest(kCacheModes[BlendMode], 0, 0.5f);
  return result;
}

void CMtlGhostly::DescribeKind(CDspMaterialDescription& description) {
  description.Name = "MP+ Ghostly";
  description.VertexFormat = kVertexFormat;
  description.Value = 1;
  description.AddTexture("LayerA(RGBA)", DspParamDiffuse);
  description.AddTexture("LayerB(RGBA)", DspParamSpecular);
  description.AddTexture("DepthGradient(RGBA)", DspParamCustom(1));
  description.AddTexture("VelvetGradient(RGBA)", DspParamCustom(2));
  description.AddColorWhite("Depth Color", DspParamDiffuse);
  description.AddColorWhite("Layer Color", DspParamSpecular);
  description.AddColorWhite("Velvet Color", DspParamCustom(1));
  description.AddFloat("Depth Strength", DspParamCustom(1), 0.0f, 1.0f, 1.0f);
  description.AddFloat("Depth Range", DspParamCustom(2), 0.0f, 100.0f, 3.0f);
  description.AddFloat("Layer Strength", DspParamCustom(3), 0.0f, 1.0f, 1.0f);
  description.AddFloat("Velvet Strength", DspParamCustom(4), 0.0f, 1.0f, 1.0f);
  description.AddFloat("LayerA UV Scale", DspParamCustom(5), 0.0f, 1000.0f, 1.0f);
  description.AddFloat("LayerB UV Scale", DspParamCustom(6), 0.0f, 1000.0f, 1.0f);
  // This is the only choice of the kind, and the constructor reads it back as Choices[0]. The
  // option values must stay in step with kSolid and with the mode table in Bind.
  description.AddChoice("Blend Mode", 0, 0, 0);
  description.AddChoiceOption("Add", 0);
  description.AddChoiceOption("Subtract", 1);
  description.AddChoiceOption("Blend", 2);
  description.AddChoiceOption("Solid", 3);
  description.AddFlag("Use LayerB", kUseLayerB, 0);
  description.AddFlag("Scale LayerA to Screen", kScaleAToScreen, 0);
  description.AddFlag("Scale LayerB to Screen", kScaleBToScreen, 0);
  description.AddFlag("Compare Z Equal", 0x8, 0);
  description.HelpText = "[LayerB] is optional. All colors are optional.\n";
}

void CMtlGhostly::Describe(CDspMaterialDescription& description) const { DescribeKind(description); }
