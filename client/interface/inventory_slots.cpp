#include "client/interface/inventory_slots.h"

#include <cstdio>

#include "client/interface/desktop.h"
#include "client/interface/wide_format.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/element_style.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/item_record.h"

namespace inventory_slots {

constexpr size_t kHintBuffer = 512;
constexpr int32_t kDraggedDim = 80;
constexpr uint8_t kDraggedAlpha = 90;
constexpr uint8_t kBarAlpha = 100;

bool IsStackable(const Logic::KS::CItemRecord& record) {
  const uint32_t type = record.GetType();
  return type == Logic::KS::kItemTypeAmmunition || type == Logic::KS::kItemTypeConsumable ||
         type == Logic::KS::kItemTypeCollectible;
}

CUIColor Dimmed(CUIColor color) {
  auto dim = [](uint32_t c) { return c * (255 - kDraggedDim) / 255; };
  return CUIColor::FromArgb(kDraggedAlpha, dim(color.R()), dim(color.G()), dim(color.B()));
}

CUIColor Unusable(CUIColor color) { return CUIColor::FromArgb(color.A(), color.R(), color.G() / 2, color.B() / 2); }

}  // namespace inventory_slots

namespace is = inventory_slots;

namespace Client::Interface {

CPlayerInventorySlot::CPlayerInventorySlot(CDesktop* desktop, int32_t area, const CUIRect& rect, CUIElementStyle* style,
                                           int32_t message, CItemInfo* info)
    : CUIWindowImageButton(rect, style, message, 0), m_desktop(desktop), m_area(area), m_info(info) {
  SetFlag(UIW_RIGHT_CLICK, true);
}

void CPlayerInventorySlot::SetItem(const Logic::KS::CItemRecord& record, const Logic::KS::CItemSlot& slot) {
  char name[32];
  std::snprintf(name, sizeof(name), kIconTexture, record.GetIcon().index);
  const int16_t* r = record.GetIcon().rect;
  SetImage(m_desktop != nullptr ? m_desktop->FindTexture(name) : nullptr, CUIRect(r[0], r[1], r[2], r[3]));
  m_slot = slot;
  m_record = &record;
  m_wide = record.GetType() != Logic::KS::kItemTypeWeapon && m_rect.Width() > kWideSlot;
  if (m_desktop != nullptr) SetToolTip(u"|c1|" + m_desktop->GetItemText(record.GetItemIndex()) + u"|c0|");
}

void CPlayerInventorySlot::ClearItem() {
  SetImage(nullptr, CUIRect());
  m_slot = Logic::KS::CItemSlot();
  m_capacity = -1;
  m_record = nullptr;
  m_wide = false;
  if (m_desktop != nullptr) SetToolTip(m_desktop->GetItemText(0));
}

void CPlayerInventorySlot::SetHint(const std::u16string& format) {
  SetToolTip(FormatWide(format, {std::u16string_view(GetToolTip())}, is::kHintBuffer));
}

bool CPlayerInventorySlot::ShowToolTip(const std::u16string& text) {
  // The item details panel comes with the item info window.
  return CUIWindowImageButton::ShowToolTip(text);
}

int32_t CPlayerInventorySlot::GetConditionBarImage() const {
  if (m_record == nullptr || m_noBars) return -1;
  const uint32_t type = m_record->GetType();
  if (type != Logic::KS::kItemTypeWeapon && type != Logic::KS::kItemTypeClothing) return -1;
  const int32_t full = m_record->GetMaxCondition();
  if (full < 1) return -1;
  const float ratio = static_cast<float>(m_slot.condition) / static_cast<float>(full);
  return ratio >= 0.9f ? kBarFull : ratio >= 0.5f ? kBarHalf : kBarLow;
}

std::string CPlayerInventorySlot::GetAmountText() const {
  if (m_record == nullptr || !is::IsStackable(*m_record)) return {};
  const bool amount = m_slot.amount != 0;
  if (amount && m_capacity != -1) return std::to_string(m_slot.amount) + "/" + std::to_string(m_capacity);
  if (m_capacity != -1) return "(" + std::to_string(m_capacity) + ")";
  return amount ? std::to_string(m_slot.amount) : std::string();
}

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
  if (!disabled && m_draggedFrom) {
    color = CUIColorGradient(color.Mode, is::Dimmed(color.A), is::Dimmed(color.B));
  } else if (!disabled && !m_usable) {
    color = CUIColorGradient(color.Mode, is::Unusable(color.A), is::Unusable(color.B));
  }
  const int32_t bar = disabled ? -1 : GetConditionBarImage();
  if (bar != -1 && m_desktop != nullptr && m_desktop->GetTemplates() != nullptr) {
    if (const auto* image = m_desktop->GetTemplates()->FindImage(bar)) {
      const int32_t full = m_record->GetMaxCondition();
      const float ratio = static_cast<float>(m_slot.condition) / static_cast<float>(full);
      const uint8_t alpha = m_draggedFrom ? 0 : is::kBarAlpha;
      const CUIRect strip(m_rect.left + 2, m_rect.top + 2, m_rect.left + 5, m_rect.bottom - 2);
      display.DrawImage(image->texture, strip, image->source, CUIColor::FromArgb(alpha + 40, 40, 40, 40), 1,
                        static_cast<uint8_t>(m_layer + 1), CUIPoint{});
      const int32_t filled = static_cast<int32_t>(static_cast<float>(m_rect.Height() - 4) * ratio);
      const CUIRect part(m_rect.left + 2, m_rect.bottom - 2 - filled, m_rect.left + 5, m_rect.bottom - 2);
      display.DrawImage(image->texture, part, image->source, CUIColor::FromArgb(alpha + 100, 200, 200, 200), 1,
                        static_cast<uint8_t>(m_layer + 1), CUIPoint{});
    }
  }
  DrawFrame(display, m_rect, false);
  DrawImage(display, color, 0, 0, 0, 0);
  if (ShowsOverlay() && !HasFlag(UIW_CHECKED)) DrawFrame(display, m_rect, true);
}

}  // namespace Client::Interface
