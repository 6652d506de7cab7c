#pragma once
// The character screen: one of the player's mercenaries with its live
// portrait, pools, load, armour and camouflage, its body slots and bag as
// item slots, a drop zone that throws items on the ground, the list of all
// mercenaries to switch between and three pages on the right (stats,
// statistics, a container). Unlike the exchange-like screens it writes every
// change into the character's inventory at once, and it notes per character
// which groups of equipment changed, so that the combat HUD and the
// strategic map can have the character re-arm or change its outfit once the
// screen has closed.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/interface/element_list_visitor.h"
#include "client/interface/overlay_window.h"
#include "client/interface/widgets.h"
#include "code_shared/base/state_report.h"
#include "code_shared/math/vector3.h"
#include "code_shared/ui/element.h"
#include "rules/campaign/item_container.h"

namespace Logic::KS {
class CWorldCharacter;
class CWorldCharacterInventory;
class CWorldObjectPlayer;
}  // namespace Logic::KS

namespace Client::Interface {

class CItemCountWindow;
class CItemInfo;
class CLivePortrait;
class CPlayerCharacterStatistics;
class CPlayerCharacterStats;
class CPlayerInventoryDragDropContainer;
class CPlayerInventoryDragDropContainerRemove;
class CPlayerInventorySlot;
class CPlayerItemAccessContainer;
class CPlayerItemAccessInventory;
class CPlayerItemInfo;

// One row of the mercenary list.
class CPlayerMercItem : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 155;
  static constexpr int32_t kPortraitSize = 68;
  enum : uint32_t { kPortrait = 0, kName = 1, kLocation = 2, kButton = 3 };
  static constexpr const char* kNames[4] = {"CDI_Portrait", "CDI_Name", "CDI_Location", "CDI_Button"};

  CPlayerMercItem(CDesktop* desktop, const CUIRect& rect, uint8_t layer);
  ~CPlayerMercItem() override;

  void RegisterButton(const std::string& name, CUIWindowButtonElement* button) override;

  void SetCharacter(int32_t id, const Logic::KS::CWorldCharacter& character, const std::u16string& location);
  void SetSelected(bool selected) { m_elements.SetChecked(kButton, selected); }
  void RequestPortrait() { m_portraitRequested = true; }
  void RenderPortrait(float time);
  void ReloadPortraitModel(const Logic::KS::CWorldCharacter& character);

  const std::string& GetCharacterName() const { return m_name; }
  CUIWindowButtonElement* GetButton() const { return m_button; }
  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
  std::string m_name;
  std::unique_ptr<CLivePortrait> m_portrait;
  bool m_portraitRequested = false;
  CUIWindowButtonElement* m_button = nullptr;
};

// The container page: a container of its own that nothing fills but the
// player, who puts items there to hand them to another mercenary.
class CPlayerCharacterContainer : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 150;
  static constexpr const char* kNames[4] = {"CD_Container_Page", "CD_Container_NextPage", "CD_Container_PrevPage",
                                            "CD_TabContainer"};
  static constexpr const char* kBagSlotName = "CD_INV_Bag";
  static constexpr int32_t kMessage = 422;
  static constexpr int32_t kContainerKind = 1;

  CPlayerCharacterContainer(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, uint8_t layer,
                            CItemInfo* info);
  ~CPlayerCharacterContainer() override;

  CUIWindowButtonElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIElementStyle* style,
                                            int32_t message) override;

  const Logic::KS::CContainer& GetContainer() const { return *m_container; }
  // Puts what the page holds into the receivers' bags, in their order, each
  // item whole into the first bag with room for it; what finds no room
  // stays.
  void ReturnItems(const std::vector<Logic::KS::CWorldCharacter*>& receivers);

 private:
  CDesktop* m_desktop;
  CItemInfo* m_info;
  std::unique_ptr<Logic::KS::CContainer> m_container;
  std::unique_ptr<CPlayerItemAccessContainer> m_access;
  std::vector<std::pair<CPlayerInventorySlot*, std::unique_ptr<CPlayerInventoryDragDropContainer>>> m_slots;
};

class CPlayerCharacter : public COverlayWindow, public CUITemplatesVisitor, public CPlayerBasicInfo {
 public:
  static constexpr int32_t kTemplate = 15;
  static constexpr uint8_t kLayer = 60;
  static constexpr uint8_t kPageLayer = 61;
  static constexpr uint8_t kListLayer = 62;
  static constexpr uint8_t kCountLayer = 80;
  static constexpr int32_t kPortraitSize = 168;
  static constexpr int32_t kListRows = 17;
  static constexpr int32_t kRowWidth = 128;
  static constexpr int32_t kRowHeight = 36;
  static constexpr int32_t kRowPitch = 40;
  static constexpr int32_t kRowInset = 8;
  enum : uint32_t {
    kBackgroundFrame = 0,
    kBackgroundTitle,
    kCloseButton,
    kArmorTorso,
    kArmorHead,
    kArmorLegs,
    kLoadWeight,
    kItemInfo,
    kName,
    kPortrait,
    kEnergy,
    kHealth,
    kCamoUrban,
    kCamoNight,
    kCamoJungle,
    kCamoDesert,
    kScrollUp,
    kScrollDown,
    kPrevMerc,
    kNextMerc,
    kCount
  };
  static constexpr const char* kNames[kCount] = {
      "CD_BackgroundFrame", "CD_BackgroundTitle", "CD_CloseButton", "CD_Armor_Torso", "CD_Armor_Head", "CD_Armor_Legs",
      "CD_LoadWeight",      "CD_ItemInfo",        "CD_Name",        "CD_Portrait",    "QZ_EP",         "QZ_HP",
      "CD_Camo_Urban",      "CD_Camo_Night",      "CD_Camo_Jungle", "CD_Camo_Desert", "CD_ScrollUp",   "CD_ScrollDown",
      "CD_PrevMerc",        "CD_NextMerc"};
  // The template names of the slots by area: body slots 0-9, the bag, one more.
  static constexpr int32_t kAreas = 12;
  static constexpr const char* kSlotNames[kAreas] = {
      "CD_INV_Primary", "CD_INV_Secondary", "CD_INV_Head", "CD_INV_Glasses",      "CD_INV_Torso",
      "CD_INV_Vest",    "CD_INV_Boots",     "CD_INV_Legs", "CD_INV_Primary_Ammo", "CD_INV_Primary_Attachment",
      "CD_INV_Bag",     "CD_INV_Other"};
  static constexpr const char* kDropName = "CD_INV_Drop";
  static constexpr int32_t kBagArea = 10;
  static constexpr int32_t kOtherArea = 11;
  static constexpr int32_t kAmmunitionArea = 8;

  // Change bits per character.
  enum : uint32_t { kChangedWeapon = 1, kChangedClothing = 2, kChangedAmmunition = 4, kChangedAttachment = 8 };
  // Messages.
  enum : int32_t {
    kScrollUpMessage = 418,
    kScrollDownMessage = 419,
    kNextMessage = 420,
    kPreviousMessage = 421,
    kDroppedMessage = 422,
    kThrownMessage = 423,
    kSlotMessage = 424,
    kStatisticsPage = 425,
    kStatsPage = 426,
    kContainerPage = 427,
    kCountConfirmed = 432,
    kCountClosed = 433,
    kRowMessage = 2400,
  };
  // Hints of the help table on the slots' tooltips.
  static constexpr int32_t kBagHint = 618;
  static constexpr int32_t kBodyHint = 619;
  static constexpr int32_t kFoodHint = 620;
  static constexpr int32_t kConsumableHint = 621;

  CPlayerCharacter(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);
  ~CPlayerCharacter() override;

  void RegisterElement(const std::string& name, CUIWindowElement* element) override;
  void RegisterButton(const std::string& name, CUIWindowButtonElement* button) override;
  CUIWindowButtonElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIElementStyle* style,
                                            int32_t message) override;
  // A captioned drop zone ("CD_INV_Drop" with a text) is a drop zone too.
  CUIWindowButtonElement* CreateTextButton(const std::string& name, const CUIRect& rect, CUIElementStyle* style,
                                           int32_t message, const std::u16string& text) override;

  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  bool OnMouse(CUIControls& input, float timeStep) override;
  void PreRender(float timeStep) override;
  bool HasOpenPopup() override;
  void Refresh() override;
  // What the container page still holds goes back into the bags, the shown
  // mercenary's first: closing the screen loses nothing left there.
  void OnClose() override;

  // Before the overlay shows: the character and where thrown items land.
  void Open(Logic::KS::CWorldCharacter& character, const CMatVector3& dropPoint);
  // Whether the named character has a change bit of the mask since Open.
  bool HasCharacterFlag(const std::string& name, uint32_t mask) const;
  void SetCharacter(Logic::KS::CWorldCharacter& character, const CMatVector3& dropPoint);
  void SelectCharacterById(int32_t id);
  void SelectAdjacentCharacter(bool forward);
  void FillCharacterList();
  void UpdateSlots();
  void UpdateLoad();
  void ApplyInventoryChanges();
  void SetCharacterFlag(uint32_t bit);

  Logic::KS::CWorldCharacter* GetCharacter() const { return m_character; }
  const Logic::KS::CWorldCharacterInventory& GetWorkingInventory() const { return *m_working; }
  const Logic::KS::CWorldCharacterInventory& GetSnapshot() const { return *m_snapshot; }
  const std::vector<std::pair<CPlayerInventorySlot*, CPlayerInventoryDragDropContainer*>>& GetSlots() const {
    return m_slotTable;
  }
  // The slot-table position of the area's slot (for the bag, of its bag
  // position); -1 when the screen has none.
  int32_t FindSlot(int32_t area, int32_t index) const;
  int32_t GetFirstRow() const { return m_firstRow; }
  int32_t GetEntryCount() const { return m_entryCount; }
  const std::vector<Logic::KS::CWorldObjectPlayer*>& GetSelectable() const { return m_selectable; }
  CPlayerMercItem* GetRow(int32_t i) const {
    return i >= 0 && i < kListRows ? m_rows[static_cast<size_t>(i)] : nullptr;
  }
  CItemCountWindow* GetCountWindow() const { return m_countWindow; }
  CPlayerCharacterStats* GetStatsPage() const { return m_stats; }
  CPlayerCharacterStatistics* GetStatisticsPage() const { return m_statistics; }
  CPlayerCharacterContainer* GetContainerPage() const { return m_containerPage; }
  const CMatVector3& GetDropPoint() const { return m_dropPoint; }
  CElementList& GetElements() { return m_elements; }

 private:
  // Makes the window the screen's drop zone: items dropped on it are thrown.
  CUIWindowButtonElement* MakeDropZone(CUIWindowButtonElement* zone);
  // The (area, index) of a slot window.
  std::pair<int32_t, int32_t> PlaceOf(const CPlayerInventorySlot& slot) const;
  void UseSlot(int32_t position);
  void ShowPage(int32_t page);
  void ReportState(CBaseStateReport::CLines& lines) const;

  CElementList m_elements;
  CPlayerItemInfo* m_info = nullptr;
  CItemCountWindow* m_countWindow = nullptr;
  std::unique_ptr<CLivePortrait> m_portrait;
  bool m_portraitRequested = false;
  int32_t m_firstRow = 0;
  int32_t m_entryCount = 0;
  std::map<std::string, uint32_t> m_changes;
  std::vector<Logic::KS::CWorldObjectPlayer*> m_selectable;
  std::unique_ptr<Logic::KS::CWorldCharacterInventory> m_working;
  std::unique_ptr<Logic::KS::CWorldCharacterInventory> m_snapshot;
  std::unique_ptr<CPlayerItemAccessInventory> m_access;
  std::vector<std::pair<CPlayerInventorySlot*, CPlayerInventoryDragDropContainer*>> m_slotTable;
  std::vector<std::unique_ptr<CPlayerInventoryDragDropContainer>> m_containers;
  std::unique_ptr<CPlayerInventoryDragDropContainerRemove> m_dropContainer;
  CUIWindowButtonElement* m_dropZone = nullptr;
  CMatVector3 m_dropPoint;
  Logic::KS::CWorldCharacter* m_character = nullptr;
  CPlayerCharacterStats* m_stats = nullptr;
  CPlayerCharacterStatistics* m_statistics = nullptr;
  CPlayerCharacterContainer* m_containerPage = nullptr;
  std::array<CPlayerMercItem*, kListRows> m_rows{};
};

}  // namespace Client::Interface
