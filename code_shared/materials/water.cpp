/*
 * Turns a text description of water into wave, ripple and colour parameters, derives from them a
 * block of four-float vectors, and feeds that block to the shaders. The template starts from
 * defaults, reads the text over them, loads its textures and then rebuilds the derived values, in
 * that order. GetHeight evaluates the waves on the CPU from the same block, and the mean height
 * that results goes to the pixel shader. The handler's Bind chooses mask or surface shaders by
 * pass kind and sends constants and samplers to the registers named in each shader's record.
 */
#include "code_shared/materials/water.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "code_shared/base/keyword.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/base/string_parser.h"
#include "code_shared/display/material_description.h"
#include "code_shared/display/material_dynamic_data.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/vertex_state_cache.h"
#include "code_shared/display/view.h"
#include "code_shared/scene/texture_set.h"

namespace water_cpp {

enum Keyword : int32_t {
  kKeyTexture,
  kKeyWave,
  kKeyRipple,
  kKeyColor,
  kKeyFadeDeep,
  kKeyDepthFactor,
  kKeyShoreline,
  kKeyShorelineOffset,
  kKeyFoamStrength,
  kKeyFoam,
  kKeyFlags,
  kKeyDistortion,
  kKeyEnvironment,
  kKeyNormalOffset,
  kKeyWaveTransparencyFoamScale,
  kKeySpecular,
  kKeyYOffset,
  kKeyFresnel,
};

const CBaseKeyword kKeywords[] = {
    {"Texture", kKeyTexture},
    {"Wave", kKeyWave},
    {"Ripple", kKeyRipple},
    {"Color", kKeyColor},
    {"FadeDeep", kKeyFadeDeep},
    {"DepthFactor", kKeyDepthFactor},
    {"Shoreline", kKeyShoreline},
    {"ShorelineOffset", kKeyShorelineOffset},
    {"FoamStrength", kKeyFoamStrength},
    {"Foam", kKeyFoam},
    {"Flags", kKeyFlags},
    {"Distortion", kKeyDistortion},
    {"Environment", kKeyEnvironment},
    {"NormalOffset", kKeyNormalOffset},
    {"WaveTransparencyFoamScale", kKeyWaveTransparencyFoamScale},
    {"Specular", kKeySpecular},
    {"YOffset", kKeyYOffset},
    {"Fresnel", kKeyFresnel},
    {"end", -1},
};

// Each row is amplitude, length, direction in degrees and speed, in the order UpdateDerived uses
// them. Ripple rows have the same layout.
const float kDefaultWaves[4][4] = {{2.0f, 120.0f, 341.0f, 24.8f},
                                   {0.8f, 56.0f, 288.0f, 16.0f},
                                   {0.4f, 12.0f, 108.0f, 17.6f},
                                   {0.4f, 13.6f, 149.0f, 20.0f}};
const float kDefaultRipples[4][4] = {
    {1.0f, 65.0f, 90.0f, 3.9f}, {0.7f, 31.0f, 44.0f, 9.6f}, {0.5f, 18.0f, 122.0f, 5.1f}, {0.8f, 20.0f, 66.0f, 6.37f}};
constexpr float kDegrees = 0.017453292f;
// The template texture format: the file's own.
constexpr CDspTextureFormat kFileFormat = 26;

// Reads up to `count` floats into `out`; fields past a value that does not
// read keep what they held.
int ReadFloats(CBaseStringParser& parser, float* out, int count) {
  for (int i = 0; i < count; ++i) {
    float value = 0.0f;
    if (!parser.ReadFloat(value)) return i;
    out[i] = value;
  }
  return count;
}

// u - floor(u) through modf, as the waves need it on both sides of 0.
float Fraction(float u) {
  // modf rounds towards zero, so the negative side is mirrored: -0.25 gives 1 - 0.25 = 0.75.
  float whole = 0.0f;
  if (u >= 0.0f) return std::modf(u, &whole);
  return 1.0f - std::modf(-u, &whole);
}

// Lengths are used as divisors, so zero and negative ones become a tiny positive length.
float WaveLength(float value) { return value > 0.0f ? value : 0.0001f; }

}  // namespace water_cpp

using namespace water_cpp;

CMtlWaterTemplate::CMtlWaterTemplate(CBaseStreamIn& stream) {
  // Defaults go in first, because a keyword absent from the text leaves its member untouched.
  SetDefaults();
  Read(stream);
}

CMtlWaterTemplate::~CMtlWaterTemplate() = default;

void CMtlWaterTemplate::SetDefaults() {
  TextureNames[0].clear();
  TextureNames[1].clear();
  std::memcpy(Waves, kDefaultWaves, sizeof Waves);
  std::memcpy(Ripples, kDefaultRipples, sizeof Ripples);
  // The fourth component holds one minus the alpha written in the text, so 0 here stands for alpha
  // 1.
  Colors[0] = CMatVector4(0.140625f, 0.20703125f, 0.18359375f, 0.0f);
  Colors[1] = CMatVector4(0.26171875f, 0.42578125f, 0.390625f, 0.0f);
  Colors[2] = CMatVector4(1.0f, 1.0f, 1.0f, 0.0f);
  FadeDeep = 70.0f;
  Shoreline = 6.0f;
  ShorelineOffset = 10.0f;
  FoamStrength = 1.0f;
  FoamLevel = -1.2f;
  const float foam[4] = {0.5f, 0.5f, 0.75f, 0.75f};
  std::memcpy(Foam, foam, sizeof Foam);
  Flags = 0;
  Distortion[0] = 0.08f;
  Distortion[1] = 0.5f;
  Environment[0] = Environment[1] = 0.25f;
  NormalOffset[0] = NormalOffset[1] = NormalOffset[2] = 0.0f;
  WaveTransparencyFoamScale[0] = WaveTransparencyFoamScale[1] = 0.0f;
  Specular = CMatVector4(0.5f, 256.0f, 0.4f, 0.0f);
  YOffset = 0.0f;
  Fresnel = CMatVector4(0.0f, 1.0f, 1.33f, 0.0f);
  UpdateDerived();
}

void CMtlWaterTemplate::Read(CBaseStreamIn& stream) {
  std::string text;
  text.reserve(800);
  char buffer[4096];
  for (;;) {
    // Read in pieces: a stream that cannot tell its size is read to its end.
    uint64_t remaining = stream.Remaining();
    uint32_t piece = remaining == CBaseStreamIn::kUnknownRemaining || remaining > sizeof buffer
                         ? static_cast<uint32_t>(sizeof buffer)
                         : static_cast<uint32_t>(remaining);
    if (piece == 0 || stream.IsEnd()) break;
    if (!stream.Read(buffer, piece)) {
      // A short last piece: take what a byte-wise read still gives.
      while (!stream.IsEnd() && stream.Read(buffer, 1)) text.push_back(buffer[0]);
      break;
    }
    text.append(buffer, piece);
  }
  // Textures need the names and the derived block needs the numbers, so both follow the parsing.
  // Values the text leaves out keep what they held before this call; they are not reset to the
  // defaults.
  ReadText(text);
  LoadTextures();
  UpdateDerived();
}

void CMtlWaterTemplate::ReadText(const std::string& text) {
  CBaseStringParser parser(text, true);
  m_waveRows = m_rippleRows = m_colorRows = 0;
  std::string word;
  // A character that starts no word (a stray '.', a quote) ends the text: an
  // empty word would leave the parser where it is for ever.
  bool haveWord = parser.ReadIdentifier(word) && !word.empty();
  while (haveWord) {
    switch (LookupKeyword(word, kKeywords)) {
      case kKeyTexture: {
        int32_t index = -1;
        std::string name;
        if (parser.ReadInt(index) && parser.ReadQuotedString(name) && (index == 0 || index == 1))
          TextureNames[index] = name;
        break;
      }
      case kKeyWave:
      case kKeyRipple: {
        const bool wave = LookupKeyword(word, kKeywords) == kKeyWave;
        int& rows = wave ? m_waveRows : m_rippleRows;
        float row[4];
        // The row is seeded with the current values, so a short line changes only its leading
        // fields: reading just 3 and 100 into the first default wave gives 3, 100, 341, 24.8. Past
        // the fourth row, row 0 only serves to fill the copy.
        std::memcpy(row, wave ? Waves[rows < 4 ? rows : 0] : Ripples[rows < 4 ? rows : 0], sizeof row);
        ReadFloats(parser, row, 4);
        // A fifth row of either kind is not valid text: it is read and dropped.
        if (rows < 4) std::memcpy(wave ? Waves[rows] : Ripples[rows], row, sizeof row);
        ++rows;
        break;
      }
      case kKeyColor: {
        const int slot = m_colorRows < 3 ? m_colorRows : 2;
        float values[4] = {Colors[slot].x, Colors[slot].y, Colors[slot].z, 1.0f - Colors[slot].w};
        ReadFloats(parser, values, 4);
        // Alpha is inverted on storing and was inverted back in the seed above; a written 0.25 is
        // kept as 0.75.
        if (m_colorRows < 3) Colors[slot] = CMatVector4(values[0], values[1], values[2], 1.0f - values[3]);
        ++m_colorRows;
        break;
      }
      case kKeyFadeDeep: ReadFloats(parser, &FadeDeep, 1); break;
      case kKeyDepthFactor: {
        // The number is consumed so that the parser moves on to the next keyword, but it has no
        // effect.
        float unused = 0.0f;
        ReadFloats(parser, &unused, 1);
        break;
      }
      case kKeyShoreline: ReadFloats(parser, &Shoreline, 1); break;
      case kKeyShorelineOffset: ReadFloats(parser, &ShorelineOffset, 1); break;
      case kKeyFoamStrength: ReadFloats(parser, &FoamStrength, 1); break;
      case kKeyFoam:
        // The first number is the foam level and up to four more fill Foam; without a level the
        // rest is not attempted.
        if (ReadFloats(parser, &FoamLevel, 1) == 1) ReadFloats(parser, Foam, 4);
        break;
      case kKeyFlags: parser.ReadUInt(Flags); break;
      case kKeyDistortion: ReadFloats(parser, Distortion, 2); break;
      case kKeyEnvironment: ReadFloats(parser, Environment, 2); break;
      case kKeyNormalOffset: ReadFloats(parser, NormalOffset, 3); break;
      case kKeyWaveTransparencyFoamScale: ReadFloats(parser, WaveTransparencyFoamScale, 2); break;
      case kKeySpecular: {
        float values[3] = {Specular.x, Specular.y, Specular.z};
        ReadFloats(parser, values, 3);
        Specular = CMatVector4(values[0], values[1], values[2], 0.0f);
        break;
      }
      case kKeyYOffset: ReadFloats(parser, &YOffset, 1); break;
      case kKeyFresnel: {
        // The text gives a start and an end, the member keeps start and difference: 0.1 and 0.9
        // become 0.1 and 0.8. Seeding the end as x + y keeps it fixed when only the start is
        // given.
        float values[3] = {Fresnel.x, Fresnel.x + Fresnel.y, Fresnel.z};
        ReadFloats(parser, values, 3);
        Fresnel = CMatVector4(values[0], values[1] - values[0], values[2], 0.0f);
        break;
      }
      default: break;
    }
    if (!parser.SkipWhitespace(false)) break;
    haveWord = parser.ReadIdentifier(word) && !word.empty();
  }
}

void CMtlWaterTemplate::LoadTextures() {
  for (int i = 0; i < 2; ++i) {
    m_textures[i].reset();
    if (!TextureNames[i].empty()) m_textures[i] = std::make_unique<CDspStdTexture>(TextureNames[i], 0, 0, kFileFormat);
  }
}

float CMtlWaterTemplate::Wave(float u) {
  const float t = Fraction(u) - 0.5f;
  const float t2 = t * t;
  const float p = 1.0f - 4.86f * t2 + 3.44f * t2 * t2;
  return Fraction(u * 0.5f) < 0.5f ? p : -p;
}

float CMtlWaterTemplate::WaveSlope(float u) {
  const float t = Fraction(u) - 0.5f;
  // The derivative of the polynomial in Wave, whose sign rule has to stay the same as the one
  // below. At u = 0, t = -0.5 gives 4.86 - 1.72 = 3.14, close to pi, the slope of the sine.
  const float slope = 13.76f * t * t * t - 9.72f * t;
  return Fraction(u * 0.5f) < 0.5f ? slope : -slope;
}

float CMtlWaterTemplate::GetAmplitudeSum() const {
  float sum = 0.0f;
  for (const auto& wave : Waves) sum += std::fabs(wave[0]);
  return sum;
}

// Reads the wave rows and slope factors from m_block, so UpdateDerived must have run since the
// last change to Waves.
void CMtlWaterTemplate::GetHeight(float time, const CMatVector3& point, float& height, CMatVector3& normal) const {
  float h = 0.0f;
  float slope = 0.0f;
  float amplitudes = 0.0f;
  const CMatVector4& factors = m_block[kSlopeFactors];
  const float slopeFactors[4] = {factors.x, factors.y, factors.z, factors.w};
  for (int i = 0; i < 4; ++i) {
    const CMatVector4& row = m_block[kWaveMatrix + i];
    // The phase u changes by 1 over one wave length along the wave's direction and by speed /
    // length per unit of time.
    const float u = row.x * point.x + row.z * point.z + row.w * time;
    h += Waves[i][0] * Wave(u);
    slope += slopeFactors[i] * WaveSlope(u);
    amplitudes += Waves[i][0];
  }
  // Shifts the water down by the amplitude sum so that, with amplitudes of zero or more, the
  // highest possible crest lies at YOffset. The default sum is 3.6, giving heights from -7.2 to 0.
  height = h - (amplitudes - YOffset);
  normal = CMatVector3(2.0f * h * slope, 1.0f, 2.0f * h * slope).GetNormalized();
}

// Rebuilds everything computed from the parameters. The wave rows come first because the slope
// factors and the height sampling further down read them.
void CMtlWaterTemplate::UpdateDerived() {
  float rippleSum = 0.0f;
  for (int i = 0; i < 4; ++i) {
    const float length = WaveLength(Waves[i][1]);
    const float a = Waves[i][2] * kDegrees;
    // The direction is divided by the length, and so is the speed: the first default wave, with
    // speed 24.8 and length 120, advances by about 0.207 per unit of time.
    m_block[kWaveMatrix + i] = CMatVector4(-std::sin(a) / length, 0.0f, -std::cos(a) / length, Waves[i][3] / length);
    const float rippleLength = WaveLength(Ripples[i][1]);
    const float r = Ripples[i][2] * kDegrees;
    // Each ripple takes two rows at right angles, giving it a two-dimensional coordinate; both
    // carry the same time term.
    m_block[kRippleMatrix + 2 * i] =
        CMatVector4(-std::cos(r) / rippleLength, 0.0f, std::sin(r) / rippleLength, Ripples[i][3] / rippleLength);
    m_block[kRippleMatrix + 2 * i + 1] =
        CMatVector4(-std::sin(r) / rippleLength, 0.0f, -std::cos(r) / rippleLength, Ripples[i][3] / rippleLength);
    rippleSum += Ripples[i][0];
  }
  m_block[kWaveAmplitudes] = CMatVector4(Waves[0][0], Waves[1][0], Waves[2][0], Waves[3][0]);
  m_block[kSlopeFactors] =
      CMatVector4(-Waves[0][0] * m_block[kWaveMatrix].x, -Waves[1][0] * m_block[kWaveMatrix + 1].x,
                  -Waves[2][0] * m_block[kWaveMatrix + 2].x, -Waves[3][0] * m_block[kWaveMatrix + 3].x);
  m_block[kFoamValues] = CMatVector4(Foam[0], Foam[1], Foam[2], Foam[3]);
  m_block[kRippleAmplitudes] = CMatVector4(Ripples[0][0], Ripples[1][0], Ripples[2][0], Ripples[3][0]);
  // Half the sum of the ripple amplitudes is taken off each offset: the defaults sum to 3.0, so
  // -1.5 is added. The fourth component carries FoamLevel.
  const float offset = -0.5f * rippleSum;
  m_block[kNormalOffset] =
      CMatVector4(NormalOffset[0] + offset, NormalOffset[1] + offset, NormalOffset[2] + offset, FoamLevel);
  for (int i = 0; i < 3; ++i) m_block[kColors + i] = Colors[i];

  // Averages the surface at time 0 over a 400 by 400 area in steps of 3, which is 134 * 134 =
  // 17956 samples on every rebuild. The sum is a double to limit rounding over so many additions.
  double sum = 0.0;
  int count = 0;
  for (int x = 0; x < 400; x += 3) {
    for (int z = 0; z < 400; z += 3) {
      float height = 0.0f;
      CMatVector3 normal;
      GetHeight(0.0f, CMatVector3(static_cast<float>(x), 0.0f, static_cast<float>(z)), height, normal);
      sum += height;
      ++count;
    }
  }
  m_meanHeight = static_cast<float>(sum / count);
  // With amplitudes of zero or more, a trough lies twice their sum below the highest crest: -7.2
  // with the defaults.
  m_lowestLevel = YOffset - 2.0f * GetAmplitudeSum();
  m_topLevel = YOffset;
}

// ---------------------------------------------------------------------------

namespace water_cpp {

// Returns -1 when there is no record, which the helpers below treat like a negative entry: they
// send nothing.
int32_t RecordField(const CDspGeneratedShader& shader, uint32_t index) {
  const int32_t* record = shader.GetCurrentRecord();
  return record != nullptr ? record[index] : -1;
}

void VertexConstants(const CDspGeneratedShader& shader, uint32_t field, const float* data, uint32_t count) {
  const int32_t reg = RecordField(shader, field);
  if (CDspVertexStateCache* cache = CDspVertexStateCache::Instance; cache != nullptr && reg >= 0)
    cache->SetVertexShaderConstants(data, static_cast<uint32_t>(reg), count);
}

void PixelConstants(const CDspGeneratedShader& shader, uint32_t field, const float* data, uint32_t count) {
  const int32_t reg = RecordField(shader, field);
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance; cache != nullptr && reg >= 0)
    cache->SetPixelShaderConstants(data, static_cast<uint32_t>(reg), count);
}

void Sampler(const CDspGeneratedShader& shader, uint32_t field, const CDspTexture* texture, int32_t address) {
  const int32_t stage = RecordField(shader, field);
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache == nullptr || stage < 0) return;
  const auto unit = static_cast<uint32_t>(stage);
  if (texture != nullptr) cache->SetTexture(unit, texture);
  else cache->ClearTexture(unit);
  cache->SetAddressMode(unit, address);
  cache->SetFilter(unit, 0);
}

constexpr int32_t kAddressWrap = 0;
constexpr int32_t kAddressClamp = 1;

}  // namespace water_cpp

uint32_t CMtlWaterHandler::Bind(CDspView& view, CDspContext& context, const CMtlWaterTemplate& water,
                                const CDspMaterialDynamicData* data) {
  static const CDspMaterialDynamicData kNone(2, 0, 0, 0);
  const CDspMaterialDynamicData& drawData = data != nullptr ? *data : kNone;
  const float* grid = drawData.GetVector(1);
  const uint32_t request = grid[1] >= 0.0f ? 0x00200000u : 0x00000001u;
  float amplitudes = 0.0f;
  for (const auto& wave : water.Waves) amplitudes += wave[0];
  // The amplitude sum less YOffset is the same shift GetHeight subtracts, so a change in one has
  // to be made in the other.
  const float timeBlock[4] = {context.TimeValues[0], amplitudes - water.YOffset, water.FadeDeep, 0.0f};
  // The block is addressed as one float array, vector n starting at float 4 * n; this needs the
  // CMatVector4 entries to be four packed floats.
  const float* block = &water.GetBlock()[0].x;
  const int32_t pass = view.GetPassKind();
  // Pass kinds 3 and 5 use the mask shaders and 6 the full surface; for any other kind nothing is
  // selected and only the request is returned.
  if (pass == 3 || pass == 5) {
    MaskVertexShader.SelectIndex(0);
    VertexConstants(MaskVertexShader, 0, timeBlock, 1);
    VertexConstants(MaskVertexShader, 1, block, 5);
    if (CDspRenderStateCache::Instance != nullptr) CDspRenderStateCache::Instance->SetDepthMode(8);
    VertexConstants(MaskVertexShader, 2, grid, 1);
    CDspPixelShaderSelect select(&MaskPixelShader, 0, nullptr);
  } else if (pass == 6) {
    SurfaceVertexShader.Select(context);
    const float transforms[8] = {1, 1, 0, 0, 1, 1, 0, 0};
    VertexConstants(SurfaceVertexShader, 5, transforms, 2);
    VertexConstants(SurfaceVertexShader, 2, timeBlock, 1);
    VertexConstants(SurfaceVertexShader, 4, block, 14);
    const CScnTextureSet* set = context.LightMapSource;
    const CMatMatrix44& projection = view.GetMatrices().Projection;
    // Ratio of the scale stored for texture 3 of the set to that of the current view; a missing
    // set or a zero divisor gives 0. With equal scales the vector below is 0.5, 0.5, 0.5, -0.5.
    const float sx = set != nullptr && projection.m00 != 0.0f ? set->GetProjectionScaleX(3) / projection.m00 : 0.0f;
    const float sy = set != nullptr && projection.m11 != 0.0f ? set->GetProjectionScaleY(3) / projection.m11 : 0.0f;
    const float reflection[4] = {sx * 0.5f, sy * 0.5f, 0.5f, -0.5f};
    VertexConstants(SurfaceVertexShader, 3, reflection, 1);
    VertexConstants(SurfaceVertexShader, 6, grid, 1);
    VertexConstants(SurfaceVertexShader, 1, drawData.GetVector(0), 1);

    CDspPixelShaderSelect select(&SurfacePixelShader, 0, nullptr);
    const CDspGeneratedPixelShader& ps = SurfacePixelShader;
    const CDspTexture* environment = set != nullptr && context.RenderMode >= 0
                                         ? set->GetTexture(static_cast<uint32_t>(context.RenderMode))
                                         : nullptr;
    Sampler(ps, 10, environment, kAddressClamp);
    Sampler(ps, 13, water.GetTexture(0), kAddressWrap);
    Sampler(ps, 12, view.GetCaptureTexture(), kAddressClamp);
    Sampler(ps, 14, set != nullptr ? set->GetTexture(3) : nullptr, kAddressClamp);
    Sampler(ps, 15, set != nullptr ? set->GetTexture(5) : nullptr, kAddressClamp);
    Sampler(ps, 11, water.GetTexture(1), kAddressWrap);
    PixelConstants(ps, 6, &block[4 * CMtlWaterTemplate::kFoamValues], 1);
    PixelConstants(ps, 1, &block[4 * CMtlWaterTemplate::kColors], 3);
    const float environmentDistortion[4] = {water.Environment[0], water.Environment[1], water.Distortion[0],
                                            water.Distortion[1]};
    PixelConstants(ps, 4, environmentDistortion, 1);
    const float surface[4] = {water.WaveTransparencyFoamScale[0], water.WaveTransparencyFoamScale[1],
                              water.GetMeanHeight(), 0.0f};
    PixelConstants(ps, 0, surface, 1);
    PixelConstants(ps, 5, &water.Fresnel.x, 1);
    const float specular[4] = {water.Specular.x, water.Specular.y, water.Specular.z, 0.0f};
    PixelConstants(ps, 2, specular, 1);
    const float direction[4] = {-context.DirectionalDirection[0], -context.DirectionalDirection[1],
                                -context.DirectionalDirection[2], 0.0f};
    PixelConstants(ps, 8, direction, 1);
    const float colour[4] = {context.DirectionalColor[0], context.DirectionalColor[1], context.DirectionalColor[2],
                             0.0f};
    PixelConstants(ps, 7, colour, 1);
    // Count 2 also sends the vector that follows the ripple amplitudes, so this depends on the
    // block's order.
    PixelConstants(ps, 3, &block[4 * CMtlWaterTemplate::kRippleAmplitudes], 2);
    const float ambient[4] = {context.AmbientColors[0][0], context.AmbientColors[0][1], context.AmbientColors[0][2],
                              0.0f};
    PixelConstants(ps, 9, ambient, 1);
    if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) {
      cache->SetBlendAndAlphaTest(0, 0, 0.5f);
      cache->SetDepthMode(2);
    }
  }
  return request;
}

bool CMtlWater::SetupPass(CDspView&, CDspContext&, int32_t) {
  CMtlWaterHandler::Get();
  return false;
}

uint32_t CMtlWater::Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) {
  // Without a template no shader or state is touched; the value equals the request the handler
  // makes when grid[1] is negative.
  if (m_template == nullptr) return 0x00000001u;
  return CMtlWaterHandler::Get()->Bind(view, context, *m_template, data);
}

void CMtlWater::Describe(CDspMaterialDescription& description) const {
  description.Name = "Water";
  description.Value = 0x801;
  description.AddColorWhite("Specular Color", DspParamSpecular);
  description.HelpText = "Water material.\n";
}
