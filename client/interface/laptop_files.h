/*
 * Declares the windows of the personnel page and the quest log, together with the template, text
 * and message numbers they use. Each page creates its rows in the constructor and reuses them, so
 * the row counts here limit what fits on one screen. The log controls the report popup and passes
 * it a report id with the matching template. Element enums index the name arrays beside them, so
 * both must change together.
 */
#pragma once
// The laptop's personnel page (the hired team with what each one's contract
// cost) and its quest log: the campaign's quests with their status and
// days left, 17 a page, the selected quest's name and description, and its
// report in a small browser popup. Both read the campaign at every showing
// and change nothing in it.

#include <cstdint>
#include <string>

#include "client/interface/element_list_visitor.h"
#include "client/interface/laptop.h"

namespace Logic::KS {
class CQuestState;
class CWorldObjectPlayer;
}  // namespace Logic::KS

namespace Client::Interface {

// One row of the personnel page.
class CLaptopPersonnelRowWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 128;
  enum : uint32_t { kName, kLevel, kContract };
  static constexpr const char* kNames[3] = {"PERSONNEL_Name", "PERSONNEL_Level", "PERSONNEL_Contract"};

  CLaptopPersonnelRowWindow(CDesktop* desktop, const CUIRect& rect, uint8_t depth);

  void SetMember(const Logic::KS::CWorldObjectPlayer& player);
  // Still returns the last member after the row has been hidden, because hiding does not clear it.
  const std::string& GetName() const { return m_name; }

 private:
  CDesktop* m_desktop;
  std::string m_name;
};

// Lists the team in troop order without paging, so members beyond kRows do not appear.
class CLaptopPersonnelManagerWindow : public CUIWindow, public CUITemplatesVisitor {
 public:
  static constexpr int32_t kTemplate = 127;
  static constexpr int32_t kRows = 18;

  CLaptopPersonnelManagerWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, uint8_t depth);

  void OnVisibilityChanged(bool visible) override;
  // Returns null for an index outside the rows.
  CLaptopPersonnelRowWindow* GetRow(int32_t i) const { return i >= 0 && i < kRows ? m_rows[i] : nullptr; }

 private:
  CDesktop* m_desktop;
  CLaptopPersonnelRowWindow* m_rows[kRows] = {};
};

// One line of the quest log, whose button reports the quest id when clicked.
class CLaptopQuestHeaderWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 144;
  enum : uint32_t { kName, kStatus, kDaysLeft };
  static constexpr const char* kNames[3] = {"QUEST_Name", "QUEST_Status", "QUEST_DaysLeft"};
  // Main texts of the states: active, fulfilled, completed, failed.
  static constexpr int32_t kActiveText = 499;
  static constexpr int32_t kCompletedText = 500;
  static constexpr int32_t kFailedText = 501;
  static constexpr int32_t kFulfilledText = 502;

  CLaptopQuestHeaderWindow(CDesktop* desktop, const CUIRect& rect, uint8_t depth);

  void SetQuest(const Logic::KS::CQuestState& quest);
  // Ignores the name and keeps the button, so that SetQuest can store the quest id in it.
  void RegisterButton(const std::string& name, CUIWindowButtonElement* button) override;

  int32_t GetQuestId() const { return m_questId; }
  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
  // Stays null if the template has no button, and SetQuest checks for that.
  CUIWindowButtonElement* m_button = nullptr;
  // Remains -1 until the first SetQuest; a row hidden later keeps its old id.
  int32_t m_questId = -1;
};

// The modal popup that shows a report: a title taken from the quest texts, with a browser page for
// the contents.
class CLaptopQuestReportWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 145;
  // Its parameter is the number of the template to load into the page.
  static constexpr int32_t kLoadPage = 3011;
  static constexpr uint8_t kPageDepth = 15;
  static constexpr const char* kTitleName = "REPORT_Popup_Title";

  CLaptopQuestReportWindow(CDesktop* desktop, const CUIRect& rect, uint8_t depth);

  // The reportId chooses the title alone; templateId decides what the page shows, so the caller
  // must pass a matching pair.
  void Open(int32_t reportId, int32_t templateId);
  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  void OnVisibilityChanged(bool visible) override;

  CLaptopBrowserURLWindow* GetPage() const { return m_page; }

 private:
  CDesktop* m_desktop;
  CLaptopBrowserURLWindow* m_page;
};

// The quest log. The list, page number and selection are rebuilt at each showing, which starts
// again at the first page with nothing selected.
class CLaptopQuestLogWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 59;
  static constexpr int32_t kHeaders = 17;
  enum : int32_t { kCloseReport = 3008, kSelect = 3012, kPreviousPage = 3013, kNextPage = 3014, kOpenReport = 3015 };
  // SelectQuest loops from kSelName to kSelReportButton, so an element added between them is shown
  // and hidden with the selection.
  enum : uint32_t {
    kSelName,
    kSelDesc,
    kSelReportTitle,
    kSelReportView,
    kSelReportText,
    kSelReportButton,
    kPrevPage,
    kNextPageButton,
    kPageView
  };
  static constexpr const char* kNames[9] = {"QUEST_SelName",       "QUEST_SelDesc",       "QUEST_SelReportTitle",
                                            "QUEST_SelReportView", "QUEST_SelReportText", "QUEST_SelReportButton",
                                            "QUEST_PrevPage",      "QUEST_NextPage",      "QUEST_PageView"};
  // Quest texts: descriptions above the quest's id, reports above 1000.
  static constexpr int32_t kDescriptionOffset = 101;
  // The offsets lie 101 apart, so for quest ids from 0 to 100 the names and the four kinds of
  // description do not overlap; the highest is 504, well below the reports.
  static constexpr int32_t kFulfilledOffset = 202;
  static constexpr int32_t kFailedOffset = 303;
  static constexpr int32_t kCompletedOffset = 404;
  static constexpr int32_t kReportTextBase = 1000;
  // The report template of each report id.
  static constexpr int32_t kReportTemplates[7] = {110, 118, 119, 120, 121, 122, 123};

  CLaptopQuestLogWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, uint8_t depth);

  // Counts pages from 0 and does not check the value: a negative page must not be passed, and one
  // past the end gives an empty list.
  void Refresh(int32_t page);
  // Passing -1 clears the selection and hides the details.
  void SelectQuest(int32_t questId);
  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  void OnVisibilityChanged(bool visible) override;

  int32_t GetPage() const { return m_page; }
  // Dates from the last Refresh, so quests listed since then are not counted.
  int32_t GetPageCount() const { return m_pageCount; }
  int32_t GetSelectedQuest() const { return m_selected; }
  CLaptopQuestHeaderWindow* GetHeader(int32_t i) const { return i >= 0 && i < kHeaders ? m_headers[i] : nullptr; }
  CLaptopQuestReportWindow* GetReport() const { return m_report; }
  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
  // The current page, counted from 0; kNextPage compares it with m_pageCount, so Refresh sets both
  // together.
  int32_t m_page = 0;
  int32_t m_pageCount = 1;
  // The id of the quest whose details are shown, or -1 for none; kOpenReport uses it to find the
  // report.
  int32_t m_selected = -1;
  CLaptopQuestHeaderWindow* m_headers[kHeaders] = {};
  CLaptopQuestReportWindow* m_report;
};

}  // namespace Client::Interface
