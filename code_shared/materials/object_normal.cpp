/*
 * Draws two materials lit through object-space normal maps, the second with paint, an environment
 * reflection and additive light passes. For both, Bind selects the vertex shader, uploads a
 * texture coordinate transform, selects the pixel shader, binds samplers and sets the render
 * state. Register positions come from the current record of each shader, so a selection has to
 * precede the uploads that depend on it. The lacquer kind's SetupPass then replaces part of the
 * state Bind has set, which makes the order of those two calls matter.
 */
#include "code_shared/materials/object_normal.h"

#include "code_shared/display/material_description.h"
#include "code_shared/display/material_dynamic_data.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/vertex_state_cache.h"
#include "code_shared/scene/texture_set.h"

namespace {

// Field 2 of the vertex record (after bones and fog volume).
void UploadTransform(const CDspGeneratedVertexShader& shader, const float* transform) {
  // Reads the current record, so the vertex shader must have been selected first. A negative entry
  // means there is no register to write, and casting it to unsigned would give a huge index.
  const int32_t* record = shader.GetCurrentRecord();
  if (CDspVertexStateCache* cache = CDspVertexStateCache::Instance;
      cache != nullptr && record != nullptr && record[2] >= 0)
    cache->SetVertexShaderConstants(transform, static_cast<uint32_t>(record[2]), 1);
}

// Gives the register position at an index of the current record, or -1 without a record. Callers
// index without a bounds check, so the index has to exist in that shader's record.
int32_t Field(const CDspGeneratedShader& shader, uint32_t index) {
  const int32_t* record = shader.GetCurrentRecord();
  return record != nullptr ? record[index] : -1;
}

}  // namespace

CMtlSpecularObjectNormalAO::CMtlSpecularObjectNormalAO(CBaseMemoryStreamIn& stream) : CMtlMaterialBase(0, stream, 0) {
  Diffuse = MtlLoadTexture(*this, DspParamDiffuse);
  Normals = MtlLoadTexture(*this, DspParamNormals);
}

uint32_t CMtlSpecularObjectNormalAO::Bind(CDspView&, CDspContext& context, CDspMaterialDynamicData*) {
  CMtlSpecularObjectNormalAOHandler* handler = CMtlSpecularObjectNormalAOHandler::Get();
  const uint32_t result = handler->VertexShader.Select(context) | kVertexFormat;
  // Without a diffuse texture the rectangle is the whole texture.
  const float whole[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  const float* rect = Diffuse != nullptr ? Diffuse->GetUvRect() : whole;
  // Halves the first two values of the rectangle and adds 0.5 to the last two. The whole texture
  // {1, 1, 0, 0} becomes {0.5, 0.5, 0.5, 0.5}, the same values the lacquer kind uploads.
  const float transform[4] = {rect[0] / 2.0f, rect[1] / 2.0f, rect[2] + 0.5f, rect[3] + 0.5f};
  UploadTransform(handler->VertexShader, transform);
  // Comes before the Field calls, which read the record of the variant selected here.
  CDspPixelShaderSelect select(&handler->PixelShader, 0, &context);
  MtlBindSampler(Field(handler->PixelShader, 0), Diffuse.get(), MtlFilterAnisotropic, MtlAddressClamp);
  MtlBindSampler(Field(handler->PixelShader, 1), Normals.get(), MtlFilterAnisotropic, MtlAddressClamp);
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) {
    cache->SetCullMode(2);
    cache->SetDepthMode(2);
  }
  return result;
}

void CMtlSpecularObjectNormalAO::DescribeKind(CDspMaterialDescription& description) {
  MtlDescribeAlphaMode(description);
  DescribeTarget(description);
  description.Name = "SpecularObjectNormalsAO";
  description.Value = 2;
  description.VertexFormat = kVertexFormat;
  description.AddTexture("Diffuse(RGB)AO(A)", DspParamDiffuse);
  description.AddTexture("Normals(RGB)Spec(A)", DspParamNormals);
  // Appends instead of assigning, so help text set by the two shared calls at the top is kept.
  description.HelpText +=
      "[Normals](RGB) are in object space.\n"
      "The alpha channel of the [Normals] determinates the specular strength."
      "The alpha channel of the [Diffuse] determinates the ambient occlusion factor where\n"
      "white means 100% and Black no ambient lighting.\n";
}

void CMtlSpecularObjectNormalAO::Describe(CDspMaterialDescription& description) const { DescribeKind(description); }

// ---------------------------------------------------------------------------

bool CMtlSpecularObjectNormalLacquerHandler::SetupPass(const CDspContext& context, int32_t pass) {
  // With three point lights pass 1 draws, since 3 is not below 2, and pass 2 does not, since 3 is
  // below 4. The cast keeps the comparison signed, as pass is signed.
  if (static_cast<int32_t>(context.PointLightCount) < 2 * pass) return false;
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) {
    // Adds this pass to what is already in the target. Bind sets blending and depth mode
    // differently, so calling it between this and the draw would undo both settings.
    cache->SetBlendAndAlphaTest(1, 0, 0.5f);
    cache->SetDepthMode(7);
  }
  return true;
}

CMtlSpecularObjectNormalLacquer::CMtlSpecularObjectNormalLacquer(CBaseMemoryStreamIn& stream)
    : CMtlMaterialBase(0, stream, 0) {
  Diffuse = MtlLoadTexture(*this, DspParamDiffuse);
  Normals = MtlLoadTexture(*this, DspParamNormals);
  Specific = MtlLoadTexture(*this, DspParamSpecular);
  // The fallback paint, used by Bind when a draw brings no dynamic data.
  Paint = MtlReadColor(*this, DspParamCustom(1));
}

bool CMtlSpecularObjectNormalLacquer::SetupPass(CDspView&, CDspContext& context, int32_t pass) {
  return CMtlSpecularObjectNormalLacquerHandler::Get()->SetupPass(context, pass);
}

uint32_t CMtlSpecularObjectNormalLacquer::Bind(CDspView&, CDspContext& context, CDspMaterialDynamicData* data) {
  CMtlSpecularObjectNormalLacquerHandler* handler = CMtlSpecularObjectNormalLacquerHandler::Get();
  const uint32_t result = handler->VertexShader.Select(context) | kVertexFormat;
  // A fixed transform: unlike the other kind, this one does not consult the rectangle of its
  // diffuse texture.
  const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  UploadTransform(handler->VertexShader, half);
  CDspPixelShaderSelect select(&handler->PixelShader, 0, &context);
  const CDspGeneratedPixelShader& shader = handler->PixelShader;
  MtlBindSampler(Field(shader, 0), Diffuse.get(), MtlFilterAnisotropic, MtlAddressClamp);
  MtlBindSampler(Field(shader, 1), Normals.get(), MtlFilterLinear, MtlAddressClamp);
  MtlBindSampler(Field(shader, 2), Specific.get(), MtlFilterLinear, MtlAddressClamp);
  // RenderMode picks the environment texture. The test for negative values must precede the cast,
  // which would turn -1 into 4294967295. Without a source or a texture, sampler field 3 is not
  // bound here.
  if (context.LightMapSource != nullptr && context.RenderMode >= 0) {
    if (const CDspTexture* environment = context.LightMapSource->GetTexture(static_cast<uint32_t>(context.RenderMode)))
      MtlBindSampler(Field(shader, 3), environment, MtlFilterLinear, MtlAddressClamp);
  }
  const float own[4] = {Paint.r, Paint.g, Paint.b, 0.0f};
  // Dynamic data takes precedence, so objects sharing one material can each have their own paint.
  // The pointer may refer to the local array above, which therefore has to outlive the upload.
  const float* paint = data != nullptr ? data->GetVector(0) : own;
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache != nullptr && Field(shader, 7) >= 0)
    cache->SetPixelShaderConstants(paint, static_cast<uint32_t>(Field(shader, 7)), 1);
  if (cache != nullptr) {
    // State for the base pass: no blending, and depth mode 3 in place of the 7 used by the
    // additive passes.
    cache->SetCullMode(2);
    cache->SetDepthMode(3);
    cache->SetBlendAndAlphaTest(0, 0, 0.5f);
  }
  return result;
}

void CMtlSpecularObjectNormalLacquer::DescribeKind(CDspMaterialDescription& description) {
  MtlDescribeAlphaMode(description);
  DescribeTarget(description);
  description.Name = "SpecularObjectNormalsAOLacquer";
  description.VertexFormat = kVertexFormat;
  description.Value = 2;
  description.AddTexture("Diffuse(RGB)Alpha(A)", DspParamDiffuse);
  // Ambient occlusion sits in the alpha of the normal map here, while the other kind keeps it in
  // the diffuse alpha. Textures made for one kind therefore do not fit the other.
  description.AddTexture("Normals(RGB)AO(A)", DspParamNormals);
  description.AddTexture("Specific(RGBA)", DspParamSpecular);
  description.AddColorWhite("Default Paint Color", DspParamCustom(1));
  description.HelpText +=
      "[Normals](RGB) are in object space.\n"
      "The alpha channel of the [Normals] determinates the ambient occlusion factor\n"
      "where white means 100% and Black no ambient lighting.\n"
      "\n"
      "The map [Specific] is shared into following components:\n"
      "[Red]   mask for dynamic color painting [0: no paint .. 1: full paint]\n"
      "[Green] amount of the environmental reflection [0:0% .. 1:100% reflection]\n"
      "[Blue]   specular strength [0..1]\n"
      "[Alpha]  specular exponent [0: large highlight .. 1: small highlight]\n";
}

void CMtlSpecularObjectNormalLacquer::Describe(CDspMaterialDescription& description) const {
  DescribeKind(description);
}
