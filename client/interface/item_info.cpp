/*
 * Fills the item details panel, fades it, and runs the window that splits a stack. Show writes the
 * values common to all items, then uses the item's type to decide which pairs of value and title
 * stay visible and what they mean. Show and Hide set a state that Update turns into transparency
 * step by step. The split window starts at half the stack, keeps its count between zero and the
 * stack's amount, and leaves the result for its owner to read.
 */
#include "client/interface/item_info.h"

#include <algorithm>
#include <cstdio>

#include "client/interface/desktop.h"
#include "client/interface/inventory_slots.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/item_record.h"

namespace item_info {

constexpr int32_t kGramsPerKilogram = 1000;
// Text number of calibre 0. The weapon's calibre is added to it, so calibre 3 reads text 14005.
constexpr int32_t kAmmoKindText = 14002;
// First of the unit texts; Show adds 0, 1 or 4 to it according to the item's kind.
constexpr int32_t kUnitText = 739;
constexpr const char* kBackdropStyle = "Background_Overlapping_Inactive";
// Hotkeys of the split window: Escape, Return, and the two stepping keys.
constexpr int32_t kEscapeKey = 48;
constexpr int32_t kReturnKey = 56;
constexpr int32_t kUpKey = 94;
constexpr int32_t kDownKey = 95;

// The format must hold exactly one floating-point conversion. The argument's type picks the
// overload, so an integer passed with "%3.2f" would reach the other one and be undefined
// behaviour. Output beyond 63 characters is cut.
std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), format, value);
  return buffer;
}

std::string Format(const char* format, int32_t value) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), format, value);
  return buffer;
}

}  // namespace item_info

namespace ii = item_info;

namespace Client::Interface {

// Relies on the order of the enumeration, where each title directly follows its value.
void CItemInfo::SetPairVisible(uint32_t index, bool visible) {
  m_info.SetVisible(index, visible);
  m_info.SetVisible(index + 1, visible);
}

void CItemInfo::SetTitle(uint32_t index, int32_t text) {
  m_info.SetText(index, m_infoDesktop->GetText(CDesktop::kMainTexts, text));
}

void CItemInfo::Show(const Logic::KS::CItemSlot& slot, const Logic::KS::CCatalogue& catalogue, bool now) {
  using namespace Logic::KS;
  const CItemRecord* record = slot.IsOccupied() ? catalogue.GetItem(slot.itemIndex) : nullptr;
  // An empty slot or an unknown item leaves the panel as it was, including its hidden state.
  if (record == nullptr) return;
  const int32_t grams = slot.GetWeight(catalogue);
  // 850 grams read "850 gr"; 1250 grams read "1.25 kg".
  m_info.SetTextAnsi(kWeight, grams < ii::kGramsPerKilogram
                                  ? ii::Format("%d", grams) + " gr"
                                  : ii::Format("%3.2f", static_cast<double>(grams) / ii::kGramsPerKilogram) + " kg");
  m_info.SetText(kName, m_infoDesktop->GetItemText(record->GetItemIndex()));
  m_info.SetText(kDesc, m_infoDesktop->GetItemDescription(record->GetItemIndex()));
  m_hidden = false;
  // Has to come before the type's own steps: it brings back pairs hidden for the previous item,
  // and the code below then hides those this item lacks.
  m_info.SetAllVisible(true);
  // Otherwise the fade goes on from its present value, and Update raises it.
  if (now) {
    m_fade = 1.0f;
    m_info.SetAllAlpha(1.0f);
  }
  // The fixed part has 22 characters and an int at most 11, so the name fits with its terminator.
  char picture[48];
  std::snprintf(picture, sizeof(picture), "ui_equipment_pictures_%d", record->GetPicture().index);
  const int16_t* r = record->GetPicture().rect;
  if (CDspTexture* texture = m_infoDesktop->FindTexture(picture))
    m_info.SetImage(kPicture, texture, CUIRect(r[0], r[1], r[2], r[3]));
  SetPairVisible(kRangeAlt, false);
  // A weapon keeps these pairs visible. Other types start with none of them and switch on those
  // they fill.
  if (record->GetType() != kItemTypeWeapon) {
    for (uint32_t pair : {kRange, kQuality, kAmmo, kMagazine, kBurst, kDamage, kAccuracy, kFireRate})
      SetPairVisible(pair, false);
  }
  switch (record->GetType()) {
    case kItemTypeWeapon:
      if (const CItemWeaponData* weapon = record->GetWeaponData()) {
        m_info.SetTextAnsi(kRange, ii::Format("%3.2f", weapon->bestRange) + " m");
        m_info.SetText(kAmmo, m_infoDesktop->GetItemText(ii::kAmmoKindText + weapon->calibre));
        m_info.SetNumber(kMagazine, weapon->clipSize, "");
        m_info.SetNumber(kDamage, weapon->damage, "");
        // Accuracy is the share of shots the weapon's spread does not throw off.
        m_info.SetTextAnsi(kAccuracy, ii::Format("%3.2f", std::clamp(1.0 - weapon->spread, 0.0, 1.0) * 100.0) + " %");
        m_info.SetNumber(kFireRate, weapon->rpm, " RPM");
        m_info.SetTextAnsi(kBurst, weapon->burst < 1 ? std::string("-") : ii::Format("x %d", weapon->burst));
        m_info.SetNumber(kQuality, weapon->quality / 10, "");
        // Other item types put their own titles on these five pairs, so a weapon has to restore
        // its titles each time.
        SetTitle(kQualityTitle, 854);
        SetTitle(kAmmoTitle, 837);
        SetTitle(kRangeTitle, 839);
        SetTitle(kDamageTitle, 841);
        SetTitle(kAccuracyTitle, 843);
      }
      break;
    case kItemTypeAmmunition:
      if (const CItemAmmunitionData* ammunition = record->GetAmmunitionData()) {
        SetPairVisible(kAmmo, true);
        // The panel shows the inverse of the factor: 0.5 reads 200 %, 3 reads 33 % because the
        // fraction is cut off. Zero or less would break the division and reads 100 %.
        const double factor = ammunition->armorFactor > 0.0f ? 1.0 / ammunition->armorFactor : 1.0;
        m_info.SetTextAnsi(kAmmo, ii::Format("%d", static_cast<int32_t>(factor * 100.0)) + " %");
        SetTitle(kAmmoTitle, 840);
      }
      break;
    case kItemTypeClothing:
      if (const CItemClothingData* clothing = record->GetClothingData()) {
        // The three arrays run in parallel: i = 1 writes camoUrban into the ammo pair under title
        // 846.
        const uint32_t pairs[5] = {kQuality, kAmmo, kRange, kDamage, kAccuracy};
        const int32_t values[5] = {clothing->armor, clothing->camoUrban, clothing->camoWoods, clothing->camoDesert,
                                   clothing->camoNight};
        const int32_t titles[5] = {844, 846, 847, 848, 845};
        for (int32_t i = 0; i < 5; ++i) {
          SetPairVisible(pairs[i], true);
          m_info.SetNumber(pairs[i], values[i], " %");
          SetTitle(pairs[i] + 1, titles[i]);
        }
      }
      break;
    case kItemTypeItem:
      if (const CItemUsesData* item = record->GetItemData()) {
        SetPairVisible(kQuality, true);
        m_info.SetNumber(kQuality, item->efficiency, "");
        SetTitle(kQualityTitle, 857);
        const int32_t kind = item->itemKind;
        // These kinds show a distance in tenths of a metre, so a range of 25 reads "2.50 m". Kinds
        // 0, 3, 5 and 6 show the uses left in this slot against the record's charges.
        if (kind == 1 || kind == 2 || kind == 4) {
          SetPairVisible(kAmmo, true);
          m_info.SetTextAnsi(kAmmo, ii::Format("%3.2f", item->range * 0.1) + " m");
          SetTitle(kAmmoTitle, 839);
        } else if (kind == 0 || kind == 3 || kind == 5 || kind == 6) {
          SetPairVisible(kAmmo, true);
          m_info.SetNumberPair(kAmmo, slot.usesLeft, item->charges, "");
          SetTitle(kAmmoTitle, 855);
        }
        if (item->requirement > 0) {
          SetPairVisible(kRangeAlt, true);
          SetTitle(kRangeTitleAlt, 858);
          // Kind 0 takes text 739, kinds 1 to 4 take 740, and higher kinds take 743.
          const int32_t unit = ii::kUnitText + (kind == 0 ? 0 : kind <= 4 ? 1 : 4);
          std::u16string text;
          // The number is plain ASCII, so widening it character by character gives valid UTF-16.
          for (char c : std::to_string(item->requirement) + " ") text.push_back(static_cast<char16_t>(c));
          m_info.SetText(kRangeAlt, text + m_infoDesktop->GetText(CDesktop::kMainTexts, unit));
        }
      }
      break;
    case kItemTypeAttachment:
      if (const CItemAttachmentData* attachment = record->GetAttachmentData()) {
        SetPairVisible(kAmmo, true);
        // A class below 1 means there is none to show; the accuracy takes its place under another
        // title.
        const bool second = attachment->weaponClass < 1;
        m_info.SetNumber(kAmmo, second ? attachment->accuracy : attachment->weaponClass, "");
        SetTitle(kAmmoTitle, second ? 851 : 853);
      }
      break;
    default: break;
  }
}

void CItemInfo::Hide(bool now) {
  m_hidden = true;
  // Without now only the flag changes; Update lets the fade run down and hides the elements when
  // it reaches zero.
  if (!now) return;
  m_fade = 0.0f;
  m_info.SetAllVisible(false);
}

// The fade climbs at four per time unit, so from zero it passes 1 after 0.25 and reaches its limit
// of 3 after 0.75. The transparency is clamped to maximumAlpha, so the part above that is not
// seen.
void CItemInfo::Update(float timeStep, float maximumAlpha) {
  if (m_hidden) {
    if (m_fade > 0.0f) {
      m_fade -= timeStep;
      if (m_fade <= 0.0f) m_info.SetAllVisible(false);
    }
  } else if (m_fade < kFadeLimit) {
    m_fade += kFadeInRate * timeStep;
  }
  m_info.SetAllAlpha(std::clamp(m_fade, 0.0f, maximumAlpha));
}

CPlayerItemInfo::CPlayerItemInfo(CDesktop* desktop, uint8_t layer)
    : CUIWindow(CUIRect(0, 0, kWidth, kHeight), UIW_TRANSPARENT), CUITemplatesVisitor(desktop), CItemInfo(desktop),
      m_desktop(desktop), m_layer(layer) {}

// The constructor applies no template, so the panel gets its elements through this call. Applying
// it leads to RegisterElement, which binds them by name.
void CPlayerItemInfo::Place(const CUIPoint& topLeft) {
  SetRect(CUIRect(topLeft.x, topLeft.y, topLeft.x + kWidth, topLeft.y + kHeight));
  if (m_desktop != nullptr && m_desktop->GetTemplates() != nullptr)
    m_desktop->GetTemplates()->Apply(kTemplate, *this, this, m_layer);
}

void CPlayerItemInfo::RegisterElement(const std::string& name, CUIWindowElement* element) {
  BindElement(name, element);
}

CItemCountWindow::CItemCountWindow(CDesktop* desktop, const CUIRect& rect, uint8_t layer)
    : CUIWindow(rect, 0), CElementListVisitor(desktop, 8, kNames), m_desktop(desktop) {
  AddChild(new CUIWindowImageView(rect, desktop != nullptr ? desktop->GetElementStyle(ii::kBackdropStyle) : nullptr));
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Apply(kTemplate, *this, this, static_cast<uint8_t>(layer + 1));
  AddHotkey(ii::kEscapeKey, kCancel, -1, false, -1);
  AddHotkey(ii::kReturnKey, kConfirm, -1, false, -1);
  AddHotkey(ii::kUpKey, kPlusOne, -1, false, -1);
  AddHotkey(ii::kDownKey, kMinusOne, -1, false, -1);
}

// Runs while the constructor applies the template. The element named "SPLIT_Inv" becomes an
// inventory slot so that Open can show the item in it; other names get the ordinary button.
CUIWindowButtonElement* CItemCountWindow::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                            CUIElementStyle* style, int32_t message) {
  if (name != kNames[kInv]) return CUITemplatesVisitor::CreateImageButton(name, rect, style, message);
  m_slot = new CPlayerInventorySlot(m_desktop, 10, rect, style, 0, nullptr);
  return m_slot;
}

void CItemCountWindow::Open(const Logic::KS::CItemSlot& slot, int32_t area, int32_t index) {
  if (!slot.IsOccupied()) return;
  m_area = area;
  m_index = index;
  const Logic::KS::CItemRecord* record = nullptr;
  if (m_desktop != nullptr && m_desktop->GetLogic() != nullptr)
    record = m_desktop->GetLogic()->GetCatalogue().GetItem(slot.itemIndex);
  if (m_slot != nullptr && record != nullptr) m_slot->SetItem(*record, slot);
  m_maximum = slot.amount;
  // Half, rounded down: a stack of 7 starts at 3 and a single item at 0.
  m_count = slot.amount / 2;
  SetEnabled(true, true);
  SetVisible(true);
  ShowCount();
}

void CItemCountWindow::ShowCount() { m_elements.SetNumber(kCountText, m_count, ""); }

bool CItemCountWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  switch (message) {
    case kPlusOne: m_count = std::min(m_count + 1, m_maximum); break;
    case kMinusOne: m_count = std::max(m_count - 1, 0); break;
    case kPlusTen:
      // At the limit the message counts as handled and nothing is redrawn. Below it the step is
      // cut short: 25 of 30 becomes 30.
      if (m_count == m_maximum) return true;
      m_count = std::min(m_count + 10, m_maximum);
      break;
    case kMinusTen:
      if (m_count < 1) return true;
      m_count = std::max(m_count - 10, 0);
      break;
    case kZero: m_count = 0; break;
    case kMaximum: m_count = m_maximum; break;
    // Confirm and cancel end up here as well, since this window changes nothing but its count.
    default: return CUIWindow::OnMessage(action, message, parameter);
  }
  ShowCount();
  return true;
}

}  // namespace Client::Interface
