// The feedback displays drawn by the interface renderer on the headless GL
// device: a hostile character with a low bar and a floating hit, a friend
// healing with a half-done progress frame, an own character with its
// experience, a line of text and a success marker, a quest mark over a
// fading hit; one too
// near the top edge draws nothing. Compared with a reviewed golden image.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/view.h"
#include "code_shared/ui/desktop.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/templates.h"
#include "presentation/player_feedback.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "tests/code_shared/display/gl_display.h"
#include "tests/code_shared/display/golden.h"
#include "tools/cui/cui_writer.h"
#include "tools/dds/dds_writer.h"

namespace {

using Game::KS::CPlayerFeedback;

// The view, the desktop, the render call and the golden comparison all take this size. Changing it
// moves the drawn heads and calls for a new golden image.
constexpr uint32_t kFeedbackWidth = 320;
constexpr uint32_t kFeedbackHeight = 240;

// The images of the display in one sheet: bar back and fill, the progress
// frame, the success and failure marks, the heal icon, a quest mark, a
// flag and the healing overlay, and the 32 progress cells.
Kit::Dds::Texture Sheet() {
  Kit::Dds::Texture texture;
  texture.width = 256;
  texture.height = 128;
  // Zero-filled pixels have alpha 0, so whatever the shapes below leave out stays transparent.
  std::vector<uint8_t> pixels(4u * 256u * 128u, 0);
  // The arguments come as red, green, blue, alpha but are stored as blue, green, red, alpha. There
  // is no bounds check: x must stay below 256 and y below 128.
  const auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = &pixels[4u * static_cast<size_t>(y * 256 + x)];
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = a;
  };
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 256; ++x) {
      if (y < 6 && x < 40) put(x, y, 60, 60, 60, 255);                // 116 bar back
      if (y >= 8 && y < 14 && x < 40) put(x, y, 255, 255, 255, 255);  // 117 bar fill
      // These are the distances from the pixel's centre to the centre of its 16 by 16 cell. They
      // run from -7.5 to 7.5 in steps of 1, so the same formulas draw a shape in whichever cell
      // the x and y limits select.
      const float cx = static_cast<float>(x % 16) + 0.5f - 8.0f;
      const float cy = static_cast<float>(y % 16) + 0.5f - 8.0f;
      const float r = std::hypot(cx, cy);
      if (y < 16 && x >= 128 && x < 144 && r < 7.5f) put(x, y, 80, 80, 80, 200);                      // 120 frame
      if (y < 16 && x >= 144 && x < 160 && std::fabs(cx + cy) < 1.5f) put(x, y, 255, 255, 255, 255);  // 121
      if (y < 16 && x >= 160 && x < 176 && (std::fabs(cx - cy) < 1.5f || std::fabs(cx + cy) < 1.5f))
        put(x, y, 255, 255, 255, 255);  // 122
      if (y < 16 && x >= 176 && x < 192 && (std::fabs(cx) < 1.5f || std::fabs(cy) < 1.5f) && r < 6.0f)
        put(x, y, 255, 255, 255, 255);  // 123 heal
      // The mark is four pixels wide and covers rows 0 to 11 except row 9, where cy is 1.5; that
      // gap parts the dot from the stroke. The exact comparison is sound because cy is always a
      // whole number plus a half, which a float holds exactly.
      if (y < 16 && x >= 192 && x < 208 && std::fabs(cx) < 2.0f && cy < 4.0f && cy != 1.5f)
        put(x, y, 255, 255, 255, 255);                                                           // 381 mark
      if (y < 10 && x >= 208 && x < 218) put(x, y, 255, 200, 60, 255);                           // 82 flag
      if (y < 10 && x >= 224 && x < 234 && (x - 224 + y) % 3 == 0) put(x, y, 80, 255, 80, 255);  // 118
      // 119: cell k fills the ring up to k / 32 of a turn.
      if (y >= 64 && x < 128 && r > 4.5f && r < 7.5f) {
        // There are eight cells to a row, starting at y = 64. The pixel x = 32, y = 80 gives 16 /
        // 16 * 8 + 32 / 16 = cell 10.
        const int cell = (y - 64) / 16 * 8 + x / 16;
        // The turn is 0 at the bottom of the ring and grows clockwise: 0.25 at the left, 0.5 at
        // the top, 0.75 at the right. Cell 8 thus shows the lower left quarter, cell 0 stays
        // empty, and cell 31 falls one step short of a full ring.
        const float turn = (std::atan2(cx, -cy) + 3.14159265f) / 6.2831853f;
        if (turn <= static_cast<float>(cell) / 32.0f) put(x, y, 255, 255, 255, 255);
      }
    }
  }
  texture.levels.push_back({pixels});
  return texture;
}

Kit::CuiFile Templates() {
  Kit::CuiFile file;
  file.fonts = {{1, "Main", "main.jff"}};
  file.textures = {{1, "FeedbackSheet", "feedback_sheet.dds"}};
  // The four numbers after the texture id are left, top, right and bottom in the sheet, with right
  // and bottom exclusive. They have to match the shapes drawn in Sheet. Image 119 covers just the
  // first of the 32 progress cells.
  file.images = {{116, 1, 0, 0, 40, 6},     {117, 1, 0, 8, 40, 14},    {119, 1, 0, 64, 16, 80},
                 {120, 1, 128, 0, 144, 16}, {121, 1, 144, 0, 160, 16}, {122, 1, 160, 0, 176, 16},
                 {123, 1, 176, 0, 192, 16}, {381, 1, 192, 0, 208, 16}, {82, 1, 208, 0, 218, 10},
                 {118, 1, 224, 0, 234, 10}};
  Kit::CuiStyle style;
  style.id = 1;
  style.name = "PlayerFeedbackDisplay";
  style.font = 1;
  style.size = 14;
  style.spacing = 16;
  const auto state = [](int32_t id, uint32_t argb) {
    return Kit::CuiStyle::State{id, Kit::CuiColor::FromArgb(argb), Kit::CuiColor::FromArgb(argb), 0};
  };
  // The interface doubles colours: 0x80 is full strength.
  style.states = {state(0, 0xFF706020u), state(1, 0xFF802820u), state(2, 0xFF787878u), state(4, 0xFF308030u),
                  state(5, 0xFF000000u)};
  file.styles = {style};
  return file;
}

class PlayerFeedbackGl : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/kst_feedback_XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    m_folder = name;
    m_previous = std::filesystem::current_path();
    // The templates name their font and sheet by bare file names, so the working directory moves
    // to where those files are put. The old one is remembered first, for TearDown.
    std::filesystem::current_path(m_folder);
    // The demo interface's main font and its page.
    const std::string interface = std::string(KST_DEMO_PACKAGES_DIR) + "/interface/bin_win32/";
    std::filesystem::copy_file(interface + "interface/universe.jff", "main.jff");
    std::filesystem::copy_file(interface + "textures/interface/universe_0.tga", "universe_0.tga");
    const std::vector<uint8_t> sheet = Kit::Dds::WriteDds(Sheet());
    std::ofstream("feedback_sheet.dds", std::ios::binary)
        .write(reinterpret_cast<const char*>(sheet.data()), static_cast<std::streamsize>(sheet.size()));

    m_view = dsp_test::OpenGlDisplay(kFeedbackWidth, kFeedbackHeight);
    ASSERT_NE(m_view, nullptr);
    CMatTransform camera;
    camera.SetLookAt(CMatVector3(0, 120, -160), CMatVector3(0, 0, 0), CMatVector3(0, 1, 0));
    m_view->SetClipRange(1.0f, 1000.0f);
    m_view->SetPerspective(camera, 2.0f);
    // The desktop has the same size as the view, so one interface unit is one pixel of the
    // picture.
    m_desktop = std::make_unique<CUIDesktop>(CUIRect(0, 0, kFeedbackWidth, kFeedbackHeight), 400, 400, 16, 4);
    const std::vector<uint8_t> bytes = Kit::WriteCui(Templates());
    // The stream and the bytes under it end with SetUp, while the tests go on using the templates.
    // The templates must therefore have taken what they need by the time LoadResources returns.
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    m_templates = std::make_unique<CUITemplates>(stream);
    ASSERT_TRUE(m_templates->LoadResources(*m_desktop, "", nullptr)) << m_templates->GetLoadError();
  }
  void TearDown() override {
    // Templates and desktop are released while the display they were loaded for is still open.
    // TearDown also runs after a failed SetUp, hence the null check on the view.
    m_templates.reset();
    m_desktop.reset();
    if (m_view != nullptr) dsp_test::CloseGlDisplay(m_view);
    // The process leaves the scratch folder before it is deleted; otherwise later tests would run
    // in a directory that no longer exists.
    std::filesystem::current_path(m_previous);
    std::filesystem::remove_all(m_folder);
  }

  std::filesystem::path m_folder;
  std::filesystem::path m_previous;
  CDspView* m_view = nullptr;
  std::unique_ptr<CUIDesktop> m_desktop;
  std::unique_ptr<CUITemplates> m_templates;
};

TEST_F(PlayerFeedbackGl, HeadsOfHostileFriendlyAndOwnCharacters) {
  CPlayerFeedback hostile(false, 2);
  hostile.SetWorldPosition(CMatVector3(-60, 0, 0));
  hostile.SetBarValue(0.3f);
  hostile.AddDamage(25, 1);
  CPlayerFeedback friendly(false, 0);
  friendly.SetWorldPosition(CMatVector3(10, 0, 10));
  friendly.SetBarValue(0.6f);
  // The loop below advances this character by 60 steps of 1/60 s. One of the two seconds has then
  // passed, which gives the half-filled ring.
  friendly.AddEvent(CPlayerFeedback::kProgressHeal, 2.0f);
  friendly.AddHealing(10, 1);
  CPlayerFeedback own(true, 0);
  own.SetWorldPosition(CMatVector3(70, 0, -20));
  own.AddExperience(50);
  own.ShowStateMarker(CPlayerFeedback::kMarkerSuccess);
  own.SetText(u"Cover me!", 5.0f);
  // This one is advanced apart from the other three, because its hit has to be in its fade while
  // theirs are still early in their flight.
  CPlayerFeedback late(false, 2);
  late.SetWorldPosition(CMatVector3(-20, 0, 20));
  late.AddDamage(7, 1);
  late.SetIcon(1, -1);
  for (int frame = 0; frame < 60; ++frame) {
    hostile.Update(1.0f / 60.0f, 1.0f / 60.0f);
    friendly.Update(1.0f / 60.0f, 1.0f / 60.0f);
    own.Update(1.0f / 60.0f, 1.0f / 60.0f);
  }
  // A hit that has floated 3.25 s: half faded.
  for (int frame = 0; frame < 196; ++frame) late.Update(1.0f / 60.0f, 1.0f / 60.0f);
  CPlayerFeedback offTop(false, 2);
  offTop.SetWorldPosition(CMatVector3(0, 400, 300));
  offTop.SetBarValue(0.5f);

  CUIDisplay& display = m_desktop->GetDisplay();
  // The display off the top is tried first, while the queue is still empty. An empty batch list
  // afterwards proves that it added nothing; after the other four this could not be seen so
  // easily.
  EXPECT_FALSE(Game::KS::DrawPlayerFeedbackDisplay(offTop, *m_desktop, *m_templates, *m_view, true));
  EXPECT_TRUE(display.GetImageBatches().empty()) << "nothing queued off the top";
  for (CPlayerFeedback* feedback : {&hostile, &friendly, &own, &late})
    EXPECT_TRUE(Game::KS::DrawPlayerFeedbackDisplay(*feedback, *m_desktop, *m_templates, *m_view, false));
  // The faded hit's flag: white at alpha 127.
  uint32_t vertices = 0;
  // The number of queued vertices is worked out from the batches as the furthest end among them:
  // batches 0 + 24 and 24 + 12 give 36. It bounds the search below.
  for (const auto& batch : display.GetImageBatches())
    vertices = std::max(vertices, batch.firstVertex + batch.vertexCount);
  bool halfFadedFlag = false;
  for (uint32_t i = 0; i < vertices; ++i)
    halfFadedFlag = halfFadedFlag || display.GetImageVertices()[i].color == CUIColor(0x7FFFFFFFu);
  EXPECT_TRUE(halfFadedFlag);
  EXPECT_EQ(own.GetText(), u"Cover me!") << "short enough to stay one line";

  // The background is cleared in a pass of its own before the queued images are rendered, since a
  // later clear would wipe them out. The back buffer is read after that, when the picture is
  // complete.
  ASSERT_TRUE(m_view->Begin(1, true, true));
  m_view->Clear(3, 0xFF3C4A3Cu);
  m_view->End(nullptr, true);
  display.Render(static_cast<float>(kFeedbackWidth), static_cast<float>(kFeedbackHeight));
  const std::vector<uint32_t> pixels = ReadDeviceBackBuffer(dsp_test::GlDevice());
  golden_test::ExpectGolden("feedback", pixels, kFeedbackWidth, kFeedbackHeight, 6);
}

}  // namespace
