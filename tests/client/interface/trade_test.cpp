// The trade screen over the demo's templates and a campaign: buying and
// selling by right-click and by drag, the pending sum and its refusals, the
// settlement on closing, and no item or money made or lost on the way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "client/interface/desktop.h"
#include "client/interface/inventory_panel.h"
#include "client/interface/looting.h"
#include "client/interface/trade.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_container.h"
#include "rules/campaign/item_units.h"
#include "rules/campaign/trader.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "tests/client/interface/item_screens_fixture.h"

namespace trade_test {

using namespace item_screens_test;

// Bag positions of the panel's slot list are the bag places of the template.
constexpr int32_t kBagWeaponPlace = 0;
constexpr int32_t kBagPlace = 3;

class TradeTest : public ItemScreensTest {
 protected:
  void SetUp() override {
    ItemScreensTest::SetUp();
    // Whole prices for whole items: the screen's sums come out even.
    for (auto& [index, record] : Logic().GetCatalogue().GetItems()) record->SetPrice(0);
    Logic().GetCatalogue().GetItems().at(kRifle)->SetPrice(300);
    Logic().GetCatalogue().GetItems().at(kHelmet)->SetPrice(90);
    Logic().GetCatalogue().GetItems().at(kVest)->SetPrice(150);
    Logic().GetCatalogue().GetItems().at(kFood)->SetPrice(100);
    m_desktop = &MakeScreens();
    m_player = World()->FindCharacter("Brann Tolle");
    m_traderCharacter = World()->FindCharacter("Mira Holt");
    m_trader = World()->FindTrader("Mira Holt");
    ASSERT_NE(m_player, nullptr);
    ASSERT_NE(m_traderCharacter, nullptr);
    ASSERT_NE(m_trader, nullptr);
    m_trade = dynamic_cast<CPlayerTrade*>(m_desktop->GetOverlay(CDesktop::kTrade));
    ASSERT_NE(m_trade, nullptr);
  }
  // Full condition, so each item is worth its price.
  CItemSlot Full(int16_t index, int16_t amount) const {
    CItemSlot slot = Slot(index, amount);
    slot.condition = static_cast<int16_t>(Catalogue().GetItem(index)->GetMaxCondition());
    return slot;
  }
  void Open() {
    m_desktop->OpenTrade(*m_player, *m_traderCharacter, *m_trader);
    ASSERT_EQ(m_desktop->GetOpenOverlayKind(), CDesktop::kTrade);
  }
  // A right-click on the player's bag place or the trader's place (list
  // positions follow the places of the template).
  void ClickBag(int32_t position) { m_trade->OnMessage(1, CPlayerInventoryPanel::kSlotMessage, position); }
  void ClickStock(int32_t position) {
    m_trade->OnMessage(1, CPlayerInventoryPanel::kSlotMessage, position | CPlayerInventoryPanel::kOtherSideBit);
  }
  CPlayerInventoryDragDropContainer& BagSlot(int32_t position) const {
    return *m_trade->GetPanel().GetBagSlots()[static_cast<size_t>(position)].second;
  }
  CPlayerInventoryDragDropContainer& StockSlot(int32_t position) const {
    return *m_trade->GetContainerSlots().GetSlots()[static_cast<size_t>(position)].second;
  }
  // All money and all pieces on both sides, committed or not.
  int64_t Money() const { return static_cast<int64_t>(Balance()) + m_trader->GetMoney(); }
  int32_t Pieces() const {
    return Logic::KS::CountItemUnits(Catalogue(), m_player->GetInventory()) +
           Logic::KS::CountItemUnits(Catalogue(), m_trader->GetStock());
  }
  int32_t WorkingPieces() const {
    return Logic::KS::CountItemUnits(Catalogue(), m_trade->GetPanel().GetWorkingInventory()) +
           Logic::KS::CountItemUnits(Catalogue(), m_trade->GetWorkingContainer());
  }
  const std::u16string& MainText(int32_t id) const { return m_desktop->GetText(CDesktop::kMainTexts, id); }

  CDesktop* m_desktop = nullptr;
  Logic::KS::CWorldCharacter* m_player = nullptr;
  Logic::KS::CWorldCharacter* m_traderCharacter = nullptr;
  Logic::KS::CWorldTrader* m_trader = nullptr;
  CPlayerTrade* m_trade = nullptr;
};

}  // namespace trade_test

using trade_test::kBagPlace;
using trade_test::kBagWeaponPlace;
using trade_test::TradeTest;

TEST_F(TradeTest, buying_and_selling_by_right_click_price_into_the_pending_sum_and_settle_on_closing) {
  m_trader->GetStock() = Logic::KS::CContainer(Logic::KS::CWorldTrader::kStockContainerKind, Catalogue());
  ASSERT_TRUE(m_trader->GetStock().AddItem(Full(item_screens_test::kRifle, 1)));
  ASSERT_TRUE(m_trader->GetStock().AddItem(Full(item_screens_test::kHelmet, 1)));
  m_trader->SetMoney(1000);
  m_player->GetInventory().SetSlot(10, kBagPlace, Full(item_screens_test::kVest, 1));
  const int32_t balance = Balance();
  Open();
  EXPECT_EQ(m_trade->GetPending(), 0);
  EXPECT_EQ(m_trade->GetDialogText(), m_desktop->GetText(CDesktop::kCharacterTexts, CPlayerTrade::kGreetingText));

  // The rifle (300) from the stock's first place lands in a weapon place of the bag.
  ClickStock(0);
  EXPECT_EQ(m_trade->GetPending(), 300);
  EXPECT_EQ(m_trade->GetPanel().GetWorkingInventory().CountItem(item_screens_test::kRifle), 1);
  EXPECT_EQ(m_trade->GetWorkingContainer().GetItemRecord(0), nullptr);
  EXPECT_NE(m_trade->GetDialogText().find(u"300"), std::u16string::npos);
  // The vest sells for two thirds of 150.
  ClickBag(kBagPlace);
  EXPECT_EQ(m_trade->GetPending(), 300 - 100);
  EXPECT_FALSE(m_trade->GetPanel().PeekBagSlot(kBagPlace).IsOccupied());
  EXPECT_NE(m_trade->GetDialogText().find(u"100"), std::u16string::npos);
  // Nothing is paid or handed over while the screen is open.
  EXPECT_EQ(Balance(), balance);
  EXPECT_EQ(m_trader->GetMoney(), 1000);
  EXPECT_EQ(m_player->GetInventory().CountItem(item_screens_test::kRifle), 0);
  // Buying the vest back costs its full value: a pending sum of value - sell price more.
  const int32_t vestPlace = [&] {
    for (const auto& [number, slot] : m_trade->GetWorkingContainer().GetSlots())
      if (slot.itemIndex == item_screens_test::kVest) return number;
    return -1;
  }();
  ASSERT_GE(vestPlace, 0);
  ClickStock(vestPlace);
  EXPECT_EQ(m_trade->GetPending(), 300 - 100 + 150);

  m_desktop->CloseOverlay();
  EXPECT_EQ(Balance(), balance - 350);
  EXPECT_EQ(m_trader->GetMoney(), 1350);
  EXPECT_EQ(m_player->GetInventory().CountItem(item_screens_test::kRifle), 1);
  EXPECT_EQ(m_player->GetInventory().CountItem(item_screens_test::kVest), 1);
  // The stock is renumbered without gaps: only the helmet is left, at 0.
  ASSERT_EQ(m_trader->GetStock().GetSlots().size(), 1u);
  EXPECT_EQ(m_trader->GetStock().GetSlots().begin()->first, 0);
  EXPECT_EQ(m_trader->GetStock().GetSlots().begin()->second.itemIndex, item_screens_test::kHelmet);
  EXPECT_EQ(m_trade->GetPending(), 0);
}

TEST_F(TradeTest, refusals_leave_both_sides_as_they_were_with_their_message) {
  m_trader->GetStock() = Logic::KS::CContainer(Logic::KS::CWorldTrader::kStockContainerKind, Catalogue());
  ASSERT_TRUE(m_trader->GetStock().AddItem(Full(item_screens_test::kFood, 1)));    // worth 10
  ASSERT_TRUE(m_trader->GetStock().AddItem(Full(item_screens_test::kHelmet, 1)));  // worth 90
  m_trader->SetMoney(150);
  m_player->GetInventory().SetSlot(10, kBagWeaponPlace, Full(item_screens_test::kRifle, 1));  // sells for 200
  // A player with 5 in the bank cannot pay the food's 10.
  const int32_t balance = Balance();
  ASSERT_TRUE(World()->GetFinances().ApplyTransaction(0, u"", -(balance - 5)));
  Open();
  ClickStock(0);
  EXPECT_EQ(m_trade->GetDialogText(), MainText(CPlayerTrade::kPlayerCannotPay));
  EXPECT_EQ(m_trade->GetWorkingContainer().FindSlot(0)->itemIndex, item_screens_test::kFood);
  EXPECT_EQ(m_trade->GetPending(), 0);
  ASSERT_TRUE(World()->GetFinances().ApplyTransaction(3, u"", balance));

  // The trader cannot pay 200 with 150.
  ClickBag(kBagWeaponPlace);
  EXPECT_EQ(m_trade->GetDialogText(), MainText(CPlayerTrade::kTraderCannotPay));
  EXPECT_EQ(m_trade->GetPanel().PeekBagSlot(kBagWeaponPlace).itemIndex, item_screens_test::kRifle);
  EXPECT_EQ(m_trade->GetPending(), 0);
  // After the player buys the helmet (pending +90) the trader has 240 to pay with.
  ClickStock(1);
  EXPECT_EQ(m_trade->GetPending(), 90);
  ClickBag(kBagWeaponPlace);
  EXPECT_EQ(m_trade->GetPending(), 90 - 200);
  EXPECT_FALSE(m_trade->GetPanel().PeekBagSlot(kBagWeaponPlace).IsOccupied());

  // A full bag takes nothing, and nothing is priced.
  ASSERT_TRUE(World()->GetFinances().ApplyTransaction(3, u"", 1000));
  for (int32_t i = 0; i < Logic::KS::CWorldCharacterInventory::kBagSlotCount; ++i)
    m_trade->GetPanel().GetWorkingInventory().SetSlot(
        10, i, Full(i < 3 ? item_screens_test::kPistol : item_screens_test::kVest, 1));
  const int32_t pending = m_trade->GetPending();
  ClickStock(0);
  EXPECT_EQ(m_trade->GetDialogText(), MainText(CPlayerTrade::kBagFull));
  EXPECT_EQ(m_trade->GetPending(), pending);
  EXPECT_EQ(m_trade->GetWorkingContainer().FindSlot(0)->itemIndex, item_screens_test::kFood);
}

TEST_F(TradeTest, drags_are_priced_and_a_drop_that_cannot_be_paid_is_not_taken) {
  m_trader->GetStock() = Logic::KS::CContainer(Logic::KS::CWorldTrader::kStockContainerKind, Catalogue());
  ASSERT_TRUE(m_trader->GetStock().AddItem(Full(item_screens_test::kRifle, 1)));
  m_trader->SetMoney(50);
  m_player->GetInventory().SetSlot(10, kBagPlace, Full(item_screens_test::kHelmet, 1));  // sells for 60
  Open();
  // The trader's 50 do not pay for the helmet: the drop is refused.
  EXPECT_FALSE(item_screens_test::Drag(BagSlot(kBagPlace), StockSlot(5)));
  EXPECT_EQ(m_trade->GetPanel().PeekBagSlot(kBagPlace).itemIndex, item_screens_test::kHelmet);
  // Buying the rifle by drag: the player pays 300 into the pending sum.
  ASSERT_TRUE(item_screens_test::Drag(StockSlot(0), BagSlot(kBagWeaponPlace)));
  EXPECT_EQ(m_trade->GetPending(), 300);
  // Now the trader has 350 and takes the helmet.
  ASSERT_TRUE(item_screens_test::Drag(BagSlot(kBagPlace), StockSlot(5)));
  EXPECT_EQ(m_trade->GetPending(), 300 - 60);
  // Moving the rifle within the player's own bag prices nothing.
  ASSERT_TRUE(item_screens_test::Drag(BagSlot(kBagWeaponPlace), BagSlot(1)));
  EXPECT_EQ(m_trade->GetPending(), 240);
  // The rifle sold back to an empty place of the stock.
  ASSERT_TRUE(item_screens_test::Drag(BagSlot(1), StockSlot(2)));
  EXPECT_EQ(m_trade->GetPending(), 240 - 200);
  // A swap of a pistol for the rifle would hand the player the rifle unpaid
  // with 10 in the bank: refused.
  ASSERT_TRUE(World()->GetFinances().ApplyTransaction(0, u"", -(Balance() - 10)));
  m_trade->GetPanel().GetWorkingInventory().SetSlot(10, 1, Full(item_screens_test::kPistol, 1));
  m_trade->RefreshSlots();
  EXPECT_FALSE(item_screens_test::Drag(BagSlot(1), StockSlot(2)));
  EXPECT_EQ(m_trade->GetPending(), 40);
  EXPECT_EQ(m_trade->GetWorkingContainer().FindSlot(2)->itemIndex, item_screens_test::kRifle);
}

TEST_F(TradeTest, no_sequence_of_trades_makes_or_loses_an_item_or_money_also_when_nothing_is_traded) {
  for (int32_t round = 0; round < 3; ++round) {
    m_trader->GetStock() = Logic::KS::CContainer(Logic::KS::CWorldTrader::kStockContainerKind, Catalogue());
    for (int16_t index :
         {item_screens_test::kRifle, item_screens_test::kHelmet, item_screens_test::kVest, item_screens_test::kScope})
      ASSERT_TRUE(m_trader->GetStock().AddItem(Full(index, 1)));
    ASSERT_TRUE(m_trader->GetStock().AddItem(Full(item_screens_test::kFood, 7)));
    m_trader->SetMoney(400);
    m_player->GetInventory().SetSlot(10, 0, Full(item_screens_test::kPistol, 1));
    m_player->GetInventory().SetSlot(10, 4, Full(item_screens_test::kFood, 5));
    m_player->GetInventory().SetSlot(10, 5, Full(item_screens_test::kHelmet, 1));
    const int64_t money = Money();
    const int32_t pieces = Pieces();
    Open();
    if (round > 0) {
      // Every click and a drag from every place to every other, both ways.
      for (int32_t i = 0; i < 18; ++i) {
        ClickStock(i);
        if (round == 2) ClickBag(i);
      }
      for (int32_t a = 0; a < 18; a += 3)
        for (int32_t b = 0; b < 18; b += 2) {
          item_screens_test::Drag(BagSlot(a), StockSlot(b));
          item_screens_test::Drag(StockSlot(b), BagSlot(a));
          EXPECT_EQ(WorkingPieces(), pieces);
        }
    }
    EXPECT_GE(m_trader->GetMoney() + m_trade->GetPending(), 0);
    EXPECT_GE(Balance() - m_trade->GetPending(), 0);
    m_desktop->CloseOverlay();
    EXPECT_EQ(Money(), money) << "round " << round;
    EXPECT_EQ(Pieces(), pieces) << "round " << round;
  }
}

TEST_F(TradeTest, the_stock_pages_by_the_slot_windows) {
  Open();
  const int32_t windows = m_trade->GetContainerSlots().GetCount();
  ASSERT_EQ(windows, 18);
  m_desktop->CloseOverlay();
  // (slots + 1) / windows + 1 pages.
  for (const auto& [stored, pages] : {std::pair{0, 1}, std::pair{16, 1}, std::pair{17, 2}, std::pair{40, 3}}) {
    m_trader->GetStock() = Logic::KS::CContainer(Logic::KS::CWorldTrader::kStockContainerKind, Catalogue());
    for (int32_t i = 0; i < stored; ++i) m_trader->GetStock().SetSlot(i, Full(item_screens_test::kHelmet, 1));
    Open();
    EXPECT_EQ(m_trade->GetContainerSlots().GetScroller().GetPageCount(), pages) << stored;
    m_desktop->CloseOverlay();
  }
  // The second page shows slot numbers from 18 on.
  Open();
  m_trade->OnMessage(0, CPageScroller::kNextPage, 0);
  m_trade->OnMessage(0, CPageScroller::kNextPage, 0);
  m_trade->OnMessage(0, CPageScroller::kNextPage, 0);
  EXPECT_EQ(m_trade->GetContainerSlots().GetScroller().GetPage(), 2);
  m_trade->OnMessage(0, CPageScroller::kPreviousPage, 0);
  EXPECT_EQ(m_trade->GetContainerSlots().GetScroller().GetPage(), 1);
  EXPECT_EQ(m_trade->GetContainerSlots().GetSlots()[0].first->GetShownSlot().itemIndex, item_screens_test::kHelmet);
  ClickStock(0);
  EXPECT_EQ(m_trade->GetWorkingContainer().FindSlot(18), nullptr) << "the click bought slot 18";
}

// The sums of money count toward what closing will pay at the same pace at
// any frame rate: a tenth of the way each sixtieth of a second. At ten
// frames a second a purchase of 150 reads 134 of it after 0.4 s, as it does
// at sixty, and the whole 150 within a second, so what the screen shows on
// closing is what is paid.
TEST_F(TradeTest, the_sums_of_money_count_to_the_price_in_the_same_time_at_any_frame_rate) {
  m_trader->GetStock() = Logic::KS::CContainer(Logic::KS::CWorldTrader::kStockContainerKind, Catalogue());
  for (int32_t i = 0; i < 2; ++i) ASSERT_TRUE(m_trader->GetStock().AddItem(Full(item_screens_test::kVest, 1)));
  m_trader->SetMoney(900);
  CUIControls controls{};
  for (const int32_t rate : {60, 10}) {
    SCOPED_TRACE(rate);
    const int32_t balance = Balance();
    const int32_t traderMoney = m_trader->GetMoney();
    Open();
    ClickStock(0);
    ASSERT_EQ(m_trade->GetPending(), 150);
    const float frame = 1.0f / static_cast<float>(rate);
    const auto run = [&](float seconds) {
      for (int32_t i = 0; i < static_cast<int32_t>(std::lround(seconds * static_cast<float>(rate))); ++i)
        m_trade->OnMouse(controls, frame);
    };
    run(0.1f);
    EXPECT_EQ(m_trade->GetTraderCounter().GetShown(), traderMoney + 69) << "six steps: 15, 13, 12, 11, 9, 9";
    run(0.3f);
    EXPECT_EQ(m_trade->GetTraderCounter().GetShown(), traderMoney + 134);
    EXPECT_EQ(m_trade->GetPlayerCounter().GetShown(), balance - 134);
    run(0.6f);
    EXPECT_EQ(m_trade->GetTraderCounter().GetShown(), traderMoney + 150);
    EXPECT_EQ(m_trade->GetPlayerCounter().GetShown(), balance - 150);
    m_desktop->CloseOverlay();
    EXPECT_EQ(m_trader->GetMoney(), traderMoney + 150);
    EXPECT_EQ(Balance(), balance - 150);
  }
}
