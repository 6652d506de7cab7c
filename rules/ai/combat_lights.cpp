/*
 * Works out how brightly the sun, the ambient light and the lamps light a character. SetLighting
 * stores the sun and ambient values and refills the lamps when they have changed;
 * ComputeIllumination reads that state. The position grid holds indices into the lamp list, so the
 * two are filled and cleared together.
 */
#include "rules/ai/combat_lights.h"

#include <algorithm>
#include <cmath>

#include "rules/campaign/combat_interfaces.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/knowledge.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

namespace {

// Rays of the perception see-through kind, past the character's own body.
constexpr int32_t kLightKind = 6;
constexpr int32_t kOwnerKind = 3;
constexpr uint32_t kNoLight = 0x0FFFFFFF;
constexpr float kEpsilon = 1.1920929e-7f;
// Each of these body points is worth a quarter of the sun's strength, so the factor 0.25 below
// relies on exactly four entries.
constexpr int32_t kSunPoints[] = {4, 5, 3, 0};

}  // namespace

CCombatLights::CCombatLights(const CPositionGrid::CCornerSource& bounds, CCombatRayCaster* caster)
    : m_caster(caster), m_lightGrid(bounds, kCellSize) {}

void CCombatLights::ClearLights() {
  m_lights.clear();
  m_given.clear();
  m_lightGrid.Clear();
}

void CCombatLights::AddLight(const CCombatLight& light) {
  // The id is the index the lamp is about to get, so the insert has to come before the push_back.
  m_lightGrid.Insert(static_cast<uint32_t>(m_lights.size()), light.Position);
  m_lights.push_back(light);
  CMatVector3& direction = m_lights.back().Direction;
  if (direction.Length() > kEpsilon) direction = direction.GetNormalized();
}

void CCombatLights::SetLighting(const std::vector<CCombatLight>& lights, const CMatVector3& sunDirection,
                                float sunStrength, float ambient) {
  SunDirection = sunDirection;
  SunStrength = sunStrength;
  Ambient = ambient;
  // The size test catches lamps put in through AddLight since the last call, which m_given does
  // not hold.
  if (lights == m_given && m_given.size() == m_lights.size()) return;
  ClearLights();
  for (const CCombatLight& light : lights) AddLight(light);
  m_given = lights;
}

float CCombatLights::ComputeIllumination(const CPlayer& character) {
  float result = Ambient;
  const CPlayerPose pose = CapturePlayerPose(character);
  const int32_t id = character.GetWorldCharacter().GetId();
  for (int32_t index : kSunPoints) {
    const CMatVector3 point = pose.GetBodyPoint(index, true);
    const CMatVector3 target = point - SunDirection * kSunDistance;
    if (m_caster == nullptr || !m_caster->CastCombatSegment(kLightKind, id, kOwnerKind, point, target)) {
      // With ambient 0.2, sun strength 0.6 and two points in shadow the sum is 0.2 + 2 * 0.15 =
      // 0.5.
      result += 0.25f * SunStrength;
    }
  }
  const auto* tactical = dynamic_cast<const CTacticalCharacter*>(&character);
  const CMatVector3 ground = tactical != nullptr ? tactical->GetGroundPosition() : character.GetPosition();
  m_found.clear();
  m_lightGrid.QueryIds(ground, kLampReach, m_found, kNoLight);
  for (uint32_t index : m_found) {
    if (index >= m_lights.size()) continue;
    const CCombatLight& light = m_lights[index];
    for (int32_t zone = 0; zone < 4; ++zone) {
      const CMatVector3 point = pose.GetHitZonePoint(zone);
      const CMatVector3 toPoint = point - light.Position;
      const float d = toPoint.Length();
      // This also skips a lamp of range 0, which keeps the division below defined.
      if (d >= light.Range) continue;
      const float u = d / light.Range;
      // Full strength up to 70% of the range, then a straight fall: 85 of 100 gives 1 - 0.15 / 0.3
      // = 0.5.
      const float attenuation = u <= 0.7f ? 1.0f : 1.0f - (u - 0.7f) / 0.3f;
      // Rounding can push the dot product just past 1, where acos gives NaN.
      const float cosine = std::clamp(light.Direction.Dot(toPoint.GetNormalized()), -1.0f, 1.0f);
      const float outside = std::max(0.0f, std::acos(cosine) - 0.5f * light.ConeAngle);
      // With a cone of 1.0 and a falloff of 0.5, a point 0.75 off the axis is 0.25 outside, so t
      // is 0.5.
      const float t = std::min(outside / std::max(light.FalloffAngle, 0.01f), 1.0f);
      const float c = (1.0f - t) * attenuation;
      // Lamps do not add up: the brightest one replaces the result if it beats sun and ambient.
      // Comparing first saves the ray for lamps that could not matter.
      if (c > result && (m_caster == nullptr ||
                         m_caster->IsLineClearToTarget(kLightKind, id, kOwnerKind, light.Position, point, id))) {
        result = c;
      }
      if (result > 0.999f) break;
    }
  }
  return result;
}

}  // namespace Logic::KS
