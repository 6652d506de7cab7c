// The texture bake and the patch renderer on the headless GL device: two
// patches of two ground materials with a road decal across both, baked into
// the atlas pages and drawn from above. Chosen pixels are compared with the
// shaders' reference functions; the atlas and the view with reviewed golden
// images.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/dx9/texture_registry_dx9.h"
#include "code_shared/display/light.h"
#include "code_shared/display/mesh_grid.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/view.h"
#include "code_shared/scene/texture_set.h"
#include "engine/terrain/cache_page.h"
#include "engine/terrain/main.h"
#include "engine/terrain/render.h"
#include "engine/terrain/world.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "tests/code_shared/display/gl_display.h"
#include "tests/code_shared/display/golden.h"
#include "tests/code_shared/display/shader_variants_compile.h"
#include "tests/code_shared/display/texture_fixtures.h"
#include "tests/engine/terrain/bake_reference.h"
#include "tests/engine/terrain/terrain_fixture.h"
#include "tools/terrain_sections/terrain_section_writer.h"
#include "tools/visual_level/visual_level_source.h"

namespace terrain_test {
namespace {

namespace TS = ::Kit::TerrainSections;

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Rgb FromBytes(uint8_t r, uint8_t g, uint8_t b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }

Rgb PixelRgb(uint32_t v) { return FromBytes(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)); }

void ExpectNear(const Rgb& actual, const Rgb& expected, float tolerance, const char* what) {
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " channel " << i;
}

const Rgb kGrass = FromBytes(60, 140, 40);
const Rgb kRock = FromBytes(150, 140, 130);
const Rgb kRoad = FromBytes(90, 80, 70);
const Rgb kFlatNormal = FromBytes(128, 128, 255);
const Rgb kRockNormal = FromBytes(160, 128, 230);

// Patch A (x -20..0) has grass under rock, which the layer mask brings in
// from left to right; patch B (x 0..20) is rock with its far half raised.
// A road of 30 x 4 metres crosses both at z = 0.
TS::Terrain TwoPatches() {
  TS::Terrain t;
  t.textures = {std::string("grass"), std::string("flat_n"), std::string("rock"), std::string("rock_n"),
                std::string("white")};
  TS::Pattern grass;
  grass.colourTexture = 0;
  grass.normalTexture = 1;
  grass.maskTexture = 4;
  TS::Pattern rock;
  rock.colourTexture = 2;
  rock.normalTexture = 3;
  rock.maskTexture = 4;
  t.patterns = {grass, rock};
  // 2 x 2 texels: red 0 on the left, 255 on the right.
  t.maskImages = {
      dsp_texture_test::MakeDds({2, 2, D3DFMT_A8R8G8B8, 1, false, false}, [](uint32_t, uint32_t, uint32_t i) {
        return static_cast<uint8_t>((i % 8) == 6 ? 255 : (i % 4 == 3 ? 255 : 0));
      })};
  t.maskPlacements = {{0, {1.0f, 1.0f, 0.0f, 0.0f}, 0, 0}};
  TS::Patch a = TS::FlatPatch(1, 4, 4, 0, kCellSize, kHeightRange, {-20, 0, -10});
  a.patterns = {0, 1, 0, 0};
  TS::Patch b = TS::FlatPatch(2, 4, 4, 0, kCellSize, kHeightRange, {0, 0, -10});
  b.patterns = {1, 1, 1, 1};
  for (int r = 0; r <= 4; ++r)
    for (int c = 0; c <= 4; ++c)
      b.heights[static_cast<size_t>(r * 5 + c)] = static_cast<int16_t>(r >= 2 ? 80 * (r - 1) : 0);
  b.boundsMax[1] = 3 * 80 * kHeightRange / 32767.0f;
  t.patches = {a, b};
  t.decals.pairs = {{1, "road", "flat_n"}};
  TS::DecalTemplate road;
  road.id = 1;
  road.pairKey = 1;
  road.sizeX = 30.0f;
  road.sizeZ = 4.0f;
  t.decals.templates = {road};
  TS::Decal across;
  across.templateId = 1;
  across.opacity = 0.75f;
  t.decals.decals = {across};
  return t;
}

class TerrainBakeGl : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/kst_terrain_gl_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    m_folder = folder;
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_folder);
    const struct {
      const char* name;
      Rgb colour;
    } files[] = {{"grass", kGrass},       {"rock", kRock},         {"road", kRoad},
                 {"flat_n", kFlatNormal}, {"rock_n", kRockNormal}, {"white", {1, 1, 1}}};
    for (const auto& f : files) {
      const auto byte = [](float v) { return static_cast<uint8_t>(v * 255.0f + 0.5f); };
      const uint8_t bgra[4] = {byte(f.colour[2]), byte(f.colour[1]), byte(f.colour[0]), 255};
      WriteBytes(std::string(f.name) + ".dds",
                 dsp_texture_test::MakeDds({8, 8, D3DFMT_A8R8G8B8, 1, false, false},
                                           [&](uint32_t, uint32_t, uint32_t i) { return bgra[i % 4]; }));
    }
    m_view = dsp_test::OpenGlDisplay(kWidth, kHeight);
  }
  void TearDown() override {
    if (m_view != nullptr) dsp_test::CloseGlDisplay(m_view);
    std::filesystem::current_path(m_previous);
    std::filesystem::remove_all(m_folder);
  }

  static std::vector<uint8_t> Bytes(const TS::Terrain& terrain) {
    ::Kit::LevelStream::CByteWriter out;
    TS::WriteTerrain(out, terrain);
    return out.TakeBytes();
  }
  // The view of the two patches from above their south side.
  void LookAtTheTwoPatches() {
    CMatTransform camera;
    camera.SetLookAt(CMatVector3(0, 40, -22), CMatVector3(0, 0, 0), CMatVector3(0, 1, 0));
    m_view->SetClipRange(1.0f, 200.0f);
    m_view->DisableFog();
    m_view->SetPerspective(camera, 1.2f);
    m_view->UpdateFrustum();
  }
  // Where a grass-only point of patch A lands in that view.
  std::array<int, 2> GrassPixel() const {
    const CMatMatrix44& vp = m_view->GetMatrices().ViewProjection;
    const float x = -18.0f, z = 8.0f;
    const float clip[4] = {x * vp.m00 + z * vp.m20 + vp.m30, x * vp.m01 + z * vp.m21 + vp.m31,
                           x * vp.m02 + z * vp.m22 + vp.m32, x * vp.m03 + z * vp.m23 + vp.m33};
    return {static_cast<int>((clip[0] / clip[3] * 0.5f + 0.5f) * kWidth),
            static_cast<int>((0.5f - clip[1] / clip[3] * 0.5f) * kHeight)};
  }

  static constexpr uint32_t kWidth = 128;
  static constexpr uint32_t kHeight = 96;
  std::filesystem::path m_folder;
  std::filesystem::path m_previous;
  CDspView* m_view = nullptr;
};

TEST_F(TerrainBakeGl, EveryBakeAndPatchShaderVariantCompiles) {
  ASSERT_NE(m_view, nullptr);
  ExpectEveryVariantCompiles(
      dsp_test::GlDevice(),
      {[] { return new CShdVS_BakeColor; }, [] { return new CShdPS_BakeColor; },
       [] { return new CShdPS_BakeSingleLayerColor; }, [] { return new CShdVS_BakeNormal; },
       [] { return new CShdPS_BakeNormal; }, [] { return new CShdVS_BakeOverlayColor; },
       [] { return new CShdVS_BakeOverlayNormal; }, [] { return new CShdPS_BakeOverlayColor; },
       [] { return new CShdPS_BakeOverlayNormal; }, [] { return new CShdPS_BakeOverlayDirectLightScale; },
       [] { return new CShdVS_BakeEdgeDilation; }, [] { return new CShdPS_BakeEdgeDilation; },
       [] { return new CShdVS_PGRFinal; }, [] { return new CShdPS_PGRFinal; }});
}

TEST_F(TerrainBakeGl, TwoGroundMaterialsAndARoadBakeAndDrawLikeTheReferences) {
  ASSERT_NE(m_view, nullptr);
  std::vector<uint32_t> colourPage, normalPage, drawn;
  PatchGround::CCachePagePool* pool = nullptr;
  std::array<float, 4> rectA{}, rectB{};
  std::array<int, 2> grassPixel{};
  {
    CDspMeshGrids grids(41 * 41, 1);
    PatchGround::CMain main(&grids, "c", "n", "m", 1, kCellSize, kHeightRange, PatchGround::CCacheBudget(1, 25));
    const std::vector<uint8_t> bytes = Bytes(TwoPatches());
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    ASSERT_TRUE(main.LoadTerrain(stream, nullptr, 0));
    LookAtTheTwoPatches();
    main.Update(m_view->GetFrustum(), 255);
    ASSERT_EQ(main.GetBaked().size(), 2u);
    pool = &main.GetPagePool();
    const auto& instances = main.GetWorld()->GetInstances();
    rectA = pool->GetRect(instances[0]->handle, false, false);
    rectB = pool->GetRect(instances[1]->handle, false, false);
    colourPage = dsp_test::ReadTargetTexture(*pool->GetPage(0)->GetColourTarget());
    normalPage = dsp_test::ReadTargetTexture(*pool->GetPage(0)->GetNormalTarget());

    grassPixel = GrassPixel();

    CDspContext context;
    const CMatColor ambient(0.5f, 0.5f, 0.55f);
    context.SetAmbientLight(CDspAmbientLight(ambient), 0);
    context.SetAmbientLight(CDspAmbientLight(ambient), 1);
    ASSERT_TRUE(m_view->Begin(1, true, true));
    m_view->Clear(3, 0xFF203040u);
    main.Render(*m_view, context, nullptr);
    drawn = ReadDeviceBackBuffer(dsp_test::GlDevice());
    m_view->End(nullptr, true);
    EXPECT_TRUE(main.GetRender().GetVisible().empty());
  }
  ASSERT_EQ(colourPage.size(), 1024u * 1024u);
  ASSERT_EQ(normalPage.size(), 1024u * 1024u);
  const auto at = [](const std::vector<uint32_t>& page, int x, int y) {
    return page[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)];
  };
  // Slots of 100 x 100 pixels: A at block (0, 0), B at block (3, 0).
  EXPECT_FLOAT_EQ(rectA[2], 100.0f / 1024.0f);
  EXPECT_FLOAT_EQ(rectB[0], 114.0f / 1024.0f);
  constexpr float kTolerance = 10.0f / 255.0f;

  // Patch A, away from the road: grass under rock by the layer mask's red,
  // which the linear filter ramps between the two texel centres.
  for (int x : {5, 50, 95}) {
    const int y = 10;  // far from the road (rows 48..52 hold it)
    const float u = static_cast<float>(x) / 100.0f;
    const float red = std::clamp(u * 2.0f - 0.5f, 0.0f, 1.0f);
    ExpectNear(PixelRgb(at(colourPage, x, y)), BakeColour({kGrass, kRock, kGrass, kGrass}, {red, 0, 0}, {1, 1, 1}),
               kTolerance, "patch A colour");
  }
  // The road: its colour over the ground by its opacity; on patch B over
  // rock.
  ExpectNear(PixelRgb(at(colourPage, 30, 50)),
             OverlayColour(BakeColour({kGrass, kRock, kGrass, kGrass}, {0.1f, 0, 0}, {1, 1, 1}), kRoad, 1.0f, 0.75f),
             kTolerance, "road on A");
  ExpectNear(PixelRgb(at(colourPage, 114 + 30, 50)), OverlayColour(kRock, kRoad, 1.0f, 0.75f), kTolerance, "road on B");
  // The border repeats the edge texels: three pixels right of A's last
  // column, and above B's first row (the page's top row is clipped).
  EXPECT_EQ(at(colourPage, 101, 10), at(colourPage, 99, 10));
  EXPECT_EQ(at(colourPage, 102, 70), at(colourPage, 99, 70));
  EXPECT_EQ(at(colourPage, 112, 30), at(colourPage, 114, 30));

  // Normals: flat A points up; B's raised rows lean towards -z (its far
  // rows, at the page's top, are higher) through the sample frames.
  const Rgb up = BakeNormal({kFlatNormal, kRockNormal, kFlatNormal, kFlatNormal}, {0, 0, 0}, {1, 1, 1},
                            {0, kCellSize, 0}, {kCellSize, 0, 0}, {0, 0, kCellSize});
  ExpectNear(PixelRgb(at(normalPage, 5, 10)), up, kTolerance, "flat normal");
  const float f = kHeightRange / 32767.0f * 0.5f;
  const float h = 160.0f * f;  // rows r+1 and r-1 differ by 160 samples in B's raised half
  const Rgb sloped = BakeNormal({kRockNormal, kRockNormal, kRockNormal, kRockNormal}, {0, 0, 0}, {1, 1, 1},
                                {0, kCellSize, h}, {kCellSize, 0, 0}, {0, h, kCellSize});
  // Row 3 of B lies at v = 100 - 75 = 25 pixels below its top.
  ExpectNear(PixelRgb(at(normalPage, 114 + 50, 25)), sloped, kTolerance, "sloped normal");
  EXPECT_EQ(at(normalPage, 5, 10) >> 24, 255u);  // full direct light

  // The view: grass on patch A under ambient light alone is its baked
  // colour times the ambient light.
  ASSERT_EQ(drawn.size(), size_t{kWidth} * kHeight);
  ASSERT_TRUE(grassPixel[0] > 0 && grassPixel[0] < static_cast<int>(kWidth) && grassPixel[1] > 0 &&
              grassPixel[1] < static_cast<int>(kHeight));
  ExpectNear(PixelRgb(drawn[static_cast<size_t>(grassPixel[1]) * kWidth + static_cast<size_t>(grassPixel[0])]),
             FinalAmbientOnly(kGrass, up, {0.5f, 0.5f, 0.55f}, {0.5f, 0.5f, 0.55f}, 0.15f), kTolerance, "lit grass");

  // Both pages' used corner (256 x 128 each) stacked, and the view.
  std::vector<uint32_t> atlas;
  for (const std::vector<uint32_t>* page : {&colourPage, &normalPage})
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 256; ++x) atlas.push_back(at(*page, x, y) | 0xFF000000u);
  golden_test::ExpectGolden("terrain_atlas", atlas, 256, 256, 8);
  golden_test::ExpectGolden("terrain_view", drawn, kWidth, kHeight, 12);
}

// The light maps store each texel as its colour scaled to full strength
// with its brightness in alpha: a light-mapped patch adds map A's colour
// times its brightness (and the baked direct-light scale) and map B's
// colour times its own.
TEST_F(TerrainBakeGl, ALightMappedPatchAddsItsMapsColoursTimesTheirBrightness) {
  ASSERT_NE(m_view, nullptr);
  const auto writeMap = [](const char* name, const std::array<uint8_t, 4>& bgra) {
    WriteBytes(name, dsp_texture_test::MakeDds({8, 8, D3DFMT_A8R8G8B8, 1, false, false},
                                               [&](uint32_t, uint32_t, uint32_t i) { return bgra[i % 4]; }));
  };
  writeMap("direct.dds", {255, 255, 255, 128});  // white at half strength
  writeMap("indirect.dds", {255, 0, 0, 51});     // blue at a fifth
  TS::Terrain terrain = TwoPatches();
  TS::LightMapPlacement placement;
  placement.idA = 1;
  placement.idB = 2;
  terrain.lightMaps.sets = {{placement}};
  for (TS::Patch& patch : terrain.patches) patch.lightMaps = {0};
  std::vector<uint32_t> drawn;
  std::array<int, 2> grassPixel{};
  {
    CDspMeshGrids grids(41 * 41, 1);
    PatchGround::CMain main(&grids, "c", "n", "m", 1, kCellSize, kHeightRange, PatchGround::CCacheBudget(1, 25));
    const std::vector<uint8_t> bytes = Bytes(terrain);
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    ASSERT_TRUE(main.LoadTerrain(stream, nullptr, 0));
    LookAtTheTwoPatches();
    main.Update(m_view->GetFrustum(), 255);
    // The world draws its light maps once the level has set them up.
    main.GetWorld()->SetPatchLightMapFlag(true);
    grassPixel = GrassPixel();

    CDspStdTexture direct("direct.dds", 0, 0u, kDspTextureFormatNone);
    CDspStdTexture indirect("indirect.dds", 0, 0u, kDspTextureFormatNone);
    CScnTextureSet maps;
    maps.SetLightMap(1, &direct);
    maps.SetLightMap(2, &indirect);
    CDspContext context;
    const CMatColor ambient(0.5f, 0.5f, 0.55f);
    context.SetAmbientLight(CDspAmbientLight(ambient), 0);
    context.SetAmbientLight(CDspAmbientLight(ambient), 1);
    context.LightMapSource = &maps;
    ASSERT_TRUE(m_view->Begin(1, true, true));
    m_view->Clear(3, 0xFF203040u);
    main.Render(*m_view, context, nullptr);
    drawn = ReadDeviceBackBuffer(dsp_test::GlDevice());
    m_view->End(nullptr, true);
  }
  ASSERT_EQ(drawn.size(), size_t{kWidth} * kHeight);
  const Rgb light = {0.5f + 128.0f / 255.0f, 0.5f + 128.0f / 255.0f, 0.55f + 128.0f / 255.0f + 51.0f / 255.0f};
  const Rgb expected = {kGrass[0] * light[0], kGrass[1] * light[1], kGrass[2] * light[2]};
  ExpectNear(PixelRgb(drawn[static_cast<size_t>(grassPixel[1]) * kWidth + static_cast<size_t>(grassPixel[0])]),
             expected, 10.0f / 255.0f, "light-mapped grass");
}

TEST_F(TerrainBakeGl, TheDemoGroundBakesLikeTheGoldenAtlas) {
  ASSERT_NE(m_view, nullptr);
  std::ifstream in(std::string(KST_DEMO_DIR) + "/world/fight_visual.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  ::Kit::VisualLevel::Source source;
  std::string error;
  ASSERT_TRUE(::Kit::VisualLevel::ParseSource(text.str(), source, error)) << error;
  for (const auto& [name, bytes] : ::Kit::VisualLevel::WriteGroundTextures(source.terrain))
    WriteBytes(name + ".dds", bytes);
  const std::vector<uint8_t> section = ::Kit::VisualLevel::WriteTerrainSection(source.terrain);

  std::vector<uint32_t> colourPage, normalPage;
  {
    CDspMeshGrids grids(41 * 41, 1);
    // 2 texels per cell: 60-pixel rectangles.
    PatchGround::CMain main(&grids, "c", "n", "m", 1, kCellSize, kHeightRange, PatchGround::CCacheBudget(1, 2));
    CBaseMemoryStreamIn stream(section.data(), static_cast<uint32_t>(section.size()), false, false);
    ASSERT_TRUE(main.LoadTerrain(stream, nullptr, 0));
    CMatTransform camera;
    camera.SetLookAt(CMatVector3(0, 600, -300), CMatVector3(0, 0, 0), CMatVector3(0, 1, 0));
    m_view->SetClipRange(1.0f, 5000.0f);
    m_view->SetPerspective(camera, 1.4f);
    m_view->UpdateFrustum();
    main.Update(m_view->GetFrustum(), 255);
    ASSERT_EQ(main.GetBaked().size(), 9u);
    colourPage = dsp_test::ReadTargetTexture(*main.GetPagePool().GetPage(0)->GetColourTarget());
    normalPage = dsp_test::ReadTargetTexture(*main.GetPagePool().GetPage(0)->GetNormalTarget());
  }
  ASSERT_EQ(colourPage.size(), 1024u * 1024u);
  ASSERT_EQ(normalPage.size(), 1024u * 1024u);
  // Nine slots of 60 x 60 pixels side by side in the first block row.
  constexpr int kWide = 688, kHigh = 80;
  std::vector<uint32_t> atlas;
  for (const std::vector<uint32_t>* page : {&colourPage, &normalPage})
    for (int y = 0; y < kHigh; ++y)
      for (int x = 0; x < kWide; ++x)
        atlas.push_back((*page)[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)] | 0xFF000000u);
  golden_test::ExpectGolden("demo_terrain_atlas", atlas, kWide, 2 * kHigh, 8);
}

}  // namespace
}  // namespace terrain_test
