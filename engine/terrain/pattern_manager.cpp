/*
 * Loads the ground patterns that patches refer to by index and settles each one's physics material
 * value while reading. Patterns are added one by one, so a table that breaks off gives false but
 * leaves those before the break in place.
 */
#include "engine/terrain/pattern_manager.h"

#include "code_shared/base/stream_in.h"
#include "code_shared/physics/main.h"
#include "code_shared/physics/material.h"
#include "engine/terrain/read_util.h"

namespace PatchGround {

namespace {

// Three indices, three floats and the name's length make 6 + 12 + 4 = 22 bytes, the size of an
// entry with an empty name.
constexpr uint32_t kPatternMinBytes = 3 * 2 + 3 * 4 + 4;

// Falls back to the ground material's value, and to 0 when there is no physics or no ground
// material.
int32_t ResolveMaterialValue(const std::string& name) {
  CPskMain* physics = CPskMain::Instance;
  if (physics == nullptr) return 0;
  if (CPskMaterial* found = physics->FindMaterial(name)) return found->m_userValue;
  CPskMaterial* ground = physics->GetMaterial("ground");
  const int32_t value = ground != nullptr ? ground->m_userValue : 0;
  // GetMaterial hands out a reference; the terrain's main object holds its
  // own, so this one is returned at once.
  if (ground != nullptr) ground->Release();
  return value;
}

}  // namespace

bool CPatternManager::Read(CBaseStreamIn& stream) {
  uint16_t count = 0;
  if (!ReadCount16(stream, kPatternMinBytes, count)) return false;
  m_patterns.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    CPattern pattern;
    uint16_t colour = 0, normal = 0, mask = 0;
    StreamReadU16(stream, colour);
    StreamReadU16(stream, normal);
    StreamReadU16(stream, mask);
    StreamReadF32(stream, pattern.angle);
    StreamReadF32(stream, pattern.scaleU);
    StreamReadF32(stream, pattern.scaleV);
    StreamReadString(stream, pattern.physicsMaterialName);
    if (stream.HasFailed()) return false;
    // Read unsigned but kept signed, so 0xFFFF becomes -1.
    pattern.colourTexture = static_cast<int16_t>(colour);
    pattern.normalTexture = static_cast<int16_t>(normal);
    pattern.maskTexture = static_cast<int16_t>(mask);
    pattern.physicsMaterialValue = ResolveMaterialValue(pattern.physicsMaterialName);
    m_patterns.push_back(std::move(pattern));
  }
  return true;
}

// On null, BuildPhysics uses the ground material instead. The pointer leads into the vector, so
// adding patterns later may invalidate it.
const CPattern* CPatternManager::GetPattern(uint16_t index) const {
  if ((index & 0x8000u) != 0 || index >= m_patterns.size()) return nullptr;
  return &m_patterns[index];
}

}  // namespace PatchGround
