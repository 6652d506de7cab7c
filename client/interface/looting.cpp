/*
 * Lets the player move items between a character's bag and a container on a screen.
 * CPlayerContainerScreen holds what such screens share: it copies the container into m_working,
 * builds the slots from a template and turns messages into clicks on either side.
 * CPlayerContainerSlots is the paged grid over that copy, and CPlayerLooting decides what a click
 * moves and treats money separately. OpenOn must come before any transfer, and CommitContainer
 * writes the copy back when the screen closes.
 */
#include "client/interface/looting.h"

#include "client/interface/desktop.h"
#include "client/interface/inventory_panel.h"
#include "client/interface/inventory_slots.h"
#include "client/interface/item_access.h"
#include "client/interface/item_info.h"
#include "client/interface/live_portrait.h"
#include "code_shared/base/random_source.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/item_container.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"

namespace looting {

// The action value of a slot message that moves an item; OnMessage ignores the other actions.
constexpr int32_t kRightClick = 1;
constexpr int32_t kWorkingKind = 1;

}  // namespace looting

namespace Client::Interface {

CPlayerScreenPortrait::CPlayerScreenPortrait(CDesktop* desktop)
    : m_desktop(desktop), m_portrait(std::make_unique<CLivePortrait>(kSize, kSize)) {}

// Defined here because destroying the unique_ptr needs the complete CLivePortrait type.
CPlayerScreenPortrait::~CPlayerScreenPortrait() = default;

void CPlayerScreenPortrait::SetCharacter(const Logic::KS::CWorldCharacter& character) {
  m_portrait->SetCharacter(PortraitBodies(m_desktop), character);
  m_requested = true;
}

// Draws once for each request, not every frame; calls without a request return at once and leave
// the element's image alone.
void CPlayerScreenPortrait::Render(CElementList& elements, uint32_t element) {
  if (!m_requested) return;
  // The random time step, a draw of 37 giving 0.37 seconds, lets the still picture catch the
  // facial clip at differing moments.
  m_portrait->Render(PortraitBodies(m_desktop), static_cast<float>(BaseRand() % 100) * 0.01f);
  m_requested = false;
  elements.SetImage(element, m_portrait->GetTexture(), CUIRect(0, 0, m_portrait->GetWidth(), m_portrait->GetHeight()));
}

const Logic::KS::CCatalogue& GetItemCatalogue(CDesktop* desktop) {
  // A static empty catalogue lets the function return a valid reference even without a desktop or
  // its logic.
  static const Logic::KS::CCatalogue kNoItems;
  Logic::KS::CSystem* logic = desktop != nullptr ? desktop->GetLogic() : nullptr;
  return logic != nullptr ? logic->GetCatalogue() : kNoItems;
}

// --- the container's paged grid ------------------------------------------------

CPlayerContainerSlots::CPlayerContainerSlots(CDesktop* desktop) : m_desktop(desktop), m_scroller(desktop) {}

CPlayerContainerSlots::~CPlayerContainerSlots() = default;

// Returns null for a name that is neither the division button nor a container slot, which tells
// the screen to build the button in the usual way.
CUIWindowButtonElement* CPlayerContainerSlots::CreateButton(const std::string& name, const char* slotName,
                                                            const CUIRect& rect, CUIElementStyle* style,
                                                            int32_t message, CPlayerItemInfo* info, int32_t priceMode) {
  if (name == kDivisionName) {
    m_division = new CDynamicDivisionButton(rect, style, message, false);
    return m_division;
  }
  if (name != slotName) return nullptr;
  return CreateSlot(CPlayerItemAccess::kBag, rect, style, info, priceMode);
}

CPlayerInventorySlot* CPlayerContainerSlots::CreateSlot(int32_t area, const CUIRect& rect, CUIElementStyle* style,
                                                        CPlayerItemInfo* info, int32_t priceMode) {
  auto* slot = new CPlayerInventorySlot(m_desktop, area, rect, style, CPlayerInventoryPanel::kSlotMessage, info);
  slot->SetPriceMode(priceMode);
  // The slot has no drag and drop container yet; CreateContainers fills in the second half of the
  // pair.
  m_slots.emplace_back(slot, nullptr);
  return slot;
}

// Has to run once, after the template has created the slots, as it only covers those already in
// m_slots.
void CPlayerContainerSlots::CreateContainers(CPlayerItemAccess& access, CUIWindow* owner) {
  // Null when the access is of another type; paging then moves the scroller without setting an
  // offset.
  m_access = dynamic_cast<CPlayerItemAccessContainer*>(&access);
  for (size_t i = 0; i < m_slots.size(); ++i) {
    CPlayerInventorySlot* slot = m_slots[i].first;
    auto container = std::make_unique<CPlayerInventoryDragDropContainer>(m_desktop, &access, slot, owner,
                                                                         CPlayerInventoryPanel::kDropMessage);
    // Reads the place the template stored in Parameter, so it must come before Parameter is
    // overwritten below.
    slot->SetIndex(slot->Parameter);
    slot->SetDragDropContainer(container.get());
    // From here on Parameter carries the position in m_slots plus a bit marking the container's
    // side. The fourth slot becomes 3 with that bit set, and OnMessage strips the bit to get 3
    // back.
    slot->Parameter = static_cast<int32_t>(i) | CPlayerInventoryPanel::kOtherSideBit;
    // m_containers takes ownership on the next line, so the plain pointer has to be taken before
    // the move.
    m_slots[i].second = container.get();
    m_containers.push_back(std::move(container));
  }
}

void CPlayerContainerSlots::ResetPages(int32_t pageCount) {
  if (m_access != nullptr) m_access->SetOffset(0);
  m_scroller.Reset(pageCount);
  if (m_division != nullptr) {
    m_division->SetDivisionCount(pageCount);
    m_division->SetSelected(0);
  }
}

void CPlayerContainerSlots::SetPageCount(int32_t pageCount) {
  m_scroller.SetPageCount(pageCount);
  // Takes the count back from the scroller rather than the argument, so that both controls agree
  // on it.
  if (m_division != nullptr) m_division->SetDivisionCount(m_scroller.GetPageCount());
}

// Returns false when the scroller doesn't take the message, which leaves it for the screen to
// handle.
bool CPlayerContainerSlots::HandlePaging(int32_t message, int32_t parameter) {
  const int32_t division = m_division != nullptr ? m_division->GetSelected() : 0;
  if (!m_scroller.HandleMessage(message, parameter, division)) return false;
  // The offset counts slots, not pages: with 20 slots on screen, page 2 starts at slot 40.
  if (m_access != nullptr) m_access->SetOffset(GetCount() * m_scroller.GetPage());
  if (m_division != nullptr) m_division->SetSelected(m_scroller.GetPage());
  return true;
}

void CPlayerContainerSlots::Refresh() {
  for (const auto& [slot, container] : m_slots)
    if (container != nullptr) container->UpdateSlot();
}

// Turns a position in m_slots into the place the template gave that slot, or -1 when the position
// is out of range. The two numbers may differ, as slots are stored in the order of their creation.
int32_t CPlayerContainerSlots::GetPlace(int32_t position) const {
  if (position < 0 || position >= GetCount()) return -1;
  return m_slots[static_cast<size_t>(position)].first->GetIndex();
}

// --- the frame of both screens -----------------------------------------------------

CPlayerContainerScreen::CPlayerContainerScreen(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game,
                                               const CLayout& layout)
    : COverlayWindow(desktop, rect, game, true), CUITemplatesVisitor(desktop),
      m_elements(layout.elementCount, layout.elementNames),
      m_working(std::make_unique<Logic::KS::CContainer>(looting::kWorkingKind, GetItemCatalogue(desktop))),
      m_slots(desktop), m_bagSlotName(layout.bagSlotName), m_containerSlotName(layout.containerSlotName),
      m_containerPriceMode(layout.containerPriceMode) {
  // The access is built on the object m_working points to, so OpenOn later replaces that
  // container's contents and not the container itself.
  m_access = std::make_unique<CPlayerItemAccessContainer>(desktop, layout.tag, *m_working, layout.swap);
  // The info box and the panel must exist before the template is applied, because RegisterElement
  // and CreateImageButton use them.
  m_info = new CPlayerItemInfo(desktop, kInfoLayer);
  m_panel = std::make_unique<CPlayerInventoryPanel>(desktop, game, 0, m_info, CPlayerItemAccess::kPlayer);
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Apply(layout.templateId, *this, this, kLayer);
  // The frame's rectangle and the slots come from the template, so placing the info box and
  // creating the drag and drop containers have to wait until it has been applied.
  const CUIRect frame = m_elements.GetRect(layout.backgroundElement);
  m_info->Place(CUIPoint{static_cast<int16_t>(frame.left), static_cast<int16_t>(frame.bottom)});
  m_panel->CreateSlotContainers(this, layout.sellPrices);
  m_slots.CreateContainers(*m_access, this);
  AddChild(m_info);
}

CPlayerContainerScreen::~CPlayerContainerScreen() = default;

// Offers each element to the element list, the panel and the container grid, so that each can pick
// out the names it knows.
void CPlayerContainerScreen::RegisterElement(const std::string& name, CUIWindowElement* element) {
  m_elements.BindWindow(name, element);
  m_panel->RegisterElement(name, element);
  m_slots.RegisterElement(name, element);
}

CUIWindowButtonElement* CPlayerContainerScreen::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                                  CUIElementStyle* style, int32_t message) {
  // The bag's slots belong to the panel, the container's slots and the division button to the
  // grid, and other names fall through to the base visitor.
  if (name == m_bagSlotName) return m_panel->CreateBagSlot(rect, style);
  if (CUIWindowButtonElement* button =
          m_slots.CreateButton(name, m_containerSlotName, rect, style, message, m_info, m_containerPriceMode))
    return button;
  return CUITemplatesVisitor::CreateImageButton(name, rect, style, message);
}

int32_t CPlayerContainerScreen::GetStoredSlotCount() const {
  return static_cast<int32_t>(m_working->GetSlots().size());
}

// Keeps the address of the real container and works on a copy, so transfers don't reach the
// original before CommitContainer. The original must therefore outlive the time the screen is
// open.
void CPlayerContainerScreen::OpenOn(Logic::KS::CContainer& container) {
  m_container = &container;
  *m_working = container;
  // PageCount reads the working copy, so the copy has to be made first.
  m_slots.ResetPages(PageCount());
  RefreshSlots();
  m_panel->UpdateWeight();
  m_info->Hide(true);
}

void CPlayerContainerScreen::CommitContainer() {
  // The pointer is cleared after a commit, so a second call does nothing and can't overwrite the
  // container with an old copy.
  if (m_container == nullptr) return;
  m_working->Compact();
  *m_container = *m_working;
  m_container = nullptr;
}

void CPlayerContainerScreen::RefreshSlots() {
  m_panel->RefreshSlots();
  m_slots.Refresh();
}

// Paging gets the first look at a message, then slot clicks and drops, and the rest goes to the
// window's base class.
bool CPlayerContainerScreen::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  if (m_slots.HandlePaging(message, parameter)) {
    RefreshSlots();
    return true;
  }
  if (message == CPlayerInventoryPanel::kSlotMessage) {
    // Other clicks on a slot count as handled but move nothing.
    if (action != looting::kRightClick) return true;
    // The bit set in CreateContainers tells a container slot from a bag slot; without it the
    // parameter is a position in the bag.
    if ((parameter & CPlayerInventoryPanel::kOtherSideBit) == 0) OnBagSlotClicked(parameter);
    else OnContainerSlotClicked(parameter & ~CPlayerInventoryPanel::kOtherSideBit);
    RefreshSlots();
    m_panel->UpdateWeight();
    return true;
  }
  if (message == CPlayerInventoryPanel::kDropMessage) {
    m_panel->UpdateWeight();
    return true;
  }
  return CUIWindow::OnMessage(action, message, parameter);
}

bool CPlayerContainerScreen::OnMouse(CUIControls& input, float timeStep) {
  // The info box is hidden before the base class handles the mouse and updated after it, so its
  // state follows from this frame's input.
  m_info->Hide(false);
  const bool result = COverlayWindow::OnMouse(input, timeStep);
  m_info->Update(timeStep, GetAlpha());
  m_panel->ShowPortrait();
  ShowMoney();
  return result;
}

// --- the looting screen -----------------------------------------------------------

namespace {

// The values fill CLayout by position. The two false entries switch off swapping and sell prices,
// and the last one shows the container's slots without prices.
constexpr CPlayerContainerScreen::CLayout kLootingLayout{CPlayerLooting::kTemplate,
                                                         5,
                                                         CPlayerLooting::kNames,
                                                         CPlayerLooting::kBackgroundFrame,
                                                         CPlayerLooting::kBagSlotName,
                                                         CPlayerLooting::kContainerSlotName,
                                                         CPlayerItemAccess::kContainer,
                                                         false,
                                                         false,
                                                         CPlayerInventorySlot::kPriceNone};

}  // namespace

CPlayerLooting::CPlayerLooting(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game)
    : CPlayerContainerScreen(desktop, rect, game, kLootingLayout) {
  m_balance.Reset();
}

CPlayerLooting::~CPlayerLooting() = default;

void CPlayerLooting::SetCharacterAndContainer(Logic::KS::CWorldCharacter& character, Logic::KS::CContainer& container) {
  // The panel needs its character before OpenOn, which refreshes the panel's slots and weight.
  m_panel->SetCharacter(character);
  if (m_desktop != nullptr)
    m_elements.SetText(kContainerName,
                       m_desktop->GetText(CDesktop::kMainTexts, kContainerNameText + container.GetKind()));
  if (Logic::KS::CWorld* world = m_desktop != nullptr ? m_desktop->GetWorld() : nullptr)
    m_balance.SetTarget(world->GetFinances().GetBalance(), true);
  OpenOn(container);
}

int32_t CPlayerLooting::PageCount() const {
  const int32_t windows = m_slots.GetCount();
  // One page more than the full ones: with 20 slots, 45 stored entries give 3 pages, and 40 also
  // give 3, the last one empty. An empty container gives 1, and the test for zero slots avoids a
  // division by zero.
  return windows > 0 ? GetStoredSlotCount() / windows + 1 : 1;
}

void CPlayerLooting::OnBagSlotClicked(int32_t position) {
  const auto& bag = m_panel->GetBagSlots();
  if (position < 0 || position >= static_cast<int32_t>(bag.size())) return;
  // The position is where the slot stands on screen; the slot's own index is what the panel's bag
  // calls expect.
  const int32_t bagIndex = bag[static_cast<size_t>(position)].first->GetIndex();
  // A copy, taken without changing the bag, so that the container can refuse the item before
  // anything is removed.
  const Logic::KS::CItemSlot value = m_panel->PeekBagSlot(bagIndex);
  if (!value.IsOccupied()) return;
  // The container takes all or nothing; what it refuses stays in the bag.
  if (!m_working->AddItem(value)) {
    if (m_desktop != nullptr) m_desktop->PlaySound(kRefusedSound);
    return;
  }
  Logic::KS::CItemSlot taken;
  // Runs only after the container has accepted the item, so a refusal can't lose it; the slot
  // taken out then names the item whose sound is played.
  m_panel->TakeBagSlot(bagIndex, taken);
  if (const Logic::KS::CItemRecord* record = GetItemCatalogue(m_desktop).GetItem(taken.itemIndex);
      record != nullptr && m_desktop != nullptr)
    m_desktop->PlayItemSound(*record);
}

void CPlayerLooting::OnContainerSlotClicked(int32_t position) {
  const int32_t place = m_slots.GetPlace(position);
  if (place < 0) return;
  // Place 3 on a page with offset 40 is slot 43 of the working container.
  const int32_t number = place + GetAccess().GetOffset();
  const Logic::KS::CItemSlot* value = m_working->FindSlot(number);
  const Logic::KS::CItemRecord* record = m_working->GetItemRecord(number);
  if (value == nullptr || !value->IsOccupied() || record == nullptr) return;
  Logic::KS::CWorld* world = m_desktop != nullptr ? m_desktop->GetWorld() : nullptr;
  // Money goes to the world's balance instead of the bag. Without a world it is handled like any
  // other item.
  if (IsMoneyItem(*record) && world != nullptr) {
    // Money the balance cannot take stays where it lies.
    if (!world->GetFinances().ApplyTransaction(Logic::KS::CWorldFinances::kKindMoneyPickedUp, u"", value->amount)) {
      // No test of m_desktop is needed in this branch, since the world was reached through it.
      m_desktop->PlaySound(kRefusedSound);
      return;
    }
    // The money leaves the container only once the transaction has succeeded; removing it earlier
    // would lose the amount on a refusal.
    m_working->RemoveSlot(number);
    m_desktop->PlayItemSound(*record);
    return;
  }
  // Only what the bag takes whole moves, so no unit is left in between.
  if (!m_panel->GetWorkingInventory().CanTakeWhole(*value)) {
    if (m_desktop != nullptr) m_desktop->PlaySound(kRefusedSound);
    return;
  }
  // The value points into the working container, so it must be added to the bag before its slot is
  // removed.
  m_panel->GetWorkingInventory().AddSlotToBag(*value);
  m_working->RemoveSlot(number);
  if (m_desktop != nullptr) m_desktop->PlayItemSound(*record);
}

// Called from OnMouse each frame, so a change in the balance, such as money just picked up,
// reaches the display without a message.
void CPlayerLooting::ShowMoney() {
  if (Logic::KS::CWorld* world = m_desktop != nullptr ? m_desktop->GetWorld() : nullptr)
    m_balance.SetTarget(world->GetFinances().GetBalance(), false);
  m_elements.SetGroupedNumber(kTotalBalance, m_balance.Step(), nullptr);
}

void CPlayerLooting::PreRender(float) { m_panel->RenderPortrait(); }

// Only requests a new portrait; the drawing is left to PreRender.
void CPlayerLooting::Refresh() { m_panel->RequestPortrait(); }

// Both sides have to be written back together: with just one of them, a moved item would end up in
// both places or in neither.
void CPlayerLooting::OnClose() {
  CommitContainer();
  m_panel->Commit();
}

}  // namespace Client::Interface
