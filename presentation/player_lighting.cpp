/*
 * Builds the light set one character is drawn with, from a copy of the base context. Compute moves
 * the body points into the world, tests on refresh frames how many of them the sun and each
 * collected light reach, and on every call eases the used visibility towards the last measured
 * one. The records carry this state between frames under a key made from the light itself. The
 * returned context is a member that the next Compute overwrites.
 */
#include "presentation/player_lighting.h"

#include <algorithm>
#include <cstring>

#include "code_shared/display/light.h"
#include "code_shared/scene/list.h"
#include "rules/tactical/combat_ray_caster.h"

namespace Game::KS {

namespace {

// The tactical line test's kind and "exclude nothing" owner kind.
constexpr int32_t kLineKind = 6;

struct CFillLight {
  CMatVector3 offset;
  CMatColor colour;
  float range;
};
const CFillLight kFillLights[2] = {
    {CMatVector3(-49.1624f, 25.9001f, 20.0f), CMatColor(0.4f, 0.4f, 0.35f), 81.3505f},
    {CMatVector3(41.9581f, 18.5f, 40.0f), CMatColor(0.32f, 0.32f, 0.4f), 83.2003f},
};

}  // namespace

// Mixes the bits of the position and then the kind word into a hash by exclusive or and
// multiplication. A light that moves gets a new key, so its visibility starts again from zero;
// colour and range play no part.
int32_t CPlayerLighting::KeyOf(const CDspSpotLight& light) {
  // Scene lights are recollected every frame; their place and kind word
  // name them.
  uint32_t key = 2166136261u;
  const float values[3] = {light.Position.x, light.Position.y, light.Position.z};
  for (float value : values) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    key = (key ^ bits) * 16777619u;
  }
  return static_cast<int32_t>((key ^ light.Word) * 16777619u);
}

float CPlayerLighting::GetLightVisibility(int32_t key) const {
  for (const CRecord& record : m_records)
    if (record.key == key) return record.smoothed;
  return -1.0f;
}

// The share of body points with a clear line from the given place: 2 blocked out of 8 give 0.75.
// Without points or without rays everything counts as visible.
float CPlayerLighting::VisibleFraction(const CMatVector3& from, int32_t characterId,
                                       Logic::KS::CCombatRayCaster* rays) const {
  if (m_points.empty() || rays == nullptr) return 1.0f;
  int32_t blocked = 0;
  for (const CMatVector3& point : m_points) {
    if (!rays->IsLineClearToTarget(kLineKind, 0, Logic::KS::CCombatRayCaster::kNoExclusion, from, point, characterId))
      ++blocked;
  }
  return 1.0f - static_cast<float>(blocked) / static_cast<float>(m_points.size());
}

const CDspContext& CPlayerLighting::Compute(const CDspContext& base, CScnList& list, const CMatTransform& transform,
                                            const CMatBoundingBox& localBounds,
                                            const std::vector<CMatVector3>& bodyPoints, int32_t characterId,
                                            const CMatVector3& camera, Logic::KS::CCombatRayCaster* rays) {
  // The id shifts the refresh: character 5 is due when m_frame is 8, then at 21. The second
  // remainder keeps the result within 0 to 12 for a negative sum too.
  const bool refresh = m_force || ((characterId + m_frame) % kRefreshPeriod + kRefreshPeriod) % kRefreshPeriod == 0;
  ++m_frame;
  m_force = false;
  m_points.clear();
  for (const CMatVector3& point : bodyPoints) m_points.push_back(transform.TransformPoint(point));
  const CMatBoundingBox box = localBounds.Transformed(transform);

  // The scene's lights reach the body only as far as they see it, so they
  // come in below weakened by that; from the light set the context keeps
  // the fog volume.
  m_context = base;
  m_context.LocalLightCount = 0;
  m_context.PointLightCount = 0;
  list.ApplyFogVolume(m_context, box);

  if (m_context.DirectionalPresent != 0) {
    const CMatVector3 d(m_context.DirectionalDirection[0], m_context.DirectionalDirection[1],
                        m_context.DirectionalDirection[2]);
    // The direction points away from the sun, so the rays start 10000 units back along it.
    if (refresh) m_sunRaw = VisibleFraction(box.GetCenter() - d * 10000.0f, characterId, rays);
    // With a raw value of 1, a start at 0 goes to 0.15 and then to 0.2775.
    m_sunSmoothed += (m_sunRaw - m_sunSmoothed) * kSmoothing;
    if (m_sunSmoothed < 0.01f) {
      m_context.DirectionalPresent = 0;
    } else {
      // Half visibility gives a factor of 0.9, full visibility 1.8.
      const float scale = std::clamp(m_sunSmoothed, 0.0f, 1.0f) * 1.8f;
      for (int32_t k = 0; k < 3; ++k) m_context.DirectionalColor[k] *= scale;
    }
  }

  m_lights.clear();
  list.CollectLights(m_lights, box, 16);
  if (refresh) {
    // A light unseen through one refresh goes at the next.
    std::erase_if(m_records, [](const CRecord& record) { return !record.seen; });
    for (CRecord& record : m_records) record.seen = false;
  }
  for (const CDspSpotLight& light : m_lights) {
    const int32_t key = KeyOf(light);
    auto found = std::find_if(m_records.begin(), m_records.end(), [key](const CRecord& r) { return r.key == key; });
    const bool known = found != m_records.end();
    if (!known) {
      // A light first met between refreshes has a raw value of 0 and stays dark until the next
      // refresh measures it.
      m_records.push_back(CRecord{false, key, 0.0f, 0.0f});
      found = m_records.end() - 1;
    }
    if (refresh) {
      found->raw = VisibleFraction(light.Position, characterId, rays);
    } else if (!known) {
      found->raw = 0.0f;
    }
    found->smoothed += (found->raw - found->smoothed) * kSmoothing;
    found->seen = true;
    if (found->smoothed > 0.01f) {
      CDspSpotLight weakened = light;
      weakened.Color =
          CMatColor(light.Color.r * found->smoothed, light.Color.g * found->smoothed, light.Color.b * found->smoothed);
      m_context.AddSpotLight(weakened);
    }
  }

  CMatTransform view;
  // The fill offsets are turned by the view from the camera to the body, so both lights keep their
  // side of the picture as the camera circles.
  view.SetLookAt(camera, transform.position, CMatVector3(0.0f, 1.0f, 0.0f));
  for (const CFillLight& fill : kFillLights) {
    const CMatVector3 at = transform.position + view.RotateVector(fill.offset);
    m_context.AddPointLight(CDspPointLight(2, fill.colour, fill.range, 1.0f, at, 0));
  }
  return m_context;
}

}  // namespace Game::KS
