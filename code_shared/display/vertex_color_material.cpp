/*
 * Draws geometry in its vertex colours, without texture or lighting. Bind needs nothing from the
 * view or context: it selects the first vertex and pixel shader, sets blending and returns a fixed
 * vertex format mask.
 */
#include "code_shared/display/vertex_color_material.h"

#include "code_shared/display/material_description.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/std_material_handlers.h"

// The base class reads the record; BlendMode is not taken from it here and starts at 0.
CDspVertexColorMaterial::CDspVertexColorMaterial(CBaseMemoryStreamIn& stream) : CDspMaterial(0, stream) {}

void CDspVertexColorMaterial::Describe(CDspMaterialDescription& description) const {
  description.Name = "Vertex Colors (unshaded)";
  description.VertexFormat = 0x28001;
  description.HelpText = "Vertex colored non-lighted and non-textured material.";
}

uint32_t CDspVertexColorMaterial::Bind(CDspView&, CDspContext&, CDspMaterialDynamicData*) {
  CDspVertexColorMaterialHandler* handler = CDspVertexColorMaterialHandler::Get();
  handler->VertexShader.SelectIndex(0);
  CDspPixelShaderSelect select(&handler->PixelShader, 0, nullptr);
  // Cull and depth mode are not touched, so the states already in force apply.
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) cache->SetBlendAndAlphaTest(BlendMode, 0, 0.5f);
  return 0x8001;
}
