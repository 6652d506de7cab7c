#pragma once

#include <array>
#include <cstdint>
#include <vector>

class CBaseStreamIn;

namespace PatchGround {

// Where a patch's precomputed lighting lies in the level's light maps.
struct CLightMapPlacement {
  std::array<float, 4> rectA{0.0f, 0.0f, 0.0f, 0.0f};
  std::array<float, 4> rectB{0.0f, 0.0f, 0.0f, 0.0f};
  int32_t idA = -1;
  int32_t idB = -1;
};

class CLightMapManager {
 public:
  CLightMapManager() = default;
  virtual ~CLightMapManager() = default;
  CLightMapManager(const CLightMapManager&) = delete;
  CLightMapManager& operator=(const CLightMapManager&) = delete;

  // Reads the "Lightmaps" section; false when it ends early.
  bool Read(CBaseStreamIn& stream);

  void GetPlacement(uint32_t index, int32_t& idA, int32_t& idB, std::array<float, 4>& rectA,
                    std::array<float, 4>& rectB) const;
  bool HasLightMaps() const { return m_hasLightMaps; }
  uint32_t GetCount() const { return static_cast<uint32_t>(m_placements.size()); }

 private:
  bool ReadSet(CBaseStreamIn& stream, uint8_t version, std::vector<CLightMapPlacement>& set);

  std::vector<CLightMapPlacement> m_placements;
  bool m_hasLightMaps = false;
};

}  // namespace PatchGround
