/*
 * Owns heap-allocated effects from Add until they end. Update advances the running ones and
 * deletes an effect on the first call that finds it no longer running, which frees its slot for a
 * later Add. The list does not shrink, so its size is the peak number held at once.
 */
#include "engine/game/effect_slots.h"

#include "engine/visual/effect.h"

namespace Game {

CEffectSlots::~CEffectSlots() {
  // A freed slot holds null, which delete ignores.
  for (Slot& slot : m_slots) delete slot.effect;
}

void CEffectSlots::Add(Visual::CEffect* effect) {
  for (Slot& slot : m_slots) {
    if (slot.running) continue;
    slot.running = true;
    slot.effect = effect;
    return;
  }
  m_slots.push_back({true, effect});
}

void CEffectSlots::Update(float timeStep) {
  for (Slot& slot : m_slots) {
    if (!slot.running) continue;
    if (slot.effect->IsRunning()) {
      slot.effect->Update(timeStep);
    } else {
      slot.running = false;
      delete slot.effect;
      slot.effect = nullptr;
    }
  }
}

void CEffectSlots::Collect(CScnList& list, bool reflection) const {
  if (reflection) return;
  for (const Slot& slot : m_slots) {
    if (slot.running) slot.effect->CollectShadowCasters(list, false);
  }
}

size_t CEffectSlots::GetRunningCount() const {
  size_t count = 0;
  for (const Slot& slot : m_slots) count += slot.running ? 1 : 0;
  return count;
}

}  // namespace Game
