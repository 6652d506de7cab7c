#pragma once
// One character's side of a two-sided item screen (exchange, looting,
// militia, trade): the portrait, name and load, the bag's slots bound to a
// working copy of the inventory, which goes back to the character when the
// screen commits.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/interface/element_list.h"
#include "client/interface/item_access.h"
#include "code_shared/base/state_report.h"
#include "rules/campaign/character_inventory.h"

class CUIElementStyle;
class CUIWindow;
struct CUIRect;

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Logic::KS {
class CWorldCharacter;
}  // namespace Logic::KS

namespace Client::Interface {

class CDesktop;
class CLivePortrait;
class CPlayerInventoryDragDropContainer;
class CPlayerInventorySlot;
class CPlayerItemInfo;

class CPlayerInventoryPanel {
 public:
  static constexpr int32_t kPortraitSize = 168;
  static constexpr int32_t kSlotMessage = 424;
  static constexpr int32_t kDropMessage = 585;
  static constexpr int32_t kOtherSideBit = 0x40000000;
  enum : uint32_t { kPortrait, kName, kLoadWeight };
  static constexpr const char* kNames[2][3] = {
      {"LOOT_Portrait", "LOOT_PlayerName", "LOOT_LoadWeight"},
      {"LOOT_Portrait_Other", "LOOT_PlayerName_Other", "LOOT_LoadWeight_Other"}};

  CPlayerInventoryPanel(CDesktop* desktop, Game::KS::CSystem* game, int32_t side, CPlayerItemInfo* info, uint32_t tag);
  ~CPlayerInventoryPanel();
  CPlayerInventoryPanel(const CPlayerInventoryPanel&) = delete;
  CPlayerInventoryPanel& operator=(const CPlayerInventoryPanel&) = delete;

  void RegisterElement(const std::string& name, CUIWindow* window) { m_elements.BindWindow(name, window); }
  CPlayerInventorySlot* CreateBagSlot(const CUIRect& rect, CUIElementStyle* style);
  void CreateSlotContainers(CUIWindow* owner, bool sellPrices);
  void SetCharacter(Logic::KS::CWorldCharacter& character);
  void RefreshSlots();
  void UpdateWeight();
  void RenderPortrait();
  void RequestPortrait() { m_renderRequested = true; }
  void ShowPortrait();
  // Writes the working copy back into the character's inventory.
  void Commit();
  bool TakeBagSlot(int32_t position, Logic::KS::CItemSlot& out);
  Logic::KS::CItemSlot PeekBagSlot(int32_t position) const;

  int32_t GetSide() const { return m_side; }
  int32_t GetCapacity() const { return m_capacity; }
  Logic::KS::CWorldCharacterInventory& GetWorkingInventory() { return *m_working; }
  // For the state report: `working_place <store> <place> <item> <amount>`
  // for each occupied bag place of the working copy.
  void ReportBagPlaces(CBaseStateReport::CLines& lines, const char* store) const;
  CPlayerItemAccessInventory& GetAccess() { return *m_access; }
  CLivePortrait& GetPortrait() { return *m_portrait; }
  bool IsPortraitRequested() const { return m_renderRequested; }
  const std::vector<std::pair<CPlayerInventorySlot*, CPlayerInventoryDragDropContainer*>>& GetBagSlots() const {
    return m_slots;
  }
  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
  int32_t m_side;
  CPlayerItemInfo* m_info;
  std::unique_ptr<CLivePortrait> m_portrait;
  bool m_renderRequested = false;
  Logic::KS::CWorldCharacterInventory* m_inventory = nullptr;
  std::unique_ptr<Logic::KS::CWorldCharacterInventory> m_working;
  std::unique_ptr<CPlayerItemAccessInventory> m_access;
  int32_t m_capacity = 0;
  CElementList m_elements;
  std::vector<std::pair<CPlayerInventorySlot*, CPlayerInventoryDragDropContainer*>> m_slots;
  std::vector<std::unique_ptr<CPlayerInventoryDragDropContainer>> m_containers;
};

}  // namespace Client::Interface
