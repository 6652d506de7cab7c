/*
 * Plays short-lived effects by kind from a pool filled at construction, and passes water and foot
 * movement on to the level's managers. The pool holds the effects, while a free list per kind
 * holds indexes into it. Spawn takes an index from the list or grows the pool; Update counts down
 * delays, advances running effects and puts finished ones back on the list. CollectNodes draws
 * only entries that are active and past their delay. SetLevel gives the pooled effects their part,
 * so it comes before the first Spawn.
 */
#include "presentation/dynamics.h"

#include "code_shared/math/transform.h"
#include "engine/game/move_effects.h"
#include "engine/game/rule_text.h"
#include "engine/game/water_effects.h"
#include "engine/visual/effect.h"
#include "engine/visual/template_manager.h"

namespace Game::KS {

namespace {

constexpr uint32_t kVariantRange = 10000;

}  // namespace

// Kinds 0 to 33 are bullet impacts by surface, 40 to 53 explosions, smoke
// and emissions, 54 to 56 the tank's shot, hit and end.
const std::array<CDynamics::KindRow, CDynamics::kKindCount> CDynamics::kKinds = {{
    {529, 45},  {530, 45},  {531, 45},  {587, 45},  {532, 45},  {579, 45},  {580, 45},  {589, 45},  {591, 45},
    {594, 45},  {2900, 45}, {2901, 45}, {2902, 45}, {2903, 45}, {2904, 45}, {2905, 45}, {2906, 45}, {2907, 45},
    {2908, 45}, {2909, 45}, {5346, 45}, {5358, 45}, {5342, 45}, {5345, 45}, {5338, 45}, {5343, 45}, {5337, 45},
    {5339, 45}, {5344, 45}, {5340, 45}, {5376, 45}, {5357, 45}, {5356, 45}, {5341, 45}, {2593, 2},  {2838, 2},
    {2837, 2},  {2592, 2},  {2821, 2},  {2936, 5},  {3267, 5},  {3268, 5},  {3269, 5},  {3270, 5},  {533, 5},
    {2690, 5},  {2582, 5},  {2670, 5},  {2689, 5},  {3829, 5},  {3784, 5},  {3785, 5},  {2591, 5},  {3956, 5},
    {3927, 2},  {3926, 2},  {3912, 2},
}};

CDynamics::CDynamics(const Visual::CTemplateManager& templates) {
  for (int32_t kind = 0; kind < kKindCount; ++kind) {
    const KindRow& row = kKinds[static_cast<size_t>(kind)];
    m_templates[static_cast<size_t>(kind)] = templates.FindEffectTemplate(row.templateId);
    // A kind without a template gets no entries, and Spawn ignores it for the same reason, so
    // MakeEffect never sees a null template.
    if (m_templates[static_cast<size_t>(kind)] == nullptr) continue;
    for (uint32_t i = 0; i < row.poolSize; ++i) {
      Visual::CEffect* effect = MakeEffect(kind);
      // The pool's size before the push is the index of the entry about to be added. Indexes stay
      // right when the pool grows.
      m_free[static_cast<size_t>(kind)].push_back(static_cast<uint32_t>(m_pool.size()));
      m_pool.push_back({kind, false, -1.0f, effect});
    }
  }
}

CDynamics::~CDynamics() {
  for (Entry& entry : m_pool) delete entry.effect;
}

Visual::CEffect* CDynamics::MakeEffect(int32_t kind) const {
  auto* effect =
      new Visual::CEffect(m_templates[static_cast<size_t>(kind)], static_cast<uint32_t>(RuleRandom()) % kVariantRange);
  effect->SetNodeFlags(kNodeFlag, true);
  return effect;
}

// Either manager may be null, which turns EvaluateWater or EvaluateFoot into a no-op.
void CDynamics::SetLevel(CWaterManager* water, CMoveEffectManager* moves) {
  m_water = water;
  m_moves = moves;
  // Reaches only the entries that exist now; those Spawn makes later add the part themselves.
  for (Entry& entry : m_pool) entry.effect->AddPart("default");
}

int32_t CDynamics::FindMoveType(const std::string& name) {
  return m_moveTypes != nullptr ? m_moveTypes->FindMoveType(name) : -1;
}

void CDynamics::EvaluateWater(int32_t key, const CMatBoundingBox& bounds, const CMatTransform& transform,
                              const CMatVector3& displacement, float speed, float angle) {
  if (m_water != nullptr) m_water->Evaluate(static_cast<uint32_t>(key), bounds, transform, displacement, speed, angle);
}

void CDynamics::EvaluateFoot(int32_t moveType, int32_t footKey, int32_t foot, const CMatTransform& contact,
                             const CMatBoundingBox& bounds, const CMatTransform& transform,
                             const CMatVector3& displacement, float speed, bool seeThrough) {
  if (m_moves != nullptr)
    m_moves->Evaluate(moveType, static_cast<uint32_t>(footKey), static_cast<uint32_t>(foot), contact, bounds, transform,
                      displacement, speed, seeThrough ? 1u : 0u);
}

void CDynamics::Spawn(int32_t kind, const CMatTransform& transform, float delay) {
  if (kind < 0 || kind >= kKindCount || m_templates[static_cast<size_t>(kind)] == nullptr) return;
  std::vector<uint32_t>& free = m_free[static_cast<size_t>(kind)];
  Entry* entry = nullptr;
  if (!free.empty()) {
    entry = &m_pool[free.back()];
    free.pop_back();
  } else {
    // The pool size is a starting stock, not a limit: with 2 entries for a kind, a third Spawn
    // while both are busy adds one. It joins the free list once finished, so the pool never
    // shrinks.
    Visual::CEffect* effect = MakeEffect(kind);
    effect->AddPart("default");
    effect->SetNodeFlags(kNodeFlag, true);
    m_pool.push_back({kind, true, delay, effect});
    entry = &m_pool.back();
  }
  entry->active = true;
  entry->effect->SetTransform(transform);
  entry->delay = delay;
  // A delayed entry is already taken from the free list but is neither started nor counted in
  // m_activeCount; Update does both when the delay runs out.
  if (delay <= 0.0f) {
    entry->effect->Start(0);
    ++m_activeCount;
  }
}

void CDynamics::Update(float timeStep) {
  for (size_t i = 0; i < m_pool.size(); ++i) {
    Entry& entry = m_pool[i];
    if (!entry.active) continue;
    if (entry.delay > 0.0f) {
      // With a delay of 0.1 and steps of 0.04 the rest goes 0.06, 0.02, -0.02, so the effect
      // starts in the third Update. The overshoot is dropped: the effect begins at time 0.
      entry.delay -= timeStep;
      if (entry.delay <= 0.0f) {
        entry.effect->Start(0);
        entry.effect->Update(0.0f);
        ++m_activeCount;
      }
    } else if (entry.effect->IsRunning()) {
      entry.effect->Update(timeStep);
    } else {
      // Reached in the first Update that finds the effect stopped. The index goes back once,
      // because the cleared active flag makes later passes skip the entry.
      entry.active = false;
      m_free[static_cast<size_t>(entry.kind)].push_back(static_cast<uint32_t>(i));
      --m_activeCount;
    }
  }
}

void CDynamics::CollectNodes(const CCamBase& /*camera*/, CScnList& list, int32_t /*frame*/,
                             const CWorldViewContexts& contexts) {
  // These effects are left out of reflections.
  if (contexts.reflection != 0) return;
  for (Entry& entry : m_pool) {
    // The delay test keeps out effects that wait for their start and may still hold their previous
    // use.
    if (entry.active && entry.delay <= 0.0f) entry.effect->CollectShadowCasters(list, false);
  }
}

}  // namespace Game::KS
