#pragma once

#include <cstdint>
#include <variant>

namespace Logic::KS {

// Kinds of item the campaign knows; 1, 5 and 6 stack.
enum EItemType : uint32_t {
  kItemTypeWeapon = 0,
  kItemTypeAmmunition = 1,
  kItemTypeClothing = 2,
  kItemTypeItem = 3,
  kItemTypeAttachment = 4,
  kItemTypeConsumable = 5,
  kItemTypeCollectible = 6,
};
inline constexpr int32_t kItemTypeCount = 7;

inline constexpr bool IsStackableItemType(uint32_t type) {
  return type == kItemTypeAmmunition || type == kItemTypeConsumable || type == kItemTypeCollectible;
}

// Bit of the record flags: the shops offer the record.
inline constexpr uint32_t kItemFlagDeliverable = 1;

// Image index and rectangle (left, top, right, bottom), kept for the interface.
struct CItemImage {
  int32_t index = 0;
  int16_t rect[4] = {0, 0, 1, 1};
};

struct CItemWeaponData {
  int32_t weaponClass = 0;  // 0 Launcher, 1 Rifle, 2 HandGun, 3 Knife, 4 None
  int32_t gunType = 6;      // 0 Shotgun .. 5 SubmachineGun, 6 none
  int32_t calibre = 0;
  int32_t quality = 0;
  int32_t damage = 0;
  int32_t burst = 0;
  int32_t automatic = 0;
  int32_t rpm = 0;
  int32_t clipSize = 0;
  float bestRange = 0.0f;
  float spread = 0.0f;
  float stanceFactor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int32_t disableAttachments = 0;
};

struct CItemAmmunitionData {
  int32_t calibre = 0;
  int32_t damageKind = 0;  // 0 Physical
  uint32_t projectiles = 0;
  int32_t boxSize = 0;
  float armorFactor = 0.0f;
};

struct CItemClothingData {
  int32_t clothingKind = 0;  // 0 Cap, 2 Glasses, 3 Torso, 4 Vest, 5 Legs, 6 Feet, 7 Attachment
  int32_t armor = 0;
  int32_t camoNight = 0;
  int32_t camoUrban = 0;
  int32_t camoWoods = 0;
  int32_t camoDesert = 0;
  int32_t property = 2;
};

struct CItemUsesData {
  int32_t itemKind = 0;  // 0 Medikit, 1 Grenade, 2 Mine, 3 Defuse, 4 Explosive, 5 Opener, 6 Tool
  int32_t subType = 0;
  int32_t charges = 0;
  int32_t requirement = 0;
  int32_t efficiency = 0;
  float range = 0.0f;
};

struct CItemAttachmentData {
  int32_t weaponClass = 0;
  int32_t accuracy = 0;
  int32_t silencing = 0;
};

struct CItemConsumableData {
  int32_t consumableKind = 0;  // 0 Food, 1 Drink, 2 Drug, 3 Mag
  int32_t stackSize = 0;
  int32_t efficiency = 0;
};

struct CItemCollectibleData {
  int32_t stackSize = 0;
  int32_t convertToMoney = 0;
};

// One kind of item, registered once in the catalogue by the equipment loader
// and read-only afterwards. Slots, inventories and containers hold only its
// item index.
class CItemRecord {
 public:
  CItemRecord() = default;

  // Each initialiser resets every field, sets the typed data and computes
  // the price (weapons, clothing and attachments; -1 for the others).
  void InitWeapon(const CItemWeaponData& data, int16_t itemIndex, int32_t resourceId);
  void InitAmmunition(const CItemAmmunitionData& data, int16_t itemIndex, int32_t resourceId);
  void InitClothing(const CItemClothingData& data, int16_t itemIndex, int32_t resourceId);
  void InitItem(const CItemUsesData& data, int16_t itemIndex, int32_t resourceId);
  void InitAttachment(const CItemAttachmentData& data, int16_t itemIndex, int32_t resourceId);
  void InitConsumable(const CItemConsumableData& data, int16_t itemIndex, int32_t resourceId);
  void InitCollectible(const CItemCollectibleData& data, int16_t itemIndex, int32_t resourceId);

  void SetIcon(int32_t index, const int16_t rect[4]);
  void SetPicture(int32_t index, const int16_t rect[4]);
  void SetFlag(uint32_t bits, bool on);
  void SetPrice(int32_t price) { m_price = price; }
  void SetWeight(int32_t weight) { m_weight = weight; }

  uint32_t GetType() const { return m_type; }
  int16_t GetItemIndex() const { return m_itemIndex; }
  int32_t GetResourceId() const { return m_resourceId; }
  uint32_t GetFlags() const { return m_flags; }
  int32_t GetPrice() const { return m_price; }
  int32_t GetWeight() const { return m_weight; }
  // The most units one slot may hold; never below 1, so that every loop that
  // splits a quantity into stacks makes progress even when the equipment
  // file's numbers make the stored product zero or negative.
  int16_t GetStackSize() const { return m_stackSize; }
  const CItemImage& GetIcon() const { return m_icon; }
  const CItemImage& GetPicture() const { return m_picture; }

  // The typed data when the record is of that type, else null.
  const CItemWeaponData* GetWeaponData() const;
  const CItemAmmunitionData* GetAmmunitionData() const;
  const CItemClothingData* GetClothingData() const;
  const CItemUsesData* GetItemData() const;
  const CItemAttachmentData* GetAttachmentData() const;
  const CItemConsumableData* GetConsumableData() const;
  const CItemCollectibleData* GetCollectibleData() const;

  // Weapons: the low 16 bits of Quality, unsigned; clothing 100; else 0.
  int32_t GetMaxCondition() const;
  // Items with uses: the low 16 bits of Charges, unsigned; else 0.
  int32_t GetFullUses() const;

  // The computed prices, exposed for the loader's checks and the tests.
  static int32_t ComputeWeaponPrice(const CItemWeaponData& data);
  static int32_t ComputeClothingPrice(const CItemClothingData& data);
  static int32_t ComputeAttachmentPrice(const CItemAttachmentData& data);

 private:
  void Reset(int16_t itemIndex, int32_t resourceId);

  uint32_t m_type = kItemTypeWeapon;
  int16_t m_itemIndex = -1;
  int32_t m_resourceId = -1;
  uint32_t m_flags = 0;
  int32_t m_price = -1;
  int32_t m_weight = -1;
  int16_t m_stackSize = 1;
  CItemImage m_icon;
  CItemImage m_picture;
  // Alternatives in the order of the type codes.
  std::variant<CItemWeaponData, CItemAmmunitionData, CItemClothingData, CItemUsesData, CItemAttachmentData,
               CItemConsumableData, CItemCollectibleData>
      m_data;
};

}  // namespace Logic::KS
