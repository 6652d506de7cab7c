/*
 * Lets items pass between two inventory panels that each edit a working copy. The template's
 * elements and bag slots are handed to the panels while the window is built; SetCharacters then
 * gives each panel its character. A right click arrives as a message that names side and position
 * and moves the whole slot to the other panel. Nothing reaches the characters' inventories through
 * this class before OnClose commits both panels.
 */
#include "client/interface/exchange.h"

#include "client/interface/desktop.h"
#include "client/interface/inventory_panel.h"
#include "client/interface/inventory_slots.h"
#include "client/interface/item_access.h"
#include "client/interface/item_info.h"
#include "client/interface/live_portrait.h"
#include "code_shared/base/state_report.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/world_character.h"

namespace exchange {

constexpr int32_t kRightClick = 1;

}  // namespace exchange

namespace Client::Interface {

CPlayerExchange::CPlayerExchange(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game)
    : COverlayWindow(desktop, rect, game, true), CUITemplatesVisitor(desktop), m_elements(3, kNames) {
  // The order is fixed: the panels are given m_info, and applying the template calls back into
  // RegisterElement and CreateImageButton, which use both panels. The slot containers come after
  // that, when the panels have received their slots.
  m_info = new CPlayerItemInfo(desktop, kInfoLayer);
  m_panels[0] = std::make_unique<CPlayerInventoryPanel>(desktop, game, 0, m_info, CPlayerItemAccess::kPlayer);
  m_panels[1] = std::make_unique<CPlayerInventoryPanel>(desktop, game, 1, m_info, CPlayerItemAccess::kOther);
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Apply(kTemplate, *this, this, kLayer);
  // The item info is placed at the lower left corner of the background frame, so it needs the
  // elements to be bound already.
  const CUIRect frame = m_elements.GetRect(kBackgroundFrame);
  m_info->Place(CUIPoint{static_cast<int16_t>(frame.left), static_cast<int16_t>(frame.bottom)});
  for (auto& panel : m_panels) panel->CreateSlotContainers(this, false);
  AddChild(m_info);
  // While open: what each bag place of both working copies holds, so that
  // a move is seen to lose or double nothing before the screen writes back.
  CBaseStateReport::Instance().Register(this, "exchange", [this](CBaseStateReport::CLines& lines) {
    if (!IsVisible()) return;
    m_panels[0]->ReportBagPlaces(lines, "player");
    m_panels[1]->ReportBagPlaces(lines, "other");
  });
}

// The report callback captured this pointer and must not outlive the window.
CPlayerExchange::~CPlayerExchange() { CBaseStateReport::Instance().Unregister(this); }

void CPlayerExchange::RegisterElement(const std::string& name, CUIWindowElement* element) {
  m_elements.BindWindow(name, element);
  for (auto& panel : m_panels) panel->RegisterElement(name, element);
}

CUIWindowButtonElement* CPlayerExchange::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                           CUIElementStyle* style, int32_t message) {
  // The two bag names become slots of the panel for that side, which thereby knows them; other
  // buttons are plain ones of the base class.
  if (name == kBagSlotName) return m_panels[0]->CreateBagSlot(rect, style);
  if (name == kOtherBagSlotName) return m_panels[1]->CreateBagSlot(rect, style);
  return CUITemplatesVisitor::CreateImageButton(name, rect, style, message);
}

void CPlayerExchange::SetCharacters(Logic::KS::CWorldCharacter& first, Logic::KS::CWorldCharacter& second) {
  m_panels[0]->SetCharacter(first);
  m_panels[1]->SetCharacter(second);
  m_info->Hide(true);
}

bool CPlayerExchange::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  if (message == CPlayerInventoryPanel::kSlotMessage) {
    // Other actions on a slot end here without effect and are not passed on.
    if (action != exchange::kRightClick) return true;
    // One bit of the parameter holds the side and the rest a position in the panel's slot list.
    // With the bit set, side is 1 and the item goes to panel 0. The position is not the bag index,
    // which is asked of the slot itself.
    const int32_t side = (parameter & CPlayerInventoryPanel::kOtherSideBit) != 0 ? 1 : 0;
    const int32_t position = parameter & ~CPlayerInventoryPanel::kOtherSideBit;
    CPlayerInventoryPanel& from = *m_panels[side];
    CPlayerInventoryPanel& to = *m_panels[1 - side];
    const auto& slots = from.GetBagSlots();
    if (position < 0 || position >= static_cast<int32_t>(slots.size())) return true;
    const int32_t bagIndex = slots[static_cast<size_t>(position)].first->GetIndex();
    const Logic::KS::CItemSlot value = from.PeekBagSlot(bagIndex);
    // An empty place yields no record, and without a record nothing moves.
    const Logic::KS::CItemRecord* record =
        value.IsOccupied() ? from.GetWorkingInventory().GetCatalogue().GetItem(value.itemIndex) : nullptr;
    // Only what the other bag takes whole moves, so nothing is split or lost.
    if (record != nullptr && to.GetWorkingInventory().CanTakeWhole(value)) {
      Logic::KS::CItemSlot taken;
      // The room was checked before this call takes the item out, so a full target leaves the
      // source untouched. If the take fails, nothing is added either.
      if (from.TakeBagSlot(bagIndex, taken)) {
        to.GetWorkingInventory().AddSlotToBag(taken);
        if (m_desktop != nullptr) m_desktop->PlayItemSound(*record);
      }
    }
    // Both sides are redrawn from their working copies, even if the move was refused.
    for (auto& panel : m_panels) {
      panel->RefreshSlots();
      panel->UpdateWeight();
    }
    return true;
  }
  if (message == CPlayerInventoryPanel::kDropMessage) {
    for (auto& panel : m_panels) panel->UpdateWeight();
    return true;
  }
  return CUIWindow::OnMessage(action, message, parameter);
}

bool CPlayerExchange::OnMouse(CUIControls& input, float timeStep) {
  // Hidden before the base class handles the input and updated after it, so Update works on what
  // that handling left, with the window's current alpha.
  m_info->Hide(false);
  const bool result = COverlayWindow::OnMouse(input, timeStep);
  m_info->Update(timeStep, GetAlpha());
  for (auto& panel : m_panels) panel->ShowPortrait();
  return result;
}

void CPlayerExchange::PreRender(float) {
  for (auto& panel : m_panels) panel->RenderPortrait();
}

void CPlayerExchange::OnClose() {
  for (auto& panel : m_panels) panel->Commit();
}

}  // namespace Client::Interface
