/*
 * Declares the classes of the two agency pages and of one picture cell. Each class reaches its
 * template elements through an enum whose values index a parallel array of element names. The
 * front page holds the sorted offers, and the details page keeps a pointer to it for stepping
 * through them. Button clicks arrive in OnMessage as the message numbers declared here.
 */
#pragma once
// The mercenary agency's web site in the laptop: the front page with the
// offered mercenaries' pictures, cheapest first, and the details page of one
// mercenary with costs, stats, traits and starting equipment, from which the
// hiring call starts. The pages change nothing in the campaign themselves.

#include <cstdint>
#include <string>
#include <vector>

#include "client/interface/element_list_visitor.h"
#include "client/interface/laptop.h"

namespace Logic::KS {
class CCharacterDefinition;
class CWorldCharacter;
}  // namespace Logic::KS

namespace Client::Interface {

class CPlayerInventorySlot;

// One cell of the front page's grid. Its index is fixed at construction, while its name changes
// with each SetMerc.
class CLaptopKVRMercItemWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 23;
  // Positions in kNames: the two lists must keep the same order, or texts and pictures land in the
  // wrong elements.
  enum : uint32_t { kName, kStatus, kStatusBackground, kPortrait };
  static constexpr const char* kNames[4] = {"MITEM_Name", "MITEM_Status", "MITEM_Status_Background", "MITEM_Portrait"};
  // Ids in the main texts; the details page uses this pair for its own status line.
  static constexpr int32_t kNotAvailableText = 1017;
  static constexpr int32_t kHiredText = 1018;

  CLaptopKVRMercItemWindow(CDesktop* desktop, const CUIRect& rect, int32_t index, uint8_t depth);

  // The hired flag decides the text only when available is true.
  void SetMerc(const std::string& name, const std::string& shown, bool available, bool hired);
  void RegisterButton(const std::string& name, CUIWindowButtonElement* button) override;

  // Empty until the first SetMerc, which the front page uses to ignore clicks on unfilled cells.
  const std::string& GetName() const { return m_name; }
  int32_t GetIndex() const { return m_index; }
  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
  int32_t m_index;
  std::string m_name;
};

// The front page. Its cells are created once in the constructor and reused, and offer k is shown
// in cell k.
class CLaptopBrowserKVRWindow : public CLaptopBrowserURLWindow {
 public:
  static constexpr int32_t kTemplate = 22;
  // Forty cells in eight columns make five rows; the grid constants in the source file are laid
  // out from the same column count.
  static constexpr int32_t kItems = 40;
  static constexpr int32_t kColumns = 8;
  // Carries the index of the clicked cell as its parameter.
  static constexpr int32_t kPortraitClicked = 2011;

  // One hireable mercenary. The definition is borrowed from the catalogue, and totalCost is the
  // key the list is sorted by.
  struct COffer {
    std::string name;
    const Logic::KS::CCharacterDefinition* definition = nullptr;
    int32_t totalCost = 0;
  };

  CLaptopBrowserKVRWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, uint8_t depth);

  void OnVisibilityChanged(bool visible) override;
  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  // The next (or previous) offer's name, wrapping; empty for a name not
  // offered.
  std::string GetNeighbourName(const std::string& name, bool forward) const;

  // Empty until the page has been shown once with a world present.
  const std::vector<COffer>& GetOffers() const { return m_offers; }
  CLaptopKVRMercItemWindow* GetItem(int32_t i) const { return i >= 0 && i < kItems ? m_items[i] : nullptr; }

 private:
  std::vector<COffer> m_offers;
  // Has no null entries after construction, so the page's own loops use the pointers unchecked.
  CLaptopKVRMercItemWindow* m_items[kItems] = {};
};

// The details page. It is refilled by ShowMerc, either when it becomes visible or when the user
// steps to a neighbour.
class CLaptopBrowserKVRMercDetailsWindow : public CLaptopBrowserURLWindow {
 public:
  static constexpr int32_t kTemplate = 24;
  static constexpr int32_t kNext = 2012;
  static constexpr int32_t kPrevious = 2013;
  static constexpr int32_t kContact = 2014;
  static constexpr const char* kInventoryName = "MDET_Inventory";
  // Gaps in the numbering leave room for runs reached by adding an offset: kTrait1 is 10, so 11
  // and 12 are the second and third trait, and kTooltipTrait1 + 2 is 15. A new element inside a
  // run shifts the ones after it.
  enum : uint32_t {
    kName = 0,
    kStatus,
    kStatusBackground,
    kPortrait,
    kDesc,
    kDescAdditional,
    kTotalCosts,
    kEquipmentCosts,
    kHiringCosts,
    kContactButton,
    kTrait1,
    kTooltipTrait1 = 13,
    kLevel = 16,
    kExperience,
    kAgility,
    kMedical = 23,
    kCount = 28
  };
  // Entry i names the element with enum value i. The size is kCount, so too many names fail to
  // compile, but a missing one would leave a null pointer at the end.
  static constexpr const char* kNames[kCount] = {"MDET_Name",
                                                 "MDET_Status",
                                                 "MDET_Status_Background",
                                                 "MDET_Portrait",
                                                 "MDET_Desc",
                                                 "MDET_DescAdditional",
                                                 "MDET_TotalCosts",
                                                 "MDET_EquipmentCosts",
                                                 "MDET_HiringCosts",
                                                 "MDET_ContactButton",
                                                 "MDET_Trait1",
                                                 "MDET_Trait2",
                                                 "MDET_Trait3",
                                                 "MDET_Tooltip_Trait1",
                                                 "MDET_Tooltip_Trait2",
                                                 "MDET_Tooltip_Trait3",
                                                 "CD_Level",
                                                 "CD_Experience",
                                                 "CD_Agility",
                                                 "CD_Dexterity",
                                                 "CD_Strength",
                                                 "CD_Wisdom",
                                                 "CD_Perception",
                                                 "CD_Medical",
                                                 "CD_Explosives",
                                                 "CD_Markmanship",
                                                 "CD_Stealth",
                                                 "CD_Mechanical"};
  // Character texts of a name text id n: name n, description n + 201 and
  // n + 402.
  static constexpr int32_t kDescriptionOffset = 201;
  // Example: name text 10 has its description at 211 and its additional text at 412.
  static constexpr int32_t kAdditionalOffset = 402;

  // The agency may be null; the next and previous buttons then do nothing.
  CLaptopBrowserKVRMercDetailsWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, uint8_t depth,
                                     CLaptopBrowserKVRWindow* agency);
  // Deletes neither the agency nor the slots, which are held here as plain pointers.
  ~CLaptopBrowserKVRMercDetailsWindow() override;

  void ShowMerc(const std::string& name);
  void OnVisibilityChanged(bool visible) override;
  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  void RegisterElement(const std::string& name, CUIWindowElement* element) override;
  CUIWindowButtonElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIElementStyle* style,
                                            int32_t message) override;

  // The mercenary last passed to ShowMerc, which after paging can differ from the page's address.
  const std::string& GetSelectedName() const { return m_selected; }
  const std::vector<CPlayerInventorySlot*>& GetEquipmentSlots() const { return m_slots; }
  CElementList& GetElements() { return m_elements; }

 private:
  // Expects slots that have just been cleared, and returns early without slots or a world.
  void ShowEquipment(const Logic::KS::CCharacterDefinition& definition);

  // Not owned; it must outlive this page or be null, as OnMessage calls it.
  CLaptopBrowserKVRWindow* m_agency;
  std::string m_selected;
  CElementList m_elements;
  // The same slot objects that CreateImageButton returned to the template loader, kept so they can
  // be filled and cleared later.
  std::vector<CPlayerInventorySlot*> m_slots;
};

}  // namespace Client::Interface
