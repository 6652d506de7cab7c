#pragma once

#include <cstddef>
#include <vector>

class CScnList;

namespace Visual {
class CEffect;
}  // namespace Visual

namespace Game {

// One-shot effects a manager started: advanced while they run, deleted when
// they end, their slots reused.
class CEffectSlots {
 public:
  CEffectSlots() = default;
  ~CEffectSlots();
  CEffectSlots(const CEffectSlots&) = delete;
  CEffectSlots& operator=(const CEffectSlots&) = delete;

  // Takes the effect into the first free slot (a new one when none is free).
  void Add(Visual::CEffect* effect);
  void Update(float timeStep);
  // The running effects' nodes; none for the reflection.
  void Collect(CScnList& list, bool reflection) const;

  size_t GetRunningCount() const;
  size_t GetSlotCount() const { return m_slots.size(); }

 private:
  struct Slot {
    bool running = false;
    Visual::CEffect* effect = nullptr;
  };
  std::vector<Slot> m_slots;
};

}  // namespace Game
