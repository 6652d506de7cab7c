/*
 * Checks how CContainer places, stacks, counts, saves and reloads items against a small catalogue
 * of three items. The tests build numbered entries with SetSlot, change them through calls such as
 * AddItem, RemoveSlot, TakeSlot or Compact, then compare the Amounts snapshot and the slot mark.
 * An entry can exist and still be empty; that state decides where new items go, but it is left out
 * of saved data. The saving tests go through Saved, so layout and round trips can be compared byte
 * by byte.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/item_container.h"
#include "tests/rules/campaign/catalogue_fixture.h"

namespace item_container_test {

using namespace Logic::KS;
namespace Fixture = CatalogueFixture;

constexpr int16_t kRifle = 1;
constexpr int16_t kRounds = 2;  // stack size 50
constexpr int16_t kGem = 3;     // stack size 5

CItemSlot Rifle() {
  CItemSlot slot;
  slot.itemIndex = kRifle;
  slot.amount = 1;
  slot.condition = 90;
  return slot;
}

// Condition and uses stay at the defaults of CItemSlot, which the saved-bytes test below expects
// to be zero.
CItemSlot Units(int16_t index, int16_t amount) {
  CItemSlot slot;
  slot.itemIndex = index;
  slot.amount = amount;
  return slot;
}

// The bytes are copied out because the stream is local, and only up to GetPosition(), the end of
// what was written. A failed save is reported with EXPECT_TRUE because ASSERT_TRUE cannot be used
// in a function that returns a value.
std::vector<uint8_t> Saved(CContainer& container) {
  CBaseMemoryStreamOut out;
  EXPECT_TRUE(container.Save(out));
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// Slot number -> amount, for occupied and empty entries alike (-1 for empty).
std::map<int32_t, int32_t> Amounts(const CContainer& container) {
  std::map<int32_t, int32_t> amounts;
  for (const auto& [number, slot] : container.GetSlots()) amounts[number] = slot.IsOccupied() ? slot.amount : -1;
  return amounts;
}

// GoogleTest builds a new fixture for each test, so each starts with a catalogue holding just
// these three items. The stack size of 50 for rounds comes from a box size of 10 times five, while
// the gem's 5 is given directly.
class ItemContainer : public ::testing::Test {
 protected:
  ItemContainer() {
    Fixture::Register(catalogue, Fixture::Weapon(kRifle, 500, 90));
    Fixture::Register(catalogue, Fixture::Ammunition(kRounds, 60, 10));
    Fixture::Register(catalogue, Fixture::Collectible(kGem, 90, 5));
  }
  CCatalogue catalogue;
};

TEST_F(ItemContainer, access_value_comes_from_the_kind) {
  const int32_t expected[] = {1, 2, 0, 0};
  for (int32_t kind = 0; kind < 4; ++kind) EXPECT_EQ(CContainer(kind, catalogue).GetAccessValue(), expected[kind]);
}

TEST_F(ItemContainer, stackable_units_fill_existing_stacks_before_taking_a_new_entry) {
  // 40 rounds in slot 2 plus 30: slot 2 fills to 50, the other 20 go to the
  // first empty entry, or else to the first free number.
  CContainer withEmptyEntry(2, catalogue);
  withEmptyEntry.SetSlot(0, Rifle());
  withEmptyEntry.SetSlot(1, CItemSlot());
  withEmptyEntry.SetSlot(2, Units(kRounds, 40));
  ASSERT_TRUE(withEmptyEntry.AddItem(Units(kRounds, 30)));
  EXPECT_EQ(Amounts(withEmptyEntry), (std::map<int32_t, int32_t>{{0, 1}, {1, 20}, {2, 50}}));

  CContainer withGap(2, catalogue);
  withGap.SetSlot(0, Rifle());
  withGap.SetSlot(2, Units(kRounds, 40));
  ASSERT_TRUE(withGap.AddItem(Units(kRounds, 30)));
  EXPECT_EQ(Amounts(withGap), (std::map<int32_t, int32_t>{{0, 1}, {1, 20}, {2, 50}}));
  // The new entry 1 lies below the mark, so the mark stays at 2.
  EXPECT_EQ(withGap.GetSlotMark(), 2);

  // Several partial stacks are filled in ascending number; the last takes
  // the rest without a new entry.
  CContainer gems(2, catalogue);
  // Slot 3 has room for one gem and takes it; the other two bring slot 6 from 2 to 4, still under
  // the stack size of 5.
  gems.SetSlot(3, Units(kGem, 4));
  gems.SetSlot(6, Units(kGem, 2));
  ASSERT_TRUE(gems.AddItem(Units(kGem, 3)));
  EXPECT_EQ(Amounts(gems), (std::map<int32_t, int32_t>{{3, 5}, {6, 4}}));
}

TEST_F(ItemContainer, other_items_take_the_first_empty_entry_or_the_smallest_free_number) {
  CContainer holes(2, catalogue);
  holes.SetSlot(0, Rifle());
  // Entry 1 exists but is empty, so the rifle lands there and number 2, which has no entry, stays
  // unused.
  holes.SetSlot(1, CItemSlot());
  holes.SetSlot(5, Rifle());
  ASSERT_TRUE(holes.AddItem(Rifle()));
  EXPECT_EQ(Amounts(holes), (std::map<int32_t, int32_t>{{0, 1}, {1, 1}, {5, 1}}));

  // With 0 to 2 occupied there is neither an empty entry nor a gap, so entry 3 is created and the
  // mark rises to it.
  CContainer full(2, catalogue);
  for (int32_t number = 0; number < 3; ++number) full.SetSlot(number, Rifle());
  ASSERT_TRUE(full.AddItem(Rifle()));
  EXPECT_NE(full.FindSlot(3), nullptr);
  EXPECT_EQ(full.GetSlotMark(), 3);
}

TEST_F(ItemContainer, nothing_is_added_for_an_empty_slot_or_an_unknown_item) {
  CContainer container(1, catalogue);
  EXPECT_FALSE(container.AddItem(CItemSlot()));
  EXPECT_FALSE(container.AddItem(Units(42, 1)));
  EXPECT_TRUE(container.GetSlots().empty());
  EXPECT_TRUE(container.IsEmpty());
}

TEST_F(ItemContainer, a_full_container_refuses_the_rest_and_keeps_its_stacks_unchanged) {
  CContainer container(2, catalogue);
  // The loop occupies 0 to kSlotNumberLimit - 1, so no free number is left. Slot 17 is then
  // overwritten with the one stack that still has room.
  for (int32_t number = 0; number < CContainer::kSlotNumberLimit; ++number) container.SetSlot(number, Rifle());
  container.SetSlot(17, Units(kRounds, 45));
  const std::map<int32_t, int32_t> before = Amounts(container);

  // Five rounds would fit into slot 17, the other 25 nowhere: all 30 stay
  // with the caller and slot 17 keeps its 45.
  EXPECT_FALSE(container.AddItem(Units(kRounds, 30)));
  EXPECT_FALSE(container.AddItem(Rifle()));
  EXPECT_EQ(Amounts(container), before);

  EXPECT_TRUE(container.AddItem(Units(kRounds, 5)));  // what fits still goes in
  EXPECT_EQ(container.FindSlot(17)->amount, 50);

  std::vector<CItemSlot> refused;
  // The constructor takes a list of items and reports those it could not place through the last
  // argument. Three rifles need three entries, as they do not merge.
  CContainer fromList(2, std::vector<CItemSlot>(3, Rifle()), catalogue, &refused);
  EXPECT_TRUE(refused.empty());
  EXPECT_EQ(fromList.GetSlots().size(), 3u);
}

TEST_F(ItemContainer, slot_mark_follows_set_remove_and_take) {
  CContainer container(2, catalogue);
  container.SetSlot(4, Rifle());
  container.SetSlot(9, Rifle());
  EXPECT_EQ(container.GetSlotMark(), 9);
  container.SetSlot(9, CItemSlot());  // an empty slot at the mark: recomputed
  EXPECT_EQ(container.GetSlotMark(), 4);
  container.SetSlot(2, Rifle());  // below the mark: unchanged
  EXPECT_EQ(container.GetSlotMark(), 4);

  CItemSlot taken;
  // There is no entry 7, so TakeSlot fails. Taking 4 hands over the rifle and erases its entry,
  // and the mark drops to 2, passing over the empty entry 9.
  EXPECT_FALSE(container.TakeSlot(7, taken));
  ASSERT_TRUE(container.TakeSlot(4, taken));
  EXPECT_EQ(taken, Rifle());
  EXPECT_EQ(container.GetSlotMark(), 2);
  EXPECT_EQ(container.FindSlot(4), nullptr);

  EXPECT_FALSE(container.RemoveSlot(4));
  EXPECT_TRUE(container.RemoveSlot(2));
  // A mark of 0 also stands for no occupied entry at all, so it cannot tell an empty container
  // from one where just entry 0 is filled. IsEmpty answers that.
  EXPECT_EQ(container.GetSlotMark(), 0);
  EXPECT_NE(container.FindSlot(9), nullptr);  // the empty entry stays
  EXPECT_EQ(container.GetItemRecord(9), nullptr);
  EXPECT_TRUE(container.IsEmpty());
}

TEST_F(ItemContainer, slot_mark_names_the_highest_occupied_entry_after_every_change_and_is_saved_so) {
  // Works out the expected mark independently of the container. The last occupied entry seen wins,
  // so this relies on GetSlots running in ascending number.
  const auto highest = [](const CContainer& container) {
    int32_t mark = 0;
    for (const auto& [number, slot] : container.GetSlots()) {
      if (slot.IsOccupied()) mark = number;
    }
    return mark;
  };
  CContainer container(2, catalogue);
  container.SetSlot(0, Rifle());
  container.SetSlot(5, CItemSlot());  // an empty entry above the mark
  container.SetSlot(8, CItemSlot());
  // The steps share one container and must run in this order, as later ones rely on the entries
  // left by earlier ones. The mark goes 5, 8, 8, 8, 5, 5: filling entry 8 raises it, and removing
  // that entry brings it back.
  const std::vector<std::function<bool()>> steps = {
      [&] { return container.AddItem(Rifle()); },             // fills entry 5
      [&] { return container.AddItem(Units(kRounds, 30)); },  // fills entry 8
      [&] { return container.AddItem(Units(kRounds, 40)); },  // tops up 8, the rest under 1
      [&] { return container.AddItem(Units(kGem, 2)); },      // under 2
      [&] { return container.RemoveSlot(8); },
      [&] { return container.AddItem(Units(kGem, 5)); },  // tops up 2, the rest under 3
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    ASSERT_TRUE(steps[i]()) << i;
    EXPECT_EQ(container.GetSlotMark(), highest(container)) << "after step " << i;
  }
  EXPECT_EQ(container.GetSlotMark(), 5);
  const std::vector<uint8_t> saved = Saved(container);
  ASSERT_GE(saved.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(saved.end() - 4, saved.end()), (std::vector<uint8_t>{5, 0, 0, 0}));
}

TEST_F(ItemContainer, compact_renumbers_occupied_entries_and_drops_empty_ones) {
  CContainer container(2, catalogue);
  container.SetSlot(2, Rifle());
  container.SetSlot(7, CItemSlot());
  container.SetSlot(9, Units(kRounds, 12));
  container.Compact();
  EXPECT_EQ(Amounts(container), (std::map<int32_t, int32_t>{{0, 1}, {1, 12}}));
  // Entries 2 and 9 have become 0 and 1 in their old order. The mark expected here is 2, one above
  // the highest number in use, unlike the mark after SetSlot or AddItem.
  EXPECT_EQ(container.GetSlotMark(), 2);
  EXPECT_EQ(container.GetItemRecord(1), catalogue.GetItem(kRounds));
}

TEST_F(ItemContainer, assignment_copies_contents_and_kind_but_keeps_the_catalogue) {
  CCatalogue other;
  CContainer source(0, catalogue);
  source.SetSlot(3, Rifle());
  // Kind 0 starts with access value 1, so finding 7 in the target shows that the value itself is
  // copied and not worked out again from the kind.
  source.SetAccessValue(7);
  CContainer target(2, other);
  target = source;
  EXPECT_EQ(target.GetKind(), 0);
  EXPECT_EQ(target.GetAccessValue(), 7);
  EXPECT_EQ(target.GetSlotMark(), 3);
  EXPECT_EQ(target.GetItemRecord(3), nullptr);  // the rifle is unknown to its own catalogue
}

TEST_F(ItemContainer, saves_only_occupied_entries_and_reads_back_byte_identically) {
  CContainer container(2, catalogue);
  container.SetSlot(0, Rifle());
  container.SetSlot(4, CItemSlot());
  container.SetSlot(6, Units(kRounds, 33));
  const std::vector<uint8_t> first = Saved(container);
  // The header is a four-byte tag and a 16-bit version. After the 32-bit count come 12 bytes per
  // entry: its number in four, then item index, amount, uses and condition in two each. Numbers
  // are little-endian. The last row holds entry 0, entry 6 and the mark.
  const std::vector<uint8_t> expected = {
      't', 'n', 'o', 'c', 1, 0,  // header
      2,   0,   0,   0,          // two occupied entries
      0,   0,   0,   0,   1, 0, 1, 0, 0, 0, 90, 0, 6, 0, 0, 0, 2, 0, 33, 0, 0, 0, 0, 0, 6, 0, 0, 0,  // slot mark
  };
  EXPECT_EQ(first, expected);

  CBaseMemoryStreamIn in(first.data(), static_cast<uint32_t>(first.size()), false, false);
  // The loading container has another kind than the saved one. The kind is not among the bytes, so
  // saving again still gives the same record.
  CContainer loaded(1, catalogue);
  ASSERT_TRUE(loaded.Load(in));
  EXPECT_EQ(Amounts(loaded), (std::map<int32_t, int32_t>{{0, 1}, {6, 33}}));
  EXPECT_EQ(loaded.GetSlotMark(), 6);
  EXPECT_EQ(Saved(loaded), first);
}

TEST_F(ItemContainer, a_corrupt_record_is_refused_and_leaves_the_container_as_it_was) {
  // A well-formed body: one rifle under number 3, followed by the mark 3.
  const std::vector<uint8_t> body = {1, 0, 0, 0, 3, 0, 0, 0, 1, 0, 1, 0, 0, 0, 90, 0, 3, 0, 0, 0};
  auto record = [](uint16_t version, std::vector<uint8_t> tail) {
    std::vector<uint8_t> bytes = {'t', 'n', 'o', 'c', static_cast<uint8_t>(version), 0};
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
  };
  std::vector<uint8_t> duplicate = {2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 1, 0, 0, 0, 90, 0,
                                    3, 0, 0, 0, 2, 0, 5, 0, 0, 0, 0, 0, 3, 0, 0,  0};
  // The body cut short loses just the last byte of the mark, when the count and the entry can
  // already be read. Load must therefore leave the container's own entries alone until the whole
  // record has been accepted.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"an unknown version", record(2, body)},
      {"a body cut short", record(1, std::vector<uint8_t>(body.begin(), body.end() - 1))},
      {"a count beyond the data", record(1, {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0})},
      {"two entries under one number", record(1, duplicate)},
      {"another record's tag", {'d', 'l', 'r', 'w', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    CContainer container(2, catalogue);
    // Number 8 occurs in none of the records, so a partly applied load would show up in the
    // amounts or the mark.
    container.SetSlot(8, Units(kGem, 2));
    CBaseMemoryStreamIn in(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), false, false);
    EXPECT_FALSE(container.Load(in)) << c.what;
    EXPECT_EQ(Amounts(container), (std::map<int32_t, int32_t>{{8, 2}})) << c.what;
    EXPECT_EQ(container.GetSlotMark(), 8) << c.what;
  }
}

}  // namespace item_container_test
