#pragma once

#include <array>
#include <cstdint>

namespace Visual {
class CAnimation;
class CAnimationTemplate;
class CTemplateManager;
}  // namespace Visual

namespace Game::KS {

// The campaign's character animations: 60 animation templates of the
// template manager and an instance of each (which keeps the template's
// clips loaded), by weapon mode (0 launcher, 1 rifle, 2 handgun, 3 knife, 4
// none), stance (0 prone, 1 crouched, 2 standing, 3 aiming) and body kind (0
// male, 1 female, 2 child): entry 12 mode + 3 stance + body.
//
// Main thread only.
class CAnimationSet {
 public:
  static constexpr int32_t kEntryCount = 60;
  static const uint32_t kTemplateIds[kEntryCount];

  // Ids the manager does not know leave their entries empty.
  explicit CAnimationSet(Visual::CTemplateManager& templates);
  ~CAnimationSet();
  CAnimationSet(const CAnimationSet&) = delete;
  CAnimationSet& operator=(const CAnimationSet&) = delete;

  // Null outside the modes, stances and body kinds of the table, and for an
  // empty entry.
  Visual::CAnimation* GetEntry(int32_t weaponMode, int32_t stance, int32_t bodyKind) const;
  Visual::CAnimation* GetEntry(int32_t index) const;
  Visual::CAnimationTemplate* GetTemplate(int32_t index) const;
  // Every instance shows its state "default" (a level's loading does this).
  void ShowDefault();

 private:
  std::array<Visual::CAnimationTemplate*, kEntryCount> m_templates{};
  std::array<Visual::CAnimation*, kEntryCount> m_instances{};
};

}  // namespace Game::KS
