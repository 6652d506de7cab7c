#pragma once

// A combat with ray-world walls, a recording statistics service and the
// services the fight's items use, plus tactical characters to hurt.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/random.h"
#include "code_shared/navigation/path.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/combat_item_layout.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/ordnance_item.h"
#include "rules/tactical/tactical_character.h"
#include "tests/rules/campaign/world_character_fixture.h"
#include "tests/rules/tactical_fixtures/ray_world.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"

namespace tactical_test {

using world_character_fixture::CRecordingNetwork;

// Bodies whose velocity the test scripts; they stay where they were made.
class CScriptedBody : public Logic::KS::CCombatPhysicsActor {
 public:
  // Takes over the position and keeps the identity rotation.
  explicit CScriptedBody(const CMatVector3& at) { pose.position = at; }
  // Keeps the last force alone and does not add up several calls; torque and velocity are replaced
  // in the same way.
  void AddForce(const CMatVector3& value) override { force = value; }
  void AddTorque(const CMatVector3& value) override { torque = value; }
  void SetLinearVelocity(const CMatVector3& value) override { velocity = value; }
  CMatVector3 GetLinearVelocity() const override { return velocity; }
  CMatTransform GetPose() const override { return pose; }
  // Sets a flag instead of deleting, because CScriptedPhysics owns the body and a test may still
  // want to look at it afterwards.
  void Release() override { released = true; }
  CMatTransform pose = kMatIdentityTransform;
  CMatVector3 velocity;
  CMatVector3 force;
  CMatVector3 torque;
  bool released = false;
};

// Hands out raw pointers but keeps ownership in its two vectors. Because the entries are
// unique_ptrs, earlier layouts and bodies keep their addresses when a vector grows.
class CScriptedPhysics : public Logic::KS::CCombatPhysics {
 public:
  class CLayout : public Logic::KS::CCombatPhysicsLayout {
   public:
    void AddSphere(Logic::KS::CCombatPhysicsMaterial*, float, const CMatTransform&) override {}
    void AddCapsule(Logic::KS::CCombatPhysicsMaterial*, float, float, const CMatTransform&) override {}
    void SetMass(float) override {}
    void Release() override {}
  };
  Logic::KS::CCombatPhysicsLayout* CreateActorLayout(const char*, bool, int32_t, int32_t) override {
    layouts.push_back(std::make_unique<CLayout>());
    return layouts.back().get();
  }
  // Null is enough here, since the layout's shape calls ignore the material they are given.
  Logic::KS::CCombatPhysicsMaterial* GetMaterial(const char*) override { return nullptr; }
  // Uses the position of the requested pose and drops its rotation. The newest body is at the back
  // of the list, where a test can reach it.
  Logic::KS::CCombatPhysicsActor* CreateActor(Logic::KS::CCombatPhysicsLayout*, const CMatTransform& at) override {
    bodies.push_back(std::make_unique<CScriptedBody>(at.position));
    return bodies.back().get();
  }
  std::vector<std::unique_ptr<CLayout>> layouts;
  std::vector<std::unique_ptr<CScriptedBody>> bodies;
};

// An agent that stands where it was put and can reach anything.
class CStandingAgent : public Logic::KS::CTacticalAgent {
 public:
  explicit CStandingAgent(const CMatVector3& at) : m_at(at) {}
  CMatVector3 GetPosition() const override { return m_at; }
  CMatVector3 GetVelocity() const override { return CMatVector3(); }
  CMatVector3 GetDesiredVelocity() const override { return CMatVector3(); }
  int32_t GetState() const override { return 0; }
  int32_t GetMode() const override { return 0; }
  void SetMode(int32_t) override {}
  void SetMoveParameters(float, float) override {}
  // The straight line between the path's ends.
  bool FindPath(CNavPath& path) override { return path.GetPoints().size() >= 2; }
  // Accepts the target without changing it or moving, so GetPosition keeps giving the starting
  // point.
  bool SetMoveTarget(CMatVector3&) override { return true; }
  void Stop() override {}
  float GetDistanceToGoal() const override { return 0.0f; }
  CMatVector3 GetMoveTarget() const override { return m_at; }
  bool CanReach(const CMatVector3&) const override { return true; }

 private:
  CMatVector3 m_at;
};

// Item numbers of the records the tests register.
enum : int16_t {
  kFrag = 60,
  kStun = 61,
  kMineItem = 62,
  kTimedCharge = 63,
  kRemoteCharge = 64,
  kBadMine = 65,
  kDetonator = 66,
};

class OrdnanceTest : public ::testing::Test {
 protected:
  // Columns after the item number are kind, subtype, requirement, damage and radius. The bad mine
  // differs from the real one in its kind alone, 0 instead of 2, and the detonator shares kind 4
  // with the two charges but has neither damage nor radius.
  OrdnanceTest() : world(nullptr, &network, &physics), caster(rays, {}) {
    AddUses(kFrag, 1, 3, 0, 400, 50.0f);
    AddUses(kStun, 1, 2, 0, 0, 40.0f);
    AddUses(kMineItem, 2, 0, 7, 300, 30.0f);
    AddUses(kTimedCharge, 4, 1, 5, 500, 45.0f);
    AddUses(kRemoteCharge, 4, 2, 5, 500, 45.0f);
    AddUses(kBadMine, 0, 0, 7, 300, 30.0f);
    AddUses(kDetonator, 4, 4, 0, 0, 0.0f);
  }

  // Damage is stored as the record's efficiency and radius as its range. Each record starts with
  // one charge, whatever number of uses a character is later given.
  void AddUses(int16_t index, int32_t kind, int32_t subType, int32_t requirement, int32_t damage, float radius) {
    Logic::KS::CItemUsesData data;
    data.itemKind = kind;
    data.subType = subType;
    data.charges = 1;
    data.requirement = requirement;
    data.efficiency = damage;
    data.range = radius;
    auto record = std::make_unique<Logic::KS::CItemRecord>();
    record->InitItem(data, index, index);
    world.catalogue.RegisterItem(index, std::move(record));
  }

  // Makes a character without an agent. The returned reference belongs to the combat and must not
  // be used once the combat has dropped the character.
  Logic::KS::CTacticalCharacter& Add(int32_t id, int32_t side, const CMatVector3& at, float health = 1000.0f,
                                     std::vector<int32_t> traits = {}) {
    world.definitions.push_back(std::make_unique<Logic::KS::CCharacterDefinition>("body" + std::to_string(id), side));
    // Set before the world character is built, so that its constructor already sees the traits.
    world.definitions.back()->traits = std::move(traits);
    characters.push_back(std::make_unique<Logic::KS::CWorldCharacter>(id, *world.definitions.back(), world.catalogue,
                                                                      nullptr, world.random, nullptr));
    characters.back()->SetHealth(health);
    auto player = std::make_unique<Logic::KS::CTacticalCharacter>(at, 0.0f, *world.combat, nullptr, *characters.back(),
                                                                  &rays, nullptr);
    // Taken before the move below, which leaves the local pointer empty; the object itself stays
    // at the same address.
    Logic::KS::CTacticalCharacter& stored = *player;
    world.combat->AddPlayer(std::move(player), 0);
    return stored;
  }

  // A character on its feet with an agent that stays put, holding `uses`
  // of the item (none for -1).
  Logic::KS::CTacticalCharacter& AddStanding(int32_t id, int32_t side, const CMatVector3& at, int16_t item,
                                             int16_t uses) {
    world.definitions.push_back(std::make_unique<Logic::KS::CCharacterDefinition>("body" + std::to_string(id), side));
    characters.push_back(std::make_unique<Logic::KS::CWorldCharacter>(id, *world.definitions.back(), world.catalogue,
                                                                      nullptr, world.random, nullptr));
    if (item >= 0) {
      Logic::KS::CItemSlot slot;
      slot.SetFromCatalogue(world.catalogue, item, 1);
      // Comes after the catalogue fill, so that the requested number of uses has the last word.
      // Zero is allowed and gives an item in hand with nothing left.
      slot.usesLeft = uses;
      characters.back()->GetInventory().SetSlot(Logic::KS::CWorldCharacterInventory::kSlotHand, -1, slot);
    }
    // Built after the inventory is filled, so the item is already in hand when the tactical
    // character is created.
    auto player = std::make_unique<Logic::KS::CTacticalCharacter>(
        at, 0.0f, *world.combat, std::make_unique<CStandingAgent>(at), *characters.back(), &rays, nullptr);
    Logic::KS::CTacticalCharacter& stored = *player;
    world.combat->AddPlayer(std::move(player), 0);
    return stored;
  }

  template <class T>
  std::vector<T*> ItemsOf() const {
    std::vector<T*> found;
    for (const auto& [id, item] : world.combat->GetCombatItems()) {
      if (auto* typed = dynamic_cast<T*>(item.get())) found.push_back(typed);
    }
    return found;
  }

  // Runs separate updates of dt seconds: Step(0.1f, 30) makes thirty short ticks, not one of three
  // seconds.
  void Step(float dt, int32_t times = 1) {
    for (int32_t i = 0; i < times; ++i) world.combat->Update(dt, false);
  }

  // Declared first so that they outlive the combat's characters.
  CRecordingNetwork network;
  // Passed to the world by address, so it has to be declared before it, as does the network.
  CScriptedPhysics physics;
  std::vector<std::unique_ptr<Logic::KS::CWorldCharacter>> characters;
  tactical_fixtures::CRayWorld rays;
  tactical_fixtures::CTacticalWorld world;
  Logic::KS::CCombatRayCaster caster;
  // A fixed seed makes the draws of the item code the same on each run.
  CBaseRandom runtimeRandom{11};
  // Built from the combat, the rays, the caster and the generator, so it has to remain below them.
  Logic::KS::COrdnanceServices services{*world.combat, rays, caster, runtimeRandom};
};

}  // namespace tactical_test
