// The world view on the headless GL device: its items' nodes drawn through
// the ordered passes, with the stencil shadows of their casters.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "code_shared/display/light.h"
#include "code_shared/display/view.h"
#include "code_shared/scene/list.h"
#include "code_shared/scene/node.h"
#include "code_shared/scene/resource.h"
#include "engine/game/world_view.h"
#include "engine/visual/system.h"
#include "tests/code_shared/display/back_buffer_readback.h"
#include "tests/code_shared/display/gl_display.h"
#include "tools/scene_resource/sample_models.h"

namespace {

// A floor and a crate on it, offered to every list the view fills.
class CCrateOnFloor : public Game::CWorldViewItem {
 public:
  // One crate model serves for both nodes. The lengths of the axes scale it: 80 by 0.2 by 80 for
  // the floor and 10 each way for the box.
  explicit CCrateOnFloor(CScnResource& crate) {
    CMatTransform floorAt = kMatIdentityTransform;
    floorAt.axisX = CMatVector3(80, 0, 0);
    floorAt.axisY = CMatVector3(0, 0.2f, 0);
    floorAt.axisZ = CMatVector3(0, 0, 80);
    floorAt.position = CMatVector3(0, -0.2f, 0);
    m_floor = std::make_unique<CScnStaticMeshNode>(crate, floorAt);
    CMatTransform boxAt = kMatIdentityTransform;
    boxAt.axisX = CMatVector3(10, 0, 0);
    boxAt.axisY = CMatVector3(0, 10, 0);
    boxAt.axisZ = CMatVector3(0, 0, 10);
    m_box = std::make_unique<CScnStaticMeshNode>(crate, boxAt);
    // Only the box is marked as a caster, so a shadow in the picture comes from it and not from
    // the floor.
    m_box->flags |= CScnNode::kShadowCaster;
  }
  void CollectNodes(const CCamBase&, CScnList& list, int32_t, const Game::CWorldViewContexts& contexts) override {
    if (contexts.reflection != 0) return;
    list.AddNode(*m_floor, nullptr);
    list.AddNode(*m_box, nullptr);
  }

 private:
  std::unique_ptr<CScnStaticMeshNode> m_floor;
  std::unique_ptr<CScnStaticMeshNode> m_box;
};

TEST(WorldViewGl, ACasterAmongTheItemsDarkensTheFloorBesideIt) {
  CDspView* screen = dsp_test::OpenGlDisplay(96, 96);
  ASSERT_NE(screen, nullptr);
  std::vector<uint32_t> pixels;
  {
    // The bytes are declared before the resource made from them, so they outlive it. In the same
    // way the item's nodes go before the crate they use.
    const std::vector<uint8_t> file = Kit::SceneResource::BuildCrateResource();
    CScnResource crate("crate.fknc", 0, file.data(), static_cast<uint32_t>(file.size()));
    Visual::CSystem visual("nowhere\\", false);
    Game::CWorldView view(&visual);
    CMatTransform camera;
    // The camera looks straight down, so the up vector has to be Z: Y would be parallel to the
    // view and give no orientation.
    camera.SetLookAt(CMatVector3(0, 60, 0), CMatVector3(0, 0, 0), CMatVector3(0, 0, 1));
    view.SetCamera(camera, 1.5f);
    // The volumes' sun steepens this to (1, -2, 0).
    view.GetContext().SetDirectionalLight(CDspDirectionalLight(CMatVector3(1, -1, 0), CMatColor(0.3f, 0.3f, 0.3f)));
    view.GetContext().SetAmbientLight(CDspAmbientLight(CMatColor(0.6f, 0.6f, 0.6f)), 0);
    CCrateOnFloor item(crate);
    const std::vector<Game::CWorldViewItem*> items = {&item};
    // The first frame queues the caster; the second draws its volume.
    for (int32_t frame = 0; frame < 2; ++frame) {
      auto* main = static_cast<CDspMainDX9*>(CDspMain::Instance);
      ASSERT_TRUE(main->BeginFrame());
      view.Render(nullptr, items, frame);
      // Read before EndFrame. Each pass overwrites the pixels, so the checks see the second frame.
      pixels = ReadDeviceBackBuffer(dsp_test::GlDevice());
      main->EndFrame();
    }
  }
  // The scope above has ended, so the view and the resource are gone before the display closes.
  dsp_test::CloseGlDisplay(screen);
  ASSERT_EQ(pixels.size(), 96u * 96u);
  // The middle row passes through the point the camera looks at. The sun has no Z part, so the
  // shadow falls along this row.
  const uint32_t* row = &pixels[48 * 96];
  auto green = [](uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); };
  int lit = 0;
  for (int x = 0; x < 96; ++x) lit = std::max(lit, green(row[x]));
  // Makes sure the floor is lit at all before the darker pixels are measured against it.
  ASSERT_GT(lit, 40);
  int dark = 0;
  // A pixel is dark below 85 percent of the row's brightest green: with lit at 100, 84 counts and
  // 85 does not. At least three are needed, so one or two odd pixels do not pass for a shadow.
  for (int x = 0; x < 96; ++x) dark += green(row[x]) < lit * 0.85 ? 1 : 0;
  EXPECT_GT(dark, 2);
}

}  // namespace
