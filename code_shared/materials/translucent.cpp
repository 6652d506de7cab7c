/*
 * Reads a translucent surface's textures and parameters, then binds it with one of three
 * reflection and refraction models, each with an object-normal and a tangent-normal shader. Bind
 * first settles the model, falling back to the cube model when no background texture is available,
 * and then uses that number to index both the shader table and kFields. The helpers look registers
 * up in the shader's current record, so they work only after the shader has been selected.
 * Background, cube map and screen matrix come from the context's texture set, not from the
 * material.
 */
#include "code_shared/materials/translucent.h"

#include "code_shared/display/material_description.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/vertex_state_cache.h"
#include "code_shared/display/view.h"
#include "code_shared/scene/texture_set.h"

namespace {

// Shared by the constructor and DescribeKind, so that the value is read under the code it is
// published with.
constexpr uint32_t kCodeCs10 = DspCode('c', 's', '1', '0');

// Register-record fields of the pixel classes by model: the three common
// samplers, then the model's samplers, then lights, cones and light count,
// then the constants.
struct TranslucentFields {
  // Each member is an index into the register record, and -1 says the model has no such field.
  // glow is the first of five constants in a row: glow colour, translucency, specular colour,
  // Fresnel terms and inverse refraction index.
  int32_t background, cube, glow, screen, refraction, reflection;
};
// The row is the model number. In row 0 the samplers take fields 0 to 4 and the light data 5 to 7,
// so glow starts at 8, its run ends at 12 and screen follows at 13. Row 1 has one sampler fewer,
// so glow starts at 7.
constexpr TranslucentFields kFields[3] = {
    {3, 4, 8, 13, 14, -1},
    {-1, 3, 7, -1, -1, -1},
    {3, -1, 7, 12, 13, 14},
};

// Passing -1 through lets callers hand in a kFields entry without testing it first. The index has
// no upper check, so it must lie within the record.
int32_t FieldOf(const CDspGeneratedShader& shader, int32_t index) {
  const int32_t* record = shader.GetCurrentRecord();
  return record != nullptr && index >= 0 ? record[index] : -1;
}

// Does nothing when the field, the register or the cache is missing. count is in registers of four
// floats, so data must hold four times as many values.
void PixelConstant(const CDspGeneratedShader& shader, int32_t field, const float* data, uint32_t count) {
  const int32_t reg = FieldOf(shader, field);
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance; cache != nullptr && reg >= 0)
    cache->SetPixelShaderConstants(data, static_cast<uint32_t>(reg), count);
}

// The array reference makes the compiler reject any target that isn't exactly four floats.
void Splat(float value, float (&out)[4]) { out[0] = out[1] = out[2] = out[3] = value; }

}  // namespace

// The fallback numbers repeat the defaults given in DescribeKind, so a change to one belongs in
// the other. Texture, colour and float parameters are read through separate calls, which lets a
// code such as DspParamCustom(1) serve all three kinds.
CMtlTranslucent::CMtlTranslucent(CBaseMemoryStreamIn& stream) : CMtlMaterialBase(0, stream, 1) {
  Diffuse = MtlLoadTexture(*this, DspParamDiffuse);
  Normals = MtlLoadTexture(*this, DspParamNormals);
  Specific = MtlLoadTexture(*this, DspParamCustom(1));
  Effect = MtlLoadTexture(*this, DspParamCustom(2));
  SpecularColor = MtlReadColor(*this, DspParamSpecular);
  // Set to black before the optional read, whose result isn't checked.
  GlowColor = CMatColor(0.0f, 0.0f, 0.0f);
  GetColorParameter(DspParamCustom(1), GlowColor);
  EffectColor = MtlReadColor(*this, DspParamCustom(2));
  // Values the definition lacks take the description's defaults.
  EffectCycleSpeed = MtlReadFloat(*this, DspParamCustom(8), 0.5f);
  EffectCycleBehind = MtlReadFloat(*this, DspParamCustom(9), 0.05f);
  EffectCycleInFront = MtlReadFloat(*this, kCodeCs10, 0.025f);
  SpecularExponent = MtlReadFloat(*this, DspParamCustom(1), 1.0f);
  GlobalTranslucency = MtlReadFloat(*this, DspParamCustom(2), 1.0f);
  FresnelBase = MtlReadFloat(*this, DspParamCustom(3), 0.02f);
  FresnelScale = MtlReadFloat(*this, DspParamCustom(4), 0.97f);
  RefractionIndex = MtlReadFloat(*this, DspParamCustom(5), 1.0f);
  RefractionDistance = MtlReadFloat(*this, DspParamSpecular, 0.18f);
  ReflectionDistance = MtlReadFloat(*this, DspParamCustom(6), 0.25f);
  // The length is tested first, so a short list gives 0 here and for the normal map mode: the
  // "ReflCube, Refr2D" model with object normals.
  Model = Choices.size() > 2 ? static_cast<int32_t>(Choices[2]) : 0;
  NormalMapMode = Choices.size() > 3 ? static_cast<int32_t>(Choices[3]) : 0;
  FresnelExponent = MtlReadFloat(*this, DspParamCustom(7), 5.0f);
}

bool CMtlTranslucent::SetupPass(CDspView&, CDspContext&, int32_t) {
  CMtlTranslucentHandler::Get();
  return false;
}

// Runs whether or not extra passes were drawn, and sets the same blend and alpha-test values as
// Bind.
void CMtlTranslucent::EndPasses(int32_t, bool) {
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) cache->SetBlendAndAlphaTest(0, 0, 0.5f);
}

uint32_t CMtlTranslucent::Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData*) {
  CMtlTranslucentHandler* handler = CMtlTranslucentHandler::Get();
  const CScnTextureSet* set = context.LightMapSource;
  // Works on a copy: the fallback lasts for this draw, and Model applies again as soon as a
  // texture set offers a background.
  int32_t model = Model;
  // Models 0 and 2 sample the background texture, while model 1 has no field for it. A missing
  // cube map causes no such change.
  if ((model == 0 || model == 2) && (set == nullptr || set->GetTexture(kBackgroundSlot) == nullptr)) model = 1;
  // Stored after the fallback, so it is the model in effect, not the requested one. The handler is
  // a singleton, so each Bind of this kind overwrites it.
  handler->LastModel = model;

  // Any mode other than 0 counts as tangent normals, and the flag picks the vertex and the pixel
  // shader alike so that the two stages match.
  const bool tangent = NormalMapMode != 0;
  // The cast gives both arms of the conditional a common base, so it can yield a reference to the
  // shader itself.
  CDspGeneratedVertexShader& vertexShader =
      tangent ? static_cast<CDspGeneratedVertexShader&>(handler->VertexShaderTN) : handler->VertexShader;
  const uint32_t result = vertexShader.Select(context) | kVertexFormat;
  const CDspViewMatrices& matrices = view.GetMatrices();
  const CMatVector3& forward = matrices.Camera.axisZ;
  // Carries the camera's z axis and the last diagonal element of the projection, which in the
  // usual matrices is 0 for perspective and 1 for orthographic.
  const float eye[4] = {forward.x, forward.y, forward.z, matrices.Projection.m33};
  const int32_t* vertexRecord = vertexShader.GetCurrentRecord();
  if (CDspVertexStateCache* cache = CDspVertexStateCache::Instance;
      cache != nullptr && vertexRecord != nullptr && vertexRecord[2] >= 0)
    cache->SetVertexShaderConstants(eye, static_cast<uint32_t>(vertexRecord[2]), 1);

  // The matrix is checked apart from the texture, so a background without a matrix is drawn with
  // the identity. Models without a screen field don't use it.
  const CMatMatrix44 screen = set != nullptr && set->GetMatrix(kBackgroundSlot) != nullptr
                                  ? *set->GetMatrix(kBackgroundSlot)
                                  : kMatIdentityMatrix44;

  // A model outside 0-2 selects no pixel shader and binds no model texture.
  if (model >= 0 && model <= 2) {
    // Rows follow the model numbers as in kFields, and columns are object then tangent normals.
    // Both shaders of a row share one kFields entry, so their records must have the same layout.
    CDspGeneratedPixelShader* shaders[3][2] = {{&handler->ReflCubeRefr2D, &handler->ReflCubeRefr2DTN},
                                               {&handler->Cube, &handler->CubeTN},
                                               {&handler->Background2D, &handler->Background2DTN}};
    CDspGeneratedPixelShader& shader = *shaders[model][tangent ? 1 : 0];
    const TranslucentFields& fields = kFields[model];
    // Must come before the uploads and sampler binds, which read the current record. The object
    // lives to the end of this block and so spans them all.
    CDspPixelShaderSelect select(&shader, 0, &context);
    const float glow[4] = {GlowColor.r, GlowColor.g, GlowColor.b, 0.0f};
    float translucency[4];
    Splat(GlobalTranslucency, translucency);
    const float specular[4] = {SpecularColor.r, SpecularColor.g, SpecularColor.b, 0.0f};
    const float fresnel[4] = {FresnelBase, FresnelScale, FresnelExponent, 0.0f};
    float inverseIndex[4];
    // The description allows an index of 0, which would divide by zero, so 0 is passed on as 0. An
    // index of 1.31 gives about 0.763.
    Splat(RefractionIndex != 0.0f ? 1.0f / RefractionIndex : 0.0f, inverseIndex);
    // These five calls follow the record's order from glow onwards; for the cube model they fill
    // fields 7 to 11.
    PixelConstant(shader, fields.glow, glow, 1);
    PixelConstant(shader, fields.glow + 1, translucency, 1);
    PixelConstant(shader, fields.glow + 2, specular, 1);
    PixelConstant(shader, fields.glow + 3, fresnel, 1);
    PixelConstant(shader, fields.glow + 4, inverseIndex, 1);
    MtlBindSampler(FieldOf(shader, 0), Diffuse.get(), MtlFilterAnisotropic, MtlAddressClamp);
    MtlBindSampler(FieldOf(shader, 1), Normals.get(), MtlFilterLinear, MtlAddressClamp);
    MtlBindSampler(FieldOf(shader, 2), Specific.get(), MtlFilterLinear, MtlAddressClamp);
    // True for models 0 and 2, the ones that refract through the background texture.
    if (fields.screen >= 0) {
      // Registers take the matrix's columns: register i dotted with (P, 1)
      // gives component i.
      const CMatMatrix44 columns = screen.GetTransposed();
      // Uploads sixteen floats from m00 onwards, so the matrix must store its elements without
      // gaps.
      PixelConstant(shader, fields.screen, &columns.m00, 4);
      float refraction[4];
      Splat(RefractionDistance, refraction);
      PixelConstant(shader, fields.refraction, refraction, 1);
    }
    // Model 2 alone has this field, because it also takes its reflection from the 2D background.
    if (fields.reflection >= 0) {
      float reflection[4];
      Splat(ReflectionDistance, reflection);
      PixelConstant(shader, fields.reflection, reflection, 1);
    }
    // The fallback above ensures that a model with this field has a set and a background texture
    // by now.
    if (fields.background >= 0)
      MtlBindSampler(FieldOf(shader, fields.background), set != nullptr ? set->GetTexture(kBackgroundSlot) : nullptr,
                     MtlFilterLinear, MtlAddressClamp);
    // Here the set can really be null, since the cube model is also the fallback when there is
    // none; the sampler then gets a null texture.
    if (fields.cube >= 0)
      MtlBindSampler(FieldOf(shader, fields.cube), set != nullptr ? set->GetTexture(kCubeSlot) : nullptr,
                     MtlFilterLinear, MtlAddressClamp);
  }
  // Outside the model test, so this state is set even when no pixel shader was selected. EndPasses
  // sets blend and alpha test again but not cull or depth mode.
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) {
    cache->SetBlendAndAlphaTest(0, 0, 0.5f);
    cache->SetCullMode(2);
    cache->SetDepthMode(3);
  }
  return result;
}

void CMtlTranslucent::DescribeKind(CDspMaterialDescription& description) {
  // Holds a place ahead of the model and normal map choices, which the constructor reads at the
  // fixed indices 2 and 3.
  description.AddChoice("LEGACY Alpha Mode", 0, 0, 0);
  description.AddChoiceOption("LEGACY - UNUSED", 0);
  DescribeTarget(description);
  description.Name = "Translucent";
  description.Value = 17;
  description.VertexFormat = kDescribedVertexFormat;
  description.ExtraValues[0] = 2;
  description.ExtraValues[1] = 1;
  description.AddTexture("Diffuse(RGB)Alpha(A)", DspParamDiffuse);
  description.AddTexture("Normals(RGB)AO(A)", DspParamNormals);
  description.AddTexture("Specific(RGB)", DspParamCustom(1));
  description.AddTexture("Effect(RG)", DspParamCustom(2));
  description.AddColorWhite("Specular Color", DspParamSpecular);
  description.AddColorWhite("Glow Color", DspParamCustom(1));
  description.AddColorWhite("Effect Color", DspParamCustom(2));
  description.AddFloat("Specular Exponent", DspParamCustom(1), 0.5f, 200.0f, 1.0f);
  description.AddFloat("Global Translucency", DspParamCustom(2), 0.0f, 256.0f, 1.0f);
  description.AddFloat("Fresnel Base", DspParamCustom(3), 0.0f, 1.0f, 0.02f);
  description.AddFloat("Fresnel Scale", DspParamCustom(4), 0.0f, 1.0f, 0.97f);
  description.AddFloat("Refraction index", DspParamCustom(5), 0.0f, 3.0f, 1.0f);
  description.AddFloat("Refraction distance", DspParamSpecular, -1000000.0f, 1000000.0f, 0.18f);
  description.AddFloat("Reflection distance", DspParamCustom(6), -1000000.0f, 1000000.0f, 0.25f);
  description.AddFloat("Fresnel Exponent", DspParamCustom(7), 0.0f, 200.0f, 5.0f);
  description.AddFloat("Effect cycle speed", DspParamCustom(8), 0.0f, 1000.0f, 0.5f);
  description.AddFloat("Effect cycle length behind", DspParamCustom(9), 0.0f, 1.0f, 0.05f);
  description.AddFloat("Effect cycle length in front", kCodeCs10, 0.0f, 1.0f, 0.025f);
  // The option values index kFields and the shader table in Bind directly, so a new model needs a
  // row in both and a wider range test there.
  description.AddChoice("Reflection/Refraction model", 0, 0, 0);
  description.AddChoiceOption("ReflCube, Refr2D", 0);
  description.AddChoiceOption("Cube", 1);
  description.AddChoiceOption("2D", 2);
  description.AddChoice("Normal map mode", 0, 0, 0);
  description.AddChoiceOption("Object normals", 0);
  description.AddChoiceOption("Tangent normals", 1);
  description.AddFlag("Supports lightmap", 1, 0);
  // Appended, so any text that DescribeTarget may have added stays in front.
  description.HelpText +=
      "[Normals](RGB) are in object space.\n"
      "The alpha channel of the [Normals] determinates the ambient occlusion factor\n"
      "where white means 100% and Black no ambient lighting.\n"
      "\n"
      "The map [Specific] is shared into following components:\n"
      "[Red]   specular strength [0..1]\n"
      "[Green] amount of the environmental reflection [0:0% .. 1:100% reflection]\n"
      "[Blue]  Translucency [0:0% .. 1:100% translucency]\n"
      "[Alpha] Glow\n"
      "The map [Effect] is used for animation cycling and is shared into following components:\n"
      "[Red]   Effect strength\n"
      "[Green] Effect cycle position\n"
      "Global translucency [0..1..n]: Factor applied to the specific map translucency\n"
      "         By default should be 1.0 or less, but can also be larger than 1.0\n"
      "         The result of  the multiplication is clamped to [0;1]\n"
      "Fresnel: Base[0..1] + Scale[0..1] should be <= 1.0f\n"
      "    Fresnel = Base + Scale * Power( 1-abs(dot(View, Normal)), FresnelExponent)\n"
      "    FresnelExponent controls the sharpness of refraction->reflection border\n"
      "Refraction index [0..3]: 1.31 = Water/Ice\n"
      "Refraction distance: Only used for 2D background texture refraction.\n"
      "   Distance in world space to distort along refraction vector\n"
      "Reflection distance: Only used for 2D background texture reflection.\n"
      "   Distance in world space to distort along reflection vector\n"
      "Refraction/Refraction type: Sets type t of preferred reflection and refraction model.\n"
      "   ReflCube, Refr2D: prefers to use cubemap for reflection and 2d texture for fake refraction\n"
      "   2D: prefers to use fake 2D reflection and refraction\n"
      "   Cube: prefers to use cubemap for reflection and refraction\n"
      "   This setting is only seen as preference and may be modified\n"
      "   by the environment circumstances\n";
}

void CMtlTranslucent::Describe(CDspMaterialDescription& description) const { DescribeKind(description); }
