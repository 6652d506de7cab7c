/*
 * Runs the interface holder against a real game system and watches its post-effect sequences and
 * its drawing from outside. The fixture builds the game first and hands the holder a raw pointer
 * to it, so plan mode is switched on the game and its effect is read from the holder after Update.
 * The tests cover a sequence that follows plan mode, a lost device that stops updating and
 * drawing, and a fuller sequence file that is loaded but stays idle.
 */
#include "client/interface.h"

#include <gtest/gtest.h>

#include "client/interface/desktop.h"
#include "code_shared/display/post_effect_overlay.h"
#include "code_shared/display/post_effect_sequence.h"
#include "presentation/system.h"
#include "tests/client/client_fixture.h"

namespace interface_holder_test {

class InterfaceHolderTest : public client_test::ClientWorld {
 protected:
  void SetUp() override {
    ClientWorld::SetUp();
    m_game = std::make_unique<Game::KS::CSystem>("bin_win32\\", UserFolder(), nullptr, nullptr);
    m_game->CreateWorld(0);
    m_holder =
        std::make_unique<Client::CInterface>("bin_win32\\", UserFolder(), nullptr, m_game.get(), nullptr, nullptr);
    // A fatal failure here makes the test framework skip the test body, so no test runs on a
    // desktop that failed to start.
    ASSERT_EQ(m_holder->GetDesktop().GetStartError(), "");
  }
  void TearDown() override {
    // The holder was given the game's raw pointer, so it goes before the game, and both go before
    // the world they were built in.
    m_holder.reset();
    m_game.reset();
    ClientWorld::TearDown();
  }

  std::unique_ptr<Game::KS::CSystem> m_game;
  std::unique_ptr<Client::CInterface> m_holder;
};

}  // namespace interface_holder_test

using namespace interface_holder_test;

TEST_F(InterfaceHolderTest, plan_mode_plays_the_combat_sequence_looping_and_leaving_it_starts_it_over) {
  CDspPostEffectSequence* sequence = m_holder->GetPostEffects().Get(Client::CInterface::kPlanModeSequence);
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(m_holder->GetDesktop().GetRect(), CUIRect(0, 0, 1280, 720));
  m_holder->Update(0.1f);
  EXPECT_FALSE(sequence->IsRunning());
  m_game->TogglePlanMode();
  // Fifteen steps of 0.1 s make 1.5 s; less one full turn of the 1 s sequence, 0.5 s is left. The
  // tolerance is half a step, so one update too many or too few would fail.
  for (int frame = 0; frame < 15; ++frame) m_holder->Update(0.1f);
  EXPECT_TRUE(sequence->IsRunning());
  EXPECT_TRUE(sequence->IsLooping());
  EXPECT_NEAR(sequence->GetTime(), 0.5f, 0.05f) << "a second's sequence looped over 1.5 s";
  m_game->TogglePlanMode();
  m_holder->Update(0.1f);
  EXPECT_FALSE(sequence->IsRunning());
  EXPECT_EQ(sequence->GetTime(), 0.0f);
}

TEST_F(InterfaceHolderTest, nothing_is_updated_or_drawn_while_the_device_is_lost_and_the_game_goes_on) {
  Device()->InjectDeviceLoss(100);
  Client::Interface::CDesktop& desktop = m_holder->GetDesktop();
  desktop.RequestQuit();
  EXPECT_TRUE(m_holder->Update(0.1f)) << "the quit request waits for a usable device";
  EXPECT_TRUE(m_holder->IsDeviceLost());
  // Emptying the log here leaves only what the following Render draws to be counted.
  Device()->ClearLog();
  m_holder->Render(1280, 720);
  EXPECT_EQ(DrawnPrimitives(), 0u);
}

// The demo's "fadein" holds a kind of every drawing family and the events
// kind; the interface reads it whole at its start and, as nothing starts
// that sequence, none of it reaches a frame.
TEST_F(InterfaceHolderTest, the_demo_fade_in_sequence_is_read_whole_and_never_reaches_a_frame) {
  // The holder from SetUp has already read the fixture's empty sequence. It is dropped so that a
  // new one, built after the file is replaced, reads the demo's.
  m_holder.reset();
  Kit::Pfx::Sequence source;
  std::string error;
  ASSERT_TRUE(
      Kit::Pfx::ParseSequenceSource(ui_fixture::ReadText(ui_fixture::kDemo / "postfx" / "fadein.txt"), source, error))
      << error;
  ui_fixture::WriteBytes(m_root / "bin_win32" / "postfx" / "fadein.pfx", Kit::Pfx::WriteSequence(source));
  m_holder = std::make_unique<Client::CInterface>("bin_win32\\", UserFolder(), nullptr, m_game.get(), nullptr, nullptr);
  const CDspPostEffectSequence* sequence = m_holder->GetPostEffects().Get(0);
  ASSERT_NE(sequence, nullptr);
  ASSERT_TRUE(sequence->IsLoaded()) << sequence->GetError();
  // The fixture's own sequence lasts 1 s, so a duration of 2 s also shows that the replaced file
  // was the one read.
  EXPECT_EQ(sequence->GetDuration(), 2.0f);
  const uint32_t kinds[] = {Kit::Pfx::kBlurCode,    Kit::Pfx::kGlowCode,      Kit::Pfx::kColorMatrixCode,
                            Kit::Pfx::kOverlayCode, Kit::Pfx::kSlideShowCode, Kit::Pfx::kEventsCode};
  // This has to be fatal, since entries 3, 4 and 5 are indexed directly below.
  ASSERT_EQ(sequence->GetEntries().size(), std::size(kinds));
  for (size_t k = 0; k < std::size(kinds); ++k) EXPECT_EQ(sequence->GetEntries()[k].effect->GetTypeCode(), kinds[k]);
  // The unchecked cast rests on entry 3 being the overlay, the fourth code in the list above.
  const auto& sparks = static_cast<const CDspPostEffectOverlay&>(*sequence->GetEntries()[3].effect);
  EXPECT_GE(sparks.GetParticles().size(), 12u);
  EXPECT_LE(sparks.GetParticles().size(), 18u);
  for (const auto& [index, label] : {std::pair{4, "postfx_flare.tga"}, std::pair{5, "Play Sound"}}) {
    std::vector<CDspPostEffectTimedItem> items;
    sequence->GetEntries()[size_t(index)].effect->ListTimedItems(items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label, label);
  }
  for (int frame = 0; frame < 3; ++frame) m_holder->Update(0.1f);
  EXPECT_FALSE(sequence->IsRunning());
  std::vector<CDspPostEffect*> drawn;
  m_holder->GetPostEffects().AddActive(drawn);
  EXPECT_TRUE(drawn.empty());
}
