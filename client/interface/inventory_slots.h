#pragma once
// The item place of every item screen: a slot window that shows what lies at
// one place of an item store (icon, condition or uses bar, amount, price),
// the drag-and-drop binding of a slot to its store with the rules of which
// drops are allowed, the dragged item, and the drop zone that throws items
// away. A drag moves nothing until a container accepts the drop, so a drag
// that cannot complete leaves the item where it was.

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/ui/drag_drop.h"
#include "code_shared/ui/element.h"
#include "rules/campaign/item_slot.h"

namespace Logic::KS {
class CCombat;
class CItemRecord;
}  // namespace Logic::KS

struct CMatVector3;

namespace Client::Interface {

class CDesktop;
class CItemInfo;
class CPlayerItemAccess;

// Every object here drags and takes items of this kind.
inline constexpr int32_t kInventoryDragKind = 0x696E7674;  // 'invt'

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
  // The condition bar, or a segment per use of an item with uses.
  void DrawBars(CUIDisplay& display);
  // The amount of a stack and the price, each over a shaded box.
  void DrawLabels(CUIDisplay& display);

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

class CPlayerInventoryDragDropItem : public CUIDragDropItem {
 public:
  static constexpr uint32_t kRefusedTint = 0xE6FF8080u;

  // The style gives the amount's font and colour.
  CPlayerInventoryDragDropItem(CUIElementStyle* style, CPlayerItemAccess* source);
  void Draw(CUIDisplay& display) override;

  CPlayerItemAccess* GetSource() const { return m_source; }
  int32_t GetSourceArea() const { return m_area; }
  int32_t GetSourceIndex() const { return m_index; }
  int32_t GetAmount() const { return m_amount; }
  bool IsWeapon() const { return m_weapon; }
  CDspTexture* GetIcon() const { return m_icon; }

 private:
  friend class CPlayerInventoryDragDropContainer;

  CUIElementStyle* m_style;
  CPlayerItemAccess* m_source;
  CDspTexture* m_icon = nullptr;
  CUIRect m_iconSource;
  int32_t m_area = 12;
  int32_t m_index = 0;
  int32_t m_amount = -1;
  bool m_weapon = false;
};

// Binds one slot window to the place of an item store.
class CPlayerInventoryDragDropContainer : public CUIDragDropContainer {
 public:
  static constexpr const char* kItemStyle = "PQUICK_Itembutton_Small";

  CPlayerInventoryDragDropContainer(CDesktop* desktop, CPlayerItemAccess* access, CPlayerInventorySlot* slot,
                                    CUIWindow* owner, int32_t message);

  bool CanAccept(CUIDragDropItem& item) override;
  void Drop(CUIDragDropItem& item, CUIDragDropContainer& source) override;
  bool CanStartDrag() override;
  bool OnClick(CUIControls& input) override;
  CUIDragDropItem* CreateDragItem() override;
  bool StartDrag(CUIDragDropItem& item) override;
  void OnDragEnd() override;
  void OnDropped() override;

  // Shows in the slot window what the store holds at the slot's place.
  void UpdateSlot();

  CPlayerItemAccess* GetAccess() const { return m_access; }
  CPlayerInventorySlot* GetSlotWindow() const { return m_slot; }

 private:
  CDesktop* m_desktop;
  CPlayerItemAccess* m_access;
  CPlayerInventorySlot* m_slot;
  CUIWindow* m_owner;
  int32_t m_message;
};

// Throws what is dropped on it away: the items wait in a list until the
// screen puts them on the ground.
class CPlayerInventoryDragDropContainerRemove : public CUIDragDropContainer {
 public:
  CPlayerInventoryDragDropContainerRemove(CUIWindow* owner, int32_t message);

  bool CanAccept(CUIDragDropItem&) override { return true; }
  void Drop(CUIDragDropItem& item, CUIDragDropContainer& source) override;
  bool CanStartDrag() override { return false; }
  CUIDragDropItem* CreateDragItem() override { return nullptr; }
  bool StartDrag(CUIDragDropItem&) override { return false; }
  void OnDragEnd() override {}
  void OnDropped() override {}

  // With a combat, the thrown items go to the ground at the point and the
  // list is emptied; without one they stay listed.
  void DropThrownItems(Logic::KS::CCombat* combat, const CMatVector3& point);
  const std::vector<Logic::KS::CItemSlot>& GetThrown() const { return m_thrown; }

 private:
  CUIWindow* m_owner;
  int32_t m_message;
  std::vector<Logic::KS::CItemSlot> m_thrown;
};

// The drop zone's window: a plain image button.
using CPlayerInventorySlotRemove = CUIWindowImageButton;

}  // namespace Client::Interface
