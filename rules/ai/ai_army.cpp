/*
 * Gives computer characters a control with a brain and keeps both fitting to the state of the
 * level. A navigation mesh starts the level; each added control then gets its brain from the
 * group's orders, with a building or post filled in by the level services, before the controller
 * takes ownership. Each update refreshes the position grid, runs the controls and finally gives
 * new brains to attackers whose goal has become friendly. The services may be absent, and brains
 * are then built from what the caller supplied.
 */
#include "rules/ai/ai_army.h"

#include <utility>

#include "code_shared/navigation/mesh.h"
#include "rules/ai/ai_level_services.h"
#include "rules/ai/brain.h"
#include "rules/ai/player_control_ai.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/npc_groups.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

namespace {

// Brains in these two slots occupy a post that must be released when they are replaced.
bool HoldsPost(int32_t slot) { return slot == 0 || slot == 2; }

// The bounds of a level's navigation mesh, for its position grid.
class CMeshCorners : public CPositionGrid::CCornerSource {
 public:
  CMeshCorners(const CMatVector3& min, const CMatVector3& max) : m_min(min), m_max(max) {}
  CMatVector3 GetMinCorner() const override { return m_min; }
  CMatVector3 GetMaxCorner() const override { return m_max; }

 private:
  CMatVector3 m_min;
  CMatVector3 m_max;
};

}  // namespace

CAIArmy::CAIArmy(const std::string& dataPath, const CCatalogueFileSource& files) : m_templates(dataPath, files) {}

void CAIArmy::SetNavMesh(CNavMesh* mesh) {
  if (mesh == nullptr) {
    // Resetting drops the level's controls, so pointers obtained from GetControl must not be used
    // afterwards.
    m_controller.Reset();
    return;
  }
  CMatVector3 min;
  CMatVector3 max;
  mesh->GetBounds(min, max);
  // The corners live only on this stack frame, for the length of the SetUpLevel call.
  const CMeshCorners corners(min, max);
  m_controller.SetUpLevel(corners);
}

CPlayerControlQueue* CAIArmy::GetControl(int32_t characterId) const { return GetAIControl(characterId); }

std::unique_ptr<CPlayerControlQueue> CAIArmy::RemoveControl(int32_t characterId) {
  std::unique_ptr<CAIControl> control = m_controller.RemoveControl(characterId);
  // The cast comes before the release, so exactly one pointer owns the control at each step. If it
  // is of another class, null is returned and the control, already taken out of the controller, is
  // destroyed here.
  auto* queue = dynamic_cast<CPlayerControlAI*>(control.get());
  if (queue == nullptr) return nullptr;
  control.release();
  return std::unique_ptr<CPlayerControlQueue>(queue);
}

void CAIArmy::CollectControls(std::vector<CPlayerControlQueue*>& out) const {
  for (const auto& [id, control] : m_controller.GetControls()) {
    if (auto* queue = dynamic_cast<CPlayerControlAI*>(control.get())) out.push_back(queue);
  }
}

bool CAIArmy::AddControl(CTacticalCharacter& character, CCombat& combat, const CNPCGroupOrders& orders,
                         const CBrainAssignment& assignment) {
  auto control = std::make_unique<CPlayerControlAI>(&character, &combat, this, m_services);
  // The brain and append mode are set before the move, because afterwards the local pointer is
  // empty.
  AssignBrain(*control, orders, assignment);
  control->SetAppendMode(true);
  m_controller.AddControl(character.GetWorldCharacter().GetId(), std::move(control));
  return true;
}

CPlayerControlAI* CAIArmy::GetAIControl(int32_t characterId) const {
  return dynamic_cast<CPlayerControlAI*>(m_controller.GetControl(characterId));
}

bool CAIArmy::IsPositionFree(int32_t characterId, const CMatVector3& point, float radius) const {
  // The id is cast just as Update casts it when filling the grid, so the character can be told
  // apart from the others.
  return m_controller.IsPositionFree(static_cast<uint32_t>(characterId), point, radius);
}

void CAIArmy::AssignBrain(CPlayerControlAI& control, const CNPCGroupOrders& givenOrders,
                          const CBrainAssignment& givenAssignment) {
  // Works on copies, since the role, the building and the guard position may change below while
  // the caller's orders stay as given.
  CNPCGroupOrders orders = givenOrders;
  CBrainAssignment assignment = givenAssignment;
  const int32_t id = control.GetCharacterId();
  // The old post is given back first, while the old brain can still be read; SetBrain at the end
  // replaces that brain.
  if (control.GetBrain() != nullptr && HoldsPost(control.GetBrain()->GetInfo().Assignment.Slot) &&
      m_services != nullptr) {
    m_services->ReleasePost(control.GetBrain()->GetInfo().Assignment, id);
  }
  const CMatVector3 position = control.GetCharacter().GetPosition();
  switch (orders.Role) {
    case Role::kAttacker:
      if (m_services != nullptr) {
        // Replaces a building the caller may have given. The choice starts from where the
        // character stands now, so assigning again later can lead to another building.
        assignment.Building = m_services->NearestHostileBuilding(orders.TargetId, position, control.GetSide());
      }
      break;
    case Role::kBuildingDefender: {
      // A building given by the caller is kept. Otherwise success is judged by whether a building
      // was filled in, not by the return value.
      if (assignment.Building == nullptr && m_services != nullptr) {
        m_services->AssignPost(id, orders, assignment);
      }
      if (assignment.Building == nullptr) {
        // With no building to hold, the character guards itself at a random position near the
        // group's target.
        orders.Role = Role::kSelfDefender;
        if (m_services != nullptr) {
          m_services->RandomPositionNear(orders.TargetId, assignment.GuardPosition, assignment.GuardHeading);
        }
      } else if (assignment.Area != nullptr && m_services != nullptr && m_services->HasRoutePoints(*assignment.Area)) {
        orders.Role = Role::kAreaDefender;
      } else if ((assignment.GuardPosition - assignment.Building->GetPosition()).Length() > kAreaDefenderDistance) {
        // A guard point too far out counts as guarding the area: at 200 from the building the role
        // changes, at exactly 150 it stays.
        orders.Role = Role::kAreaDefender;
      }
      break;
    }
    case Role::kMilitia:
      if (assignment.Building == nullptr && m_services != nullptr) {
        // The attempt runs on a copy, so a refused post leaves the assignment untouched.
        CBrainAssignment post = assignment;
        if (m_services->AssignPost(id, orders, post)) assignment = post;
      }
      break;
    default: break;
  }
  const CBrainInfo info(&control, orders, assignment);
  control.SetBrain(CreateBrain(info));
}

void CAIArmy::ReassignBrains(CCombat& /*combat*/) {
  for (const auto& [id, entry] : m_controller.GetControls()) {
    auto* control = dynamic_cast<CPlayerControlAI*>(entry.get());
    if (control == nullptr || control->GetBrain() == nullptr) continue;
    const CTacticalCharacter& character = control->GetCharacter();
    const uint32_t down = CWorldCharacter::kFlagDowned | CWorldCharacter::kFlagDead;
    // Inactive, downed or dead characters keep their brain and take no new post.
    if (!character.IsActive() || (character.GetWorldCharacter().GetFlags() & down) != 0) continue;
    const CBrainInfo& info = control->GetBrain()->GetInfo();
    if (info.Orders.Role != Role::kAttacker) continue;
    const int32_t side = control->GetSide();
    const int32_t groupSide = m_services != nullptr ? m_services->GetGroupSide(info.Orders.TargetId) : 6;
    // Relation 0 means the target group is now on a friendly side, so the attacker turns defender.
    // The empty assignment makes AssignBrain look for a fresh post.
    if (GetSideRelation(groupSide, side) == 0) {
      CNPCGroupOrders defend = info.Orders;
      defend.Role = Role::kBuildingDefender;
      AssignBrain(*control, defend, CBrainAssignment());
      // The info refers to the brain just replaced, so it must not be read again below.
      continue;
    }
    int32_t buildingSide = 6;
    bool hostilePresent = false;
    if (info.Assignment.Building != nullptr && m_services != nullptr &&
        m_services->GetBuildingState(*info.Assignment.Building, buildingSide, hostilePresent) &&
        GetSideRelation(buildingSide, side) == 0) {
      // The target is still to be taken but this building is already friendly. With the same
      // orders and an empty assignment, AssignBrain looks for the nearest hostile building again.
      const CNPCGroupOrders orders = info.Orders;
      AssignBrain(*control, orders, CBrainAssignment());
    }
  }
}

void CAIArmy::Update(float dt, CCombat& combat) {
  if (CPositionGrid* grid = m_controller.GetPositionGrid()) {
    // The grid is filled completely before the first control runs, so controls see the others
    // where they stood at the start of the frame, whatever the order of the loop.
    grid->Clear();
    for (const auto& [id, entry] : m_controller.GetControls()) {
      const auto* control = dynamic_cast<const CPlayerControlAI*>(entry.get());
      // A character without a navigation agent is missing from the grid and so blocks no position.
      if (control == nullptr || control->GetCharacter().GetAgent() == nullptr) continue;
      grid->Insert(static_cast<uint32_t>(id), control->GetCharacter().GetAgent()->GetPosition());
    }
  }
  for (const auto& [id, entry] : m_controller.GetControls()) {
    if (auto* control = dynamic_cast<CPlayerControlAI*>(entry.get())) control->Update(dt, combat);
  }
  // Runs last, so that changes of side caused by the controls in this frame are already taken into
  // account.
  ReassignBrains(combat);
}

}  // namespace Logic::KS
