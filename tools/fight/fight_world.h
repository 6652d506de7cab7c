#pragma once

// What the headless fight puts in place of the parts of a running level that
// draw or feel: the collision rays (the level's solids from its navigation
// source plus a sphere per hit zone of every living character), the AI's
// sight and target choice, and shot effects that only count.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/ai/ai_knowledge_view.h"
#include "rules/ai/ai_level_services.h"
#include "rules/ai/npc_group_services.h"
#include "rules/ai/brain_control.h"
#include "rules/ai/grid.h"
#include "rules/campaign/combat_interfaces.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/shot_effects.h"
#include "tests/rules/tactical_fixtures/ray_world.h"
#include "tools/navmesh/navmesh_writer.h"

namespace Kit::Fight {

using Logic::KS::CCombat;
using Logic::KS::CTacticalCharacter;

// The static solids of a navigation source as boxes (each solid by its
// bounding box, so the level keeps its walls square to the axes), the ground
// as terrain, and the characters' hit spheres, which RefreshBodies moves to
// the characters' poses once a frame.
class CFightRays : public tactical_fixtures::CRayWorld {
 public:
  static constexpr float kZoneRadius = 2.5f;
  explicit CFightRays(const NavMeshSource& source);
  void RefreshBodies(const CCombat& combat);
  // No static solid between the two points.
  bool IsLineClear(const CMatVector3& from, const CMatVector3& to);

 private:
  size_t m_staticCount = 0;
};

// Where a character looks from and what it aims at on another.
CMatVector3 EyePoint(const CTacticalCharacter& character);
CMatVector3 ChestPoint(const Logic::KS::CPlayer& character);

// What one AI character has seen of its enemies: sight within a range and
// clear of the solids, refreshed at each think and aged every frame.
class CFightSight : public Logic::KS::CAIKnowledgeView {
 public:
  static constexpr float kSightRange = 160.0f;
  CFightSight(CTacticalCharacter& self, CFightRays& rays) : m_self(self), m_rays(rays) {}
  int32_t GetKindAgeCount() const override { return 0; }
  float GetKindAge(int32_t) const override { return 1000.0f; }
  int32_t GetKnownPlayerCount() const override { return static_cast<int32_t>(m_known.size()); }
  const Logic::KS::CAIKnownPlayer& GetKnownPlayer(int32_t index) const override {
    return m_known[static_cast<size_t>(index)];
  }
  int32_t GetKnownItemCount() const override { return 0; }
  const Logic::KS::CAIKnownItem& GetKnownItem(int32_t) const override { return m_noItem; }
  int32_t GetItemKindAlertLevel(int32_t) const override { return 1; }
  const Logic::KS::CAIKnownPlayer* GetBestByRecency() const override;
  void Update(float dt, CCombat& combat) override;
  void Absorb(CCombat& combat) override;
  void NoticeCharacter(int32_t characterId, CCombat& combat) override;

 private:
  void Record(const Logic::KS::CPlayer& other, float visibility);
  CTacticalCharacter& m_self;
  CFightRays& m_rays;
  std::vector<Logic::KS::CAIKnownPlayer> m_known;
  Logic::KS::CAIKnownItem m_noItem;
};

// The level's side of the AI's services: sight, target choice, line of
// sight and the position grid; the NPC groups answer the rest from the
// combat's group table.
class CFightServices : public Logic::KS::CGroupLevelServices {
 public:
  CFightServices(CFightRays& rays, Logic::KS::CCombatRayCaster& caster, Logic::KS::CGrid* grid)
      : m_rays(rays), m_caster(caster), m_grid(grid) {}

  std::unique_ptr<Logic::KS::CAIKnowledgeView> CreateKnowledge(CTacticalCharacter& character,
                                                               CCombat& combat) override;
  Logic::KS::CAITargetChoice ChooseBestTarget(CTacticalCharacter& character,
                                              Logic::KS::CAIKnowledgeView& knowledge,
                                              const Logic::KS::CPlayerPose& pose, float distance,
                                              bool indirect) override;
  float TestLineOfSight(CTacticalCharacter& viewer, int32_t targetId) override;
  Logic::KS::CGrid* GetGrid() override { return m_grid; }

  void SetCombat(CCombat* combat) { m_combat = combat; }

 private:
  CFightRays& m_rays;
  Logic::KS::CCombatRayCaster& m_caster;
  Logic::KS::CGrid* m_grid;
  CCombat* m_combat = nullptr;
};

// Bullet impacts and missiles leave nothing behind here; they are counted so
// that the log shows them.
class CFightShotEffects : public Logic::KS::CShotEffects {
 public:
  void CreateMissile(CCombat&, int32_t, int32_t, const CMatVector3&, const CMatVector3&) override { ++missiles; }
  void CreateBulletImpact(CCombat&, int32_t, int32_t, bool, const CMatVector3&, int32_t, const CMatVector3&) override {
    ++impacts;
  }
  void DamageVehicle(CCombat&, Logic::KS::CVehicle&, int32_t, int32_t, int32_t) override {}
  int32_t missiles = 0;
  int32_t impacts = 0;
};

}  // namespace Kit::Fight
