/*
 * Checks the record of a tactical map's doors, explosives spots, containers and mines, from text
 * values to saved bytes. Containers are prepared once by splitting amounts into stacks,
 * StoreLevelState later copies the state of a running fight into the record, and Save and Load
 * carry it as bytes. Lookups by number create a missing entry, which the tests use to fill a
 * record. Helpers build item slots and expected bytes, and the last two tests feed short texts to
 * the door and container readers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/script_parser.h"
#include "engine/logic/object.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/world_map_setting.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"

namespace world_map_setting_test {

using namespace Logic::KS;
using tactical_fixtures::CTacticalWorld;

std::vector<uint8_t> Save(CWorldMapSetting& setting) {
  CBaseMemoryStreamOut out;
  EXPECT_TRUE(setting.Save(out));
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

bool Load(CWorldMapSetting& setting, const std::vector<uint8_t>& bytes) {
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  return setting.Load(in);
}

// Takes condition before uses, while the saved record has them the other way round.
CItemSlot Slot(int16_t index, int16_t amount, int16_t condition = 0, int16_t uses = 0) {
  CItemSlot slot;
  slot.itemIndex = index;
  slot.amount = amount;
  slot.condition = condition;
  slot.usesLeft = uses;
  return slot;
}

// Appends little-endian values the way the record lays them out.
struct CBytes {
  std::vector<uint8_t> bytes;
  // Copies the value as it lies in memory, so the bytes are little-endian on a little-endian
  // machine. The width comes from T, which is why integer calls name their type. Returning the
  // object lets calls be chained in record order.
  template <class T>
  CBytes& Put(T value) {
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
    return *this;
  }
};

// Mixes filled entries with untouched ones: asking for door 3, spot 1 or container 4 is enough to
// create them with defaults. Numbers are added out of order so that saving cannot lean on the
// order of insertion.
CWorldMapSetting MakeFilledSetting() {
  CWorldMapSetting setting;
  setting.SetArea({1.5f, 2.0f, 30.0f, 40.0f});
  setting.GetDoorState(7) = {true, false, 5, 60};
  setting.GetDoorState(3);
  setting.GetSpotUsed(2) = true;
  setting.GetSpotUsed(1);
  CWorldMapSetting::CContainerState& chest = setting.GetContainerState(12345);
  chest.items = {Slot(1, 30, 100, 0), Slot(30, 1, 0, 5)};
  chest.state = 2;
  chest.known = true;
  setting.GetContainerState(4);
  setting.GetLooseContainers().push_back({CMatVector3(1, 2, 3), {Slot(50, 4)}, 4, true});
  setting.GetMines().push_back({CMatVector3(-4, 0.5f, 9), true, 2});
  setting.GetMines().push_back({CMatVector3(8, 0, 8), false, 6});
  return setting;
}

TEST(WorldMapSetting, BodyHasTheDocumentedLayout) {
  CWorldMapSetting setting;
  setting.GetDoorState(9) = {true, true, -1, 3};
  setting.GetSpotUsed(4) = true;
  setting.GetContainerState(2).items = {Slot(5, 7, 8, 9)};
  setting.GetMines().push_back({CMatVector3(1, 2, 3), true, 6});

  CBytes expected;
  // Four letters and a 16-bit version make a header of 6 bytes. The area follows as four floats,
  // here its default.
  expected.Put<uint8_t>('t').Put<uint8_t>('s').Put<uint8_t>('s').Put<uint8_t>('w').Put<uint16_t>(1);
  expected.Put(0.0f).Put(0.0f).Put(1.0f).Put(1.0f);
  // Each group starts with a 32-bit count. A door is its number, two flag bytes and two 32-bit
  // values.
  expected.Put<uint32_t>(1).Put<uint32_t>(9).Put<uint8_t>(1).Put<uint8_t>(1).Put<int32_t>(-1).Put<int32_t>(3);
  expected.Put<uint32_t>(1).Put<uint32_t>(4).Put<uint8_t>(1);
  // One container, number 2, with state 0, not known and one item.
  expected.Put<uint32_t>(1).Put<uint32_t>(2).Put<int32_t>(0).Put<uint8_t>(0).Put<uint32_t>(1);
  expected.Put<int16_t>(5).Put<int16_t>(7).Put<int16_t>(9).Put<int16_t>(8);  // uses before condition
  // No loose containers. An empty group still writes its count.
  expected.Put<uint32_t>(0);
  // A mine saves its side before its flag, the reverse of the order in the struct.
  expected.Put<uint32_t>(1).Put(1.0f).Put(2.0f).Put(3.0f).Put<int32_t>(6).Put<uint8_t>(1);
  EXPECT_EQ(Save(setting), expected.bytes);
}

TEST(WorldMapSetting, DoorsContainersAndMinesRoundTripByteForByte) {
  CWorldMapSetting setting = MakeFilledSetting();
  const std::vector<uint8_t> first = Save(setting);
  CWorldMapSetting loaded;
  ASSERT_TRUE(Load(loaded, first));
  // Loading marks the record as prepared. Otherwise the stored stacks would be split again as if
  // they were amounts from the text.
  EXPECT_TRUE(loaded.IsPrepared());
  EXPECT_EQ(Save(loaded), first);
  EXPECT_EQ(loaded.GetDoors(), setting.GetDoors());
  EXPECT_EQ(loaded.GetContainers(), setting.GetContainers());
  EXPECT_EQ(loaded.GetSpots(), setting.GetSpots());
  ASSERT_EQ(loaded.GetMines().size(), 2u);
  EXPECT_EQ(loaded.GetMines().front().side, 2);
  EXPECT_EQ(loaded.GetLooseContainers().front().items, std::vector<CItemSlot>{Slot(50, 4)});
  // A loaded record is not prepared a second time.
  EXPECT_FALSE(loaded.PrepareContainers(CCatalogue()));
}

TEST(WorldMapSetting, RefusedBodiesLeaveTheRecordAsItWas) {
  CWorldMapSetting source = MakeFilledSetting();
  const std::vector<uint8_t> good = Save(source);
  CWorldMapSetting target;
  // Gives the target content of its own, so that a failed load which clears it would be noticed.
  target.GetDoorState(99).open = true;
  const std::vector<uint8_t> before = Save(target);

  for (size_t cut = 0; cut < good.size(); ++cut) {
    const std::vector<uint8_t> shortened(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(Load(target, shortened)) << cut;
  }
  std::vector<uint8_t> huge = good;
  const uint32_t count = 0x10000000;
  // The door count follows the 6 header bytes and the 16 bytes of the area, at offset 22. The
  // record cannot hold that many doors, so the load must fail.
  std::memcpy(huge.data() + 6 + 16, &count, 4);  // the door count
  EXPECT_FALSE(Load(target, huge));
  std::vector<uint8_t> version = good;
  // Byte 4 is the low byte of the version, so this makes version 2.
  version[4] = 2;
  EXPECT_FALSE(Load(target, version));
  EXPECT_EQ(Save(target), before);
  // A successful load would have marked the target as prepared, so that mark must not be set by a
  // refused one either.
  EXPECT_FALSE(target.IsPrepared());
}

TEST(WorldMapSetting, PrepareSplitsWrittenAmountsIntoStacks) {
  CCatalogue catalogue;
  tactical_fixtures::FillSmallCatalogue(catalogue);
  CWorldMapSetting setting;
  CWorldMapSetting::CContainerState& box = setting.GetContainerState(3);
  box.state = 1;
  // Covers an amount above one stack, an item the catalogue lacks, items that take one per stack,
  // and amounts of zero and below.
  box.items = {Slot(tactical_fixtures::kFood, 7),  Slot(999, 4),
               Slot(tactical_fixtures::kRifle, 2), Slot(tactical_fixtures::kMedikit, 1),
               Slot(tactical_fixtures::kFood, 0),  Slot(tactical_fixtures::kAmmo9, -3)};
  ASSERT_TRUE(setting.PrepareContainers(catalogue));
  // Food stacks to 5, so 7 becomes 5 and 2. The two rifles are split and start at condition 100,
  // and the medikit gets its 5 uses. Item 999 and the amounts 0 and -3 disappear.
  const std::vector<CItemSlot> expected = {
      Slot(tactical_fixtures::kFood, 5), Slot(tactical_fixtures::kFood, 2), Slot(tactical_fixtures::kRifle, 1, 100),
      Slot(tactical_fixtures::kRifle, 1, 100), Slot(tactical_fixtures::kMedikit, 1, 0, 5)};
  EXPECT_EQ(setting.GetContainerState(3).items, expected);
  EXPECT_EQ(setting.GetContainerState(3).state, 1);
  // A second call reports false and changes nothing, so level starts can't split or refill the
  // items again.
  EXPECT_FALSE(setting.PrepareContainers(catalogue));
  EXPECT_EQ(setting.GetContainerState(3).items, expected);
}

// An explosives spot as the level state sees it: its number only.
class CNumberedSpot : public CCombatItem {
 public:
  CNumberedSpot(CCombat& combat, int32_t number)
      : CCombatItem(combat, CCombatItem::kKindExplosivesSpot, CMatVector3(), nullptr, 0.0f), m_number(number) {}
  int32_t GetNumber() const override { return m_number; }

 private:
  int32_t m_number;
};

TEST(WorldMapSetting, StoresTheRunningLevelsDoorsContainersSpotsAndMines) {
  CTacticalWorld world;
  CCombat& combat = *world.combat;
  CWorldMapSetting setting;
  // Both spots start as unused. Spot 2 is registered in the level below and spot 1 is not, which
  // is how the store tells a used one.
  setting.GetSpotUsed(1) = false;
  setting.GetSpotUsed(2) = false;
  setting.GetDoorState(8) = {false, false, 4, 70};
  setting.GetDoorState(11) = {true, true, -1, 5};  // no longer in the level
  // A leftover from an earlier store. Loose containers are replaced rather than added to, so it
  // must be gone afterwards.
  setting.GetLooseContainers().push_back({});

  auto& door = static_cast<CCombatItemDoor&>(
      combat.RegisterCombatItem(std::make_unique<CCombatItemDoor>(combat, CMatVector3(5, 0, 5), nullptr, 8, 4)));
  door.SetState(CCombatItem::kStateOpen);
  door.Update(1.0f);  // the leaves swing open
  door.SetLock(-1);
  // A door numbered 0 has no entry to be stored under, and the check on count(0) expects none to
  // be made.
  combat.RegisterCombatItem(std::make_unique<CCombatItemDoor>(combat, CMatVector3(6, 0, 5), nullptr, 0, 3));
  auto& chest = static_cast<CCombatItemContainer&>(combat.RegisterCombatItem(std::make_unique<CCombatItemContainer>(
      combat, CMatVector3(7, 0, 5), nullptr, 12345, 2,
      std::vector<CItemSlot>{Slot(tactical_fixtures::kRifle, 1, 80), Slot(tactical_fixtures::kFood, 2)})));
  chest.SetState(CCombatItem::kStateOpen);
  combat.RegisterCombatItem(std::make_unique<CNumberedSpot>(combat, 2));
  combat.RegisterCombatItem(
      std::make_unique<CCombatItem>(combat, 2, 7, CCombatItem::kKindMine, 0.5f, CMatVector3(9, 0, 9), 1.0f, nullptr));
  // A mine dropped as an item is a loose container, not a laid mine, so the mine list must still
  // end with one entry. The grenade added next belongs in neither list.
  world.combat->DropItems(true, true, CMatVector3(50, 0, 50), {Slot(tactical_fixtures::kMine, 1)});
  world.AddItem(CCombatItem::kKindGrenade, CMatVector3(1, 1, 1));
  world.knowledge->known.push_back(door.GetId());

  setting.StoreLevelState(combat);

  // Open state and lock come from the level, while 70 is kept from the record. Door 11 has no
  // counterpart in the level and keeps its old state.
  EXPECT_EQ(setting.GetDoors().at(8), (CWorldMapSetting::CDoorState{true, true, -1, 70}));
  EXPECT_EQ(setting.GetDoors().at(11), (CWorldMapSetting::CDoorState{true, true, -1, 5}));
  EXPECT_EQ(setting.GetDoors().count(0), 0u);
  EXPECT_EQ(setting.GetSpots(), (std::map<int32_t, bool>{{1, true}, {2, false}}));
  const CWorldMapSetting::CContainerState& stored = setting.GetContainers().at(12345);
  EXPECT_EQ(stored.state, CCombatItem::kStateOpen);
  // The chest was not put on the knowledge list, so it stays unknown. The dropped items below are
  // stored as known without being on it.
  EXPECT_FALSE(stored.known);
  EXPECT_EQ(stored.items,
            (std::vector<CItemSlot>{Slot(tactical_fixtures::kRifle, 1, 80), Slot(tactical_fixtures::kFood, 2)}));
  ASSERT_EQ(setting.GetLooseContainers().size(), 1u);
  EXPECT_EQ(setting.GetLooseContainers().front().state, CCombatItem::kStateActive);
  EXPECT_TRUE(setting.GetLooseContainers().front().known);
  EXPECT_EQ(setting.GetLooseContainers().front().position, CMatVector3(50, 0, 50));
  ASSERT_EQ(setting.GetMines().size(), 1u);
  EXPECT_EQ(setting.GetMines().front().side, 2);
  EXPECT_EQ(setting.GetMines().front().position, CMatVector3(9, 0, 9));

  // What was stored survives a save and load unchanged.
  const std::vector<uint8_t> bytes = Save(setting);
  CWorldMapSetting loaded;
  ASSERT_TRUE(Load(loaded, bytes));
  EXPECT_EQ(Save(loaded), bytes);
}

}  // namespace world_map_setting_test

namespace world_map_setting_test {

TEST(WorldMapSettingText, DoorBlocksApplyUpToThreeValues) {
  struct CCase {
    const char* text;
    CWorldMapSetting::CDoorState expected;
  };
  // A first value other than 0 sets the second flag and forces the third field to -1, so the 5 in
  // "1 5 7" is lost. Missing values leave -1, a line break does not end the block, and a fourth
  // value is ignored. In "0 x 9" both values from the word onward become 0.
  const std::vector<CCase> cases = {
      {"1 5 7", {false, true, -1, 7}},     {"0 5 7", {false, false, 5, 7}}, {"0", {false, false, -1, -1}},
      {"0 \n 12", {false, false, 12, -1}}, {"", {false, false, -1, -1}},    {"0 x 9", {false, false, 0, 0}},
      {"-1 3 4 99", {false, true, -1, 4}},
  };
  for (const CCase& test : cases) {
    CUtlScriptParser parser(test.text);
    CWorldMapSetting::CDoorState door;
    CWorldMapSetting::ReadDoorValues(parser, door);
    EXPECT_EQ(door, test.expected) << test.text;
  }
}

TEST(WorldMapSettingText, ContainerBlocksListItemsAndAmounts) {
  struct CCase {
    const char* text;
    std::vector<CItemSlot> slots;
    bool ok;
  };
  // An item may be followed by an amount, 1 if absent, and a comma or line break ends the pair, so
  // "12, 3" is two items. A third number fails the block and leaves no slots. A comma after a line
  // break adds item 0, and a word ends reading early but still succeeds, losing the 8. Numbers
  // keep 16 bits: 70000 becomes 4464.
  const std::vector<CCase> cases = {
      {"12 3,\n14\n15 2", {Slot(12, 3), Slot(14, 1), Slot(15, 2)}, true},
      {"12, 3", {Slot(12, 1), Slot(3, 1)}, true},
      {"12 3 4\n15", {}, false},
      {"7 2\n,9", {Slot(7, 2), Slot(0, 1), Slot(9, 1)}, true},
      {"7\nrifle 2\n8", {Slot(7, 1)}, true},
      {"70000 2", {Slot(4464, 2)}, true},
      {"", {}, true},
  };
  for (const CCase& test : cases) {
    CUtlScriptParser parser(test.text);
    std::vector<CItemSlot> slots;
    EXPECT_EQ(CWorldMapSetting::ReadContainerItems(parser, slots), test.ok) << test.text;
    EXPECT_EQ(slots, test.slots) << test.text;
  }
}

}  // namespace world_map_setting_test
