/*
 * Checks slot handling at two levels: CDspSlotTable on its own with plain ints, then the handle
 * table and the material callback list of CDspMain. The direct tests fix the index rules, lowest
 * free slot first and -1 when full, and the handle test expects the same behaviour through
 * AllocateHandle and ReleaseHandle. The CDspMain tests need a live instance, which comes from the
 * RecorderDisplay base.
 */
#include <gtest/gtest.h>

#include <vector>

#include "code_shared/display/slot_table.h"
#include "recorder_display.h"

namespace {

TEST(SlotTable, add_takes_the_lowest_free_index_and_remove_ignores_free_or_out_of_range_entries) {
  CDspSlotTable<int> table(4);
  EXPECT_EQ(table.Add(10), 0);
  EXPECT_EQ(table.Add(11), 1);
  EXPECT_EQ(table.Add(12), 2);
  table.Remove(1);
  table.Remove(1);
  table.Remove(3);
  table.Remove(-1);
  // GetCapacity() is 4 here, one past the last index, so this probes the upper bound as -1 probes
  // the lower.
  table.Remove(table.GetCapacity());
  EXPECT_EQ(table.GetUsedCount(), 2);
  EXPECT_EQ(table.Add(13), 1);
  EXPECT_EQ(table.Add(14), 3);
  EXPECT_EQ(table.Add(15), -1);
  table.Remove(3);
  EXPECT_EQ(table.GetHighestUsed(), 2);
  table.Remove(0);
  table.Remove(1);
  table.Remove(2);
  // An empty table reports 0 as well, so only GetUsedCount tells it from one with slot 0 in use.
  EXPECT_EQ(table.GetHighestUsed(), 0);
  EXPECT_EQ(table.GetUsedCount(), 0);
  EXPECT_EQ(table.Get(0), nullptr);
  EXPECT_EQ(table.Add(16), 0);
}

TEST(SlotTable, a_walk_survives_entries_removing_themselves) {
  CDspSlotTable<int> table(8);
  for (int i = 0; i < 6; ++i) table.Add(i * 10);
  table.Remove(2);
  std::vector<int> seen;
  // Next takes no index, so the table itself holds the position, and removing the current entry
  // must leave it intact. Slot 2 was emptied beforehand, hence no 20 in the result.
  for (int32_t i = table.First(); i >= 0; i = table.Next()) {
    seen.push_back(*table.Get(i));
    table.Remove(i);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 10, 30, 40, 50}));
  EXPECT_EQ(table.GetUsedCount(), 0);
}

class HandleTable : public dsp_test::RecorderDisplay {};

class Dummy final : public CDspHandleObject {
 public:
  void Destroy() override {}
  void OnDeviceReset() override {}
};

TEST_F(HandleTable, holds_200_objects_and_reuses_a_released_index) {
  Dummy dummy;
  // Starts at a value that is neither an index nor the -1 of a failure.
  int32_t index = -2;
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(CDspMain::Instance->AllocateHandle(&dummy, index));
  EXPECT_EQ(index, 199);
  EXPECT_FALSE(CDspMain::Instance->AllocateHandle(&dummy, index));
  EXPECT_EQ(index, -1);
  CDspMain::Instance->ReleaseHandle(5);
  ASSERT_TRUE(CDspMain::Instance->AllocateHandle(&dummy, index));
  EXPECT_EQ(index, 5);
  // Dummy never gives its handle back: the teardown must still end.
  DestroyDspMain();
  ASSERT_TRUE(CreateDspMain(0, nullptr, nullptr, false));
}

TEST_F(HandleTable, material_callbacks_keep_insertion_order_without_duplicates) {
  // Made-up addresses: the list may compare and store them but must not call through them.
  auto* a = reinterpret_cast<CDspMaterialCallbacks*>(0x10);
  auto* b = reinterpret_cast<CDspMaterialCallbacks*>(0x20);
  auto* c = reinterpret_cast<CDspMaterialCallbacks*>(0x30);
  CDspMain::Instance->AddMaterialCallbacks(a);
  CDspMain::Instance->AddMaterialCallbacks(b);
  CDspMain::Instance->AddMaterialCallbacks(a);
  CDspMain::Instance->RemoveMaterialCallbacks(c);
  EXPECT_EQ(CDspMain::Instance->GetMaterialCallbacks(), (std::vector<CDspMaterialCallbacks*>{a, b}));
  CDspMain::Instance->RemoveMaterialCallbacks(a);
  EXPECT_EQ(CDspMain::Instance->GetMaterialCallbacks(), (std::vector<CDspMaterialCallbacks*>{b}));
}

}  // namespace
