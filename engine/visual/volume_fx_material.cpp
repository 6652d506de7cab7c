/*
 * Implements the volume materials and the factory that makes them from a type code. The colour and
 * texture materials are drawn as slices: BeginDraw selects shaders, uploads constants and sets
 * render states, and EndDraw sets the states for what follows, so the two belong in pairs. The
 * overall opacity is first converted into an alpha for a single slice, which depends on the slice
 * count. The fog material instead puts a fog volume into the scene list.
 */
#include "engine/visual/volume_fx_material.h"

#include <algorithm>
#include <cmath>

#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/texture_format.h"
#include "code_shared/display/vertex_state_cache.h"
#include "code_shared/display/view.h"
#include "code_shared/materials/material_base.h"
#include "code_shared/math/matrix44.h"
#include "code_shared/scene/list.h"

namespace Visual::VolumeFX {

namespace {

// Render states of the slices and what they leave behind.
constexpr int32_t kBlendAlpha = 5;
constexpr int32_t kBlendNone = 0;
constexpr int32_t kAlphaTestOff = 0;
constexpr float kAlphaReference = 0.5f;
constexpr int32_t kDepthLessNoWrite = 9;
constexpr int32_t kDepthLess = 3;
constexpr int32_t kCullNone = 0;
constexpr int32_t kCullCounterClockwise = 2;

// Shader register records of the texture kind (entry numbers).
enum : uint32_t {
  // An entry number is an index into the shader's record; the value found there is the register,
  // and a negative one means the constant is not set.
  kVsDetailMapping = 1,
  kVsMainMapping = 2,
  kVsDetailDepth = 3,
  kVsMainDepth = 4,
};
// The numbers follow from the position, so a name inserted in the middle shifts all later ones:
// kPsColor is 12 and kPsDetailSampler 14.
enum : uint32_t {
  kPsDetailTime = 0,
  kPsMainTime,
  kPsDetailMove,
  kPsMainMove,
  kPsDetailFluctuate,
  kPsMainFluctuate,
  kPsDetailScale,
  kPsMainScale,
  kPsInfluence,
  kPsDetailDepth,
  kPsMainDepth,
  kPsContrast,
  kPsColor,
  kPsMainSampler,
  kPsDetailSampler,
};

// The count is in registers of four floats, so `data` must hold four times as many values. Without
// a cache, a record or a register the call does nothing.
void SetPixel(const int32_t* record, uint32_t entry, const float* data, uint32_t count) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache != nullptr && record != nullptr && record[entry] >= 0)
    cache->SetPixelShaderConstants(data, static_cast<uint32_t>(record[entry]), count);
}

// Counts registers as SetPixel does: the 12 floats of a texture mapping go up as 3.
void SetVertex(const int32_t* record, uint32_t entry, const float* data, uint32_t count) {
  CDspVertexStateCache* cache = CDspVertexStateCache::Instance;
  if (cache != nullptr && record != nullptr && record[entry] >= 0)
    cache->SetVertexShaderConstants(data, static_cast<uint32_t>(record[entry]), count);
}

// Slices lie behind one another, so they test depth without writing it, and they are visible from
// both sides.
void SetSliceStates() {
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) {
    cache->SetBlendAndAlphaTest(kBlendAlpha, kAlphaTestOff, kAlphaReference);
    cache->SetDepthMode(kDepthLessNoWrite);
    cache->SetCullMode(kCullNone);
  }
}

// Sets fixed values, not the ones found before SetSliceStates; a caller that had other states must
// set them again.
void RestoreStates() {
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) {
    cache->SetBlendAndAlphaTest(kBlendNone, kAlphaTestOff, kAlphaReference);
    cache->SetDepthMode(kDepthLess);
    cache->SetCullMode(kCullCounterClockwise);
  }
}

void Vector4(const CMatVector3& v, float w, float out[4]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
  out[3] = w;
}

}  // namespace

// What the whole depth lets through is split evenly by taking the root for the slice count, so
// that the stacked slices multiply back to it. Opacity 0.1 over depth 51 gives j = 0.51 and b =
// 0.49; with two slices each lets 0.7 through and gets alpha 0.3. The slice count must be at least
// 1.
float ColorSliceAlpha(float opacityPerMeter, float depth, uint32_t slices) {
  const float j = opacityPerMeter * depth * 0.1f;
  // The lower bound keeps the base of the power positive when j reaches 1 or more; the upper one
  // turns a negative j into alpha 0.
  const float b = std::clamp(1.0f - j, 1e-6f, 1.0f);
  return 1.0f - std::pow(b, 1.0f / static_cast<float>(slices));
}

float TextureSliceAlpha(float opacity, float depth, uint32_t slices) {
  const float l = static_cast<float>(slices);
  const float j = opacity * depth * 0.1f;
  const float b = std::clamp(1.0f - j, 0.0001f, 1.0f);
  float m = std::pow(b, 1.0f / l);
  // From j = 1 on the clamp holds b at its floor, so the excess is taken off linearly to let the
  // opacity go on rising. With opacity 1, depth 12 and 4 slices, j is 1.2 and m drops from 0.1 to
  // 0.05, giving alpha 0.95.
  if (j > 1.0f) m -= (j - 1.0f) / l;
  return 1.0f - m;
}

// Expects the axes of a plain rotation, with rows of length 1. Identity gives 0; x = (0, 0, 1)
// with z = (-1, 0, 0) gives a quarter turn, about 1.571.
float FogYaw(const CMatMatrix33& axes) {
  const CMatVector3 x = axes.GetRow(0);
  const CMatVector3 y = axes.GetRow(1);
  const CMatVector3 z = axes.GetRow(2);
  // With y.x near 1 or -1, x.x and z.x are both close to zero and their angle would be noise, so
  // the z components are used instead.
  if (std::fabs(y.x) > 0.999f) return std::atan2(x.z, z.z);
  return std::atan2(-z.x, x.x);
}

// Finds the rows that turn a position into texture coordinates, where one full step along u or v
// counts as 1. With identity axes, u = (20, 0, 20) and v = (0, 20, 0) the first two rows are
// (0.025, 0, 0.025, 0) and (0, 0.05, 0, 0), so the point (20, 0, 20) lands on coordinates 1 and 0.
void TextureMappingRows(const CMatVector3& u, const CMatVector3& v, const CMatMatrix33& axes, float out[12]) {
  const CMatVector3 uTurned = TransformVectorByMatrix3(u, axes);
  const CMatVector3 vTurned = TransformVectorByMatrix3(v, axes);
  // The third direction only completes the basis. It is zero when u and v are parallel or one of
  // them is zero, and then there is no inverse, so both must be independent.
  const CMatVector3 w = uTurned.CrossProduct3(vTurned);
  CMatMatrix44 basis = kMatIdentityMatrix44;
  basis.m00 = uTurned.x, basis.m01 = uTurned.y, basis.m02 = uTurned.z;
  basis.m10 = vTurned.x, basis.m11 = vTurned.y, basis.m12 = vTurned.z;
  basis.m20 = w.x, basis.m21 = w.y, basis.m22 = w.z;
  CMatMatrix44 inverse;
  basis.Inverse(inverse);
  // The inverse holds the wanted rows as columns, hence the transposition.
  const CMatMatrix44 r = inverse.GetTransposed();
  const float rows[12] = {r.m00, r.m01, r.m02, r.m03, r.m10, r.m11, r.m12, r.m13, r.m20, r.m21, r.m22, r.m23};
  std::copy(std::begin(rows), std::end(rows), out);
}

// Colour.

CColorMaterial::CColorMaterial(const CMaterialParameters& parameters)
    : CMaterial(parameters), m_vertexShader(std::make_unique<CShdVS_VolumeFXColorMaterialVS>()),
      m_pixelShader(std::make_unique<CShdPS_VolumeFXColorMaterialPS>()) {}

// Defined here, where the shader classes are complete types, as deleting them through unique_ptr
// requires.
CColorMaterial::~CColorMaterial() = default;

void CColorMaterial::Defaults(CMaterialParameters& parameters) {
  parameters = CMaterialParameters();
  parameters.scalars[0] = 0.1f;
}

bool CColorMaterial::BeginDraw(CDspView& /*view*/, CDspContext& context, const CRenderRecord& /*record*/, float depth,
                               uint32_t sliceCount, const CMatVector3& /*scale*/) {
  m_vertexShader->Select(context);
  m_pixelShader->Select(0, &context);
  float color[4];
  // Entry 0 belongs to the colour shader's own record, not to the kPs numbers, which are for the
  // texture kind.
  Vector4(m_parameters.vectors[0], ColorSliceAlpha(m_parameters.scalars[0], depth, sliceCount), color);
  SetPixel(m_pixelShader->GetCurrentRecord(), 0, color, 1);
  SetSliceStates();
  return true;
}

void CColorMaterial::EndDraw() { RestoreStates(); }

void CColorMaterial::Describe(CMaterialDescription& description) const {
  description = CMaterialDescription();
  description.name = "Single color";
  description.typeCode = kColorCode;
  description.vectors[0] = {"Color", 2};
  description.scalars[0] = "Opacity / meter";
}

// Two textures.

CTexture2DMaterial::CTexture2DMaterial(const CMaterialParameters& parameters)
    : CMaterial(parameters), m_vertexShader(std::make_unique<CShdVS_VolumeFXTexture2DMaterialVS>()),
      m_pixelShader(std::make_unique<CShdPS_VolumeFXTexture2DMaterialPS>()),
      m_main(std::make_unique<CDspStdTexture>(parameters.strings[0], 0, 0u, kDspTextureFormatNone)),
      m_detail(std::make_unique<CDspStdTexture>(parameters.strings[1], 0, 0u, kDspTextureFormatNone)) {}

CTexture2DMaterial::~CTexture2DMaterial() = default;

void CTexture2DMaterial::Defaults(CMaterialParameters& parameters) {
  parameters = CMaterialParameters();
  CMatVector3* v = parameters.vectors;
  v[0] = CMatVector3(1, 1, 1);
  // Main and detail texture start with the same mapping, running diagonally between x and z and
  // upright along y. Vectors 7 and 8, the move directions, keep what the reset above gave them.
  v[1] = CMatVector3(20, 0, 20);
  v[2] = CMatVector3(0, 20, 0);
  v[3] = CMatVector3(20, 0, 20);
  v[4] = CMatVector3(0, 20, 0);
  v[5] = CMatVector3(0.05f, 0.05f, 0);
  v[6] = CMatVector3(-0.05f, -0.05f, 0);
  v[9] = CMatVector3(0.01f, 0, 0);
  v[10] = CMatVector3(0, 0, 0.01f);
  v[11] = CMatVector3(0.1f, 0.1f, 0);
  v[12] = CMatVector3(-0.1f, -0.1f, 0);
  // In slot order: opacity, detail influence, contrast, the two speeds, and the two fluctuation
  // influences.
  const float scalars[] = {0.1f, 0.75f, 1.0f, 0.5f, 1.0f, 0.01f, 0.01f};
  std::copy(std::begin(scalars), std::end(scalars), parameters.scalars);
}

bool CTexture2DMaterial::BeginDraw(CDspView& /*view*/, CDspContext& context, const CRenderRecord& record, float depth,
                                   uint32_t sliceCount, const CMatVector3& /*scale*/) {
  const CMaterialParameters& p = m_parameters;
  m_vertexShader->Select(context);
  m_pixelShader->Select(0, &context);

  const int32_t* vertexRecord = m_vertexShader->GetCurrentRecord();
  float mainRows[12];
  float detailRows[12];
  // The directions are turned by the axes of the volume, so the texture follows its rotation.
  TextureMappingRows(p.vectors[1], p.vectors[2], record.axes, mainRows);
  TextureMappingRows(p.vectors[3], p.vectors[4], record.axes, detailRows);
  SetVertex(vertexRecord, kVsMainMapping, mainRows, 3);
  SetVertex(vertexRecord, kVsDetailMapping, detailRows, 3);
  float value[4];
  // The depth directions are needed by both shaders: here for the vertex shader and again further
  // down for the pixel shader.
  Vector4(p.vectors[5], 0.0f, value);
  SetVertex(vertexRecord, kVsMainDepth, value, 1);
  Vector4(p.vectors[6], 0.0f, value);
  SetVertex(vertexRecord, kVsDetailDepth, value, 1);

  const int32_t* pixelRecord = m_pixelShader->GetCurrentRecord();
  const auto vectorConstant = [&](uint32_t entry, const CMatVector3& v, float w) {
    Vector4(v, w, value);
    SetPixel(pixelRecord, entry, value, 1);
  };
  // Fills all four lanes for factors such as contrast; the times use the first lane alone and
  // leave the rest zero.
  const auto scalarConstant = [&](uint32_t entry, float s, bool allLanes) {
    value[0] = s;
    value[1] = value[2] = value[3] = allLanes ? s : 0.0f;
    SetPixel(pixelRecord, entry, value, 1);
  };
  vectorConstant(kPsColor, p.vectors[0], TextureSliceAlpha(p.scalars[0], depth, sliceCount));
  scalarConstant(kPsInfluence, p.scalars[1], true);
  scalarConstant(kPsContrast, p.scalars[2], true);
  vectorConstant(kPsMainMove, p.vectors[7], 0.0f);
  vectorConstant(kPsDetailMove, p.vectors[8], 0.0f);
  vectorConstant(kPsMainDepth, p.vectors[5], 0.0f);
  vectorConstant(kPsDetailDepth, p.vectors[6], 0.0f);
  vectorConstant(kPsMainScale, p.vectors[11], 0.0f);
  vectorConstant(kPsDetailScale, p.vectors[12], 0.0f);
  // The fourth lane carries the move influence that belongs to the fluctuation vector.
  vectorConstant(kPsMainFluctuate, p.vectors[9], p.scalars[5]);
  vectorConstant(kPsDetailFluctuate, p.vectors[10], p.scalars[6]);
  const float time = context.TimeValues[0];
  // Each texture runs at its own speed: at time 10 the default speeds 0.5 and 1 give 5 and 10.
  scalarConstant(kPsMainTime, time * p.scalars[3], false);
  scalarConstant(kPsDetailTime, time * p.scalars[4], false);

  const auto stage = [pixelRecord](uint32_t entry) { return pixelRecord != nullptr ? pixelRecord[entry] : -1; };
  // Coordinates pass 1 as soon as the volume is larger than one step of u or v, so the texture has
  // to wrap.
  MtlBindSampler(stage(kPsMainSampler), m_main.get(), MtlFilterLinear, MtlAddressWrap);
  MtlBindSampler(stage(kPsDetailSampler), m_detail.get(), MtlFilterLinear, MtlAddressWrap);
  SetSliceStates();
  return true;
}

void CTexture2DMaterial::EndDraw() { RestoreStates(); }

void CTexture2DMaterial::Describe(CMaterialDescription& description) const {
  description = CMaterialDescription();
  description.name = "2D Texture";
  description.typeCode = kTexture2DCode;
  // The position in this list is the slot that BeginDraw reads, so both must change together:
  // entry 5 is the main depth direction here and p.vectors[5] there.
  const char* const vectors[] = {"Color",
                                 "U direction (main texture)",
                                 "V direction (main texture)",
                                 "U direction (detail texture)",
                                 "V direction (detail texture)",
                                 "Depth UV direction (main texture)",
                                 "Depth UV direction (detail texture)",
                                 "Move UV direction (main texture)",
                                 "Move UV direction (detail texture)",
                                 "Fluctuate by world pos (main texture)",
                                 "Fluctuate by world pos (detail texture)",
                                 "Fluctuate UV scale (main texture)",
                                 "Fluctuate UV scale (detail texture)"};
  // The colour and the four U and V directions, slots 0 to 4, get 2; the other eight get 1.
  for (int32_t i = 0; i < 13; ++i) description.vectors[i] = {vectors[i], i < 5 ? 2 : 1};
  const char* const scalars[] = {"Opacity",
                                 "Detail influence",
                                 "Contrast",
                                 "Speed (main texture)",
                                 "Speed (detail texture)",
                                 "Fluctuate move influence (main texture)",
                                 "Fluctuate move influence (detail texture)"};
  for (int32_t i = 0; i < 7; ++i) description.scalars[i] = scalars[i];
  description.strings[0] = "Main texture";
  description.strings[1] = "Detail texture";
}

// Fog.

void CVolumeFogMaterial::Defaults(CMaterialParameters& parameters) {
  parameters = CMaterialParameters();
  parameters.scalars[0] = 1.0f;
  parameters.scalars[1] = 1.0f;
}

void CVolumeFogMaterial::CollectRenderItems(CScnList& list, int32_t /*passArgument*/, const CRenderRecord& record) {
  CScnFogVolume volume;
  volume.position = record.position;
  volume.extentPoint = record.size;
  // Of the rotation only the yaw is handed on, so a tilted volume gives fog without the tilt.
  volume.yaw = FogYaw(record.axes);
  volume.density = m_parameters.scalars[0];
  const CMatVector3& color = m_parameters.vectors[0];
  volume.color = CMatColor(color.x, color.y, color.z);
  // This is the value described as "Scale"; the one described as "Distance" travels as the
  // density.
  volume.lastValue = m_parameters.scalars[1];
  list.AddFogVolume(volume);
}

void CVolumeFogMaterial::Describe(CMaterialDescription& description) const {
  description = CMaterialDescription();
  description.name = "Fog";
  description.typeCode = kFogCode;
  description.vectors[0] = {"Color", 2};
  description.scalars[0] = "Distance";
  description.scalars[1] = "Scale";
}

// Factory.

CRef<CMaterial> CDefaultMaterialFactory::CreateMaterial(uint16_t typeCode, const CMaterialParameters& parameters) {
  // An unknown type code gives a colour material. CreateDefaultMaterial has the same fallback, and
  // the two have to agree so that the defaults fit the material made.
  switch (typeCode) {
    case kTexture2DCode: return CRef<CMaterial>(new CTexture2DMaterial(parameters));
    case kFogCode: return CRef<CMaterial>(new CVolumeFogMaterial(parameters));
    default: return CRef<CMaterial>(new CColorMaterial(parameters));
  }
}

// The defaults are chosen by kind because the slots differ in meaning: scalar 1 is the detail
// influence of the texture material but the scale of the fog.
CRef<CMaterial> CDefaultMaterialFactory::CreateDefaultMaterial(uint16_t typeCode) {
  CMaterialParameters parameters;
  switch (typeCode) {
    case kTexture2DCode: CTexture2DMaterial::Defaults(parameters); break;
    case kFogCode: CVolumeFogMaterial::Defaults(parameters); break;
    default: CColorMaterial::Defaults(parameters); break;
  }
  return CreateMaterial(typeCode, parameters);
}

}  // namespace Visual::VolumeFX
