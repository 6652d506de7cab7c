#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBaseStreamIn;

namespace PatchGround {

// One texture layer: three textures of the texture manager, its tiling and
// the physics material of the ground it stands for.
struct CPattern {
  int16_t colourTexture = -1;
  int16_t normalTexture = -1;
  int16_t maskTexture = -1;
  float angle = 0.0f;
  float scaleU = 1.0f;
  float scaleV = 1.0f;
  std::string physicsMaterialName;
  int32_t physicsMaterialValue = 0;
};

class CPatternManager {
 public:
  CPatternManager() = default;
  virtual ~CPatternManager() = default;
  CPatternManager(const CPatternManager&) = delete;
  CPatternManager& operator=(const CPatternManager&) = delete;

  // Reads the "Pattern" section; false when it ends early.
  bool Read(CBaseStreamIn& stream);

  virtual const CPattern* GetPattern(uint16_t index) const;
  uint32_t GetCount() const { return static_cast<uint32_t>(m_patterns.size()); }

 private:
  std::vector<CPattern> m_patterns;
};

}  // namespace PatchGround
