/*
 * Builds a combat on the catalogue, bounds, generator and weights of the shared tactical world.
 * Construct it, Add the characters, then read what they perceive through Knowledge() and areas,
 * which both refer to objects the combat owns.
 */
#pragma once

// A combat whose player-side knowledge and area watch are the real ones,
// with probe characters and the recording companions of the tactical tests.
#include <memory>
#include <string>

#include "rules/ai/combat_area_watch.h"
#include "rules/campaign/combat.h"
#include "rules/tactical/knowledge_human.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

namespace ai_test {

class CPerceptionWorld {
 public:
  CPerceptionWorld() {
    Logic::KS::CCombatSetup setup;
    setup.catalogue = &base.catalogue;
    setup.levelBounds = &base.bounds;
    setup.random = &base.random;
    setup.stimulusWeights = base.weights;
    setup.knowledge = std::make_unique<Logic::KS::CKnowledgeHuman>(nullptr);
    auto watch = std::make_unique<Logic::KS::CCombatAreaWatch>();
    // Taken before ownership moves on; the watch itself stays where it is, so the pointer holds as
    // long as the combat keeps it.
    areas = watch.get();
    setup.areaWatch = std::move(watch);
    combat = std::make_unique<Logic::KS::CCombat>(std::move(setup));
  }

  tactical_test::CProbePlayer& Add(int32_t id, int32_t side, const CMatVector3& at) {
    // Each definition has its own allocation, so the reference handed to the character survives
    // growth of the vector.
    base.definitions.push_back(std::make_unique<Logic::KS::CCharacterDefinition>("p" + std::to_string(id), side));
    auto character = std::make_unique<Logic::KS::CWorldCharacter>(id, *base.definitions.back(), base.catalogue, nullptr,
                                                                  base.random, nullptr);
    auto player = std::make_unique<tactical_test::CProbePlayer>(std::move(character), at);
    tactical_test::CProbePlayer& stored = *player;
    combat->AddPlayer(std::move(player), 0);
    return stored;
  }

  // The cast throws if the combat's knowledge is of another type.
  Logic::KS::CKnowledgeHuman& Knowledge() { return dynamic_cast<Logic::KS::CKnowledgeHuman&>(combat->GetKnowledge()); }

  // Declared before the combat so that it is destroyed after it: the combat was given pointers
  // into this world.
  tactical_fixtures::CTacticalWorld base;
  Logic::KS::CCombatAreaWatch* areas = nullptr;
  std::unique_ptr<Logic::KS::CCombat> combat;
};

}  // namespace ai_test
