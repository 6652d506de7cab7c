#include "engine/terrain/light_map_manager.h"

#include "code_shared/base/stream_in.h"
#include "engine/terrain/read_util.h"

namespace PatchGround {

bool CLightMapManager::ReadSet(CBaseStreamIn& stream, uint8_t version, std::vector<CLightMapPlacement>& set) {
  uint32_t count = 0;
  if (!ReadCount32(stream, 1, count)) return false;
  set.assign(count, CLightMapPlacement{});
  for (CLightMapPlacement& placement : set) {
    uint8_t present = 0;
    StreamReadU8(stream, present);
    if (present != 0) {
      m_hasLightMaps = true;
      uint32_t idA = 0;
      StreamReadU32(stream, idA);
      uint32_t idB = idA;
      if (version >= 3) StreamReadU32(stream, idB);
      for (float& v : placement.rectA) StreamReadF32(stream, v);
      if (version >= 2) {
        for (float& v : placement.rectB) StreamReadF32(stream, v);
      } else {
        placement.rectB = placement.rectA;
      }
      placement.idA = static_cast<int32_t>(idA);
      placement.idB = static_cast<int32_t>(idB);
    }
    if (stream.HasFailed()) return false;
  }
  return true;
}

bool CLightMapManager::Read(CBaseStreamIn& stream) {
  uint8_t version = 0;
  StreamReadU8(stream, version);
  if (stream.HasFailed()) return false;
  if (version < 4) return ReadSet(stream, version, m_placements);
  uint8_t sets = 0;
  StreamReadU8(stream, sets);
  if (stream.HasFailed()) return false;
  for (uint32_t s = 0; s < sets; ++s) {
    std::vector<CLightMapPlacement> dropped;
    if (!ReadSet(stream, version, s == 0 ? m_placements : dropped)) return false;
  }
  return true;
}

void CLightMapManager::GetPlacement(uint32_t index, int32_t& idA, int32_t& idB, std::array<float, 4>& rectA,
                                    std::array<float, 4>& rectB) const {
  if (index >= m_placements.size()) {
    idA = -1;
    idB = -1;
    return;
  }
  const CLightMapPlacement& p = m_placements[index];
  idA = p.idA;
  idB = p.idB;
  rectA = p.rectA;
  rectB = p.rectB;
}

}  // namespace PatchGround
