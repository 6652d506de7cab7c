#pragma once
// The item screens' fixture: the desktop over a new campaign whose catalogue
// holds a small set of items of every kind, stores bound to slot windows as
// the screens bind them, and a player's drag from one slot to another.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "client/interface/inventory_slots.h"
#include "client/interface/item_access.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/item_record.h"
#include "tests/client/interface/desktop_fixture.h"

namespace item_screens_test {

using namespace Client::Interface;
using Logic::KS::CItemSlot;
using Logic::KS::CWorldCharacterInventory;

// Item kinds of the tests, by index.
enum : int16_t { kRifle = 501, kPistol, kRounds, kHelmet, kVest, kMedikit, kScope, kFood, kMoney, kPistolRounds };

class ItemScreensTest : public desktop_test::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    m_game->StartNewGame(0);
    Logic::KS::CCatalogue& catalogue = Logic().GetCatalogue();
    auto add = [&catalogue](int16_t index, auto init) {
      auto record = std::make_unique<Logic::KS::CItemRecord>();
      init(*record, index);
      ASSERT_TRUE(catalogue.RegisterItem(index, std::move(record)));
    };
    Logic::KS::CItemWeaponData rifle;
    rifle.weaponClass = 1;
    rifle.calibre = 1;
    rifle.clipSize = 30;
    rifle.quality = 400;
    rifle.burst = 3;
    add(kRifle, [&](auto& r, int16_t i) { r.InitWeapon(rifle, i, -1); });
    Logic::KS::CItemWeaponData pistol;
    pistol.weaponClass = 2;
    pistol.calibre = 2;
    pistol.clipSize = 12;
    add(kPistol, [&](auto& r, int16_t i) { r.InitWeapon(pistol, i, -1); });
    Logic::KS::CItemAmmunitionData rounds;
    rounds.calibre = 1;
    rounds.boxSize = 6;  // a stack holds 30
    add(kRounds, [&](auto& r, int16_t i) { r.InitAmmunition(rounds, i, -1); });
    rounds.calibre = 2;
    add(kPistolRounds, [&](auto& r, int16_t i) { r.InitAmmunition(rounds, i, -1); });
    Logic::KS::CItemClothingData helmet;
    helmet.clothingKind = 0;
    add(kHelmet, [&](auto& r, int16_t i) { r.InitClothing(helmet, i, -1); });
    Logic::KS::CItemClothingData vest;
    vest.clothingKind = 4;
    add(kVest, [&](auto& r, int16_t i) { r.InitClothing(vest, i, -1); });
    Logic::KS::CItemUsesData medikit;
    medikit.charges = 5;
    add(kMedikit, [&](auto& r, int16_t i) { r.InitItem(medikit, i, -1); });
    Logic::KS::CItemAttachmentData scope;
    scope.weaponClass = 1;
    add(kScope, [&](auto& r, int16_t i) { r.InitAttachment(scope, i, -1); });
    Logic::KS::CItemConsumableData food;
    food.stackSize = 10;
    add(kFood, [&](auto& r, int16_t i) { r.InitConsumable(food, i, -1); });
    Logic::KS::CItemCollectibleData money;
    money.stackSize = 1000;
    money.convertToMoney = 1;
    add(kMoney, [&](auto& r, int16_t i) { r.InitCollectible(money, i, -1); });
  }
  Logic::KS::CSystem& Logic() const { return *m_game->GetCampaignLogicSystem(); }
  const Logic::KS::CCatalogue& Catalogue() const { return Logic().GetCatalogue(); }
  static CItemSlot Slot(int16_t index, int16_t amount) {
    CItemSlot slot;
    slot.itemIndex = index;
    slot.amount = amount;
    slot.condition = 100;
    return slot;
  }
  int32_t Balance() const { return World()->GetFinances().GetBalance(); }
};

// A store and the slot windows of its places, each bound by a drag-and-drop
// container as the screens bind them.
struct CStore {
  CStore(std::unique_ptr<CPlayerItemAccess> storeAccess, const std::vector<std::pair<int32_t, int32_t>>& places)
      : access(std::move(storeAccess)) {
    for (const auto& [area, index] : places) {
      auto slot = std::make_unique<CPlayerInventorySlot>(nullptr, area, CUIRect(0, 0, 60, 60), nullptr, 0, nullptr);
      slot->SetIndex(index);
      containers.push_back(
          std::make_unique<CPlayerInventoryDragDropContainer>(nullptr, access.get(), slot.get(), nullptr, 0));
      slots.push_back(std::move(slot));
    }
  }
  std::unique_ptr<CPlayerItemAccess> access;
  std::vector<std::unique_ptr<CPlayerInventorySlot>> slots;
  std::vector<std::unique_ptr<CPlayerInventoryDragDropContainer>> containers;
};

inline std::vector<std::pair<int32_t, int32_t>> InventoryPlaces() {
  std::vector<std::pair<int32_t, int32_t>> places;
  for (int32_t area = 0; area < CWorldCharacterInventory::kBodySlotCount; ++area) places.emplace_back(area, 0);
  for (int32_t i = 0; i < CWorldCharacterInventory::kBagSlotCount; ++i) places.emplace_back(10, i);
  return places;
}

// What the player drags: the engine's steps of one drag from `from` to `to`.
// Answers whether the drop was taken.
inline bool Drag(CPlayerInventoryDragDropContainer& from, CPlayerInventoryDragDropContainer& to) {
  if (!from.CanStartDrag()) return false;
  std::unique_ptr<CUIDragDropItem> item(from.CreateDragItem());
  if (item == nullptr || !from.TryStartDrag(*item)) return false;
  const bool taken = to.CanAccept(*item);
  if (taken) {
    to.Drop(*item, from);
    from.NotifyDropped();
  }
  from.EndDrag();
  return taken;
}

}  // namespace item_screens_test
