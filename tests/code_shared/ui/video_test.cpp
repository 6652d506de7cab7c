// Video players: a kit-made clip in a mounted package plays through the file
// layer into the frame textures, upright, paced by the clock; loops, stops,
// and refuses what it cannot play.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code_shared/display/texture.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/fs/pak.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/display_elements.h"
#include "code_shared/ui/video.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tools/pak/pak_writer.h"
#include "tools/video/video_writer.h"

namespace {

class UIVideo : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open());
    Kit::VideoClip clip;  // 64 x 48, 10 frames a second, 10 frames
    std::string error;
    const std::vector<uint8_t> bytes = Kit::WriteVideoClip(clip, error);
    ASSERT_FALSE(bytes.empty()) << error;
    CKitPakWriter writer;
    writer.AddFile("videos\\intro.wmv", bytes);
    writer.AddFile("videos\\empty.wmv", std::vector<uint8_t>());
    std::vector<uint8_t> broken(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 3));
    writer.AddFile("videos\\cut.wmv", broken);
    writer.AddFile("videos\\text.wmv", std::string("not a clip at all"));
    m_image = writer.Build();
    m_package = std::make_unique<CFsPak>(m_image.data(), m_image.size(), false);
    ASSERT_TRUE(CFsFileSystem::Instance()->AddPackage(m_package.get(), false));
    CUIVideo::Clock = [this] { return m_now; };
    m_display = std::make_unique<CUIDisplay>(1, 1, 0, 0);
    m_element = std::make_unique<CUIDisplayVideoElement>(*m_display, 10);
  }
  void TearDown() override {
    m_element.reset();
    m_display.reset();
    CUIVideo::Clock = [] { return int64_t{0}; };
    CFsFileSystem::Instance()->RemovePackage(m_package.get());
    m_package.reset();
    RecorderDisplay::TearDown();
  }
  void Draw(CUIVideo& video) {
    const float first[4] = {0, 0, 0, 0};
    const float second[4] = {1, 1, 1, 1};
    video.Draw(*m_element, nullptr, first, second, 5);
  }
  // Red of the texture's top-left texel and blue of its bottom-left one.
  static std::pair<uint32_t, uint32_t> Probe(CDspTexture* texture) {
    CDspTextureLock lock;
    if (texture == nullptr || !texture->Lock(lock, true)) return {0xFFFFu, 0xFFFFu};
    const auto* top = static_cast<const uint8_t*>(lock.data);
    const auto* bottom = top + static_cast<size_t>(lock.height - 1) * lock.pitch;
    const std::pair<uint32_t, uint32_t> result{top[2], bottom[0]};
    texture->Unlock();
    return result;
  }

  int64_t m_now = 0;
  std::vector<uint8_t> m_image;
  std::unique_ptr<CFsPak> m_package;
  std::unique_ptr<CUIDisplay> m_display;
  std::unique_ptr<CUIDisplayVideoElement> m_element;
};

TEST_F(UIVideo, only_types_1_and_2_make_players) {
  EXPECT_EQ(CUIVideo::Create(3, CUIRect(), 0), nullptr);
  EXPECT_EQ(CUIVideo::Create(0, CUIRect(), 0), nullptr);
  EXPECT_NE(CUIVideo::Create(1, CUIRect(), 0), nullptr);
  EXPECT_NE(CUIVideo::Create(2, CUIRect(), 0), nullptr);
}

TEST_F(UIVideo, a_packaged_clip_plays_upright_at_its_frame_rate) {
  auto video = CUIVideo::Create(1, CUIRect(0, 0, 64, 48), 0);
  auto* player = static_cast<CUIVideoPlayer*>(video.get());
  ASSERT_TRUE(video->Open("videos\\intro.wmv")) << player->GetError();
  EXPECT_EQ(video->FrameWidth, 64u);
  EXPECT_EQ(video->FrameHeight, 48u);
  EXPECT_NEAR(video->GetDuration(), 1000, 150);
  ASSERT_TRUE(video->Play(false));
  for (const auto& [time, frame] : std::vector<std::pair<int64_t, int>>{{0, 0}, {250, 2}, {260, 2}, {710, 7}}) {
    m_now = time;
    Draw(*video);
    const auto [red, blue] = Probe(player->GetTexture(player->GetTextureIndex()));
    // The top half carries the frame number in red, the bottom half is blue.
    EXPECT_NEAR(static_cast<int>(red), frame * 20, 6) << "at " << time << " ms";
    EXPECT_GT(blue, 200u) << "at " << time << " ms";
    EXPECT_EQ(video->GetPosition(), frame * 100);
  }
  EXPECT_EQ(m_element->GetBatches().size(), 4u);
  m_now = 5000;  // past the end: it stops, and then queues nothing
  Draw(*video);
  EXPECT_FALSE(video->Playing);
  const size_t queued = m_element->GetBatches().size();
  Draw(*video);
  EXPECT_EQ(m_element->GetBatches().size(), queued);
}

TEST_F(UIVideo, the_second_player_shows_the_frame_uploaded_a_frame_earlier_and_loops) {
  auto video = CUIVideo::Create(2, CUIRect(0, 0, 64, 48), 3);
  auto* player = static_cast<CUIVideoPlayer*>(video.get());
  ASSERT_TRUE(video->Open("videos\\intro.wmv"));
  ASSERT_TRUE(video->Play(true));
  m_now = 0;
  Draw(*video);  // the first frame goes into the shown texture as well
  EXPECT_NEAR(static_cast<int>(Probe(m_element->GetBatches().back().texture).first), 0, 6);
  m_now = 300;
  Draw(*video);  // shows what the frame before uploaded
  EXPECT_NEAR(static_cast<int>(Probe(m_element->GetBatches().back().texture).first), 0, 6);
  EXPECT_NEAR(static_cast<int>(Probe(player->GetTexture(player->GetTextureIndex())).first), 60, 6);
  EXPECT_EQ(m_element->GetBatches().back().layer, 3);
  m_now = 5000;
  Draw(*video);
  EXPECT_TRUE(video->Playing);  // looping: started again
  EXPECT_EQ(video->GetPosition(), 0);
}

TEST_F(UIVideo, empty_missing_cut_and_foreign_clips_are_refused_or_stopped) {
  auto video = CUIVideo::Create(2, CUIRect(), 0);
  EXPECT_FALSE(video->Open("videos\\empty.wmv"));
  EXPECT_FALSE(video->Open("videos\\nowhere.wmv"));
  EXPECT_FALSE(video->Open("videos\\text.wmv"));
  EXPECT_FALSE(video->Play(false));
  if (video->Open("videos\\cut.wmv")) {
    // What the cut clip holds plays; then it stops and the screen goes on.
    ASSERT_TRUE(video->Play(true));
    m_now = 5000;
    Draw(*video);
    Draw(*video);
    SUCCEED();
  }
}

// A clip replaced or closed after its quad was queued (a click on the game
// over's Next, in the update before the render) leaves no quad of its freed
// textures behind; another player's quad stays.
TEST_F(UIVideo, a_closed_player_takes_its_queued_quads_out_of_the_element) {
  auto kept = CUIVideo::Create(1, CUIRect(0, 0, 64, 48), 0);
  auto replaced = CUIVideo::Create(2, CUIRect(0, 0, 64, 48), 0);
  ASSERT_TRUE(kept->Open("videos\\intro.wmv"));
  ASSERT_TRUE(replaced->Open("videos\\intro.wmv"));
  ASSERT_TRUE(kept->Play(true));
  ASSERT_TRUE(replaced->Play(true));
  Draw(*kept);
  Draw(*replaced);
  ASSERT_EQ(m_element->GetBatches().size(), 2u);
  CDspTexture* keptTexture = m_element->GetBatches().front().texture;

  ASSERT_TRUE(replaced->Open("videos\\intro.wmv"));
  ASSERT_EQ(m_element->GetBatches().size(), 1u);
  EXPECT_EQ(m_element->GetBatches().front().texture, keptTexture);

  ASSERT_TRUE(replaced->Play(true));
  Draw(*replaced);
  replaced.reset();
  ASSERT_EQ(m_element->GetBatches().size(), 1u);
  EXPECT_EQ(m_element->GetBatches().front().texture, keptTexture);
}

}  // namespace
