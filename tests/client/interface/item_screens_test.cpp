/*
 * Checks that items moved between stores of the item screens are neither lost nor doubled, and
 * that the panels around them show and change the right amounts. The drag tests bind inventories
 * and containers to slot windows through CStore, so that each drop takes the path a player's drag
 * takes, while the move test calls the item access directly. The exchange test works through the
 * desktop: clicks change working copies held by the two panels, and the characters' own
 * inventories follow only when the overlay closes or gives way to another. The last two tests
 * drive the item info and the split window alone, without moving an item.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/interface/exchange.h"
#include "client/interface/inventory_panel.h"
#include "client/interface/inventory_slots.h"
#include "client/interface/item_access.h"
#include "client/interface/item_info.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/item_container.h"
#include "rules/campaign/item_record.h"
#include "tests/client/interface/item_screens_fixture.h"

using namespace Client::Interface;
using Logic::KS::CItemSlot;
using Logic::KS::CWorldCharacterInventory;

namespace item_screens_test {

// Units of each kind in the places (stacks count their amount), with the
// balance as the money that went into it.
std::map<int32_t, int64_t> CountUnits(const std::vector<CStore*>& stores, const Logic::KS::CCatalogue& catalogue,
                                      int32_t balance) {
  // A kind gets an entry only when a unit of it is found, so a kind that vanishes altogether makes
  // the maps differ by a missing key, not by a zero. The count walks the slot windows: an item put
  // where no window of the store looks would count as lost.
  std::map<int32_t, int64_t> units;
  for (const CStore* store : stores) {
    for (const auto& slot : store->slots) {
      const CItemSlot* value = store->access->GetSlot(slot->GetArea(), slot->GetIndex());
      // A place can answer null as well as an unoccupied slot; both count as empty.
      if (value == nullptr || !value->IsOccupied()) continue;
      const Logic::KS::CItemRecord* record = catalogue.GetItem(value->itemIndex);
      // A stack of 20 rounds adds 20, so splitting or merging stacks leaves the sum alone; a rifle
      // adds 1 whatever its amount says.
      units[value->itemIndex] += Logic::KS::IsStackableItemType(record->GetType()) ? value->amount : 1;
    }
  }
  // Money dropped into an inventory leaves the slots and raises the balance. Adding the balance
  // keeps the sum level: 150 in the loot and 40000 in the balance count as 40150 before and after.
  units[kMoney] += balance;
  return units;
}

// Tries each pair of places, a place with itself included, and compares the unit counts after each
// attempt, whether the drop was taken or refused.
TEST_F(ItemScreensTest, no_drag_between_any_two_places_loses_or_doubles_an_item) {
  CWorldCharacterInventory first(Catalogue()), second(Catalogue());
  Logic::KS::CContainer loot(1, Catalogue()), stock(2, Catalogue());
  // Body slot 0 holds the weapon and body slot 8 its loaded rounds, so this rifle has 20 rounds
  // that must be accounted for whenever it moves.
  first.SetSlot(0, 0, Slot(kRifle, 1));
  first.SetSlot(8, 0, Slot(kRounds, 20));
  first.SetSlot(2, 0, Slot(kHelmet, 1));
  first.SetSlot(10, 0, Slot(kPistol, 1));
  first.SetSlot(10, 3, Slot(kRounds, 25));
  first.SetSlot(10, 4, Slot(kVest, 1));
  first.SetSlot(10, 5, Slot(kFood, 4));
  // The second bag is full, so its loaded pistol cannot give up its rounds.
  second.SetSlot(0, 0, Slot(kPistol, 1));
  second.SetSlot(8, 0, Slot(kPistolRounds, 10));
  second.SetSlot(1, 0, Slot(kMedikit, 1));
  // Place 3 gets a vest, 4 a helmet, 5 ten food, and so on round. The food stacks are full at 10,
  // so nothing can merge into them. Places 0 to 2 stay free, but they take weapons only and are no
  // help to the pistol's rounds.
  for (int32_t i = 3; i < CWorldCharacterInventory::kBagSlotCount; ++i)
    second.SetSlot(10, i, Slot(i % 3 == 0 ? kVest : i % 3 == 1 ? kHelmet : kFood, i % 3 == 2 ? 10 : 1));
  loot.SetSlot(0, Slot(kMoney, 150));
  loot.SetSlot(1, Slot(kHelmet, 1));
  loot.SetSlot(2, Slot(kRounds, 30));
  stock.SetSlot(0, Slot(kVest, 1));
  stock.SetSlot(3, Slot(kFood, 10));

  // A container has no body areas: its places are told apart by index alone, and area 0 stands for
  // all six.
  std::vector<std::pair<int32_t, int32_t>> numbers;
  for (int32_t i = 0; i < 6; ++i) numbers.emplace_back(0, i);
  CStore player(std::make_unique<CPlayerItemAccessInventory>(nullptr, CPlayerItemAccess::kPlayer, first, &Logic()),
                InventoryPlaces());
  CStore other(std::make_unique<CPlayerItemAccessInventory>(nullptr, CPlayerItemAccess::kOther, second, &Logic()),
               InventoryPlaces());
  CStore container(std::make_unique<CPlayerItemAccessContainer>(nullptr, CPlayerItemAccess::kContainer, loot, false),
                   numbers);
  CStore trader(std::make_unique<CPlayerItemAccessContainer>(nullptr, CPlayerItemAccess::kTrader, stock, true),
                numbers);
  const std::vector<CStore*> stores = {&player, &other, &container, &trader};
  // Taken once, before the first drag, and never renewed, so small losses cannot add up unnoticed.
  const std::map<int32_t, int64_t> before = CountUnits(stores, Catalogue(), Balance());

  int32_t taken = 0, refused = 0;
  // The second round starts from the arrangement the first one left, which brings drags between
  // places that were empty or held something else before.
  for (int32_t round = 0; round < 2; ++round) {
    for (CStore* from : stores) {
      for (auto& source : from->containers) {
        for (CStore* to : stores) {
          for (auto& target : to->containers) {
            (Drag(*source, *target) ? taken : refused) += 1;
            // Asserted inside the innermost loop so that the test stops at the first drag that
            // upsets the count and names its two places.
            ASSERT_EQ(CountUnits(stores, Catalogue(), Balance()), before)
                << "after a drag from " << source->GetSlotWindow()->GetArea() << "/"
                << source->GetSlotWindow()->GetIndex() << " to " << target->GetSlotWindow()->GetArea() << "/"
                << target->GetSlotWindow()->GetIndex();
          }
        }
      }
    }
  }
  // The count would also hold if every drag were refused, or if hardly any were. These lower
  // bounds prove that both outcomes were really exercised.
  EXPECT_GT(taken, 50);
  EXPECT_GT(refused, 1000);
  EXPECT_EQ(Balance(), 40000 + 150) << "the money went into the balance";
}

TEST_F(ItemScreensTest, moves_merge_stacks_swap_where_both_stores_allow_and_refuse_otherwise) {
  CWorldCharacterInventory first(Catalogue()), second(Catalogue());
  Logic::KS::CContainer loot(1, Catalogue());
  CPlayerItemAccessInventory a(nullptr, CPlayerItemAccess::kPlayer, first, &Logic());
  CPlayerItemAccessInventory b(nullptr, CPlayerItemAccess::kOther, second, &Logic());
  CPlayerItemAccessContainer c(nullptr, CPlayerItemAccess::kContainer, loot, false);

  // 20 rounds onto 25 with room for 30: 30 there, 15 left here.
  first.SetSlot(10, 3, Slot(kRounds, 20));
  second.SetSlot(10, 3, Slot(kRounds, 25));
  // Move answers true for a partial merge as well: 25 + 20 is 45, the stack stops at 30 and the
  // other 15 stay at the source. A caller cannot take true to mean that the source is now empty.
  ASSERT_TRUE(a.Move(10, 3, b, 10, 3));
  EXPECT_EQ(second.GetSlot(10, 3).amount, 30);
  EXPECT_EQ(first.GetSlot(10, 3).amount, 15);
  // Two inventories swap; a looted container does not.
  first.SetSlot(10, 4, Slot(kVest, 1));
  second.SetSlot(10, 4, Slot(kHelmet, 1));
  ASSERT_TRUE(a.Move(10, 4, b, 10, 4));
  EXPECT_EQ(first.GetSlot(10, 4).itemIndex, kHelmet);
  EXPECT_EQ(second.GetSlot(10, 4).itemIndex, kVest);
  loot.SetSlot(0, Slot(kFood, 1));
  // The refusal must leave both sides as they were, hence the checks on the helmet and on the
  // food.
  EXPECT_FALSE(a.Move(10, 4, c, 0, 0));
  EXPECT_EQ(first.GetSlot(10, 4).itemIndex, kHelmet);
  EXPECT_EQ(loot.FindSlot(0)->itemIndex, kFood);
  // A place a store does not have is refused.
  EXPECT_FALSE(a.Move(10, 4, b, 10, 18));
  EXPECT_EQ(first.GetSlot(10, 4).itemIndex, kHelmet);
  // The same place: done, nothing told.
  struct Observer : CPlayerItemAccessCallbacks {
    // This observer vetoes nothing; it only records the store pairs and counts the placements.
    bool CanAccept(uint32_t, const CItemSlot&, int32_t, int32_t) override { return true; }
    void OnItemMoved(uint32_t from, uint32_t to, const CItemSlot&) override { moves.push_back({from, to}); }
    void OnItemPlaced(uint32_t, const CItemSlot&) override { ++placed; }
    std::vector<std::pair<uint32_t, uint32_t>> moves;
    int32_t placed = 0;
  } observer;
  // Only the first inventory's access gets the observer, yet the swap below reports both
  // directions: the side on which Move is called does the telling.
  a.SetCallbacks(&observer);
  EXPECT_TRUE(a.Move(10, 4, a, 10, 4));
  EXPECT_TRUE(observer.moves.empty());
  // A swap tells of both items, each way.
  ASSERT_TRUE(a.Move(10, 4, b, 10, 4));
  EXPECT_EQ(observer.moves,
            (std::vector<std::pair<uint32_t, uint32_t>>{{CPlayerItemAccess::kPlayer, CPlayerItemAccess::kOther},
                                                        {CPlayerItemAccess::kOther, CPlayerItemAccess::kPlayer}}));
  EXPECT_EQ(observer.placed, 2);
  // Money dropped into an inventory goes to the balance.
  loot.SetSlot(3, Slot(kMoney, 75));
  const int32_t balance = Balance();
  // Place 10/9 only names the inventory as the target. The 75 become balance and the place itself
  // stays empty.
  ASSERT_TRUE(c.Move(0, 3, a, 10, 9));
  EXPECT_EQ(Balance(), balance + 75);
  EXPECT_FALSE(first.GetSlot(10, 9).IsOccupied());
  // A weapon whose rounds find no room in a full bag stays where it is.
  for (int32_t i = 0; i < CWorldCharacterInventory::kBagSlotCount; ++i) second.SetSlot(10, i, Slot(kVest, 1));
  second.SetSlot(0, 0, Slot(kRifle, 1));
  second.SetSlot(8, 0, Slot(kRounds, 20));
  // The container has room for the rifle; what blocks the move is the 20 rounds, which would have
  // to go into the rifle's own bag. The move is all or nothing: rifle, rounds and target place
  // stay unchanged.
  EXPECT_FALSE(b.Move(0, 0, c, 0, 5));
  EXPECT_EQ(second.GetSlot(0, 0).itemIndex, kRifle);
  EXPECT_EQ(second.GetSlot(8, 0).amount, 20);
  EXPECT_EQ(loot.FindSlot(5), nullptr);

  // Places: weapons go to body slot 0 and bag places 0-2 of an inventory; a container takes anything.
  for (int32_t area = 0; area <= 10; ++area) {
    // The indices sit on the edges: 2 is the last weapon place of the bag, 3 the first item place,
    // 17 the last place. For body areas the index plays no part, so 0/17 still counts as a weapon
    // place.
    for (int32_t index : {0, 2, 3, 17}) {
      const bool weaponPlace = area == 0 || (area == 10 && index < 3);
      EXPECT_EQ(a.AcceptsWeaponAt(area, index), weaponPlace) << area << "/" << index;
      EXPECT_EQ(a.AcceptsItemAt(area, index), !weaponPlace) << area << "/" << index;
    }
  }
  EXPECT_TRUE(c.AcceptsWeaponAt(0, 3) && c.AcceptsItemAt(0, 3));
}

// Only asks CanAccept and never drops, so the inventories stay the same and the cases do not
// depend on their order.
TEST_F(ItemScreensTest, drops_follow_the_body_slot_rules) {
  CWorldCharacterInventory first(Catalogue());
  first.SetSlot(0, 0, Slot(kRifle, 1));
  first.SetSlot(8, 0, Slot(kRounds, 12));
  CWorldCharacterInventory source(Catalogue());
  source.SetSlot(10, 0, Slot(kPistol, 1));
  source.SetSlot(10, 3, Slot(kHelmet, 1));
  source.SetSlot(10, 4, Slot(kRounds, 10));
  source.SetSlot(10, 5, Slot(kScope, 1));
  std::vector<std::pair<int32_t, int32_t>> places = InventoryPlaces();
  CStore target(std::make_unique<CPlayerItemAccessInventory>(nullptr, CPlayerItemAccess::kPlayer, first, &Logic()),
                places);
  CStore from(std::make_unique<CPlayerItemAccessInventory>(nullptr, CPlayerItemAccess::kOther, source, &Logic()),
              places);
  // Turns an area and index into the position of its container, which follows the order of the
  // places list. A pair not in the list gives the list's size, which is no valid position.
  auto at = [&places](int32_t area, int32_t index) {
    for (size_t i = 0; i < places.size(); ++i)
      if (places[i] == std::make_pair(area, index)) return i;
    return places.size();
  };
  // These two occupy places that a helmet could otherwise enter freely, so the cases on them test
  // swapping and not just placing.
  first.SetSlot(10, 6, Slot(kVest, 1));
  first.SetSlot(10, 7, Slot(kHelmet, 1));
  struct Case {
    // A bag place of the source: 0 is the pistol, 3 the helmet, 4 the rounds, 5 the scope. Area
    // and index name the place in the target.
    int32_t sourceBag;
    int32_t area;
    int32_t index;
    bool accepted;
  };
  const Case cases[] = {
      {0, 10, 3, false},  // a weapon into an item place of the bag
      {0, 10, 1, true},   // into a weapon place
      {3, 10, 1, false},  // a helmet into a weapon place
      {3, 10, 6, false},  // onto a vest: other body slot
      {3, 10, 7, true},   // onto another helmet: a swap
      {3, 2, 0, true},    // onto its own body slot
      {4, 0, 0, false},   // rounds onto the weapon slot
      {4, 8, 0, false},   // nothing goes onto the loaded rounds
      {5, 9, 0, true},    // an attachment that fits the rifle
  };
  for (const Case& c : cases) {
    CPlayerInventoryDragDropContainer& source_ = *from.containers[at(10, c.sourceBag)];
    std::unique_ptr<CUIDragDropItem> item(source_.CreateDragItem());
    ASSERT_TRUE(source_.TryStartDrag(*item));
    EXPECT_TRUE(source_.GetSlotWindow()->IsDraggedFrom());
    EXPECT_EQ(target.containers[at(c.area, c.index)]->CanAccept(*item), c.accepted)
        << c.sourceBag << " -> " << c.area << "/" << c.index;
    // Ends the drag without a drop, which clears the window's mark before the next case starts
    // from the same place.
    source_.EndDrag();
    EXPECT_FALSE(source_.GetSlotWindow()->IsDraggedFrom());
  }
  // The loaded rounds cannot be dragged; an empty place neither.
  EXPECT_FALSE(target.containers[at(8, 0)]->CanStartDrag());
  EXPECT_FALSE(target.containers[at(10, 10)]->CanStartDrag());
}

TEST_F(ItemScreensTest, the_exchange_hands_over_by_right_click_only_what_the_other_bag_takes_whole) {
  CDesktop& desktop = MakeScreens();
  Logic::KS::CWorldCharacter& brann = *World()->FindCharacter("Brann Tolle");
  Logic::KS::CWorldCharacter& ilse = *World()->FindCharacter("Ilse Varga");
  brann.GetInventory().SetSlot(10, 3, Slot(kFood, 4));
  brann.GetInventory().SetSlot(10, 4, Slot(kHelmet, 1));
  for (int32_t i = 3; i < CWorldCharacterInventory::kBagSlotCount; ++i)
    ilse.GetInventory().SetSlot(10, i, Slot(kVest, 1));
  // Replaces the vest just put in place 3. With stacks of 10 there is room for two more food and
  // for nothing else outside the weapon places.
  ilse.GetInventory().SetSlot(10, 3, Slot(kFood, 8));
  desktop.OpenExchange(brann, ilse);
  auto* exchange = dynamic_cast<CPlayerExchange*>(desktop.GetOverlay(CDesktop::kExchange));
  ASSERT_NE(exchange, nullptr);
  ASSERT_EQ(desktop.GetOpenOverlayKind(), CDesktop::kExchange);
  CPlayerInventoryPanel& left = exchange->GetPanel(0);
  CPlayerInventoryPanel& right = exchange->GetPanel(1);
  ASSERT_EQ(left.GetBagSlots().size(), 18u);
  ASSERT_EQ(right.GetBagSlots().size(), 18u);
  // The slot parameter carries the bag place, and the right panel adds a bit to it. The plain 3, 4
  // and 5 sent below therefore mean places of the left panel.
  EXPECT_EQ(right.GetBagSlots()[3].first->Parameter, 3 | CPlayerInventoryPanel::kOtherSideBit);
  EXPECT_EQ(left.GetBagSlots()[3].first->GetShownSlot().itemIndex, kFood);

  // Four food onto a stack of eight with no free place: two would not fit,
  // so nothing moves; the helmet finds no place either; a left click does nothing.
  for (int32_t action : {1, 0}) {
    exchange->OnMessage(action, CPlayerInventoryPanel::kSlotMessage, 3);
    exchange->OnMessage(action, CPlayerInventoryPanel::kSlotMessage, 4);
  }
  EXPECT_EQ(left.PeekBagSlot(3).amount, 4);
  EXPECT_EQ(left.PeekBagSlot(4).itemIndex, kHelmet);
  EXPECT_EQ(right.PeekBagSlot(3).amount, 8);
  // With two places free both go over; an empty slot's click changes nothing.
  right.GetWorkingInventory().SetSlot(10, 16, CItemSlot());
  right.GetWorkingInventory().SetSlot(10, 17, CItemSlot());
  // The order decides the places checked below: the helmet goes first and takes 16. Of the four
  // food two fill the stack from 8 to 10 and the other two start a new stack in 17.
  exchange->OnMessage(1, CPlayerInventoryPanel::kSlotMessage, 4);
  exchange->OnMessage(1, CPlayerInventoryPanel::kSlotMessage, 3);
  exchange->OnMessage(1, CPlayerInventoryPanel::kSlotMessage, 5);
  EXPECT_FALSE(left.PeekBagSlot(3).IsOccupied());
  EXPECT_FALSE(left.PeekBagSlot(4).IsOccupied());
  EXPECT_EQ(right.PeekBagSlot(16).itemIndex, kHelmet);
  EXPECT_EQ(right.PeekBagSlot(3).amount, 10);
  EXPECT_EQ(right.PeekBagSlot(17).amount, 2);
  EXPECT_EQ(brann.GetInventory().GetSlot(10, 4).itemIndex, kHelmet) << "only the working copies changed";
  // Closing writes both back.
  desktop.CloseOverlay();
  EXPECT_FALSE(brann.GetInventory().GetSlot(10, 4).IsOccupied());
  EXPECT_EQ(ilse.GetInventory().GetSlot(10, 16).itemIndex, kHelmet);
  // 10 in place 3 and 2 in place 17: the 8 she had and the 4 handed over.
  EXPECT_EQ(ilse.GetInventory().CountItem(kFood), 12);

  // A hand-over stands when another screen opens over the exchange instead
  // of its closing.
  desktop.OpenExchange(ilse, brann);
  exchange->OnMessage(1, CPlayerInventoryPanel::kSlotMessage, 16);
  EXPECT_EQ(ilse.GetInventory().GetSlot(10, 16).itemIndex, kHelmet) << "only the working copies changed";
  desktop.ShowOverlay(CDesktop::kOptions);
  EXPECT_EQ(desktop.GetOpenOverlayKind(), CDesktop::kOptions);
  EXPECT_FALSE(exchange->IsVisible());
  EXPECT_FALSE(ilse.GetInventory().GetSlot(10, 16).IsOccupied());
  EXPECT_EQ(brann.GetInventory().CountItem(kHelmet), 1);
  desktop.CloseOverlay();
}

TEST_F(ItemScreensTest, the_item_info_formats_weights_and_weapon_values_and_fades) {
  CDesktop& desktop = MakeDesktop();
  CPlayerItemInfo info(&desktop, 61);
  // A panel with every element, as the template would give it.
  std::vector<std::unique_ptr<CUIWindowTextView>> views;
  // The views are created in the order of kNames, which lets the CItemInfo constants index them
  // directly.
  for (const char* name : CItemInfo::kNames) {
    views.push_back(std::make_unique<CUIWindowTextView>(CUIRect(0, 0, 10, 10), nullptr));
    info.BindElement(name, views.back().get());
  }
  auto text = [&](uint32_t element) { return desktop_test::TextOf(views[element].get()); };
  info.Show(Slot(kRifle, 1), Catalogue(), true);
  // The rifle's quality of 400 is shown as 40, a tenth of the stored value. The pistol's record
  // sets no burst and shows a dash, while for the helmet the burst element is hidden altogether.
  EXPECT_EQ(text(CItemInfo::kBurst), "x 3");
  EXPECT_EQ(text(CItemInfo::kMagazine), "30");
  EXPECT_EQ(text(CItemInfo::kQuality), "40");
  EXPECT_FALSE(views[CItemInfo::kRangeAlt]->IsVisible());
  info.Show(Slot(kPistol, 1), Catalogue(), true);
  EXPECT_EQ(text(CItemInfo::kBurst), "-");
  info.Show(Slot(kHelmet, 1), Catalogue(), true);
  EXPECT_FALSE(views[CItemInfo::kBurst]->IsVisible());
  EXPECT_TRUE(views[CItemInfo::kQuality]->IsVisible());

  Logic::KS::CCatalogue& catalogue = Logic().GetCatalogue();
  for (int32_t grams : {500, 1000}) {
    auto record = std::make_unique<Logic::KS::CItemRecord>();
    // 500 grams gives index 601 and 1000 gives 602, clear of the fixture's kinds, which start at
    // 501. The two weights show both formats, grams and kilograms with two decimals.
    record->InitClothing(Logic::KS::CItemClothingData{}, static_cast<int16_t>(600 + grams / 500), -1);
    record->SetWeight(grams);
    ASSERT_TRUE(catalogue.RegisterItem(600 + grams / 500, std::move(record)));
  }
  info.Show(Slot(601, 1), Catalogue(), true);
  EXPECT_EQ(text(CItemInfo::kWeight), "500 gr");
  info.Show(Slot(602, 1), Catalogue(), true);
  EXPECT_EQ(text(CItemInfo::kWeight), "1.00 kg");

  // Shown, it reaches full alpha in 0.25 s; hidden, it stays until its fade
  // falls below 1 and is gone after 3 s in all.
  info.Hide(true);
  info.Show(Slot(kRifle, 1), Catalogue(), false);
  info.Update(0.25f, 1.0f);
  EXPECT_FLOAT_EQ(views[CItemInfo::kName]->GetAlpha(), 1.0f);
  // The fade is capped: it passed 1 within the first 0.25 s, and ten more such steps would carry
  // it far beyond 3.
  for (int32_t i = 0; i < 10; ++i) info.Update(0.25f, 1.0f);
  EXPECT_FLOAT_EQ(info.GetFade(), 3.0f);
  info.Hide(false);
  // Hiding takes 1 from the fade per second, and alpha is the fade limited to 1. From 3.0 it goes
  // to 1.1, still fully opaque, then to 0.5, and the last 0.6 s brings it below zero, where the
  // element disappears.
  info.Update(1.9f, 1.0f);
  EXPECT_FLOAT_EQ(views[CItemInfo::kName]->GetAlpha(), 1.0f);
  info.Update(0.6f, 1.0f);
  EXPECT_NEAR(views[CItemInfo::kName]->GetAlpha(), 0.5f, 1e-5f);
  info.Update(0.6f, 1.0f);
  EXPECT_FALSE(views[CItemInfo::kName]->IsVisible());
}

TEST_F(ItemScreensTest, the_split_window_starts_at_half_and_steps_within_the_stack) {
  CDesktop& desktop = MakeDesktop();
  CItemCountWindow window(&desktop, CUIRect(0, 0, 200, 100), 70);
  window.Open(CItemSlot(), 10, 3);
  EXPECT_EQ(window.GetArea(), 12) << "an empty slot opens nothing";
  window.Open(Slot(kFood, 7), 10, 3);
  // Half of 7, rounded down.
  EXPECT_EQ(window.GetCount(), 3);
  EXPECT_EQ(window.GetArea(), 10);
  EXPECT_EQ(window.GetIndex(), 3);
  struct Step {
    int32_t message;
    int32_t count;
  };
  // Each step goes on from the count the one before left. Starting at 3, plus ten would be 13 and
  // stops at the stack's 7; minus ten would be -3 and stops at 0.
  const Step steps[] = {{CItemCountWindow::kPlusTen, 7},  {CItemCountWindow::kPlusOne, 7},
                        {CItemCountWindow::kMinusTen, 0}, {CItemCountWindow::kMinusOne, 0},
                        {CItemCountWindow::kMaximum, 7},  {CItemCountWindow::kZero, 0},
                        {CItemCountWindow::kPlusOne, 1}};
  for (const Step& step : steps) {
    // The message counts as handled even when the count is already at its limit and does not
    // change.
    EXPECT_TRUE(window.OnMessage(0, step.message, 0));
    EXPECT_EQ(window.GetCount(), step.count) << step.message;
  }
}

}  // namespace item_screens_test
