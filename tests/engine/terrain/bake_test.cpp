// The texture bake on the recording device: bake items (layer tiling,
// decal overlays and their order), the normal frames, the border mesh and
// the device calls one bake makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/mesh_grid.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/view.h"
#include "code_shared/display/light.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/scene/list.h"
#include "engine/terrain/render.h"
#include "code_shared/math/frustum.h"
#include "engine/terrain/bake_item.h"
#include "engine/terrain/bake_passes.h"
#include "engine/terrain/buffer.h"
#include "engine/terrain/cache_page.h"
#include "engine/terrain/main.h"
#include "engine/terrain/material_library.h"
#include "engine/terrain/patch.h"
#include "engine/terrain/texture_bake.h"
#include "engine/terrain/world.h"
#include "engine/visual/ks_system.h"
#include "engine/visual/level.h"
#include "code_shared/base/progress.h"
#include "tools/visual_sections/visual_section_writer.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tests/engine/terrain/terrain_fixture.h"
#include "tools/terrain_sections/terrain_section_writer.h"

namespace terrain_test {
namespace {

namespace TS = ::Kit::TerrainSections;

std::vector<uint8_t> BakeBytes(const TS::Terrain& terrain) {
  ::Kit::LevelStream::CByteWriter out;
  TS::WriteTerrain(out, terrain);
  return out.TakeBytes();
}

// One 4 x 4 patch at (-10, 0, -10) with two patterns and, over it, a colour
// decal of sort key 1 and a light-scale decal of sort key 0.
TS::Terrain DecalledPatch() {
  // Indices tie the parts together: the patch's four layers choose from the two patterns, so only
  // layer 1 is rock, and both decal templates reach their texture pair through key 3.
  TS::Terrain t;
  TS::Pattern grass;
  grass.scaleU = grass.scaleV = 0.5f;
  TS::Pattern rock;
  rock.colourTexture = rock.normalTexture = rock.maskTexture = 1;
  rock.angle = 0.5f;
  t.patterns = {grass, rock};
  t.textures = {std::string("grass"), std::string("rock")};
  TS::Patch patch = TS::FlatPatch(7, 4, 4, 0, kCellSize, kHeightRange, {-10, 0, -10});
  patch.patterns = {0, 1, 0, 0};
  t.patches = {patch};
  t.decals.pairs = {{3, "road", "road_n"}};
  TS::DecalTemplate road;
  road.id = 1;
  road.pairKey = 3;
  road.sizeX = 4.0f;
  road.sizeZ = 2.0f;
  road.uv = {0.25f, 0.0f, 0.75f, 0.5f};
  road.normalFlag = 1;
  TS::DecalTemplate shade = road;
  shade.id = 2;
  shade.kind = 1;
  shade.normalFlag = 0;
  TS::Decal first;
  first.templateId = 1;
  first.x = -2.0f;
  first.z = -2.0f;
  first.angle = 0.3f;
  first.sortKey = 1;
  first.high = 7.0f;
  TS::Decal hidden = first;  // not in the level's lighting variant 0
  hidden.layerMask = 2;
  // Copied from the visible decal, not the hidden one, so it keeps the default layer mask and the
  // same place, angle and height. Against the road, the sort key then has to decide the order.
  TS::Decal second = first;
  second.templateId = 2;
  second.sortKey = 0;
  second.lightCentre = 0.5f;
  second.lightWidth = 0.25f;
  t.decals.templates = {road, shade};
  t.decals.decals = {first, hidden, second};
  return t;
}

// Each test gets an open recording device and a terrain with one cache page at 25 texels per cell.
// A 4 x 4 cell patch therefore bakes into 4 * 25 = 100 texels a side, the scissor rectangle
// expected in the first test.
class TerrainBake : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    dsp_test::RecorderDisplay::SetUp();
    ASSERT_TRUE(Open());
    m_grids = std::make_unique<CDspMeshGrids>(41 * 41, 1);
    m_main = std::make_unique<PatchGround::CMain>(m_grids.get(), "c", "n", "m", 1, kCellSize, kHeightRange,
                                                  PatchGround::CCacheBudget(1, 25));
  }
  void TearDown() override {
    // The terrain was given a raw pointer to the grids, so it goes first, and both go before the
    // base class takes the device down.
    m_main.reset();
    m_grids.reset();
    dsp_test::RecorderDisplay::TearDown();
  }
  // May be called again within a test to replace the terrain. A failed ASSERT leaves only this
  // helper: the failure is recorded, but the calling test runs on.
  void Load(const TS::Terrain& terrain) {
    m_bytes = BakeBytes(terrain);
    CBaseMemoryStreamIn stream(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()), false, false);
    ASSERT_TRUE(m_main->LoadTerrain(stream, nullptr, 0));
  }

  std::vector<uint8_t> m_bytes;
  std::unique_ptr<CDspMeshGrids> m_grids;
  std::unique_ptr<PatchGround::CMain> m_main;
};

// Render targets, draws and the states that shape them, in call order.
std::vector<std::string> BakeSequence(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (std::string line : log) {
    // rfind with position 0 can match only at the start of the line, so this is a prefix test. In
    // Direct3D 9, render state 168 is the colour write mask, 27 switches alpha blending and 174
    // the scissor test. The constant upload kept is the one of 16 vectors from register 11, which
    // comes before each border mesh draw.
    const bool keep = line.rfind("SetRenderTarget", 0) == 0 || line.rfind("DrawIndexedPrimitive", 0) == 0 ||
                      line.rfind("DrawPrimitive", 0) == 0 || line.rfind("SetRenderState(168,", 0) == 0 ||
                      line.rfind("SetRenderState(27,", 0) == 0 || line.rfind("SetRenderState(174,", 0) == 0 ||
                      line.rfind("SetScissorRect", 0) == 0 || line.rfind("SetVertexShaderConstantF(11, 16)", 0) == 0;
    if (!keep) continue;
    // Cuts the result text, so expected lists name only the call and its arguments. A call that
    // failed keeps its result and so breaks the comparison.
    const size_t ok = line.find(" = D3D_OK");
    if (ok != std::string::npos) line.erase(ok);
    out.push_back(line);
  }
  return out;
}

// The counts follow from the patch: 4 x 4 cells have 5 x 5 = 25 samples and 4 * 4 * 2 = 32
// triangles, a decal is a quad of 2, and the border mesh has 16 vertices and 18 triangles. In the
// write masks 15 is all four channels, 7 is red, green and blue, and 8 is alpha alone, so a
// light-scale decal cannot disturb the stored normal.
TEST_F(TerrainBake, OneBakeDrawsColourThenNormalThroughTheScratchTargetIntoBothPages) {
  Load(DecalledPatch());
  Device()->ClearLog();
  m_main->Update(CMatFrustum(), 255);
  ASSERT_EQ(m_main->GetBaked().size(), 1u);
  // #20 is the scratch target, #25 the colour page, #33 the normal page.
  // Colour: the grid, then the colour decal alone under alpha blending,
  // then the bordered copy. Normal: scissored grid, the decal with its
  // normal map into red, green and blue, the light-scale decal into alpha
  // only, then the copy.
  const std::vector<std::string> expected = {"SetRenderTarget(0, #20)",
                                             "SetRenderState(174, 0)",
                                             "SetRenderState(168, 15)",
                                             "SetRenderState(27, 0)",
                                             "DrawIndexedPrimitive(4, 0, 0, 25, 0, 32)",
                                             "SetRenderState(27, 1)",
                                             "DrawPrimitive(4, 0, 2)",
                                             "SetRenderState(168, 15)",
                                             "SetRenderState(27, 0)",
                                             "SetRenderTarget(0, #25)",
                                             "SetRenderState(174, 0)",
                                             "SetVertexShaderConstantF(11, 16)",
                                             "DrawIndexedPrimitive(4, 0, 0, 16, 0, 18)",
                                             "SetRenderTarget(0, #20)",
                                             "SetRenderState(174, 0)",
                                             "SetRenderState(168, 15)",
                                             "SetRenderState(168, 7)",
                                             "SetRenderTarget(0, #20)",
                                             "SetRenderState(174, 0)",
                                             "SetRenderState(168, 15)",
                                             "SetRenderState(174, 1)",
                                             "SetScissorRect(0, 0, 100, 100)",
                                             "DrawIndexedPrimitive(4, 0, 0, 25, 0, 32)",
                                             "SetRenderState(27, 1)",
                                             "SetRenderState(168, 7)",
                                             "DrawPrimitive(4, 0, 2)",
                                             "SetRenderState(168, 8)",
                                             "DrawPrimitive(4, 0, 2)",
                                             "SetRenderState(168, 15)",
                                             "SetRenderState(27, 0)",
                                             "SetRenderState(168, 15)",
                                             "SetRenderState(174, 0)",
                                             "SetRenderTarget(0, #33)",
                                             "SetRenderState(174, 0)",
                                             "SetVertexShaderConstantF(11, 16)",
                                             "DrawIndexedPrimitive(4, 0, 0, 16, 0, 18)",
                                             "SetRenderTarget(0, #20)",
                                             "SetRenderState(174, 0)",
                                             "SetRenderState(168, 15)",
                                             "SetRenderState(168, 7)"};
  EXPECT_EQ(BakeSequence(Device()->Log()), expected);

  // Nothing changed: no second bake. Layer mask 5 bakes again with the
  // single-layer shader, which is told which layers show (the same patch
  // without decals, whose constants would come later).
  Device()->ClearLog();
  m_main->Update(CMatFrustum(), 255);
  EXPECT_TRUE(BakeSequence(Device()->Log()).empty());
  TS::Terrain plain = DecalledPatch();
  plain.decals = {};
  Load(plain);
  m_main->Update(CMatFrustum(), 5);
  ASSERT_EQ(m_main->GetBaked().size(), 1u);
  EXPECT_EQ(m_main->GetTextureBake().GetLayerMask(), 5);
  const float* shown = Device()->PixelConstants();
  // The first register holds one weight per layer, taken from the mask's bits: 5 is binary 0101,
  // so layers 0 and 2 get 1 while layers 1 and 3 get 0.
  EXPECT_EQ((std::array<float, 4>{shown[0], shown[1], shown[2], shown[3]}), (std::array<float, 4>{1, 0, 1, 0}));
}

TEST_F(TerrainBake, RenderDrawsTheUpdatedPatchesOnceAndNothingAfterADecalDroppedThem) {
  Load(DecalledPatch());
  CDspView* view = Main()->CreateScreenView(0, 0xFFFFFFFFu);
  ASSERT_NE(view, nullptr);
  const CDspContext context;
  // Records one frame and returns how many indexed draws it made. Update is left to the caller, so
  // the test can draw twice after one update. The check inside is EXPECT, since ASSERT cannot be
  // used in a function that returns a value.
  const auto draw = [&] {
    Device()->ClearLog();
    EXPECT_TRUE(view->Begin(1, true, true));
    m_main->Render(*view, context, nullptr);
    view->End(nullptr, true);
    return Device()->LogEntries("DrawIndexedPrimitive(").size();
  };
  m_main->Update(CMatFrustum(), 255);
  EXPECT_EQ(draw(), 1u);
  EXPECT_EQ(draw(), 0u);  // the list is emptied by the draw

  // A dynamic decal over the patch, removed after the update, deletes the
  // patch's instance before the draw.
  const std::vector<uint8_t> table = TS::WriteGroundMaterials({{0, "scorch", "", "", 0, 0, 0, 0, 2, 2, 0}});
  CBaseMemoryStreamIn tableStream(table.data(), static_cast<uint32_t>(table.size()), false, false);
  ASSERT_TRUE(m_main->GetMaterialLibrary().Load(tableStream));
  const uint32_t scorch = m_main->GetWorld()->GetDynamicDecals().Add(0, -2, -2, 0, 1, 1, -1, 1, 1, 0, 0, 0, 0, false);
  // This update lists the patch for drawing, and the removal then deletes its instance while the
  // frame is still to be drawn. The list must not keep the instance, or Render would follow a
  // pointer to a deleted object.
  m_main->Update(CMatFrustum(), 255);
  m_main->GetWorld()->GetDynamicDecals().Remove(scorch);
  EXPECT_EQ(m_main->GetWorld()->GetInstances()[0], nullptr);
  EXPECT_EQ(draw(), 0u);
  m_main->Update(CMatFrustum(), 255);
  EXPECT_EQ(m_main->GetBaked().size(), 1u);
  EXPECT_EQ(draw(), 1u);
  delete view;
}

TEST_F(TerrainBake, OnlyPatchesWithALightMapDrawWithTheLightMapVariantOnceTheGameAllowsIt) {
  TS::Terrain t = DecalledPatch();
  t.decals = {};
  TS::Patch lit = t.patches[0];
  lit.lightMaps = {0};
  TS::Patch unlit = TS::FlatPatch(8, 4, 4, 0, kCellSize, kHeightRange, {-10, 0, -30});
  unlit.boundsMax = lit.boundsMax;  // both inside the clip-space box
  unlit.boundsMin = lit.boundsMin;
  t.patches = {lit, unlit};
  t.lightMaps.sets = {{TS::LightMapPlacement{3, 4, {0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 0.5f, 0}}}};
  Load(t);
  CDspView* view = Main()->CreateScreenView(0, 0xFFFFFFFFu);
  ASSERT_NE(view, nullptr);
  // The pixel shader bound at each draw of one frame.
  const auto drawShaders = [&]() {
    // Each frame needs its own update, because drawing empties the list.
    m_main->Update(CMatFrustum(), 255);
    EXPECT_EQ(m_main->GetVisible().size(), 2u);
    Device()->ClearLog();
    EXPECT_TRUE(view->Begin(1, true, true));
    m_main->Render(*view, CDspContext(), nullptr);
    view->End(nullptr, true);
    std::vector<std::string> shaders;
    std::string current;
    for (const std::string& line : Device()->Log()) {
      // Remembers the latest selection, so a draw without a new one is credited with the shader
      // still bound. The prefix is 15 characters long: SetPixelShader(#9) yields #9.
      if (line.rfind("SetPixelShader(", 0) == 0) current = line.substr(15, line.find(')') - 15);
      if (line.rfind("DrawIndexedPrimitive(", 0) == 0) shaders.push_back(current);
    }
    return shaders;
  };
  // A new world draws without light maps until the game switches them on.
  EXPECT_FALSE(m_main->GetWorld()->GetPatchLightMapFlag());
  std::vector<std::string> shaders = drawShaders();
  ASSERT_EQ(shaders.size(), 2u);
  EXPECT_EQ(shaders[0], shaders[1]);

  m_main->GetWorld()->SetPatchLightMapFlag(true);
  shaders = drawShaders();
  ASSERT_EQ(shaders.size(), 2u);
  EXPECT_NE(shaders[0], shaders[1]);
  // The first selection (the samplers' preparation) is the light-map variant.
  const std::vector<std::string> created = Device()->LogEntries("SetPixelShader(");
  // The log still holds the last frame, since drawShaders clears it only before rendering. The
  // check below also means that the lit patch is drawn first.
  ASSERT_FALSE(created.empty());
  EXPECT_EQ(created.front().substr(15, created.front().find(')') - 15), shaders[0]);
  delete view;
}

// A light below the patch counts when its angle from the vertical is smaller than the patch's
// steepest slope. Each case also includes the light above, which is expected to count, so a result
// of 1 means the lower light was left out and 2 that it was taken.
TEST_F(TerrainBake, LightsFromBelowReachOnlySlopesSteeperThanTheirAngle) {
  auto* physics = new CPskMainNX(CMatVector3(0.0f, -9.81f, 0.0f));
  CPskMain::Instance = physics;
  m_main = std::make_unique<PatchGround::CMain>(m_grids.get(), "c", "n", "m", 1, kCellSize, kHeightRange,
                                                PatchGround::CCacheBudget(1, 25));
  TS::Terrain t;
  t.patterns.push_back({});
  TS::Patch flat = TS::FlatPatch(1, 2, 2, 0, kCellSize, kHeightRange, {0, 0, 0});
  TS::Patch sloped = TS::FlatPatch(2, 2, 2, 0, kCellSize, kHeightRange, {20, 0, 0});
  // Rows hold 3 samples for 2 cells, so sample (c, r) is at r * 3 + c. Heights 0, 100 and 200
  // along x rise 100 units per cell, which gives the slope atan(100 * kHeightScale / kCellSize)
  // checked below.
  for (int r = 0; r <= 2; ++r)
    for (int c = 0; c <= 2; ++c) sloped.heights[static_cast<size_t>(r * 3 + c)] = static_cast<int16_t>(100 * c);
  sloped.boundsMax[1] = 200 * kHeightScale;
  t.patches = {flat, sloped};
  Load(t);
  const PatchGround::CPatch& flatPatch = *m_main->GetWorld()->FindPatch(1);
  const PatchGround::CPatch& slopedPatch = *m_main->GetWorld()->FindPatch(2);
  ASSERT_LE(flatPatch.GetMaxSlope(), 0.01f);
  ASSERT_NEAR(slopedPatch.GetMaxSlope(), std::atan(100 * kHeightScale / kCellSize), 1e-4f);

  CDspView* view = Main()->CreateScreenView(0, 0xFFFFFFFFu);
  ASSERT_NE(view, nullptr);
  const auto lightsAt = [&](const std::vector<CMatVector3>& positions, const PatchGround::CPatch& patch) {
    CScnList list(8);
    list.Begin(*view, 0.0f, 0.0f);
    for (const CMatVector3& at : positions)
      list.AddPointLight(CDspPointLight(2, CMatColor(1, 1, 1), 200.0f, 1.0f, at, 0));
    list.Prepare();
    CDspContext context;
    m_main->GetRender().SetUpPatchLights(context, list, patch);
    return static_cast<int>(context.LocalLightCount);
  };
  // Cells are 5 units, so the flat patch covers x 0 to 10 and the sloped one 20 to 30. belowFlat
  // and belowSloped lie under the middle of their patches; farBelow is 60 units past the sloped
  // patch's edge and only 1 below height 0.
  const CMatVector3 above(5, 10, 5), belowFlat(5, -3, 5), belowSloped(25, -3, 5), farBelow(90, -1, 5);
  EXPECT_EQ(lightsAt({above, belowFlat}, flatPatch), 1);
  EXPECT_EQ(lightsAt({above, belowSloped}, slopedPatch), 2);  // straight below: angle 0
  EXPECT_EQ(lightsAt({above, farBelow}, slopedPatch), 1);     // nearly level: steeper than the slope
  delete view;
  // The terrain goes before the physics object it was built with; the reset in TearDown then finds
  // nothing left.
  m_main.reset();
  physics->Release();
}

TEST_F(TerrainBake, ItemsTileLayersInWorldCellsAndOrderDecalsByKeyOrderAndHeight) {
  Load(DecalledPatch());
  PatchGround::CWorld& world = *m_main->GetWorld();
  PatchGround::CPatchInstance* instance = world.EnsureInstance(0);
  const float tu = 1.0f / 100.0f, tv = 1.0f / 50.0f;
  PatchGround::CBakeItem item(world.GetPatternManager(), instance, kCellSize, world.GetTextureManager(), {tu, tv});
  // Layer 0: scale 0.5 at origin x = -10 (-2 cells), far edge z = 10.
  EXPECT_FLOAT_EQ(item.tilings[0][0], 0.5f * (1.0f + 2.0f * tu));
  // Worked out, the u offset is -2 cells * 0.5 less half a texel of 0.01, so -1.005. The v offset
  // below starts from the far edge: -(20 - 10) / 5 * 0.5 less half a texel of 0.02, so -1.01.
  EXPECT_FLOAT_EQ(item.tilings[0][2], -1.0f - 0.5f * tu);
  EXPECT_FLOAT_EQ(item.tilings[0][3], -(4 * kCellSize - 10.0f) / kCellSize * 0.5f - 0.5f * tv);
  EXPECT_FLOAT_EQ(item.rotations[1][0], std::cos(0.5f));
  EXPECT_FLOAT_EQ(item.rotations[1][1], -std::sin(0.5f));

  item.AddStaticDecals(world.GetDecalManager(), 0);
  ASSERT_EQ(item.overlays.size(), 2u);  // the decal of another lighting variant is left out
  const PatchGround::CBakeOverlay& road = item.overlays[1];
  EXPECT_EQ(item.overlays[0].kind, 1);
  EXPECT_EQ(road.sortKey, 1);
  // Positions are relative to the patch: x from the near edge, -2 - (-10) = 8, but z from the far
  // edge, 10 - (-2) = 12. With z turned round the angle changes sign too, hence sin(-0.3) below.
  EXPECT_FLOAT_EQ(road.x, 8.0f);
  EXPECT_FLOAT_EQ(road.z, 12.0f);
  EXPECT_FLOAT_EQ(road.halfExtentX, 2.0f);
  EXPECT_FLOAT_EQ(road.rotation[2], std::sin(-0.3f));
  // Size first, then origin: 0.75 - 0.25 = 0.5 wide from u 0.25, and 0 - 0.5 = -0.5 high from v
  // 0.5, so v runs backwards.
  EXPECT_EQ(road.sourceRect, (std::array<float, 4>{0.5f, -0.5f, 0.25f, 0.5f}));
  EXPECT_FLOAT_EQ(road.heightValue, 7.0f);
  EXPECT_NE(road.normalTexture, nullptr);
  EXPECT_EQ(item.overlays[0].normalTexture, nullptr);

  // Dynamic decals: sort key 0 goes before the static decal of key 1; at
  // equal keys, order and height the static one found first stays first.
  PatchGround::CMaterialLibrary& library = m_main->GetMaterialLibrary();
  const std::vector<uint8_t> table = TS::WriteGroundMaterials({{0, "scorch", "", "", 0, 0, 0, 0, 2, 2, 0}});
  CBaseMemoryStreamIn tableStream(table.data(), static_cast<uint32_t>(table.size()), false, false);
  ASSERT_TRUE(library.Load(tableStream));
  PatchGround::CDynamicDecals& dynamic = world.GetDynamicDecals();
  // In these calls the eighth argument is the height, the tenth the sort key and the eleventh the
  // order within the key.
  dynamic.Add(0, -2, -2, 0, 1, 1, -1, 7.0f, 1, 1, 0, 0, 0, false);  // ties with the static road
  dynamic.Add(0, -2, -2, 0, 1, 1, -1, 1.0f, 1, 0, 0, 0, 0, false);  // key 0, lower height
  dynamic.Add(0, -2, -2, 0, 1, 1, -1, 9.0f, 1, 1, 2, 0, 0, false);  // key 1, order 2
  dynamic.Add(0, 50, 50, 0, 1, 1, -1, 0.0f, 1, 0, 0, 0, 0, false);  // off the patch
  item.AddDynamicDecals(dynamic);
  ASSERT_EQ(item.overlays.size(), 5u);
  // Key 0 holds the dynamic decal of height 1, then the static light-scale decal of 7. Key 1 holds
  // the two ties at 7 and, last, the decal of order 2. The one at (50, 50) misses the patch, which
  // spans -10 to 10.
  const float heights[] = {1.0f, 7.0f, 7.0f, 7.0f, 9.0f};
  const int32_t keys[] = {0, 0, 1, 1, 1};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(item.overlays[i].sortKey, keys[i]) << i;
    EXPECT_FLOAT_EQ(item.overlays[i].heightValue, heights[i]) << i;
  }
  EXPECT_EQ(item.overlays[1].kind, 1);                 // the static light-scale decal
  EXPECT_NE(item.overlays[2].normalTexture, nullptr);  // the static road before the tied dynamic decal
  EXPECT_EQ(item.overlays[3].normalTexture, nullptr);
}

TEST_F(TerrainBake, NormalFramesReachIntoNeighboursAndOversizedPatchesAreRefused) {
  TS::Terrain t;
  t.patterns.push_back({});
  TS::Patch a = TS::FlatPatch(1, 2, 2, 0, kCellSize, kHeightRange, {-10, 0, -10});
  TS::Patch b = TS::FlatPatch(2, 2, 2, 0, kCellSize, kHeightRange, {0, 0, -10});
  for (int r = 0; r <= 2; ++r)
    for (int c = 0; c <= 2; ++c) {
      // Both patches follow one surface: column 2 of a and column 0 of b have the same height, 20
      // + 100 * r, so b carries on where a ends.
      a.heights[static_cast<size_t>(r * 3 + c)] = static_cast<int16_t>(10 * c + 100 * r);
      b.heights[static_cast<size_t>(r * 3 + c)] = static_cast<int16_t>(20 + 10 * c + 100 * r);
    }
  a.neighbours = {2};
  // Border entries count the outline samples row by row: 0 to 2 for the first row, 3 and 4 for the
  // ends of the middle one, 5 to 7 for the last. The right edge is therefore 2, 4 and 7. Slot 0 is
  // the first entry of a.neighbours, which names patch 2.
  for (auto [entry, row] : {std::pair{2, 0}, std::pair{4, 1}, std::pair{7, 2}}) {
    a.border[static_cast<size_t>(entry)].horizontalSlot = 0;
    a.border[static_cast<size_t>(entry)].row = static_cast<uint8_t>(row);
  }
  TS::Patch big = TS::FlatPatch(3, 41, 40, 0, kCellSize, kHeightRange, {100, 0, 100});
  t.patches = {a, b, big};
  Load(t);
  PatchGround::CWorld& world = *m_main->GetWorld();
  PatchGround::CBakeVertices frames;
  ASSERT_EQ(world.EnsureInstance(0)->FillBakeVertices(frames, kCellSize, kHeightRange), 3u);
  void* data = nullptr;
  ASSERT_TRUE(frames.Lock(data));
  // A frame is nine floats, three vectors of three, and frames lie row by row, so sample (2, 1)
  // starts at float 9 * (1 * 3 + 2) = 45.
  const float* v = static_cast<const float*>(data);
  // Turns a difference of stored heights into world units and halves it: the two neighbours are
  // two cells apart, while the vectors below use the length of one cell.
  const float f = kHeightRange / 32767.0f * 0.5f;
  // Sample (2, 1): its right neighbour is B's (1, 1) = 130; left is 110.
  const float* s = v + 9 * (1 * 3 + 2);
  // 130 is b's 20 + 10 * 1 + 100 * 1, and 110 is a's own 10 * 1 + 100 * 1. Samples of a alone
  // could not give this difference, since its last column is the sample itself.
  EXPECT_FLOAT_EQ(s[0], (110.0f - 130.0f) * f);
  EXPECT_FLOAT_EQ(s[1], kCellSize);
  EXPECT_FLOAT_EQ(s[2], (220.0f - 20.0f) * f);
  EXPECT_FLOAT_EQ(s[3], kCellSize);
  EXPECT_FLOAT_EQ(s[4], s[0]);
  EXPECT_FLOAT_EQ(s[7], s[2]);
  EXPECT_FLOAT_EQ(s[8], kCellSize);
  frames.Unlock();
  // 42 x 41 samples do not fit the 41 x 41 frames.
  EXPECT_EQ(world.EnsureInstance(2)->FillBakeVertices(frames, kCellSize, kHeightRange), 0u);
}

TEST(TerrainEdgeDilation, BorderMeshRepeatsTheEdgeTexels) {
  // Half a texel of a 1024-texel page, so 2 * A is one texel. The values here are exact in binary
  // floating point, which is why the rectangles can be compared with plain equality.
  const float A = 0.5f / 1024.0f;
  const PatchGround::CRect4 inner{0.25f, 0.5f, 0.125f, 0.0625f};
  const PatchGround::CRect4 outer{0.25f - 3 / 1024.0f, 0.5f - 3 / 1024.0f, 0.125f + 6 / 1024.0f, 0.0625f + 6 / 1024.0f};
  const std::array<PatchGround::CRect4, 16> mesh = PatchGround::CEdgeDilation::Mesh(inner, outer);
  const float K = 0.375f, W = 0.5625f;
  EXPECT_EQ(mesh[0], (PatchGround::CRect4{0.25f, 0.5f, 0.25f, 0.5f}));
  // A vertex is a position, then a texture coordinate. On the far side the coordinate is pulled in
  // by one texel at the inner corner and by 1.5 at the outer one (mesh[10]), so the border repeats
  // texels from inside the rectangle.
  EXPECT_EQ(mesh[3], (PatchGround::CRect4{K, W, K - 2 * A, W - 2 * A}));
  EXPECT_EQ(mesh[4], (PatchGround::CRect4{outer[0], outer[1], 0.25f, 0.5f}));
  EXPECT_EQ(mesh[10], (PatchGround::CRect4{outer[0] + outer[2], outer[1] + outer[3], K - 3 * A, W - 3 * A}));
  // Every triangle is used once; the centre quad is triangles 8 and 9.
  const auto& indices = PatchGround::CEdgeDilation::MeshIndices();
  EXPECT_EQ(std::count(indices.begin(), indices.end(), 0), 6);
  // Triangle 8 starts at index 8 * 3 = 24. These two triangles cover the inner rectangle itself;
  // the other 16 make the border.
  EXPECT_EQ((std::array<uint16_t, 6>{indices[24], indices[25], indices[26], indices[27], indices[28], indices[29]}),
            (std::array<uint16_t, 6>{0, 1, 2, 1, 3, 2}));
}

// What the game asks of the visual system's terrain: the level's terrain
// updated per view through the level, a new cache budget, and every patch
// baked again after the device was reset.
TEST_F(TerrainBake, TheVisualSystemUpdatesRebudgetsAndInvalidatesItsTerrain) {
  Visual::KS::CSystem system("nowhere\\", false);
  CBaseProgress progress;
  Visual::CLevel* level = system.CreateLevel(progress);
  ::Kit::LevelStream::CByteWriter out;
  ::Kit::VisualSections::VisualPart part;
  part.terrainSection = BakeBytes(DecalledPatch());
  ::Kit::VisualSections::WriteVisualPart(out, part);
  const std::vector<uint8_t> bytes = out.TakeBytes();
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(level->Load(stream, CMatVector3(), 0.0f, 0, progress)) << level->GetError();
  PatchGround::CMain& terrain = system.GetTerrain();
  ASSERT_NE(terrain.GetWorld(), nullptr);

  level->UpdateTerrain(CMatFrustum());
  ASSERT_EQ(terrain.GetVisible().size(), 1u);
  EXPECT_EQ(terrain.GetBaked().size(), 1u);
  level->UpdateTerrain(CMatFrustum());
  EXPECT_TRUE(terrain.GetBaked().empty());  // nothing changed

  // Invalidation only drops the instances; baking waits for the next update.
  system.InvalidateTerrainPatches();
  EXPECT_EQ(terrain.GetWorld()->GetInstances()[0], nullptr);
  level->UpdateTerrain(CMatFrustum());
  EXPECT_EQ(terrain.GetBaked().size(), 1u);

  EXPECT_TRUE(system.SetTerrainCacheBudget(PatchGround::CCacheBudget(2, 30)));
  EXPECT_EQ(terrain.GetBudget().pageCount, 2);
  EXPECT_EQ(terrain.GetBudget().texelsPerCell, 30);

  // A level without a terrain section asks the terrain for nothing.
  Visual::CLevel* bare = system.CreateLevel(progress);
  // Creating a second level already takes the first one's world away, before anything is loaded.
  // The update below has to accept that there is no world and must not make one.
  EXPECT_EQ(terrain.GetWorld(), nullptr);
  bare->UpdateTerrain(CMatFrustum());
  EXPECT_EQ(terrain.GetWorld(), nullptr);
}

}  // namespace
}  // namespace terrain_test
