#include "rules/ai/ai_army.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/navigation/mesh_recast.h"
#include "code_shared/navigation/move_entity.h"
#include "rules/ai/ai_knowledge_view.h"
#include "rules/ai/ai_level_services.h"
#include "rules/ai/behaviour_args.h"
#include "rules/ai/brain.h"
#include "rules/ai/player_control_ai.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/tactical_character.h"
#include "tests/rules/tactical_fixtures/ray_world.h"
#include "tests/rules/tactical_fixtures/small_catalogue.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"
#include "tools/navmesh/navmesh_fixture.h"

namespace Logic::KS {
namespace {

constexpr float kStep = 1.0f / 30.0f;
constexpr int32_t kAISide = 2;

class CCrowdAgent : public CTacticalAgent {
 public:
  explicit CCrowdAgent(CNavMoveEntity* entity) : m_entity(entity) {}
  ~CCrowdAgent() override { m_entity->Release(); }
  CMatVector3 GetPosition() const override {
    CMatVector3 p;
    return m_entity->GetPosition(p);
  }
  CMatVector3 GetVelocity() const override {
    CMatVector3 v;
    return m_entity->GetVelocity(v);
  }
  CMatVector3 GetDesiredVelocity() const override {
    CMatVector3 v;
    return m_entity->GetDesiredVelocity(v);
  }
  int32_t GetState() const override { return m_entity->GetState(); }
  int32_t GetMode() const override { return 0; }
  void SetMode(int32_t) override {}
  void SetMoveParameters(float, float) override {}
  bool FindPath(CNavPath& path) override { return m_entity->FindPath(path); }
  bool SetMoveTarget(CMatVector3& point) override { return m_entity->SetMoveTarget(point); }
  void Stop() override { m_entity->Stop(); }
  float GetDistanceToGoal() const override { return m_entity->GetDistanceToGoal(); }
  CMatVector3 GetMoveTarget() const override {
    CMatVector3 p;
    return m_entity->GetMoveTarget(p);
  }
  bool CanReach(const CMatVector3& point) const override { return m_entity->CanReach(point); }

 private:
  CNavMoveEntity* m_entity;
};

// Sees every hostile character within its range, as if with its own eyes.
class CSightKnowledge : public CAIKnowledgeView {
 public:
  CSightKnowledge(CTacticalCharacter& self, float range) : m_self(self), m_range(range) {}
  int32_t GetKindAgeCount() const override { return 0; }
  float GetKindAge(int32_t) const override { return 100.0f; }
  int32_t GetKnownPlayerCount() const override { return static_cast<int32_t>(m_known.size()); }
  const CAIKnownPlayer& GetKnownPlayer(int32_t index) const override { return m_known[static_cast<size_t>(index)]; }
  int32_t GetKnownItemCount() const override { return 0; }
  const CAIKnownItem& GetKnownItem(int32_t) const override { return m_noItem; }
  int32_t GetItemKindAlertLevel(int32_t) const override { return 1; }
  const CAIKnownPlayer* GetBestByRecency() const override { return m_known.empty() ? nullptr : &m_known[0]; }
  void Update(float, CCombat& combat) override {
    m_known.clear();
    const int32_t side = m_self.GetWorldCharacter().GetSide();
    for (const auto& [id, player] : combat.GetPlayers()) {
      const int32_t otherSide = player->GetWorldCharacter().GetSide();
      if (GetSideRelation(side, otherSide) != 2) continue;
      if ((player->GetPosition() - m_self.GetPosition()).Length() > m_range) continue;
      CAIKnownPlayer record;
      record.Id = id;
      record.Side = otherSide;
      record.Visibility = 100.0f;
      record.ObserverId = m_self.GetWorldCharacter().GetId();
      record.Position = player->GetPosition();
      m_known.push_back(record);
    }
  }
  void Absorb(CCombat&) override {}
  void NoticeCharacter(int32_t, CCombat&) override {}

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
    side = &building == &own ? ownSide : enemySide;
    hostilePresent = false;
    return true;
  }
  const CBuildingTarget* NearestHostileBuilding(int32_t groupId, const CMatVector3&, int32_t side) override {
    if (groupId != 9 || GetSideRelation(enemySide, side) != 2) return nullptr;
    return &enemy;
  }
  bool AssignPost(int32_t characterId, const CNPCGroupOrders&, CBrainAssignment& post) override {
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
    postFree = true;
  }
  bool RandomPositionNear(int32_t groupId, CMatVector3& position, float& heading) override {
    if (groupId != 1) return false;
    position = CMatVector3(85, 0, 50);
    heading = 1.0f;
    return true;
  }
  int32_t GetGroupSide(int32_t groupId) override { return groupId == 9 ? enemySide : groupId == 1 ? ownSide : 6; }
  bool HasRoutePoints(const CDefenceArea&) override { return false; }

  CBuildingTarget own{CMatVector3(90, 0, 90)};
  CBuildingTarget enemy{CMatVector3(150, 0, 30)};
  int32_t ownSide = kAISide;
  int32_t enemySide = 0;
  CMatVector3 postPosition{60, 0, 40};
  bool postFree = true;
  int32_t postHolder = -1;
  std::vector<int32_t> released;
  float sightRange = 60.0f;
};

// Stands in for the routine and movement behaviours, which this library
// does not build: returning to the post and tactical moves become plain
// walks; attacks are the game's own.
class CWalkingBehaviours : public CBehaviourSource {
 public:
  CBehaviour Make(BehaviourFn function, int32_t priority, CBrainInfo& info, const void* argument) override {
    CBehaviour behaviour = info.MakeBehaviour(GetBehaviourIdOf(function));
    const CMatVector3 at = info.Control->GetPlayer().GetPosition();
    const auto walkTo = [&](const CMatVector3& goal) {
      if ((goal - at).Length() > 3.0f) behaviour.Commands.push_back(CPlayerCommand::MakeGoto(goal, 0, 1.5f));
    };
    switch (function) {
      case BehaviourFn::kReturnToPost:
        walkTo(info.Assignment.GuardPosition);
        return behaviour;
      case BehaviourFn::kTacticalMove:
        walkTo(static_cast<const TacticalMoveArgs*>(argument)->Target);
        return behaviour;
      default:
        return GetStandardBehaviours().Make(function, priority, info, argument);
    }
  }
  bool AdvanceWaypoint(CBrainInfo&) override { return false; }
  bool IsRouteFinished(CBrainInfo&) override { return false; }
};

class AISquad : public ::testing::Test {
 protected:
  void SetUp() override {
    mesh = LoadNavTacticalFixture();
    ASSERT_NE(mesh, nullptr);
    crowd.reset(mesh->CreateMoveEntities());
    world = std::make_unique<tactical_fixtures::CTacticalWorld>(mesh.get());
    army = std::make_unique<CAIArmy>(controller, "data\\", files);
    army->SetServices(&services);
    controller.SetUpLevel(world->bounds);
  }

  CTacticalCharacter& Add(int32_t id, int32_t side, const CMatVector3& at) {
    world->definitions.push_back(std::make_unique<CCharacterDefinition>("body" + std::to_string(id), side));
    characters.push_back(std::make_unique<CWorldCharacter>(id, *world->definitions.back(), world->catalogue, nullptr,
                                                           world->random, nullptr));
    characters.back()->SetSide(side);
    characters.back()->GetInventory().AddNewItem(tactical_fixtures::kRifle, true);
    CNavMoveEntity* entity = crowd->CreateEntity(side == 0 ? 0 : 1, at);
    EXPECT_NE(entity, nullptr);
    entity->SetMaxSpeed(30.0f);
    entity->SetMaxAcceleration(100.0f);
    auto player = std::make_unique<CTacticalCharacter>(at, 0.0f, *world->combat, std::make_unique<CCrowdAgent>(entity),
                                                       *characters.back(), &rays, nullptr);
    CTacticalCharacter& stored = *player;
    world->combat->AddPlayer(std::move(player), side == 0 ? 9 : 1);
    return stored;
  }

  void Step() {
    army->Update(kStep, *world->combat);
    crowd->Update(kStep);
    world->combat->Update(kStep, true);
  }

  class CNoFiles : public CCatalogueFileSource {
   public:
    bool ReadWholeFile(const std::string&, std::string&) const override { return false; }
  };

  // Declared first so that they outlive the combat's characters.
  std::unique_ptr<CNavMeshRECAST> mesh;
  std::unique_ptr<CNavMoveEntities> crowd;
  std::vector<std::unique_ptr<CWorldCharacter>> characters;
  tactical_fixtures::CRayWorld rays;
  std::unique_ptr<tactical_fixtures::CTacticalWorld> world;
  CNoFiles files;
  CSquadServices services;
  CAIArmyController controller;
  std::unique_ptr<CAIArmy> army;
};

CNPCGroupOrders Orders(int32_t role, int32_t target) {
  CNPCGroupOrders orders;
  orders.Role = role;
  orders.TargetId = target;
  return orders;
}

TEST_F(AISquad, assigns_brains_by_role_and_post) {
  CTacticalCharacter& defender = Add(11, kAISide, {30, 0, 20});
  CTacticalCharacter& attacker = Add(12, kAISide, {20, 0, 20});
  CTacticalCharacter& homeless = Add(13, kAISide, {40, 0, 20});
  ASSERT_TRUE(army->AddControl(defender, *world->combat, Orders(Role::kBuildingDefender, 1), CBrainAssignment()));
  ASSERT_TRUE(army->AddControl(attacker, *world->combat, Orders(Role::kAttacker, 9), CBrainAssignment()));
  ASSERT_TRUE(army->AddControl(homeless, *world->combat, Orders(Role::kBuildingDefender, 1), CBrainAssignment()));
  const CBrainInfo& posted = army->GetControl(11)->GetBrain()->GetInfo();
  EXPECT_EQ(posted.Orders.Role, Role::kBuildingDefender);
  EXPECT_EQ(posted.Assignment.Building, &services.own);
  EXPECT_EQ(posted.Assignment.GuardPosition, services.postPosition);
  EXPECT_EQ(army->GetControl(12)->GetBrain()->GetInfo().Assignment.Building, &services.enemy);
  // No post left: self defence near a building of its group.
  const CBrainInfo& homelessInfo = army->GetControl(13)->GetBrain()->GetInfo();
  EXPECT_EQ(homelessInfo.Orders.Role, Role::kSelfDefender);
  EXPECT_EQ(homelessInfo.Assignment.GuardPosition, CMatVector3(85, 0, 50));
  EXPECT_TRUE(army->GetControl(11)->GetAppendMode());
  EXPECT_EQ(army->GetControl(99), nullptr);

  // A post 150 from its building keeps a building defender; 150.1 makes an
  // area defender. Giving new orders returns the old post.
  struct Case {
    float distance;
    int32_t role;
  };
  for (const Case& entry : {Case{150.0f, Role::kBuildingDefender}, Case{150.1f, Role::kAreaDefender}}) {
    CBrainAssignment post;
    post.Slot = 2;
    post.Building = &services.own;
    post.GuardPosition = services.own.GetPosition() + CMatVector3(0, 0, -entry.distance);
    army->AssignBrain(*army->GetControl(11), Orders(Role::kBuildingDefender, 1), post);
    EXPECT_EQ(army->GetControl(11)->GetBrain()->GetInfo().Orders.Role, entry.role);
  }
  EXPECT_EQ(services.released, (std::vector<int32_t>{11, 11}));
  // Role 8 gets no brain; the old one stays rather than a null one.
  army->AssignBrain(*army->GetControl(13), Orders(8, 1), CBrainAssignment());
  EXPECT_EQ(army->GetControl(13)->GetBrain()->GetInfo().Orders.Role, Role::kSelfDefender);
}

TEST_F(AISquad, re_plans_attackers_whose_target_changed_hands) {
  CTacticalCharacter& attacker = Add(12, kAISide, {20, 0, 20});
  CTacticalCharacter& downed = Add(14, kAISide, {25, 0, 20});
  ASSERT_TRUE(army->AddControl(attacker, *world->combat, Orders(Role::kAttacker, 9), CBrainAssignment()));
  ASSERT_TRUE(army->AddControl(downed, *world->combat, Orders(Role::kAttacker, 9), CBrainAssignment()));
  downed.SetState(4);
  const CBrain* before = army->GetControl(12)->GetBrain();
  army->ReassignBrains(*world->combat);
  EXPECT_EQ(army->GetControl(12)->GetBrain(), before);
  // The whole attacked group turns friendly: the attackers defend and ask
  // for a post.
  services.enemySide = kAISide;
  army->ReassignBrains(*world->combat);
  const CBrainInfo& info = army->GetControl(12)->GetBrain()->GetInfo();
  EXPECT_EQ(info.Orders.Role, Role::kBuildingDefender);
  EXPECT_EQ(services.postHolder, 12);
}

TEST_F(AISquad, takes_its_posts_and_attacks_a_visible_enemy) {
  CTacticalCharacter& defender = Add(11, kAISide, {30, 0, 20});
  CTacticalCharacter& attacker = Add(12, kAISide, {20, 0, 20});
  CTacticalCharacter& enemy = Add(1, 0, {130, 0, 30});
  ASSERT_TRUE(army->AddControl(defender, *world->combat, Orders(Role::kBuildingDefender, 1), CBrainAssignment()));
  ASSERT_TRUE(army->AddControl(attacker, *world->combat, Orders(Role::kAttacker, 9), CBrainAssignment()));
  CWalkingBehaviours walking;
  army->GetControl(11)->GetBrain()->SetBehaviourSource(&walking);
  army->GetControl(12)->GetBrain()->SetBehaviourSource(&walking);

  bool attacked = false;
  for (int32_t frame = 0; frame < 30 * 20 && !attacked; ++frame) {
    Step();
    const CPlayerCommand& current = army->GetControl(12)->GetCurrentCommand();
    attacked = current.GetKind() == CommandKind::kAttackPlayer && current.GetIntParam(0) == 1;
  }
  EXPECT_TRUE(attacked);
  EXPECT_LT((defender.GetPosition() - services.postPosition).Length(), 3.0f);
  EXPECT_EQ(defender.GetAlertState(), 1);
  EXPECT_EQ(attacker.GetAlertState(), 8);
  EXPECT_LT((attacker.GetPosition() - enemy.GetPosition()).Length(), 60.0f);
}

}  // namespace
}  // namespace Logic::KS

namespace Logic::KS {
namespace {

TEST(ThinkTimer, fires_at_least_every_three_tenths_and_clamps_long_waits_to_ten_seconds) {
  CBaseRandom random(4);
  CThinkTimer timer;
  // Slowness 0: every 0.3 s after an immediate first think.
  EXPECT_TRUE(timer.Advance(0.01f, 0.0f, random));
  EXPECT_FLOAT_EQ(timer.Interval, 0.3f);
  EXPECT_FALSE(timer.Advance(0.29f, 0.0f, random));
  EXPECT_TRUE(timer.Advance(0.02f, 0.0f, random));
  EXPECT_FLOAT_EQ(timer.LastInterval, 0.3f);
  // A long wait counts down from 10 at most.
  timer.Remaining = 50.0f;
  EXPECT_FALSE(timer.Advance(9.9f, 2.0f, random));
  EXPECT_TRUE(timer.Advance(0.2f, 2.0f, random));
  EXPECT_GE(timer.Interval, 0.3f);
  EXPECT_LT(timer.Interval, 2.3f);
  EXPECT_EQ(timer.Remaining, timer.Interval);
}

TEST_F(AISquad, a_control_gives_its_first_behaviour_and_works_off_reveal_orders) {
  CTacticalCharacter& full = Add(11, kAISide, {30, 0, 20});
  CTacticalCharacter& empty = Add(12, kAISide, {40, 0, 20});
  Add(20, kAISide, {50, 0, 20});
  // The first loads a full magazine; the second's stays empty.
  CWorldCharacterInventory& inventory = characters[0]->GetInventory();
  inventory.AddNewItem(tactical_fixtures::kAmmo9, false);
  ASSERT_TRUE(inventory.Reload());
  ASSERT_FALSE(inventory.IsMagazineBelow(0.999f));
  CNPCGroupOrders orders = Orders(Role::kSelfDefender, 1);
  orders.Reveal = {{1, 0.5f}, {7, 0.0f}};
  ASSERT_TRUE(army->AddControl(full, *world->combat, orders, CBrainAssignment()));
  ASSERT_TRUE(army->AddControl(empty, *world->combat, orders, CBrainAssignment()));
  CPlayerControlAI& loaded = *army->GetControl(11);
  CPlayerControlAI& reloading = *army->GetControl(12);
  EXPECT_EQ(loaded.GetBrain()->GetInfo().Current.BehaviourId, BehaviourId::kNone);
  const CBehaviour& reload = reloading.GetBrain()->GetInfo().Current;
  ASSERT_EQ(reload.BehaviourId, BehaviourId::kReload);
  EXPECT_EQ(reload.Priority, 5);
  ASSERT_EQ(reload.Commands.size(), 2u);
  EXPECT_EQ(reload.Commands[0].GetKind(), CommandKind::kWait);
  EXPECT_LT(reload.Commands[0].GetFloatParam(0), 1.0f);
  EXPECT_EQ(reload.Commands[1].GetKind(), CommandKind::kReload);

  // The entry of no time goes at once; the other lasts its half second.
  Step();
  EXPECT_EQ(loaded.GetBrain()->GetInfo().Orders.Reveal.size(), 1u);
  for (int32_t frame = 0; frame < 20; ++frame) Step();
  EXPECT_TRUE(loaded.GetBrain()->GetInfo().Orders.Reveal.empty());
}

TEST_F(AISquad, a_control_without_a_brain_only_runs_its_queue) {
  CTacticalCharacter& named = Add(11, kAISide, {30, 0, 20});
  ASSERT_TRUE(army->AddControl(named, *world->combat, Orders(8, 1), CBrainAssignment()));
  CPlayerControlAI& control = *army->GetControl(11);
  EXPECT_EQ(control.GetBrain(), nullptr);
  ASSERT_TRUE(control.QueueGoto({60, 0, 20}, 0, 1.5f));
  for (int32_t frame = 0; frame < 30 * 3; ++frame) Step();
  EXPECT_LT((named.GetPosition() - CMatVector3(60, 0, 20)).Length(), 3.0f);
  EXPECT_EQ(named.GetAlertState(), 1);
}

}  // namespace
}  // namespace Logic::KS
