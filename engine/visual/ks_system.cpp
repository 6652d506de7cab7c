#include "engine/visual/ks_system.h"

#include <cstdint>
#include <vector>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "engine/terrain/patch.h"
#include "engine/visual/groups.h"

namespace Visual::KS {

namespace {

constexpr float kBuildingThickness = 6.15f;
constexpr uint16_t kBuildingCollisionGroup = 8;

}  // namespace

void CSystem::SetUpBuildings(const CGroups* groups) {
  if (groups == nullptr) return;
  std::vector<CGroup*> buildings;
  groups->CollectByPrefix("building", buildings);
  for (CGroup* group : buildings) {
    for (PatchGround::CPatch* patch : group->GetPatches()) patch->SetThickness(kBuildingThickness, true);
  }
  for (CGroup* group : buildings) group->SetCollisionGroup(kBuildingCollisionGroup);
}

void CSystem::WriteSaveData(CBaseStreamOut& stream) const {
  const uint8_t one = 1;
  stream.Write(&one, 1);
}

void CSystem::ReadSaveData(CBaseStreamIn& stream) const {
  uint8_t ignored = 0;
  StreamReadU8(stream, ignored);
}

}  // namespace Visual::KS
