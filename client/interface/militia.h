#pragma once
// The militia screen: a character of the player arms a militia member. The
// character's bag on one side; the member's portrait, name, armour values
// and equipment places (weapon, head, torso, vest) on the other, and a drop
// place for what is thrown to the ground. Items move by drag and drop only;
// the member's equipment is written back when the screen closes, and the
// screen records whether the weapon or the armour changed.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/interface/element_list.h"
#include "client/interface/looting.h"
#include "client/interface/overlay_window.h"
#include "code_shared/math/vector3.h"
#include "code_shared/ui/element.h"

namespace Logic::KS {
class CWorldCharacter;
class CWorldCharacterInventory;
}  // namespace Logic::KS

namespace Client::Interface {

class CPlayerInventoryDragDropContainer;
class CPlayerInventoryDragDropContainerRemove;
class CPlayerInventoryPanel;
class CPlayerInventorySlot;
class CPlayerItemAccessInventory;
class CPlayerItemInfo;

class CPlayerMilitia : public COverlayWindow, public CUITemplatesVisitor {
 public:
  static constexpr int32_t kTemplate = 165;
  static constexpr uint8_t kLayer = 60;
  static constexpr uint8_t kInfoLayer = 61;
  static constexpr int32_t kRemoveMessage = 423;
  static constexpr int32_t kThrownMessage = 586;
  // The change flags.
  enum : uint32_t { kWeaponChanged = 1, kArmourChanged = 2 };
  enum : uint32_t { kArmourTorso, kArmourHead, kCloseButton, kBackgroundFrame, kName, kPortrait };
  static constexpr const char* kNames[6] = {"MILITIA_Armor_Torso",     "MILITIA_Armor_Head", "MILITIA_CloseButton",
                                            "MILITIA_BackgroundFrame", "MILITIA_Name",       "MILITIA_Portrait"};
  static constexpr const char* kBagSlotName = "PLAYER_Inv";
  static constexpr const char* kDropSlotName = "MILITIA_INV_Drop";
  static constexpr const char* kNotInUse = "<not in use>";
  // The element of each area (body slot, 11 the other place); areas without
  // an element carry the placeholder.
  static constexpr int32_t kAreaCount = 12;
  static constexpr const char* kSlotNames[kAreaCount] = {"MILITIA_INV_Primary",
                                                         kNotInUse,
                                                         "MILITIA_INV_Head",
                                                         kNotInUse,
                                                         "MILITIA_INV_Torso",
                                                         "MILITIA_INV_Vest",
                                                         kNotInUse,
                                                         kNotInUse,
                                                         kNotInUse,
                                                         kNotInUse,
                                                         kNotInUse,
                                                         "CD_INV_Other"};

  CPlayerMilitia(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);
  ~CPlayerMilitia() override;

  // The drop position is where thrown items land in the level.
  void SetCharacters(Logic::KS::CWorldCharacter& character, Logic::KS::CWorldCharacter& militia,
                     const CMatVector3& dropPosition);
  void RefreshSlots();

  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  bool OnMouse(CUIControls& input, float timeStep) override;
  void PreRender(float timeStep) override;
  void Refresh() override;
  void OnClose() override;
  void RegisterElement(const std::string& name, CUIWindowElement* element) override;
  CUIWindowButtonElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIElementStyle* style,
                                            int32_t message) override;

  uint32_t GetChangeFlags() const { return m_flags; }
  const CElementList& GetElements() const { return m_elements; }
  const std::string& GetMilitiaName() const { return m_name; }
  CPlayerInventoryPanel& GetPanel() const { return *m_panel; }
  Logic::KS::CWorldCharacterInventory& GetWorkingInventory() const { return *m_working; }
  const std::vector<std::pair<CPlayerInventorySlot*, CPlayerInventoryDragDropContainer*>>& GetMilitiaSlots() const {
    return m_slots.GetSlots();
  }
  CPlayerInventoryDragDropContainerRemove* GetDropContainer() const { return m_drop.get(); }
  CUIWindow* GetDropSlot() const { return m_dropSlot; }
  const CMatVector3& GetDropPosition() const { return m_dropPosition; }

 private:
  uint32_t m_flags = 0;
  CElementList m_elements;
  CPlayerItemInfo* m_info;
  CPlayerScreenPortrait m_portrait;
  Logic::KS::CWorldCharacter* m_militia = nullptr;
  std::string m_name;
  std::unique_ptr<Logic::KS::CWorldCharacterInventory> m_working;
  std::unique_ptr<Logic::KS::CWorldCharacterInventory> m_snapshot;
  std::unique_ptr<CPlayerItemAccessInventory> m_access;
  CPlayerContainerSlots m_slots;
  std::unique_ptr<CPlayerInventoryDragDropContainerRemove> m_drop;
  CUIWindow* m_dropSlot = nullptr;
  CMatVector3 m_dropPosition{};
  std::unique_ptr<CPlayerInventoryPanel> m_panel;
};

}  // namespace Client::Interface
