/*
 * Lays a set of state overrides over another material for the length of one draw. Bind records the
 * current states in the shared render state cache, lets the wrapped material bind, then applies
 * the enabled overrides; EndPasses lets the wrapped material finish and puts the recorded states
 * back. There is one set of saved states per modifier, so each Bind needs its EndPasses before the
 * same modifier is bound again. The transparency override works apart from this, as an answer to
 * GetTransparency.
 */
#include "code_shared/scene/material_modifier.h"

#include "code_shared/display/render_state_cache.h"

namespace {
void Enable(uint32_t& flags, uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
}  // namespace

// Like the other setters, this stores the value even when the override is switched off. The value
// then has no effect on drawing but still counts in operator==.
void CMtlMaterialModifierSettings::SetDepthMode(bool on, int32_t mode) {
  Enable(flags, kDepthMode, on);
  depthMode = mode;
}

void CMtlMaterialModifierSettings::SetTransparencyClass(bool on, bool raise, int32_t transparency) {
  Enable(flags, kTransparency, on);
  raiseOnly = raise ? 1 : 0;
  transparencyClass = transparency;
}

void CMtlMaterialModifierSettings::SetBlendAndAlphaTest(bool on, int32_t blend, int32_t alphaTestMode,
                                                        float reference) {
  // One bit covers all three values, because the cache takes blending and alpha test in a single
  // call.
  Enable(flags, kBlendAndAlphaTest, on);
  blendMode = blend;
  alphaTest = alphaTestMode;
  alphaReference = reference;
}

void CMtlMaterialModifierSettings::SetBlendFactor(bool on, float level) {
  Enable(flags, kBlendFactor, on);
  blendFactor = level;
}

void CMtlMaterialModifierSettings::SetCullMode(bool on, int32_t mode) {
  Enable(flags, kCullMode, on);
  cullMode = mode;
}

bool CMtlMaterialModifierSettings::operator==(const CMtlMaterialModifierSettings& o) const {
  // raiseOnly is compared by its low byte only, so 0x100 and 0 count as equal; the setter stores
  // just 0 or 1. The floats must match exactly.
  return flags == o.flags && static_cast<uint8_t>(raiseOnly) == static_cast<uint8_t>(o.raiseOnly) &&
         blendMode == o.blendMode && alphaTest == o.alphaTest && alphaReference == o.alphaReference &&
         blendFactor == o.blendFactor && depthMode == o.depthMode && colourWriteMask == o.colourWriteMask &&
         transparencyClass == o.transparencyClass && cullMode == o.cullMode && depthBias == o.depthBias &&
         slopeDepthBias == o.slopeDepthBias;
}

// The wrapped material's parameters are copied once, here, while most virtual calls go on to the
// wrapped material itself.
CMtlMaterialModifier::CMtlMaterialModifier(CDspMaterial& material, const CMtlMaterialModifierSettings& settings)
    : CDspMaterial(0), m_wrapped(&material), m_settings(settings) {
  CopyParametersFrom(material);
}

// With class 2 and raiseOnly set, a wrapped class of 1 gives 2 and a wrapped class of 3 stays 3.
// With raiseOnly clear, both give 2.
int32_t CMtlMaterialModifier::GetTransparency() const {
  const int32_t wrapped = m_wrapped->GetTransparency();
  if ((m_settings.flags & CMtlMaterialModifierSettings::kTransparency) == 0) return wrapped;
  if (m_settings.raiseOnly == 0) return m_settings.transparencyClass;
  return m_settings.transparencyClass >= wrapped ? m_settings.transparencyClass : wrapped;
}

bool CMtlMaterialModifier::SetupPass(CDspView& view, CDspContext& context, int32_t pass) {
  return m_wrapped->SetupPass(view, context, pass);
}

// Records every state an override can touch, whatever the flags say; Apply later picks out the
// ones to restore.
void CMtlMaterialModifier::SaveStates() {
  const CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache == nullptr) return;
  m_saved.depthMode = cache->GetDepthMode();
  m_saved.colourWriteMask = cache->GetColorWriteMask();
  m_saved.blendMode = cache->GetBlendMode();
  m_saved.alphaTest = cache->GetAlphaTestMode();
  m_saved.alphaReference = cache->GetAlphaReference();
  m_saved.blendFactor = cache->GetBlendFactor();
  m_saved.cullMode = cache->GetCullMode();
  m_saved.depthBias = cache->GetDepthBias();
  m_saved.slopeDepthBias = cache->GetSlopeDepthBias();
}

void CMtlMaterialModifier::Apply(const CMtlMaterialModifierSettings& values, bool addBias) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache == nullptr) return;
  // The flags come from the settings even when the saved states are applied: m_saved.flags is
  // never filled in, so testing values.flags would restore nothing.
  const uint32_t flags = m_settings.flags;
  if ((flags & CMtlMaterialModifierSettings::kDepthMode) != 0) cache->SetDepthMode(values.depthMode);
  if ((flags & CMtlMaterialModifierSettings::kColorWriteMask) != 0) cache->SetColorWriteMask(values.colourWriteMask);
  if ((flags & CMtlMaterialModifierSettings::kBlendAndAlphaTest) != 0)
    cache->SetBlendAndAlphaTest(values.blendMode, values.alphaTest, values.alphaReference);
  if ((flags & CMtlMaterialModifierSettings::kBlendFactor) != 0) cache->SetBlendFactor(values.blendFactor);
  if ((flags & CMtlMaterialModifierSettings::kCullMode) != 0) cache->SetCullMode(values.cullMode);
  if ((flags & CMtlMaterialModifierSettings::kDepthBias) != 0) {
    // An override adds to the bias the wrapped material has just bound: 0.25 there and 0.5 here
    // give 0.75. Restoring must set the saved bias outright, or the bias would grow from draw to
    // draw.
    if (addBias)
      cache->SetDepthBias(values.depthBias + cache->GetDepthBias(), values.slopeDepthBias + cache->GetSlopeDepthBias());
    else cache->SetDepthBias(values.depthBias, values.slopeDepthBias);
  }
}

// The states are saved before the wrapped material binds, so EndPasses returns to what was there
// before either of them. The overrides come last, or the wrapped material's own states would
// replace them.
uint32_t CMtlMaterialModifier::Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) {
  SaveStates();
  const uint32_t mask = m_wrapped->Bind(view, context, data);
  Apply(m_settings, true);
  return mask;
}

// Restoring comes last, so for overridden states the saved values win over anything the wrapped
// material sets while finishing.
void CMtlMaterialModifier::EndPasses(int32_t passKind, bool drewExtraPasses) {
  m_wrapped->EndPasses(passKind, drewExtraPasses);
  Apply(m_saved, false);
}
