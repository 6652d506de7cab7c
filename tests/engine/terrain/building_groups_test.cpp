// The game's visual system with the terrain: the level's terrain section
// goes to the terrain, and building groups get deep ground and collision
// group 8.
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/progress.h"
#include "code_shared/physics/actor.h"
#include "engine/terrain/main.h"
#include "engine/terrain/patch.h"
#include "engine/visual/groups.h"
#include "engine/visual/ks_system.h"
#include "engine/visual/static_entity_scene.h"
#include "engine/visual/terrain_section_reader.h"
#include "tests/engine/terrain/terrain_fixture.h"
#include "tools/visual_sections/visual_section_writer.h"

namespace terrain_test {
namespace {

using PatchGround::CPatch;
namespace VS = ::Kit::VisualSections;

// Only the name and the patch ids are set; other fields of the record keep their defaults. The id
// list is taken by value and moved in, so a braced list at the call costs no second copy.
VS::GroupRecord Record(const std::string& name, std::vector<uint32_t> patches) {
  VS::GroupRecord r;
  r.name = name;
  r.patchIds = std::move(patches);
  return r;
}

// The tests write group records to bytes and read them back through CGroups, so they cover the
// real reading path instead of groups filled by hand.
class BuildingGroups : public TerrainTest {
 protected:
  // The byte buffer and the stream end with this call, so the returned groups must own what they
  // need once constructed. Resolve gets the scene but no terrain here; the terrain reaches the
  // groups only through SetUpBuildings.
  std::unique_ptr<Visual::CGroups> Groups(const std::vector<VS::GroupRecord>& records) {
    ::Kit::LevelStream::CByteWriter out;
    VS::WriteGroups(out, VS::Groups{3, records});
    const std::vector<uint8_t> bytes = out.TakeBytes();
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    auto groups = std::make_unique<Visual::CGroups>(stream);
    EXPECT_TRUE(groups->IsValid());
    groups->Resolve(m_scene);
    return groups;
  }
  Visual::CStaticEntityScene m_scene;
};

TEST_F(BuildingGroups, BuildingGroupsGetDeepGroundWithASlabAndCollisionGroupEight) {
  ASSERT_TRUE(Load(Bytes(ThreePatches())));
  // Id 42 matches no loaded patch and the last group has no patches at all; neither may disturb
  // the patches that do exist.
  auto groups = Groups({Record("Building_Inn", {1, 42}), Record("old building", {2}), Record("buildingX", {})});
  Visual::KS::CSystem::SetUpBuildings(*groups, nullptr);  // no terrain: nothing
  EXPECT_FLOAT_EQ(m_world->FindPatch(1)->GetThickness(), 0.5f);

  Visual::KS::CSystem::SetUpBuildings(*groups, m_world.get());
  const CPatch* inn = m_world->FindPatch(1);
  const CPatch* other = m_world->FindPatch(2);
  EXPECT_FLOAT_EQ(inn->GetThickness(), 6.15f);
  EXPECT_EQ(inn->GetFlags() & CPatch::kFlagSlab, CPatch::kFlagSlab);
  EXPECT_EQ(inn->GetActor()->GetGroup(), 8);
  EXPECT_FLOAT_EQ(other->GetThickness(), 0.5f);  // "building" only inside the name
  EXPECT_EQ(other->GetActor()->GetGroup(), 9);
  // Patch 3 is in no group, so it shows that group 9 is what an untouched patch keeps.
  EXPECT_EQ(m_world->FindPatch(3)->GetActor()->GetGroup(), 9);

  // The actor's address serves as the sign of a rebuild: a second actor made for the new thickness
  // would normally have another one.
  const CPskActor* actor = inn->GetActor();
  Visual::KS::CSystem::SetUpBuildings(*groups, m_world.get());  // again: same thickness, no rebuild
  EXPECT_EQ(inn->GetActor(), actor);
}

TEST_F(BuildingGroups, GroupsHoldTheirPatchesHideThemAndSetTheirCollisionGroup) {
  ASSERT_TRUE(Load(Bytes(ThreePatches())));
  ::Kit::LevelStream::CByteWriter out;
  VS::WriteGroups(out, VS::Groups{3, {Record("yard", {2, 42, 2}), Record("none", {1})}});
  const std::vector<uint8_t> bytes = out.TakeBytes();
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  Visual::CGroups groups(stream);
  groups.Resolve(m_scene, m_world.get());
  const Visual::CGroup& yard = *groups.GetGroups()[0];
  ASSERT_EQ(yard.GetPatches().size(), 2u);  // the unknown id is skipped, the repeated one kept twice
  EXPECT_TRUE(yard.ContainsPatch(2));
  EXPECT_FALSE(yard.ContainsPatch(1));
  groups.Resolve(m_scene, nullptr);  // without terrain no patch joins
  // This group names patch 1, which is loaded, so an empty list means that Resolve drops what an
  // earlier call joined instead of adding to it.
  EXPECT_TRUE(groups.GetGroups()[1]->GetPatches().empty());

  groups.Resolve(m_scene, m_world.get());
  Visual::CGroup& again = *groups.GetGroups()[0];
  // Patch 2 is in this group twice, so hiding must set a state; a toggle applied to both entries
  // would cancel itself out.
  again.SetHidden(true);
  EXPECT_FALSE(m_world->FindPatch(2)->IsShown());
  EXPECT_TRUE(m_world->FindPatch(1)->IsShown());
  again.SetHidden(false);
  EXPECT_TRUE(m_world->FindPatch(2)->IsShown());
  again.SetCollisionGroup(8);
  EXPECT_EQ(m_world->FindPatch(2)->GetActor()->GetGroup(), 8);
  EXPECT_EQ(m_world->FindPatch(1)->GetActor()->GetGroup(), 9);
}

// The loaded world lives as long as the section object that the reader returns, which is why the
// inner scope matters: its end stands for the end of the level.
TEST_F(BuildingGroups, TerrainSectionOfALevelLoadsIntoTheTerrainUntilTheLevelEnds) {
  Visual::KS::CSystem system("nowhere\\", false);
  system.SetUpBuildings();  // no level yet
  PatchGround::CMain& terrain = system.GetTerrain();
  Visual::CTerrainSectionReader reader(terrain);
  CBaseProgress progress;
  std::string error;
  const std::vector<uint8_t> bytes = Bytes(ThreePatches());
  {
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    auto section = reader.Read(Visual::ELevelSection::Terrain, stream, 0, progress, error);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(terrain.GetWorld(), nullptr);
    EXPECT_EQ(terrain.GetWorld()->GetPatches().size(), 3u);
    EXPECT_EQ(terrain.GetGroundMaterial()->m_userValue, 1);
  }
  EXPECT_EQ(terrain.GetWorld(), nullptr);
  // Dropping the last 3 bytes makes the read run short. A failed read must return null with a
  // message and leave no half-loaded world behind.
  CBaseMemoryStreamIn cut(bytes.data(), static_cast<uint32_t>(bytes.size() - 3), false, false);
  EXPECT_EQ(reader.Read(Visual::ELevelSection::Terrain, cut, 0, progress, error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(terrain.GetWorld(), nullptr);
}

TEST_F(BuildingGroups, SaveRecordIsOneByteOfOne) {
  Visual::KS::CSystem system("nowhere\\", false);
  CBaseMemoryStreamOut out;
  system.WriteSaveData(out);
  ASSERT_EQ(out.GetPosition(), 1u);
  EXPECT_EQ(out.GetBuffer()[0], 1);
  // 77 differs from the 1 that WriteSaveData writes, so the read has to step over one byte
  // whatever it holds. Getting 5 next proves that exactly one byte was consumed; more or less
  // would shift every later save record.
  const uint8_t saved[2] = {77, 5};
  CBaseMemoryStreamIn in(saved, 2, false, false);
  system.ReadSaveData(in);
  uint8_t next = 0;
  StreamReadU8(in, next);
  EXPECT_EQ(next, 5);
}

}  // namespace
}  // namespace terrain_test
