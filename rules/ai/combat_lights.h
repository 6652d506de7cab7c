#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/campaign/perception_attractor.h"
#include "rules/campaign/position_grid.h"

namespace Logic::KS {

class CCombatRayCaster;

// One lamp of the level (36 bytes).
struct CCombatLight {
  CMatVector3 Position;
  // The light's axis, made unit length when added.
  CMatVector3 Direction;
  // Full opening of the bright cone, radians.
  float ConeAngle = 0.0f;
  // Angle over which the light fades to nothing outside the cone, radians.
  float FalloffAngle = 0.0f;
  float Range = 0.0f;

  bool operator==(const CCombatLight&) const = default;
};

// The level's sun, ambient light and lamps, and how much of them falls on a
// character: a mercenary in shadow is noticed later and by fewer observers.
class CCombatLights : public CPerceptionVisibility {
 public:
  static constexpr float kCellSize = 40.0f;
  static constexpr float kLampReach = 200.0f;
  static constexpr float kSunDistance = 300.0f;

  // Shadows need the caster; without one every line counts as free.
  CCombatLights(const CPositionGrid::CCornerSource& bounds, CCombatRayCaster* caster);

  void ClearLights();
  void AddLight(const CCombatLight& light);
  // The level's light as the game hands it over every frame: the lamps, the
  // direction sunlight travels and the means of the sun's and the ambient
  // colours. The lamps are put in anew only when they differ from the last
  // ones handed over.
  void SetLighting(const std::vector<CCombatLight>& lights, const CMatVector3& sunDirection, float sunStrength,
                   float ambient);
  float ComputeIllumination(const CPlayer& character);
  float ComputeVisibility(const CPlayer& body) override { return ComputeIllumination(body); }

  const std::vector<CCombatLight>& GetLights() const { return m_lights; }

  // Direction in which sunlight travels, and the means of the sun's and the
  // ambient colours.
  CMatVector3 SunDirection;
  float SunStrength = 0.0f;
  float Ambient = 0.0f;

 private:
  CCombatRayCaster* m_caster;
  std::vector<CCombatLight> m_lights;
  // The lamps as last handed to SetLighting, before AddLight turned them.
  std::vector<CCombatLight> m_given;
  CPositionGrid m_lightGrid;
  std::vector<uint32_t> m_found;
};

}  // namespace Logic::KS
