/*
 * Sets up draws that bend the already captured frame by a scrolling map. The constructor fills the
 * texture and four floats from the same parameter keys that Describe lists. Bind selects the
 * vertex shader and sends its constants, sets render state, then selects the pixel shader and
 * binds its textures. Register numbers come from each shader's current record, so a selection has
 * to precede the use of its record.
 */
#include "code_shared/display/heat_haze_material.h"

#include "code_shared/display/material_description.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/std_material_handlers.h"
#include "code_shared/display/texture_format.h"
#include "code_shared/display/vertex_state_cache.h"
#include "code_shared/display/view.h"

CDspHeatHazeMaterial::CDspHeatHazeMaterial(CBaseMemoryStreamIn& stream) : CDspMaterial(2, stream) {
  std::string path;
  uint32_t options = 0;
  if (GetTextureParameter(DspParamDiffuse, path, options))
    PerturbationTexture =
        std::make_unique<CDspStdTexture>(path, static_cast<int32_t>(options), 0u, kDspTextureFormatNone);
  GetFloatParameter(DspParamCustom(1), UScaling);
  GetFloatParameter(DspParamCustom(2), VScaling);
  GetFloatParameter(DspParamCustom(3), UScrolling);
  GetFloatParameter(DspParamCustom(4), VScrolling);
}

void CDspHeatHazeMaterial::Describe(CDspMaterialDescription& description) const {
  description.Name = "Heat Haze";
  // Bind answers these same bits, so the two values have to change together.
  description.VertexFormat = 0x20801;
  description.AddTexture("Perturpation(RG)", DspParamDiffuse);
  description.AddFloat("U Scaling", DspParamCustom(1), 0.0f, 10.0f, 1.0f);
  description.AddFloat("V Scaling", DspParamCustom(2), 0.0f, 10.0f, 1.0f);
  description.AddFloat("U Scrolling", DspParamCustom(3), -10.0f, 10.0f, 1.0f);
  description.AddFloat("V Scrolling", DspParamCustom(4), -10.0f, 10.0f, 1.0f);
  description.HelpText =
      "This material is used as post-render effect and refracts\nthe previously rendered framebuffer.\n";
  description.HelpText +=
      "The [Perturpartion] texture is interpreted as signed UV offsets [-1..1]\nand is only using the red (U) and "
      "green (V) channel.\n";
}

uint32_t CDspHeatHazeMaterial::Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData*) {
  CDspHeatHazeMaterialHandler* handler = CDspHeatHazeMaterialHandler::Get();
  const uint32_t bits = handler->VertexShader.Select(context);
  // Select makes the record current; it is null when no variant qualifies or the device refuses
  // the shader, and the constants are then skipped.
  const int32_t* vertexRecord = handler->VertexShader.GetCurrentRecord();
  if (vertexRecord != nullptr && CDspVertexStateCache::Instance != nullptr) {
    // c0-c2 hold the world transform by rows (axis X.x, axis Y.x, axis Z.x,
    // origin.x), c7 the eye: the eye in object space, over |axis X|².
    const float* c = view.GetConstants();
    const float axes[3][3] = {{c[0], c[4], c[8]}, {c[1], c[5], c[9]}, {c[2], c[6], c[10]}};
    const float delta[3] = {c[28] - c[3], c[29] - c[7], c[30] - c[11]};
    const float scale2 = axes[0][0] * axes[0][0] + axes[0][1] * axes[0][1] + axes[0][2] * axes[0][2];
    // Dividing by the squared length undoes the scale, given perpendicular axes of equal length:
    // at scale 2, an eye 6 units along X gives 6 * 2 / 4 = 3. A zero axis gives 0 instead of a
    // division by zero.
    const float inverse = scale2 > 0.0f ? 1.0f / scale2 : 0.0f;
    float eye[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3; ++i)
      eye[i] = (delta[0] * axes[i][0] + delta[1] * axes[i][1] + delta[2] * axes[i][2]) * inverse;
    const float t = context.TimeValues[0];
    // The shader gets offsets, not speeds: at t = 2 a scrolling of 1.5 sends 3.
    const float animation[4] = {UScaling, VScaling, t * UScrolling, t * VScrolling};
    if (vertexRecord[1] >= 0)
      CDspVertexStateCache::Instance->SetVertexShaderConstants(eye, static_cast<uint32_t>(vertexRecord[1]), 1);
    if (vertexRecord[0] >= 0)
      CDspVertexStateCache::Instance->SetVertexShaderConstants(animation, static_cast<uint32_t>(vertexRecord[0]), 1);
  }
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache != nullptr) {
    cache->SetBlendAndAlphaTest(0, 0, 0.5f);
    cache->SetDepthMode(8);
  }
  // Flags 0 without a context add no light bits and send no lights. The object has to outlive the
  // GetCurrentRecord call below, since its destructor ends the current record.
  CDspPixelShaderSelect select(&handler->PixelShader, 0, nullptr);
  const int32_t* record = handler->PixelShader.GetCurrentRecord();
  if (record != nullptr && cache != nullptr) {
    if (record[1] >= 0) {
      cache->SetFilter(static_cast<uint32_t>(record[1]), 1);
      cache->SetAddressMode(static_cast<uint32_t>(record[1]), 1);
    }
    if (record[2] >= 0) {
      cache->SetFilter(static_cast<uint32_t>(record[2]), 0);
      cache->SetAddressMode(static_cast<uint32_t>(record[2]), 0);
    }
    DspBindMaterialTexture(record[1], view.GetCaptureTexture());
    DspBindMaterialTexture(record[2], PerturbationTexture.get());
    const CDspViewRect& viewport = view.GetViewport();
    const int32_t w = viewport.right - viewport.left;
    const int32_t h = viewport.top - viewport.bottom;
    // An empty or inverted viewport counts as 1 pixel, so the texel size stays finite; 1280 x 720
    // gives 1/1280 and 1/720.
    const float width = w > 0 ? static_cast<float>(w) : 1.0f;
    const float height = h > 0 ? static_cast<float>(h) : 1.0f;
    const float texel[4] = {1.0f / width, 1.0f / height, 0.0f, 0.0f};
    if (record[0] >= 0) cache->SetPixelShaderConstants(texel, static_cast<uint32_t>(record[0]), 1);
  }
  // Skinning adds 0x8 or 0xC, giving 0x20809 or 0x2080D.
  return bits | 0x20801;
}
