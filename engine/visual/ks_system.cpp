/*
 * Adds a terrain to the base visual system and prepares a level's buildings. The constructor makes
 * the terrain and a section reader bound to it, and lends that reader to the base system; the
 * destructor unloads the level before it withdraws the reader. SetUpBuildings picks the groups
 * whose names begin with "building", gives their patches a thickness and puts their physics actors
 * in one collision group.
 */
#include "engine/visual/ks_system.h"

#include <cstdint>
#include <vector>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/physics/actor.h"
#include "engine/terrain/main.h"
#include "engine/terrain/patch.h"
#include "engine/terrain/world.h"
#include "engine/visual/entity.h"
#include "engine/visual/groups.h"
#include "engine/visual/level.h"
#include "engine/visual/physic.h"
#include "engine/visual/terrain_section_reader.h"

namespace Visual::KS {

namespace {

constexpr float kBuildingThickness = 6.15f;
constexpr uint16_t kBuildingCollisionGroup = 8;

// The terrain's defaults: layer textures, the ground's user value, the
// distance between height samples, the height of the largest sample and
// the atlas budget.
constexpr float kCellSize = 5.0f;
constexpr float kHeightRange = 819.175f;

// The patches a group's record lists, as the terrain knows them.
std::vector<PatchGround::CPatch*> GroupPatches(const CGroups& groups, size_t index,
                                               const PatchGround::CWorld* terrain) {
  std::vector<PatchGround::CPatch*> patches;
  // The index is a group's position applied to the records, which works because CGroups::Resolve
  // makes one group per record in the same order.
  if (terrain == nullptr || index >= groups.GetRecords().size()) return patches;
  for (uint32_t id : groups.GetRecords()[index]->patchIds) {
    if (PatchGround::CPatch* patch = terrain->FindPatch(id)) patches.push_back(patch);
  }
  return patches;
}

}  // namespace

CSystem::CSystem(const std::string& dataRoot, bool keepTemplates)
    : Visual::CSystem(dataRoot, keepTemplates),
      m_terrain(std::make_unique<PatchGround::CMain>(GetMeshGrids(), "terrain_test_color", "terrain_test_normal",
                                                     "terrain_test_mask", 1, kCellSize, kHeightRange,
                                                     PatchGround::CCacheBudget(20, 25))),
      m_terrainReader(std::make_unique<CTerrainSectionReader>(*m_terrain)) {
  // The other sections read as the base system's reader reads them.
  m_terrainReader->SetWater(&GetWaterTemplates(), GetMeshGrids());
  SetLevelSectionReader(m_terrainReader.get());
}

CSystem::~CSystem() {
  // The level's terrain marker unloads the terrain, which has to exist then.
  UnloadLevel();
  // The base destructor runs after this class's members are gone, so it must not find the reader
  // still set.
  SetLevelSectionReader(nullptr);
}

void CSystem::SetUpBuildings() {
  const CLevel* level = GetLevel();
  // The groups must be resolved by now: before CGroups::Resolve has run, the group list is empty
  // and nothing is set up.
  if (level == nullptr || level->GetGroups() == nullptr) return;
  SetUpBuildings(*level->GetGroups(), m_terrain->GetWorld());
}

void CSystem::SetUpBuildings(const CGroups& groups, const PatchGround::CWorld* terrain) {
  const auto& all = groups.GetGroups();
  std::vector<size_t> buildings;
  std::vector<CGroup*> found;
  groups.CollectByPrefix("building", found);
  for (CGroup* group : found) {
    // Turns each found group back into its position, which GroupPatches needs: matches at 0 and 3
    // give buildings {0, 3}.
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i].get() == group) buildings.push_back(i);
    }
  }
  for (size_t i : buildings) {
    for (PatchGround::CPatch* patch : GroupPatches(groups, i, terrain)) patch->SetThickness(kBuildingThickness, true);
  }
  // A second pass, so each actor is fetched only after all the thicknesses are set. Members
  // without an actor are skipped.
  for (size_t i : buildings) {
    for (CStaticEntity* entity : all[i]->GetEntities()) {
      CPhysic* physic = entity->GetPhysic();
      if (physic != nullptr && physic->GetActor() != nullptr) physic->GetActor()->SetGroup(kBuildingCollisionGroup);
    }
    for (PatchGround::CPatch* patch : GroupPatches(groups, i, terrain)) {
      if (CPskActor* actor = patch->GetActor()) actor->SetGroup(kBuildingCollisionGroup);
    }
  }
}

void CSystem::WriteSaveData(CBaseStreamOut& stream) const {
  const uint8_t one = 1;
  stream.Write(&one, 1);
}

void CSystem::ReadSaveData(CBaseStreamIn& stream) const {
  // Takes the one byte that WriteSaveData puts out, whatever its value, so that a following read
  // starts after it.
  uint8_t ignored = 0;
  StreamReadU8(stream, ignored);
}

}  // namespace Visual::KS
