// The squad's orders in the Old Mine as the game sets the level up: the
// hired mercenaries with what the agency sent along, the location's
// garrison at its posts in the yard west and south-west of the building,
// facing south-east. From the open ground behind two of them, an order to
// attack the raider of one post fires the rifle and brings it down, and a
// grenade thrown at the raider of the other flies and goes off. On guard,
// facing the garrison, the squad fires of its own accord at the raiders it
// sees; and the squad kept on guard through its walks toward the raiders
// wins the mine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/system.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/ai/level_instance.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/character_statistics.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/combat_services.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/player_pose.h"
#include "rules/tactical/tactical_character.h"
#include "tests/client/level_start/level_start_fixture.h"
#include "tests/harness/old_mine_plan_points.h"

namespace old_mine_fight_test {
namespace {

namespace points = old_mine_plan_points;

// Statistics counters: bullets fired, shots that hit.
constexpr int32_t kCounterBullets = 7;
constexpr int32_t kCounterHits = 8;
constexpr int32_t kGrenadeKind = 1;
// The raiders' quest and the e-mail that rewards it.
constexpr int32_t kRaidersQuest = 3;
constexpr int32_t kRaidersMail = 13;
constexpr int32_t kGrenade = 22;
// The garrison's posts in the yard west and south-west of the building,
// all facing south-east: the two nearest the building's north-west corner
// first (where the squad comes in by the mine's own yard, behind them).
const CMatVector3 kGuardPosts[] = {CMatVector3(-65.0f, 0.0f, 15.0f), CMatVector3(-110.0f, 0.0f, 30.0f),
                                   CMatVector3(-40.0f, 0.0f, 60.0f), CMatVector3(-90.0f, 0.0f, 70.0f),
                                   CMatVector3(-60.0f, 0.0f, 110.0f)};
// Where the two take position: the open ground 35 units north of the first
// two posts, behind their raiders.
const CMatVector3 kShooterGround(-75.0f, 0.0f, -20.0f);
const CMatVector3 kThrowerGround(-115.0f, 0.0f, -5.0f);
// The plan's places: behind the first two posts, then at them.
const CMatVector3 kPlanBehind[2] = {kShooterGround, kThrowerGround};
const CMatVector3 kPlanForward[2] = {CMatVector3(-75.0f, 0.0f, 10.0f), CMatVector3(-115.0f, 0.0f, 20.0f)};
// The middle of the garrison's posts.
const CMatVector3 kGarrison(-73.0f, 0.0f, 57.0f);

float Ground(const CMatVector3& a, const CMatVector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

bool IsUp(const Logic::KS::CPlayer& player) {
  constexpr uint32_t kOut = Logic::KS::CWorldCharacter::kFlagDead | Logic::KS::CWorldCharacter::kFlagDowned;
  return player.IsActive() && (player.GetWorldCharacter().GetFlags() & kOut) == 0;
}

}  // namespace

class OldMineFight : public level_start_fixture::GameLevelStart {
 protected:
  // The raider that holds, or held, the post.
  Logic::KS::CPlayer* RaiderOfPost(const CMatVector3& post) {
    for (const auto& [id, player] : m_combat->GetPlayers())
      if (player->GetWorldCharacter().GetSide() != 0 && Ground(m_posts.at(id), post) < 1.0f) return player.get();
    return nullptr;
  }

  void RunUntil(const std::function<bool()>& done, int32_t frames) {
    for (int32_t i = 0; i < frames && !done(); ++i) Step(m_frame++);
  }

  Logic::KS::CCombat* m_combat = nullptr;
  std::map<int32_t, CMatVector3> m_posts;
  int32_t m_frame = 1000;
};

TEST_F(OldMineFight, AnAttackOrderedOnAGuardPostRaiderBringsItDownAndAGrenadeGoesOffAtAnother) {
  Logic::KS::CSystemLevelInstance* instance = Enter(1u, {"Ilse Varga", "Cora Lind"}, nullptr, "Old Mine");
  ASSERT_NE(instance, nullptr);
  m_combat = instance->GetCombat();
  for (const auto& [id, player] : m_combat->GetPlayers()) m_posts[id] = player->GetPosition();
  Logic::KS::CPlayerControlQueue* shooter = nullptr;
  Logic::KS::CPlayerControlQueue* thrower = nullptr;
  for (Logic::KS::CPlayerControlQueue* control : instance->GetControls().GetLocalControls()) {
    const std::string& name = control->GetPlayer().GetWorldCharacter().GetDefinition().name;
    if (name == "Ilse Varga") shooter = control;
    if (name == "Cora Lind") thrower = control;
  }
  ASSERT_TRUE(shooter != nullptr && thrower != nullptr);
  Logic::KS::CPlayer* first = RaiderOfPost(kGuardPosts[0]);
  Logic::KS::CPlayer* second = RaiderOfPost(kGuardPosts[1]);
  ASSERT_TRUE(first != nullptr && second != nullptr);
  const Logic::KS::CWorldCharacter& ilse = shooter->GetPlayer().GetWorldCharacter();
  const Logic::KS::CWorldCharacter& cora = thrower->GetPlayer().GetWorldCharacter();

  // The two take position in the open behind the two raiders.
  shooter->QueueGoto(kShooterGround, 0, 1.5f);
  thrower->QueueGoto(kThrowerGround, 0, 1.5f);
  RunUntil(
      [&] {
        return Ground(shooter->GetPlayer().GetPosition(), kShooterGround) < 3.0f &&
               Ground(thrower->GetPlayer().GetPosition(), kThrowerGround) < 3.0f;
      },
      900);
  ASSERT_TRUE(IsUp(*first)) << "the raider fell before it was attacked";
  Logic::KS::CPlayer* target = first;
  const float range = Ground(shooter->GetPlayer().GetPosition(), target->GetPosition());
  EXPECT_GT(range, 15.0f) << "a rifle's attack, not a blow";

  // The attack ordered on the raider of the first post: the rifle fires,
  // shots hit, the raider falls.
  const float health = target->GetWorldCharacter().GetHealth();
  const int32_t rounds = ilse.GetInventory().GetSlot(Logic::KS::CWorldCharacterInventory::kSlotAmmunition, -1).amount;
  ASSERT_TRUE(shooter->QueueAttackRepeated(target->GetWorldCharacter().GetId(), 1));
  RunUntil([&] { return !IsUp(*target); }, 600);
  EXPECT_FALSE(IsUp(*target));
  EXPECT_LT(target->GetWorldCharacter().GetHealth(), health);
  const int32_t fired = ilse.GetStatistics().GetCounter(kCounterBullets);
  EXPECT_GE(fired, 1);
  EXPECT_GE(ilse.GetStatistics().GetCounter(kCounterHits), 1);
  EXPECT_EQ(ilse.GetInventory().GetSlot(Logic::KS::CWorldCharacterInventory::kSlotAmmunition, -1).amount,
            rounds - fired);

  // A grenade at the raider of the second post, wherever it stands now.
  Logic::KS::CPlayer* other = second;
  ASSERT_TRUE(IsUp(*other));
  auto& body = dynamic_cast<Logic::KS::CTacticalCharacter&>(thrower->GetPlayer());
  Logic::KS::CPlayerPose pose = body.MakePose();
  pose.LookAt(other->GetPosition());
  float elevation = 0.0f;
  ASSERT_TRUE(pose.FindClearThrowAngle(*Logic::KS::GetCombatServices(m_combat)->rays, other->GetPosition(), elevation));
  ASSERT_TRUE(body.GetWorldCharacter().GetInventory().ReadyItemOfKind(kGrenadeKind, -1));
  const auto grenades = [&] {
    int32_t count = 0;
    const Logic::KS::CWorldCharacterInventory& inventory = cora.GetInventory();
    for (int32_t slot = 0; slot < Logic::KS::CWorldCharacterInventory::kBodySlotCount; ++slot)
      count += inventory.GetSlot(slot, -1).itemIndex == kGrenade ? 1 : 0;
    for (int32_t bag = 0; bag < Logic::KS::CWorldCharacterInventory::kBagSlotCount; ++bag)
      count += inventory.GetSlot(Logic::KS::CWorldCharacterInventory::kSlotBag, bag).itemIndex == kGrenade ? 1 : 0;
    return count;
  };
  const int32_t carried = grenades();
  const CMatVector3 aim = other->GetPosition();
  ASSERT_TRUE(thrower->QueueThrowGrenade(body.GetPosition(), aim, elevation));
  const auto explosions = [&] {
    int32_t count = 0;
    for (const auto& [id, item] : m_combat->GetCombatItems())
      count += item->GetKind() == Logic::KS::CCombatItem::kKindExplosion ? 1 : 0;
    return count;
  };
  // It comes down where it was thrown (its arc and launch are right, what
  // it slides and rolls after is the ground's), and goes off within its
  // fuse.
  std::optional<CMatVector3> landed;
  RunUntil(
      [&] {
        for (const auto& [id, item] : m_combat->GetCombatItems())
          if (item->GetKind() == Logic::KS::CCombatItem::kKindGrenade && !landed && item->GetPosition().y < 2.0f)
            landed = item->GetPosition();
        return explosions() > 0;
      },
      480);
  ASSERT_TRUE(landed.has_value());
  EXPECT_LT(Ground(*landed, aim), 4.0f);
  EXPECT_GT(explosions(), 0);
  EXPECT_EQ(grenades(), carried - 1);
  EXPECT_EQ(cora.GetStatistics().GetCounter(kCounterBullets), 0) << "thrown, not shot";
}

// Set on guard facing the garrison, the two shoot the raiders they see,
// each of their own accord: by day from the open ground 35 units behind the
// two raiders nearest where the squad comes in, and both stand after; at
// night from 90 to 100 units north of those two, within the scoped look of a
// rifleman (120 units), where one of the two may fall in the exchange.
struct GuardCase {
  CMatVector3 places[2];
  bool night;
};

class OldMineGuards : public OldMineFight, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(OldMineGuards, FacingTheGarrisonShootTheRaidersTheySee) {
  const GuardCase& guard = GetParam();
  Logic::KS::CSystemLevelInstance* instance = Enter(1u, {"Ilse Varga", "Cora Lind"}, nullptr, "Old Mine", guard.night);
  ASSERT_NE(instance, nullptr);
  m_combat = instance->GetCombat();
  const std::vector<Logic::KS::CPlayerControlQueue*> squad = instance->GetControls().GetLocalControls();
  ASSERT_EQ(squad.size(), 2u);
  for (size_t i = 0; i < squad.size(); ++i) {
    squad[i]->QueueGoto(guard.places[i], 0, 1.5f);
    squad[i]->SetAppendMode(true);
    squad[i]->QueueRotateTo(kGarrison, guard.places[i]);
    squad[i]->SetAppendMode(false);
    squad[i]->ToggleAiming();
  }
  const auto raidersDown = [&] {
    int32_t down = 0;
    for (const auto& [id, player] : m_combat->GetPlayers())
      down += player->GetWorldCharacter().GetSide() != 0 && !IsUp(*player) ? 1 : 0;
    return down;
  };
  RunUntil([&] { return raidersDown() >= 2; }, 1200);
  EXPECT_GE(raidersDown(), 2);
  for (Logic::KS::CPlayerControlQueue* member : squad) {
    const Logic::KS::CWorldCharacter& character = member->GetPlayer().GetWorldCharacter();
    SCOPED_TRACE(character.GetDefinition().name);
    EXPECT_GE(character.GetStatistics().GetCounter(kCounterBullets), 1);
    EXPECT_GE(character.GetStatistics().GetCounter(kCounterHits), 1);
    // At night, 95 units off, one of the two may fall in the exchange.
    if (!guard.night) {
      EXPECT_TRUE(IsUp(member->GetPlayer()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    NearByDayFarAtNight, OldMineGuards,
    ::testing::Values(GuardCase{{kShooterGround, kThrowerGround}, false},
                      GuardCase{{CMatVector3(-80.0f, 0.0f, -75.0f), CMatVector3(-100.0f, 0.0f, -70.0f)}, true}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return info.param.night ? "FarAtNight" : "NearByDay"; });

// The squad's walks as the window's orders give them: each member walked to
// its place, the guard button toggling the member's guard flag. The flag
// stays set while a member walks, and the member guards again where it
// stops: set once where the squad comes in, behind the garrison, it brings
// down the two raiders nearest, and then the rest from where those stood.
class OldMinePlan : public OldMineFight {
 protected:
  bool Near(const Logic::KS::CPlayer& member, const points::Ground& place) const {
    return Ground(member.GetPosition(), At(place)) < kArrived;
  }

  // Each member walked to its point, for as long as the walk may take one
  // that limps.
  void Send(const points::Ground& first, const points::Ground& second) {
    m_squad[0]->QueueGoto(At(first), 0, 1.5f);
    m_squad[1]->QueueGoto(At(second), 0, 1.5f);
    const float farthest = std::max(Ground(m_squad[0]->GetPlayer().GetPosition(), At(first)),
                                    Ground(m_squad[1]->GetPlayer().GetPosition(), At(second)));
    RunUntil([&] { return Near(m_squad[0]->GetPlayer(), first) && Near(m_squad[1]->GetPlayer(), second); },
             points::WalkFrames(farthest));
    EXPECT_TRUE(Near(m_squad[0]->GetPlayer(), first) && Near(m_squad[1]->GetPlayer(), second));
  }

  // Both take a stance, as the action bar's buttons order it.
  void TakeStance(int32_t stance) {
    for (Logic::KS::CPlayerControlQueue* member : m_squad) member->QueueTakeStance(stance);
    RunUntil(
        [&] {
          return std::all_of(m_squad.begin(), m_squad.end(), [stance](const Logic::KS::CPlayerControlQueue* member) {
            return member->GetPlayer().GetStance() == stance;
          });
        },
        120);
    for (Logic::KS::CPlayerControlQueue* member : m_squad) EXPECT_EQ(member->GetPlayer().GetStance(), stance);
  }

  void Guard(Logic::KS::CPlayerControlQueue& member) {
    if (!member.GetPlayer().IsScopeOn()) member.ToggleAiming();
  }

  bool Down(const std::vector<Logic::KS::CPlayer*>& raiders) const {
    return std::none_of(raiders.begin(), raiders.end(), [](const Logic::KS::CPlayer* raider) { return IsUp(*raider); });
  }

  static CMatVector3 At(const points::Ground& place) { return CMatVector3(place.x, 0.0f, place.z); }
  static points::Ground GroundOf(const CMatVector3& point) { return {point.x, point.z}; }

  static constexpr float kArrived = 4.0f;
  std::vector<Logic::KS::CPlayerControlQueue*> m_squad;
};

TEST_F(OldMinePlan, GuardsKeptThroughTheWalksWinTheMine) {
  Logic::KS::CSystemLevelInstance* instance = Enter(1u, {"Ilse Varga", "Cora Lind"}, nullptr, "Old Mine");
  ASSERT_NE(instance, nullptr);
  m_combat = instance->GetCombat();
  for (const auto& [id, player] : m_combat->GetPlayers()) m_posts[id] = player->GetPosition();
  m_squad = instance->GetControls().GetLocalControls();
  ASSERT_EQ(m_squad.size(), 2u);
  std::vector<Logic::KS::CPlayer*> nearest;
  std::vector<Logic::KS::CPlayer*> garrison;
  for (size_t post = 0; post < std::size(kGuardPosts); ++post) {
    Logic::KS::CPlayer* raider = RaiderOfPost(kGuardPosts[post]);
    ASSERT_NE(raider, nullptr) << "post " << post;
    garrison.push_back(raider);
    if (post < 2) nearest.push_back(raider);
  }
  // Mira's quest against the Hill Raiders, taken before the squad set out.
  Logic::KS::CWorldQuestManager& quests = Logic().GetWorld()->GetQuests();
  quests.ActivateQuest(kRaidersQuest);
  const Logic::KS::CQuestState& raidersQuest = *quests.FindQuestById(kRaidersQuest);

  // On guard where the squad came in, walked behind the two raiders nearest
  // it: they fall.
  for (Logic::KS::CPlayerControlQueue* member : m_squad) Guard(*member);
  Send(GroundOf(kPlanBehind[0]), GroundOf(kPlanBehind[1]));
  RunUntil([&] { return Down(nearest); }, 1200);
  ASSERT_TRUE(Down(nearest));

  // Still guarding from the stage before, walked on to where those two
  // stood, before the rest: they fall too, to shots the two fire there.
  Send(GroundOf(kPlanForward[0]), GroundOf(kPlanForward[1]));
  std::vector<int32_t> shots;
  for (Logic::KS::CPlayerControlQueue* member : m_squad) {
    EXPECT_TRUE(member->GetPlayer().IsScopeOn());
    shots.push_back(member->GetPlayer().GetWorldCharacter().GetStatistics().GetCounter(kCounterBullets));
  }
  RunUntil([&] { return Down(garrison); }, 1800);
  EXPECT_TRUE(Down(garrison));
  int32_t fired = 0;
  for (size_t m = 0; m < m_squad.size(); ++m)
    fired += m_squad[m]->GetPlayer().GetWorldCharacter().GetStatistics().GetCounter(kCounterBullets) - shots[m];
  EXPECT_GE(fired, 1);
  for (Logic::KS::CPlayerControlQueue* member : m_squad) {
    SCOPED_TRACE(member->GetPlayer().GetWorldCharacter().GetDefinition().name);
    EXPECT_TRUE(IsUp(member->GetPlayer()));
  }

  // The game's frame counted each Hill Raider's death once for the quest,
  // which is fulfilled; reported, its reward (Mira's e-mail) comes with
  // the next frame.
  int32_t hillRaiders = 0;
  for (const auto& [id, player] : m_combat->GetPlayers()) {
    const Logic::KS::CWorldCharacter& character = player->GetWorldCharacter();
    if (character.GetDefinition().name == "Hill Raider" && character.HasFlags(Logic::KS::CWorldCharacter::kFlagDead))
      ++hillRaiders;
  }
  EXPECT_EQ(hillRaiders, 2) << "the garrison's two Hill Raiders dead";
  EXPECT_EQ(raidersQuest.progress.at(0).count, hillRaiders);
  EXPECT_TRUE(raidersQuest.complete);
  const std::vector<Logic::KS::CMessage>& mail = Logic().GetWorld()->GetMessages().GetMessages();
  const size_t mailBefore = mail.size();
  ASSERT_TRUE(quests.CompleteQuest(kRaidersQuest, m_squad[0]->GetPlayer()));
  Step(m_frame++);
  EXPECT_EQ(raidersQuest.state, Logic::KS::CQuestState::kCompleted);
  ASSERT_EQ(mail.size(), mailBefore + 1);
  EXPECT_EQ(mail.back().kind, kRaidersMail);
  EXPECT_TRUE(quests.GetPendingRewards().empty());
}

// A member hit below 15 health limps, whatever its orders: the plan's walk
// from where the squad comes in to the first two posts, taken in one leg,
// takes the pair longer than the fastest limp could cover it, and still
// ends within the frames the plan allows the walk.
TEST_F(OldMinePlan, MembersLimpingBelowFifteenHealthArriveWithinTheWalksFrames) {
  Logic::KS::CSystemLevelInstance* instance = Enter(1u, {"Ilse Varga", "Cora Lind"}, nullptr, "Old Mine");
  ASSERT_NE(instance, nullptr);
  m_combat = instance->GetCombat();
  m_squad = instance->GetControls().GetLocalControls();
  ASSERT_EQ(m_squad.size(), 2u);
  float farthest = 0.0f;
  for (size_t m = 0; m < 2; ++m) {
    m_squad[m]->GetPlayer().GetWorldCharacter().SetHealth(13.0f);
    farthest = std::max(farthest, Ground(m_squad[m]->GetPlayer().GetPosition(), kPlanForward[m]));
  }
  ASSERT_GT(farthest, 90.0f);
  const int32_t from = m_frame;
  Send(GroundOf(kPlanForward[0]), GroundOf(kPlanForward[1]));
  // A member of the greatest agility limps at the speed factor 1.
  const float fastestLimp = points::kLimpingSpeed / 0.7f;
  EXPECT_GT(static_cast<float>(m_frame - from), farthest / fastestLimp * points::kFramesPerSecond);
  EXPECT_LT(m_frame - from, points::WalkFrames(farthest));
}

// A squad that comes in from its march stands at the field's edge towards
// where it came from (the map's east: the level's south-west), beside and
// behind the garrison, nearer its posts than it hears a member running
// upright: the walk round the field's west side to the mine's own yard in
// the north-west, ducked as the action bar orders it, keeps it out of the
// garrison's sight and hearing, and every raider stands at its post at ease
// when the two arrive, whatever the level's rolls.
class OldMineMarch : public OldMinePlan, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(OldMineMarch, TheWalkRoundTheWestSideDuckedReachesTheStartUnnoticed) {
  // Where the march from the landing meets the mine's garrison.
  const CMatVector2 metAt(263.8f, 734.5f);
  Logic::KS::CSystemLevelInstance* instance =
      Enter(GetParam(), {"Ilse Varga", "Cora Lind"}, nullptr, "Old Mine", false, metAt);
  ASSERT_NE(instance, nullptr);
  m_combat = instance->GetCombat();
  for (const auto& [id, player] : m_combat->GetPlayers()) m_posts[id] = player->GetPosition();
  m_squad = instance->GetControls().GetLocalControls();
  ASSERT_EQ(m_squad.size(), 2u);
  points::Ground from[2];
  for (size_t m = 0; m < 2; ++m) {
    from[m] = GroundOf(m_squad[m]->GetPlayer().GetPosition());
    EXPECT_GT(from[m].z, 100.0f) << "south of the building";
    EXPECT_LT(from[m].x, -100.0f) << "west of the garrison";
  }

  TakeStance(Logic::KS::CTacticalCharacter::kStanceDucked);
  Send({points::kWestEdge, from[0].z}, {points::kWestEdge, from[1].z});
  Send({points::kWestEdge, points::kStart[0].z}, {points::kWestEdge, points::kStart[1].z});
  Send(points::kStart[0], points::kStart[1]);
  TakeStance(Logic::KS::CTacticalCharacter::kStanceStanding);
  for (const auto& [id, player] : m_combat->GetPlayers()) {
    if (player->GetWorldCharacter().GetSide() == 0) continue;
    SCOPED_TRACE(id);
    EXPECT_TRUE(IsUp(*player));
    EXPECT_LT(Ground(player->GetPosition(), m_posts.at(id)), 1.0f) << "at its post";
    EXPECT_EQ(player->GetAlertState(), 1) << "at ease";
  }
}

// Seed 6 rolls so that a raider hears the two where they walk the same way
// upright.
INSTANTIATE_TEST_SUITE_P(Seeds, OldMineMarch, ::testing::Values(1u, 2u, 6u));

// Saving never changes the game: the plan's first fight, saved
// as the game's autosave saves it on the frame the mine turns from calm to
// alert, goes on exactly as the same seed's fight without the save, every
// fighter at the same point with the same health, alertness and shots.
class OldMineSave : public OldMinePlan {
 protected:
  struct Fighter {
    std::array<float, 3> at{};
    float health = 0.0f;
    int32_t alert = 0;
    int32_t bullets = 0;
    int32_t hits = 0;
    bool operator==(const Fighter&) const = default;
  };
  struct Moment {
    std::map<int32_t, Fighter> fighters;
    int32_t nextItem = 0;
    bool operator==(const Moment&) const = default;
  };

  Moment Now() const {
    Moment moment;
    moment.nextItem = m_combat->GetNextItemId();
    for (const auto& [id, player] : m_combat->GetPlayers()) {
      const Logic::KS::CWorldCharacter& character = player->GetWorldCharacter();
      const CMatVector3 at = player->GetPosition();
      moment.fighters[id] = {{at.x, at.y, at.z},
                             character.GetHealth(),
                             player->GetAlertState(),
                             character.GetStatistics().GetCounter(kCounterBullets),
                             character.GetStatistics().GetCounter(kCounterHits)};
    }
    return moment;
  }

  // The plan's first stage: the guards set and the walk behind the two
  // raiders nearest, until the fight turns alert (saved then when `save` is
  // set) and for `after` frames more; the fight as it stood after each of
  // those.
  std::vector<Moment> Play(bool save, int32_t after) {
    std::vector<Moment> moments;
    Logic::KS::CSystemLevelInstance* instance = Enter(1u, {"Ilse Varga", "Cora Lind"}, nullptr, "Old Mine");
    EXPECT_NE(instance, nullptr);
    if (instance == nullptr) return moments;
    m_combat = instance->GetCombat();
    m_squad = instance->GetControls().GetLocalControls();
    EXPECT_EQ(m_squad.size(), 2u);
    if (m_squad.size() != 2) return moments;
    for (Logic::KS::CPlayerControlQueue* member : m_squad) Guard(*member);
    m_squad[0]->QueueGoto(kPlanBehind[0], 0, 1.5f);
    m_squad[1]->QueueGoto(kPlanBehind[1], 0, 1.5f);
    const auto calm = [&] { return m_combat->GetCalmTime() >= Logic::KS::CCombat::kCalmSeconds; };
    bool alert = false;
    for (int32_t frame = 0; frame < 1200 && !alert; ++frame) {
      const bool calmBefore = calm();
      Step(m_frame++);
      alert = calmBefore && !calm();
    }
    EXPECT_TRUE(alert) << "the fight never started";
    if (!alert) return moments;
    if (save) {
      CBaseMemoryStreamOut out;
      EXPECT_TRUE(Client::CSystem::WriteGame(*m_game, out));
      EXPECT_GT(out.GetPosition(), 0u);
    }
    for (int32_t frame = 0; frame < after; ++frame) {
      Step(m_frame++);
      moments.push_back(Now());
    }
    Leave();
    return moments;
  }
};

TEST_F(OldMineSave, AFightSavedAsItTurnsAlertGoesOnAsItWouldHaveWithoutTheSave) {
  constexpr int32_t kAfter = 900;
  const std::vector<Moment> straight = Play(false, kAfter);
  m_frame = 1000;
  const std::vector<Moment> saved = Play(true, kAfter);
  ASSERT_EQ(straight.size(), static_cast<size_t>(kAfter));
  ASSERT_EQ(saved.size(), straight.size());
  // The fight did go on: shots were fired in it.
  int32_t shots = 0;
  for (const auto& [id, fighter] : straight.back().fighters) shots += fighter.bullets;
  EXPECT_GT(shots, 0);
  for (size_t frame = 0; frame < straight.size(); ++frame) {
    if (saved[frame] == straight[frame]) continue;
    SCOPED_TRACE("frame " + std::to_string(frame) + " after the fight turned alert");
    EXPECT_EQ(saved[frame].nextItem, straight[frame].nextItem);
    for (const auto& [id, fighter] : straight[frame].fighters) {
      SCOPED_TRACE("character " + std::to_string(id));
      ASSERT_EQ(saved[frame].fighters.count(id), 1u);
      const Fighter& other = saved[frame].fighters.at(id);
      EXPECT_EQ(other.at, fighter.at);
      EXPECT_EQ(other.health, fighter.health);
      EXPECT_EQ(other.alert, fighter.alert);
      EXPECT_EQ(other.bullets, fighter.bullets);
      EXPECT_EQ(other.hits, fighter.hits);
    }
    FAIL() << "the save changed the fight";
  }
}

}  // namespace old_mine_fight_test
