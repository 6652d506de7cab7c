/*
 * Gives each material kind one handler object holding its vertex and pixel shader sets. A
 * material's Bind fetches its handler with Get, selects a record from VertexShader and
 * PixelShader, then sets render states; kinds with a texture also pass the sampler stage and
 * texture to DspBindMaterialTexture. Because the shaders live in the handler, materials of one
 * kind share them and carry only their own parameters.
 */
#pragma once
// The handler singletons of the display's own material kinds; each owns its
// kind's generated shaders.

#include "code_shared/display/material_handler.h"
#include "code_shared/display/shaders/generated_shaders.h"

// The class passes itself as the template argument, so each handler type gets a base class, and
// thus a singleton, of its own.
class CDspStdMaterialHandler : public CDspMaterialHandlerSingleton<CDspStdMaterialHandler> {
 public:
  CDspStdMaterialHandler() : CDspMaterialHandlerSingleton("standard") {}
  CShdVS_Standard VertexShader;
  CShdPS_Standard PixelShader;
};

class CDspSingleColorMaterialHandler : public CDspMaterialHandlerSingleton<CDspSingleColorMaterialHandler> {
 public:
  CDspSingleColorMaterialHandler() : CDspMaterialHandlerSingleton("single color") {}
  CShdVS_SingleColor VertexShader;
  CShdPS_SingleColor PixelShader;
};

class CDspMonoColorMaterialHandler : public CDspMaterialHandlerSingleton<CDspMonoColorMaterialHandler> {
 public:
  CDspMonoColorMaterialHandler() : CDspMaterialHandlerSingleton("mono colored") {}
  CShdVS_MonoColor VertexShader;
  CShdPS_MonoColor PixelShader;
};

// Uses the same shader classes as the mono colour handler but holds separate objects, so this kind
// has its own pair.
class CDspDepthOnlyMaterialHandler : public CDspMaterialHandlerSingleton<CDspDepthOnlyMaterialHandler> {
 public:
  CDspDepthOnlyMaterialHandler() : CDspMaterialHandlerSingleton("mono colored") {}
  CShdVS_MonoColor VertexShader;
  CShdPS_MonoColor PixelShader;
};

class CDspVertexColorMaterialHandler : public CDspMaterialHandlerSingleton<CDspVertexColorMaterialHandler> {
 public:
  CDspVertexColorMaterialHandler() : CDspMaterialHandlerSingleton("VertexColor") {}
  CShdVS_VertexColor VertexShader;
  CShdPS_VertexColor PixelShader;
};

class CDspTexturedMaterialHandler : public CDspMaterialHandlerSingleton<CDspTexturedMaterialHandler> {
 public:
  CDspTexturedMaterialHandler() : CDspMaterialHandlerSingleton("textured") {}
  CShdVS_Textured VertexShader;
  CShdPS_Textured PixelShader;
};

class CDspShadowCasterMaterialHandler : public CDspMaterialHandlerSingleton<CDspShadowCasterMaterialHandler> {
 public:
  CDspShadowCasterMaterialHandler() : CDspMaterialHandlerSingleton("shadow_caster") {}
  CShdVS_ShadowCaster VertexShader;
  CShdPS_ShadowCaster PixelShader;
};

// The two shader classes here carry different base names; they still form one pair.
class CDspHeatHazeMaterialHandler : public CDspMaterialHandlerSingleton<CDspHeatHazeMaterialHandler> {
 public:
  CDspHeatHazeMaterialHandler() : CDspMaterialHandlerSingleton("heat haze") {}
  CShdVS_HeatHaze VertexShader;
  CShdPS_Perturpation PixelShader;
};

// Binds a texture to a sampler stage, or clears the stage when there is no
// usable texture, so the stage never keeps another draw's texture.
class CDspTexture;
// The textured material passes stage -1 here when its pixel shader has no current record.
void DspBindMaterialTexture(int32_t stage, const CDspTexture* texture);
