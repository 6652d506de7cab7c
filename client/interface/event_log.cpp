/*
 * Feeds changing game data into three kinds of window. Log entries wait in a queue until
 * CEventLog::Update finds a free row, whose Show lays the line out and starts its life; an expired
 * row advances the ring index and adds to the distance still to scroll. CGlobal::Update copies
 * world state into its bound elements on each call. Quest changes have a queue of their own,
 * played one by one from OnMouse, so the log and the notice stand still unless they are called
 * with a time step.
 */
#include "client/interface/event_log.h"

#include <algorithm>
#include <cstdio>

#include "client/interface/desktop.h"
#include "code_shared/ui/element_style.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"

namespace event_log {

// Main texts of the quest notice's status line.
constexpr int32_t kStatusFulfilled = 502;
constexpr int32_t kStatusActive = 499;
constexpr int32_t kStatusCompleted = 500;
constexpr int32_t kStatusFailed = 501;
// One full turn of the ring, five rows of 20 pixels. It must stay equal to kRows * kRowHeight, or
// a row moved to the bottom would leave a gap or overlap its neighbour.
constexpr int32_t kScrolledRowDrop = 100;

const CUITemplates* Templates(const Client::Interface::CDesktop* desktop) {
  return desktop != nullptr ? desktop->GetTemplates() : nullptr;
}

}  // namespace event_log

namespace Client::Interface {

// --- one line of the log -------------------------------------------------------------

CEventLogWindow::CEventLogWindow(CDesktop* desktop, const CUIRect& rect, int16_t logTop)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 3, kNames), m_desktop(desktop), m_logTop(logTop) {
  if (const CUITemplates* templates = event_log::Templates(desktop)) templates->Apply(kTemplate, *this, this, kDepth);
}

// Lays the line out flush right: icon, a gap of 4, the text and 8 more behind it. With an icon of
// 16 and a text of 100, total is 128 and the text runs from x + 20 to x + 120. The text width
// stays 0 if its element or style is missing.
void CEventLogWindow::Show(int32_t imageId, const std::u16string& text, CUIColor color) {
  m_elements.SetText(1, text);
  if (const CUITemplates* templates = event_log::Templates(m_desktop)) {
    if (const auto* image = templates->FindImage(imageId)) m_elements.SetImage(0, image->texture, image->source);
  }
  const int32_t iconWidth = m_elements.GetRect(0).Width();
  int32_t textWidth = 0;
  if (auto* element = dynamic_cast<CUIWindowElement*>(m_elements.GetWindow(1))) {
    if (CUIElementStyle* style = element->GetStyle()) {
      // The measured width depends on the font size, so the element's size is set first.
      style->GetFontOutput().SetFontSize(element->TextSize);
      textWidth = style->GetFontOutput().MeasureText(text);
    }
  }
  const int32_t total = iconWidth + textWidth + 12;
  const int32_t x = m_rect.right - total;
  m_elements.SetPosition(0, x, m_rect.top);
  m_elements.SetRect(2, CUIRect(x, m_rect.top, x + total, m_rect.top + m_elements.GetRect(2).Height()));
  m_elements.SetRect(1, CUIRect(x + iconWidth + 4, m_rect.top, x + iconWidth + 4 + textWidth,
                                m_rect.top + m_elements.GetRect(1).Height()));
  m_elements.SetStateColor(1, 1, CUIColorGradient(color));
  m_elements.SetStateColor(0, 0, CUIColorGradient(color));
  m_lifetime = kLifetime;
  m_active = true;
  SetAlpha(0.0f, true);
  SetVisible(true);
}

// Alpha rises while more than 0.6 s of life remain and falls after that, so a line fades in at the
// start of its 7 s and out at their end.
bool CEventLogWindow::Update(float timeStep) {
  // Below the top, a step that would go under 1.8 s is not stored: 1.85 s less 0.1 s stays 1.85 s.
  // Such a row cannot expire out of turn, which the log relies on when it advances its first row
  // by one.
  const float next = m_lifetime - timeStep;
  // A line below the first keeps its last 1.8 s until it reaches the top.
  if (m_rect.top <= m_logTop || next >= kKeptBelowTop) m_lifetime = next;
  if (m_lifetime < 0.0f) {
    SetVisible(false);
    m_active = false;
    return false;
  }
  const float step = timeStep / kFadeSeconds;
  const float alpha = m_lifetime > kFadeSeconds ? m_alpha + step : m_alpha - step;
  SetAlpha(std::clamp(alpha, 0.0f, 1.0f), true);
  return true;
}

// --- the log -------------------------------------------------------------------------

CEventLog::CEventLog(CDesktop* desktop, const CUIRect& rect) : CUIWindow(rect, UIW_TRANSPARENT), m_desktop(desktop) {
  for (int32_t i = 0; i < kRows; ++i) {
    // Row i starts 20 * i pixels below the log's top. All rows get that same top, by which each
    // can tell whether it has reached the first place.
    const CUIRect row(rect.right - kRowWidth, rect.top + kRowHeight * i, rect.right, rect.top + kRowHeight * (i + 1));
    m_rows[i] = new CEventLogWindow(desktop, row, rect.top);
    m_rows[i]->SetVisible(false);
    AddChild(m_rows[i]);
  }
}

int32_t CEventLog::GradientOfClass(int32_t colorClass) {
  switch (colorClass) {
    case 0: return 34;
    case 2: return 18;
    default: return 17;
  }
}

// Only queues the line. It appears at an Update that finds a free row, and waits without limit
// while all five are taken.
void CEventLog::AddEntry(int32_t imageId, const std::u16string& text, int32_t colorClass) {
  m_queue.push_back({imageId, colorClass, text});
}

// Rows age first, then the ring scrolls, then free rows are filled, so a row that expires in this
// call can take a queued entry at once.
void CEventLog::Update(float timeStep) {
  for (CEventLogWindow* row : m_rows) {
    if (row->IsActive() && !row->Update(timeStep)) {
      ++m_firstRow;
      m_scrollDistance += kRowHeight;
    }
  }
  if (m_scrollDistance > 0) {
    m_scrollCountdown -= timeStep;
    if (m_scrollCountdown < 0.0f) {
      // The countdown is reset, not carried over, so one call scrolls by at most one pixel,
      // however long its time step.
      m_scrollCountdown = kScrollStep;
      --m_scrollDistance;
      for (CEventLogWindow* row : m_rows) {
        row->Move(0, -1, true);
        // An expired row goes from top to top - 1, is dropped to top + 99, and after the other 19
        // steps rests at top + 80, the fifth place.
        if (row->GetRect().top < m_rect.top) row->Move(0, event_log::kScrolledRowDrop, true);
      }
    }
  }
  while (!m_queue.empty()) {
    CEventLogWindow* free = nullptr;
    for (int32_t k = 0; k < kRows && free == nullptr; ++k) {
      // Searching in ring order keeps the lines in the order of their arrival: with m_firstRow at
      // 7, the rows are tried as 2, 3, 4, 0, 1.
      CEventLogWindow* row = m_rows[(m_firstRow + static_cast<uint32_t>(k)) % kRows];
      if (!row->IsActive()) free = row;
    }
    if (free == nullptr) break;
    // A copy, because pop_front destroys the element that front refers to.
    const Entry entry = m_queue.front();
    m_queue.pop_front();
    const CUITemplates* templates = event_log::Templates(m_desktop);
    const CUIColor color =
        templates != nullptr ? templates->GetColorGradient(GradientOfClass(entry.colorClass)).A : CUIColor();
    free->Show(entry.imageId, entry.text, color);
  }
}

// --- the status bar ---------------------------------------------------------------------

CGlobal::CGlobal(CDesktop* desktop)
    : CUIWindow(CUIRect(0, 0, 262, 36), 0), CElementListVisitor(desktop, 6, kNames), m_desktop(desktop) {
  if (const CUITemplates* templates = event_log::Templates(desktop)) templates->Apply(kTemplate, *this, this, kDepth);
}

void CGlobal::ShowImage(uint32_t element, int32_t imageId) {
  const CUITemplates* templates = event_log::Templates(m_desktop);
  if (templates == nullptr) return;
  if (const auto* image = templates->FindImage(imageId)) m_elements.SetImage(element, image->texture, image->source);
}

void CGlobal::Update(Logic::KS::CSystem& logic) {
  Logic::KS::CWorld* world = logic.GetWorld();
  if (world == nullptr) return;
  const Logic::KS::CGameTime time = world->GetTime();
  // Whole days since time zero: 86399 s gives 0, 86400 s gives 1.
  m_elements.SetNumberText(kDayNumber, static_cast<int32_t>(time.GetSeconds() / 86400), nullptr);
  m_elements.SetTextAnsi(kTime, time.Format(true));
  // The balance is only the target; the number displayed is the one Step returns.
  m_money.SetTarget(world->GetFinances().GetBalance(), false);
  m_elements.SetGroupedNumber(kBalance, m_money.Step(), nullptr);
  const bool tutorial = logic.GetCampaignMode() != 0;
  m_elements.SetEnabled(kLaptop, !tutorial);
  ShowImage(kDaytime, time.IsNight() ? kNightImage : kDayImage);
  ShowImage(kLaptop, !tutorial && world->GetMessages().HasUnread() ? kUnreadMailImage : kLaptopImage);
}

// --- quest notices -------------------------------------------------------------------------

CQuestUpdateWindow::CQuestUpdateWindow(CDesktop* desktop, const CUIRect& rect)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 3, kNames), m_desktop(desktop) {
  if (const CUITemplates* templates = event_log::Templates(desktop)) templates->Apply(kTemplate, *this, this, kDepth);
  SetAlpha(0.0f, true);
}

// Starts a notice only from rest, when both timers are below zero, because OnMouse starts none in
// that state. Otherwise the entry waits for the current notice to fade out.
void CQuestUpdateWindow::AddUpdate(int32_t questId, int32_t state, bool flag) {
  m_queue.push_back({questId, state, flag});
  if (m_queue.size() == 1 && m_displayTime < 0.0f && m_noticeAlpha < 0.0f) ShowNext();
}

void CQuestUpdateWindow::ShowNext() {
  if (m_queue.empty()) return;
  m_shown = m_queue.front();
  m_queue.pop_front();
  m_displayTime = kShowSeconds;
  const int32_t id = m_shown.questId;
  m_elements.SetText(0, m_desktop->GetText(CDesktop::kQuestTexts, id));
  // Description texts lie in blocks 101 apart, with the quest id as offset: quest 7 in state 1
  // gives 404 + 7 = 411, in state 0 without the flag 101 + 7 = 108. An id above 100 would reach
  // into the next block.
  int32_t base = 101;
  if (m_shown.state == 1) base = 404;
  else if (m_shown.state == 2) base = 303;
  else if ((m_shown.state == 0 || m_shown.state == 4) && m_shown.flag) base = 202;
  m_elements.SetText(2, m_desktop->GetText(CDesktop::kQuestTexts, base + id));
  switch (m_shown.state) {
    case 0:
      m_elements.SetText(1, m_desktop->GetText(CDesktop::kMainTexts,
                                               m_shown.flag ? event_log::kStatusFulfilled : event_log::kStatusActive));
      break;
    case 1: m_elements.SetText(1, m_desktop->GetText(CDesktop::kMainTexts, event_log::kStatusCompleted)); break;
    case 2: m_elements.SetText(1, m_desktop->GetText(CDesktop::kMainTexts, event_log::kStatusFailed)); break;
    default: m_elements.SetText(1, u"<locked>"); break;
  }
}

// After the display time, alpha falls by 1 per second, and ShowNext runs once it drops below zero.
// Fading in takes place within the 4.5 s, at 2 per second; the very first notice starts from -1
// and so stays invisible for about half a second.
bool CQuestUpdateWindow::OnMouse(CUIControls& input, float timeStep) {
  if (m_displayTime >= 0.0f) m_displayTime -= timeStep;
  if (m_displayTime < 0.0f) {
    if (m_noticeAlpha > 0.0f) {
      m_noticeAlpha -= timeStep;
      if (m_noticeAlpha < 0.0f) ShowNext();
    }
  } else if (m_noticeAlpha < 1.0f) {
    m_noticeAlpha += 2.0f * timeStep;
  }
  SetAlpha(std::clamp(m_noticeAlpha, 0.0f, 1.0f), true);
  return CUIWindow::OnMouse(input, timeStep);
}

}  // namespace Client::Interface
