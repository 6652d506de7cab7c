#pragma once

// The campaign's character animations by weapon mode, stance and body kind.
#include <array>
#include <cstdint>
#include <memory>

namespace Visual {
class CAnimation;
class CAnimationTemplate;
class CTemplateManager;
}  // namespace Visual

namespace Game::KS {

// Sixty animation templates and an instance of each, indexed
// 12 x weapon mode (0 to 4) + 3 x stance (0 to 3) + body kind (0 to 2).
//
// Main thread only.
class CAnimationSet {
 public:
  static constexpr int32_t kCount = 60;
  static const uint32_t kTemplateIds[kCount];

  // A template id the manager does not know leaves its slot empty.
  explicit CAnimationSet(const Visual::CTemplateManager& templates);
  ~CAnimationSet();
  CAnimationSet(const CAnimationSet&) = delete;
  CAnimationSet& operator=(const CAnimationSet&) = delete;

  // Outside the table (a weapon mode above 4, a stance above 3, a body
  // kind above 2) there is none: null, as for an empty slot.
  static int32_t GetIndex(int32_t weaponMode, int32_t stance, int32_t bodyKind);
  Visual::CAnimationTemplate* GetTemplate(int32_t weaponMode, int32_t stance, int32_t bodyKind) const;
  Visual::CAnimation* GetAnimation(int32_t weaponMode, int32_t stance, int32_t bodyKind) const;

 private:
  std::array<Visual::CAnimationTemplate*, kCount> m_templates{};
  std::array<std::unique_ptr<Visual::CAnimation>, kCount> m_animations;
};

}  // namespace Game::KS
