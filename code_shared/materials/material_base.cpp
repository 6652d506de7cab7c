/*
 * Supplies the shared construction steps, parameter readers and sampler set-up on which the
 * concrete materials build. The two base classes let CDspMaterial read the stream first, then
 * derive a pass mask or a flag from the choices and options it left. The readers give a fallback
 * for a missing parameter, so constructors need no checks of their own.
 */
#include "code_shared/materials/material_base.h"

#include <string>

#include "code_shared/display/material_description.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/std_material_handlers.h"
#include "code_shared/display/texture_format.h"

namespace {
// Both bases use this same bit with different meanings: no shadow in one, no fog in the other.
constexpr uint32_t kOptionBit31 = 0x80000000u;
}

CMtlMaterialBase::CMtlMaterialBase(int32_t transparency, CBaseMemoryStreamIn& stream, uint32_t targetIndex)
    : CDspMaterial(transparency, stream) {
  // A missing or zero choice keeps the initial mask of 1, so the material still has a pass to draw
  // in.
  if (targetIndex < Choices.size() && Choices[targetIndex] != 0) PassMask = Choices[targetIndex];
  NoShadow = (m_options & kOptionBit31) != 0;
}

void CMtlMaterialBase::DescribeTarget(CDspMaterialDescription& description) {
  description.AddChoice("Target", 0, 0, 0);
  // The option values are pass masks: 3 joins Background, 2, with Default, 1.
  description.AddChoiceOption("Background + Default", 3);
  description.AddChoiceOption("Interface", 8);
  description.AddChoiceOption("Foreground", 4);
  description.AddChoiceOption("Background", 2);
  description.AddChoiceOption("Default", 1);
  description.AddFlag("No Shadow", kOptionBit31, 0);
}

CMtlMulPlatBase::CMtlMulPlatBase(int32_t transparency, CBaseMemoryStreamIn& stream)
    : CDspMaterial(transparency, stream) {
  if ((m_options & kOptionBit31) != 0) SetFlag(DspMaterialNoFog, true);
}

void CMtlMulPlatBase::DescribeFog(CDspMaterialDescription& description) {
  description.AddFlag("No Fog", kOptionBit31, 0);
}

std::unique_ptr<CDspStdTexture> MtlLoadTexture(const CDspMaterial& material, uint32_t code) {
  std::string path;
  uint32_t loadOptions = 0;
  // Null tells the caller that the definition names no texture; the caller owns the object
  // otherwise.
  if (!material.GetTextureParameter(code, path, loadOptions)) return nullptr;
  return std::make_unique<CDspStdTexture>(path, static_cast<int32_t>(loadOptions), 0u, kDspTextureFormatNone);
}

CMatColor MtlReadColor(const CDspMaterial& material, uint32_t code) {
  CMatColor color(1.0f, 0.0f, 1.0f);
  material.GetColorParameter(code, color);
  return color;
}

float MtlReadFloat(const CDspMaterial& material, uint32_t code, float fallback) {
  float value = fallback;
  material.GetFloatParameter(code, value);
  return value;
}

void MtlBindSampler(int32_t stage, const CDspTexture* texture, int32_t filter, int32_t address) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  // Callers pass record fields straight in, so a negative stage is an ordinary case: the shader
  // lacks that sampler.
  if (cache == nullptr || stage < 0) return;
  cache->SetFilter(static_cast<uint32_t>(stage), filter);
  cache->SetAddressMode(static_cast<uint32_t>(stage), address);
  DspBindMaterialTexture(stage, texture);
}

void MtlDescribeAlphaMode(CDspMaterialDescription& description) {
  description.AddChoice("Alpha Mode", 0, 0, 0);
  description.AddChoiceOption("None", 0);
  description.AddChoiceOption("Mask", 1);
  description.AddChoiceOption("Blend", 4);
  description.AddChoiceOption("Glow", 2);
  description.AddChoiceOption("Light", 3);
}
