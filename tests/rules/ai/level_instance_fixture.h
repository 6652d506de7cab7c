#pragma once

// A running level on the tactical test ground inside the demo campaign's
// world: the logic level made by the kit's writer (a door in the doorway, a
// container, a seed, a post, the building and a target dummy), an empty ".ngrid" among the
// files, the recast mesh and its crowd, ray-world walls and scripted
// physics. Shared by the level tests and the level-state fuzz target.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/random.h"
#include "code_shared/navigation/mesh_recast.h"
#include "code_shared/navigation/move_entity.h"
#include "engine/logic/level.h"
#include "rules/ai/brain_info.h"
#include "rules/ai/combat_lights.h"
#include "rules/ai/level_instance.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "tests/rules/ai/level_start_fixture.h"
#include "tests/rules/campaign/campaign_fixture.h"
#include "tests/rules/tactical_fixtures/small_catalogue.h"
#include "tools/navmesh/navmesh_fixture.h"
#include "tools/ngrid/ngrid_writer.h"

namespace level_instance_test {

using level_start_test::MakeObject;

inline constexpr const char* kLevelFile = "Dry_Hills.lvl";

// Characters' gaits are recomputed by their first update, so a load
// discards them; they are copied over before two saves are compared.
// Returns the number of character records found.
inline int32_t CopyGaits(const std::vector<uint8_t>& from, std::vector<uint8_t>& to) {
  int32_t records = 0;
  for (size_t at = 0; at + 22 <= from.size() && at + 22 <= to.size(); ++at) {
    if (from[at] == 'y' && from[at + 1] == 'l' && from[at + 2] == 'p' && from[at + 3] == 'c') {
      std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(at + 18), 4,
                  to.begin() + static_cast<std::ptrdiff_t>(at + 18));
      ++records;
    }
  }
  return records;
}

class CLevelWorld {
 public:
  CLevelWorld() {
    tactical_fixtures::FillSmallCatalogue(campaign.catalogue);
    std::vector<uint8_t> grid;
    Kit::WriteNGrid({}, grid);
    campaign.files.PutPlain("data\\levels\\Dry_Hills.ngrid", std::string(grid.begin(), grid.end()));
    rays.AddWall(61, 61, 119, 61, 30);
    level.Load({
        MakeObject(1, "1", 6, 0, {84, 0, 59}, {6, 15, 1}),
        MakeObject(2, "4", 8, 0, {100, 0, 100}),
        MakeObject(3, "seed", 2, 1, {50, 0, 50}),
        MakeObject(4, "post", 2, 0, {90, 0, 80}),
        MakeObject(5, "house", 7, 0, {61, 0, 61}, {29, 15, 29}),
        MakeObject(6, "dummy", 6, 3, {150, 0, 150}, {2, 2, 4}),
    });
    level.level.bounds = CMatBoundingBox(CMatVector3(0, -10, 0), CMatVector3(200, 40, 200));
    mesh = LoadNavTacticalFixture();
    if (mesh) crowd.reset(mesh->CreateMoveEntities());
    weights.fill(1.0f);
  }

  Logic::KS::CLevelEnvironment Environment(std::string levelFile = kLevelFile) {
    Logic::KS::CLevelEnvironment environment;
    environment.dataPath = "data\\";
    environment.levelFile = std::move(levelFile);
    environment.level = &level.level;
    environment.navMesh = mesh.get();
    environment.crowd = crowd.get();
    environment.world = campaign.world.get();
    environment.catalogue = &campaign.catalogue;
    environment.files = &campaign.files;
    environment.random = &campaign.random;
    environment.runtimeRandom = &runtimeRandom;
    environment.stimulusWeights = weights;
    environment.rays = &rays;
    environment.physics = &physics;
    environment.prepareCharacter = [this](const std::string& name, int32_t side, Logic::KS::CPlacementRole& role) {
      return campaign.world->GetOrCreateCharacter(name, side, role.kind == 5);
    };
    return environment;
  }

  // `setUp` false leaves setting the level up to a load.
  std::unique_ptr<Logic::KS::CSystemLevelInstance> Start(std::string* error = nullptr, bool setUp = true) {
    std::string reason;
    auto instance = Logic::KS::CSystemLevelInstance::Create(Environment(), reason);
    if (error != nullptr) *error = reason;
    if (!instance) return instance;
    instance->GetLights().Ambient = 1.0f;
    if (setUp) instance->SetUpLevel();
    return instance;
  }

  // Two mercenaries and three soldiers: a building defender, an attacker of
  // the group of location 1, a self-defender.
  void Populate(Logic::KS::CSystemLevelInstance& instance) {
    using Logic::KS::CBrainAssignment;
    using Logic::KS::CNPCGroupOrders;
    const auto at = [](float x, float z, float heading = 0.0f) {
      CBrainAssignment assignment;
      assignment.GuardPosition = CMatVector3(x, 0, z);
      assignment.GuardHeading = heading;
      return assignment;
    };
    CNPCGroupOrders player;
    player.Role = 8;
    for (const auto& [name, x] : std::vector<std::pair<std::string, float>>{{"Brann Tolle", 40}, {"Ilse Varga", 50}}) {
      instance.CreateCombatPlayer(name, 0, player, at(x, 20));
    }
    const std::vector<std::pair<std::string, int32_t>> soldiers = {
        {"Hill Raider", 1}, {"Hill Gunner", 0}, {"Hill Veteran", 3}};
    float x = 70.0f;
    for (const auto& [name, role] : soldiers) {
      CNPCGroupOrders orders;
      orders.Role = role;
      orders.TargetId = 1;
      instance.CreateCombatPlayer(name, 2, orders, at(x, 40, 1.5f));
      x += 15.0f;
    }
    for (const auto& [id, player] : instance.GetCombat()->GetPlayers()) {
      player->GetWorldCharacter().GetInventory().AddNewItem(tactical_fixtures::kRifle, true);
    }
    // As the start does once everyone stands.
    instance.GetControls().RebuildSquads();
  }

  std::vector<uint8_t> Save(Logic::KS::CSystemLevelInstance& instance) {
    CBaseMemoryStreamOut out;
    if (!instance.SaveLevel(out)) return {};
    return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  }

  CampaignFixture::CDemoCampaign campaign;
  level_start_test::CSyntheticLevel level;
  tactical_fixtures::CRayWorld rays;
  tactical_test::CScriptedPhysics physics;
  CBaseRandom runtimeRandom{3};
  std::array<float, 8> weights{};
  std::unique_ptr<CNavMeshRECAST> mesh;
  std::unique_ptr<CNavMoveEntities> crowd;
};

}  // namespace level_instance_test
