#pragma once
// The lists of saved games: two pages of the options window, one to load
// and one to save, showing the save-slot index six rows at a time. A row is
// selected by a click; the load list also deletes the selected save; the
// save list offers a row for a new save first. Loading and saving are asked
// of the interface root, which closes the overlay first. And the notice by
// which the options window says that a save was refused.

#include <cstdint>
#include <string>
#include <vector>

#include "client/interface/element_list_visitor.h"
#include "client/interface/widgets.h"
#include "code_shared/base/state_report.h"
#include "code_shared/ui/element.h"

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Logic::KS {
class CSavegames;
struct CSaveSlotEntry;
}  // namespace Logic::KS

namespace Client::Interface {

class CDesktop;

// Shown on the screen: the window and all its parents are visible.
bool IsOnScreen(const CUIWindow* window);

class COptionsLoadingItemWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 168;
  enum : uint32_t {
    kMouseOver = 0,
    kFrame = 1,
    kSelection = 2,
    kDate = 3,
    kDay = 4,
    kBalance = 5,
    kIncome = 6,
    kMercsHired = 7,
    kMercsDead = 8,
    kProgress = 9,
    kType = 10
  };
  static constexpr const char* kNames[11] = {"LOADITEM_MouseOver", "LOADITEM_Frame",      "LOADITEM_Selection",
                                             "LOADITEM_Date",      "LOADITEM_Day",        "LOADITEM_Balance",
                                             "LOADITEM_Income",    "LOADITEM_MercsHired", "LOADITEM_MercsDead",
                                             "LOADITEM_Progress",  "LOADITEM_Type"};
  static constexpr const char* kButtonName = "LOADITEM_MouseOver";
  static constexpr int32_t kDateText = 45;
  static constexpr int32_t kNewSaveText = 49;
  static constexpr int32_t kPlayerSaveText = 41;
  static constexpr int32_t kAutosaveText = 39;
  static constexpr int32_t kOtherSaveText = 40;
  static constexpr size_t kDateBuffer = 1024;

  COptionsLoadingItemWindow(CDesktop* desktop, const CUIRect& rect, uint8_t layer);

  CUIWindowButtonElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIElementStyle* style,
                                            int32_t message) override;

  void SetEntry(const Logic::KS::CSaveSlotEntry& entry);
  void ShowNewSaveRow();
  void SetSelected(bool selected);

  CElementList& GetElements() { return m_elements; }
  CUIWindowButtonElement* GetButton() const { return m_button; }

 private:
  CDesktop* m_desktop;
  CUIWindowButtonElement* m_button = nullptr;
};

class COptionsLoadingWindow : public CUIWindow, public CUITemplatesVisitor {
 public:
  static constexpr int32_t kTemplate = 5;
  enum : uint8_t { kLoadMode = 0, kSaveMode = 1 };
  enum : uint32_t { kListFrame = 0, kDeleteButton = 1, kActionButton = 2, kTitle = 3 };
  static constexpr const char* kNames[4] = {"LOAD_ListFrame", "LOAD_ButtonDelete", "LOAD_ButtonLoad", "LOAD_Title"};
  static constexpr const char* kScrollBarName = "SCROLL_Select";
  static constexpr int32_t kRows = 6;
  static constexpr int32_t kRowStep = 84;
  static constexpr int32_t kRowWidth = 344;
  static constexpr int32_t kRowHeight = 80;
  static constexpr uint8_t kRowLayer = 3;
  // The selection of the new-save row; -1 is none.
  static constexpr int32_t kNewSave = 0xFFFFFFF;
  static constexpr int32_t kNoSelection = -1;
  enum : int32_t { kSelectRow = 3225, kDelete = 3226, kAction = 3227, kLoadSlot = 3228, kSaveSlot = 3229 };
  static constexpr int32_t kSaveButtonText = 51;
  static constexpr int32_t kSaveTitleText = 50;

  COptionsLoadingWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, uint8_t layer, uint8_t mode);
  ~COptionsLoadingWindow() override;

  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  void OnVisibilityChanged(bool visible) override;
  void RegisterElement(const std::string& name, CUIWindowElement* element) override;
  CUIWindowButtonElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIElementStyle* style,
                                            int32_t message) override;

  void Select(int32_t selection);
  // Fills the rows from the entry position `first` (six times the page).
  void FillList(int32_t first);

  uint8_t GetMode() const { return m_mode; }
  int32_t GetSelection() const { return m_selection; }
  CPageScroller& GetScroller() { return m_scroller; }
  CDynamicDivisionButton* GetScrollBar() const { return m_scrollBar; }
  COptionsLoadingItemWindow* GetRow(int32_t row) const { return row >= 0 && row < kRows ? m_rows[row] : nullptr; }
  CElementList& GetElements() { return m_elements; }
  // The slot each visible row shows, top to bottom (kNewSave for the
  // new-save row).
  const std::vector<int32_t>& GetShownSlots() const { return m_shown; }

 private:
  Logic::KS::CSavegames* GetSavegames() const;
  // Whether the list counts the entry: every one to load, the player's own
  // to save over.
  bool Counts(const Logic::KS::CSaveSlotEntry& entry) const;
  void ReportState(CBaseStateReport::CLines& lines) const;

  CDesktop* m_desktop;
  Game::KS::CSystem* m_game;
  uint8_t m_mode;
  CElementList m_elements;
  CPageScroller m_scroller;
  CDynamicDivisionButton* m_scrollBar = nullptr;
  COptionsLoadingItemWindow* m_rows[kRows] = {};
  int32_t m_selection = kNoSelection;
  std::vector<int32_t> m_shown;
};

// The refusal of a load or a save, over the options window's page until the
// player closes it (its button or the Escape key).
class COptionsNoticeWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 177;
  static constexpr int32_t kClose = 3234;
  static constexpr uint8_t kLayerAbove = 20;
  enum : uint32_t { kText = 0, kCloseButton = 1 };
  static constexpr const char* kNames[2] = {"NOTICE_Text", "NOTICE_Close"};

  COptionsNoticeWindow(CDesktop* desktop, const CUIRect& rect, uint8_t layer);

  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  bool OnMouse(CUIControls& input, float timeStep) override;

  void Show(const std::u16string& text);
  const std::u16string& GetText() const { return m_text; }
  CElementList& GetElements() { return m_elements; }

 private:
  std::u16string m_text;
};

}  // namespace Client::Interface
