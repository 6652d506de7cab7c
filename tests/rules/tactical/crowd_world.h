#pragma once

// Tactical characters whose agents walk the crowd of the tactical test
// ground, for the actions that move them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code_shared/navigation/mesh_recast.h"
#include "code_shared/navigation/move_entity.h"
#include "engine/logic/object.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/tactical_character.h"
#include "tests/rules/tactical_fixtures/crowd_agent.h"
#include "tests/rules/tactical_fixtures/ray_world.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"
#include "tests/fixtures/navigation/navmesh_fixture.h"

namespace tactical_test {

using tactical_fixtures::CCrowdAgent;

// An unrotated level box whose first key list holds the key.
inline Logic::CObject MakeLevelBox(const CMatVector3& position, const CMatVector3& extents, uint32_t key) {
  Logic::CObject object;
  object.position = position;
  object.extents = extents;
  object.orientation.SetRow(0, CMatVector3(1, 0, 0));
  object.orientation.SetRow(1, CMatVector3(0, 1, 0));
  object.orientation.SetRow(2, CMatVector3(0, 0, 1));
  object.lists[Logic::CObject::kListDisabledEntities] = {key};
  return object;
}

class CCrowdWorld {
 public:
  CCrowdWorld() : mesh(LoadNavTacticalFixture()), crowd(mesh ? mesh->CreateMoveEntities() : nullptr) {}

  // A character whose agent runs at `speed` with acceleration 100, the
  // character's own rate while it stands still.
  // Agents of type 1 do not step on polygons marked 8 (closed doors).
  Logic::KS::CTacticalCharacter& Add(int32_t id, const CMatVector3& at, float speed = 40.0f, int32_t side = 0,
                                     int32_t type = 0) {
    world.definitions.push_back(std::make_unique<Logic::KS::CCharacterDefinition>("body" + std::to_string(id), side));
    characters.push_back(std::make_unique<Logic::KS::CWorldCharacter>(id, *world.definitions.back(), world.catalogue,
                                                                      nullptr, world.random, nullptr));
    CNavMoveEntity* entity = crowd->CreateEntity(type, at);
    EXPECT_NE(entity, nullptr);
    entity->SetMaxSpeed(speed);
    entity->SetMaxAcceleration(100.0f);
    auto agent = std::make_unique<CCrowdAgent>(entity);
    agents.push_back(agent.get());
    auto player = std::make_unique<Logic::KS::CTacticalCharacter>(at, 0.0f, *world.combat, std::move(agent),
                                                                  *characters.back(), &rays, nullptr);
    Logic::KS::CTacticalCharacter& stored = *player;
    world.combat->AddPlayer(std::move(player), 0);
    return stored;
  }

  // One frame: the crowd moves, then the characters follow their agents.
  void Step(float dt) {
    crowd->Update(dt);
    world.combat->Update(dt, false);
  }

  // Declared first so that they outlive the combat's characters.
  std::unique_ptr<CNavMeshRECAST> mesh;
  std::unique_ptr<CNavMoveEntities> crowd;
  std::vector<CCrowdAgent*> agents;
  std::vector<std::unique_ptr<Logic::KS::CWorldCharacter>> characters;
  tactical_fixtures::CRayWorld rays;
  tactical_fixtures::CTacticalWorld world{mesh.get()};
};

}  // namespace tactical_test
