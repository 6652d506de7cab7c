/*
 * The log, its rows, the status bar and the quest notice work on template elements that are
 * addressed by index, not by name. CEventLog creates its rows once and reuses them as a ring, with
 * a queue for what does not fit; CQuestUpdateWindow queues as well but shows a single entry at a
 * time. Time reaches the log through Update and the notice through OnMouse, while CGlobal::Update
 * reads everything from the logic system.
 */
#pragma once
// Windows that several screens share: the five-line running event log, the
// global status bar (day, time, day or night, money, options and laptop) and
// the quest notice that shows each change of a quest in turn.

#include <cstdint>
#include <deque>
#include <string>

#include "client/interface/element_list_visitor.h"
#include "client/interface/widgets.h"
#include "code_shared/ui/element.h"

namespace Logic::KS {
class CSystem;
}  // namespace Logic::KS

namespace Client::Interface {

class CDesktop;

class CEventLogWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 148;
  static constexpr uint8_t kDepth = 10;
  // The order is fixed, since the code uses the plain indices 0, 1 and 2 for icon, text and
  // background.
  static constexpr const char* kNames[3] = {"PEVENT_Icon", "PEVENT_Text", "PEVENT_Background"};
  static constexpr float kLifetime = 7.0f;
  // Longer than kFadeSeconds, so a line held back below the top does not begin to fade out.
  static constexpr float kKeptBelowTop = 1.8f;
  static constexpr float kFadeSeconds = 0.6f;

  CEventLogWindow(CDesktop* desktop, const CUIRect& rect, int16_t logTop);

  void Show(int32_t imageId, const std::u16string& text, CUIColor color);
  // False once the line expired (the row is then hidden and free).
  bool Update(float timeStep);

  bool IsActive() const { return m_active; }
  float GetLifetime() const { return m_lifetime; }
  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
  // Top edge of the whole log, not of this row.
  int16_t m_logTop;
  float m_lifetime = 0.0f;
  // Set by Show and cleared on expiry; the log takes an inactive row as free.
  bool m_active = false;
};

class CEventLog : public CUIWindow {
 public:
  static constexpr int32_t kRows = 5;
  static constexpr int32_t kRowHeight = 20;
  static constexpr int32_t kRowWidth = 800;
  // Least time between two scrolled pixels, so moving up by one row of 20 takes at least a third
  // of a second.
  static constexpr float kScrollStep = 1.0f / 60.0f;

  struct Entry {
    int32_t imageId;
    int32_t colorClass;
    std::u16string text;
  };

  CEventLog(CDesktop* desktop, const CUIRect& rect);

  void AddEntry(int32_t imageId, const std::u16string& text, int32_t colorClass);
  void Update(float timeStep);

  CEventLogWindow* GetRow(int32_t index) const { return index >= 0 && index < kRows ? m_rows[index] : nullptr; }
  uint32_t GetFirstRow() const { return m_firstRow; }
  int32_t GetScrollDistance() const { return m_scrollDistance; }
  const std::deque<Entry>& GetQueue() const { return m_queue; }
  // The template colour gradient of a colour class.
  static int32_t GradientOfClass(int32_t colorClass);

 private:
  CDesktop* m_desktop;
  CEventLogWindow* m_rows[kRows] = {};
  // Counts expired lines and is not wrapped here; its remainder by kRows is the index of the row
  // whose turn is next.
  uint32_t m_firstRow = 0;
  // Pixels still to scroll: 20 more for each expired line, one less for each step.
  int32_t m_scrollDistance = 0;
  float m_scrollCountdown = 0.0f;
  std::deque<Entry> m_queue;
};

class CGlobal : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 14;
  static constexpr uint8_t kDepth = 20;
  // These are indices into kNames, so the two must change together.
  enum : uint32_t { kDayNumber = 0, kTime = 1, kOptions = 2, kLaptop = 3, kDaytime = 4, kBalance = 5 };
  static constexpr const char* kNames[6] = {"GLOB_CurrentDayNumber", "GLOB_CurrentTime", "GLOB_Options",
                                            "GLOB_Laptop",           "GLOB_DaytimeView", "GLOB_Balance"};
  static constexpr int32_t kNightImage = 387;
  static constexpr int32_t kDayImage = 386;
  static constexpr int32_t kUnreadMailImage = 448;
  static constexpr int32_t kLaptopImage = 102;

  explicit CGlobal(CDesktop* desktop);

  void Update(Logic::KS::CSystem& logic);

  CElementList& GetElements() { return m_elements; }
  const CCountingNumber& GetMoney() const { return m_money; }

 private:
  void ShowImage(uint32_t element, int32_t imageId);

  CDesktop* m_desktop;
  CCountingNumber m_money;
};

class CQuestUpdateWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 146;
  static constexpr uint8_t kDepth = 50;
  static constexpr const char* kNames[3] = {"QUEST_Name", "QUEST_Status", "QUEST_Desc"};
  static constexpr float kShowSeconds = 4.5f;

  struct Update {
    int32_t questId;
    int32_t state;
    bool flag;
  };

  CQuestUpdateWindow(CDesktop* desktop, const CUIRect& rect);

  bool OnMouse(CUIControls& input, float timeStep) override;
  void AddUpdate(int32_t questId, int32_t state, bool flag);

  const std::deque<Update>& GetQueue() const { return m_queue; }
  const Update& GetShown() const { return m_shown; }
  float GetDisplayTime() const { return m_displayTime; }
  float GetNoticeAlpha() const { return m_noticeAlpha; }
  CElementList& GetElements() { return m_elements; }

 private:
  void ShowNext();

  CDesktop* m_desktop;
  std::deque<Update> m_queue;
  // The quest id is -1 until a first notice is shown. Later the last notice stays here even after
  // it has faded.
  Update m_shown{-1, 0, false};
  // Seconds left to show the notice. Below zero they are over, and together with a negative
  // m_noticeAlpha that means the window is at rest.
  float m_displayTime = -1.0f;
  // May leave the range 0 to 1 on both sides and is clamped only where it is applied, because a
  // value below zero marks the end of the fade-out.
  float m_noticeAlpha = -1.0f;
};

}  // namespace Client::Interface
