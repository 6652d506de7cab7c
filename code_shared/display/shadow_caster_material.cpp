/*
 * Selects the caster handler's vertex shader for the context and its pixel shader, then returns
 * the vertex shader's bits with bit 0 set.
 */
#include "code_shared/display/shadow_caster_material.h"

#include "code_shared/display/std_material_handlers.h"

uint32_t CDspShadowCasterMaterial::Bind(CDspView&, CDspContext& context, CDspMaterialDynamicData*) {
  CDspShadowCasterMaterialHandler* handler = CDspShadowCasterMaterialHandler::Get();
  const uint32_t bits = handler->VertexShader.Select(context);
  CDspPixelShaderSelect select(&handler->PixelShader, 0, nullptr);
  return bits | 0x1;
}
