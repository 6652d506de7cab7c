/*
 * Reads a level's light section and turns its animated lights into spot lights for the scene list.
 * CLightScene's constructor reads, in stream order, environments, parameters, instances and
 * light-map blocks, and stops at the first damage with a message. Instances point at shared
 * parameters that the scene owns, so the parameters must outlive them. CollectVisible later asks
 * the kept instances for their lights: an instance gets colour, range and cones from its
 * parameter's wave at its own phase, then adds its placement.
 */
#include "engine/visual/light_scene.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/display/light.h"
#include "code_shared/scene/list.h"
#include "engine/visual/light_maps.h"
#include "engine/visual/template.h"

namespace Visual {

namespace {

// The least a parameter and an instance take in the stream.
constexpr uint64_t kLightParameterMinBytes = 1 + 1 + 4 + 4 + 3 * 7 * 4 + 2 * 4;
// 68 bytes. The first 2 are the parameter index, which CLightScene::Read takes before
// CLightInstance's constructor reads the rest.
constexpr uint64_t kLightInstanceMinBytes = 2 + 2 + 4 + 4 + 12 * 4 + 2 * 4;

void ReadLightVector(CBaseStreamIn& stream, CMatVector3& v) {
  StreamReadF32(stream, v.x);
  StreamReadF32(stream, v.y);
  StreamReadF32(stream, v.z);
}

void ReadLightColor(CBaseStreamIn& stream, CMatColor& c) {
  StreamReadF32(stream, c.r);
  StreamReadF32(stream, c.g);
  StreamReadF32(stream, c.b);
}

// Reads a run of bytes that is either kept or dropped; false when the stream
// does not hold it.
bool ReadLightBlock(CBaseStreamIn& stream, uint32_t size, std::vector<uint8_t>& out) {
  // The size is checked against what is left before the resize, so a damaged size cannot ask for a
  // huge allocation. The stream is not marked failed here; the caller does that.
  if (stream.HasFailed() || size > stream.Remaining()) return false;
  out.resize(size);
  return size == 0 || stream.Read(out.data(), size);
}

template <class T>
T Blend(const T& base, const T& toward, float w) {
  // Linear: w = 0 gives base and w = 1 gives toward.
  return base + (toward - base) * w;
}

CMatColor BlendColor(const CMatColor& base, const CMatColor& toward, float w) {
  return CMatColor(Blend(base.r, toward.r, w), Blend(base.g, toward.g, w), Blend(base.b, toward.b, w));
}

}  // namespace

CLightEnvironment::CLightEnvironment() {
  colors = {CMatVector3(0.5f, 0.5f, 0.7f), CMatVector3(0.2f, 0.3f, 0.15f), CMatVector3(1.0f, 1.0f, 1.0f),
            CMatVector3(0.5f, 0.6f, 0.8f), CMatVector3(1.0f, 0.0f, 1.0f),  CMatVector3(1.0f, 0.0f, 1.0f),
            CMatVector3(1.0f, 0.0f, 1.0f)};
  // The length of (1, -0.5, 0.5), since 1 + 0.25 + 0.25 = 1.5; dividing by it makes the default
  // sun direction a unit vector.
  const float length = std::sqrt(1.5f);
  vectors = {CMatVector3(1.0f / length, -0.5f / length, 0.5f / length),
             CMatVector3(250.0f, 2000.0f, 0.0f),
             CMatVector3(-200.0f, 200.0f, 0.0f),
             CMatVector3(0.0f, -100.0f, 0.0f),
             CMatVector3(),
             CMatVector3(),
             CMatVector3()};
}

void CLightEnvironment::Read(CBaseStreamIn& stream) {
  for (CMatVector3& c : colors) ReadLightVector(stream, c);
  for (CMatVector3& v : vectors) ReadLightVector(stream, v);
  for (std::string& name : textures) StreamReadString(stream, name);
  StreamReadU32(stream, flags);
}

CLightParameter::CLightParameter(CLightScene* scene, CBaseStreamIn& stream) : m_scene(scene) {
  StreamReadU8(stream, m_waveKind);
  StreamReadU8(stream, m_spot);
  StreamReadU32(stream, m_variantMask);
  StreamReadString(stream, m_name);
  for (State& state : m_states) {
    ReadLightColor(stream, state.color);
    StreamReadF32(stream, state.range);
    StreamReadF32(stream, state.coneA);
    StreamReadF32(stream, state.coneB);
    // Each state takes seven floats in the stream; the seventh is dropped but must be read, or the
    // next state would start 4 bytes early.
    float unused = 0.0f;
    StreamReadF32(stream, unused);
  }
  StreamReadF32(stream, m_frequency);
  StreamReadF32(stream, m_amplitude);
}

void CLightParameter::Evaluate(float t, CMatColor& color, float& range, float& coneA, float& coneB) const {
  const float a = m_frequency * t;
  // Stays 1 for a wave kind outside 0..5, so such a light does not move: an amplitude of 0.5 holds
  // it halfway between kBase and kHigh.
  float w = 1.0f;
  switch (m_waveKind) {
    case 0: w = std::sin(a); break;
    case 1: w = std::sin(2.0f * a) * std::fabs(std::sin(0.1f * a)); break;
    case 2: w = std::sin(2.0f * a) * std::sin(a); break;
    case 3: w = std::cos(3.1f * a) * std::cos(a) * std::sin(3.7f * a); break;
    case 4:
      w = std::cos(2.1f * a) * std::cos(a) * std::fabs(std::sin(3.7f * a)) * std::fabs(1.0f - std::sin(0.27f * a)) *
          std::cos(0.1f * a);
      break;
    case 5: w = std::sin(a) * std::fabs(std::cos(a)); break;
    default: break;
  }
  // Keeps the blend from running past the stored states: amplitude 2 with a wave of 0.8 gives 1.6,
  // cut to 1, which is exactly kHigh.
  w = std::clamp(m_amplitude * w, -1.0f, 1.0f);
  const State& base = m_states[kBase];
  // The sign picks the state to move toward and the size says how far. With a base range of 10 and
  // a low range of 4, w = -0.5 gives u = 0.5 and a range of 7. At w = 0 kLow is picked, but u = 0
  // leaves the base values.
  const State& toward = w > 0.0f ? m_states[kHigh] : m_states[kLow];
  const float u = w > 0.0f ? w : -w;
  range = Blend(base.range, toward.range, u);
  color = BlendColor(base.color, toward.color, u);
  coneA = Blend(base.coneA, toward.coneA, u);
  coneB = Blend(base.coneB, toward.coneB, u);
  // A light that is not a spot ignores the blended cones and gets the full circle.
  if (m_spot == 0) {
    coneA = kDspTwoPi;
    coneB = 0.0f;
  }
}

// Keeps only a pointer to the parameter, and expects the stream to stand just after the parameter
// index.
CLightInstance::CLightInstance(CBaseStreamIn& stream, const CLightParameter& parameter, uint32_t serial)
    : m_parameter(&parameter), m_serial(serial) {
  StreamReadU16(stream, m_value);
  StreamReadF32(stream, m_phase);
  StreamReadString(stream, m_name);
  Visual::StreamReadTransform(stream, m_transform);
  StreamReadF32(stream, m_rangeScale);
  StreamReadF32(stream, m_secondRange);
}

void CLightInstance::BuildLight(CDspSpotLight& out, float timeOffset, float r2) const {
  CMatColor color;
  float range = 1.0f;
  float coneA = kDspTwoPi;
  float coneB = 0.0f;
  m_parameter->Evaluate(m_phase + timeOffset, color, range, coneA, coneB);
  // With r2 = -0.25 the colour is scaled by 0.75 and the light is built with r2 = 0.
  if (r2 < 0.0f) {
    color = color * (1.0f + r2);
    r2 = 0.0f;
  }
  // An unrotated light points down its own negative y axis; only the rotation applies to a
  // direction, not the position.
  const CMatVector3 direction = m_transform.RotateVector(CMatVector3(0.0f, -1.0f, 0.0f));
  out = CDspSpotLight(color, m_rangeScale * range, r2, m_transform.position, direction, coneA, coneB, 1.0f);
  out.Word = m_serial;
}

void CLightInstance::BuildLightAt(CDspSpotLight& out, float timeOffset) const {
  BuildLight(out, timeOffset, m_secondRange);
}

CLightScene::CLightScene(CBaseStreamIn& stream, int32_t lightingVariant)
    : m_variant(lightingVariant), m_noLightMaps(std::make_unique<CLightMaps>()) {
  // Every slot gets an empty set before reading, so GetLightMaps has an object to return even when
  // Read stops early or skips a block.
  for (auto& maps : m_lightMaps) maps = std::make_unique<CLightMaps>();
  // The remainder keeps the shift within 0..31 for any variant: 3 gives bit value 8, and -1
  // becomes bit 31.
  Read(stream, 1u << (static_cast<uint32_t>(lightingVariant) % 32));
}

CLightScene::~CLightScene() {
  // The instances go before the parameters they point to.
  for (auto& maps : m_lightMaps) maps.reset();
  m_instances.clear();
  m_parameters.clear();
  m_ownedParameters.clear();
}

bool CLightScene::Fail(const std::string& message) {
  // Only the first message is kept, as it is nearest to the cause.
  if (m_error.empty()) m_error = message;
  return false;
}

std::unique_ptr<CLightParameter> CLightScene::CreateParameter(CBaseStreamIn& stream) {
  return std::make_unique<CLightParameter>(this, stream);
}

std::unique_ptr<CLightInstance> CLightScene::CreateInstance(CBaseStreamIn& stream, const CLightParameter& parameter) {
  // Counts up before use, so serial numbers start at 1.
  return std::make_unique<CLightInstance>(stream, parameter, ++m_counter);
}

void CLightScene::Read(CBaseStreamIn& stream, uint32_t variantBit) {
  uint8_t environmentCount = 0;
  StreamReadU8(stream, environmentCount);
  if (stream.HasFailed()) {
    Fail("the section is cut short");
    return;
  }
  // This limit also keeps the light-map loop below, which runs to the same count, inside
  // m_lightMaps.
  if (environmentCount > kVariantCount) {
    Fail(std::to_string(environmentCount) + " lighting environments, more than " + std::to_string(kVariantCount));
    return;
  }
  for (uint32_t i = 0; i < environmentCount; ++i) {
    uint8_t v = 0;
    StreamReadU8(stream, v);
    if (!stream.HasFailed() && v >= kVariantCount) {
      Fail("lighting environment " + std::to_string(i) + " is for variant " + std::to_string(v));
      return;
    }
    // Read into a local first, so a record cut short leaves the variant's defaults untouched. A
    // second record for the same variant replaces the first.
    CLightEnvironment environment;
    environment.Read(stream);
    if (stream.HasFailed()) {
      Fail("lighting environment " + std::to_string(i) + " is cut short");
      return;
    }
    m_environments[v] = std::move(environment);
  }

  uint32_t parameterCount = 0;
  StreamReadU32(stream, parameterCount);
  // Bounds the count before the reserve below: at 102 bytes each, 1020 remaining bytes allow at
  // most 10 parameters.
  if (stream.HasFailed() || parameterCount > stream.Remaining() / kLightParameterMinBytes) {
    Fail("the light parameters are cut short");
    return;
  }
  // Instances name their parameter by its position in the stream, which the name map cannot give,
  // as it is sorted and holds one entry per name.
  std::vector<CLightParameter*> inOrder;
  inOrder.reserve(parameterCount);
  for (uint32_t i = 0; i < parameterCount; ++i) {
    std::unique_ptr<CLightParameter> parameter = CreateParameter(stream);
    if (stream.HasFailed()) {
      Fail("light parameter " + std::to_string(i) + " is cut short");
      return;
    }
    inOrder.push_back(parameter.get());
    m_parameters[parameter->GetName()] = parameter.get();
    m_ownedParameters.push_back(std::move(parameter));
  }

  uint32_t instanceCount = 0;
  StreamReadU32(stream, instanceCount);
  if (stream.HasFailed() || instanceCount > stream.Remaining() / kLightInstanceMinBytes) {
    Fail("the light instances are cut short");
    return;
  }
  for (uint32_t i = 0; i < instanceCount; ++i) {
    uint16_t index = 0;
    StreamReadU16(stream, index);
    // Must come before inOrder is indexed; with no parameters at all, any index fails here.
    if (!stream.HasFailed() && index >= inOrder.size()) {
      Fail("light instance " + std::to_string(i) + " names parameter " + std::to_string(index) + " of " +
           std::to_string(inOrder.size()));
      return;
    }
    if (stream.HasFailed()) break;
    std::unique_ptr<CLightInstance> instance = CreateInstance(stream, *inOrder[index]);
    if (stream.HasFailed()) break;
    // Lights of other variants are not kept; their serial numbers stay used.
    if ((inOrder[index]->GetVariantMask() & variantBit) != 0) m_instances[instance->GetName()] = std::move(instance);
  }
  if (stream.HasFailed()) {
    Fail("the light instances are cut short");
    return;
  }

  std::vector<uint8_t> block;
  for (uint32_t i = 0; i < environmentCount; ++i) {
    uint8_t unused = 0;
    uint32_t size = 0;
    StreamReadU8(stream, unused);
    StreamReadU32(stream, size);
    // Blocks of other variants are read too, since that is what moves the stream on to the next
    // one.
    if (!ReadLightBlock(stream, size, block)) {
      stream.SetFailed();
      Fail("the light-map block of lighting environment " + std::to_string(i) + " is cut short");
      return;
    }
    // The bit test alone would let variant 34 take block 2, as both give bit 2; the second test
    // requires the very same number.
    if ((variantBit & (1u << (i % 32))) == 0 || static_cast<int64_t>(i) != m_variant) continue;
    // The block is read on its own, so that whatever it holds the section
    // goes on at its end.
    CBaseMemoryStreamIn blockStream(block.data(), size, false, stream.GetSwap());
    auto maps = std::make_unique<CLightMaps>(blockStream);
    // On an error the new set is dropped together with the entries it did read, and the slot keeps
    // its empty set.
    if (!maps->GetError().empty()) {
      Fail("light maps: " + maps->GetError());
      return;
    }
    m_lightMaps[i] = std::move(maps);
  }
}

const CLightEnvironment& CLightScene::GetEnvironment() const {
  // m_variant is stored as it was given, so it is checked before it is used as an index.
  return m_variant >= 0 && m_variant < static_cast<int32_t>(kVariantCount) ? m_environments[m_variant]
                                                                           : m_noEnvironment;
}

CLightMaps& CLightScene::GetLightMaps() const {
  return m_variant >= 0 && m_variant < static_cast<int32_t>(kVariantCount) ? *m_lightMaps[m_variant] : *m_noLightMaps;
}

// Adds the variant's lights wherever they stand; nothing is tested against a view here.
void CLightScene::CollectVisible(CScnList& list) const {
  const uint32_t variantBit = 1u << (static_cast<uint32_t>(m_variant) % 32);
  CDspSpotLight light;
  for (const auto& [name, instance] : m_instances) {
    if ((instance->GetParameter().GetVariantMask() & variantBit) == 0) continue;
    // All lights share the list's time; their phases set them apart.
    instance->BuildLightAt(light, list.GetLightTime());
    list.AddSpotLight(light);
  }
}

}  // namespace Visual
