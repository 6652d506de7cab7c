// The world's sections: patterns, pattern textures, layer masks, light maps
// and the patch list, read whole or refused whole.
#include <array>
#include <string>

#include "code_shared/base/progress.h"
#include "engine/terrain/layer_mask_manager.h"
#include "engine/terrain/light_map_manager.h"
#include "engine/terrain/patch.h"
#include "engine/terrain/pattern_manager.h"
#include "engine/terrain/texture_manager.h"
#include "tests/engine/terrain/terrain_fixture.h"

namespace terrain_test {
namespace {

TEST_F(TerrainTest, PatternsResolveTheirPhysicsValueAndRefuseIndicesOutOfRange) {
  CPskMaterial* mud = m_physics->GetMaterial("mud");
  // Set before Load, so that a pattern naming this material can pick up 33 while it is read.
  mud->m_userValue = 33;
  Kit::Terrain t;
  // The first pattern's second index, 2, comes back as normalTexture. The 0xFFFF of the second
  // pattern comes back as -1, which stands for no texture.
  t.patterns = {{1, 2, 3, 0.5f, 2.0f, 3.0f, "MUD"}, {0xFFFF, 0, 0, 0.0f, 1.0f, 1.0f, "nothing"}};
  t.textures = {std::string("a"), std::nullopt, std::string("c")};
  ASSERT_TRUE(Load(Bytes(t)));
  const PatchGround::CPatternManager* patterns = m_world->GetPatternManager();
  ASSERT_EQ(patterns->GetCount(), 2u);
  const PatchGround::CPattern* first = patterns->GetPattern(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->normalTexture, 2);
  EXPECT_FLOAT_EQ(first->scaleV, 3.0f);
  EXPECT_EQ(first->physicsMaterialValue, 33);                   // names are found without regard to case
  EXPECT_EQ(patterns->GetPattern(1)->physicsMaterialValue, 1);  // unknown: the ground's value
  EXPECT_EQ(patterns->GetPattern(1)->colourTexture, -1);
  // With two patterns the valid indices are 0 and 1. Index 2 is one past the end, and 0x8000 would
  // turn negative in a signed 16-bit value; both give null.
  EXPECT_EQ(patterns->GetPattern(2), nullptr);
  EXPECT_EQ(patterns->GetPattern(0x8000), nullptr);

  const PatchGround::CTextureManager* textures = m_world->GetTextureManager();
  ASSERT_EQ(textures->GetCount(), 3u);
  // A slot without a name still takes up its index, so "c" stays at 2 and the indices in the
  // patterns keep their meaning.
  EXPECT_EQ(textures->GetTextureName(1), "<unused>");
  EXPECT_EQ(textures->GetTexture(1), nullptr);
  EXPECT_NE(textures->GetTexture(2), nullptr);
  EXPECT_EQ(textures->GetTextureName(2), "c");
  // A pattern without a colour texture carries -1, so the look-up has to answer that index with
  // null.
  EXPECT_EQ(textures->GetTexture(-1), nullptr);
  EXPECT_NE(textures->GetDefaultMask(), nullptr);
  // Gives back the reference taken at the top of the test, before TearDown releases the physics
  // system.
  mud->Release();
}

TEST_F(TerrainTest, LightMapVersionsFillTheSecondPlacementAndKeepOnlyTheFirstSet) {
  const Kit::LightMapPlacement p{7, 8, {1, 2, 3, 4}, {5, 6, 7, 8}};
  struct Case {
    uint8_t version;
    int32_t idB;
    std::array<float, 4> rectB;
  };
  // Version 1 yields one id and one rectangle, used for both placements. Version 2 adds the second
  // rectangle but still shares id 7, and version 3 brings the second id, 8, as well.
  for (const Case& c : {Case{1, 7, {1, 2, 3, 4}}, Case{2, 7, {5, 6, 7, 8}}, Case{3, 8, {5, 6, 7, 8}}}) {
    SCOPED_TRACE(int{c.version});
    Kit::Terrain t;
    t.lightMaps.version = c.version;
    // One set with two slots: index 0 has no placement and index 1 has p.
    t.lightMaps.sets = {{std::nullopt, p}};
    ASSERT_TRUE(Load(Bytes(t)));
    const PatchGround::CLightMapManager* maps = m_world->GetLightMapManager();
    EXPECT_TRUE(maps->HasLightMaps());
    int32_t idA = 0, idB = 0;
    std::array<float, 4> rectA{}, rectB{};
    maps->GetPlacement(1, idA, idB, rectA, rectB);
    EXPECT_EQ(idA, 7);
    EXPECT_EQ(idB, c.idB);
    EXPECT_EQ(rectA, (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ(rectB, c.rectB);
    // An empty slot reports -1 for both ids.
    maps->GetPlacement(0, idA, idB, rectA, rectB);
    EXPECT_EQ(idA, -1);
    EXPECT_EQ(idB, -1);
    // The nines are a marker: an index past the last slot must leave the caller's rectangles as
    // they were.
    std::array<float, 4> untouched{9, 9, 9, 9};
    maps->GetPlacement(2, idA, idB, untouched, untouched);
    EXPECT_EQ(idA, -1);
    EXPECT_EQ(untouched[0], 9.0f);
  }
  Kit::Terrain t;
  t.lightMaps.version = 4;
  // The sets differ in length, one, two and three slots, so keeping a later one would show in the
  // count.
  t.lightMaps.sets = {{std::nullopt}, {p, p}, {p, p, p}};
  t.patches = {Kit::FlatPatch(1, 1, 1, 0, kCellSize, kHeightRange, {0, 0, 0})};
  ASSERT_TRUE(Load(Bytes(t)));
  EXPECT_EQ(m_world->GetLightMapManager()->GetCount(), 1u);
  EXPECT_EQ(m_world->GetPatches().size(), 1u);  // the dropped sets were read past
  // A set whose slots are all empty counts as having no light maps.
  t.lightMaps.sets = {{std::nullopt, std::nullopt}};
  ASSERT_TRUE(Load(Bytes(t)));
  EXPECT_FALSE(m_world->GetLightMapManager()->HasLightMaps());
}

TEST_F(TerrainTest, LayerMaskImagesAreSteppedOverAndPlacementsChecked) {
  Kit::Terrain t;
  // One image of three bytes and one of none. Neither is a real picture, so the load can pass only
  // if the bytes are skipped by their stored length.
  t.maskImages = {{1, 2, 3}, {}};
  t.maskPlacements = {{1, {0.5f, 0.5f, 0.25f, 0.0f}, 3, 4}};
  t.patches = {Kit::FlatPatch(1, 1, 1, 0, kCellSize, kHeightRange, {0, 0, 0})};
  ASSERT_TRUE(Load(Bytes(t)));
  const PatchGround::CLayerMaskManager* masks = m_world->GetLayerMaskManager();
  ASSERT_EQ(masks->GetTextureCount(), 2u);
  std::array<float, 4> rect{};
  // The placement names texture 1, the empty image, and still gets a texture object along with its
  // rectangle.
  EXPECT_NE(masks->GetPlacement(0, rect), nullptr);
  EXPECT_EQ(rect, (std::array<float, 4>{0.5f, 0.5f, 0.25f, 0.0f}));
  EXPECT_EQ(masks->GetPlacementRecord(0).value2, 4);
  EXPECT_EQ(masks->GetPlacement(1, rect), nullptr);
  // The patch list comes out whole only if the reader stood at the right byte after the images.
  EXPECT_EQ(m_world->GetPatches().size(), 1u);

  t.maskPlacements[0].texture = 2;  // past the two images
  EXPECT_FALSE(Load(Bytes(t)));
}

TEST_F(TerrainTest, PatchListSetsBoundsAndMapsIdsUnderProgress) {
  Kit::Terrain t = ThreePatches();
  t.patches[2].id = 1;  // the later patch of an id replaces the earlier one in the map
  const std::vector<uint8_t> bytes = Bytes(t);
  // Built by hand instead of through Load, which passes no progress object and keeps its stream to
  // itself; this test needs both.
  m_world = std::make_unique<PatchGround::CWorld>(kCellSize, kHeightRange, m_ground, &m_library);
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  CBaseProgress progress;
  ASSERT_TRUE(m_world->Load(stream, "c", "n", "m", &progress, 0));
  EXPECT_TRUE(stream.IsEnd());
  EXPECT_EQ(m_world->GetPatches().size(), 3u);
  // Each patch has an instance slot, including the one whose id is taken over by a later patch.
  EXPECT_EQ(m_world->GetInstances().size(), 3u);
  EXPECT_EQ(m_world->FindPatch(1), m_world->GetPatches()[2]);
  EXPECT_EQ(m_world->FindPatch(3), nullptr);
  EXPECT_EQ(m_world->GetBounds().min, CMatVector3(0, 0, 0));
  // A patch is 2 x 5 = 10 wide. B starts at x = 10 and C at z = 10, so both axes end at 20. Height
  // stays 0 although the samples reach 322: the box does not follow the samples.
  EXPECT_EQ(m_world->GetBounds().max, CMatVector3(20, 0, 20));

  ASSERT_TRUE(Load(Bytes(Kit::Terrain{})));
  // Without patches the bounds fall back to a unit cube around the origin.
  EXPECT_EQ(m_world->GetBounds().min, CMatVector3(-0.5f, -0.5f, -0.5f));
  EXPECT_EQ(m_world->GetBounds().max, CMatVector3(0.5f, 0.5f, 0.5f));
}

TEST_F(TerrainTest, EveryTruncationOfTheSectionIsRefusedWithAnEmptyWorld) {
  // Masks, light maps and decals are filled too, so that the cuts below can fall into those
  // sections and not just into the patches.
  Kit::Terrain t = ThreePatches();
  t.maskImages = {{1, 2}};
  t.maskPlacements = {{}};
  t.lightMaps.sets = {{Kit::LightMapPlacement{}}};
  t.decals.pairs = {{1, "c", "n"}};
  t.decals.templates = {{1, 0, 1, 2, 2, {0, 0, 1, 1}, 0}};
  t.decals.decals = {{1}};
  const std::vector<uint8_t> bytes = Bytes(t);
  // The uncut bytes have to load, or the refusals below would prove nothing.
  ASSERT_TRUE(Load(bytes));
  // The step of 7 is odd, so the cuts move through the 2- and 4-byte fields at changing offsets.
  // The size stays below the full length, so every round is a real truncation.
  for (size_t size = 0; size < bytes.size(); size += 7) {
    SCOPED_TRACE(size);
    ASSERT_FALSE(Load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size))));
    EXPECT_TRUE(m_world->GetPatches().empty());
    EXPECT_EQ(m_world->GetDecalManager(), nullptr);
  }
}

}  // namespace
}  // namespace terrain_test
