#include "presentation/level_lighting.h"

#include <vector>

#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"
#include "engine/visual/light_scene.h"
#include "rules/ai/combat_lights.h"

namespace Game::KS {

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kFullTurn = 6.2831855f;

float Mean(const CMatVector3& colour) { return (colour.x + colour.y + colour.z) / 3.0f; }

}  // namespace

void PassLightingToLogic(const Visual::CLightScene& scene, Logic::KS::CCombatLights& lights) {
  std::vector<Logic::KS::CCombatLight> lamps;
  lamps.reserve(scene.GetInstances().size());
  for (const auto& [name, instance] : scene.GetInstances()) {
    const Visual::CLightParameter& parameter = instance->GetParameter();
    // A flickering light counts at its steady state: the senses look once
    // a second, and a fight must not turn on the frame it was drawn at.
    const Visual::CLightParameter::State& steady = parameter.GetState(Visual::CLightParameter::kBase);
    Logic::KS::CCombatLight lamp;
    lamp.Position = instance->GetTransform().position;
    // Lamps shine down their own axis, as they are drawn.
    lamp.Direction = instance->GetTransform().RotateVector(CMatVector3(0.0f, -1.0f, 0.0f));
    lamp.ConeAngle = parameter.IsSpot() ? steady.coneA : kFullTurn;
    lamp.FalloffAngle = parameter.IsSpot() ? steady.coneB : 0.0f;
    lamp.Range = instance->GetRangeScale() * steady.range;
    lamps.push_back(lamp);
  }
  const Visual::CLightEnvironment& setting = scene.GetEnvironment();
  CMatVector3 sun = setting.vectors[0];
  if (sun.Length() > kEpsilon) sun = sun.GetNormalized();
  lights.SetLighting(lamps, sun, Mean(setting.colors[2]), Mean(setting.colors[1]));
}

}  // namespace Game::KS
