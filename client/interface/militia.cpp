/*
 * Lets a player's character re-equip a militia member by working on a copy of that member's slots.
 * The constructor builds the inventories and helpers, then applies the template, whose elements
 * come back through CreateImageButton and RegisterElement. SetCharacters must follow before there
 * is anything to edit: it fills the working copy and an identical snapshot. Item moves then touch
 * only the working copy, until OnClose writes it to the member, derives the change flags from the
 * snapshot and drops the thrown items.
 */
#include "client/interface/militia.h"

#include "client/interface/desktop.h"
#include "client/interface/inventory_panel.h"
#include "client/interface/inventory_slots.h"
#include "client/interface/item_access.h"
#include "client/interface/item_info.h"
#include "client/interface/looting.h"
#include "code_shared/base/text_util.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world_character.h"

namespace militia {

constexpr int32_t kRightClick = 1;
constexpr uint8_t kPortraitOptions = 4 | 16;
// Armour places whose change the combat view shows.
constexpr int32_t kArmourSlots[3] = {2, 4, 5};

// The area an element name stands for; -1 for other names.
int32_t AreaOf(const std::string& name) {
  // The index in kSlotNames is the area number, so "MILITIA_INV_Torso" gives 4. The placeholder is
  // compared like any other entry and would give 1, the first area carrying it.
  for (int32_t area = 0; area < Client::Interface::CPlayerMilitia::kAreaCount; ++area) {
    if (CompareStdStrings(name, Client::Interface::CPlayerMilitia::kSlotNames[area], false) == 0) return area;
  }
  return -1;
}

}  // namespace militia

namespace Client::Interface {

CPlayerMilitia::CPlayerMilitia(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game)
    : COverlayWindow(desktop, rect, game, true), CUITemplatesVisitor(desktop), m_elements(6, kNames),
      m_portrait(desktop), m_slots(desktop) {
  const Logic::KS::CCatalogue& catalogue = GetItemCatalogue(desktop);
  m_working = std::make_unique<Logic::KS::CWorldCharacterInventory>(catalogue);
  m_snapshot = std::make_unique<Logic::KS::CWorldCharacterInventory>(catalogue);
  // The access object works on m_working, never on the member, so that inventory has to exist
  // first.
  m_access = std::make_unique<CPlayerItemAccessInventory>(desktop, CPlayerItemAccess::kMilitia, *m_working,
                                                          desktop != nullptr ? desktop->GetLogic() : nullptr);
  m_info = new CPlayerItemInfo(desktop, kInfoLayer);
  m_panel = std::make_unique<CPlayerInventoryPanel>(desktop, game, 0, m_info, CPlayerItemAccess::kPlayer);
  // Applying the template creates the slots, which need m_panel, m_slots and m_info; all three
  // must be ready by now. The frame's rectangle, read next, is known only afterwards.
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Apply(kTemplate, *this, this, kLayer);
  const CUIRect frame = m_elements.GetRect(kBackgroundFrame);
  m_info->Place(CUIPoint{static_cast<int16_t>(frame.left), static_cast<int16_t>(frame.bottom)});
  m_panel->CreateSlotContainers(this, false);
  m_slots.CreateContainers(*m_access, this);
  AddChild(m_info);
  m_elements.SetButtonOption(kPortrait, militia::kPortraitOptions, true);
}

// Defined here because the header only forward-declares the types its unique_ptr members own.
// Members go in reverse order of declaration, so m_access is destroyed before the m_working it was
// built on.
CPlayerMilitia::~CPlayerMilitia() = default;

void CPlayerMilitia::RegisterElement(const std::string& name, CUIWindowElement* element) {
  m_elements.BindWindow(name, element);
  m_panel->RegisterElement(name, element);
}

CUIWindowButtonElement* CPlayerMilitia::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                          CUIElementStyle* style, int32_t message) {
  if (name == kBagSlotName) return m_panel->CreateBagSlot(rect, style);
  if (const int32_t area = militia::AreaOf(name); area >= 0) {
    return m_slots.CreateSlot(area, rect, style, m_info, CPlayerInventorySlot::kPriceNone);
  }
  if (name == kDropSlotName) {
    auto* slot = new CPlayerInventorySlotRemove(rect, style, kRemoveMessage, 0);
    // m_drop owns the container and the slot gets a bare pointer to it; a second drop slot would
    // share the same one.
    if (m_drop == nullptr) m_drop = std::make_unique<CPlayerInventoryDragDropContainerRemove>(this, kThrownMessage);
    slot->SetDragDropContainer(m_drop.get());
    m_dropSlot = slot;
    return slot;
  }
  return CUITemplatesVisitor::CreateImageButton(name, rect, style, message);
}

// The member is kept by pointer and written to in OnClose, so it must outlive the open screen.
void CPlayerMilitia::SetCharacters(Logic::KS::CWorldCharacter& character, Logic::KS::CWorldCharacter& militia,
                                   const CMatVector3& dropPosition) {
  m_flags = 0;
  m_dropPosition = dropPosition;
  m_panel->SetCharacter(character);
  m_militia = &militia;
  m_portrait.SetCharacter(militia);
  m_name = militia.GetName();
  m_elements.SetTextAnsi(kName, m_name);
  m_working->CopySlotsFrom(militia.GetInventory());
  // Copied from the working inventory so that both start equal and any later difference comes from
  // this screen.
  m_snapshot->CopySlotsFrom(*m_working);
  // Thrown items need ground to land on: without a level the drop place is
  // not offered, so nothing thrown away waits for a level that may never come.
  if (m_dropSlot != nullptr) m_dropSlot->SetVisible(m_desktop != nullptr && m_desktop->IsLevelLoaded());
  RefreshSlots();
  m_panel->UpdateWeight();
  m_info->Hide(true);
}

void CPlayerMilitia::RefreshSlots() {
  m_panel->RefreshSlots();
  m_slots.Refresh();
}

bool CPlayerMilitia::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  if (message == CPlayerInventoryPanel::kSlotMessage) {
    if (action == militia::kRightClick) RefreshSlots();
    return true;
  }
  if (message == CPlayerInventoryPanel::kDropMessage || message == kThrownMessage) {
    m_panel->UpdateWeight();
    return true;
  }
  return CUIWindow::OnMessage(action, message, parameter);
}

bool CPlayerMilitia::OnMouse(CUIControls& input, float timeStep) {
  // Hidden before the input is handled and updated after it, so the update sees the state this
  // input leaves.
  m_info->Hide(false);
  const bool result = COverlayWindow::OnMouse(input, timeStep);
  m_info->Update(timeStep, GetAlpha());
  m_panel->ShowPortrait();
  // The member's stored armour: it changes when the screen has closed.
  if (m_militia != nullptr) {
    // GetArmor counts the head as 0 and the torso as 1, the reverse of the element numbers
    // kArmourHead and kArmourTorso.
    m_elements.SetNumber(kArmourHead, m_militia->GetInventory().GetArmor(0), "%");
    m_elements.SetNumber(kArmourTorso, m_militia->GetInventory().GetArmor(1), "%");
  }
  return result;
}

void CPlayerMilitia::PreRender(float) {
  m_portrait.Render(m_elements, kPortrait);
  m_panel->RenderPortrait();
}

void CPlayerMilitia::Refresh() {
  // Asks for both portraits; PreRender is where they are rendered.
  m_portrait.Request();
  m_panel->RequestPortrait();
}

void CPlayerMilitia::OnClose() {
  if (m_militia != nullptr) {
    m_militia->GetInventory().CopySlotsFrom(*m_working);
    // Only the end state counts: a slot that ends equal to the snapshot sets no flag, whatever
    // passed through it. A new weapon and a new vest (slots 0 and 5) give 1 | 2 = 3.
    if (!m_working->IsSlotEqual(*m_snapshot, 0)) m_flags |= kWeaponChanged;
    for (int32_t slot : militia::kArmourSlots)
      if (!m_working->IsSlotEqual(*m_snapshot, slot)) m_flags |= kArmourChanged;
  }
  if (m_drop != nullptr) {
    Logic::KS::CSystem* logic = m_desktop != nullptr ? m_desktop->GetLogic() : nullptr;
    // Stays null when there is no logic or no level instance.
    Logic::KS::CCombat* combat =
        logic != nullptr && logic->GetLevelInstance() != nullptr ? logic->GetLevelInstance()->GetCombat() : nullptr;
    m_drop->DropThrownItems(combat, m_dropPosition);
  }
  m_panel->Commit();
}

}  // namespace Client::Interface
