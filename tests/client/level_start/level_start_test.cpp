// The game's level start against kst-fight: the Old Mine loaded by the
// campaign game system from the demo's packages, its level instance made by
// the game's level start, run without drawing with the seed, characters and
// orders of a kst-fight run, reaches kst-fight's winner with the same shots
// and the same characters down. The two share the rules; this holds them to
// sharing the level's making too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/level_start.h"
#include "code_shared/effects/manager.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/physics/main_nx.h"
#include "presentation/cursor.h"
#include "presentation/system.h"
#include "rules/ai/level_instance.h"
#include "rules/campaign/character_statistics.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/level_groups.h"
#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/perception_attractor.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_player_squad.h"
#include "rules/campaign/world_troop_manager.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/npc_groups.h"
#include "rules/tactical/tactical_character.h"
#include "tests/code_shared/display/gl_display.h"
#include "tools/fight/fight.h"
#include "tools/fight/fight_ground.h"
#include "tests/client/level_start/level_start_fixture.h"

namespace level_start_test {
namespace {

constexpr int32_t kTicks = 10800;
// kst-fight's squad and enemies, where the world sends them in.
const char* const kMercenaries[] = {"Brann Tolle", "Ilse Varga", "Otto Kern"};
const char* const kDefenders[] = {"Hill Raider", "Hill Gunner", "Hill Veteran"};
const char* const kAttackers[] = {"Morvane", "Hill Raider"};
const CMatVector3 kSquadStart(0.0f, 0.0f, 170.0f);
const CMatVector3 kAttackerStart(-150.0f, 0.0f, 60.0f);
constexpr float kHealth = 100.0f;
// The statistics counters of bullets fired, single and in bursts.
constexpr int32_t kCounterShots = 6;
constexpr int32_t kCounterBurstShots = 7;
// The statistics counters of melee blows and of shots that hit.
constexpr int32_t kCounterMelee = 0;
constexpr int32_t kCounterHits = 8;
// East of the building, out of the garrison's sight, and the yard south
// of the building, before the garrison (which faces south-east from west
// and south-west of the building).
const CMatVector3 kEastOfTheBuilding(60.0f, 0.0f, -50.0f);
const CMatVector3 kYard(-15.0f, 0.0f, 85.0f);
// Weapon classes.
constexpr int32_t kRifle = 1;
constexpr int32_t kHandgun = 2;

// What a fight came to, by side (0 the squad, 1 the enemy).
struct COutcome {
  int32_t winner = -1;
  int32_t tick = 0;
  std::array<int32_t, 2> shots{};
  std::array<int32_t, 2> downed{};
  // The seconds the logic ran, less than the ticks' while a hit's camera
  // flight slowed it.
  float seconds = 0.0f;
};

std::ostream& operator<<(std::ostream& out, const COutcome& o) {
  return out << "winner " << o.winner << " at tick " << o.tick << ", shots " << o.shots[0] << "/" << o.shots[1]
             << ", down " << o.downed[0] << "/" << o.downed[1] << ", " << o.seconds << " s";
}

int32_t SideIndex(const Logic::KS::CWorldCharacter& character) { return character.GetSide() == 0 ? 0 : 1; }

COutcome RunKstFight(uint32_t seed) {
  static const Kit::Fight::CFightFiles files = [] {
    Kit::Fight::CFightFiles built;
    std::string error;
    EXPECT_TRUE(Kit::Fight::BuildFightFiles(KST_DEMO_SOURCE, built, error)) << error;
    return built;
  }();
  Kit::Fight::CFightOptions options;
  options.seed = seed;
  options.ticks = kTicks;
  Kit::Fight::CFight fight;
  std::string error;
  EXPECT_TRUE(fight.Start(files, options, error)) << error;
  while (!fight.IsOver()) {
    if (!fight.Step(error)) {
      ADD_FAILURE() << error;
      break;
    }
  }
  COutcome outcome;
  outcome.winner = fight.GetWinner();
  outcome.tick = fight.GetTick();
  outcome.seconds = fight.GetFightTime();
  const Kit::Fight::CFightStats& stats = fight.GetStats();
  for (int32_t side = 0; side < 2; ++side) {
    outcome.shots[side] = stats.shotsFired[side];
    outcome.downed[side] = stats.downed[side];
  }
  return outcome;
}

}  // namespace

class GameLevelStart : public level_start_fixture::GameLevelStart {
 protected:
  // kst-fight's squad, armed and at full health as kst-fight makes them.
  Logic::KS::CSystemLevelInstance* Enter(uint32_t seed) {
    return level_start_fixture::GameLevelStart::Enter(
        seed, {kMercenaries[0], kMercenaries[1], kMercenaries[2]}, [this](Logic::KS::CWorldCharacter& character) {
          character.SetHealth(kHealth);
          Kit::Fight::ArmCharacter(Logic().GetCatalogue(), character, character.GetSide());
        });
  }

  // The first of kst-fight's squad alone in the level, at a level point;
  // its control, null when the level placed none or more.
  Logic::KS::CPlayerControlQueue* PlaceOne(Logic::KS::CSystemLevelInstance& instance, const CMatVector3& at) {
    Logic::KS::CLevelGroup squad;
    squad.side = 0;
    squad.role.kind = 8;
    squad.names = {kMercenaries[0]};
    const CMatVector2 start = instance.GetPlacement().LevelToMap(at);
    squad.x = start.x;
    squad.y = start.y;
    instance.PlaceGroups({squad});
    const std::vector<Logic::KS::CPlayerControlQueue*> controls = instance.GetControls().GetLocalControls();
    return controls.size() == 1 ? controls[0] : nullptr;
  }

  // kst-fight's groups on the game's level instance: the squad south of the
  // building, the defenders for its posts, the attackers from the west;
  // every fighter armed as kst-fight arms it.
  void Populate(Logic::KS::CSystemLevelInstance& instance, Kit::Fight::CSquadScript& script) {
    script.FindBuilding(instance);
    const Logic::KS::CLevelMapPlacement& frame = instance.GetPlacement();
    const auto group = [&frame](int32_t side, int32_t role, int32_t target, const CMatVector3& at,
                                std::initializer_list<const char*> names) {
      Logic::KS::CLevelGroup made;
      made.side = side;
      made.role.kind = role;
      made.role.targetId = target;
      for (const char* name : names) made.names.push_back(name);
      const CMatVector2 point = frame.LevelToMap(at);
      made.x = point.x;
      made.y = point.y;
      return made;
    };
    constexpr int32_t kRolePlayerSquad = 8;
    const CMatVector3 building = script.GetBuilding() != nullptr ? script.GetBuilding()->GetPosition() : CMatVector3();
    instance.PlaceGroups(
        {group(0, kRolePlayerSquad, -1, kSquadStart, {kMercenaries[0], kMercenaries[1], kMercenaries[2]}),
         group(Kit::Fight::kEnemySide, Logic::KS::Role::kBuildingDefender, script.GetLocationId(), building,
               {kDefenders[0], kDefenders[1], kDefenders[2]}),
         group(Kit::Fight::kEnemySide, Logic::KS::Role::kAttacker, script.GetLocationId(), kAttackerStart,
               {kAttackers[0], kAttackers[1]})});
  }

  // The fight run as the game runs a frame without drawing it: the squad's
  // orders, the game's frame (the logic, the presentation listening), then
  // the level start's scene step, as the client calls them; until a side
  // is down or kst-fight's tick limit.
  COutcome Fight(Logic::KS::CSystemLevelInstance& instance, Kit::Fight::CSquadScript& script) {
    Logic::KS::CCombat& combat = *instance.GetCombat();
    std::set<int32_t> down;
    COutcome outcome;
    const auto count = [&] {
      for (const auto& [id, player] : combat.GetPlayers()) {
        const Logic::KS::CWorldCharacter& character = player->GetWorldCharacter();
        const bool out = std::floor(character.GetHealth() + 0.5f) <= 0.0f ||
                         character.HasFlags(Logic::KS::CWorldCharacter::kFlagDead) ||
                         character.HasFlags(Logic::KS::CWorldCharacter::kFlagDowned);
        if (out && down.insert(id).second) ++outcome.downed[SideIndex(character)];
        if (!out) down.erase(id);
      }
    };
    count();
    int32_t frame = 1000;
    while (outcome.tick < kTicks && Kit::Fight::WinningSide(combat) == -1) {
      script.Run(instance, outcome.tick, [](const std::string&) {});
      Step(frame++);
      ++outcome.tick;
      count();
    }
    outcome.winner = Kit::Fight::WinningSide(combat);
    outcome.seconds = instance.GetElapsedTime();
    for (const auto& [id, player] : combat.GetPlayers()) {
      const Logic::KS::CWorldCharacterStatistics& statistics = player->GetWorldCharacter().GetStatistics();
      outcome.shots[SideIndex(player->GetWorldCharacter())] +=
          statistics.GetCounter(kCounterShots) + statistics.GetCounter(kCounterBurstShots);
    }
    return outcome;
  }
};

// The same winner, shots and characters down in every seed, and the same
// last tick and logic time: a hit's camera flight, which the game shows at
// a hit in seed 10, slows both alike, step by step.
// Seeds 1 and 2 stay in step only while the game's scene makes
// its hit zones and door leaves before the first frame, as kst-fight does
// right after placing the characters: made after that frame, the bodies
// come in another order, and a blast throws grenades lying close together
// another way.
TEST_F(GameLevelStart, the_game_fed_a_kst_fight_runs_seed_characters_and_orders_ends_its_fight_the_same) {
  int32_t slowed = 0;
  for (const uint32_t seed : {5u, 3u, 4u, 6u, 1u, 2u, 10u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const COutcome headless = RunKstFight(seed);
    ASSERT_NE(headless.winner, -1) << headless;

    Logic::KS::CSystemLevelInstance* instance = Enter(seed);
    ASSERT_NE(instance, nullptr);
    Kit::Fight::CSquadScript script;
    Populate(*instance, script);
    const COutcome game = Fight(*instance, script);
    std::printf("seed %u: kst-fight %s; the game %s\n", seed, ::testing::PrintToString(headless).c_str(),
                ::testing::PrintToString(game).c_str());
    EXPECT_EQ(game.winner, headless.winner) << "kst-fight: " << headless << "; the game: " << game;
    EXPECT_EQ(game.downed, headless.downed) << "kst-fight: " << headless << "; the game: " << game;
    EXPECT_EQ(game.shots, headless.shots) << "kst-fight: " << headless << "; the game: " << game;
    EXPECT_EQ(game.tick, headless.tick) << "kst-fight: " << headless << "; the game: " << game;
    // Summed from the same steps in the same order: the same float.
    EXPECT_EQ(game.seconds, headless.seconds) << "kst-fight: " << headless << "; the game: " << game;
    // A flight takes its 4 seconds at less than full speed.
    if (headless.seconds < static_cast<float>(headless.tick) * level_start_fixture::kFrame - 1.0f) ++slowed;
    Leave();
  }
  EXPECT_GE(slowed, 1) << "no seed's fight had a camera flight";
}

// The Old Mine as the campaign enters it with two mercenaries: the world
// sends in the location's garrison of five, the two Hill Raiders holding
// handguns and the gunners and the veteran rifles, each with a loaded
// magazine; and when the squad comes round the building's east side into
// the yard before the garrison, 40 to 60 units from the nearest soldiers,
// they open fire from where they stand and hit (unarmed, they could only
// charge and strike).
TEST_F(GameLevelStart, the_mines_garrison_holds_rifles_and_fires_at_a_squad_walking_into_the_yard) {
  Logic::KS::CSystemLevelInstance* instance =
      level_start_fixture::GameLevelStart::Enter(1u, {"Brann Tolle", "Ilse Varga"}, nullptr, "Old Mine");
  ASSERT_NE(instance, nullptr);
  Logic::KS::CCombat& combat = *instance->GetCombat();
  int32_t soldiers = 0;
  int32_t squad = 0;
  std::map<int32_t, int32_t> weapons;
  for (const auto& [id, player] : combat.GetPlayers()) {
    const Logic::KS::CWorldCharacter& character = player->GetWorldCharacter();
    if (character.GetSide() == 0) {
      // Side by side round the building's east side into the yard.
      Logic::KS::CPlayerControlQueue* queue = instance->GetControls().GetControl(id);
      ASSERT_NE(queue, nullptr);
      const CMatVector3 beside(8.0f * static_cast<float>(squad++), 0.0f, 0.0f);
      queue->QueueGoto(kEastOfTheBuilding + beside, 0, 1.5f);
      queue->SetAppendMode(true);
      queue->QueueGoto(kYard + beside, 0, 1.5f);
      queue->SetAppendMode(false);
      continue;
    }
    ++soldiers;
    const Logic::KS::CWorldCharacterInventory& inventory = character.GetInventory();
    const Logic::KS::CItemWeaponData* weapon = inventory.GetWeapon();
    EXPECT_NE(weapon, nullptr) << character.GetName();
    if (weapon != nullptr) ++weapons[weapon->weaponClass];
    EXPECT_GT(inventory.GetSlot(Logic::KS::CWorldCharacterInventory::kSlotAmmunition, -1).amount, 0)
        << character.GetName();
  }
  EXPECT_EQ(soldiers, 5);
  EXPECT_EQ(weapons, (std::map<int32_t, int32_t>{{kRifle, 3}, {kHandgun, 2}}));
  EXPECT_EQ(squad, 2);
  const auto counted = [&](int32_t counter, bool soldiersOnly) {
    int32_t sum = 0;
    for (const auto& [id, player] : combat.GetPlayers()) {
      if ((player->GetWorldCharacter().GetSide() != 0) == soldiersOnly)
        sum += player->GetWorldCharacter().GetStatistics().GetCounter(counter);
    }
    return sum;
  };
  // Twenty seconds: the walk takes ten, the soldiers nearest see the squad
  // as it stops before them.
  int32_t frame = 1000;
  for (int32_t tick = 0; tick < 1200 && counted(kCounterShots, true) + counted(kCounterBurstShots, true) < 2; ++tick) {
    Step(frame++);
  }
  EXPECT_GE(counted(kCounterShots, true) + counted(kCounterBurstShots, true), 2);
  EXPECT_GT(counted(kCounterHits, true), 0);
  EXPECT_EQ(counted(kCounterMelee, true), 0);
}

// The lookout in the Old Mine's north-west corner stands on four posts with
// its deck three metres up: a character walks in under the deck from the
// south and stands there on the ground. Ordered to a point north of it she
// does not cross the braces on its north, west and east sides nor the
// posts: she leaves by the open south side and goes round.
TEST_F(GameLevelStart, a_character_walks_in_under_the_lookout_from_the_south_and_leaves_it_only_that_way) {
  Logic::KS::CSystemLevelInstance* instance = Enter(1u);
  ASSERT_NE(instance, nullptr);
  Logic::KS::CPlayerControlQueue* placed = PlaceOne(*instance, CMatVector3(-145.0f, 0.0f, -95.0f));
  ASSERT_NE(placed, nullptr);
  Logic::KS::CPlayerControlQueue& walker = *placed;
  const Logic::KS::CPlayer& her = walker.GetPlayer();
  const auto flat = [](const CMatVector3& a, const CMatVector3& b) { return std::hypot(a.x - b.x, a.z - b.z); };
  // Inside the lookout's footprint (x and z from -160 to -130).
  const auto under = [](const CMatVector3& at) {
    return at.x > -160.0f && at.x < -130.0f && at.z > -160.0f && at.z < -130.0f;
  };
  int32_t frame = 1000;
  int32_t crossings = 0;
  const auto walk = [&](const CMatVector3& to, int32_t frames) {
    CMatVector3 was = her.GetPosition();
    walker.QueueGoto(to, 0, 1.5f);
    for (int32_t i = 0; i < frames && flat(her.GetPosition(), to) > 2.0f; ++i) {
      Step(frame++);
      const CMatVector3 at = her.GetPosition();
      // Into or out of the footprint anywhere but across its south side.
      if (under(at) != under(was) && std::max(at.z, was.z) < -133.0f) ++crossings;
      was = at;
    }
  };

  const CMatVector3 beneath(-145.0f, 0.0f, -145.0f);
  walk(beneath, 900);
  EXPECT_LT(flat(her.GetPosition(), beneath), 2.0f) << "under the deck";
  EXPECT_LT(her.GetPosition().y, 1.0f) << "on the ground, not on the deck";

  // Beyond each braced side in turn: she goes out by the south and round.
  for (const CMatVector3& beyond : {CMatVector3(-145.0f, 0.0f, -175.0f), CMatVector3(-175.0f, 0.0f, -145.0f),
                                    CMatVector3(-115.0f, 0.0f, -145.0f)}) {
    SCOPED_TRACE(::testing::Message() << "to " << beyond.x << " " << beyond.z);
    walk(beneath, 900);
    ASSERT_LT(flat(her.GetPosition(), beneath), 2.0f);
    walk(beyond, 1800);
    EXPECT_LT(flat(her.GetPosition(), beyond), 2.0f);
    EXPECT_EQ(crossings, 0) << "through a brace or a post";
  }
}

// The old well's quest in the Old Mine, as the game's frame counts it: a
// member standing beside the well's area adds nothing, and walking into it
// fulfils the quest on arrival; the quest asks for the area only once it
// is taken (a walk through it before does not count).
TEST_F(GameLevelStart, a_member_walking_into_the_old_well_fulfils_its_quest_once_the_quest_is_taken) {
  constexpr int32_t kWellQuest = 4;
  Logic::KS::CSystemLevelInstance* instance = Enter(1u);
  ASSERT_NE(instance, nullptr);
  // North of the well (its area: x -190 to -170, z 160 to 180).
  Logic::KS::CPlayerControlQueue* placed = PlaceOne(*instance, CMatVector3(-180.0f, 0.0f, 130.0f));
  ASSERT_NE(placed, nullptr);
  Logic::KS::CPlayerControlQueue& walker = *placed;
  const Logic::KS::CQuestState* well = Logic().GetWorld()->GetQuests().FindQuestById(kWellQuest);
  ASSERT_NE(well, nullptr);
  ASSERT_EQ(well->progress.size(), 1u);
  int32_t frame = 1000;
  const auto walk = [&](const CMatVector3& to) {
    walker.QueueGoto(to, 0, 1.5f);
    for (int32_t i = 0; i < 900 && std::hypot(walker.GetPlayer().GetPosition().x - to.x,
                                              walker.GetPlayer().GetPosition().z - to.z) > 2.0f;
         ++i)
      Step(frame++);
  };
  const CMatVector3 inside(-180.0f, 0.0f, 170.0f);
  const CMatVector3 beside(-180.0f, 0.0f, 145.0f);

  // Offered, not taken: the walk in and out counts nothing.
  EXPECT_EQ(well->state, Logic::KS::CQuestState::kAvailable);
  walk(inside);
  walk(beside);
  EXPECT_EQ(well->progress[0].count, 0);

  // Taken: beside the well nothing, inside it done.
  Logic().GetWorld()->GetQuests().ActivateQuest(kWellQuest);
  for (int32_t i = 0; i < 30; ++i) Step(frame++);
  EXPECT_EQ(well->progress[0].count, 0);
  EXPECT_FALSE(well->complete);
  walk(inside);
  EXPECT_GE(well->progress[0].count, 1);
  EXPECT_TRUE(well->progress[0].done);
  EXPECT_TRUE(well->complete);
  EXPECT_EQ(well->state, Logic::KS::CQuestState::kActive) << "fulfilled, waiting to be reported";
}

// Clothing hides a mercenary by the world map's ground under her in the
// level: on the open country round the Old Mine her vest and cap count with
// their woods camouflage, on the road south of it with their urban one,
// which they lack.
TEST_F(GameLevelStart, a_mercenarys_clothing_hides_her_by_the_world_maps_ground_under_her) {
  constexpr int16_t kVest = 6;  // woods camouflage 10
  constexpr int16_t kCap = 40;  // woods camouflage 5
  constexpr int32_t kOpenCountry = 1;
  constexpr int32_t kRoad = 2;
  Logic::KS::CSystemLevelInstance* instance = Enter(1u);
  ASSERT_NE(instance, nullptr);
  Logic::KS::CWorldCharacter& brann = *Logic().GetWorld()->FindCharacter(kMercenaries[0]);
  for (int16_t item : {kVest, kCap}) ASSERT_GE(brann.GetInventory().AddNewItem(item, true), 0);
  const CMatVector3 field(-145.0f, 0.0f, -95.0f);
  const CMatVector3 road(-145.0f, 0.0f, -175.0f);
  const Logic::KS::CLevelMapPlacement& placement = instance->GetPlacement();
  ASSERT_EQ(placement.GetAreaAt(placement.LevelToMap(field)), kOpenCountry);
  ASSERT_EQ(placement.GetAreaAt(placement.LevelToMap(road)), kRoad);
  Logic::KS::CPlayerControlQueue* placed = PlaceOne(*instance, field);
  ASSERT_NE(placed, nullptr);
  const auto* her = dynamic_cast<const Logic::KS::CPerceptionAttractor*>(&placed->GetPlayer());
  ASSERT_NE(her, nullptr);
  int32_t frame = 1000;
  for (int32_t i = 0; i < 10; ++i) Step(frame++);
  EXPECT_FLOAT_EQ(her->GetBaseValue(), 0.15f) << "woods camouflage on open country";
  EXPECT_FLOAT_EQ(her->GetConcealmentModifier(), 0.0f) << "no night camouflage";

  placed->QueueGoto(road, 0, 1.5f);
  for (int32_t i = 0; i < 900 && std::hypot(placed->GetPlayer().GetPosition().x - road.x,
                                            placed->GetPlayer().GetPosition().z - road.z) > 2.0f;
       ++i)
    Step(frame++);
  ASSERT_EQ(placement.GetAreaAt(placement.LevelToMap(placed->GetPlayer().GetPosition())), kRoad);
  EXPECT_FLOAT_EQ(her->GetBaseValue(), 0.0f) << "no urban camouflage on the road";
}

}  // namespace level_start_test
