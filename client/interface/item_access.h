#pragma once
// The item store under every item screen: a character's inventory or a
// container, addressed by place (area 0-9 a body slot, 10 the bag with the
// bag position as index, 12 none; a container ignores the area). The one
// move that all screens share lives here: merging stacks, swapping, and
// telling an observer.

#include <cstdint>

#include "rules/campaign/item_slot.h"

namespace Logic::KS {
class CContainer;
class CItemRecord;
class CSystem;
class CWorldCharacterInventory;
}  // namespace Logic::KS

namespace Client::Interface {

class CDesktop;

constexpr uint32_t MakeAccessTag(char a, char b, char c, char d) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(c) << 8 |
         static_cast<uint32_t>(d);
}

class CPlayerItemAccessCallbacks {
 public:
  virtual ~CPlayerItemAccessCallbacks() = default;
  // Whether the store named by the tag may receive the item at the place.
  virtual bool CanAccept(uint32_t tag, const Logic::KS::CItemSlot& slot, int32_t area, int32_t index) = 0;
  virtual void OnItemMoved(uint32_t fromTag, uint32_t toTag, const Logic::KS::CItemSlot& slot) = 0;
  virtual void OnItemPlaced(uint32_t tag, const Logic::KS::CItemSlot& slot) = 0;
};

class CPlayerItemAccess {
 public:
  static constexpr uint32_t kPlayer = MakeAccessTag('p', 'l', 'y', 'r');
  static constexpr uint32_t kOther = MakeAccessTag('o', 't', 'h', 'r');
  static constexpr uint32_t kContainer = MakeAccessTag('c', 'n', 't', 'r');
  static constexpr uint32_t kMilitia = MakeAccessTag('m', 'i', 'l', 't');
  static constexpr uint32_t kTrader = MakeAccessTag('t', 'r', 'd', 'r');
  static constexpr int32_t kBag = 10;
  static constexpr int32_t kNoArea = 12;
  static constexpr int32_t kMergeSound = 55;

  virtual ~CPlayerItemAccess() = default;
  CPlayerItemAccess(const CPlayerItemAccess&) = delete;
  CPlayerItemAccess& operator=(const CPlayerItemAccess&) = delete;

  virtual const Logic::KS::CItemRecord* GetItemRecord(int32_t area, int32_t index) const = 0;
  // Null where the store has no place.
  virtual const Logic::KS::CItemSlot* GetSlot(int32_t area, int32_t index) const = 0;
  virtual bool AcceptsWeaponAt(int32_t area, int32_t index) const = 0;
  virtual bool AcceptsItemAt(int32_t area, int32_t index) const = 0;
  // An empty slot when the place holds none.
  virtual Logic::KS::CItemSlot TakeOut(int32_t area, int32_t index) = 0;
  virtual void Put(int32_t area, int32_t index, const Logic::KS::CItemSlot& slot) = 0;
  virtual bool CanEquip(const Logic::KS::CItemRecord& record) const = 0;
  // Whether the store has the place at all (an empty one counts).
  virtual bool IsPlace(int32_t area, int32_t index) const = 0;

  // Moves the item at (area, index) of this store to the place of `to`;
  // false when refused (both places occupied where a store does not swap, a
  // place the store does not have, or a source that keeps its item), true
  // otherwise, also when there was nothing to do. A refused move changes
  // nothing; no move loses or doubles an item.
  bool Move(int32_t area, int32_t index, CPlayerItemAccess& to, int32_t toArea, int32_t toIndex);
  bool CanAccept(const Logic::KS::CItemSlot& slot, int32_t area, int32_t index) const;

  uint32_t GetTag() const { return m_tag; }
  bool AllowsSwap() const { return m_swap; }
  void SetCallbacks(CPlayerItemAccessCallbacks* callbacks) { m_callbacks = callbacks; }
  CPlayerItemAccessCallbacks* GetCallbacks() const { return m_callbacks; }

 protected:
  CPlayerItemAccess(CDesktop* desktop, uint32_t tag, bool swap) : m_desktop(desktop), m_tag(tag), m_swap(swap) {}

  CDesktop* m_desktop;

 private:
  uint32_t m_tag;
  bool m_swap;
  CPlayerItemAccessCallbacks* m_callbacks = nullptr;
};

// A character's inventory (the screens pass a working copy). Money put into
// it goes to the player's balance instead.
class CPlayerItemAccessInventory : public CPlayerItemAccess {
 public:
  static constexpr int32_t kWeaponBagPlaces = 3;
  static constexpr int32_t kMoneyKind = 17;

  CPlayerItemAccessInventory(CDesktop* desktop, uint32_t tag, Logic::KS::CWorldCharacterInventory& inventory,
                             Logic::KS::CSystem* logic);

  const Logic::KS::CItemRecord* GetItemRecord(int32_t area, int32_t index) const override;
  const Logic::KS::CItemSlot* GetSlot(int32_t area, int32_t index) const override;
  bool AcceptsWeaponAt(int32_t area, int32_t index) const override;
  bool AcceptsItemAt(int32_t area, int32_t index) const override;
  Logic::KS::CItemSlot TakeOut(int32_t area, int32_t index) override;
  void Put(int32_t area, int32_t index, const Logic::KS::CItemSlot& slot) override;
  bool CanEquip(const Logic::KS::CItemRecord& record) const override;
  bool IsPlace(int32_t area, int32_t index) const override;

  Logic::KS::CWorldCharacterInventory& GetInventory() const { return *m_inventory; }

 private:
  Logic::KS::CWorldCharacterInventory* m_inventory;
  Logic::KS::CSystem* m_logic;
};

// A container (the screens pass a working copy); places are slot numbers
// counted from the first one shown.
class CPlayerItemAccessContainer : public CPlayerItemAccess {
 public:
  CPlayerItemAccessContainer(CDesktop* desktop, uint32_t tag, Logic::KS::CContainer& container, bool swap)
      : CPlayerItemAccess(desktop, tag, swap), m_container(&container) {}

  const Logic::KS::CItemRecord* GetItemRecord(int32_t area, int32_t index) const override;
  const Logic::KS::CItemSlot* GetSlot(int32_t area, int32_t index) const override;
  bool AcceptsWeaponAt(int32_t, int32_t) const override { return true; }
  bool AcceptsItemAt(int32_t, int32_t) const override { return true; }
  Logic::KS::CItemSlot TakeOut(int32_t area, int32_t index) override;
  void Put(int32_t area, int32_t index, const Logic::KS::CItemSlot& slot) override;
  bool CanEquip(const Logic::KS::CItemRecord&) const override { return true; }
  bool IsPlace(int32_t, int32_t index) const override { return Number(index) != -1; }

  void SetOffset(int32_t first) { m_offset = first; }
  int32_t GetOffset() const { return m_offset; }
  Logic::KS::CContainer& GetContainer() const { return *m_container; }

 private:
  // The slot number of a place; -1 outside the numbers a container keeps.
  int32_t Number(int32_t index) const;

  Logic::KS::CContainer* m_container;
  int32_t m_offset = 0;
};

}  // namespace Client::Interface
