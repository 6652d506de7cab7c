// Level groups over terrain patches and static entities, and the game's
// building set-up that deepens the ground under buildings.
#include <map>

#include "code_shared/base/memory_stream_out.h"
#include "code_shared/physics/actor.h"
#include "engine/terrain/patch.h"
#include "engine/visual/groups.h"
#include "engine/visual/ks_system.h"
#include "tests/engine/terrain/terrain_fixture.h"
#include "tools/groups_section/groups_section_writer.h"

namespace terrain_test {
namespace {

using ::Kit::GroupsSection::Group;
using PatchGround::CPatch;

struct Entity : Visual::CGroupMember {
  uint32_t id = 0;
  uint32_t flags = 0x11;  // other bits that hiding must keep
  int owners = 1;
  bool orphaned = false;
  CPskActor* actor = nullptr;
  uint32_t GetGroupMemberId() const override { return id; }
  void SetGroupHidden(bool hidden) override { flags = hidden ? (flags | 2u) : (flags & ~2u); }
  CPskActor* GetGroupActor() override { return actor; }
  void AddGroupOwner() override { ++owners; }
  void ReleaseGroupOwner() override { orphaned = --owners <= 0; }
};

struct Scene : Visual::CGroupEntityScene {
  std::map<uint32_t, Entity*> entities;
  Visual::CGroupMember* FindGroupMember(uint32_t id) override {
    auto found = entities.find(id);
    return found != entities.end() ? found->second : nullptr;
  }
};

Group G(const std::string& name, std::vector<uint32_t> entities, std::vector<uint32_t> patches) {
  Group g;
  g.name = name;
  g.entities = std::move(entities);
  g.patches = std::move(patches);
  return g;
}

class BuildingGroups : public TerrainTest {
 protected:
  std::unique_ptr<Visual::CGroups> Groups(uint32_t version, const std::vector<Group>& groups) {
    ::Kit::LevelStream::CByteWriter out;
    ::Kit::GroupsSection::WriteGroups(out, version, groups);
    m_bytes = out.TakeBytes();
    CBaseMemoryStreamIn stream(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()), false, false);
    auto result = std::make_unique<Visual::CGroups>(stream);
    EXPECT_TRUE(stream.IsEnd());
    return result;
  }
  std::vector<uint8_t> m_bytes;
};

TEST_F(BuildingGroups, RecordsKeepTheirListsByVersion) {
  const Group g{9, "building_a", {1, 2}, {3}, {4}, {5}, {6}};
  for (uint32_t version : {1u, 2u, 3u, 7u}) {
    SCOPED_TRACE(version);
    auto groups = Groups(version, {g});
    ASSERT_TRUE(groups->IsValid());
    const Visual::CGroupRecord& r = *groups->GetRecords().at(0);
    EXPECT_EQ(r.value, 9u);
    EXPECT_EQ(r.lists[1], std::vector<uint32_t>{3});
    EXPECT_EQ(r.lists[3].size(), version >= 2 ? 1u : 0u);
    EXPECT_EQ(r.lists[4].size(), version >= 3 ? 1u : 0u);
  }
  m_bytes.resize(m_bytes.size() - 2);
  CBaseMemoryStreamIn shortStream(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()), false, false);
  EXPECT_FALSE(Visual::CGroups(shortStream).IsValid());
}

TEST_F(BuildingGroups, NamesPrefixesHidingAndOwnersOfResolvedGroups) {
  ASSERT_TRUE(Load(Bytes(ThreePatches())));
  Entity e1, e2;
  e1.id = 10;
  e2.id = 20;
  Scene scene;
  scene.entities = {{10, &e1}, {20, &e2}};
  auto groups = Groups(1, {G("House", {10, 99}, {1, 42}), G("house", {20}, {}), G("Houseboat", {}, {2}),
                           G("empty", {77}, {})});
  groups->Resolve(&scene, m_world.get());
  EXPECT_TRUE(groups->IsResolved());
  const auto& all = groups->GetGroups();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(e1.owners, 2);
  EXPECT_TRUE(all[0]->ContainsEntity(10));
  EXPECT_FALSE(all[0]->ContainsEntity(99));
  EXPECT_TRUE(all[0]->ContainsPatch(1));
  EXPECT_FALSE(all[0]->ContainsPatch(42));

  std::vector<Visual::CGroup*> found;
  groups->CollectByName({"house", "house"}, found);
  EXPECT_EQ(found, std::vector<Visual::CGroup*>{all[1]});
  found.clear();
  groups->CollectByPrefix("HOUSE", found);
  EXPECT_EQ(found, (std::vector<Visual::CGroup*>{all[0], all[1], all[2]}));

  all[3]->SetHidden(true);  // matched nothing: changes nothing
  all[0]->SetHidden(true);
  EXPECT_EQ(e1.flags, 0x13u);
  EXPECT_FALSE(m_world->FindPatch(1)->IsShown());
  all[0]->SetHidden(false);
  EXPECT_EQ(e1.flags, 0x11u);
  EXPECT_TRUE(m_world->FindPatch(1)->IsShown());

  groups.reset();
  EXPECT_EQ(e1.owners, 1);
  EXPECT_FALSE(e1.orphaned);
}

TEST_F(BuildingGroups, BuildingGroupsGetDeepGroundAndCollisionGroupEight) {
  ASSERT_TRUE(Load(Bytes(ThreePatches())));
  CPskActorLayout* layout = m_physics->CreateActorLayout("house", true, false, 10);
  layout->AddBox(m_ground, CMatVector3(1, 1, 1), kMatIdentityTransform);
  CPskActor* entityActor = m_physics->CreateActor(layout, kMatIdentityTransform);
  layout->Release();
  Entity wall;
  wall.id = 5;
  wall.actor = entityActor;
  Entity bare;  // no physics
  bare.id = 6;
  Scene scene;
  scene.entities = {{5, &wall}, {6, &bare}};
  auto groups = Groups(3, {G("Building_Inn", {5, 6}, {1}), G("old building", {}, {2}), G("buildingX", {}, {})});
  Visual::KS::CSystem system("nowhere\\", false);
  system.SetUpBuildings(nullptr);  // before a level: nothing
  groups->Resolve(&scene, m_world.get());
  system.SetUpBuildings(groups.get());

  const CPatch* inn = m_world->FindPatch(1);
  const CPatch* other = m_world->FindPatch(2);
  EXPECT_FLOAT_EQ(inn->GetThickness(), 6.15f);
  EXPECT_EQ(inn->GetFlags() & CPatch::kFlagSlab, CPatch::kFlagSlab);
  EXPECT_EQ(inn->GetActor()->GetGroup(), 8);
  EXPECT_EQ(entityActor->GetGroup(), 8);
  EXPECT_FLOAT_EQ(other->GetThickness(), 0.5f);  // "building" only inside the name
  EXPECT_EQ(other->GetActor()->GetGroup(), 9);

  const CPskActor* actor = inn->GetActor();
  system.SetUpBuildings(groups.get());  // again: same thickness, no rebuild
  EXPECT_EQ(inn->GetActor(), actor);
  groups.reset();
  entityActor->Release();
}

TEST_F(BuildingGroups, SaveRecordIsOneByteOfOne) {
  Visual::KS::CSystem system("nowhere\\", false);
  CBaseMemoryStreamOut out;
  system.WriteSaveData(out);
  ASSERT_EQ(out.GetPosition(), 1u);
  EXPECT_EQ(out.GetBuffer()[0], 1);
  const uint8_t saved[2] = {77, 5};
  CBaseMemoryStreamIn in(saved, 2, false, false);
  system.ReadSaveData(in);
  uint8_t next = 0;
  StreamReadU8(in, next);
  EXPECT_EQ(next, 5);
}

}  // namespace
}  // namespace terrain_test
