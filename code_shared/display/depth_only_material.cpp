/*
 * Sets up drawing that fills the depth buffer and leaves colour untouched. Bind first reads the
 * colour mask and both depth biases back from the device into the Saved members, then selects the
 * shaders and sets its own states through the render state cache. EndPasses writes the saved
 * values back, so it has to follow each Bind before the next one.
 */
#include "code_shared/display/depth_only_material.h"

#include <cstring>

#include "code_shared/display/material_description.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/std_material_handlers.h"

namespace depth_only_material {

// The cache keeps these states to itself; the device holds the same values,
// so they are read back there (Direct3D colour bits: red 1, green 2, blue 4,
// alpha 8; the cache's mask: alpha 1, blue 2, green 4, red 8).
void ReadStates(int32_t& colorWriteMask, float& depthBias, float& slopeBias) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  IDirect3DDevice9* device = cache != nullptr ? cache->GetDevice() : nullptr;
  if (device == nullptr) return;
  // A query that fails leaves its output argument as it was, so the member keeps its earlier
  // value.
  uint32_t value = 0;
  // Reverses the order of the four bits: a device value of 7 (red, green, blue) becomes 14 in the
  // cache's order.
  if (D3DSucceeded(device->GetRenderState(D3DRS_COLORWRITEENABLE, &value)))
    colorWriteMask = ((value & 1) != 0 ? 8 : 0) | ((value & 2) != 0 ? 4 : 0) | ((value & 4) != 0 ? 2 : 0) |
                     ((value & 8) != 0 ? 1 : 0);
  // The device hands the float over as a 32-bit pattern, so it is copied bit by bit, not
  // converted.
  if (D3DSucceeded(device->GetRenderState(D3DRS_DEPTHBIAS, &value))) std::memcpy(&depthBias, &value, 4);
  if (D3DSucceeded(device->GetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, &value))) std::memcpy(&slopeBias, &value, 4);
}

}  // namespace depth_only_material

CDspDepthOnlyMaterial::CDspDepthOnlyMaterial(int32_t depthMode, int32_t cullMode)
    : DepthMode(depthMode), CullMode(cullMode) {}

void CDspDepthOnlyMaterial::Describe(CDspMaterialDescription& description) const {
  description.Name = "Depth buffer only";
  description.VertexFormat = 0x1;
  description.HelpText = "A material that only writes to the z buffer.";
}

uint32_t CDspDepthOnlyMaterial::Bind(CDspView&, CDspContext& context, CDspMaterialDynamicData*) {
  // Has to come before the setters below. Read after them, the saved mask would be 0 and the saved
  // bias would already contain DepthBiasOffset.
  depth_only_material::ReadStates(SavedColorWriteMask, SavedDepthBias, SavedSlopeBias);
  CDspDepthOnlyMaterialHandler* handler = CDspDepthOnlyMaterialHandler::Get();
  uint32_t bits = 0;
  if (context.SkinRecord != nullptr) bits = handler->VertexShader.SelectSkinned(context);
  else handler->VertexShader.SelectIndex(0);
  CDspPixelShaderSelect select(&handler->PixelShader, 0, nullptr);
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) {
    cache->SetColorWriteMask(0);
    cache->SetDepthMode(DepthMode);
    cache->SetDepthBias(SavedDepthBias + DepthBiasOffset, SavedSlopeBias);
    cache->SetBlendAndAlphaTest(0, 0, 0.5f);
    cache->SetCullMode(CullMode);
  }
  return bits | 0x1;
}

void CDspDepthOnlyMaterial::EndPasses(int32_t, bool) {
  // Depth mode, blending and cull mode are not restored; they stay as Bind set them.
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) {
    cache->SetColorWriteMask(SavedColorWriteMask);
    cache->SetDepthBias(SavedDepthBias, SavedSlopeBias);
  }
}
