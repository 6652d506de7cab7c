// Where a character's game events of a frame go: an enemy with a shout
// voice shouts the first of them that has a shout (never over its own last
// shout), and one of the player's characters under the player's control
// tells the action camera, which answers the reaction the character shows
// and, after the level's quiet start, looks at the event and pauses.
#include "presentation/character_events.h"

#include <gtest/gtest.h>

#include <vector>

#include "presentation/action_camera.h"
#include "presentation/audio_shouting.h"
#include "presentation/camera_control.h"
#include "tests/presentation/audio_test_support.h"

namespace character_events_test {
namespace {

using Game::KS::CActionCamera;
using Game::KS::CEventSpeaker;
using Logic::KS::CCharacterEvent;

// Event kinds of the rules: hit, dying, spotted an enemy, and one without a
// shout or a camera slot.
constexpr int32_t kHit = 0;
constexpr int32_t kDying = 3;
constexpr int32_t kSpotted = 8;
constexpr int32_t kQuiet = 5;
constexpr int32_t kRaider = 200;

std::vector<CCharacterEvent> Events(std::initializer_list<int32_t> kinds, const CMatVector3& at = CMatVector3()) {
  std::vector<CCharacterEvent> events;
  for (int32_t kind : kinds) {
    CCharacterEvent event;
    event.kind = kind;
    event.position = at;
    events.push_back(event);
  }
  return events;
}

class EnemyShouts : public audio_test::AudioTest {
 protected:
  int32_t Playing() {
    int32_t playing = 0;
    m_main->GetSystem()->getChannelsPlaying(&playing);
    return playing;
  }
};

TEST_F(EnemyShouts, AnEnemyShoutsTheFirstEventThatHasAShoutAndNeverOverItself) {
  // The raider can shout at a spotted enemy and at a hit, not when dying.
  Write("voices/npc/npc_200_spot_enemy_01.wav", audio_test::Constant(0.5f, 0.05f));
  Write("voices/npc/npc_200_hit_by_enemy_01.wav", audio_test::Constant(0.25f, 0.05f));
  Game::KS::CAudioManager& audio = MakeManager();
  audio.GetVoice(kRaider);
  ASSERT_NE(audio.FindShouting(kRaider), nullptr);
  CActionCamera camera;
  const struct {
    const char* what;
    int32_t side, voice;
    std::vector<CCharacterEvent> events;
    int32_t shouts;
    float level;  // what is heard of it
  } kCases[] = {
      {"spotted", 2, kRaider, Events({kSpotted}), 1, 0.5f},
      {"a quiet event, then a hit", 2, kRaider, Events({kQuiet, kHit}), 1, 0.25f},
      {"only the first of two", 2, kRaider, Events({kHit, kSpotted}), 1, 0.25f},
      {"nothing to say when dying", 2, kRaider, Events({kDying}), 0, 0.0f},
      {"a mercenary's voice id", 2, kRaider - 1, Events({kSpotted}), 0, 0.0f},
      {"the player's side", 0, kRaider, Events({kSpotted}), 0, 0.0f},
      {"no events", 2, kRaider, Events({}), 0, 0.0f},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    CEventSpeaker speaker;
    speaker.side = c.side;
    speaker.voiceId = c.voice;
    speaker.position = CMatVector3();
    EXPECT_EQ(Game::KS::DeliverGameEvents(c.events, speaker, camera, &audio), CActionCamera::kNoSlot);
    EXPECT_EQ(Playing(), c.shouts);
    EXPECT_NEAR(Level(), c.level, 1e-3f);
    // Still shouting: the next events start nothing.
    if (c.shouts > 0) {
      EXPECT_FALSE(Game::KS::PlayEnemyShout(audio, kRaider, CMatVector3(), Events({kSpotted})));
      EXPECT_EQ(Playing(), 1);
    }
    Run(10);
    EXPECT_EQ(Playing(), 0);
  }
  EXPECT_EQ(camera.GetQueuedCount(), 0u);
}

TEST(CharacterEvents, AControlledMercenarysEventMakesTheCameraLookAndPauseAfterTheQuietStart) {
  Game::KS::CCameraControl control(nullptr);
  CActionCamera camera;
  camera.SetSwitch(CActionCamera::SlotOfKind(kSpotted), true);
  const CMatVector3 contact(30.0f, 0.0f, 40.0f);
  CEventSpeaker merc;
  merc.side = 0;
  merc.voiceId = 2;
  // Without the player's control the character's events go nowhere.
  merc.controlled = false;
  EXPECT_EQ(Game::KS::DeliverGameEvents(Events({kSpotted}, contact), merc, camera, nullptr), CActionCamera::kNoSlot);
  EXPECT_EQ(camera.GetQueuedCount(), 0u);
  merc.controlled = true;
  EXPECT_EQ(Game::KS::DeliverGameEvents(Events({kQuiet, kSpotted}, contact), merc, camera, nullptr),
            CActionCamera::SlotOfKind(kSpotted));
  EXPECT_EQ(camera.GetQueuedCount(), 1u);
  // The quiet start: twelve seconds in which nothing pauses.
  int32_t pauses = 0;
  for (int32_t i = 0; i < 96; ++i) pauses += camera.Update(control, 0.125f) ? 1 : 0;
  EXPECT_EQ(pauses, 0);
  EXPECT_NE(control.GetFocus().x, contact.x);
  ASSERT_TRUE(camera.Update(control, 0.125f));
  EXPECT_FLOAT_EQ(control.GetFocus().x, contact.x);
  EXPECT_FLOAT_EQ(control.GetFocus().z, contact.z);
  ASSERT_EQ(camera.GetCurrentEvents().size(), 1u);
  EXPECT_EQ(camera.GetCurrentEvents()[0].slot, CActionCamera::SlotOfKind(kSpotted));
}

}  // namespace
}  // namespace character_events_test
