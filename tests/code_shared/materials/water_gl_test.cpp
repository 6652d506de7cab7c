// A pond on the headless GL device: a water grid over a sunken floor drawn
// through a render list (the mask in pass kinds 3 and 5, the surface in
// pass kind 6 over the captured scene), against a reviewed golden image.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/light.h"
#include "code_shared/display/mesh_grid.h"
#include "code_shared/display/view.h"
#include "code_shared/materials/water.h"
#include "code_shared/materials/water_mesh_node.h"
#include "code_shared/scene/list.h"
#include "code_shared/scene/node.h"
#include "code_shared/scene/resource.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "tests/code_shared/display/gl_display.h"
#include "tests/code_shared/display/golden.h"
#include "tools/scene_resource/sample_models.h"
#include "tools/water/water_text_writer.h"

TEST(WaterGl, APondOverASunkenFloorMatchesTheReviewedGoldenImage) {
  constexpr uint32_t kWidth = 96;
  constexpr uint32_t kHeight = 64;
  // The display must open before anything else is built, and a null view ends the test at once.
  CDspView* view = dsp_test::OpenGlDisplay(kWidth, kHeight);
  ASSERT_NE(view, nullptr);
  // Declared outside the block so the pixels outlive it. The block's end destroys the materials,
  // grids, nodes and list before the display is closed.
  std::vector<uint32_t> pixels;
  {
    // Gentle waves: the default rows scaled down, a 16 x 16 grid of 1-unit
    // cells at the origin.
    Kit::Water::Template text;
    // The four wave rows start with their amplitudes, which add up to 0.7, well above the floor at
    // -2.5. Rows sharing a name are told apart by their order.
    text.lines = {{"Wave", {0.3f, 12, 341, 4}},
                  {"Wave", {0.2f, 7, 288, 3}},
                  {"Wave", {0.1f, 4, 108, 2}},
                  {"Wave", {0.1f, 3, 149, 2}},
                  {"Specular", {0.8f, 64, 0.4f}},
                  {"Fresnel", {0.1f, 0.8f, 3}},
                  {"Color", {0.05f, 0.2f, 0.3f, 0.5f}},
                  {"Color", {0.1f, 0.45f, 0.5f, 0.6f}},
                  {"WaveTransparencyFoamScale", {0.8f, 0.5f}}};
    // Kept in a named string, since the stream is given a pointer into it.
    const std::string body = Kit::Water::WriteTemplate(text);
    CBaseMemoryStreamIn stream(reinterpret_cast<const uint8_t*>(body.data()), static_cast<uint32_t>(body.size()), false,
                               false);
    CMtlWaterTemplate water(stream);
    CMtlWater material(&water, 50.0f);
    // A grid of 16 x 16 cells has 17 vertices along each side, so room is needed for 289.
    CDspMeshGrids grids(17 * 17, 1);
    CDspMeshGrid grid(grids, 16, 16, 1.0f);
    CMatTransform at;
    at.SetIdentity();
    // Half of the 16-unit side, which centres the pond on the origin.
    at.position = CMatVector3(-8, 0, 8);
    CScnWaterMeshNode pond(at, &material, &grid);
    // Must repeat the cell size and counts of the mesh grid above. The bounds are updated after
    // this.
    pond.SetGrid(1.0f, 16, 16);
    pond.UpdateBounds();

    const std::vector<uint8_t> crateFile = Kit::SceneResource::BuildCrateResource();
    CScnResource crate("crate.fknc", 0, crateFile.data(), static_cast<uint32_t>(crateFile.size()));
    CMatTransform floorAt;
    floorAt.SetIdentity();
    // The crate model is stretched to 30 by 30 and flattened to 0.1, so one resource serves as
    // both floor and box.
    floorAt.axisX = CMatVector3(30, 0, 0);
    floorAt.axisY = CMatVector3(0, 0.1f, 0);
    floorAt.axisZ = CMatVector3(0, 0, 30);
    floorAt.position = CMatVector3(0, -2.5f, 0);
    CScnStaticMeshNode floor(crate, floorAt);
    CMatTransform boxAt;
    boxAt.SetIdentity();
    boxAt.position = CMatVector3(2, -2.4f, -1);
    CScnStaticMeshNode box(crate, boxAt);

    CMatTransform camera;
    camera.SetLookAt(CMatVector3(0, 9, -12), CMatVector3(0, -1, 0), CMatVector3(0, 1, 0));
    view->SetClipRange(0.5f, 100.0f);
    view->DisableFog();
    view->SetPerspective(camera, 2.0f);
    // Comes after the clip range and perspective, which determine the frustum.
    view->UpdateFrustum();
    CDspContext environment;
    environment.SetAmbientLight(CDspAmbientLight(CMatColor(0.35f, 0.4f, 0.45f)), 0);
    environment.SetDirectionalLight(
        CDspDirectionalLight(CMatVector3(0.3f, -0.6f, 0.7f).GetNormalized(), CMatColor(0.9f, 0.85f, 0.7f)));
    // A fixed time, the same as the list is begun with, keeps the waves in one phase so the image
    // is repeatable.
    environment.TimeValues[0] = 0.7f;
    CScnList list(8);
    list.Begin(*view, 0.7f, 0.7f);
    list.SetEnvironment(environment);
    EXPECT_TRUE(list.AddNode(floor, nullptr));
    EXPECT_TRUE(list.AddNode(box, nullptr));
    EXPECT_TRUE(list.AddNode(pond, nullptr));
    list.Prepare();
    ASSERT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF6080A0u);
    list.RenderPass(*view);
    // The kinds run in rising order, so the masks of 3 and 5 are drawn before the surface of 6
    // needs them.
    for (int32_t kind = 2; kind <= 7; ++kind) {
      view->SetPass(kind, true);
      list.RenderPass(*view);
    }
    // Read while the view is still open.
    pixels = ReadDeviceBackBuffer(dsp_test::GlDevice());
    view->End(nullptr, true);
  }
  dsp_test::CloseGlDisplay(view);
  // Compared after closing, so a mismatch does not leave the display open.
  golden_test::ExpectGolden("pond", pixels, kWidth, kHeight, 12);
}
