// The senses by the level's light, as the game hands it to the rules each
// frame: a raider coming at a mercenary who crouches still in the Old Mine
// notices her farther off by day than by night, and by night farther off
// again when she crouches under the lamp behind the building.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <numeric>
#include <vector>

#include "rules/ai/ai_army.h"
#include "rules/ai/ai_knowledge_view.h"
#include "rules/ai/brain_info.h"
#include "rules/ai/combat_lights.h"
#include "rules/ai/level_instance.h"
#include "rules/ai/player_control_ai.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/level_groups.h"
#include "rules/campaign/level_map_placement.h"
#include "rules/tactical/knowledge.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/tactical_character.h"
#include "tests/client/level_start/level_start_fixture.h"

namespace level_light_test {
namespace {

constexpr int32_t kEnemySide = 2;
constexpr int32_t kRolePlayerSquad = 8;
// Open ground north of the building, far from its lamp and its fire: in the
// afternoon sun by day, in the moonlight by night.
const CMatVector3 kOpenGround(20.0f, 0.0f, -150.0f);
// Under the lamp on the building's north side, which burns by night too.
const CMatVector3 kUnderTheLamp(20.0f, 0.0f, -50.0f);
// The raider comes from the east at a walk, facing her, from beyond its
// sight (about 120 units while at ease); its senses look once a second.
constexpr float kStart = 140.0f;
constexpr float kPace = 10.0f;
constexpr int32_t kSeeds = 20;

struct CNoticing {
  // How much light falls on her as the senses take it.
  float light = 0.0f;
  // How far off the raider was when it noticed her; 0 when it never did.
  float distance = 0.0f;
};

}  // namespace

class LevelLight : public level_start_fixture::GameLevelStart {
 protected:
  CNoticing Notice(uint32_t seed, bool night, const CMatVector3& at) {
    CNoticing noticing;
    Leave();
    Logic::KS::CSystemLevelInstance* instance = Enter(seed, {"Ilse Varga"}, nullptr, nullptr, night);
    if (instance == nullptr) {
      ADD_FAILURE() << "no level";
      return noticing;
    }
    const Logic::KS::CLevelMapPlacement& frame = instance->GetPlacement();
    const auto group = [&frame](int32_t side, int32_t role, const char* name, const CMatVector3& point) {
      Logic::KS::CLevelGroup made;
      made.side = side;
      made.role.kind = role;
      made.names = {name};
      const CMatVector2 onMap = frame.LevelToMap(point);
      made.x = onMap.x;
      made.y = onMap.y;
      return made;
    };
    const CMatVector3 start = at + CMatVector3(kStart, 0.0f, 0.0f);
    instance->PlaceGroups({group(0, kRolePlayerSquad, "Ilse Varga", at),
                           group(kEnemySide, Logic::KS::Role::kSelfDefender, "Hill Raider", start)});
    const std::vector<Logic::KS::CPlayerControlQueue*> squad = instance->GetControls().GetLocalControls();
    const int32_t raiderId = instance->FindCharacterId("Hill Raider");
    auto* raider = dynamic_cast<Logic::KS::CTacticalCharacter*>(instance->GetCombat()->GetPlayerById(raiderId));
    auto* mind = dynamic_cast<Logic::KS::CPlayerControlAI*>(instance->GetArmy().GetController().GetControl(raiderId));
    if (squad.size() != 1 || raider == nullptr || mind == nullptr) {
      ADD_FAILURE() << "the mercenary and the raider are not placed";
      return noticing;
    }
    Logic::KS::CPlayerControlQueue& control = *squad[0];
    auto& her = dynamic_cast<Logic::KS::CTacticalCharacter&>(control.GetPlayer());
    const int32_t herId = her.GetWorldCharacter().GetId();
    // What the raider's senses caught this frame, or its mind took in from
    // them.
    const auto noticed = [&] {
      const Logic::KS::CAIKnowledgeView& known = mind->GetKnowledge();
      for (int32_t i = 0; i < known.GetKnownPlayerCount(); ++i)
        if (known.GetKnownPlayer(i).Id == herId) return true;
      return raider->GetPerceptionKnowledge()->FindPlayer(herId) != nullptr;
    };
    // She crouches at the point while the raider stands beyond its sight,
    // looking away.
    int32_t frameNumber = 1000;
    her.SetPosition(at);
    control.QueueTakeStance(Logic::KS::CTacticalCharacter::kStanceDucked);
    for (int32_t i = 0; i < 120; ++i) {
      raider->SetPosition(start);
      raider->SetHeading(0.0f);
      Step(frameNumber++);
    }
    EXPECT_EQ(her.GetStance(), Logic::KS::CTacticalCharacter::kStanceDucked);
    EXPECT_FALSE(noticed()) << "noticed before the approach";
    noticing.light = instance->GetLights().ComputeIllumination(her);
    const CMatVector3 crouched = her.GetPosition();
    for (float distance = kStart; distance > 0.0f; distance -= kPace * level_start_fixture::kFrame) {
      raider->SetPosition(crouched + CMatVector3(distance, 0.0f, 0.0f));
      raider->SetHeading(3.14159265f);
      Step(frameNumber++);
      if (noticed()) {
        noticing.distance = distance;
        break;
      }
    }
    return noticing;
  }
};

// The same seed rolls the raider's looks alike by day and by night, so the
// darker night can only make it notice her at the same look or a later
// one; under the lamp she is as bright as anything gets and is noticed at
// the first look that finds her.
TEST_F(LevelLight, ARaiderNoticesACrouchingMercenaryFartherByDayThanByNightAndFartherUnderALitLamp) {
  std::vector<float> day;
  std::vector<float> night;
  std::vector<float> lamp;
  int32_t laterByNight = 0;
  int32_t soonerUnderTheLamp = 0;
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE(seed);
    const CNoticing byDay = Notice(seed, false, kOpenGround);
    const CNoticing byNight = Notice(seed, true, kOpenGround);
    const CNoticing underTheLamp = Notice(seed, true, kUnderTheLamp);
    std::printf("seed %u: by day %.1f, by night %.1f, by night under the lamp %.1f\n", seed, byDay.distance,
                byNight.distance, underTheLamp.distance);
    // The level's sun (mean 0.68) and sky (0.19) by day, the moon (0.19)
    // and the night sky (0.06) by night, the lamp's full light under it.
    EXPECT_NEAR(byDay.light, 0.87f, 0.01f);
    EXPECT_NEAR(byNight.light, 0.25f, 0.01f);
    EXPECT_NEAR(underTheLamp.light, 1.0f, 0.01f);
    EXPECT_GT(byNight.distance, 0.0f) << "never noticed";
    EXPECT_LE(byNight.distance, byDay.distance);
    EXPECT_GE(underTheLamp.distance, byNight.distance);
    laterByNight += byNight.distance < byDay.distance ? 1 : 0;
    soonerUnderTheLamp += underTheLamp.distance > byNight.distance ? 1 : 0;
    day.push_back(byDay.distance);
    night.push_back(byNight.distance);
    lamp.push_back(underTheLamp.distance);
  }
  const auto mean = [](const std::vector<float>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0f) / static_cast<float>(values.size());
  };
  std::printf("mean: by day %.1f, by night %.1f, by night under the lamp %.1f\n", mean(day), mean(night), mean(lamp));
  // A look the dark costs the raider is a look's walk nearer; most looks
  // that find her in the open notice her even by moonlight, since half of
  // what makes her stand out is her own and not the light's.
  EXPECT_GE(laterByNight, kSeeds / 6);
  EXPECT_GE(soonerUnderTheLamp, kSeeds / 6);
  EXPECT_LT(mean(night), mean(day) - 1.0f);
  EXPECT_GT(mean(lamp), mean(night) + 1.0f);
}

}  // namespace level_light_test
