#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "rules/campaign/file_object.h"
#include "rules/campaign/item_slot.h"

class CBaseRandom;

namespace Logic::KS {

class CCatalogue;
class CItemRecord;
struct CItemClothingData;
struct CItemUsesData;
struct CItemWeaponData;

// What a campaign character wears, holds and carries: ten body slots and a
// bag of eighteen. Weapons live only in bag slots 0-2 when the inventory
// chooses the place, everything else in 3-17.
//
// Slot addressing: slot numbers 0-9 are the body slots; 12 is no slot at
// all; any other number from 10 up names the bag, and the bag index (0-17)
// chooses the bag slot. Operations marked "(bag: slot 0)" take bag slot 0
// for bag slot numbers.
class CWorldCharacterInventory : public CFileObject {
 public:
  static constexpr int32_t kBodySlotCount = 10;
  static constexpr int32_t kBagSlotCount = 18;
  static constexpr int32_t kSlotWeapon = 0;
  static constexpr int32_t kSlotHand = 1;
  static constexpr int32_t kSlotCap = 2;
  static constexpr int32_t kSlotGlasses = 3;
  static constexpr int32_t kSlotTorso = 4;
  static constexpr int32_t kSlotVest = 5;
  static constexpr int32_t kSlotFeet = 6;
  static constexpr int32_t kSlotLegs = 7;
  static constexpr int32_t kSlotAmmunition = 8;
  static constexpr int32_t kSlotAttachment = 9;
  static constexpr int32_t kSlotBag = 10;
  static constexpr int32_t kNoSlot = 12;
  // Bag sections.
  static constexpr int32_t kFirstWeaponBagSlot = 0;
  static constexpr int32_t kFirstOtherBagSlot = 3;
  // Weapon class that uses no ammunition.
  static constexpr int32_t kWeaponClassKnife = 3;

  // The body slot an item of the record's kind goes to, or kNoSlot.
  static int32_t GetBodySlot(const CItemRecord& record);
  // False only when both records carry their typed data and the attachment's
  // class is not the weapon's, or the weapon takes no attachments.
  static bool AttachmentFits(const CItemRecord& weapon, const CItemRecord& attachment);

  explicit CWorldCharacterInventory(const CCatalogue& catalogue);
  // Every starting item is added and, where its body slot is free, equipped;
  // the weapon starts loaded from the bag, and an attachment that does not
  // fit the weapon goes to the bag.
  CWorldCharacterInventory(const CCatalogue& catalogue, std::span<const int16_t> startingItems);

  CWorldCharacterInventory(const CWorldCharacterInventory&) = default;
  CWorldCharacterInventory& operator=(const CWorldCharacterInventory&) = default;

  const CCatalogue& GetCatalogue() const { return *m_catalogue; }

  // An empty slot for no slot or a bag index outside 0-17.
  const CItemSlot& GetSlot(int32_t slot, int32_t bagIndex) const;
  // Null for an empty slot, no slot, or an item the catalogue does not hold.
  const CItemRecord* GetItemRecord(int32_t slot, int32_t bagIndex) const;
  const CItemWeaponData* GetWeapon() const;
  const CItemUsesData* GetHandItem() const;
  // The clothing data of a body slot, or null.
  const CItemClothingData* GetClothing(int32_t bodySlot) const;
  int32_t GetCarriedWeight() const { return m_weight; }

  // (bag: slot 0) The amount of an occupied slot, else 0.
  int32_t GetAmount(int32_t slot) const;
  // (bag: slot 0) Both empty, or the same index, amount, condition and uses.
  bool IsSlotEqual(const CWorldCharacterInventory& other, int32_t slot) const;
  // Units of the item in all 28 slots.
  int32_t CountItem(int16_t itemIndex) const;
  int32_t FindInBag(int16_t itemIndex) const;
  // Rounds for the weapon: the magazine plus the bag's boxes of its calibre;
  // 0 without a weapon or for a knife.
  int32_t CountAmmunition() const;
  // Whether a magazine weapon's magazine is empty or below the fraction.
  bool IsMagazineBelow(float fraction) const;
  // Clothing armour of the zone: 0 head, 1 torso, 2 and 3 legs, 5 whole body.
  int32_t GetArmor(int32_t zone) const;
  // The worn clothing's camouflage value of the kind: 0 night, 1 urban,
  // 2 woods, 3 desert, 4 the clothing's property value; 0 for other kinds.
  int32_t GetCamouflage(int32_t kind) const;
  // The camouflage kind that counts on each ground kind of the strategic
  // map (0 to 6); ground kind 7 is off the map and has none.
  static constexpr int32_t kAreaCamouflage[7] = {4, 2, 1, 3, 1, 3, 2};
  bool CanEquip(const CItemRecord& record) const;

  // Stores the value unchecked (the interface's drag and drop).
  void SetSlot(int32_t slot, int32_t bagIndex, const CItemSlot& value);
  void CopySlotsFrom(const CWorldCharacterInventory& other);
  // Occupied body slots only; never below 0.
  void AddCondition(int32_t slot, int16_t delta);

  // Adds to the existing stacks, then to the first free slot of the item's
  // section; the bag index last used, or -1 when nothing was placed. Units
  // that find no room are not placed: `unplaced` (when given) receives how
  // many, so that the caller can keep them.
  int32_t AddToBag(int16_t itemIndex, int16_t amount, int16_t condition, int16_t uses, int16_t* unplaced = nullptr);
  int32_t AddSlotToBag(const CItemSlot& value, int16_t* unplaced = nullptr);
  // Whether AddToBag would place every unit of the value.
  bool CanTakeWhole(const CItemSlot& value) const;
  // Up to `count` units (stackables) or items; the number removed.
  int32_t RemoveFromBag(int16_t itemIndex, int32_t count);
  // n units of a stack go to the first free bag slot among 3-17.
  bool SplitStack(int32_t slot, int32_t bagIndex, int16_t n);
  // One use of an item with uses; the last use empties the slot.
  bool ConsumeUse(int32_t slot, int32_t bagIndex);
  // One unit of a stack; the last empties the slot, except the magazine,
  // which keeps its kind at 0 rounds.
  bool ConsumeOne(int32_t slot, int32_t bagIndex);
  // (bag: slot 0) Fills a stack from the bag's stacks of the same kind, up to
  // the weapon's magazine size (ammunition) or the stack size, and at most
  // `limit` more units (-1: no limit).
  bool FillFromBag(int32_t slot, int16_t limit);
  // Moves a body slot to the bag: bagIndex -1 lets the inventory choose and
  // moves only when the whole slot finds room; a given bag slot swaps with
  // an item of the same body slot.
  bool MoveToBag(int32_t bodySlot, int32_t bagIndex);
  // Equips a bag slot; an occupied body slot first goes to the bag. A weapon
  // whose magazine would keep rounds of another calibre (the bag has no room
  // for them) is refused and nothing changes.
  bool EquipFromBag(int32_t bodySlot, int32_t bagIndex);
  // Removes and answers the slot's value; taking the weapon out first
  // returns a loaded magazine to the bag, and when the bag cannot take the
  // rounds nothing is taken (an empty slot is answered).
  CItemSlot TakeOut(int32_t slot, int32_t bagIndex);
  bool Reload();
  // Makes the magazine slot agree with the weapon: foreign rounds go to the
  // bag (or stay when the bag has no room), and a magazine weapon gets an
  // empty magazine of its calibre.
  void CheckLoadedAmmunition();
  void CheckAttachment();
  void AfterWeaponChange();
  bool EquipFirstWeapon();
  // Readies an item with uses of the kind (and SubType unless -1) in the hand.
  bool ReadyItemOfKind(int32_t itemKind, int32_t subType);
  // A new item at full condition, uses or box; equipped when asked and its
  // body slot is free. The bag index, or -1 when the item does not fit as a
  // whole (then nothing changes: a box is never split between bag and void).
  int32_t AddNewItem(int16_t itemIndex, bool equip);

  // A fallen character of the player: body slots are copied, the bag emptied
  // into `out`.
  void DropAll(std::vector<CItemSlot>& out);
  // Any other fallen character: the weapon and some clothing drop by chance
  // at a random condition, loaded rounds and the whole bag always.
  void DropLoot(std::vector<CItemSlot>& out, CBaseRandom& random, float chance);

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  CItemSlot* SlotAt(int32_t slot, int32_t bagIndex);
  void RecomputeWeight();
  bool IsStackable(const CItemSlot& value) const;
  // No rounds loaded, or rounds of the equipped weapon's calibre.
  bool MagazineFitsWeapon() const;

  const CCatalogue* m_catalogue;
  CItemSlot m_body[kBodySlotCount];
  CItemSlot m_bag[kBagSlotCount];
  int32_t m_weight = 0;
};

}  // namespace Logic::KS
