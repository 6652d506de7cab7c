// Volume effects drawn on the headless GL device: slices of a colour box
// add up to the opacity of its depth, and a fog box beside it turns what
// lies inside it to the fog's colour.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/view.h"
#include "code_shared/math/matrix44.h"
#include "code_shared/math/vector4.h"
#include "code_shared/scene/list.h"
#include "engine/visual/volume_fx_material.h"
#include "engine/visual/volume_fx_scene.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "tests/code_shared/display/gl_display.h"
#include "tests/code_shared/display/golden.h"
#include "tools/dds/dds_writer.h"
#include "tools/visual_sections/visual_section_writer.h"

namespace {

namespace VFX = Visual::VolumeFX;

// Both displays, the PixelAt projection and the golden image use this size, so changing it also
// affects the stored picture.
constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 120;

// The box reaches from its corner by its size along each axis: corner {-12, -2, 0} with size {11,
// 4, 50} ends at {-1, 2, 50}.
Kit::VisualSections::VolumeFXInstance Box(const char* templ, uint32_t id, std::array<float, 3> corner,
                                          std::array<float, 3> size) {
  Kit::VisualSections::VolumeFXInstance box;
  box.templateName = templ;
  box.id = id;
  box.position = corner;
  box.size = size;
  return box;
}

// The pixel of a world point in the view.
uint32_t PixelAt(const std::vector<uint32_t>& pixels, const CDspView& view, const CMatVector3& point) {
  const CMatVector4 clip =
      TransformVector4ByMatrix4(CMatVector4(point.x, point.y, point.z, 1.0f), view.GetMatrices().ViewProjection);
  const float x = (clip.x / clip.w + 1.0f) * 0.5f * kWidth;
  // Clip space has y pointing up while the pixel rows run downwards, hence the minus sign. The
  // centre of the view, 0 and 0 after the division, becomes x = 80 and y = 60.
  const float y = (1.0f - clip.y / clip.w) * 0.5f * kHeight;
  EXPECT_TRUE(x >= 0.0f && x < kWidth && y >= 0.0f && y < kHeight) << x << ", " << y;
  // Rows are stored one after another from the top. The casts cut off the fraction, so 80.7
  // selects column 80.
  return pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
}

// Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; alpha is not checked. The
// tolerance of 3 steps out of 255 leaves room for the rounding of ten blended slices.
void ExpectColor(uint32_t pixel, float r, float g, float b) {
  const auto channel = [pixel](int shift) { return static_cast<int>((pixel >> shift) & 0xFF); };
  EXPECT_NEAR(channel(16), r * 255.0f, 3.0f) << std::hex << pixel;
  EXPECT_NEAR(channel(8), g * 255.0f, 3.0f) << std::hex << pixel;
  EXPECT_NEAR(channel(0), b * 255.0f, 3.0f) << std::hex << pixel;
}

}  // namespace

TEST(VolumeFXGl, ColourSlicesAddUpToTheirDepthAndTheFogBoxRecoloursWhatItHolds) {
  // Two colour boxes 50 m deep at 0.1 opacity per metre: J = 0.5, so ten
  // slices over black leave half the colour. The left one lies inside a fog
  // box whose border is nearer than every slice corner: its slices take the
  // fog's colour.
  Kit::VisualSections::VolumeFX section;
  Kit::VisualSections::VolumeFXTemplate red;
  red.name = "red";
  red.typeCode = VFX::kColorCode;
  red.slicing = 2;
  red.slices = 10;
  red.vectors = {{1.0f, 0.5f, 0.0f}};
  red.scalars = {0.1f};
  Kit::VisualSections::VolumeFXTemplate haze;
  haze.name = "haze";
  haze.typeCode = VFX::kFogCode;
  haze.vectors = {{0.0f, 0.25f, 1.0f}};
  haze.scalars = {0.0f, 0.5f};
  section.templates = {red, haze};
  // Wide enough that the rays probed below cross every slice.
  section.instances = {Box("red", 1, {-12, -2, 0}, {11, 4, 50}), Box("red", 2, {1, -2, 0}, {11, 4, 50}),
                       Box("haze", 3, {-14, -4, -2}, {14, 8, 60})};
  Kit::LevelStream::CByteWriter out;
  Kit::VisualSections::WriteVolumeFX(out, section);
  const std::vector<uint8_t> bytes = out.TakeBytes();

  CDspView* view = dsp_test::OpenGlDisplay(kWidth, kHeight);
  ASSERT_NE(view, nullptr);
  {
    // This scope destroys the list, the scene and the factory with its materials before the
    // display is closed below.
    VFX::CDefaultMaterialFactory factory;
    VFX::CScene scene(factory);
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    ASSERT_TRUE(scene.Load(stream, 0)) << scene.GetError();

    CMatTransform camera;
    camera.SetLookAt(CMatVector3(0, 0, -12), CMatVector3(0, 0, 0), CMatVector3(0, 1, 0));
    // The camera is at z = -12, so the far ends of the boxes are 62 and 70 away, well inside the
    // range of 100.
    view->SetClipRange(0.5f, 100.0f);
    // With the view's own fog off, the fog box is the only thing that can change a slice's colour.
    view->DisableFog();
    view->SetPerspective(camera, 1.5f);
    // Follows the camera change and comes before the list is begun from this view, so that
    // visibility is judged for the new camera.
    view->UpdateFrustum();
    CScnList list(8);
    list.Begin(*view, 0.0f, 0.0f);
    scene.CollectVisible(list);
    ASSERT_EQ(list.GetFogVolumes().size(), 1u);
    list.Prepare();
    ASSERT_EQ(list.GetEntryCount(), 3);
    // The left red box comes first and has the fog volume assigned; the right one has none. This
    // checks the assignment before any pixel is drawn.
    EXPECT_EQ(list.GetEntry(0).context.FogVolumeCount, 1u);
    EXPECT_EQ(list.GetEntry(1).context.FogVolumeCount, 0u);

    ASSERT_TRUE(view->Begin(1, true, true));
    // Over opaque black the picture is simply each colour times its coverage, which is what the
    // probes below expect.
    view->Clear(3, 0xFF000000u);
    list.RenderPass(*view);
    for (int32_t kind = 2; kind <= 7; ++kind) {
      view->SetPass(kind, true);
      list.RenderPass(*view);
    }
    // Read before End, while the back buffer still holds the finished frame.
    const std::vector<uint32_t> pixels = ReadDeviceBackBuffer(dsp_test::GlDevice());
    view->End(nullptr, true);
    ASSERT_EQ(pixels.size(), kWidth * kHeight);

    // Each slice lets 1 - alpha through, so ten of them leave (1 - alpha) to the power 10. For a
    // coverage of 0.5 the alpha of one slice is about 0.067.
    const float covered = 1.0f - std::pow(1.0f - VFX::ColorSliceAlpha(0.1f, 50.0f, 10), 10.0f);
    EXPECT_NEAR(covered, 0.5f, 1e-5f);
    // The ray from the camera through x = 1.5 reaches x = 1.5 * 62 / 12 = 7.75 at z = 50, still
    // inside the box, so it crosses all ten slices. The expected pixel is about 128, 64, 0.
    ExpectColor(PixelAt(pixels, *view, CMatVector3(1.5f, 0.0f, 0.0f)), covered, 0.5f * covered, 0.0f);
    // The mirrored ray goes through the left box. The coverage is the same, but the colour is the
    // fog's 0, 0.25, 1 in place of the red template's.
    ExpectColor(PixelAt(pixels, *view, CMatVector3(-1.5f, 0.0f, 0.0f)), 0.0f, 0.25f * covered, covered);
    // This ray stays at x = 0, in the gap between the two red boxes, so the cleared black has to
    // remain.
    ExpectColor(PixelAt(pixels, *view, CMatVector3(0.0f, 3.0f, 0.0f)), 0.0f, 0.0f, 0.0f);
    golden_test::ExpectGolden("volume_fx_fog", pixels, kWidth, kHeight, 12);
  }
  dsp_test::CloseGlDisplay(view);
}

TEST(VolumeFXGl, WhiteTexturesLeaveTheTextureSlicesTheirColourAndAlpha) {
  // Both textures white: 2 (1 + 0.75 (1 - 1)) = 2, to the power 1, halved
  // again: each slice draws (Color, slice alpha), and ten of them cover half.
  const std::string white = ::testing::TempDir() + "volume_fx_white.dds";
  {
    Kit::Dds::Texture texture;
    texture.width = texture.height = 2;
    // Two by two pixels of four bytes are 16 bytes, all 0xFF, so alpha is full as well.
    texture.levels = {{std::vector<uint8_t>(16, 0xFF)}};
    const std::vector<uint8_t> file = Kit::Dds::WriteDds(texture);
    std::ofstream(white, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  CDspView* view = dsp_test::OpenGlDisplay(kWidth, kHeight);
  ASSERT_NE(view, nullptr);
  {
    VFX::CDefaultMaterialFactory factory;
    VFX::CMaterialParameters parameters;
    // The defaults come first, and only the colour and the two texture names are replaced. The
    // record below copies the same vectors and scalars, so the scene's material matches this one.
    VFX::CTexture2DMaterial::Defaults(parameters);
    parameters.vectors[0] = CMatVector3(0.2f, 0.6f, 1.0f);
    parameters.strings[0] = parameters.strings[1] = white;
    const VFX::CRef<VFX::CMaterial> material = factory.CreateMaterial(VFX::kTexture2DCode, parameters);
    auto* textured = dynamic_cast<VFX::CTexture2DMaterial*>(material.Get());
    ASSERT_NE(textured, nullptr);
    // A handle of -1 means no texture. Checking it here separates a file that failed to load from
    // a wrong colour later on.
    ASSERT_NE(textured->GetMainTexture()->GetHandle(), -1);

    Kit::VisualSections::VolumeFX section;
    Kit::VisualSections::VolumeFXTemplate record;
    record.name = "glow";
    record.typeCode = VFX::kTexture2DCode;
    record.slicing = 2;
    record.slices = 10;
    // Vectors and scalars are copied in their array order, because a record has values without
    // names.
    for (const CMatVector3& v : parameters.vectors) record.vectors.push_back({v.x, v.y, v.z});
    record.scalars.assign(std::begin(parameters.scalars), std::end(parameters.scalars));
    record.strings = {white, white};
    section.templates = {record};
    section.instances = {Box("glow", 1, {-6, -3, 0}, {12, 6, 50})};
    Kit::LevelStream::CByteWriter out;
    Kit::VisualSections::WriteVolumeFX(out, section);
    const std::vector<uint8_t> bytes = out.TakeBytes();
    VFX::CScene scene(factory);
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    ASSERT_TRUE(scene.Load(stream, 0)) << scene.GetError();

    CMatTransform camera;
    camera.SetLookAt(CMatVector3(0, 0, -12), CMatVector3(0, 0, 0), CMatVector3(0, 1, 0));
    view->SetClipRange(0.5f, 100.0f);
    view->DisableFog();
    view->SetPerspective(camera, 1.5f);
    view->UpdateFrustum();
    CScnList list(4);
    list.Begin(*view, 0.0f, 0.0f);
    scene.CollectVisible(list);
    list.Prepare();
    ASSERT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF000000u);
    for (int32_t kind = 1; kind <= 7; ++kind) {
      view->SetPass(kind, true);
      list.RenderPass(*view);
    }
    const std::vector<uint32_t> pixels = ReadDeviceBackBuffer(dsp_test::GlDevice());
    view->End(nullptr, true);
    ASSERT_EQ(pixels.size(), kWidth * kHeight);
    const float covered = 1.0f - std::pow(1.0f - VFX::TextureSliceAlpha(0.1f, 50.0f, 10), 10.0f);
    // The ray through (0.5, 0.2, 0) is at about (2.6, 1.0) when it reaches z = 50, inside the box
    // all the way. At half coverage the colour 0.2, 0.6, 1 gives roughly 26, 77, 128.
    ExpectColor(PixelAt(pixels, *view, CMatVector3(0.5f, 0.2f, 0.0f)), 0.2f * covered, 0.6f * covered, covered);
  }
  dsp_test::CloseGlDisplay(view);
  // The file is removed last, after the materials that loaded it and the display are gone.
  std::remove(white.c_str());
}
