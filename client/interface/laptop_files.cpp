/*
 * Fills the personnel page and the quest log from the campaign world. Both create a fixed set of
 * row windows once, then refill the rows and hide the spare ones. In the log, Refresh filters,
 * sorts and pages the quests, and a click on a row sends its quest id back to SelectQuest. Opening
 * a report disables the log and enables the popup, and closing it reverses that. The selected id
 * is the state that links the list, the details and the report.
 */
#include "client/interface/laptop_files.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "client/interface/desktop.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/character_experience.h"
#include "rules/campaign/quest_definition.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_object_player.h"
#include "rules/campaign/world_troop_manager.h"

namespace laptop_files {

// Rows of the personnel page and the quest log, from the screen's centre.
constexpr int32_t kRowLeft = -275, kRowRight = 485, kRowTop = -250, kRowStep = 25, kRowHeight = 24;
// Each header is 24 high in steps of 25, so header 1 spans -243 to -219 and a gap of one remains
// between rows.
constexpr int32_t kHeaderLeft = -275, kHeaderRight = 485, kHeaderTop = -268, kHeaderBottom = -244, kHeaderStep = 25;
// The report popup lies a little lower than the log it opens from.
constexpr int32_t kReportOffset = 35, kReportRightMargin = 120;

// Turns offsets from the screen's centre into a rectangle. For a screen of 1024 by 768, personnel
// row 2 has its top at -250 + 2 * 25 = -200, which gives x from 237 to 997 and y from 184 to 208.
CUIRect Row(const CUIRect& screen, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const int32_t cx = (screen.left + screen.right) / 2, cy = (screen.top + screen.bottom) / 2;
  return CUIRect(cx + left, cy + top, cx + right, cy + bottom);
}

// Keeps quests the player has not taken on out of the log; any state other than available and
// locked is listed.
bool IsListed(int32_t state) {
  return state != Logic::KS::CQuestState::kAvailable && state != Logic::KS::CQuestState::kLocked;
}

}  // namespace laptop_files

namespace lf = laptop_files;

namespace Client::Interface {

// ---- personnel ----

CLaptopPersonnelRowWindow::CLaptopPersonnelRowWindow(CDesktop* desktop, const CUIRect& rect, uint8_t depth)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 3, kNames), m_desktop(desktop) {
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, depth);
}

void CLaptopPersonnelRowWindow::SetMember(const Logic::KS::CWorldObjectPlayer& player) {
  const Logic::KS::CWorldCharacter& character = player.GetCharacter();
  // The plain name is kept as the row's key, while the wide name is what the row displays.
  m_name = character.GetName();
  m_elements.SetText(kName, character.GetCharacterNameWide());
  m_elements.SetNumber(kLevel, character.GetExperience().GetLevel(), "");
  // Worked out from the definition at each showing; it is not a record of what was paid.
  m_elements.SetGroupedNumber(kContract, Logic::KS::CWorld::GetHiringPrice(character.GetDefinition()), "");
}

CLaptopPersonnelManagerWindow::CLaptopPersonnelManagerWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem*,
                                                             uint8_t depth)
    : CUIWindow(rect, UIW_TRANSPARENT), CUITemplatesVisitor(desktop), m_desktop(desktop) {
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, depth);
  for (int32_t i = 0; i < kRows; ++i) {
    const int32_t top = lf::kRowTop + lf::kRowStep * i;
    m_rows[i] = new CLaptopPersonnelRowWindow(
        desktop, lf::Row(rect, lf::kRowLeft, top, lf::kRowRight, top + lf::kRowHeight), depth);
    AddChild(m_rows[i]);
    m_rows[i]->SetVisible(false);
  }
}

void CLaptopPersonnelManagerWindow::OnVisibilityChanged(bool visible) {
  CUIWindow::OnVisibilityChanged(visible);
  if (!visible) return;
  int32_t shown = 0;
  if (const Logic::KS::CWorld* world = m_desktop->GetWorld()) {
    const Logic::KS::CWorldTroopManager& troops = world->GetTroops();
    // Two counters run here: i walks the troop's places and shown the rows. An empty place
    // therefore leaves no gap: with players at places 0 and 2, rows 0 and 1 are filled. Members
    // who no longer fit in the 18 rows are not shown.
    for (int32_t i = 0; i < troops.GetPlayerCount() && shown < kRows; ++i) {
      if (const Logic::KS::CWorldObjectPlayer* player = troops.GetPlayer(i)) {
        m_rows[shown]->SetMember(*player);
        m_rows[shown]->SetVisible(true);
        ++shown;
      }
    }
  }
  // Hides rows left over from a larger team, and all of them when there is no world.
  for (int32_t i = shown; i < kRows; ++i) m_rows[i]->SetVisible(false);
}

// ---- quest log ----

CLaptopQuestHeaderWindow::CLaptopQuestHeaderWindow(CDesktop* desktop, const CUIRect& rect, uint8_t depth)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 3, kNames), m_desktop(desktop) {
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, depth);
}

// Takes a button of any name, so if the template registers several, the last one counts.
void CLaptopQuestHeaderWindow::RegisterButton(const std::string&, CUIWindowButtonElement* button) { m_button = button; }

void CLaptopQuestHeaderWindow::SetQuest(const Logic::KS::CQuestState& quest) {
  const Logic::KS::CQuestDefinition& definition = quest.GetDefinition();
  // The quest's number serves both as its id and as the id of its name text.
  m_questId = definition.number;
  m_elements.SetText(kName, m_desktop->GetText(CDesktop::kQuestTexts, definition.number));
  switch (quest.state) {
    case Logic::KS::CQuestState::kActive:
      // A quest can be complete while still active; it then reads as fulfilled, which is separate
      // from the completed state.
      m_elements.SetText(kStatus,
                         m_desktop->GetText(CDesktop::kMainTexts, quest.complete ? kFulfilledText : kActiveText));
      // A limit of zero or less means there is no deadline, shown as a dash in place of a number.
      if (definition.timeLimitDays > 0) {
        m_elements.SetNumber(kDaysLeft, quest.daysLeft, "");
      } else {
        m_elements.SetTextAnsi(kDaysLeft, "-");
      }
      break;
    case Logic::KS::CQuestState::kCompleted:
      m_elements.SetText(kStatus, m_desktop->GetText(CDesktop::kMainTexts, kCompletedText));
      m_elements.SetTextAnsi(kDaysLeft, "-");
      break;
    case Logic::KS::CQuestState::kFailed:
      m_elements.SetText(kStatus, m_desktop->GetText(CDesktop::kMainTexts, kFailedText));
      m_elements.SetTextAnsi(kDaysLeft, "-");
      break;
    // Refresh drops available and locked quests before it calls this method, so this case is a
    // fallback.
    default: m_elements.SetTextAnsi(kStatus, "<locked>"); break;
  }
  // Lets a click on the row carry the quest id to SelectQuest. The test covers a template that
  // registered no button.
  if (m_button != nullptr) m_button->Parameter = m_questId;
}

CLaptopQuestReportWindow::CLaptopQuestReportWindow(CDesktop* desktop, const CUIRect& rect, uint8_t depth)
    : CUIWindow(rect, UIW_TRANSPARENT | UIW_MODAL), CElementListVisitor(desktop, 1, &kTitleName), m_desktop(desktop) {
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, depth);
  // The sum is cut to eight bits, so depth must not exceed 240, or the page would wrap round to a
  // low depth.
  m_page = new CLaptopBrowserURLWindow(desktop, rect, -1, static_cast<uint8_t>(depth + kPageDepth));
  AddChild(m_page);
  // Stays hidden until a report template has been loaded into it.
  m_page->SetVisible(false);
}

void CLaptopQuestReportWindow::OnVisibilityChanged(bool visible) {
  CUIWindow::OnVisibilityChanged(visible);
  // Hides the page of the previous report whenever the popup appears; Open and kLoadPage show it
  // again once the new template is loaded.
  if (visible) m_page->SetVisible(false);
}

void CLaptopQuestReportWindow::Open(int32_t reportId, int32_t templateId) {
  // Report 3 takes its title from quest text 1003.
  m_elements.SetText(0, m_desktop->GetText(CDesktop::kQuestTexts, reportId + CLaptopQuestLogWindow::kReportTextBase));
  // The popup is shown before its page, because OnVisibilityChanged hides the page as the popup
  // appears.
  SetVisible(true);
  // The log has disabled itself just before calling Open, so the popup, being its child, is
  // enabled again here.
  SetEnabled(true, true);
  m_page->LoadTemplate(templateId);
  m_page->SetVisible(true);
}

bool CLaptopQuestReportWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  // The parameter is a template number, so a link inside a report can change the page while the
  // title stays.
  if (message == kLoadPage) {
    m_page->LoadTemplate(parameter);
    m_page->SetVisible(true);
    return true;
  }
  return CUIWindow::OnMessage(action, message, parameter);
}

CLaptopQuestLogWindow::CLaptopQuestLogWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem*, uint8_t depth)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 9, kNames), m_desktop(desktop) {
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, depth);
  for (int32_t i = 0; i < kHeaders; ++i) {
    const int32_t dy = lf::kHeaderStep * i;
    m_headers[i] = new CLaptopQuestHeaderWindow(
        desktop, lf::Row(rect, lf::kHeaderLeft, lf::kHeaderTop + dy, lf::kHeaderRight, lf::kHeaderBottom + dy), depth);
    AddChild(m_headers[i]);
    m_headers[i]->SetVisible(false);
  }
  // Top and bottom move down by the same 35, so the popup keeps the log's height; its right edge
  // is drawn in by 120.
  m_report = new CLaptopQuestReportWindow(desktop,
                                          CUIRect(rect.left, rect.top + lf::kReportOffset,
                                                  rect.right - lf::kReportRightMargin, rect.bottom + lf::kReportOffset),
                                          depth);
  AddChild(m_report);
  m_report->SetVisible(false);
}

void CLaptopQuestLogWindow::OnVisibilityChanged(bool visible) {
  CUIWindow::OnVisibilityChanged(visible);
  if (!visible) return;
  // The log may have been hidden while a report was open and itself disabled, so it is enabled
  // again before anything else.
  SetEnabled(true, true);
  m_report->SetVisible(false);
  Refresh(0);
}

void CLaptopQuestLogWindow::Refresh(int32_t page) {
  // The selection is dropped on every refresh, since the selected quest may not be on the new
  // page.
  SelectQuest(-1);
  std::vector<const Logic::KS::CQuestState*> listed;
  if (const Logic::KS::CWorld* world = m_desktop->GetWorld()) {
    for (const auto& quest : world->GetQuests().GetQuests()) {
      if (quest != nullptr && lf::IsListed(quest->state)) listed.push_back(quest.get());
    }
  }
  m_page = page;
  m_pageCount = LaptopPageCount(static_cast<int32_t>(listed.size()), kHeaders);
  char view[32];
  // Pages count from 0 inside and from 1 on screen.
  std::snprintf(view, sizeof(view), "%d/%d", m_page + 1, m_pageCount);
  m_elements.SetTextAnsi(kPageView, view);
  // Groups the quests by the numeric order of their states; the stable sort keeps the quest
  // manager's order within a group.
  std::stable_sort(listed.begin(), listed.end(), [](const Logic::KS::CQuestState* a, const Logic::KS::CQuestState* b) {
    return a->state < b->state;
  });
  int32_t shown = 0;
  // Page 1 starts at index 17. With 20 listed quests it fills headers 0 to 2 with quests 17 to 19,
  // and a page past the end shows none.
  for (size_t i = static_cast<size_t>(m_page) * kHeaders; i < listed.size() && shown < kHeaders; ++i, ++shown) {
    m_headers[shown]->SetQuest(*listed[i]);
    m_headers[shown]->SetVisible(true);
  }
  for (int32_t i = shown; i < kHeaders; ++i) m_headers[i]->SetVisible(false);
}

void CLaptopQuestLogWindow::SelectQuest(int32_t questId) {
  m_selected = questId;
  // Relies on the elements from kSelName to kSelReportButton being consecutive in the enum. An id
  // of -1 hides them all and ends the method.
  for (uint32_t i = kSelName; i <= kSelReportButton; ++i) m_elements.SetVisible(i, questId != -1);
  if (questId == -1) return;
  const Logic::KS::CWorld* world = m_desktop->GetWorld();
  const Logic::KS::CQuestState* quest = world != nullptr ? world->GetQuests().FindQuestById(questId) : nullptr;
  // The log passes only ids it lists; anything else shows no details.
  if (quest == nullptr) return;
  const int32_t report = quest->GetDefinition().reportDocument;
  // Runs after the loop above has shown everything, and hides the report elements again for a
  // quest whose report is -1.
  for (uint32_t i : {kSelReportView, kSelReportText, kSelReportButton}) m_elements.SetVisible(i, report != -1);
  m_elements.SetText(kSelName, m_desktop->GetText(CDesktop::kQuestTexts, questId));
  // For quest 7 the description is text 108, or 209 when fulfilled, 310 when failed and 411 when
  // completed.
  int32_t description = questId + kDescriptionOffset;
  if ((quest->state == Logic::KS::CQuestState::kActive || quest->state == Logic::KS::CQuestState::kLocked) &&
      quest->complete) {
    description = questId + kFulfilledOffset;
  } else if (quest->state == Logic::KS::CQuestState::kFailed) {
    description = questId + kFailedOffset;
  } else if (quest->state == Logic::KS::CQuestState::kCompleted) {
    description = questId + kCompletedOffset;
  }
  m_elements.SetText(kSelDesc, m_desktop->GetText(CDesktop::kQuestTexts, description));
  if (report != -1)
    m_elements.SetText(kSelReportText, m_desktop->GetText(CDesktop::kQuestTexts, report + kReportTextBase));
}

// Returns true for every message, so unknown ones stop here and are not passed to the base class.
bool CLaptopQuestLogWindow::OnMessage(int32_t, int32_t message, int32_t parameter) {
  switch (message) {
    case kCloseReport:
      SetEnabled(true, true);
      m_report->SetVisible(false);
      break;
    case kSelect: SelectQuest(parameter); break;
    case kPreviousPage:
      // Refresh does not check its page, so the limits are kept here and in kNextPage.
      if (m_page > 0) Refresh(m_page - 1);
      break;
    case kNextPage:
      if (m_page + 1 < m_pageCount) Refresh(m_page + 1);
      break;
    case kOpenReport: {
      const Logic::KS::CWorld* world = m_desktop->GetWorld();
      const Logic::KS::CQuestState* quest =
          world != nullptr && m_selected != -1 ? world->GetQuests().FindQuestById(m_selected) : nullptr;
      const int32_t report = quest != nullptr ? quest->GetDefinition().reportDocument : -1;
      // The range check rejects -1 as well as ids beyond the table. Report 2 opens template 119,
      // while report 7 opens nothing.
      if (report >= 0 && report < static_cast<int32_t>(std::size(kReportTemplates))) {
        // Must come before Open, which enables the popup; the other way round the popup would be
        // disabled along with the log.
        SetEnabled(false, true);
        m_report->Open(report, kReportTemplates[report]);
      }
      break;
    }
    default: break;
  }
  return true;
}

}  // namespace Client::Interface
