// The looting screen over the demo's templates and a campaign: taking items
// and money by right-click and by drag, putting items back, paging, and the
// commit on closing, with no item or money made or lost on the way.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>

#include "client/interface/desktop.h"
#include "client/interface/inventory_panel.h"
#include "client/interface/looting.h"
#include "rules/campaign/item_container.h"
#include "rules/campaign/item_units.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "tests/client/interface/item_screens_fixture.h"

namespace looting_test {

using namespace item_screens_test;

// Sets up the looting overlay between one campaign character and a crate the test owns, and drives
// it with slot messages and drags. While the overlay is open, moves change its working inventory
// and working container; the character's inventory and the crate receive the result on closing,
// but taken money reaches the balance at once. A test therefore fills both stores first, then
// calls Open, acts, closes the overlay and compares the stores.
class LootingTest : public ItemScreensTest {
 protected:
  void SetUp() override {
    ItemScreensTest::SetUp();
    m_desktop = &MakeScreens();
    m_player = World()->FindCharacter("Brann Tolle");
    ASSERT_NE(m_player, nullptr);
    m_looting = dynamic_cast<CPlayerLooting*>(m_desktop->GetOverlay(CDesktop::kLooting));
    ASSERT_NE(m_looting, nullptr);
    m_crate = std::make_unique<Logic::KS::CContainer>(0, Catalogue());
  }
  // Must return void, because ASSERT_EQ leaves the function without a value.
  void Open() {
    m_desktop->OpenLooting(*m_player, *m_crate);
    ASSERT_EQ(m_desktop->GetOpenOverlayKind(), CDesktop::kLooting);
  }
  void ClickBag(int32_t position) { m_looting->OnMessage(1, CPlayerInventoryPanel::kSlotMessage, position); }
  // Both sides share one message; the extra bit marks the crate's side, so a position must stay
  // below that bit.
  void ClickCrate(int32_t position) {
    m_looting->OnMessage(1, CPlayerInventoryPanel::kSlotMessage, position | CPlayerInventoryPanel::kOtherSideBit);
  }
  CPlayerInventoryDragDropContainer& BagSlot(int32_t position) const {
    return *m_looting->GetPanel().GetBagSlots()[static_cast<size_t>(position)].second;
  }
  // The index counts windows on the screen, not crate places; the two agree only on the first
  // page.
  CPlayerInventoryDragDropContainer& CrateSlot(int32_t position) const {
    return *m_looting->GetContainerSlots().GetSlots()[static_cast<size_t>(position)].second;
  }
  // Pieces in both stores, money counted with the balance.
  int64_t Pieces() const {
    // Reads the committed stores, not the working copies, so it balances only while the overlay is
    // closed. After 150 money is taken in an open screen, the crate still holds it and the balance
    // has it too, which would count it twice.
    return Logic::KS::CountItemUnits(Catalogue(), m_player->GetInventory()) +
           Logic::KS::CountItemUnits(Catalogue(), *m_crate) + Balance();
  }

  CDesktop* m_desktop = nullptr;
  Logic::KS::CWorldCharacter* m_player = nullptr;
  CPlayerLooting* m_looting = nullptr;
  std::unique_ptr<Logic::KS::CContainer> m_crate;
};

}  // namespace looting_test

using looting_test::LootingTest;

TEST_F(LootingTest, money_is_taken_at_once_items_on_closing_and_the_crate_is_renumbered) {
  m_crate->SetSlot(2, Slot(item_screens_test::kMoney, 150));
  m_crate->SetSlot(5, Slot(item_screens_test::kHelmet, 1));
  m_crate->SetSlot(7, Slot(item_screens_test::kRounds, 20));
  m_crate->SetSlot(9, Slot(item_screens_test::kScope, 1));
  const int32_t balance = Balance();
  Open();
  EXPECT_EQ(m_looting->GetBalanceCounter().GetShown(), balance);
  ClickCrate(2);
  EXPECT_EQ(Balance(), balance + 150) << "money reaches the balance when it is taken";
  EXPECT_EQ(m_looting->GetWorkingContainer().GetItemRecord(2), nullptr);
  // The counter moves a tenth of the way a step.
  CUIControls controls{};
  // One step covers a tenth of the 150 outstanding, hence 15; a second OnMouse before the check
  // would move the counter further.
  m_looting->OnMouse(controls, 1.0f / 60.0f);
  EXPECT_EQ(m_looting->GetBalanceCounter().GetShown(), balance + 15);
  ClickCrate(5);
  ASSERT_TRUE(item_screens_test::Drag(CrateSlot(7), BagSlot(4)));
  EXPECT_EQ(m_looting->GetPanel().GetWorkingInventory().CountItem(item_screens_test::kHelmet), 1);
  EXPECT_EQ(m_looting->GetPanel().PeekBagSlot(4).amount, 20);
  EXPECT_EQ(m_player->GetInventory().CountItem(item_screens_test::kHelmet), 0) << "items change hands on closing";
  // Money, helmet, rounds and scope are all still in the real crate, though three of them have
  // left the working container.
  EXPECT_EQ(m_crate->GetSlots().size(), 4u);
  // Drops onto an occupied crate place are refused: the crate does not swap.
  m_looting->GetPanel().GetWorkingInventory().SetSlot(10, 6, Slot(item_screens_test::kFood, 3));
  // The food was put straight into the working inventory, so the windows must be refreshed before
  // it can be dragged from one.
  m_looting->RefreshSlots();
  EXPECT_FALSE(item_screens_test::Drag(BagSlot(6), CrateSlot(9)));
  // A right-click puts the food into the crate's first free place.
  ClickBag(6);
  EXPECT_FALSE(m_looting->GetPanel().PeekBagSlot(6).IsOccupied());
  m_desktop->CloseOverlay();
  EXPECT_EQ(m_player->GetInventory().CountItem(item_screens_test::kHelmet), 1);
  EXPECT_EQ(m_player->GetInventory().CountItem(item_screens_test::kRounds), 20);
  // The scope and the food are left, numbered 0 and 1.
  ASSERT_EQ(m_crate->GetSlots().size(), 2u);
  EXPECT_EQ(m_crate->GetSlots().begin()->first, 0);
  EXPECT_EQ(std::next(m_crate->GetSlots().begin())->first, 1);
  EXPECT_EQ(Logic::KS::CountItemUnits(Catalogue(), *m_crate), 1 + 3);
}

TEST_F(LootingTest, what_the_bag_cannot_take_whole_stays_in_the_crate) {
  // Every bag place is filled so that nothing can go to a free one; place 5 then changes from a
  // vest to the food stack.
  for (int32_t i = 0; i < Logic::KS::CWorldCharacterInventory::kBagSlotCount; ++i)
    m_player->GetInventory().SetSlot(10, i, Slot(i < 3 ? item_screens_test::kPistol : item_screens_test::kVest, 1));
  m_player->GetInventory().SetSlot(10, 5, Slot(item_screens_test::kFood, 8));
  m_crate->SetSlot(0, Slot(item_screens_test::kHelmet, 1));
  m_crate->SetSlot(1, Slot(item_screens_test::kFood, 4));  // two of them would not fit the stack of 8
  Open();
  ClickCrate(0);
  ClickCrate(1);
  EXPECT_EQ(m_looting->GetWorkingContainer().FindSlot(0)->itemIndex, item_screens_test::kHelmet);
  // A stack is not split: the bag keeps 8 and the crate 4, although part of the food would have
  // fitted.
  EXPECT_EQ(m_looting->GetWorkingContainer().FindSlot(1)->amount, 4);
  EXPECT_EQ(m_looting->GetPanel().PeekBagSlot(5).amount, 8);
}

TEST_F(LootingTest, the_crate_pages_by_its_slot_count_and_stays_within_its_pages) {
  Open();
  const int32_t windows = m_looting->GetContainerSlots().GetCount();
  ASSERT_EQ(windows, 18);
  // Closed again before filling, since an open screen works on its own copy of the crate.
  m_desktop->CloseOverlay();
  // slots / windows + 1 pages: a full first page shows an empty second one.
  for (int32_t i = 0; i < windows; ++i) m_crate->SetSlot(i, Slot(item_screens_test::kHelmet, 1));
  Open();
  // 18 / 18 + 1 gives 2, while 17 used places would give 1.
  EXPECT_EQ(m_looting->GetContainerSlots().GetScroller().GetPageCount(), 2);
  m_looting->OnMessage(0, CPageScroller::kPreviousPage, 0);
  EXPECT_EQ(m_looting->GetContainerSlots().GetScroller().GetPage(), 0);
  for (int32_t i = 0; i < 3; ++i) m_looting->OnMessage(0, CPageScroller::kNextPage, 0);
  EXPECT_EQ(m_looting->GetContainerSlots().GetScroller().GetPage(), 1);
  // Window 0 of the second page stands for crate place 18, the first one left empty.
  EXPECT_FALSE(m_looting->GetContainerSlots().GetSlots()[0].first->GetShownSlot().IsOccupied());
  m_looting->OnMessage(0, CPageScroller::kPreviousPage, 0);
  EXPECT_TRUE(m_looting->GetContainerSlots().GetSlots()[17].first->GetShownSlot().IsOccupied());
}

// Round 0 only opens and closes, round 1 takes by click, and round 2 also clicks the bag place of
// the same number after each take; rounds 1 and 2 then drag both ways.
TEST_F(LootingTest, no_looting_makes_or_loses_an_item_or_money_also_when_nothing_is_taken) {
  for (int32_t round = 0; round < 3; ++round) {
    m_crate = std::make_unique<Logic::KS::CContainer>(0, Catalogue());
    m_crate->SetSlot(0, Slot(item_screens_test::kMoney, 75));
    m_crate->SetSlot(3, Slot(item_screens_test::kRifle, 1));
    m_crate->SetSlot(4, Slot(item_screens_test::kRounds, 25));
    m_crate->SetSlot(8, Slot(item_screens_test::kFood, 9));
    // Place 20 lies beyond the 18 windows of the first page, so no click or drag here reaches the
    // vest, yet it must survive the commit.
    m_crate->SetSlot(20, Slot(item_screens_test::kVest, 1));
    m_player->GetInventory().SetSlot(10, 3, Slot(item_screens_test::kRounds, 10));
    m_player->GetInventory().SetSlot(10, 6, Slot(item_screens_test::kMoney, 40));
    // Counted anew each round and after the SetSlot calls, because the character keeps earlier
    // loot and those calls overwrite whatever lay in bag places 3 and 6.
    const int64_t pieces = Pieces();
    Open();
    if (round > 0) {
      for (int32_t i = 0; i < 18; ++i) {
        ClickCrate(i);
        if (round == 2) ClickBag(i);
      }
      for (int32_t a = 0; a < 18; a += 2)
        for (int32_t b = 0; b < 18; b += 3) {
          // The results are ignored, as a refused drop is a valid outcome; only the total matters.
          item_screens_test::Drag(BagSlot(a), CrateSlot(b));
          item_screens_test::Drag(CrateSlot(b), BagSlot(a));
        }
    }
    m_desktop->CloseOverlay();
    EXPECT_EQ(Pieces(), pieces) << "round " << round;
  }
}
