#pragma once
// The looting screen: a character of the player takes items out of a
// container and puts items into it. The character's side is an inventory
// panel; the container's side is a paged grid over a working copy of the
// container. Both are written back when the screen closes; money found in
// the container reaches the player's balance at once.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/interface/element_list.h"
#include "client/interface/overlay_window.h"
#include "client/interface/widgets.h"
#include "code_shared/ui/element.h"

namespace Logic::KS {
class CCatalogue;
class CContainer;
class CWorldCharacter;
}  // namespace Logic::KS

namespace Client::Interface {

class CLivePortrait;
class CPlayerInventoryDragDropContainer;
class CPlayerInventoryPanel;
class CPlayerInventorySlot;
class CPlayerItemAccess;
class CPlayerItemAccessContainer;
class CPlayerItemInfo;

// The live portrait of the other person of a screen (trader, militia
// member), rendered on request before the frame and shown in its element.
class CPlayerScreenPortrait {
 public:
  static constexpr int32_t kSize = 168;

  explicit CPlayerScreenPortrait(CDesktop* desktop);
  ~CPlayerScreenPortrait();
  CPlayerScreenPortrait(const CPlayerScreenPortrait&) = delete;
  CPlayerScreenPortrait& operator=(const CPlayerScreenPortrait&) = delete;

  void SetCharacter(const Logic::KS::CWorldCharacter& character);
  void Request() { m_requested = true; }
  // Renders when requested and shows the picture in the element.
  void Render(CElementList& elements, uint32_t element);

 private:
  CDesktop* m_desktop;
  std::unique_ptr<CLivePortrait> m_portrait;
  bool m_requested = false;
};

// The catalogue of the campaign's items; an empty one without a campaign.
const Logic::KS::CCatalogue& GetItemCatalogue(CDesktop* desktop);

// The paged grid of a container's side (looting, trade): the slot windows in
// template order, each bound to the container access with its place index
// within a page (a slot's activation parameter is its list position with
// the other-side bit set), the page scroller and the division button.
class CPlayerContainerSlots {
 public:
  static constexpr const char* kDivisionName = "SCROLL_Select";

  explicit CPlayerContainerSlots(CDesktop* desktop);
  ~CPlayerContainerSlots();
  CPlayerContainerSlots(const CPlayerContainerSlots&) = delete;
  CPlayerContainerSlots& operator=(const CPlayerContainerSlots&) = delete;

  // A slot window for the slot name, the division button for its name;
  // null for other names.
  CUIWindowButtonElement* CreateButton(const std::string& name, const char* slotName, const CUIRect& rect,
                                       CUIElementStyle* style, int32_t message, CPlayerItemInfo* info,
                                       int32_t priceMode);
  // A slot window of the area, appended to the list.
  CPlayerInventorySlot* CreateSlot(int32_t area, const CUIRect& rect, CUIElementStyle* style, CPlayerItemInfo* info,
                                   int32_t priceMode);
  void RegisterElement(const std::string& name, CUIWindow* window) {
    m_scroller.GetElements().BindWindow(name, window);
  }
  // Binds every slot to its place of the store; a container's store pages.
  void CreateContainers(CPlayerItemAccess& access, CUIWindow* owner);
  // Back to page 0 of the count.
  void ResetPages(int32_t pageCount);
  // Keeps the page where it can.
  void SetPageCount(int32_t pageCount);
  // A page message moves the access's first slot to the page and refreshes
  // the slots; false for other messages.
  bool HandlePaging(int32_t message, int32_t parameter);
  void Refresh();
  int32_t GetCount() const { return static_cast<int32_t>(m_slots.size()); }
  // The place index of the slot at the list position; -1 outside the list.
  int32_t GetPlace(int32_t position) const;
  const std::vector<std::pair<CPlayerInventorySlot*, CPlayerInventoryDragDropContainer*>>& GetSlots() const {
    return m_slots;
  }
  const CPageScroller& GetScroller() const { return m_scroller; }
  const CDynamicDivisionButton* GetDivision() const { return m_division; }

 private:
  CDesktop* m_desktop;
  CPlayerItemAccessContainer* m_access = nullptr;
  std::vector<std::pair<CPlayerInventorySlot*, CPlayerInventoryDragDropContainer*>> m_slots;
  std::vector<std::unique_ptr<CPlayerInventoryDragDropContainer>> m_containers;
  CPageScroller m_scroller;
  CDynamicDivisionButton* m_division = nullptr;
};

// The frame of the screens that set a character's bag beside a container
// (looting, trade): the panel over a working copy of the inventory, the
// paged grid over a working copy of the container, the item info, and the
// messages both screens share. A right-click on a bag slot or a container
// slot goes to the screen's own rule.
class CPlayerContainerScreen : public COverlayWindow, public CUITemplatesVisitor {
 public:
  static constexpr uint8_t kLayer = 60;
  static constexpr uint8_t kInfoLayer = 61;
  static constexpr int32_t kRefusedSound = 24;
  // What tells the two screens apart in the frame.
  struct CLayout {
    int32_t templateId;
    uint32_t elementCount;
    const char* const* elementNames;
    uint32_t backgroundElement;
    const char* bagSlotName;
    const char* containerSlotName;
    uint32_t tag;
    bool swap;
    bool sellPrices;
    int32_t containerPriceMode;
  };

  ~CPlayerContainerScreen() override;

  void RefreshSlots();

  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  bool OnMouse(CUIControls& input, float timeStep) override;
  void RegisterElement(const std::string& name, CUIWindowElement* element) override;
  CUIWindowButtonElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIElementStyle* style,
                                            int32_t message) override;

  CPlayerInventoryPanel& GetPanel() const { return *m_panel; }
  Logic::KS::CContainer& GetWorkingContainer() const { return *m_working; }
  const CPlayerContainerSlots& GetContainerSlots() const { return m_slots; }
  bool IsOpenOnContainer() const { return m_container != nullptr; }

 protected:
  CPlayerContainerScreen(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, const CLayout& layout);

  // The working copy starts as the container; the slots show its first page.
  void OpenOn(Logic::KS::CContainer& container);
  // The working copy, renumbered without gaps, goes back to the container.
  void CommitContainer();
  int32_t GetStoredSlotCount() const;
  CPlayerItemAccessContainer& GetAccess() const { return *m_access; }
  CElementList& GetElements() { return m_elements; }
  // Right-clicks: the bag slot at the list position, the container slot at
  // the list position.
  virtual void OnBagSlotClicked(int32_t position) = 0;
  virtual void OnContainerSlotClicked(int32_t position) = 0;
  // Each frame after the mouse handling.
  virtual void ShowMoney() = 0;
  // The pages of the working copy.
  virtual int32_t PageCount() const = 0;

  CElementList m_elements;
  CPlayerItemInfo* m_info;
  Logic::KS::CContainer* m_container = nullptr;
  std::unique_ptr<Logic::KS::CContainer> m_working;
  std::unique_ptr<CPlayerItemAccessContainer> m_access;
  std::unique_ptr<CPlayerInventoryPanel> m_panel;
  CPlayerContainerSlots m_slots;

 private:
  const char* m_bagSlotName;
  const char* m_containerSlotName;
  int32_t m_containerPriceMode;
};

class CPlayerLooting : public CPlayerContainerScreen {
 public:
  static constexpr int32_t kTemplate = 151;
  static constexpr int32_t kContainerNameText = 1218;
  enum : uint32_t { kContainerName, kBackgroundFrame, kTitle, kCloseButton, kTotalBalance };
  static constexpr const char* kNames[5] = {"LOOT_ContainerName", "LOOT_BackgroundFrame", "LOOT_Title",
                                            "LOOT_CloseButton", "LOOT_TotalBalance"};
  static constexpr const char* kBagSlotName = "LOOT_PlayerInv";
  static constexpr const char* kContainerSlotName = "LOOT_ContainerInv";

  CPlayerLooting(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);
  ~CPlayerLooting() override;

  void SetCharacterAndContainer(Logic::KS::CWorldCharacter& character, Logic::KS::CContainer& container);

  void PreRender(float timeStep) override;
  void Refresh() override;
  void OnClose() override;

  const CCountingNumber& GetBalanceCounter() const { return m_balance; }

 private:
  void OnBagSlotClicked(int32_t position) override;
  void OnContainerSlotClicked(int32_t position) override;
  void ShowMoney() override;
  int32_t PageCount() const override;

  CCountingNumber m_balance;
};

}  // namespace Client::Interface
