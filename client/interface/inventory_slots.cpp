/*
 * Shows places of item stores in slot windows and moves items between them by drag and drop. A
 * container reads the record and contents at its slot's area and index and pushes them into the
 * window, which keeps its own copy and goes stale until UpdateSlot runs again. Starting a drag
 * only notes the source place; CanAccept judges a target, and Drop then moves the item, refreshes
 * both slots and messages the owner. The drop zone instead takes the item out of its store and
 * holds it in a list until DropThrownItems.
 */
#include "client/interface/inventory_slots.h"

#include <cstdio>

#include "client/interface/desktop.h"
#include "client/interface/item_access.h"
#include "client/interface/item_info.h"
#include "client/interface/wide_format.h"
#include "code_shared/math/vector3.h"
#include "code_shared/ui/controls.h"
#include "code_shared/base/text_util.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/element_style.h"
#include "code_shared/ui/font_output.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/system.h"

namespace inventory_slots {

constexpr size_t kHintBuffer = 512;
constexpr int32_t kDraggedDim = 80;
constexpr uint8_t kDraggedAlpha = 90;
constexpr uint8_t kBarAlpha = 100;

// Scales each channel by 175/255 and replaces the alpha with a fixed one: a channel of 200 becomes
// 137, whatever the alpha was.
CUIColor Dimmed(CUIColor color) {
  auto dim = [](uint32_t c) { return c * (255 - kDraggedDim) / 255; };
  return CUIColor::FromArgb(kDraggedAlpha, dim(color.R()), dim(color.G()), dim(color.B()));
}

// Halving green and blue while red and alpha stay turns the icon reddish: white becomes 255, 127,
// 127.
CUIColor Unusable(CUIColor color) { return CUIColor::FromArgb(color.A(), color.R(), color.G() / 2, color.B() / 2); }

// The templates' plain white cell, tinted for the label boxes.
constexpr int32_t kWhiteCell = 13;
// Either shift key turns a press on a slot into a click.
constexpr int32_t kRightShiftKey = 76;
constexpr int32_t kLeftShiftKey = 77;
// A slot of this area is neither the start nor the target of a drag; CanStartDrag and CanAccept
// both refuse it.
constexpr int32_t kAmmunitionSlot = 8;

// Fills source with the icon's rectangle in the texture even when there is no desktop and the
// result is null. An icon index of 3 asks for "ui_equipment_icons_3".
CDspTexture* IconOf(Client::Interface::CDesktop* desktop, const Logic::KS::CItemRecord& record, CUIRect& source) {
  char name[32];
  std::snprintf(name, sizeof(name), Client::Interface::CPlayerInventorySlot::kIconTexture, record.GetIcon().index);
  const int16_t* r = record.GetIcon().rect;
  source = CUIRect(r[0], r[1], r[2], r[3]);
  return desktop != nullptr ? desktop->FindTexture(name) : nullptr;
}

}  // namespace inventory_slots

namespace is = inventory_slots;

namespace Client::Interface {

CPlayerInventorySlot::CPlayerInventorySlot(CDesktop* desktop, int32_t area, const CUIRect& rect, CUIElementStyle* style,
                                           int32_t message, CItemInfo* info)
    : CUIWindowImageButton(rect, style, message, 0), m_desktop(desktop), m_area(area), m_info(info) {
  SetFlag(UIW_RIGHT_CLICK, true);
}

// The slot contents are copied but the record is kept by pointer, so it must outlive its display
// here. The capacity is not touched; it is set separately through SetCapacity.
void CPlayerInventorySlot::SetItem(const Logic::KS::CItemRecord& record, const Logic::KS::CItemSlot& slot) {
  CUIRect source;
  CDspTexture* icon = is::IconOf(m_desktop, record, source);
  SetImage(icon, source);
  m_slot = slot;
  m_record = &record;
  // Weapons never count as wide, and a slot exactly 100 across does not either.
  m_wide = record.GetType() != Logic::KS::kItemTypeWeapon && m_rect.Width() > kWideSlot;
  if (m_desktop != nullptr) SetToolTip(u"|c1|" + m_desktop->GetItemText(record.GetItemIndex()) + u"|c0|");
}

// Also resets the capacity to -1, so it has to be set again once the slot is refilled.
void CPlayerInventorySlot::ClearItem() {
  SetImage(nullptr, CUIRect());
  m_slot = Logic::KS::CItemSlot();
  m_capacity = -1;
  m_record = nullptr;
  m_wide = false;
  if (m_desktop != nullptr) SetToolTip(m_desktop->GetItemText(0));
}

// Puts the current tooltip into the format, so it must follow SetItem or ClearItem, which replace
// the tooltip. Calling it twice wraps the text twice.
void CPlayerInventorySlot::SetHint(const std::u16string& format) {
  SetToolTip(FormatWide(format, {std::u16string_view(GetToolTip())}, is::kHintBuffer));
}

// The item info follows the tooltip: it opens for a filled slot and hides for an empty one. With
// an item but no logic system it is left as it is, since there is no catalogue to describe the
// item from.
bool CPlayerInventorySlot::ShowToolTip(const std::u16string& text) {
  const bool shown = CUIWindowImageButton::ShowToolTip(text);
  Logic::KS::CSystem* logic = m_desktop != nullptr ? m_desktop->GetLogic() : nullptr;
  if (m_info != nullptr && m_record != nullptr && logic != nullptr) {
    m_info->Show(m_slot, logic->GetCatalogue(), false);
  } else if (m_info != nullptr && m_record == nullptr) {
    m_info->Hide(false);
  }
  return shown;
}

// The result also decides whether DrawBars draws a condition bar at all. With a maximum of 100, a
// condition of 95 gives the full image, 60 the half one and 45 the low one.
int32_t CPlayerInventorySlot::GetConditionBarImage() const {
  if (m_record == nullptr || m_noBars) return -1;
  const uint32_t type = m_record->GetType();
  if (type != Logic::KS::kItemTypeWeapon && type != Logic::KS::kItemTypeClothing) return -1;
  const int32_t full = m_record->GetMaxCondition();
  // Rules out a division by zero here and in DrawBars, which divides only after this method has
  // returned an image.
  if (full < 1) return -1;
  const float ratio = static_cast<float>(m_slot.condition) / static_cast<float>(full);
  return ratio >= 0.9f ? kBarFull : ratio >= 0.5f ? kBarHalf : kBarLow;
}

std::string CPlayerInventorySlot::GetAmountText() const {
  if (m_record == nullptr || !Logic::KS::IsStackableItemType(m_record->GetType())) return {};
  const bool amount = m_slot.amount != 0;
  // Only -1 means that no capacity was set; a capacity of 0 is still printed.
  if (amount && m_capacity != -1) return std::to_string(m_slot.amount) + "/" + std::to_string(m_capacity);
  if (m_capacity != -1) return "(" + std::to_string(m_capacity) + ")";
  return amount ? std::to_string(m_slot.amount) : std::string();
}

// Disabled wins over pressed, and pressed over hovered. A disabled slot gets neither tint, bars
// nor labels, and a slot being dragged from keeps its bars but loses its labels.
void CPlayerInventorySlot::Draw(CUIDisplay& display) {
  if (m_style == nullptr) return;
  const bool disabled = HasFlag(UIW_DISABLED);
  CUIColorGradient color = Colors[0];
  if (disabled) {
    color = m_style->GetStateGradient(11);
  } else if (HasFlag(UIW_PRESSED)) {
    color = m_style->GetStateGradient(12);
  } else if (HasFlag(UIW_HOVERED)) {
    color = m_style->GetStateGradient(10);
  }
  // The dragged look takes precedence, so an unusable item is dimmed and not reddened while it is
  // being dragged.
  if (!disabled && m_draggedFrom) {
    color = CUIColorGradient(color.Mode, is::Dimmed(color.A), is::Dimmed(color.B));
  } else if (!disabled && !m_usable) {
    color = CUIColorGradient(color.Mode, is::Unusable(color.A), is::Unusable(color.B));
  }
  if (!disabled) DrawBars(display);
  DrawFrame(display, m_rect, false);
  DrawImage(display, color, 0, 0, 0, 0);
  if (ShowsOverlay() && !HasFlag(UIW_CHECKED)) DrawFrame(display, m_rect, true);
  if (!disabled && !m_draggedFrom && m_record != nullptr) DrawLabels(display);
}

void CPlayerInventorySlot::DrawBars(CUIDisplay& display) {
  // An item without a condition bar falls back to the full bar's image, which the use segments
  // below are drawn with.
  const CUITemplatesVisitor::ResolvedImage* image =
      m_desktop != nullptr && m_desktop->GetTemplates() != nullptr && m_record != nullptr && !m_noBars
          ? m_desktop->GetTemplates()->FindImage(GetConditionBarImage() != -1 ? GetConditionBarImage() : kBarFull)
          : nullptr;
  if (image == nullptr) return;
  // During a drag the alphas fall from 140 and 200 to 40 and 100, so the bars fade along with the
  // icon.
  const uint32_t alpha = m_draggedFrom ? 0 : is::kBarAlpha;
  const CUIColor empty = CUIColor::FromArgb(alpha + 40, 40, 40, 40),
                 full = CUIColor::FromArgb(alpha + 100, 200, 200, 200);
  const auto layer = static_cast<uint8_t>(m_layer + 1);
  if (GetConditionBarImage() != -1) {
    const float ratio = static_cast<float>(m_slot.condition) / static_cast<float>(m_record->GetMaxCondition());
    display.DrawImage(image->texture, CUIRect(m_rect.left + 2, m_rect.top + 2, m_rect.left + 5, m_rect.bottom - 2),
                      image->source, empty, 1, layer, CUIPoint{});
    // The fill grows from the bottom over the dark strip drawn just before. In a slot 44 high the
    // strip is 40 high, and a ratio of 0.5 fills the lower 20.
    const auto filled = static_cast<int32_t>(static_cast<float>(m_rect.Height() - 4) * ratio);
    display.DrawImage(image->texture,
                      CUIRect(m_rect.left + 2, m_rect.bottom - 2 - filled, m_rect.left + 5, m_rect.bottom - 2),
                      image->source, full, 1, layer, CUIPoint{});
    return;
  }
  // Other types count as having no uses, which also keeps the divisions by uses below away from
  // zero.
  const int32_t uses = m_record->GetType() == Logic::KS::kItemTypeItem ? m_record->GetFullUses() : 0;
  if (uses < 1) return;
  // One segment per use along the bottom; a wide slot leaves room for the name.
  const int32_t width = m_rect.Width() - 1 - (m_wide ? 60 : 0);
  const int32_t left = m_rect.left + (m_wide ? 30 : 0);
  for (int32_t k = 0; k < uses; ++k) {
    // Multiplying before dividing spreads the rounding over the segments. A plain slot 41 across
    // has a width of 40; with 3 uses the segments start 1, 14 and 27 from the left edge and are 12
    // wide each, leaving a gap of one between them.
    const int32_t x = left + k * width / uses + 1;
    display.DrawImage(image->texture, CUIRect(x, m_rect.bottom - 5, x + width / uses - 1, m_rect.bottom - 2),
                      image->source, k < m_slot.usesLeft ? full : empty, 1, layer, CUIPoint{});
  }
}

// Relies on Draw having checked the style and the record, as neither is tested again here. A
// missing cell image costs only the shading; the text is still printed.
void CPlayerInventorySlot::DrawLabels(CUIDisplay& display) {
  const CUITemplatesVisitor::ResolvedImage* cell = m_desktop != nullptr && m_desktop->GetTemplates() != nullptr
                                                       ? m_desktop->GetTemplates()->FindImage(is::kWhiteCell)
                                                       : nullptr;
  const CUIColor light = CUIColor::FromArgb(30, 0, 0, 0), dark = CUIColor::FromArgb(140, 0, 0, 0);
  const auto layer = static_cast<uint8_t>(m_layer + 2);
  CUIFontOutput& output = m_style->GetFontOutput();
  // The amount box is shaded for every stackable item, even when GetAmountText returns nothing to
  // print in it.
  if (Logic::KS::IsStackableItemType(m_record->GetType())) {
    const CUIRect box(m_rect.right - 47, m_rect.bottom - 14, m_rect.right - 1, m_rect.bottom - 1);
    if (cell != nullptr)
      display.DrawImageGradient(cell->texture, box, cell->source, CUIColorGradient(1, light, dark), 1, layer,
                                CUIPoint{});
    PrepareFontOutput(3, m_style->GetStateGradient(1));
    const CUIRect text(m_rect.left - 3, m_rect.top - 6, m_rect.right - 3, m_rect.bottom - 6);
    output.PrintAlignedAnsi(GetAmountText(), text, 1, 2);
  }
  Logic::KS::CSystem* logic = m_desktop != nullptr ? m_desktop->GetLogic() : nullptr;
  // Both kinds of price are worked out from the catalogue, so without a logic system the price
  // line is left out.
  if (m_priceMode == kPriceNone || logic == nullptr) return;
  const CUIRect box(m_rect.left, m_rect.top + 2, m_rect.left + 46, m_rect.top + 15);
  if (cell != nullptr)
    display.DrawImageGradient(cell->texture, box, cell->source, CUIColorGradient(1, dark, light), 1, layer, CUIPoint{});
  PrepareFontOutput(3, m_style->GetStateGradient(1));
  const std::u16string& label = m_desktop->GetText(CDesktop::kMainTexts, kPriceText);
  output.PrintAligned(label, box, 0, 1);
  std::string price;
  FormatGroupedNumber(
      m_priceMode == kPriceValue ? m_slot.GetValue(logic->GetCatalogue()) : m_slot.GetSellPrice(logic->GetCatalogue()),
      price, ',');
  // The number starts 2 past the measured end of the label: a label 30 wide puts it 32 from the
  // box's left edge. The right edge reaches 40 beyond the shaded box to give long prices room.
  output.PrintAlignedAnsi(price, CUIRect(box.left + output.MeasureText(label) + 2, box.top, box.right + 40, box.bottom),
                          0, 1);
}

// ---- the dragged item ----

CPlayerInventoryDragDropItem::CPlayerInventoryDragDropItem(CUIElementStyle* style, CPlayerItemAccess* source)
    : CUIDragDropItem(kInventoryDragKind), m_style(style), m_source(source) {}

// Draws nothing until StartDrag has supplied an icon and a source area.
void CPlayerInventoryDragDropItem::Draw(CUIDisplay& display) {
  if (m_icon == nullptr || m_area == CPlayerItemAccess::kNoArea) return;
  const int32_t w = m_iconSource.Width(), h = m_iconSource.Height();
  // Centres the icon on the drag position. Adding the full size to the left edge, and not another
  // half, keeps odd sizes intact: at X = 100 a width of 45 spans 78 to 123.
  const CUIRect rect(X - w / 2, Y - h / 2, X - w / 2 + w, Y - h / 2 + h);
  // A drop here would be refused: the icon turns red.
  const CUIColor tint = Accepted != 0 ? CUIColor(0xFFFFFFFFu) : CUIColor(kRefusedTint);
  display.DrawImage(m_icon, rect, m_iconSource, tint, 1, 0, CUIPoint{});
  // A negative amount marks an item that does not stack, which gets no number.
  if (m_amount < 0 || m_style == nullptr) return;
  CUIFontOutput& output = m_style->GetFontOutput();
  output.Colors[0] = m_style->GetStateGradient(1);
  output.PrintAlignedAnsi(std::to_string(m_amount),
                          CUIRect(rect.left - 3, rect.top - 6, rect.right - 3, rect.bottom - 6), 1, 2);
}

// ---- a slot's binding to its store ----

CPlayerInventoryDragDropContainer::CPlayerInventoryDragDropContainer(CDesktop* desktop, CPlayerItemAccess* access,
                                                                     CPlayerInventorySlot* slot, CUIWindow* owner,
                                                                     int32_t message)
    : CUIDragDropContainer(kInventoryDragKind, true, true), m_desktop(desktop), m_access(access), m_slot(slot),
      m_owner(owner), m_message(message) {}

bool CPlayerInventoryDragDropContainer::CanStartDrag() {
  return m_access->GetItemRecord(m_slot->GetArea(), m_slot->GetIndex()) != nullptr &&
         m_slot->GetArea() != is::kAmmunitionSlot;
}

bool CPlayerInventoryDragDropContainer::OnClick(CUIControls& input) {
  return input.KeyState(is::kRightShiftKey) > 0 || input.KeyState(is::kLeftShiftKey) > 0;
}

// The new item knows only its store and style; StartDrag fills in the rest. Without a desktop the
// style is null, and the item is then drawn without its amount.
CUIDragDropItem* CPlayerInventoryDragDropContainer::CreateDragItem() {
  return new CPlayerInventoryDragDropItem(m_desktop != nullptr ? m_desktop->GetElementStyle(kItemStyle) : nullptr,
                                          m_access);
}

// Records where the item lies and how it looks, but leaves it in the store.
bool CPlayerInventoryDragDropContainer::StartDrag(CUIDragDropItem& item) {
  auto* dragged = dynamic_cast<CPlayerInventoryDragDropItem*>(&item);
  const int32_t area = m_slot->GetArea(), index = m_slot->GetIndex();
  const Logic::KS::CItemRecord* record = m_access->GetItemRecord(area, index);
  const Logic::KS::CItemSlot* slot = m_access->GetSlot(area, index);
  // Checked before anything is written, so a refused start leaves both the drag item and the slot
  // window unchanged.
  if (dragged == nullptr || record == nullptr || slot == nullptr) return false;
  dragged->m_icon = is::IconOf(m_desktop, *record, dragged->m_iconSource);
  dragged->m_area = area;
  dragged->m_index = index;
  dragged->m_amount = Logic::KS::IsStackableItemType(record->GetType()) ? slot->amount : -1;
  dragged->m_weapon = record->GetType() == Logic::KS::kItemTypeWeapon;
  m_slot->SetDraggedFrom(true);
  if (m_desktop != nullptr) m_desktop->PlayItemSound(*record);
  return true;
}

// The mark has to go whether the drag ends here or in OnDropped, or the source slot would stay dim
// and without labels.
void CPlayerInventoryDragDropContainer::OnDragEnd() { m_slot->SetDraggedFrom(false); }
void CPlayerInventoryDragDropContainer::OnDropped() { m_slot->SetDraggedFrom(false); }

// Decides without changing either store. The source is read afresh from its store and not from the
// drag item, so a place that has been emptied since the drag began is refused.
bool CPlayerInventoryDragDropContainer::CanAccept(CUIDragDropItem& item) {
  auto* dragged = dynamic_cast<CPlayerInventoryDragDropItem*>(&item);
  if (dragged == nullptr || dragged->GetSource() == nullptr) return false;
  CPlayerItemAccess& source = *dragged->GetSource();
  const int32_t area = m_slot->GetArea(), index = m_slot->GetIndex();
  const int32_t sourceArea = dragged->GetSourceArea(), sourceIndex = dragged->GetSourceIndex();
  if (sourceArea == CPlayerItemAccess::kNoArea || area == is::kAmmunitionSlot) return false;
  const Logic::KS::CItemSlot* value = source.GetSlot(sourceArea, sourceIndex);
  if (value == nullptr || !value->IsOccupied()) return false;
  const Logic::KS::CItemSlot* here = m_access->GetSlot(area, index);
  const bool occupied = here != nullptr && here->IsOccupied();
  // Dropping on an occupied place exchanges two items and so changes both stores; one store that
  // forbids swapping is enough to refuse it.
  if ((!m_access->AllowsSwap() || !source.AllowsSwap()) && occupied) return false;
  if (!m_access->CanAccept(*value, area, index)) return false;
  const Logic::KS::CItemRecord* record = source.GetItemRecord(sourceArea, sourceIndex);
  if (record == nullptr) return false;
  const int32_t bodySlot = Logic::KS::CWorldCharacterInventory::GetBodySlot(*record);
  // On the area that matches the item's own body slot, CanEquip alone has the last word. Any other
  // area except the bag is refused by the next test.
  if (bodySlot == area) return m_access->CanEquip(*record);
  if (area != CPlayerItemAccess::kBag) return false;
  // Weapons leave here, so the body slot comparison below applies only to other items.
  if (record->GetType() == Logic::KS::kItemTypeWeapon) return m_access->AcceptsWeaponAt(CPlayerItemAccess::kBag, index);
  const Logic::KS::CItemRecord* present = m_access->GetItemRecord(area, index);
  // An item already in the bag place must belong to the same body slot as the dragged one. When
  // the dragged item comes from the body, the one going back in exchange then fits the place it
  // left.
  if (present != nullptr && Logic::KS::CWorldCharacterInventory::GetBodySlot(*present) != bodySlot) return false;
  return m_access->AcceptsItemAt(CPlayerItemAccess::kBag, index);
}

// Does not repeat the tests of CanAccept, so the caller must have asked it first.
void CPlayerInventoryDragDropContainer::Drop(CUIDragDropItem& item, CUIDragDropContainer& source) {
  auto* dragged = dynamic_cast<CPlayerInventoryDragDropItem*>(&item);
  auto* from = dynamic_cast<CPlayerInventoryDragDropContainer*>(&source);
  if (dragged == nullptr || from == nullptr) return;
  from->m_access->Move(dragged->GetSourceArea(), dragged->GetSourceIndex(), *m_access, m_slot->GetArea(),
                       m_slot->GetIndex());
  // Both windows are refreshed after the move because a swap changes both places. The owner is
  // told last, when stores and windows agree again.
  from->UpdateSlot();
  UpdateSlot();
  if (m_owner != nullptr) m_owner->OnMessage(0, m_message, 0);
}

// Must run after each change to the store at this place, as the window does not watch it. A record
// without an occupied slot counts as empty.
void CPlayerInventoryDragDropContainer::UpdateSlot() {
  const int32_t area = m_slot->GetArea(), index = m_slot->GetIndex();
  const Logic::KS::CItemRecord* record = m_access->GetItemRecord(area, index);
  const Logic::KS::CItemSlot* slot = m_access->GetSlot(area, index);
  if (record != nullptr && slot != nullptr && slot->IsOccupied()) {
    m_slot->SetItem(*record, *slot);
  } else {
    m_slot->ClearItem();
  }
}

// ---- the drop zone ----

CPlayerInventoryDragDropContainerRemove::CPlayerInventoryDragDropContainerRemove(CUIWindow* owner, int32_t message)
    : CUIDragDropContainer(kInventoryDragKind, false, true), m_owner(owner), m_message(message) {}

// CanAccept of the drop zone agrees to everything, so items of the wrong kind are first turned
// away here, before anything leaves a store.
void CPlayerInventoryDragDropContainerRemove::Drop(CUIDragDropItem& item, CUIDragDropContainer& source) {
  auto* dragged = dynamic_cast<CPlayerInventoryDragDropItem*>(&item);
  auto* from = dynamic_cast<CPlayerInventoryDragDropContainer*>(&source);
  if (dragged == nullptr || from == nullptr || dragged->GetSource() == nullptr) return;
  const Logic::KS::CItemSlot taken = dragged->GetSource()->TakeOut(dragged->GetSourceArea(), dragged->GetSourceIndex());
  // From here until DropThrownItems the item exists only in this list, as its store has already
  // given it up. An empty result is not listed.
  if (taken.IsOccupied()) m_thrown.push_back(taken);
  from->UpdateSlot();
  if (m_owner != nullptr) m_owner->OnMessage(0, m_message, 0);
}

void CPlayerInventoryDragDropContainerRemove::DropThrownItems(Logic::KS::CCombat* combat, const CMatVector3& point) {
  // Without a level to drop them into the items stay listed, not lost.
  if (combat == nullptr) return;
  // An empty list makes no call, and clearing it afterwards keeps a second call from dropping the
  // same items again.
  if (!m_thrown.empty()) combat->DropItems(true, true, point, m_thrown);
  m_thrown.clear();
}

}  // namespace Client::Interface
