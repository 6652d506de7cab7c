/*
 * Turns the typed data of one item kind into a uniform record with a type code, stack size and
 * price. Each initialiser first calls Reset, then sets the type together with the matching variant
 * alternative, and finally overwrites the defaults that its kind derives from the data. Because
 * Reset also clears flags, weight, icon and picture, the setters have to run after the
 * initialiser. Arithmetic on file values is done in 64 bits and then wrapped or clamped, so odd
 * input gives a defined result.
 */
#include "rules/campaign/item_record.h"

#include <cmath>

namespace Logic::KS {

namespace item_record_detail {

// Truncation toward zero that stays defined for every float the equipment
// files can produce (a negative range gives NaN, huge values overflow).
int32_t TruncateToInt32(float value) {
  if (std::isnan(value)) return 0;
  // INT32_MAX has no exact float form, so the bound is 2 to the 31st, the first value that no
  // longer fits the cast.
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The low 16 bits of a count, as the record's 16-bit stack size; anything
// that does not come out positive holds one unit per slot.
int16_t ClampStackSize(int64_t value) {
  // 65541 keeps its low bits and gives 5; 40000 reads as -25536 and so gives 1.
  const auto low = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFF));
  return low < 1 ? int16_t{1} : low;
}

// Keeps the low 32 bits, so a product too large for 32 bits wraps round instead of being undefined
// as signed overflow would be.
int32_t Wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

}  // namespace item_record_detail

// Leaves type and typed data alone, since every initialiser assigns both right after the call. The
// price of -1 and stack size of 1 remain for kinds that compute neither.
void CItemRecord::Reset(int16_t itemIndex, int32_t resourceId) {
  m_itemIndex = itemIndex;
  m_resourceId = resourceId;
  m_flags = 0;
  m_price = -1;
  m_weight = -1;
  m_stackSize = 1;
  m_icon = CItemImage{};
  m_picture = CItemImage{};
}

void CItemRecord::InitWeapon(const CItemWeaponData& data, int16_t itemIndex, int32_t resourceId) {
  Reset(itemIndex, resourceId);
  m_type = kItemTypeWeapon;
  m_data = data;
  m_price = ComputeWeaponPrice(data);
}

void CItemRecord::InitAmmunition(const CItemAmmunitionData& data, int16_t itemIndex, int32_t resourceId) {
  Reset(itemIndex, resourceId);
  m_type = kItemTypeAmmunition;
  m_data = data;
  // Five boxes per slot, as a 16-bit product.
  m_stackSize = item_record_detail::ClampStackSize(5 * static_cast<int64_t>(data.boxSize));
}

void CItemRecord::InitClothing(const CItemClothingData& data, int16_t itemIndex, int32_t resourceId) {
  Reset(itemIndex, resourceId);
  m_type = kItemTypeClothing;
  m_data = data;
  m_price = ComputeClothingPrice(data);
}

void CItemRecord::InitItem(const CItemUsesData& data, int16_t itemIndex, int32_t resourceId) {
  Reset(itemIndex, resourceId);
  m_type = kItemTypeItem;
  m_data = data;
}

void CItemRecord::InitAttachment(const CItemAttachmentData& data, int16_t itemIndex, int32_t resourceId) {
  Reset(itemIndex, resourceId);
  m_type = kItemTypeAttachment;
  m_data = data;
  m_price = ComputeAttachmentPrice(data);
}

void CItemRecord::InitConsumable(const CItemConsumableData& data, int16_t itemIndex, int32_t resourceId) {
  Reset(itemIndex, resourceId);
  m_type = kItemTypeConsumable;
  m_data = data;
  m_stackSize = item_record_detail::ClampStackSize(data.stackSize);
}

void CItemRecord::InitCollectible(const CItemCollectibleData& data, int16_t itemIndex, int32_t resourceId) {
  Reset(itemIndex, resourceId);
  m_type = kItemTypeCollectible;
  m_data = data;
  m_stackSize = item_record_detail::ClampStackSize(data.stackSize);
}

void CItemRecord::SetIcon(int32_t index, const int16_t rect[4]) {
  m_icon.index = index;
  for (int i = 0; i < 4; ++i) m_icon.rect[i] = rect[i];
}

void CItemRecord::SetPicture(int32_t index, const int16_t rect[4]) {
  m_picture.index = index;
  for (int i = 0; i < 4; ++i) m_picture.rect[i] = rect[i];
}

void CItemRecord::SetFlag(uint32_t bits, bool on) {
  if (on) {
    m_flags |= bits;
  } else {
    m_flags &= ~bits;
  }
}

// These getters go by the alternative the variant holds, not by m_type; the initialisers keep the
// two in step, and a default record is a weapon by both.
const CItemWeaponData* CItemRecord::GetWeaponData() const { return std::get_if<CItemWeaponData>(&m_data); }
const CItemAmmunitionData* CItemRecord::GetAmmunitionData() const { return std::get_if<CItemAmmunitionData>(&m_data); }
const CItemClothingData* CItemRecord::GetClothingData() const { return std::get_if<CItemClothingData>(&m_data); }
const CItemUsesData* CItemRecord::GetItemData() const { return std::get_if<CItemUsesData>(&m_data); }
const CItemAttachmentData* CItemRecord::GetAttachmentData() const { return std::get_if<CItemAttachmentData>(&m_data); }
const CItemConsumableData* CItemRecord::GetConsumableData() const { return std::get_if<CItemConsumableData>(&m_data); }
const CItemCollectibleData* CItemRecord::GetCollectibleData() const {
  return std::get_if<CItemCollectibleData>(&m_data);
}

int32_t CItemRecord::GetMaxCondition() const {
  // The cast keeps the low 16 bits: a quality of 70000 gives 4464.
  if (const CItemWeaponData* weapon = GetWeaponData()) return static_cast<uint16_t>(weapon->quality);
  if (m_type == kItemTypeClothing) return 100;
  return 0;
}

int32_t CItemRecord::GetFullUses() const {
  // A negative count comes out large here: charges of -1 give 65535.
  if (const CItemUsesData* item = GetItemData()) return static_cast<uint16_t>(item->charges);
  return 0;
}

// Range 100, quality 100, damage 33, burst 3 and clip 30 give 10 * (3.3 + 75 + 300), about 3783,
// and so a price of 3780.
int32_t CItemRecord::ComputeWeaponPrice(const CItemWeaponData& data) {
  // Single-precision throughout, as the prices in the shops were made with.
  const float x = std::sqrt(data.bestRange);
  const int32_t qualityDamage = item_record_detail::Wrap32(static_cast<int64_t>(data.quality) * data.damage);
  const float y = static_cast<float>(qualityDamage) / 1000.0f;
  const int32_t burstPart = item_record_detail::Wrap32(25 * static_cast<int64_t>(data.burst));
  const float z = y + static_cast<float>(burstPart) + 10.0f * static_cast<float>(data.clipSize);
  // A negative range makes the square root NaN, which this conversion turns into a price of 0.
  const int32_t p = item_record_detail::TruncateToInt32(x * z);
  // Integer division drops the remainder, leaving a multiple of five rounded toward zero.
  return p / 5 * 5;
}

int32_t CItemRecord::ComputeClothingPrice(const CItemClothingData& data) {
  // Each camouflage value is halved on its own before the sum, so two values of 3 add 1 + 1, not
  // 3.
  const int64_t price = 15 * static_cast<int64_t>(data.armor) + data.camoNight / 2 + data.camoUrban / 2 +
                        data.camoWoods / 2 + data.camoDesert / 2;
  return item_record_detail::Wrap32(price);
}

// Accuracy 4 and silencing 10 give 100 + 80 = 180.
int32_t CItemRecord::ComputeAttachmentPrice(const CItemAttachmentData& data) {
  return item_record_detail::Wrap32(25 * static_cast<int64_t>(data.accuracy) +
                                    8 * static_cast<int64_t>(data.silencing));
}

}  // namespace Logic::KS
