// A kit-built figure and crate drawn through a render list on the headless
// GL device and compared with a reviewed golden image.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/animation.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/light.h"
#include "code_shared/display/skeleton_pose.h"
#include "code_shared/display/view.h"
#include "code_shared/scene/list.h"
#include "code_shared/scene/node.h"
#include "code_shared/scene/playback.h"
#include "code_shared/scene/resource.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "platform/d3dx9/format.h"
#include "platform/d3dx9/image.h"
#include "platform/d3dx9/image_codecs.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "tests/code_shared/display/gl_display.h"
#include "tools/scene_resource/sample_models.h"

namespace scene_gl_test {

// Draws a posed figure and a crate into one small frame, reads the frame back and compares it with
// a PNG on disk. Bytes from the kit become resources, resources become nodes, and nodes go into a
// list that has to be prepared after its last node and light and before its first pass. The frame
// is saved before the golden image is read, so a missing or different golden image still leaves a
// picture to look at. The display, the saved file and the golden image must all have this size.
constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 120;

std::string GoldenPath() { return std::string(KST_GOLDEN_DIR) + "/figure_and_crate.png"; }

// A file that can't be opened gives an empty vector and no error, which is how the test notices a
// missing golden image.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The pixels must number kWidth * kHeight, since they are copied without a check; the test asserts
// the count first.
bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels) {
  d3dx9::Image image;
  if (image.Create(d3dx9::ResourceType::kTexture, d3dx9::fmt::kX8R8G8B8, kWidth, kHeight, 1, 1) != d3dx9::kOk)
    return false;
  std::memcpy(image.Bytes().data(), pixels.data(), pixels.size() * 4);
  std::vector<uint8_t> png;
  if (d3dx9::EncodePng(image, png) != d3dx9::kOk) return false;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return true;
}

std::unique_ptr<CScnResource> Load(const std::vector<uint8_t>& file, const char* name) {
  return std::make_unique<CScnResource>(name, 0, file.data(), static_cast<uint32_t>(file.size()));
}

}  // namespace scene_gl_test

using namespace scene_gl_test;

TEST(SceneGl, KitFigureAndCrateRenderLikeTheGoldenImage) {
  CDspView* view = dsp_test::OpenGlDisplay(kWidth, kHeight);
  ASSERT_NE(view, nullptr);
  {
    // Resources, nodes and the list live in this inner block so that they are destroyed while the
    // display is still open. CloseGlDisplay comes after it.
    auto crate = Load(Kit::SceneResource::BuildCrateResource(), "crate.fknc");
    auto figure = Load(Kit::SceneResource::BuildFigureResource(), "figure.fknc");
    const std::vector<uint8_t> walkFile = Kit::SceneResource::BuildFigureAnimation("walk");
    // The stream reads out of walkFile, so the vector has to stay alive until Read is done.
    CBaseMemoryStreamIn walkStream(walkFile.data(), static_cast<uint32_t>(walkFile.size()), false, false);
    CAniAnimation walk;
    ASSERT_TRUE(walk.Read(walkStream));

    CMatTransform at;
    at.SetIdentity();
    at.position = CMatVector3(1.1f, 0.0f, 0.6f);
    CScnStaticMeshNode crateNode(*crate, at);
    at.position = CMatVector3(-0.4f, 0.0f, 0.0f);
    CScnAnimatedMeshNode figureNode(*figure, at);
    CAniPlayback playback;
    playback.SetLooping(true);
    playback.Play(&walk, false, 0.0f);
    playback.Update(0.25f);  // a quarter stride: legs and arms at full swing
    CDspSkeletonPose& pose = *figureNode.GetPose();
    pose.BindBlendTree(playback.GetRoot());
    // The pose tasks are called directly here. Evaluation works out the bones from the blend tree,
    // and packing then uses its result, so the order matters, and both come after the playback's
    // Update.
    GetPoseRoutines().evaluateBlendTreeTask(pose);
    GetPoseRoutines().packBoneMatricesTask(pose);

    CMatTransform camera;
    camera.SetLookAt(CMatVector3(2.2f, 2.2f, -4.0f), CMatVector3(0.3f, 0.8f, 0.0f), CMatVector3(0, 1, 0));
    view->SetClipRange(0.1f, 100.0f);
    view->DisableFog();
    view->SetPerspective(camera, 2.0f);
    // The frustum depends on the clip range and the perspective, so it is updated after both.
    view->UpdateFrustum();

    CDspContext environment;
    environment.SetAmbientLight(CDspAmbientLight(CMatColor(0.25f, 0.25f, 0.3f)), 0);
    environment.SetAmbientLight(CDspAmbientLight(CMatColor(0.15f, 0.12f, 0.1f)), 1);
    environment.SetDirectionalLight(
        CDspDirectionalLight(CMatVector3(0.45f, -0.75f, 0.5f).GetNormalized(), CMatColor(0.55f, 0.52f, 0.45f)));
    CScnList list(16);
    list.Begin(*view, 0.0f, 0.0f);
    list.SetEnvironment(environment);
    EXPECT_TRUE(list.AddNode(figureNode, nullptr));
    EXPECT_TRUE(list.AddNode(crateNode, nullptr));
    // A red point light beside the crate reaches it; the list gives it to
    // the crate's entry.
    CDspPointLight lamp(1);
    lamp.Color = CMatColor(0.8f, 0.2f, 0.1f);
    lamp.Range = 2.5f;
    lamp.Position = CMatVector3(2.2f, 1.2f, -0.4f);
    list.AddPointLight(lamp);
    list.Prepare();
    ASSERT_EQ(list.GetBucket(0).size(), 2u);
    // The crate was added second and is entry 1. The lamp is 1.1, 1.2 and 1.0 units from the
    // crate's position along the axes, about 1.9 in all and inside its range of 2.5.
    EXPECT_EQ(list.GetEntry(1).context.LocalLightCount, 1u);

    ASSERT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF303848u);
    list.RenderPass(*view);
    // The same prepared list is drawn again for each pass kind; what was drawn stays, as nothing
    // clears the frame in between.
    for (int32_t kind = 2; kind <= 7; ++kind) {
      view->SetPass(kind, true);
      list.RenderPass(*view);
    }
    // The back buffer is read before End closes the frame.
    const std::vector<uint32_t> pixels = ReadDeviceBackBuffer(dsp_test::GlDevice());
    view->End(nullptr, true);
    ASSERT_EQ(pixels.size(), kWidth * kHeight);
    const std::string actual = ::testing::TempDir() + "figure_and_crate_actual.png";
    ASSERT_TRUE(WritePng(actual, pixels));

    const std::vector<uint8_t> golden = ReadFile(GoldenPath());
    ASSERT_FALSE(golden.empty()) << "no golden image; review " << actual;
    d3dx9::Image image;
    d3dx9::ImageInfo info;
    ASSERT_EQ(d3dx9::DecodePng(golden.data(), golden.size(), &image, info), d3dx9::kOk);
    // The loop below uses one index for both images, so their sizes have to match exactly.
    ASSERT_EQ(info.width, kWidth);
    ASSERT_EQ(info.height, kHeight);
    // Rasterisers differ a little at edges: a pixel may be off by 12 per
    // channel, and at most one in a hundred may differ by more.
    const auto* expected = reinterpret_cast<const uint32_t*>(image.Bytes().data());
    int far = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      // The shifts pick blue, green and red. The top byte is left out, as it holds no colour in
      // this format.
      for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((pixels[i] >> shift) & 0xFF);
        const int b = static_cast<int>((expected[i] >> shift) & 0xFF);
        if (std::abs(a - b) > 12) {
          ++far;
          // A pixel counts once, however many of its channels are off.
          break;
        }
      }
    }
    // With 160 * 120 = 19200 pixels, up to 192 may differ.
    EXPECT_LE(far, static_cast<int>(pixels.size() / 100)) << "see " << actual;
  }
  dsp_test::CloseGlDisplay(view);
}
