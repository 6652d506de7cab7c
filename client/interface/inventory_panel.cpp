/*
 * Lets a screen edit one character's bag without touching the character until it commits.
 * SetCharacter copies the inventory into a working copy, the slots read and change that copy
 * through the access object, and Commit copies it back. Bag slots have to exist before
 * CreateSlotContainers binds them to the store, and a slot without a container is passed over by
 * RefreshSlots. The portrait takes two steps: RenderPortrait draws when a request is pending, and
 * ShowPortrait hands the texture to the window element.
 */
#include "client/interface/inventory_panel.h"

#include <cmath>
#include <cstdio>

#include "client/interface/desktop.h"
#include "client/interface/inventory_slots.h"
#include "client/interface/item_info.h"
#include "client/interface/live_portrait.h"
#include "code_shared/base/random_source.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world_character.h"

namespace inventory_panel {

constexpr uint8_t kPortraitOptions = 4 | 16;
constexpr float kGramsPerKilogram = 1000.0f;

}  // namespace inventory_panel

namespace Client::Interface {

CPlayerInventoryPanel::CPlayerInventoryPanel(CDesktop* desktop, Game::KS::CSystem*, int32_t side, CPlayerItemInfo* info,
                                             uint32_t tag)
    : m_desktop(desktop), m_side(side), m_info(info),
      m_portrait(std::make_unique<CLivePortrait>(kPortraitSize, kPortraitSize)),
      m_elements(3, kNames[side == 1 ? 1 : 0]) {
  Logic::KS::CSystem* logic = desktop != nullptr ? desktop->GetLogic() : nullptr;
  // Without a logic system the panel has nothing to show; its store stays empty.
  static const Logic::KS::CCatalogue kNoItems;
  // The fallback catalogue is static, so a reference to it stays valid after the constructor
  // returns.
  const Logic::KS::CCatalogue& catalogue = logic != nullptr ? logic->GetCatalogue() : kNoItems;
  // The working copy comes first because the access object is built on it.
  m_working = std::make_unique<Logic::KS::CWorldCharacterInventory>(catalogue);
  m_access = std::make_unique<CPlayerItemAccessInventory>(desktop, tag, *m_working, logic);
}

// Defined here, where the types the header only declares are complete, as their unique_ptr members
// need.
CPlayerInventoryPanel::~CPlayerInventoryPanel() = default;

// The panel keeps a plain pointer and does not delete the slot, which must stay alive as long as
// the panel uses it. The container half of the pair is null until CreateSlotContainers fills it.
CPlayerInventorySlot* CPlayerInventoryPanel::CreateBagSlot(const CUIRect& rect, CUIElementStyle* style) {
  auto* slot = new CPlayerInventorySlot(m_desktop, CPlayerItemAccess::kBag, rect, style, kSlotMessage, m_info);
  m_slots.emplace_back(slot, nullptr);
  return slot;
}

// Meant to run once, after the last CreateBagSlot: it overwrites Parameter, so a second run would
// take list places for bag positions.
void CPlayerInventoryPanel::CreateSlotContainers(CUIWindow* owner, bool sellPrices) {
  for (size_t i = 0; i < m_slots.size(); ++i) {
    CPlayerInventorySlot* slot = m_slots[i].first;
    auto container =
        std::make_unique<CPlayerInventoryDragDropContainer>(m_desktop, m_access.get(), slot, owner, kDropMessage);
    // The template's parameter is the bag position; the slot's own becomes its
    // place in the list, marked for the second side.
    slot->SetIndex(slot->Parameter);
    slot->SetDragDropContainer(container.get());
    // The third slot of side 1 gets 0x40000002, the third slot of side 0 gets 2, so one message
    // handler can tell the sides apart.
    slot->Parameter = static_cast<int32_t>(i) | (m_side == 1 ? kOtherSideBit : 0);
    slot->SetPriceMode(sellPrices ? CPlayerInventorySlot::kPriceSell : CPlayerInventorySlot::kPriceNone);
    m_slots[i].second = container.get();
    m_containers.push_back(std::move(container));
  }
  m_elements.SetButtonOption(kPortrait, inventory_panel::kPortraitOptions, true);
}

// Keeps a pointer to the character's inventory until Commit, so the character must live that long.
// Calling it again before Commit discards the edits made so far.
void CPlayerInventoryPanel::SetCharacter(Logic::KS::CWorldCharacter& character) {
  m_portrait->SetCharacter(PortraitBodies(m_desktop), character);
  m_renderRequested = true;
  m_capacity = static_cast<int32_t>(
      character.GetDerivedAttribute(Logic::KS::CWorldCharacter::kDerivedCarryingCapacity, nullptr));
  m_elements.SetTextAnsi(kName, character.GetName());
  m_inventory = &character.GetInventory();
  // The copy has to be filled before the two refreshes below, which read it and not the character.
  m_working->CopySlotsFrom(*m_inventory);
  RefreshSlots();
  UpdateWeight();
}

void CPlayerInventoryPanel::RefreshSlots() {
  for (const auto& [slot, container] : m_slots)
    if (container != nullptr) container->UpdateSlot();
}

// The load is rounded up and the capacity cut off: 12001 g carried with 45900 g allowed shows as
// "13 (45) kg".
void CPlayerInventoryPanel::UpdateWeight() {
  char text[64];
  std::snprintf(text, sizeof(text), "%d (%d) kg",
                static_cast<int32_t>(
                    std::ceil(static_cast<float>(m_working->GetCarriedWeight()) / inventory_panel::kGramsPerKilogram)),
                static_cast<int32_t>(static_cast<float>(m_capacity) / inventory_panel::kGramsPerKilogram));
  m_elements.SetTextAnsi(kLoadWeight, text);
}

void CPlayerInventoryPanel::RenderPortrait() {
  if (!m_renderRequested) return;
  m_portrait->Render(PortraitBodies(m_desktop), static_cast<float>(BaseRand() % 100) * 0.01f);
  m_renderRequested = false;
}

void CPlayerInventoryPanel::ShowPortrait() {
  m_elements.SetImage(kPortrait, m_portrait->GetTexture(),
                      CUIRect(0, 0, m_portrait->GetWidth(), m_portrait->GetHeight()));
}

// Forgets the inventory afterwards, so a second call does nothing until SetCharacter runs again.
void CPlayerInventoryPanel::Commit() {
  if (m_inventory == nullptr) return;
  m_inventory->CopySlotsFrom(*m_working);
  m_inventory = nullptr;
}

// When the place is out of range or empty, out is left as it was. The slot window and the weight
// line are not updated here; the caller follows up with RefreshSlots and UpdateWeight.
bool CPlayerInventoryPanel::TakeBagSlot(int32_t position, Logic::KS::CItemSlot& out) {
  if (position < 0 || position >= Logic::KS::CWorldCharacterInventory::kBagSlotCount ||
      m_working->GetItemRecord(CPlayerItemAccess::kBag, position) == nullptr)
    return false;
  out = m_working->TakeOut(CPlayerItemAccess::kBag, position);
  return out.IsOccupied();
}

Logic::KS::CItemSlot CPlayerInventoryPanel::PeekBagSlot(int32_t position) const {
  if (position < 0 || position >= Logic::KS::CWorldCharacterInventory::kBagSlotCount ||
      m_working->GetItemRecord(CPlayerItemAccess::kBag, position) == nullptr)
    return {};
  return m_working->GetSlot(CPlayerItemAccess::kBag, position);
}

void CPlayerInventoryPanel::ReportBagPlaces(CBaseStateReport::CLines& lines, const char* store) const {
  using Inventory = Logic::KS::CWorldCharacterInventory;
  for (int32_t index = 0; index < Inventory::kBagSlotCount; ++index) {
    const Logic::KS::CItemSlot& slot = m_working->GetSlot(Inventory::kSlotBag, index);
    if (slot.IsOccupied()) lines.Add("working_place", store, index, slot.itemIndex, slot.amount);
  }
}

}  // namespace Client::Interface
