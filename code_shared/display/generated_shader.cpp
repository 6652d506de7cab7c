/*
 * Creates shader variants on demand from compressed code, binds them and uploads the constants
 * they need. A context is reduced to a set of flags, a shared table maps the flags to a slot, and
 * Activate fills an empty slot by finding the variant, inflating its code and creating the shader.
 * The handle is then bound through the vertex or render state cache, while the current record goes
 * with the register lookups for bones, fog, shadow and lights. The slot tables are built by the
 * first constructor that needs them.
 */
#include "code_shared/display/generated_shader.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <new>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/display/main.h"
#include "code_shared/display/shadow_map.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/statistics.h"
#include "code_shared/display/vertex_state_cache.h"

// A first element of -2 marks a table as not built yet. Built entries are -1 for an invalid
// combination or a slot from 0 up, so the mark cannot return.
int32_t VertexShaderSlotTable[15] = {-2};
int32_t PixelShaderSlotTable[128] = {-2};
// Each row pairs light bits with the most lights they cover. The rows must ascend, because the
// first one that fits is taken: 5 lights get bits 7.
const CDspLightClass PixelLightClassTable[5] = {{0, 2}, {1, 3}, {3, 4}, {7, 6}, {15, 8}};

namespace generated_shader {

// The cone of an entry that is no spot light: its cosine limit is cos(pi),
// so the whole sphere lies inside.
alignas(16) constexpr float kDarkCone[8] = {0, 0, 0, 0, -1.0f, 0, 1, 0};
// An unused entry: a black light far out.
alignas(16) constexpr float kDarkLight[8] = {0, 0, 0, 1000, 0, 0, 0, 0};

// Slots are skin times 4, plus 2 for flag 0x4, plus 1 for flag 0x8, which gives 0 to 11. Flags 0x6
// have skin 2 and land in slot 10. Both skin flags together are invalid.
void BuildVertexSlotTable() {
  if (VertexShaderSlotTable[0] != -2) return;
  for (int32_t flags = 0; flags < 15; ++flags) {
    const int32_t skin = (flags & 0x1) != 0 ? 1 : (flags & 0x2) != 0 ? 2 : 0;
    VertexShaderSlotTable[flags] =
        (flags & 0x3) == 0x3 ? -1 : skin * 4 + ((flags & 0x4) != 0 ? 2 : 0) + ((flags & 0x8) != 0 ? 1 : 0);
  }
}

// Eight groups of the three upper flags hold five light classes each, so the slots run from 0 to
// 39. Flags 0x23 give light index 2 in group 4, hence slot 22. Low bits that match no class, such
// as 2, give -1.
void BuildPixelSlotTable() {
  if (PixelShaderSlotTable[0] != -2) return;
  for (int32_t flags = 0; flags < 128; ++flags) {
    int32_t lightIndex = -1;
    for (int32_t i = 0; i < 5; ++i)
      if (PixelLightClassTable[i].bits == static_cast<uint32_t>(flags & 0xF)) lightIndex = i;
    PixelShaderSlotTable[flags] =
        lightIndex < 0
            ? -1
            : (((flags & 0x20) != 0 ? 4 : 0) + ((flags & 0x40) != 0 ? 2 : 0) + ((flags & 0x10) != 0 ? 1 : 0)) * 5 +
                  lightIndex;
  }
}

}  // namespace generated_shader

// ---------------------------------------------------------------------------

CDspGeneratedShader::CDspGeneratedShader(uint32_t kind, uint32_t variantCount, uint32_t slotCount,
                                         uint32_t supportedFlags)
    : m_slots(new Slot[slotCount]), m_variantCount(variantCount), m_kind(kind), m_slotCount(slotCount),
      m_supportedFlags(supportedFlags) {}

CDspGeneratedShader::~CDspGeneratedShader() {
  for (uint32_t i = 0; i < m_slotCount; ++i) {
    if (m_slots[i].handle < 0) continue;
    if (CDspMain::Instance != nullptr) CDspMain::Instance->ReleaseShader(m_slots[i].handle);
    // The caches must not skip binding a later shader that reuses the handle.
    if (m_kind == 0 && CDspVertexStateCache::Instance != nullptr)
      CDspVertexStateCache::Instance->ForgetShader(m_slots[i].handle);
    if (m_kind == 1 && CDspRenderStateCache::Instance != nullptr)
      CDspRenderStateCache::Instance->ForgetShader(m_slots[i].handle);
  }
}

// Wants an exact match of the flags and takes the highest minimum version that the device still
// meets. With variants for 0x200 and 0x300, a 0x200 device gets the first and a 0x300 device the
// second. Among equal versions the later one wins.
bool CDspGeneratedShader::FindVariant(uint32_t flags, CDspShaderVariant& variant, const int32_t*& record) {
  const uint32_t version =
      CDspMain::Instance != nullptr ? CDspMain::Instance->GetShaderVersion(static_cast<int32_t>(m_kind)) : 0x300;
  int32_t best = -1;
  uint32_t bestVersion = 0;
  for (uint32_t i = 0; i < m_variantCount; ++i) {
    CDspShaderVariant candidate;
    GetVariant(i, candidate);
    if (candidate.flags != flags || candidate.minimumVersion > version) continue;
    if (best < 0 || candidate.minimumVersion >= bestVersion) {
      best = static_cast<int32_t>(i);
      bestVersion = candidate.minimumVersion;
    }
  }
  if (best < 0) return false;
  GetVariant(static_cast<uint32_t>(best), variant);
  record = GetConstant(static_cast<uint32_t>(best));
  m_lastVersion = static_cast<uint16_t>(variant.minimumVersion);
  return true;
}

int32_t CDspGeneratedShader::GetSlotHandle(int32_t slot) const {
  return slot >= 0 && static_cast<uint32_t>(slot) < m_slotCount ? m_slots[slot].handle : -1;
}

// The flags matter just while the slot is empty; afterwards the stored handle is returned. A slot
// whose creation failed stays at -1 and is tried again at the next call.
int32_t CDspGeneratedShader::Activate(int32_t slot, uint32_t flags) {
  if (slot < 0 || static_cast<uint32_t>(slot) >= m_slotCount) {
    m_current = nullptr;
    return -1;
  }
  Slot& entry = m_slots[slot];
  if (entry.handle == -1) {
    CDspShaderVariant variant;
    const int32_t* record = nullptr;
    if (FindVariant(flags, variant, record)) {
      // Kept even if the creation below fails, so m_current can be set while the returned handle
      // is -1.
      entry.record = record;
      CDspInflatedBuffer code(variant.data, variant.compressedSize, variant.uncompressedSize);
      if (code.GetSize() != 0 && CDspMain::Instance != nullptr) {
        int32_t handle = -1;
        const bool created = m_kind == 0
                                 ? CDspMain::Instance->CreateVertexShader(code.GetData(), code.GetSize(), handle)
                                 : CDspMain::Instance->CreatePixelShader(code.GetData(), code.GetSize(), handle);
        if (created) entry.handle = handle;
      }
    }
  }
  m_current = entry.record;
  return entry.handle;
}

// ---------------------------------------------------------------------------

CDspGeneratedVertexShader::CDspGeneratedVertexShader(uint32_t variantCount, uint32_t supportedFlags)
    : CDspGeneratedShader(0, variantCount, 12, supportedFlags) {
  generated_shader::BuildVertexSlotTable();
}

// Sets a flag just when the shader supports it. The two skin flags depend on opposite values of
// skinningMode, so they cannot both be set.
uint32_t CDspGeneratedVertexShader::ContextFlags(const CDspContext& context, uint32_t supported) {
  uint32_t flags = 0;
  if (context.SkinRecord != nullptr) {
    if (context.SkinRecord->skinningMode != 0 && (supported & 0x1) != 0) flags |= 0x1;
    if (context.SkinRecord->skinningMode == 0 && (supported & 0x2) != 0) flags |= 0x2;
  }
  if (context.FogVolumeCount != 0 && (supported & 0x8) != 0) flags |= 0x8;
  if (context.ShadowMap != nullptr && (supported & 0x4) != 0) flags |= 0x4;
  return flags;
}

void CDspGeneratedVertexShader::Bind(uint32_t flags) {
  const int32_t slot = flags < 15 ? VertexShaderSlotTable[flags] : -1;
  const int32_t handle = Activate(slot, flags);
  m_lastFlags = flags;
  if (CDspVertexStateCache::Instance != nullptr) CDspVertexStateCache::Instance->SetVertexShader(handle);
}

// Bind comes first because it sets the current record. Fog volumes are uploaded whenever the
// shader has a register for them, even without flag 0x8, while bones and the shadow matrix also
// need their flag.
uint32_t CDspGeneratedVertexShader::Select(const CDspContext& context) {
  const uint32_t flags = ContextFlags(context, m_supportedFlags);
  Bind(flags);
  uint32_t bits = 0;
  if ((flags & 0x1) != 0) bits = 0xC;
  if ((flags & 0x2) != 0) bits = 0x8;
  if (bits != 0 && GetBonesRegister() >= 0) context.UploadBones(static_cast<uint32_t>(GetBonesRegister()));
  if (GetFogVolumeRegister() >= 0) context.UploadFogVolumes(static_cast<uint32_t>(GetFogVolumeRegister()));
  if ((flags & 0x4) != 0 && GetShadowMapRegister() >= 0 && context.ShadowMap != nullptr &&
      CDspVertexStateCache::Instance != nullptr)
    CDspVertexStateCache::Instance->SetVertexShaderConstants(&context.ShadowMap->GetShadowMatrix().m00,
                                                             static_cast<uint32_t>(GetShadowMapRegister()), 4);
  return bits;
}

void CDspGeneratedVertexShader::SelectIndex(uint32_t flags) { Bind(flags); }

// Picks the plain skinned variant without fog or shadow and does not check the supported flags.
// Without a skin record nothing is bound and the previous shader stays.
uint32_t CDspGeneratedVertexShader::SelectSkinned(const CDspContext& context) {
  if (context.SkinRecord == nullptr) return 0;
  const bool soft = context.SkinRecord->skinningMode != 0;
  Bind(soft ? 0x1 : 0x2);
  if (GetBonesRegister() >= 0) context.UploadBones(static_cast<uint32_t>(GetBonesRegister()));
  return soft ? 0xC : 0x8;
}

// ---------------------------------------------------------------------------

CDspGeneratedPixelShader::CDspGeneratedPixelShader(uint32_t variantCount, uint32_t supportedFlags)
    : CDspGeneratedShader(1, variantCount, kSlotCount, supportedFlags) {
  generated_shader::BuildPixelSlotTable();
}

// Counts the directional light as one more light: 4 local lights and a directional one make 5.
// More than 8 are treated as 8, which the last class covers.
uint32_t CDspGeneratedPixelShader::ContextFlags(const CDspContext& context) {
  uint32_t n = context.LocalLightCount + (context.DirectionalPresent != 0 ? 1u : 0u);
  if (n > 8) n = 8;
  uint32_t flags = 0;
  for (const CDspLightClass& row : PixelLightClassTable) {
    if (row.maximumLights >= n) {
      flags |= row.bits;
      break;
    }
  }
  if ((context.Flags & 0x1) != 0) flags |= 0x20;
  // Set when all local lights are point lights. A directional light alone also qualifies, as both
  // counts are then 0.
  if (n > 0 && context.PointLightCount >= context.LocalLightCount) flags |= 0x10;
  return flags;
}

void CDspGeneratedPixelShader::Select(uint32_t flags, const CDspContext* context) {
  if (context != nullptr) flags |= ContextFlags(*context);
  const int32_t slot = flags < 128 ? PixelShaderSlotTable[flags] : -1;
  const int32_t handle = Activate(slot, flags);
  if (context != nullptr) {
    if (slot >= 0 && m_current != nullptr) {
      LightRegisters& registers = m_lightRegisters[slot];
      // The registers belong to the slot's record, so they are read once per slot. Without a
      // current record they are read anew and not stored.
      if (!registers.known) registers = ReadLightRegisters();
      SendLights(*context, registers);
    } else {
      SendLights(*context, ReadLightRegisters());
    }
  }
  if (CDspRenderStateCache::Instance != nullptr) CDspRenderStateCache::Instance->SetPixelShader(handle);
}

CDspGeneratedPixelShader::LightRegisters CDspGeneratedPixelShader::ReadLightRegisters() const {
  LightRegisters registers;
  registers.known = true;
  registers.ambient = GetAmbientRegister();
  registers.lights = GetLightsRegister();
  registers.spots = GetSpotsRegister();
  registers.count = GetLightCount();
  return registers;
}

void CDspGeneratedPixelShader::UploadLights(const CDspContext& context) { SendLights(context, ReadLightRegisters()); }

// The shader's light count, not the context's, decides how many entries are sent, at two registers
// per light. Entries left over are filled with dark lights, so no light of an earlier draw remains
// in them.
void CDspGeneratedPixelShader::SendLights(const CDspContext& context, const LightRegisters& registers) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache == nullptr) return;
  if (registers.ambient != -1)
    cache->SetPixelShaderConstants(&context.AmbientColors[0][0], static_cast<uint32_t>(registers.ambient), 2);
  const int32_t count = registers.count;
  if (count <= 0) return;
  const uint32_t n = count > 8 ? 8u : static_cast<uint32_t>(count);
  // The records are put together with whole four-float stores: assembling
  // one from single floats and reading it back at once as vectors stalls
  // every selection (the store cannot be forwarded to the wider load).
  alignas(16) float lights[8][8];
  alignas(16) float cones[8][8];
  uint32_t entry = 0;
  if (context.DirectionalPresent != 0) {
    alignas(16) float direction[4];
    alignas(16) float color[4];
    std::memcpy(direction, context.DirectionalDirection, sizeof direction);
    std::memcpy(color, context.DirectionalColor, sizeof color);
    const float far = -1000000000.0f;
    // Turns the direction into a position far away on the opposite side: (0, -1, 0) becomes (0,
    // 1000000000, 0). The shader can then treat it like the other entries.
    for (uint32_t k = 0; k < 4; ++k) direction[k] = k < 3 ? far * direction[k] : 0.0f;
    for (uint32_t k = 0; k < 4; ++k) color[k] = k < 3 ? color[k] : 0.0f;
    std::memcpy(&lights[0][0], direction, sizeof direction);
    std::memcpy(&lights[0][4], color, sizeof color);
    std::memcpy(cones[0], generated_shader::kDarkCone, sizeof cones[0]);
    entry = 1;
  }
  const uint32_t local =
      context.LocalLightCount > CDspContext::kMaxLocalLights ? CDspContext::kMaxLocalLights : context.LocalLightCount;
  // Local lights follow the directional one, and those beyond the shader's count are dropped: a
  // shader for 2 lights takes one local light beside a directional one.
  for (uint32_t i = 0; i < local && entry < n; ++i, ++entry) {
    std::memcpy(lights[entry], context.LightRecords[i], sizeof lights[entry]);
    std::memcpy(cones[entry], context.ConeRecords[i], sizeof cones[entry]);
  }
  for (; entry < n; ++entry) {
    std::memcpy(lights[entry], generated_shader::kDarkLight, sizeof lights[entry]);
    std::memcpy(cones[entry], generated_shader::kDarkCone, sizeof cones[entry]);
  }
  if (registers.spots != -1)
    cache->SetPixelShaderConstants(&cones[0][0], static_cast<uint32_t>(registers.spots), 2 * n);
  if (registers.lights != -1)
    cache->SetPixelShaderConstants(&lights[0][0], static_cast<uint32_t>(registers.lights), 2 * n);
  if (CDspStatistics::Instance != nullptr) CDspStatistics::Instance->LightCount += n;
}

// ---------------------------------------------------------------------------

CDspPixelShaderSelect::CDspPixelShaderSelect(CDspGeneratedPixelShader* shader, uint32_t flags,
                                             const CDspContext* context)
    : m_shader(shader) {
  if (m_shader != nullptr) m_shader->Select(flags, context);
}

CDspPixelShaderSelect::~CDspPixelShaderSelect() {
  // Ends the selection with the scope unless m_keep is set, so a later lookup does not use this
  // shader's record by mistake.
  if (m_shader != nullptr && !m_keep) m_shader->ClearCurrentRecord();
}

void CDspPixelShaderSelect::Select(uint32_t flags, const CDspContext* context) {
  if (m_shader != nullptr) m_shader->Select(flags, context);
}

// ---------------------------------------------------------------------------

CDspInflatedBuffer::CDspInflatedBuffer(const uint8_t* compressed, uint32_t compressedSize, uint32_t uncompressedSize) {
  Inflate(compressed, compressedSize, uncompressedSize);
}

// Reads the uncompressed size, the compressed size and then the data. The compressed size is
// checked against the rest of the stream before memory of that size is requested.
CDspInflatedBuffer::CDspInflatedBuffer(CBaseMemoryStreamIn& stream) {
  uint32_t uncompressedSize = 0;
  uint32_t compressedSize = 0;
  StreamReadU32(stream, uncompressedSize);
  StreamReadU32(stream, compressedSize);
  if (stream.HasFailed() || compressedSize > stream.Remaining()) {
    stream.SetFailed();
    return;
  }
  std::unique_ptr<uint8_t[]> compressed(new (std::nothrow) uint8_t[compressedSize == 0 ? 1 : compressedSize]);
  if (compressed == nullptr || !stream.Read(compressed.get(), compressedSize)) {
    stream.SetFailed();
    return;
  }
  // A failure in here leaves the buffer empty but does not mark the stream as failed, so callers
  // have to check the size.
  Inflate(compressed.get(), compressedSize, uncompressedSize);
}

void CDspInflatedBuffer::Inflate(const uint8_t* compressed, uint32_t compressedSize, uint32_t uncompressedSize) {
  if (compressed == nullptr || uncompressedSize == 0) return;
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[uncompressedSize]);
  if (data == nullptr) return;
  // Goes in as the capacity and comes back as the number of bytes written, so output that is too
  // short is also rejected.
  uLongf size = uncompressedSize;
  // Partial or corrupt output is never handed on as code.
  if (uncompress(data.get(), &size, compressed, compressedSize) != Z_OK || size != uncompressedSize) return;
  m_data = std::move(data);
  m_size = uncompressedSize;
}
