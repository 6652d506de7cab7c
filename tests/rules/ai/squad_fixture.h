/*
 * Sets up a small battle that can be run step by step. Init must succeed before anything else, and
 * it loads the mesh first because the crowd, the world and the army all use it. Add builds a
 * character from its definition, inventory and crowd agent and files it with the combat; a test
 * then puts it under the AI through the army. During a Step the army can ask CSquadServices for
 * knowledge, targets and posts, with answers fixed by a few public fields that tests may change.
 */
#pragma once

// A small AI army on the tactical test ground: characters on the crowd,
// knowledge that sees hostile characters within a range, level services
// with one post and two buildings, and stand-ins for the walking behaviours
// this library does not build. Shared by the AI tests and benchmarks.
#include <memory>
#include <string>
#include <vector>

#include "code_shared/navigation/mesh_recast.h"
#include "code_shared/navigation/move_entity.h"
#include "rules/ai/ai_army.h"
#include "rules/ai/ai_knowledge_view.h"
#include "rules/ai/ai_level_services.h"
#include "rules/ai/behaviour_args.h"
#include "rules/ai/brain.h"
#include "rules/ai/player_control_ai.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/npc_groups.h"
#include "rules/tactical/tactical_character.h"
#include "tests/rules/tactical_fixtures/crowd_agent.h"
#include "tests/rules/tactical_fixtures/ray_world.h"
#include "tests/rules/tactical_fixtures/small_catalogue.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"
#include "tests/fixtures/navigation/navmesh_fixture.h"

namespace ai_test {

using namespace Logic::KS;

inline constexpr float kSquadStep = 1.0f / 30.0f;
inline constexpr int32_t kAISide = 2;

using tactical_fixtures::CCrowdAgent;

// Sees every hostile character within its range, as if with its own eyes.
class CSightKnowledge : public CAIKnowledgeView {
 public:
  // Keeps a reference to the character, which must outlive this object, and a copy of the range,
  // so later changes to the services' range do not reach it.
  CSightKnowledge(CTacticalCharacter& self, float range) : m_self(self), m_range(range) {}
  int32_t GetKindAgeCount() const override { return 0; }
  float GetKindAge(int32_t) const override { return 100.0f; }
  int32_t GetKnownPlayerCount() const override { return static_cast<int32_t>(m_known.size()); }
  // The index is not checked and must be below the count. The reference is good only until the
  // next Update, which clears the list.
  const CAIKnownPlayer& GetKnownPlayer(int32_t index) const override { return m_known[static_cast<size_t>(index)]; }
  int32_t GetKnownItemCount() const override { return 0; }
  const CAIKnownItem& GetKnownItem(int32_t) const override { return m_noItem; }
  int32_t GetItemKindAlertLevel(int32_t) const override { return 1; }
  // Gives the first record in the combat's player order, whatever its score, or null when nobody
  // is known.
  const CAIKnownPlayer* GetBestByRecency() const override { return m_known.empty() ? nullptr : &m_known[0]; }
  // Rebuilds the list from nothing each time, so an enemy who steps out of range is forgotten at
  // once and elapsed time plays no part.
  void Update(float, CCombat& combat) override {
    m_known.clear();
    const int32_t side = m_self.GetWorldCharacter().GetSide();
    for (const auto& [id, player] : combat.GetPlayers()) {
      const int32_t otherSide = player->GetWorldCharacter().GetSide();
      // Relation 2 means hostile. Friends and neutrals are never recorded.
      if (GetSideRelation(side, otherSide) != 2) continue;
      if ((player->GetPosition() - m_self.GetPosition()).Length() > m_range) continue;
      CAIKnownPlayer record;
      record.Id = id;
      record.Side = otherSide;
      record.Visibility = 100.0f;
      record.ObserverId = m_self.GetWorldCharacter().GetId();
      record.Position = player->GetPosition();
      // A fresh sighting's recency score.
      record.RecencyScore = 100.0f - (record.Position - m_self.GetPosition()).Length() / 300.0f;
      // The score drops by one for each 300 units, so an enemy 60 away gets 99.8 and nearer ones
      // slightly more.
      m_known.push_back(record);
    }
  }
  // Records come from Update alone.
  void Absorb(CCombat&) override {}

 private:
  CTacticalCharacter& m_self;
  float m_range;
  std::vector<CAIKnownPlayer> m_known;
  CAIKnownItem m_noItem;
};

// The level's groups: group 1 (the AI's) holds the building at (90 0 90)
// with one post, group 9 (the player's) the building at (150 0 30).
class CSquadServices : public CAILevelServices {
 public:
  std::unique_ptr<CAIKnowledgeView> CreateKnowledge(CTacticalCharacter& character, CCombat&) override {
    return std::make_unique<CSightKnowledge>(character, sightRange);
  }
  CAITargetChoice ChooseBestTarget(CTacticalCharacter&, CAIKnowledgeView& knowledge, const CPlayerPose&, float,
                                   bool) override {
    // Stays without a record when nobody is known. Otherwise it takes the first known enemy with
    // fixed values, so the choice does not depend on rays or chance. Record points into the
    // knowledge's list and must not be used after that list's next Update.
    CAITargetChoice choice;
    if (knowledge.GetKnownPlayerCount() == 0) return choice;
    choice.Record = &knowledge.GetKnownPlayer(0);
    choice.PoseId = choice.Record->Id;
    choice.HitValue = 0.8f;
    choice.Zones[1] = true;
    choice.TargetValue = 0.8f;
    return choice;
  }
  float TestLineOfSight(CTacticalCharacter&, int32_t) override { return 1.0f; }
  CGrid* GetGrid() override { return nullptr; }
  bool GetBuildingState(const CBuildingTarget& building, int32_t& side, bool& hostilePresent) override {
    // Buildings are told apart by address: a copy of own would be taken for the enemy's.
    side = &building == &own ? ownSide : enemyBuildingSide;
    hostilePresent = false;
    return true;
  }
  const CBuildingTarget* NearestHostileBuilding(int32_t groupId, const CMatVector3&, int32_t side) override {
    // Only group 9 has a building to offer, and only to a side hostile to enemySide.
    if (groupId != 9 || GetSideRelation(enemySide, side) != 2) return nullptr;
    return &enemy;
  }
  bool AssignPost(int32_t characterId, const CNPCGroupOrders&, CBrainAssignment& post) override {
    // There is a single post. Once it is taken, further requests fail and leave their assignment
    // untouched until ReleasePost frees it.
    if (!postFree) return false;
    postFree = false;
    post.Slot = 0;
    post.Building = &own;
    post.GuardPosition = postPosition;
    post.GuardHeading = 0.0f;
    postHolder = characterId;
    return true;
  }
  void ReleasePost(const CBrainAssignment&, int32_t characterId) override {
    released.push_back(characterId);
    // Whoever releases it, the post becomes free; postHolder goes on naming the last character
    // that took it.
    postFree = true;
  }
  bool RandomPositionNear(int32_t groupId, CMatVector3& position, float& heading) override {
    // For other groups the position and heading are left as they were.
    if (groupId != 1) return false;
    position = CMatVector3(85, 0, 50);
    heading = 1.0f;
    return true;
  }
  // Group 9 gives enemySide, group 1 ownSide and the rest side 6.
  int32_t GetGroupSide(int32_t groupId) override { return groupId == 9 ? enemySide : groupId == 1 ? ownSide : 6; }
  bool HasRoutePoints(const CDefenceArea&) override { return false; }

  CBuildingTarget own{CMatVector3(90, 0, 90)};
  CBuildingTarget enemy{CMatVector3(150, 0, 30)};
  int32_t ownSide = kAISide;
  int32_t enemySide = 0;
  int32_t enemyBuildingSide = 0;
  CMatVector3 postPosition{60, 0, 40};
  bool postFree = true;
  int32_t postHolder = -1;
  std::vector<int32_t> released;
  float sightRange = 60.0f;
};

// The game's behaviours with two made plain: returning to the post and a
// tactical move are a walk straight to the goal; the others, attacks too,
// are the game's own. Routes never advance.
class CWalkingBehaviours : public CBehaviourSource {
 public:
  CBehaviour Make(BehaviourFn function, int32_t priority, CBrainInfo& info, const void* argument) override {
    // The plain walks carry the id of the behaviour they replace, so a check of BehaviourId sees
    // no difference.
    CBehaviour behaviour = info.MakeBehaviour(GetBehaviourIdOf(function));
    const CMatVector3 at = info.Control->GetPlayer().GetPosition();
    const auto walkTo = [&](const CMatVector3& goal) {
      // Within 3 units the character counts as arrived and the behaviour stays empty, so no
      // further walk is ordered.
      if ((goal - at).Length() > 3.0f) behaviour.Commands.push_back(CPlayerCommand::MakeGoto(goal, 0, 1.5f));
    };
    switch (function) {
      case BehaviourFn::kReturnToPost: walkTo(info.Assignment.GuardPosition); return behaviour;
      // The argument is untyped, so for this function the caller must pass a non-null
      // TacticalMoveArgs.
      case BehaviourFn::kTacticalMove: walkTo(static_cast<const TacticalMoveArgs*>(argument)->Target); return behaviour;
      default: return GetStandardBehaviours().Make(function, priority, info, argument);
    }
  }
  bool AdvanceWaypoint(CBrainInfo&) override { return false; }
  bool IsRouteFinished(CBrainInfo&) override { return false; }
};

// Each read reports failure and leaves the output string alone, so the army gets nothing from its
// data folder.
class CNoFiles : public CCatalogueFileSource {
 public:
  bool ReadWholeFile(const std::string&, std::string&) const override { return false; }
};

// The ground, its crowd, a combat and the army with its services.
class CSquadWorld {
 public:
  // False when the test ground cannot be built.
  bool Init() {
    mesh = LoadNavTacticalFixture();
    // The remaining pointers stay null in this case, and Add and Step would dereference them, so
    // callers must check the result.
    if (!mesh) return false;
    crowd.reset(mesh->CreateMoveEntities());
    world = std::make_unique<tactical_fixtures::CTacticalWorld>(mesh.get());
    army = std::make_unique<CAIArmy>("data\\", files);
    // The army gets plain pointers to the services and the mesh; this object keeps ownership of
    // both.
    army->SetServices(&services);
    army->SetNavMesh(mesh.get());
    return true;
  }

  // A character of the side with a rifle; side 0 joins group 9, others 1.
  CTacticalCharacter& Add(int32_t id, int32_t side, const CMatVector3& at) {
    // The definition and the world character are held by pointer, so references to them stay valid
    // when later calls grow the vectors.
    world->definitions.push_back(std::make_unique<CCharacterDefinition>("body" + std::to_string(id), side));
    characters.push_back(std::make_unique<CWorldCharacter>(id, *world->definitions.back(), world->catalogue, nullptr,
                                                           world->random, nullptr));
    characters.back()->SetSide(side);
    characters.back()->GetInventory().AddNewItem(tactical_fixtures::kRifle, true);
    CNavMoveEntity* entity = crowd->CreateEntity(side == 0 ? 0 : 1, at);
    entity->SetMaxSpeed(30.0f);
    entity->SetMaxAcceleration(100.0f);
    auto player = std::make_unique<CTacticalCharacter>(at, 0.0f, *world->combat, std::make_unique<CCrowdAgent>(entity),
                                                       *characters.back(), &rays, nullptr);
    // Taken before the move, since player is empty afterwards; the character itself does not
    // change place.
    CTacticalCharacter& stored = *player;
    world->combat->AddPlayer(std::move(player), side == 0 ? 9 : 1);
    return stored;
  }

  void Step() {
    // The army gives its orders first, then the crowd moves the agents, and the combat updates
    // last. All three get the same time step, so they stay on one clock.
    army->Update(kSquadStep, *world->combat);
    crowd->Update(kSquadStep);
    world->combat->Update(kSquadStep, true);
  }

  // Declared first so that they outlive the combat's characters.
  std::unique_ptr<CNavMeshRECAST> mesh;
  std::unique_ptr<CNavMoveEntities> crowd;
  std::vector<std::unique_ptr<CWorldCharacter>> characters;
  tactical_fixtures::CRayWorld rays;
  std::unique_ptr<tactical_fixtures::CTacticalWorld> world;
  CNoFiles files;
  CSquadServices services;
  // Declared last and so destroyed first, while the services, files and mesh it was given still
  // exist.
  std::unique_ptr<CAIArmy> army;
};

// Sets only the role and the target; the other orders, such as the route, keep their defaults.
inline CNPCGroupOrders Orders(int32_t role, int32_t target) {
  CNPCGroupOrders orders;
  orders.Role = role;
  orders.TargetId = target;
  return orders;
}

}  // namespace ai_test
