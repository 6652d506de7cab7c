/*
 * Builds one squad member's strip from a template and refreshes it from the character's state.
 * While the template is applied it calls back into CreateImageButton and the Register methods,
 * which pick the widget classes and keep the pointers that Update later fills. A strip may lack
 * some of these parts, so Update tests most pointers before use. Health and name are remembered
 * from one Update to the next, to tell an injury from a change of character.
 */
#include "client/interface/quick_bar.h"

#include <algorithm>
#include <cmath>

#include "client/interface/button_groups.h"
#include "client/interface/desktop.h"
#include "client/interface/inventory_slots.h"
#include "client/interface/live_portrait.h"
#include "client/interface/wide_format.h"
#include "code_shared/base/text_util.h"
#include "code_shared/display/texture.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/world_character.h"

namespace quick_bar {

constexpr size_t kTipBuffer = 512;
constexpr size_t kNumberBuffer = 16;

}  // namespace quick_bar

namespace Client::Interface {

CPlayerQuickbar::CPlayerQuickbar(CDesktop* desktop, const CUIRect& rect, int32_t index, CLivePortrait* portrait,
                                 uint8_t layer, bool reduced)
    : CUIWindow(rect, UIW_TRANSPARENT), CUITemplatesVisitor(desktop), CPlayerBasicInfo(desktop), m_index(index),
      m_portrait(portrait), m_reduced(reduced), m_elements(4, kNames) {
  m_visibility.Reset();
  m_loudness.Reset();
  if (const CUITemplates* templates = desktop->GetTemplates()) templates->Apply(kTemplate, *this, this, layer);
  // Has to follow the template, which binds the element to its name. Squad slots are counted from
  // 1 for the player, so index 0 shows as 1.
  m_elements.SetNumber(kSlot, index + 1, nullptr);
  if (m_portraitButton != nullptr) m_portraitButton->Parameter = index;
  m_icon = new CUIWindowImageView(rect, desktop->GetElementStyle(kIconStyle));
  m_icon->SetLayer(kIconLayer);
  if (const CUITemplates* templates = desktop->GetTemplates()) {
    if (const auto* image = templates->FindImage(kIconImage)) m_icon->SetImage(image->texture, image->source);
    const CUIColorGradient color = templates->GetColorGradient(kIconGradient);
    // The icon gets one colour for all its states, so it looks the same whatever state the view is
    // in.
    for (CUIColorGradient& state : m_icon->Colors) state = color;
  }
  m_icon->SetOptionFlag(UIE_CENTER_IMAGE, true);
  m_icon->SetVisible(false);
  AddChild(m_icon);
}

CUIWindowButtonElement* CPlayerQuickbar::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                           CUIElementStyle* style, int32_t message) {
  if (name == kPortraitName) {
    auto* button = new CPortraitImageButton(m_desktop, rect, style, message);
    button->SetOptionFlag(UIE_STRETCH | UIE_NO_OVERLAY, true);
    m_portraitButton = button;
    return button;
  }
  // The position in kSlotNames selects the body slot: n = 2, the ammunition, reads body slot 8. A
  // reduced strip builds its slots with message 0 in place of the template's message.
  for (int32_t n = 0; n < kSlots; ++n) {
    if (name != kSlotNames[n]) continue;
    auto* slot = new CPlayerInventorySlot(m_desktop, kSlotBodySlots[n], rect, style, m_reduced ? 0 : message, nullptr);
    m_slots[static_cast<size_t>(n)] = slot;
    return slot;
  }
  // Has to stand before the fallbacks below, which could otherwise build an ordinary button for
  // the toggle of a reduced strip.
  if (name == kToggleName && m_reduced) return nullptr;
  if (name == kNames[kVisibility] || name == kNames[kLoudness]) {
    auto* bar = new CBarButton(m_desktop, rect, style, message);
    bar->SetRange(kBarRange);
    (name == kNames[kVisibility] ? m_visibilityBar : m_loudnessBar) = bar;
    return bar;
  }
  if (CUIWindowButtonElement* button = CPlayerBasicInfo::CreateButton(name, rect, style, message)) return button;
  return CUITemplatesVisitor::CreateImageButton(name, rect, style, message);
}

void CPlayerQuickbar::RegisterElement(const std::string& name, CUIWindowElement* element) {
  CPlayerBasicInfo::RegisterElement(name, element);
  m_elements.BindWindow(name, element);
}

void CPlayerQuickbar::RegisterButton(const std::string& name, CUIWindowButtonElement* button) {
  if (name == kToggleName) {
    m_toggle = button;
    m_toggle->Parameter = m_index;
  }
  m_desktop->GetButtonGroups().AddButton(name, button);
}

// With check false, slot n keeps its state and the result reports it, while the others are
// unchecked. An n outside 0 to 2 matches no slot, so the whole strip is unchecked and the result
// is false.
bool CPlayerQuickbar::SelectToggle(int32_t n, bool check) {
  for (int32_t k = 0; k < kSlots; ++k) {
    CPlayerInventorySlot* slot = m_slots[static_cast<size_t>(k)];
    if (slot == nullptr) continue;
    if (k != n) slot->SetFlag(UIW_CHECKED, false);
    else if (check) slot->SetFlag(UIW_CHECKED, true);
  }
  const CPlayerInventorySlot* chosen = GetSlot(n);
  return chosen != nullptr && chosen->HasFlag(UIW_CHECKED);
}

void CPlayerQuickbar::ClearToggles() {
  for (CPlayerInventorySlot* slot : m_slots) {
    if (slot != nullptr) slot->SetFlag(UIW_CHECKED, false);
  }
}

void CPlayerQuickbar::SetIconVisible(bool visible) { m_icon->SetVisible(visible); }

void CPlayerQuickbar::Update(const Logic::KS::CWorldCharacter& character, float visibility, float loudness,
                             bool ammunitionHighlight, bool weaponHighlight) {
  using Logic::KS::CWorldCharacter;
  using Logic::KS::CWorldCharacterInventory;
  const bool dead = character.HasFlags(CWorldCharacter::kFlagDead);
  SetEnabled(!dead && !character.HasFlags(CWorldCharacter::kFlagDowned), true);
  const std::u16string name = character.GetCharacterNameWide();
  m_elements.SetText(kName, name);
  const bool tips = m_portraitButton != nullptr;
  if (tips)
    m_portraitButton->SetToolTip(FormatWide(m_desktop->GetText(CDesktop::kHelpTexts, kPortraitTip),
                                            {std::u16string_view(name)}, quick_bar::kTipBuffer));

  const CWorldCharacterInventory& inventory = character.GetInventory();
  // Carries the clip size from the weapon to the ammunition slot, so the weapon must come first in
  // kSlotBodySlots. It stays -1 when the weapon slot is empty or holds a knife or an item without
  // weapon data.
  int16_t magazine = -1;
  for (int32_t n = 0; n < kSlots; ++n) {
    CPlayerInventorySlot* slot = m_slots[static_cast<size_t>(n)];
    if (slot == nullptr) continue;
    slot->Parameter = m_index;
    const int32_t body = kSlotBodySlots[n];
    const Logic::KS::CItemRecord* record = inventory.GetItemRecord(body, 0);
    // An empty slot loses its highlight too, or the mark of a reload or jam would outlive the item
    // it belonged to.
    if (record == nullptr) {
      slot->ClearItem();
      slot->ClearHighlightImage();
      continue;
    }
    slot->SetItem(*record, inventory.GetSlot(body, 0));
    int32_t tip = -1;
    if (body == CWorldCharacterInventory::kSlotWeapon) {
      const Logic::KS::CItemWeaponData* weapon = record->GetWeaponData();
      const bool knife = weapon != nullptr && weapon->weaponClass == CWorldCharacterInventory::kWeaponClassKnife;
      if (knife || weapon == nullptr) {
        slot->ClearHighlightImage();
      } else {
        magazine = static_cast<int16_t>(weapon->clipSize);
        if (weaponHighlight) slot->SetHighlightImage(kBusyImage);
        else slot->ClearHighlightImage();
      }
      tip = knife ? kKnifeTip : kWeaponTip;
    } else if (body == CWorldCharacterInventory::kSlotAmmunition) {
      slot->SetCapacity(magazine);
      if (ammunitionHighlight) slot->SetHighlightImage(kBusyImage);
      else slot->ClearHighlightImage();
      tip = kAmmunitionTip;
    }
    if (const Logic::KS::CItemUsesData* uses = record->GetItemData()) {
      slot->SetUsableLook(character.MeetsRequirement(*uses));
      if (body == CWorldCharacterInventory::kSlotHand) tip = kHandItemTip;
    }
    // Texts are built just for strips with a portrait button. A tip of -1 means that no case above
    // matched the item.
    if (!tips || tip == -1) continue;
    std::u16string text =
        FormatWide(m_desktop->GetText(CDesktop::kHelpTexts, tip),
                   {std::u16string_view(m_desktop->GetItemText(record->GetItemIndex()))}, quick_bar::kTipBuffer);
    const int32_t key = m_desktop->FindHotkey(kSlotKeyMessages[n]);
    std::u16string keyName;
    if (key != KEY_NONE && m_desktop->GetKeyName(key, keyName)) text += keyName;
    slot->SetToolTip(text);
  }

  // Turns the fraction into a percentage, cutting off decimals: 0.756 becomes 75. Loudness is also
  // held to 0 to 100, so a noise above 1 fills the bar and no more.
  m_visibility.SetTarget(static_cast<int32_t>(visibility * 100.0f), false);
  m_loudness.SetTarget(std::clamp(static_cast<int32_t>(loudness * 100.0f), 0, kBarRange), false);
  // The counter is stepped once per update and the result kept, so that the number and the bar
  // below show the same value.
  const int32_t shownVisibility = m_visibility.Step();
  const int32_t shownLoudness = m_loudness.Step();
  m_elements.SetNumber(kVisibility, shownVisibility, nullptr);
  m_elements.SetNumber(kLoudness, shownLoudness, nullptr);
  if (m_loudnessBar != nullptr) m_loudnessBar->SetValues(kBarRange, kBarRange, shownLoudness);
  if (m_visibilityBar != nullptr) m_visibilityBar->SetValues(kBarRange, kBarRange, shownVisibility);

  CPlayerBasicInfo::Update(character);
  if (m_portraitButton != nullptr) {
    // A dead character's button keeps the last picture it was given and is marked dead instead.
    if (!dead && m_portrait != nullptr)
      m_portraitButton->SetImage(m_portrait->GetTexture(),
                                 CUIRect(0, 0, m_portrait->GetWidth(), m_portrait->GetHeight()));
    m_portraitButton->SetDead(dead);
  }
  const int32_t health = CWorldCharacter::Round(character.GetHealth());
  // A fall from 80 to 75 flashes, but not when the strip has passed to another character whose
  // health is merely lower. The remembered health starts at -1, so the first update does not flash
  // for a health of 0 or more.
  if (m_portraitButton != nullptr && health < m_lastHealth && character.GetName() == m_lastName)
    m_portraitButton->Flash();
  m_lastHealth = health;
  m_lastName = character.GetName();
}

}  // namespace Client::Interface
