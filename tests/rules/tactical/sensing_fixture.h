#pragma once

// Tactical characters with senses: a ray world their lines of sight are
// cast in, in a combat with recording companions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rules/campaign/character_definition.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/tactical_character.h"
#include "tests/rules/tactical_fixtures/ray_world.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"

namespace tactical_test {

class SensingTest : public ::testing::Test {
 protected:
  Logic::KS::CTacticalCharacter& Add(int32_t id, int32_t side, const CMatVector3& at, float heading) {
    world.definitions.push_back(std::make_unique<Logic::KS::CCharacterDefinition>("s" + std::to_string(id), side));
    characters.push_back(std::make_unique<Logic::KS::CWorldCharacter>(id, *world.definitions.back(), world.catalogue,
                                                                      nullptr, world.random, nullptr));
    auto player = std::make_unique<Logic::KS::CTacticalCharacter>(at, heading, *world.combat, nullptr,
                                                                  *characters.back(), &rays, nullptr);
    player->SetSenses(&caster, nullptr);
    Logic::KS::CTacticalCharacter& stored = *player;
    world.combat->AddPlayer(std::move(player), 0);
    return stored;
  }

  // Declared first so that they outlive the combat's characters.
  std::vector<std::unique_ptr<Logic::KS::CWorldCharacter>> characters;
  tactical_fixtures::CRayWorld rays;
  Logic::KS::CCombatRayCaster caster{rays, {}};
  tactical_fixtures::CTacticalWorld world;
};

}  // namespace tactical_test
