/*
 * Runs a small combat level from start to save and load, and checks what the instance reports
 * through its combat, army and controls. A typical test starts an instance, fills it with two
 * mercenaries and three soldiers and steps it in fixed frames. The save tests turn one instance
 * into bytes, let it go out of scope and load the bytes into a second one. Both use the same
 * world, mesh, crowd and generators of the test object, so the first has to be gone before the
 * second starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "rules/ai/ai_army.h"
#include "rules/ai/level_instance.h"
#include "code_shared/base/random.h"
#include "rules/tactical/combat_services.h"
#include "rules/tactical/perception_sensor.h"
#include "rules/ai/player_control_ai.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/level_info.h"
#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_map_setting.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/player_command.h"
#include "rules/tactical/player_control_queue.h"
#include "tests/rules/ai/level_instance_fixture.h"

namespace {

using namespace Logic::KS;
using level_instance_test::CLevelWorld;

// At this step 60 frames add up to 1, so the 90 frames before the round trip make 1.5.
constexpr float kStep = 1.0f / 60.0f;

void Step(CSystemLevelInstance& instance, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) instance.Update(kStep);
}

// Reads the description in front of the state, as the logic system's load
// does, and rebuilds the fight from the rest.
bool LoadSaved(CSystemLevelInstance& instance, const std::vector<uint8_t>& bytes, size_t size, std::string& error) {
  // `size` may be smaller than the vector: the damage test passes a cut length, and the stream
  // then ends early over whole data.
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(size), false, false);
  CLevelInfo info;
  // The description is read only to move the stream on to the state behind it; its values are
  // dropped.
  if (!info.Load(in)) {
    error = "no level description";
    return false;
  }
  return instance.LoadLevelState(in, error);
}

class LevelInstanceTest : public ::testing::Test, public CLevelWorld {
 protected:
  // The constructor leaves the mesh null when it cannot be loaded, and a fatal assertion here
  // stops the test before its body uses it.
  void SetUp() override { ASSERT_NE(mesh, nullptr); }
};

TEST_F(LevelInstanceTest, a_missing_grid_or_an_unsafe_level_name_fails_the_start_with_a_reason) {
  // A name with no grid stored for it, one that climbs out of the data folder, one with a drive
  // and an empty one.
  for (const std::string& file : {std::string("Old_Mine.lvl"), std::string("..\\..\\Dry_Hills.lvl"),
                                  std::string("c:\\Dry_Hills.lvl"), std::string()}) {
    std::string error;
    EXPECT_EQ(CSystemLevelInstance::Create(Environment(file), error), nullptr) << file;
    EXPECT_FALSE(error.empty()) << file;
  }
  // One byte now stands under the right name, so the grid is found but cannot be read, and the
  // reason has to name it.
  campaign.files.PutPlain("data\\levels\\Dry_Hills.ngrid", "\x05");
  std::string error;
  EXPECT_EQ(Start(&error), nullptr);
  EXPECT_NE(error.find("Dry_Hills.ngrid"), std::string::npos) << error;
}

TEST_F(LevelInstanceTest, a_level_released_before_its_world_link_leaves_the_mesh_and_crowd_clean) {
  auto instance = Start();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->GetLevelName(), "Dry_Hills");
  EXPECT_NE(instance->GetPlacement().GetSector(), -1);
  EXPECT_NE(instance->GetGridObject(), nullptr);
  // The instance listens to the mesh while it lives. The mesh outlives it, so the reset below has
  // to take the listener off again.
  ASSERT_EQ(mesh->GetListeners().size(), 1u);
  Populate(*instance);
  Step(*instance, 10);
  EXPECT_EQ(instance->GetCombat()->GetPlayers().size(), 5u);
  instance.reset();
  EXPECT_TRUE(mesh->GetListeners().empty());
  // The crowd takes new agents again where the old ones stood.
  CNavMoveEntity* entity = crowd->CreateEntity(0, CMatVector3(40, 0, 20));
  ASSERT_NE(entity, nullptr);
  entity->Release();
}

TEST_F(LevelInstanceTest, the_start_sets_up_the_level_objects_and_the_groups_once) {
  auto instance = Start();
  ASSERT_NE(instance, nullptr);
  std::vector<CCombatItem*> doors;
  instance->GetCombat()->GetCombatItemsOfKindExact(doors, CCombatItem::kKindDoor);
  EXPECT_EQ(doors.size(), 1u);
  // `Start` has already set the level up, so the call below is the second one and must add no
  // items.
  const size_t items = instance->GetCombat()->GetCombatItems().size();
  instance->SetUpLevel();
  EXPECT_EQ(instance->GetCombat()->GetCombatItems().size(), items);
}

// Shots draw their directions from a generator of their own, so that a shot
// more or less leaves the combat's draws as they were.
TEST_F(LevelInstanceTest, shots_draw_from_the_shot_generator_not_the_combats) {
  CLevelEnvironment environment = Environment();
  CBaseRandom shots(17);
  // `Environment()` leaves this generator unset. The checks below compare addresses, which shows
  // whose generator is used without drawing from it.
  environment.shotRandom = &shots;
  std::string error;
  auto instance = CSystemLevelInstance::Create(environment, error);
  ASSERT_NE(instance, nullptr) << error;
  const CCombatServices* services = GetCombatServices(instance->GetCombat());
  ASSERT_NE(services, nullptr);
  EXPECT_EQ(&GetShotRandom(*services), &shots);
  EXPECT_NE(&GetShotRandom(*services), &instance->GetCombat()->GetRandom());
}

// A soldier that sees a mercenary in the open, within its weapon's reach,
// has it as a target with a positive hit value (it fires at it directly);
// the fallback is for targets it cannot see.
TEST_F(LevelInstanceTest, a_target_in_plain_sight_is_fired_at_directly) {
  auto instance = Start();
  ASSERT_NE(instance, nullptr);
  Populate(*instance);
  const int32_t soldierId = instance->FindCharacterId("Hill Gunner");
  const int32_t mercenaryId = instance->FindCharacterId("Brann Tolle");
  auto& soldier = dynamic_cast<CTacticalCharacter&>(*instance->GetCombat()->GetPlayerById(soldierId));
  const CPlayer& mercenary = *instance->GetCombat()->GetPlayerById(mercenaryId);
  Step(*instance, 2);
  // The soldier stands at (85, 40) and the mercenary at (40, 20), about 49 apart, with the ray
  // wall at z = 61 off to the side. A blocked view would make the choice below meaningless, so it
  // is checked first.
  ASSERT_GT(instance->TestLineOfSight(soldier, mercenaryId), 0.99f);
  auto& control = static_cast<CPlayerControlAI&>(*instance->GetArmy().GetController().GetControl(soldierId));
  // The order matters: the sensor notes the sighting, `Absorb` carries it into the knowledge, and
  // the target choice reads the knowledge.
  soldier.GetPerceptionSensor().NoticeCharacter(0, mercenary);
  control.GetKnowledge().Absorb(*instance->GetCombat());
  const CAITargetChoice choice =
      instance->ChooseBestTarget(soldier, control.GetKnowledge(), soldier.MakePose(), 0.0f, true);
  ASSERT_NE(choice.Record, nullptr);
  EXPECT_EQ(choice.PoseId, mercenaryId);
  EXPECT_GT(choice.HitValue, 0.0f);
  EXPECT_FALSE(choice.Indirect);
  EXPECT_GT(choice.TargetValue, 0.0f);
}

TEST_F(LevelInstanceTest, the_level_state_survives_a_round_trip_byte_for_byte) {
  std::vector<uint8_t> saved;
  {
    auto instance = Start();
    ASSERT_NE(instance, nullptr);
    Populate(*instance);
    Step(*instance, 90);
    std::vector<CCombatItem*> doors;
    instance->GetCombat()->GetCombatItemsOfKindExact(doors, CCombatItem::kKindDoor);
    doors[0]->SetState(CCombatItem::kStateOpen, -1);
    // Knowledge and queued orders to carry: every soldier notices a
    // mercenary, and one has a walk queued.
    const int32_t mercenary = instance->FindCharacterId("Brann Tolle");
    const CPlayer& seen = *instance->GetCombat()->GetPlayerById(mercenary);
    for (const auto& [id, control] : instance->GetArmy().GetController().GetControls()) {
      auto& ai = static_cast<CPlayerControlAI&>(*control);
      ai.GetCharacter().GetPerceptionSensor().NoticeCharacter(1, seen);
      ai.GetKnowledge().Absorb(*instance->GetCombat());
    }
    CPlayerCommand walk = CPlayerCommand::MakeGoto(CMatVector3(60, 0, 30), 1, 1.5f);
    ASSERT_TRUE(instance->GetControls().GetControl(instance->FindCharacterId("Hill Veteran"))->QueueCommand(walk));
    saved = Save(*instance);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved, Save(*instance)) << "saving changes nothing";
    // Looks for the four letters at each byte offset without parsing the records, so it counts
    // tags at whatever depth they are nested.
    const auto count = [&saved](const char* tag) {
      int32_t found = 0;
      for (size_t at = 0; at + 4 <= saved.size(); ++at) {
        found += std::equal(tag, tag + 4, saved.begin() + static_cast<std::ptrdiff_t>(at)) ? 1 : 0;
      }
      return found;
    };
    EXPECT_EQ(count("plnk"), 3) << "each soldier knows the mercenary it noticed";
    EXPECT_GE(count("dmcp"), 4) << "current and queued commands";
  }
  // This instance has set up its own level objects, with the door as the level has it. The load
  // must end with the saved objects in their place.
  auto loaded = Start();
  ASSERT_NE(loaded, nullptr);
  std::string error;
  ASSERT_TRUE(LoadSaved(*loaded, saved, saved.size(), error)) << error;
  EXPECT_EQ(loaded->GetCombat()->GetPlayers().size(), 5u);
  EXPECT_EQ(loaded->GetControls().GetLocalControls().size(), 2u);
  EXPECT_EQ(loaded->GetArmy().GetController().GetControls().size(), 3u);
  std::vector<CCombatItem*> doors;
  loaded->GetCombat()->GetCombatItemsOfKindExact(doors, CCombatItem::kKindDoor);
  EXPECT_EQ(doors[0]->GetState(), CCombatItem::kStateOpen) << "open at once, as saved";
  std::vector<uint8_t> again = Save(*loaded);
  ASSERT_EQ(again.size(), saved.size());
  // One record for each of the five characters. Another count would mean that the gaits were not
  // patched where the comparison below needs it.
  EXPECT_EQ(level_instance_test::CopyGaits(saved, again), 5);
  // Finds the offset of the first difference, which tells more on a failure than two long byte
  // vectors.
  size_t first = 0;
  while (first < again.size() && first < saved.size() && again[first] == saved[first]) ++first;
  EXPECT_EQ(first, saved.size()) << "first difference at byte " << first << " of " << saved.size() << " / "
                                 << again.size();
  EXPECT_EQ(again, saved);
}

TEST_F(LevelInstanceTest, a_loaded_fight_keeps_the_ids_of_its_level_items_and_counts_on_from_the_saved_next) {
  // An id taken between the level's items and a heap dropped later: the
  // rebuilding makes the heap before anything takes that id.
  struct CItem {
    int32_t id;
    int32_t kind;
    CMatVector3 position;
  };
  // Copies plain values, because the first combat is gone by the time the two lists are compared.
  const auto listItems = [](const CCombat& combat) {
    std::vector<CItem> items;
    for (const auto& [id, item] : combat.GetCombatItems()) items.push_back({id, item->GetKind(), item->GetPosition()});
    return items;
  };
  std::vector<CItemSlot> slots(1);
  slots[0].SetFromCatalogue(campaign.catalogue, tactical_fixtures::kRifle, 1);
  std::vector<uint8_t> saved;
  std::vector<CItem> before;
  int32_t nextAfterSave = -1;
  {
    auto instance = Start();
    ASSERT_NE(instance, nullptr);
    CCombat& combat = *instance->GetCombat();
    // Leaves a gap in the ids. Three items numbered from 0 without one would end at 2, but the
    // heap gets 3, so a load that simply counted items again would be noticed.
    combat.TakeNextItemId();
    combat.DropItems(false, false, CMatVector3(40, 0, 20), slots);
    CWorldMapSetting* setting = campaign.world->GetMap().GetSettingForLevel("Dry_Hills");
    ASSERT_NE(setting, nullptr);
    // The setting belongs to the world, which outlives this instance, so the second instance finds
    // the stored state there.
    instance->StoreLevelState(*setting);
    saved = Save(*instance);
    before = listItems(combat);
    // Dropped after the save and after the listing, only to learn which id follows when the fight
    // goes on unsaved.
    combat.DropItems(false, false, CMatVector3(150, 0, 20), slots);
    nextAfterSave = combat.GetNextItemId();
  }
  ASSERT_EQ(before.size(), 3u) << "the door, the container and the heap";
  EXPECT_EQ(before.back().id, 3);
  // The level is not set up here, so its door and container have to come back through the load.
  auto loaded = Start(nullptr, false);
  ASSERT_NE(loaded, nullptr);
  std::string error;
  ASSERT_TRUE(LoadSaved(*loaded, saved, saved.size(), error)) << error;
  const std::vector<CItem> after = listItems(*loaded->GetCombat());
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].id, before[i].id) << i;
    EXPECT_EQ(after[i].kind, before[i].kind) << i;
    EXPECT_LT((after[i].position - before[i].position).Length(), 1.0f) << i;
  }
  loaded->GetCombat()->DropItems(false, false, CMatVector3(150, 0, 20), slots);
  EXPECT_EQ(loaded->GetCombat()->GetNextItemId(), nextAfterSave) << "the next item takes the id it took unsaved";
}

TEST_F(LevelInstanceTest, a_loaded_fight_takes_its_vehicles_from_the_save_and_places_nothing) {
  std::vector<uint8_t> saved;
  {
    auto instance = Start();
    ASSERT_NE(instance, nullptr);
    // Even with no parties this makes the vehicle for the target dummy, object 6 of the level. The
    // loading instance below does not call it.
    instance->PlaceGroups({});
    ASSERT_EQ(instance->GetCombat()->GetVehicles().size(), 1u);
    EXPECT_NE(instance->GetCombat()->GetVehicleById(6), nullptr) << "a dummy keeps its object's id";
    saved = Save(*instance);
  }
  auto loaded = Start();
  ASSERT_NE(loaded, nullptr);
  std::string error;
  ASSERT_TRUE(LoadSaved(*loaded, saved, saved.size(), error)) << error;
  EXPECT_EQ(loaded->GetCombat()->GetVehicles().size(), 1u);
  EXPECT_NE(loaded->GetCombat()->GetVehicleById(6), nullptr);
  EXPECT_TRUE(loaded->GetCombat()->GetPlayers().empty());
  // No characters were made, so there are no gaits to copy over before comparing.
  EXPECT_EQ(Save(*loaded), saved);
}

TEST_F(LevelInstanceTest, a_damaged_level_state_is_refused_with_a_reason) {
  std::vector<uint8_t> saved;
  {
    auto instance = Start();
    ASSERT_NE(instance, nullptr);
    Populate(*instance);
    Step(*instance, 20);
    saved = Save(*instance);
  }
  ASSERT_FALSE(saved.empty());
  // Cuts run from one byte short down in steps of 37. Stopping above 40 keeps the unsigned `cut`
  // from wrapping, since the smallest value reduced is 41.
  for (size_t cut = saved.size() - 1; cut > 40; cut -= 37) {
    // Each cut gets a fresh instance, so whatever a refused load leaves half built cannot affect
    // the next.
    auto loaded = Start();
    ASSERT_NE(loaded, nullptr);
    std::string error;
    EXPECT_FALSE(LoadSaved(*loaded, saved, cut, error)) << cut;
    EXPECT_FALSE(error.empty()) << cut;
  }
}

TEST_F(LevelInstanceTest, a_loaded_fight_continues) {
  std::vector<uint8_t> saved;
  {
    auto instance = Start();
    ASSERT_NE(instance, nullptr);
    Populate(*instance);
    Step(*instance, 60);
    saved = Save(*instance);
  }
  auto loaded = Start();
  ASSERT_NE(loaded, nullptr);
  std::string error;
  ASSERT_TRUE(LoadSaved(*loaded, saved, saved.size(), error)) << error;
  Step(*loaded, 240);
  for (const auto& [id, player] : loaded->GetCombat()->GetPlayers()) {
    const CMatVector3 at = player->GetPosition();
    // Asks only for finite coordinates, since the fight may take any course in these 240 frames.
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << id;
  }
  EXPECT_FALSE(Save(*loaded).empty());
}

}  // namespace
