/*
 * Checks the live portrait: the clips it asks for, its skin, light and cameras, and the
 * expressions it shows when something happens to a character. An event goes through
 * CPortraitSpeaker, which queues an expression on a CLivePortrait; Animate then takes it up and
 * asks a CLivePortraitBodies for a clip. Bodies fills that last role here and records the
 * requests, so no models are needed. The voice fixture adds a sound system and a voices package,
 * which have to be set up and taken down in a fixed order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "client/interface/live_portrait.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/fs/pak.h"
#include "code_shared/sound/main_fmodex.h"
#include "presentation/audio_manager.h"
#include "rules/campaign/catalogue.h"
#include "tests/client/interface/desktop_fixture.h"

using namespace Client::Interface;

namespace live_portrait_test {

// Bodies whose every facial set holds one clip of 1.2 s; they remember what
// was asked of them.
class Bodies final : public CLivePortraitBodies {
 public:
  // Notes the expression and the length asked for, then answers with a clip of 1.2 s whatever was
  // wanted. A length of -1 asks for the clip's own length. The method is const, which is why
  // `picks` is mutable.
  CPortraitClip PickPortraitClip(int32_t, int32_t expression, int32_t, float length) const override {
    picks.emplace_back(expression, length);
    return {this, 1.2f};
  }
  bool HasHead(const Logic::KS::CWorldCharacter&) const override { return true; }
  bool DrawHead(const CLivePortrait&, const Logic::KS::CWorldCharacter&, CDspView&) override { return true; }
  mutable std::vector<std::pair<int32_t, float>> picks;
};

// Animates at 1/60 s until `seconds` have passed.
void RunFor(CLivePortrait& portrait, Bodies& bodies, float seconds) {
  // The time is a sum of rounded floats, so a run may be one step longer or shorter than expected.
  // The tests therefore look at the clips chosen and not at the number of steps.
  for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) portrait.Animate(bodies, 1.0f / 60.0f);
}

class PortraitTest : public desktop_test::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    m_game->StartNewGame(0);
    // Two people who share the values the skin is drawn from, one who does
    // not; and three who speak with the demo mercenaries' voices.
    m_game->GetCampaignLogicSystem()->GetCatalogue().ReadCharacters(R"(
Character("Twin A", 0) { TextIndex 3 Portrait 2 VoiceType 5 }
Character("Twin B", 0) { TextIndex 3 Portrait 2 VoiceType 5 Gender 1 }
Character("Other", 0) { TextIndex 4 Portrait 2 VoiceType 5 }
Character("Voice 1", 0) { TextIndex 1 Portrait 2 VoiceType 1 }
Character("Voice 2", 0) { TextIndex 2 Portrait 2 VoiceType 2 Gender 1 }
Character("Voice 3", 0) { TextIndex 3 Portrait 2 VoiceType 3 }
)");
    // The definitions above only describe these people; they must be created in the world before
    // Character can find them.
    for (const char* name : {"Twin A", "Twin B", "Other", "Voice 1", "Voice 2", "Voice 3"})
      ASSERT_NE(World()->CreateCharacter(name, -1), nullptr);
  }
  // Dereferences the result of the lookup, so the name must be one that has been created in the
  // world.
  Logic::KS::CWorldCharacter& Character(const char* name) { return *World()->FindCharacter(name); }
};

TEST(LivePortrait, a_timed_expression_repeats_its_clip_until_less_than_a_margin_would_remain) {
  CLivePortrait portrait(68, 68);
  Bodies bodies;
  portrait.SetExpression(7, 3.0f);
  RunFor(portrait, bodies, 4.0f);
  // 3.0 s of a 1.2 s clip: played with 3.0, again with 1.8 and with 0.6
  // left, then the idle expression, once, for its own length.
  ASSERT_GE(bodies.picks.size(), 4u);
  const std::vector<std::pair<int32_t, float>> expected = {{7, 3.0f}, {7, 1.8f}, {7, 0.6f}, {0, -1.0f}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(bodies.picks[i].first, expected[i].first) << i;
    EXPECT_NEAR(bodies.picks[i].second, expected[i].second, 1e-4f) << i;
  }
  EXPECT_EQ(portrait.GetQueuedExpression(), CLivePortrait::kNoExpression);

  // Expressions outside 6 to 9 are played once, at their own length.
  bodies.picks.clear();
  // The 5.0 s have no effect for expression 2: the clip is asked for with -1. The list was cleared
  // before, so its front is the first request made after this call.
  portrait.SetExpression(2, 5.0f);
  RunFor(portrait, bodies, 1.0f);
  ASSERT_FALSE(bodies.picks.empty());
  EXPECT_EQ(bodies.picks.front(), std::make_pair(2, -1.0f));
  EXPECT_EQ(portrait.GetQueuedExpression(), CLivePortrait::kNoExpression);
}

TEST_F(PortraitTest, the_skin_follows_the_description_and_a_dead_character_stands_still) {
  CLivePortrait a(68, 68), b(68, 68), other(68, 68);
  a.SetCharacter(nullptr, Character("Twin A"));
  // A copy, because the same portrait is given its character again below and the two tints are
  // compared.
  const std::array<float, 3> first = a.GetSkinTint();
  a.SetCharacter(nullptr, Character("Twin A"));
  EXPECT_EQ(a.GetSkinTint(), first) << "the same character keeps its skin";
  b.SetCharacter(nullptr, Character("Twin B"));
  EXPECT_EQ(b.GetSkinTint(), first) << "the same values give the same tint";
  other.SetCharacter(nullptr, Character("Other"));
  EXPECT_NE(other.GetSkinTint(), first);
  for (float factor : first) {
    // The limits are products of two lowest and two highest factors, about 0.78 and 1.20.
    EXPECT_GE(factor, 0.85f * 0.92f);
    EXPECT_LE(factor, 1.10f * 1.09f);
  }

  Character("Other").SetFlags(Logic::KS::CWorldCharacter::kFlagDead, true);
  // The character is handed over again after its death, so that the portrait takes note of the
  // flag. From then on Animate asks for no clip, even with an expression set, and the clip time
  // stays at 0.
  other.SetCharacter(nullptr, Character("Other"));
  EXPECT_TRUE(other.IsPaused());
  Bodies bodies;
  other.SetExpression(8, 2.0f);
  RunFor(other, bodies, 1.0f);
  EXPECT_TRUE(bodies.picks.empty());
  EXPECT_EQ(other.GetClipTime(), 0.0f);
}

TEST(LivePortrait, lighting_presets_and_cameras_are_the_four_set_ups) {
  CLivePortrait portrait(68, 68);
  EXPECT_EQ(portrait.GetLightingPreset(), 0);
  // This is a reference into the portrait, so preset 0 is checked through it before another preset
  // is chosen.
  const CLivePortrait::CLighting& zero = portrait.GetLighting();
  EXPECT_EQ(zero.pointCount, 2);
  // The direction is a unit vector made from two angles, a height of 0.46 and a turn of -0.345
  // radians. That gives about (0.843, 0.444, -0.303).
  EXPECT_NEAR(zero.direction.x, std::cos(0.46f) * std::cos(-0.345f), 1e-6f);
  EXPECT_NEAR(zero.direction.y, std::sin(0.46f), 1e-6f);
  EXPECT_NEAR(zero.direction.z, std::cos(0.46f) * std::sin(-0.345f), 1e-6f);
  portrait.SetLightingPreset(1);
  EXPECT_NEAR(portrait.GetLighting().ambient[0].z, 1.5f * 0.1529f, 1e-6f);
  portrait.SetLightingPreset(3);
  EXPECT_EQ(portrait.GetLighting().pointCount, 1);
  EXPECT_NEAR(portrait.GetLighting().directional.x, 0.82f * 0.86f, 1e-6f);
  EXPECT_FLOAT_EQ(portrait.GetLighting().points[0].range, 22.7f);
  // Presets run from 0 to 3, so 4 is the first unknown one, and preset 3 stays in force.
  portrait.SetLightingPreset(4);
  EXPECT_EQ(portrait.GetLightingPreset(), 3) << "an unknown preset changes nothing";

  EXPECT_FLOAT_EQ(CLivePortrait::GetCamera(0, 0).fieldOfView, 0.881217f);
  EXPECT_FLOAT_EQ(CLivePortrait::GetCamera(2, 0).eye.z, -9.478619f);
  EXPECT_FLOAT_EQ(CLivePortrait::GetCamera(3, 1).target.y, 16.86049f - 0.89f);
}

TEST_F(PortraitTest, the_speaker_shows_the_reaction_to_an_event_unless_the_character_is_down) {
  ASSERT_NE(CPortraitSpeaker::FindReaction(6), nullptr);
  EXPECT_EQ(CPortraitSpeaker::FindReaction(6)->voiceKey, 9);
  EXPECT_EQ(CPortraitSpeaker::FindReaction(58)->expression, 10);
  for (int32_t unknown : {4, 61, 76, 77}) EXPECT_EQ(CPortraitSpeaker::FindReaction(unknown), nullptr) << unknown;

  CLivePortrait portrait(68, 68);
  // Without an audio manager the speaker says nothing but still sets the expression.
  CPortraitSpeaker speaker(&portrait, nullptr);
  Logic::KS::CWorldCharacter& character = Character("Twin A");
  // Event 61 has no reaction, as checked above, and must not keep event 0 behind it from being
  // shown.
  speaker.OnEvents(character, std::vector<int32_t>{61, 0});
  EXPECT_EQ(portrait.GetQueuedExpression(), 8);
  // Empties the queue, so that the last check cannot see the expression left by event 0.
  portrait.SetExpression(CLivePortrait::kNoExpression, 0.0f);
  character.SetFlags(2, true);
  // Event 6 does have a reaction, so only the flag set above can be the reason that nothing is
  // queued.
  speaker.OnEvents(character, std::vector<int32_t>{6});
  EXPECT_EQ(portrait.GetQueuedExpression(), CLivePortrait::kNoExpression);
}

// The demo mercenaries' voices, spoken from the built voices package on the
// silent sound output.
class DemoVoicesTest : public PortraitTest {
 protected:
  void SetUp() override {
    PortraitTest::SetUp();
    // The output type is static and is set before the sound system is created. This FMOD output
    // needs no sound device, and its mixing advances with updates instead of the clock. TearDown
    // puts the setting back for the tests that follow.
    CSndMainFMODEx::OutputType = FMOD_OUTPUTTYPE_NOSOUND_NRT;
    CSndMain::Create(CSndMain::kKindFmodEx, nullptr);
    ASSERT_NE(CSndMain::Instance, nullptr);
    const std::filesystem::path voices = std::filesystem::path(KST_DEMO_BUILD_DIR) / "voices_win32.pak";
    ASSERT_TRUE(std::filesystem::exists(voices)) << "build the demo_content target";
    m_package = std::make_unique<CFsPak>(voices.string());
    // The file system is given a bare pointer while m_package keeps the ownership. The package is
    // added before the audio manager is asked for voices from it.
    ASSERT_TRUE(CFsFileSystem::Instance()->AddPackage(m_package.get(), false));
    m_audio = std::make_unique<Game::KS::CAudioManager>("bin_win32\\sounds/voices/", "bin_win32\\music/");
    // Asks for the voices that "Voice 1" to "Voice 3" speak with before the test needs them.
    for (int32_t voice : {1, 2, 3}) m_audio->GetVoice(voice);
  }
  void TearDown() override {
    // The audio manager goes first, while the sound system and the package still exist. The
    // package leaves the file system before it is deleted, so that no dangling pointer stays
    // there. gtest runs TearDown even after a failed SetUp, hence the check for null.
    m_audio.reset();
    if (m_package != nullptr) CFsFileSystem::Instance()->RemovePackage(m_package.get());
    m_package.reset();
    CSndMain::Destroy();
    CSndMainFMODEx::OutputType = FMOD_OUTPUTTYPE_AUTODETECT;
    PortraitTest::TearDown();
  }
  std::unique_ptr<CFsPak> m_package;
  std::unique_ptr<Game::KS::CAudioManager> m_audio;
};

// A hit comes with a second event, wounded (1) or bleeding (2), each with the
// hurt face. Each plays its line over the hit's: the face stays for as long
// as the mercenary speaks, and the portrait shows it.
TEST_F(DemoVoicesTest, a_hit_that_wounds_or_bleeds_shows_the_hurt_face_while_the_mercenary_cries_out) {
  constexpr int32_t kHurtFace = 8;
  for (const char* name : {"Voice 1", "Voice 2", "Voice 3"}) {
    for (int32_t second : {1, 2}) {
      // A new portrait and speaker for each round, so no expression is left over from the round
      // before.
      CLivePortrait portrait(68, 68);
      CPortraitSpeaker speaker(&portrait, m_audio.get());
      speaker.OnEvents(Character(name), std::vector<int32_t>{0, second});
      EXPECT_EQ(portrait.GetQueuedExpression(), kHurtFace) << name << " event " << second;
      // The time has to come from the spoken line; more than 0.2 s shows that a voice was really
      // found and started.
      EXPECT_GT(portrait.GetExpressionTime(), 0.2f) << name << " event " << second;
      Bodies bodies;
      // A single step is enough to move the expression from the queue to the face.
      portrait.Animate(bodies, 1.0f / 60.0f);
      EXPECT_EQ(portrait.GetShownExpression(), kHurtFace) << name << " event " << second;
      // The same character speaks again in the next round, so its line is stopped to let that
      // round start in silence.
      m_audio->StopVoice(Character(name).GetDefinition().voiceType);
    }
  }
}

}  // namespace live_portrait_test
