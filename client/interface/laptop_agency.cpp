/*
 * Fills the agency's front page and details page with data read from the campaign world. The front
 * page collects the hireable definitions once, sorts them by price and refreshes its cells at each
 * showing. A portrait click turns the cell's index into a name, which is stored as the URL before
 * a navigation message is sent. The details page shows the name held in its address when it
 * becomes visible. It steps to neighbours by asking the front page, so both follow the same offer
 * order.
 */
#include "client/interface/laptop_agency.h"

#include <algorithm>

#include "client/interface/character_stats.h"
#include "client/interface/desktop.h"
#include "client/interface/inventory_slots.h"
#include "code_shared/base/text_util.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/character_experience.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"

namespace laptop_agency {

// The front page's grid, from the screen's centre.
constexpr int32_t kGridLeft = -248, kGridTop = -218, kCellWidth = 88, kCellHeight = 96, kItemWidth = 84;
constexpr uint8_t kPortraitOption = 4;
// Places 0 to 2 take weapons; the places from 3 up to the slot count take everything else.
constexpr int32_t kWeaponPlaces = 3;

}  // namespace laptop_agency

namespace la = laptop_agency;

namespace Client::Interface {

// ---- one picture of the front page ----

CLaptopKVRMercItemWindow::CLaptopKVRMercItemWindow(CDesktop* desktop, const CUIRect& rect, int32_t index, uint8_t depth)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 4, kNames), m_desktop(desktop), m_index(index) {
  // The member m_index is set before the template is applied, because RegisterButton copies it
  // into the portrait button.
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, depth);
}

void CLaptopKVRMercItemWindow::RegisterButton(const std::string& name, CUIWindowButtonElement* button) {
  if (CompareStdStrings(name, kNames[kPortrait], false) != 0) return;
  // The index comes back as the parameter of the click message, so the page can find the cell: a
  // click on cell 9 arrives with parameter 9.
  button->Parameter = m_index;
  button->SetOptionFlag(la::kPortraitOption, true);
}

// Keeps name as the key for later lookups, while shown is merely the text on the cell. Cells are
// refilled at each showing, so the status is reset before it is decided again.
void CLaptopKVRMercItemWindow::SetMerc(const std::string& name, const std::string& shown, bool available, bool hired) {
  m_name = name;
  m_elements.SetTextAnsi(kName, shown);
  CUIRect source;
  // Without a mugshot the portrait element is left as it was.
  if (CDspTexture* picture = m_desktop->GetMugshot(name, source)) m_elements.SetImage(kPortrait, picture, source);
  m_elements.SetVisible(kStatus, false);
  m_elements.SetVisible(kStatusBackground, false);
  if (!available || hired) {
    // Unavailability wins over being hired: a dead mercenary still in the team gets the
    // not-available text.
    m_elements.SetText(kStatus, m_desktop->GetText(CDesktop::kMainTexts, available ? kHiredText : kNotAvailableText));
    m_elements.SetVisible(kStatus, true);
    m_elements.SetVisible(kStatusBackground, true);
  }
}

// ---- the front page ----

CLaptopBrowserKVRWindow::CLaptopBrowserKVRWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem*,
                                                 uint8_t depth)
    : CLaptopBrowserURLWindow(desktop, rect, kTemplate, depth) {
  // Cells are placed row by row from the centre. In a screen of 1024 by 768 the centre is 512,
  // 384, so cell 9 (column 1, row 1) gets left 512 - 248 + 88 = 352 and top 384 - 218 + 96 = 262.
  const int32_t cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
  for (int32_t i = 0; i < kItems; ++i) {
    const int32_t left = cx + la::kGridLeft + la::kCellWidth * (i % kColumns);
    const int32_t top = cy + la::kGridTop + la::kCellHeight * (i / kColumns);
    m_items[i] = new CLaptopKVRMercItemWindow(desktop, CUIRect(left, top, left + la::kItemWidth, top + la::kCellHeight),
                                              i, depth);
    AddChild(m_items[i]);
    // A cell stays hidden until OnVisibilityChanged has an offer for it.
    m_items[i]->SetVisible(false);
  }
}

void CLaptopBrowserKVRWindow::OnVisibilityChanged(bool visible) {
  CLaptopBrowserURLWindow::OnVisibilityChanged(visible);
  if (!visible) return;
  const Logic::KS::CWorld* world = m_desktop->GetWorld();
  // The list is built while it is empty and a world exists, then kept, so prices date from the
  // first successful build. Whether someone is dead or hired is read afresh below.
  if (m_offers.empty() && world != nullptr) {
    for (const auto& [name, definition] : world->GetCatalogue().GetCharacterDefinitions()) {
      if (!definition->IsHireable()) continue;
      // The raw pointer is borrowed from the catalogue and is valid only as long as the catalogue
      // keeps the definition.
      m_offers.push_back({definition->name, definition.get(), Logic::KS::CWorld::GetHiringPrice(*definition)});
    }
    // A stable sort leaves equal prices in catalogue order: A 500, B 300, C 500 becomes B, A, C.
    std::stable_sort(m_offers.begin(), m_offers.end(),
                     [](const COffer& a, const COffer& b) { return a.totalCost < b.totalCost; });
  }
  // Hiding everything first clears cells that no longer have an offer, and covers the return
  // without a world.
  for (CLaptopKVRMercItemWindow* item : m_items) item->SetVisible(false);
  if (world == nullptr) return;
  // Offers beyond the fortieth get no cell, but GetNeighbourName still reaches them from the
  // details page.
  for (size_t k = 0; k < m_offers.size() && k < static_cast<size_t>(kItems); ++k) {
    const std::string& name = m_offers[k].name;
    const Logic::KS::CWorldCharacter* character = world->FindCharacter(name);
    // A definition with no campaign character is treated like a dead one.
    const bool available = character != nullptr && !character->HasFlags(Logic::KS::CWorldCharacter::kFlagDead);
    m_items[k]->SetVisible(true);
    m_items[k]->SetMerc(name, name, available, world->GetTroops().HasPlayerFor(name));
  }
}

bool CLaptopBrowserKVRWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  if (message == kPortraitClicked) {
    // The range check protects the array access, and the name check covers cells that were not
    // filled. Either way the click counts as handled.
    if (parameter < 0 || parameter >= kItems || m_items[parameter]->GetName().empty()) return true;
    // The name is stored first, so it is in place when the navigation message is handled. That
    // message replaces the click, and the cell index goes no further.
    SetURL(m_items[parameter]->GetName());
    return CUIWindow::OnMessage(action, CLaptopBrowserWindow::kNavigate, CLaptopBrowserWindow::kDetailsPage);
  }
  return CUIWindow::OnMessage(action, message, parameter);
}

std::string CLaptopBrowserKVRWindow::GetNeighbourName(const std::string& name, bool forward) const {
  // The count is signed so that stepping back from index 0 gives -1 and not a huge unsigned
  // number.
  const auto count = static_cast<int64_t>(m_offers.size());
  for (int64_t i = 0; i < count; ++i) {
    if (m_offers[static_cast<size_t>(i)].name != name) continue;
    // Adding count keeps the remainder from going negative. With 5 offers, back from 0 gives (-1 +
    // 5) % 5 = 4 and forward from 4 gives (5 + 5) % 5 = 0; a single offer is its own neighbour.
    const int64_t next = ((forward ? i + 1 : i - 1) + count) % count;
    return m_offers[static_cast<size_t>(next)].name;
  }
  return {};
}

// ---- the details page ----

CLaptopBrowserKVRMercDetailsWindow::CLaptopBrowserKVRMercDetailsWindow(CDesktop* desktop, const CUIRect& rect,
                                                                       Game::KS::CSystem*, uint8_t depth,
                                                                       CLaptopBrowserKVRWindow* agency)
    : CLaptopBrowserURLWindow(desktop, rect, -1, depth), m_agency(agency), m_elements(kCount, kNames) {
  // Loaded here and not through the base constructor, where virtual calls would not yet reach this
  // class's RegisterElement and CreateImageButton, and m_elements and m_slots would not exist.
  LoadTemplate(kTemplate);
  // Has to follow LoadTemplate, which is what gets the portrait element bound.
  m_elements.SetButtonOption(kPortrait, la::kPortraitOption, true);
}

CLaptopBrowserKVRMercDetailsWindow::~CLaptopBrowserKVRMercDetailsWindow() = default;

void CLaptopBrowserKVRMercDetailsWindow::RegisterElement(const std::string& name, CUIWindowElement* element) {
  m_elements.BindWindow(name, element);
}

// Replaces each template button named kInventoryName with an inventory slot and leaves other
// buttons to the base class. The slots are also collected in creation order, which is the order
// ShowEquipment searches.
CUIWindowButtonElement* CLaptopBrowserKVRMercDetailsWindow::CreateImageButton(const std::string& name,
                                                                              const CUIRect& rect,
                                                                              CUIElementStyle* style, int32_t message) {
  if (CompareStdStrings(name, kInventoryName, false) != 0)
    return CUITemplatesVisitor::CreateImageButton(name, rect, style, message);
  auto* slot = new CPlayerInventorySlot(m_desktop, 10, rect, style, message, nullptr);
  slot->HideBars();
  m_slots.push_back(slot);
  return slot;
}

void CLaptopBrowserKVRMercDetailsWindow::OnVisibilityChanged(bool visible) {
  CLaptopBrowserURLWindow::OnVisibilityChanged(visible);
  if (visible) ShowMerc(m_address);
}

// Puts each starting item into the first free slot of its kind, in the order of the definition's
// list. It does not empty slots itself, so ShowMerc clears them beforehand. An item with no free
// fitting slot is left out, such as a fourth weapon when there are three weapon places.
void CLaptopBrowserKVRMercDetailsWindow::ShowEquipment(const Logic::KS::CCharacterDefinition& definition) {
  const Logic::KS::CWorld* world = m_desktop->GetWorld();
  if (m_slots.empty() || world == nullptr) return;
  const Logic::KS::CCatalogue& catalogue = world->GetCatalogue();
  std::vector<bool> used(m_slots.size(), false);
  for (int16_t index : definition.startingItems) {
    const Logic::KS::CItemRecord* record = catalogue.GetItem(index);
    // An index without a catalogue record is skipped and takes up no slot.
    if (record == nullptr) continue;
    const bool weapon = record->GetType() == Logic::KS::kItemTypeWeapon;
    for (size_t s = 0; s < m_slots.size(); ++s) {
      // A slot's place number is the parameter its template gives it.
      const int32_t place = m_slots[s]->Parameter;
      // With 8 slots, weapons fit places 0 to 2 and other items places 3 to 7; a place outside 0
      // to 7 gets nothing.
      const bool fits = weapon ? place >= 0 && place < la::kWeaponPlaces
                               : place >= la::kWeaponPlaces && place < static_cast<int32_t>(m_slots.size());
      if (used[s] || !fits) continue;
      m_slots[s]->SetItem(*record, Logic::KS::CItemSlot(*record, 1));
      used[s] = true;
      break;
    }
  }
}

void CLaptopBrowserKVRMercDetailsWindow::ShowMerc(const std::string& name) {
  // Remembered before the lookup, so the next and previous buttons can continue from this name
  // even if it has no character.
  m_selected = name;
  for (CPlayerInventorySlot* slot : m_slots) slot->ClearItem();
  const Logic::KS::CWorld* world = m_desktop->GetWorld();
  const Logic::KS::CWorldCharacter* character = world != nullptr ? world->FindCharacter(name) : nullptr;
  // Only offers with a campaign character have a page to show.
  if (character == nullptr) return;
  const Logic::KS::CCharacterDefinition& definition = character->GetDefinition();
  // An index of -1 marks a definition without texts, and the plain name is shown instead.
  // Otherwise index 12 uses text 12 for the name, 213 for the description and 414 for the
  // additional text.
  if (definition.textIndex != -1) {
    m_elements.SetText(kName, m_desktop->GetText(CDesktop::kCharacterTexts, definition.textIndex));
    m_elements.SetText(kDesc, m_desktop->GetText(CDesktop::kCharacterTexts, definition.textIndex + kDescriptionOffset));
    m_elements.SetText(kDescAdditional,
                       m_desktop->GetText(CDesktop::kCharacterTexts, definition.textIndex + kAdditionalOffset));
  } else {
    m_elements.SetTextAnsi(kName, name);
  }
  m_elements.SetNumber(kLevel, character->GetExperience().GetLevel(), "");
  m_elements.SetNumber(kExperience, static_cast<int32_t>(character->GetExperience().GetExperience()), "");
  m_elements.SetGroupedNumber(kHiringCosts, definition.hiringFee, "");
  m_elements.SetGroupedNumber(kEquipmentCosts, definition.equipmentValue, "");
  // Uses the same price function as the front page's sort key, so the total shown agrees with the
  // order of the offers.
  m_elements.SetGroupedNumber(kTotalCosts, Logic::KS::CWorld::GetHiringPrice(definition), "");
  // Fills two runs of five consecutive elements: attributes 0 to 4 with their effective values, 5
  // to 9 through GetAttribute. For i = 2 that is attribute 2 into element 20 and attribute 7 into
  // element 25.
  for (int32_t i = 0; i < 5; ++i) {
    m_elements.SetNumber(kAgility + static_cast<uint32_t>(i), character->GetEffectiveAttribute(i), "");
    m_elements.SetNumber(kMedical + static_cast<uint32_t>(i), character->GetAttribute(5 + i), "");
  }
  ShowEquipment(definition);
  CUIRect source;
  if (CDspTexture* picture = m_desktop->GetMugshot(name, source)) m_elements.SetImage(kPortrait, picture, source);

  const bool dead = character->HasFlags(Logic::KS::CWorldCharacter::kFlagDead);
  const bool hired = world->GetTroops().HasPlayerFor(name);
  m_elements.SetVisible(kStatus, false);
  m_elements.SetVisible(kStatusBackground, false);
  if (dead || hired) {
    m_elements.SetText(kStatus,
                       m_desktop->GetText(CDesktop::kMainTexts, dead ? CLaptopKVRMercItemWindow::kNotAvailableText
                                                                     : CLaptopKVRMercItemWindow::kHiredText));
    m_elements.SetVisible(kStatus, true);
    m_elements.SetVisible(kStatusBackground, true);
  }
  // The contact button works only for someone alive and not yet in the team; kContact tests the
  // same conditions again.
  m_elements.SetEnabled(kContactButton, !dead && !hired);
  // All three trait lines are hidden first, because the previous mercenary may have had more
  // traits.
  for (uint32_t i = 0; i < 3; ++i) {
    m_elements.SetVisible(kTrait1 + i, false);
    m_elements.SetVisible(kTooltipTrait1 + i, false);
  }
  // Traits after the third are not shown. One trait makes elements 10 and 13 visible and leaves
  // the other two pairs hidden.
  for (size_t i = 0; i < definition.traits.size() && i < 3; ++i) {
    const auto k = static_cast<uint32_t>(i);
    m_elements.SetText(kTrait1 + k, m_desktop->GetText(CDesktop::kMainTexts, GetTraitNameTextId(definition.traits[i])));
    m_elements.SetToolTip(kTooltipTrait1 + k,
                          m_desktop->GetText(CDesktop::kHelpTexts, GetTraitDescriptionTextId(definition.traits[i])));
    m_elements.SetVisible(kTrait1 + k, true);
    m_elements.SetVisible(kTooltipTrait1 + k, true);
  }
}

bool CLaptopBrowserKVRMercDetailsWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  switch (message) {
    case kNext:
    case kPrevious:
      // Paging does not change m_address, so the next showing starts from whatever the address
      // holds then.
      if (m_agency != nullptr) ShowMerc(m_agency->GetNeighbourName(m_selected, message == kNext));
      return true;
    case kContact: {
      Logic::KS::CWorld* world = m_desktop->GetWorld();
      Logic::KS::CWorldCharacter* character = world != nullptr ? world->FindCharacter(m_selected) : nullptr;
      // Checked against the campaign at the moment of the click, since the page may have been
      // filled before the mercenary died or was hired.
      if (character != nullptr && !character->HasFlags(Logic::KS::CWorldCharacter::kFlagDead) &&
          !world->GetTroops().HasPlayerFor(m_selected))
        m_desktop->OpenHiringDialog(*character);
      return true;
    }
    default: return CUIWindow::OnMessage(action, message, parameter);
  }
}

}  // namespace Client::Interface
