#pragma once
// The item place of every item screen: a slot window that shows what lies at
// one place of an item store (icon, condition or uses bar, amount, price).

#include <cstdint>
#include <string>

#include "code_shared/ui/element.h"
#include "rules/campaign/item_slot.h"

namespace Logic::KS {
class CItemRecord;
}  // namespace Logic::KS

namespace Client::Interface {

class CDesktop;
class CItemInfo;

class CPlayerInventorySlot : public CUIWindowImageButton {
 public:
  enum : int32_t { kPriceValue = 0, kPriceSell = 1, kPriceNone = 2 };
  static constexpr const char* kIconTexture = "ui_equipment_icons_%d";
  static constexpr int32_t kWideSlot = 100;
  static constexpr int32_t kPriceText = 707;
  enum : int32_t { kBarFull = 70, kBarHalf = 467, kBarLow = 71 };

  CPlayerInventorySlot(CDesktop* desktop, int32_t area, const CUIRect& rect, CUIElementStyle* style, int32_t message,
                       CItemInfo* info);

  void SetItem(const Logic::KS::CItemRecord& record, const Logic::KS::CItemSlot& slot);
  void ClearItem();
  void SetIndex(int32_t index) { m_index = index; }
  void SetCapacity(int16_t capacity) { m_capacity = capacity; }
  void SetHint(const std::u16string& format);
  void SetPriceMode(int32_t mode) { m_priceMode = mode; }
  void SetHighlightImage(int32_t image) { m_highlight = image; }
  void ClearHighlightImage() { m_highlight = -1; }
  void HideBars() { m_noBars = true; }
  void SetDraggedFrom(bool on) { m_draggedFrom = on; }
  void SetUsableLook(bool on) { m_usable = on; }

  bool ShowToolTip(const std::u16string& text) override;
  void Draw(CUIDisplay& display) override;

  int32_t GetArea() const { return m_area; }
  int32_t GetIndex() const { return m_index; }
  const Logic::KS::CItemSlot& GetShownSlot() const { return m_slot; }
  const Logic::KS::CItemRecord* GetShownRecord() const { return m_record; }
  int16_t GetCapacity() const { return m_capacity; }
  int32_t GetPriceMode() const { return m_priceMode; }
  bool IsDraggedFrom() const { return m_draggedFrom; }
  bool HasNoBars() const { return m_noBars; }
  // The condition bar's image for the shown item, or -1 when none is drawn.
  int32_t GetConditionBarImage() const;
  // "20", "12/30", "(30)" or empty: the amount line of a stackable item.
  std::string GetAmountText() const;

 private:
  CDesktop* m_desktop;
  int32_t m_area;
  int32_t m_index = 0;
  CItemInfo* m_info;
  bool m_draggedFrom = false;
  bool m_usable = true;
  bool m_wide = false;
  bool m_noBars = false;
  Logic::KS::CItemSlot m_slot;
  const Logic::KS::CItemRecord* m_record = nullptr;
  int16_t m_capacity = -1;
  int32_t m_priceMode = kPriceNone;
  int32_t m_highlight = -1;
};

}  // namespace Client::Interface
