// The terrain's main object: the ground material table, the "ground"
// physics material and the world's life.
#include "code_shared/base/memory_stream_in.h"
#include "code_shared/math/frustum.h"
#include "engine/terrain/main.h"
#include "tests/engine/terrain/terrain_fixture.h"

namespace terrain_test {
namespace {

// Puts a CMain on top of the physics system and ground material that TerrainTest sets up. The
// material tests feed it tables through LoadDeg, and the world test feeds it whole levels through
// LoadLevel.
class TerrainMain : public TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    // Made after the base SetUp, because the ground material it hands out must be the "ground" of
    // that same physics system, the one m_ground points to.
    m_main =
        std::make_unique<PatchGround::CMain>(nullptr, "terrain_test_color", "terrain_test_normal", "terrain_test_mask",
                                             1, kCellSize, kHeightRange, PatchGround::CCacheBudget(20, 25));
  }
  void TearDown() override {
    // The main object goes first: the base TearDown then releases the ground material and the
    // physics system.
    m_main.reset();
    TerrainTest::TearDown();
  }
  bool LoadDeg(const std::vector<uint8_t>& bytes) {
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    return m_main->LoadMaterials(stream, nullptr);
  }
  bool LoadLevel(const Kit::Terrain& terrain) {
    const std::vector<uint8_t> bytes = Bytes(terrain);
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    // The stream and its bytes live only for this call, so the level must be read completely
    // before it returns.
    return m_main->LoadTerrain(stream, nullptr, 0);
  }

  std::unique_ptr<PatchGround::CMain> m_main;
  CMatFrustum m_view;  // the clip-space box: sees patch A (0..10) only at its corner
};

TEST_F(TerrainMain, GroundMaterialGetsItsFrictionAndUserValue) {
  CPskMaterial* ground = m_main->GetGroundMaterial();
  ASSERT_EQ(ground, m_ground);
  EXPECT_FLOAT_EQ(ground->GetStaticFriction(), 0.5f);
  EXPECT_FLOAT_EQ(ground->GetStaticFrictionV(), 0.5f);
  EXPECT_FLOAT_EQ(ground->GetDynamicFrictionV(), 0.5f);
  EXPECT_FLOAT_EQ(ground->GetRestitution(), 0.0f);
  EXPECT_EQ(ground->m_userValue, 1);
  EXPECT_EQ(m_main->GetBudget().pageCount, 20);
  EXPECT_EQ(m_main->GetLayerMask(), 255);
}

TEST_F(TerrainMain, GroundMaterialTablesAppendAndKeepTheFirstOfAName) {
  ASSERT_TRUE(LoadDeg(Kit::WriteGroundMaterials({{0, "mud", "mud.dds", "n.dds", 1, 2, 3, 4, 5.0f, 6.0f, 1},
                                                 {1, "mud", "other.dds", "mud.dds", 0, 0, 0, 0, 1.0f, 1.0f, 0}})));
  ASSERT_TRUE(LoadDeg(Kit::WriteGroundMaterials({{0, "tar", "tar.dds", "n.dds", 0, 0, 0, 0, 1.0f, 1.0f, 0}})));
  PatchGround::CMaterialLibrary& library = m_main->GetMaterialLibrary();
  // Both mud rows are stored, so the count is 2 + 1 = 3 and tar gets index 2 from its place in the
  // library, although its record starts with 0. A search by name stops at the first mud.
  ASSERT_EQ(library.GetCount(), 3u);
  const PatchGround::CMaterial* mud = library.FindMaterial("mud");
  ASSERT_NE(mud, nullptr);
  EXPECT_EQ(mud->index, 0);
  EXPECT_EQ(mud->height, 4u);
  EXPECT_FLOAT_EQ(mud->sizeZ, 6.0f);
  EXPECT_EQ(library.FindMaterial("tar")->index, 2);
  // The name must match exactly: neither another case nor a mere beginning of the name finds the
  // entry.
  EXPECT_EQ(library.FindMaterial("MUD"), nullptr);
  EXPECT_EQ(library.FindMaterial("mu"), nullptr);
  // One texture per file name, however often it is named.
  EXPECT_EQ(library.GetMaterial(1)->normalTexture, mud->colourTexture);
  // Row 2 came with the second table, so n.dds is shared across separate loads as well.
  EXPECT_EQ(library.GetMaterial(2)->normalTexture, mud->normalTexture);

  // A broken table adds nothing.
  std::vector<uint8_t> broken = Kit::WriteGroundMaterials({{0, "a", "a", "a", 0, 0, 0, 0, 1, 1, 0}, {}});
  // One missing byte cuts the second record short. The complete record "a" before it must not stay
  // behind either, so the count remains 3.
  broken.pop_back();
  EXPECT_FALSE(LoadDeg(broken));
  EXPECT_EQ(library.GetCount(), 3u);
  // Big-endian tables read through a swapping stream.
  const std::vector<uint8_t> big = Kit::WriteGroundMaterials({{1, "swap", "s", "s", 7, 0, 0, 0, 2.5f, 1, 0}}, true);
  // LoadDeg reads without swapping, so this table needs a stream of its own with the last argument
  // set.
  CBaseMemoryStreamIn stream(big.data(), static_cast<uint32_t>(big.size()), false, true);
  ASSERT_TRUE(m_main->LoadMaterials(stream, nullptr));
  EXPECT_EQ(library.FindMaterial("swap")->left, 7u);
  EXPECT_FLOAT_EQ(library.FindMaterial("swap")->sizeX, 2.5f);
}

TEST_F(TerrainMain, WorldIsReplacedUnloadedAndUpdatedByLayerMask) {
  m_main->Update(m_view, 3);  // without a world: only the mask is stored
  EXPECT_EQ(m_main->GetLayerMask(), 3);
  ASSERT_TRUE(LoadLevel(ThreePatches()));
  EXPECT_EQ(m_main->GetWorld()->GetPatches().size(), 3u);
  ASSERT_TRUE(LoadLevel(Kit::Terrain{}));
  EXPECT_TRUE(m_main->GetWorld()->GetPatches().empty());
  ASSERT_TRUE(LoadLevel(ThreePatches()));
  // Fetched after the last load, because a load can replace the world and leave an older pointer
  // dangling.
  PatchGround::CWorld* world = m_main->GetWorld();
  world->EnsureInstance(1);  // B lies outside the view
  // Mask 3 was already stored by the first Update, so this call brings no change of mask.
  m_main->Update(m_view, 3);
  ASSERT_EQ(m_main->GetVisible().size(), 1u);
  EXPECT_EQ(m_main->GetVisible()[0], world->GetInstances()[0]);
  EXPECT_TRUE(m_main->GetBaked().empty());       // no display: the atlas has no pages
  EXPECT_NE(world->GetInstances()[1], nullptr);  // same mask: kept
  EXPECT_EQ(world->GetInstances()[1]->visibility, 0);
  // Going from 3 to 255 is a change: the instance of B, out of view, is dropped, while A, in view,
  // has one afterwards.
  m_main->Update(m_view, 255);
  EXPECT_EQ(world->GetInstances()[1], nullptr);
  EXPECT_NE(world->GetInstances()[0], nullptr);
  m_main->UnloadTerrain();
  EXPECT_EQ(m_main->GetWorld(), nullptr);
  // Without a world the update must still empty the visible list, which held A's instance before
  // the unload.
  m_main->Update(m_view, 7);
  EXPECT_TRUE(m_main->GetVisible().empty());
}

}  // namespace
}  // namespace terrain_test
