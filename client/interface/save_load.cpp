/*
 * Shows the saved games as a paged list, for loading or for saving, and a modal notice with a
 * text. When the list becomes visible it works out its pages and fills a fixed set of row windows
 * from the savegame index. A row's button carries its slot, which comes back as the selection;
 * after that the rows are filled again to move the mark. The list deletes slots itself, but passes
 * loading and saving on as messages with the slot number. Selection, page and the slots shown are
 * shared by filling, message handling and the state report.
 */
#include "client/interface/save_load.h"

#include <algorithm>

#include "client/interface/desktop.h"
#include "client/interface/laptop.h"
#include "client/interface/wide_format.h"
#include "code_shared/base/system_info.h"
#include "code_shared/base/text_util.h"
#include "rules/campaign/savegames.h"
#include "rules/campaign/system.h"

namespace save_load {

constexpr int32_t kEscapeKey = 48;

// Pages of six rows; one, empty, for no rows. A full last page is not
// followed by an empty one.
int32_t PageCount(int32_t rows) {
  // Rounds up: 6 rows give 11 / 6 = 1 page and 7 rows give 12 / 6 = 2. The maximum turns the 0
  // pages of an empty list into 1.
  return std::max(1, (rows + Client::Interface::COptionsLoadingWindow::kRows - 1) /
                         Client::Interface::COptionsLoadingWindow::kRows);
}

}  // namespace save_load

namespace Client::Interface {

// A window may be visible itself while a parent is hidden, so the whole chain is checked. A null
// window counts as on screen, since the loop then finds nothing hidden.
bool IsOnScreen(const CUIWindow* window) {
  for (; window != nullptr; window = window->GetParent())
    if (!window->IsVisible()) return false;
  return true;
}

// --- one row -----------------------------------------------------------------------

COptionsLoadingItemWindow::COptionsLoadingItemWindow(CDesktop* desktop, const CUIRect& rect, uint8_t layer)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 11, kNames), m_desktop(desktop) {
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, layer);
}

CUIWindowButtonElement* COptionsLoadingItemWindow::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                                     CUIElementStyle* style, int32_t message) {
  CUIWindowButtonElement* button = CUITemplatesVisitor::CreateImageButton(name, rect, style, message);
  // The button is caught by name while it is created, because SetEntry and ShowNewSaveRow later
  // write the row's slot into it.
  if (name == kButtonName) m_button = button;
  return button;
}

void COptionsLoadingItemWindow::SetEntry(const Logic::KS::CSaveSlotEntry& entry) {
  const CBaseSystemInfo* info = CBaseSystemInfo::Instance();
  // Without system info the English order is used. The fifth of March is passed as 3, 5 in English
  // and as 5, 3 otherwise; the format text is the same for both.
  const bool english = info == nullptr || info->m_language == 0;
  const int32_t day = entry.date.date.day, month = entry.date.date.month, year = entry.date.date.year;
  const int32_t hour = entry.date.hour, minute = entry.date.minute;
  const std::u16string& format = m_desktop->GetText(CDesktop::kMainTexts, kDateText);
  m_elements.SetText(kDate, english ? FormatWide(format, {month, day, year, hour, minute}, kDateBuffer)
                                    : FormatWide(format, {day, month, year, hour, minute}, kDateBuffer));
  m_elements.SetNumber(kDay, entry.campaignDay, nullptr);
  m_elements.SetNumber(kProgress, entry.conquestPercentage, "%");
  m_elements.SetNumber(kMercsHired, entry.teamSize, nullptr);
  m_elements.SetNumber(kMercsDead, entry.fallenMercenaries, nullptr);
  m_elements.SetGroupedNumber(kBalance, entry.money, nullptr);
  m_elements.SetGroupedNumber(kIncome, entry.dailyIncome, nullptr);
  const int32_t type = entry.key == 0 ? kPlayerSaveText : (entry.key == 1 ? kAutosaveText : kOtherSaveText);
  m_elements.SetText(kType, m_desktop->GetText(CDesktop::kMainTexts, type));
  // The list takes this number as the parameter of kSelectRow, so it must be the slot and not the
  // row's place on the page.
  if (m_button != nullptr) m_button->Parameter = entry.slot;
  // Needed because the same row may have shown the new save before, with most elements hidden. It
  // also turns the selection mark on, so SetSelected has to follow, as it does in FillList.
  m_elements.SetAllVisible(true);
}

// Hides everything first, so that no figures of a save shown earlier in this row remain, then
// brings back only what a row without data needs.
void COptionsLoadingItemWindow::ShowNewSaveRow() {
  m_elements.SetAllVisible(false);
  m_elements.SetVisible(kType, true);
  m_elements.SetVisible(kFrame, true);
  m_elements.SetVisible(kMouseOver, true);
  m_elements.SetText(kType, m_desktop->GetText(CDesktop::kMainTexts, kNewSaveText));
  if (m_button != nullptr) m_button->Parameter = COptionsLoadingWindow::kNewSave;
}

void COptionsLoadingItemWindow::SetSelected(bool selected) { m_elements.SetVisible(kSelection, selected); }

// --- the list ------------------------------------------------------------------------

COptionsLoadingWindow::COptionsLoadingWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game,
                                             uint8_t layer, uint8_t mode)
    : CUIWindow(rect, UIW_TRANSPARENT), CUITemplatesVisitor(desktop), m_desktop(desktop), m_game(game), m_mode(mode),
      m_elements(4, kNames), m_scroller(desktop) {
  // Has to come before the rows are made: the list frame's rectangle, from which they are placed,
  // is read from the elements bound here.
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, layer);
  const CUIRect frame = m_elements.GetRect(kListFrame);
  for (int32_t r = 0; r < kRows; ++r) {
    const int32_t top = frame.top + kRowStep * r;
    // The rows are made once and reused for every page; FillList changes their content and hides
    // those it does not need.
    m_rows[r] =
        new COptionsLoadingItemWindow(desktop, CUIRect(frame.left, top, frame.left + kRowWidth, top + kRowHeight),
                                      static_cast<uint8_t>(layer + kRowLayer));
    AddChild(m_rows[r]);
  }
  if (mode == kSaveMode) {
    m_elements.SetText(kActionButton, desktop->GetText(CDesktop::kMainTexts, kSaveButtonText));
    m_elements.SetText(kTitle, desktop->GetText(CDesktop::kMainTexts, kSaveTitleText));
  }
  // The report keeps a callback that captures this window, so the destructor must unregister it or
  // the callback would outlive its object.
  CBaseStateReport::Instance().Register(this, "save_list",
                                        [this](CBaseStateReport::CLines& lines) { ReportState(lines); });
}

COptionsLoadingWindow::~COptionsLoadingWindow() { CBaseStateReport::Instance().Unregister(this); }

void COptionsLoadingWindow::RegisterElement(const std::string& name, CUIWindowElement* element) {
  // The list's own elements come first; a name it does not know is offered to the scroller, whose
  // elements lie in the same template.
  if (!m_elements.BindWindow(name, element)) m_scroller.GetElements().BindWindow(name, element);
}

CUIWindowButtonElement* COptionsLoadingWindow::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                                 CUIElementStyle* style, int32_t message) {
  if (CompareStdStrings(name, kScrollBarName, false) != 0)
    return CUITemplatesVisitor::CreateImageButton(name, rect, style, message);
  // The scroll bar needs a button whose number of divisions can change, since each page is one
  // division and the page count follows the number of saves.
  m_scrollBar = new CDynamicDivisionButton(rect, style, message, true);
  return m_scrollBar;
}

Logic::KS::CSavegames* COptionsLoadingWindow::GetSavegames() const {
  Logic::KS::CSystem* logic = m_desktop->GetLogic();
  return logic != nullptr ? &logic->GetSavegames() : nullptr;
}

// In save mode only entries with key 0 are listed, so the player cannot pick an autosave to
// overwrite. CountEntriesOfType(0) in OnVisibilityChanged must agree with this rule, or pages and
// rows drift apart.
bool COptionsLoadingWindow::Counts(const Logic::KS::CSaveSlotEntry& entry) const {
  return m_mode == kLoadMode || entry.key == 0;
}

// Each opening starts afresh, with no selection and on the first page, and counts the saves again,
// as they may have changed while the window was hidden.
void COptionsLoadingWindow::OnVisibilityChanged(bool visible) {
  if (!visible) return;
  m_elements.SetVisible(kDeleteButton, m_mode == kLoadMode);
  Select(kNoSelection);
  const Logic::KS::CSavegames* saves = GetSavegames();
  int32_t count = 0;
  if (saves != nullptr) {
    // The extra one is the row for a new save: six player saves make seven rows and so two pages.
    count = m_mode == kLoadMode ? static_cast<int32_t>(saves->GetEntries().size()) : saves->CountEntriesOfType(0) + 1;
  }
  const int32_t pages = save_load::PageCount(count);
  m_scroller.Reset(pages);
  if (m_scrollBar != nullptr) {
    m_scrollBar->SetDivisionCount(pages);
    m_scrollBar->SetSelected(0);
  }
  FillList(0);
}

// Fills the page whose first row has the number first, counted over the whole list and including
// the new save's row in save mode. It also renews the selection marks, so it is called after each
// change of page, selection or entries.
void COptionsLoadingWindow::FillList(int32_t first) {
  // The index keeps its entries oldest first; the player sees the newest
  // first, so that the save made last is at the top.
  std::vector<const Logic::KS::CSaveSlotEntry*> counted;
  if (const Logic::KS::CSavegames* saves = GetSavegames()) {
    const auto& entries = saves->GetEntries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
      if (Counts(*it)) counted.push_back(&*it);
  }
  const bool newSaveRow = m_mode == kSaveMode && first == 0;
  // The new save's row takes one place on the first page, so later pages start one entry earlier:
  // with first = 6, save mode continues at entry 5, because page one showed entries 0 to 4. Load
  // mode continues at entry 6.
  size_t next = static_cast<size_t>(m_mode == kSaveMode && first > 0 ? first - 1 : std::max(first, 0));
  m_shown.clear();
  for (int32_t r = 0; r < kRows; ++r) {
    COptionsLoadingItemWindow* row = m_rows[r];
    if (newSaveRow && r == 0) {
      row->ShowNewSaveRow();
      row->SetVisible(true);
      row->SetSelected(m_selection == kNewSave);
      // Rows without an entry come last and add nothing, so a position in m_shown is also the
      // row's number, which ReportState relies on.
      m_shown.push_back(kNewSave);
    } else if (next >= counted.size()) {
      row->SetSelected(false);
      row->SetVisible(false);
    } else {
      const Logic::KS::CSaveSlotEntry& entry = *counted[next++];
      row->SetEntry(entry);
      row->SetVisible(true);
      row->SetSelected(m_selection == entry.slot);
      m_shown.push_back(entry.slot);
    }
  }
}

// Stores the selection and switches the buttons that need one. The rows are not touched, so
// callers run FillList afterwards.
void COptionsLoadingWindow::Select(int32_t selection) {
  m_selection = selection;
  m_elements.SetEnabled(kDeleteButton, selection != kNoSelection);
  m_elements.SetEnabled(kActionButton, m_selection != kNoSelection);
}

bool COptionsLoadingWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  const int32_t division = m_scrollBar != nullptr ? m_scrollBar->GetSelected() : 0;
  // The scroller sees each message first. Turning a page leaves m_selection alone, so a selected
  // save is marked again when its page returns.
  if (m_scroller.HandleMessage(message, parameter, division)) {
    FillList(kRows * m_scroller.GetPage());
    if (m_scrollBar != nullptr) m_scrollBar->SetSelected(m_scroller.GetPage());
    return true;
  }
  switch (message) {
    case kSelectRow:
      Select(parameter);
      FillList(kRows * m_scroller.GetPage());
      return true;
    case kDelete: {
      Logic::KS::CSavegames* saves = GetSavegames();
      // If the slot cannot be deleted, selection and list stay as they are.
      if (m_mode != kLoadMode || saves == nullptr || !saves->DeleteSlot(m_selection)) return true;
      Select(kNoSelection);
      // The list may have lost its last page.
      const int32_t pages = save_load::PageCount(static_cast<int32_t>(saves->GetEntries().size()));
      m_scroller.SetPageCount(pages);
      if (m_scrollBar != nullptr) {
        m_scrollBar->SetDivisionCount(pages);
        m_scrollBar->SetSelected(m_scroller.GetPage());
      }
      FillList(kRows * m_scroller.GetPage());
      return true;
    }
    case kAction:
      if (m_selection == kNoSelection) return true;
      if (m_mode == kSaveMode) {
        // A new save gets its slot once it is written, so that a save that
        // fails leaves no entry behind.
        return CUIWindow::OnMessage(action, kSaveSlot, m_selection == kNewSave ? -1 : m_selection);
      }
      return CUIWindow::OnMessage(action, kLoadSlot, m_selection);
    default: return CUIWindow::OnMessage(action, message, parameter);
  }
}

void COptionsLoadingWindow::ReportState(CBaseStateReport::CLines& lines) const {
  // Checks the parents too, so a list inside a closed window reports nothing.
  if (!IsOnScreen(this)) return;
  const char* mode = m_mode == kLoadMode ? "load" : "save";
  lines.Add("save_list", mode, m_scroller.GetPage(), m_scroller.GetPageCount(), m_selection);
  const Logic::KS::CSavegames* saves = GetSavegames();
  for (size_t r = 0; r < m_shown.size(); ++r) {
    const int32_t slot = m_shown[r];
    if (slot == kNewSave) {
      lines.Add("save_row", r, "new");
      continue;
    }
    // Only slot numbers are kept between fills, so the entry is looked up anew; a slot that has
    // since left the index is passed over.
    const Logic::KS::CSaveSlotEntry* entry = nullptr;
    if (saves != nullptr) {
      for (const Logic::KS::CSaveSlotEntry& candidate : saves->GetEntries())
        if (candidate.slot == slot) entry = &candidate;
    }
    if (entry == nullptr) continue;
    lines.Add("save_row", r, slot, entry->key, entry->campaignDay, entry->money, entry->teamSize,
              entry->fallenMercenaries, entry->conquestPercentage);
  }
}

// --- the notice ----------------------------------------------------------------------

COptionsNoticeWindow::COptionsNoticeWindow(CDesktop* desktop, const CUIRect& rect, uint8_t layer)
    : CUIWindow(rect, UIW_MODAL), CElementListVisitor(desktop, 2, kNames) {
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, layer);
}

void COptionsNoticeWindow::Show(const std::u16string& text) {
  m_text = text;
  m_elements.SetText(kText, text);
  SetVisible(true);
}

bool COptionsNoticeWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  if (message != kClose) return CUIWindow::OnMessage(action, message, parameter);
  SetVisible(false);
  return true;
}

// Escape, whose state is negative while the key is held, closes the notice. Otherwise the notice's
// own elements get the input, and their result is dropped in favour of true.
bool COptionsNoticeWindow::OnMouse(CUIControls& input, float timeStep) {
  if (input.KeyState(save_load::kEscapeKey) < 0) {
    SetVisible(false);
    return true;
  }
  CUIWindow::OnMouse(input, timeStep);
  // Nothing below the notice reacts while it is open.
  return true;
}

}  // namespace Client::Interface
