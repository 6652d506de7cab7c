/*
 * Sets up a combat in which shots can be fired and their results read back. CShotWorld owns the
 * ray world, the combat, the shot random source and the recording effects, and registers the last
 * two and its ray caster as the combat's services. A test adds characters, arms them, puts up body
 * walls, fires, and then compares the effects log or the kinds of the queued events.
 */
#pragma once

// Armed tactical characters in a ray world whose bodies are boxes of the
// character group, with recording missiles, impacts and vehicle damage.
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/random.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/character_event_queue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/combat_services.h"
#include "rules/tactical/shot_effects.h"
#include "rules/tactical/tactical_character.h"
#include "tests/rules/tactical_fixtures/ray_world.h"
#include "tests/rules/tactical_fixtures/small_catalogue.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"

namespace tactical_test {

// Reduces the queue to its kinds in queue order, so that a test can compare a whole sequence with
// one expectation.
inline std::vector<int32_t> EventKinds(const Logic::KS::CCharacterEventQueue& events) {
  std::vector<int32_t> kinds;
  for (const auto& event : events.GetEvents()) kinds.push_back(event->kind);
  return kinds;
}

// Carries nothing out: each call leaves one line of text, so a test sees the order of the effects
// along with their arguments. A damaged vehicle in particular is logged but not changed.
class CRecordingEffects : public Logic::KS::CShotEffects {
 public:
  void CreateMissile(Logic::KS::CCombat&, int32_t side, int32_t shooterId, const CMatVector3& from,
                     const CMatVector3& towards) override {
    log.push_back("missile " + std::to_string(side) + " " + std::to_string(shooterId));
    // The points are kept beside the log as vectors, and a later missile overwrites those of an
    // earlier one.
    missileFrom = from;
    missileTowards = towards;
  }
  void CreateBulletImpact(Logic::KS::CCombat&, int32_t, int32_t shooterId, bool silenced, const CMatVector3&,
                          int32_t surface, const CMatVector3&) override {
    // A silenced shot of shooter 1 on surface 3 reads "impact 1 3 quiet"; the same shot unsilenced
    // reads "impact 1 3".
    log.push_back("impact " + std::to_string(shooterId) + " " + std::to_string(surface) + (silenced ? " quiet" : ""));
  }
  void DamageVehicle(Logic::KS::CCombat&, Logic::KS::CVehicle&, int32_t damage, int32_t attackerId,
                     int32_t kind) override {
    log.push_back("vehicle " + std::to_string(damage) + " " + std::to_string(attackerId) + " " + std::to_string(kind));
  }
  std::vector<std::string> log;
  CMatVector3 missileFrom;
  CMatVector3 missileTowards;
};

// A rifle that holds its aim (stance factors 1) and fires bursts of 3 or
// automatic runs of 5 at 600 rounds a minute.
inline constexpr int16_t kSteadyRifle = 60;

// Puts the steady rifle, of the given best range, into the catalogue.
inline void AddSteadyRifle(Logic::KS::CCatalogue& catalogue, float bestRange) {
  Logic::KS::CItemWeaponData data;
  data.weaponClass = 1;
  data.gunType = 2;
  data.calibre = 9;
  data.quality = 100;
  data.damage = 30;
  data.burst = 3;
  data.automatic = 5;
  // At this rate rounds are 0.1 seconds apart, so a burst of 3 spans 0.2 seconds from first to
  // last.
  data.rpm = 600;
  data.clipSize = 30;
  data.bestRange = bestRange;
  data.spread = 0.0f;
  for (float& factor : data.stanceFactor) factor = 1.0f;
  auto record = std::make_unique<Logic::KS::CItemRecord>();
  record->InitWeapon(data, kSteadyRifle, kSteadyRifle);
  tactical_fixtures::RegisterRecord(catalogue, std::move(record), 1000, 3000);
}

class CShotWorld {
 public:
  // rays is declared before caster and so is already built when the caster receives it. A fixed
  // default seed makes the shots repeat from run to run.
  explicit CShotWorld(uint32_t shotSeed = 5) : caster(rays, {}), shotRandom(shotSeed) {
    AddSteadyRifle(world.catalogue, 50.0f);
    services.rays = &caster;
    services.shotRandom = &shotRandom;
    services.shotEffects = &effects;
    Logic::KS::SetCombatServices(*world.combat, &services);
  }
  // Members are destroyed in reverse order, so services goes before world. Without this reset the
  // combat would be torn down while still registered with destroyed services.
  ~CShotWorld() { Logic::KS::SetCombatServices(*world.combat, nullptr); }
  // The services point at members of this very object, so a copy would go on using the caster,
  // random source and effects of its source.
  CShotWorld(const CShotWorld&) = delete;
  CShotWorld& operator=(const CShotWorld&) = delete;

  Logic::KS::CTacticalCharacter& Add(int32_t id, int32_t side, const CMatVector3& at, float heading = 0.0f) {
    world.definitions.push_back(std::make_unique<Logic::KS::CCharacterDefinition>("body" + std::to_string(id), side));
    characters.push_back(std::make_unique<Logic::KS::CWorldCharacter>(id, *world.definitions.back(), world.catalogue,
                                                                      nullptr, world.random, nullptr));
    // A known starting health lets a test read the damage as the difference from 100.
    characters.back()->SetHealth(100.0f);
    auto player = std::make_unique<Logic::KS::CTacticalCharacter>(at, heading, *world.combat, nullptr,
                                                                  *characters.back(), &rays, nullptr);
    // Taken before the move below, which leaves the local pointer empty.
    Logic::KS::CTacticalCharacter& stored = *player;
    world.combat->AddPlayer(std::move(player), 0);
    return stored;
  }

  // The weapon in hand with `rounds` of the ammunition loaded.
  void Arm(Logic::KS::CTacticalCharacter& character, int16_t weapon, int16_t ammunition, int16_t rounds) {
    Logic::KS::CWorldCharacterInventory& inventory = character.GetWorldCharacter().GetInventory();
    Logic::KS::CItemSlot slot;
    slot.SetFromCatalogue(world.catalogue, weapon, 1);
    inventory.SetSlot(Logic::KS::CWorldCharacterInventory::kSlotWeapon, -1, slot);
    Logic::KS::CItemSlot loaded;
    loaded.SetFromCatalogue(world.catalogue, ammunition, rounds);
    // Sets the amount outright, so that the slot holds exactly the rounds asked for.
    loaded.amount = rounds;
    inventory.SetSlot(Logic::KS::CWorldCharacterInventory::kSlotAmmunition, -1, loaded);
    // Comes last because the held kind has to be that of the weapon just placed in the slot.
    character.SetArmament(character.GetHeldWeaponKind());
  }

  // A wall of the character's body zone across the x axis at x, as wide as
  // any spread.
  void AddBodyWall(int32_t id, uint32_t zone, float x) {
    tactical_fixtures::CRayWorld::CShape& wall =
        rays.AddBox(CMatVector3(x, -100.0f, -100.0f), CMatVector3(x + 2.0f, 100.0f, 100.0f),
                    tactical_fixtures::CRayWorld::kGroupCharacter);
    // The low 24 bits hold the id and the top byte the body zone: id 2 with zone 1 gives
    // 0x01000002. A negative id, or one of 1 << 24 and above, would spill into the zone.
    wall.ownerWord = static_cast<uint32_t>(id) | (zone << 24);
    wall.isStatic = false;
  }

  // Declared before the world so that they outlive the combat's characters.
  std::vector<std::unique_ptr<Logic::KS::CWorldCharacter>> characters;
  tactical_fixtures::CRayWorld rays;
  tactical_fixtures::CTacticalWorld world;
  Logic::KS::CCombatRayCaster caster;
  // Separate from world.random, which the characters are given, so that each source can be seeded
  // and drawn from by itself.
  CBaseRandom shotRandom;
  CRecordingEffects effects;
  Logic::KS::CCombatServices services;
};

}  // namespace tactical_test
