/*
 * Offers two sorts of parts to a screen. The buttons and the tooltip derive from toolkit windows
 * and override their input or drawing, while the panels and the page scroller are plain objects
 * that reach their elements by index, in the order of their name lists. CBalancePanel passes the
 * balance through a CCountingNumber, and CPlayerBasicInfo makes two CBarButton objects and feeds
 * them. The desktop is held as a plain pointer and not deleted here.
 */
#pragma once
// Small building blocks that several screens share: a portrait button that
// flashes and shows a dead overlay, a bar button showing a value against a
// maximum and a limit, a number that counts toward its target, the money
// panel, a character's basic information, the desktop's tooltip, a page
// scroller and the division button that serves it as a scroll bar.

#include <cstdint>
#include <string>

#include "client/interface/element_list.h"
#include "code_shared/ui/element.h"

namespace Logic::KS {
class CWorld;
class CWorldCharacter;
}  // namespace Logic::KS

namespace Client::Interface {

class CDesktop;

class CPortraitImageButton : public CUIWindowImageButton {
 public:
  static constexpr float kFlashSeconds = 2.1f;
  static constexpr int32_t kFlashImage = 79;
  static constexpr int32_t kDeadImage = 80;

  CPortraitImageButton(CDesktop* desktop, const CUIRect& rect, CUIElementStyle* style, int32_t message);

  bool OnMouse(CUIControls& input, float timeStep) override;
  void Draw(CUIDisplay& display) override;

  // Draw tests only for a value above zero, so the float serves as a flag.
  void SetDead(bool dead) { m_dead = dead ? 1.0f : 0.0f; }
  void Flash() { m_flashTime = kFlashSeconds; }
  float GetFlashTime() const { return m_flashTime; }
  float GetDead() const { return m_dead; }

 private:
  CDesktop* m_desktop;
  float m_flashTime = 0.0f;
  float m_dead = 0.0f;
};

// The range stands for the full height of the image, and maximum, limit and current are heights
// within it.
class CBarButton : public CUIWindowImageButton {
 public:
  static constexpr int32_t kImageIndex = 4;

  CBarButton(CDesktop* desktop, const CUIRect& rect, CUIElementStyle* style, int32_t message);

  void DrawImage(CUIDisplay& display, const CUIColorGradient& color, int32_t offsetX, int32_t offsetY, int32_t growX,
                 int32_t growY) override;
  void SetValues(int32_t maximum, int32_t limit, int32_t current);
  void SetRange(int32_t range);

  int32_t GetCurrent() const { return m_current; }
  int32_t GetMaximum() const { return m_maximum; }
  int32_t GetLimit() const { return m_limit; }
  int32_t GetRange() const { return m_range; }

 private:
  CDesktop* m_desktop;
  int32_t m_current = 0;
  int32_t m_maximum = 1;
  int32_t m_limit = 1;
  int32_t m_range = 1;
  // The text without numbers, kept so that each SetValues starts from it.
  std::u16string m_label;
};

// Moves a tenth of the way to its target per step, at least 1.
class CCountingNumber {
 public:
  void Reset();
  void SetTarget(int32_t value, bool force);
  // One move per call, however much time has passed; returns the number to show.
  int32_t Step();
  // One step for every sixtieth of a second that has passed, the time left
  // over kept for the next call: the same count at any frame rate.
  int32_t Step(float seconds);
  int32_t GetShown() const { return m_shown; }
  int32_t GetTarget() const { return m_target; }

 private:
  // True until the first SetTarget after construction or Reset.
  bool m_jumpNext = true;
  int32_t m_shown = 0;
  int32_t m_target = 0;
  // Seconds not yet turned into steps, at most 1.
  float m_unstepped = 0.0f;
};

class CBalancePanel {
 public:
  static constexpr const char* kNames[2] = {"MAIN_TotalBalance", "MAIN_DailyIncome"};
  static constexpr int32_t kIncomeColor = 26;
  static constexpr int32_t kLossColor = 27;

  explicit CBalancePanel(CDesktop* desktop) : m_desktop(desktop), m_elements(2, kNames) {}

  void Update(const Logic::KS::CWorld& world);
  CElementList& GetElements() { return m_elements; }
  const CElementList& GetElements() const { return m_elements; }

 private:
  CDesktop* m_desktop;
  CElementList m_elements;
  CCountingNumber m_counter;
};

// The window pointers start null and Update skips those not set. They are borrowed, so the windows
// must outlive the calls to Update.
class CPlayerBasicInfo {
 public:
  static constexpr const char* kStatusNames[6] = {"BPI_StatusBleeding", "BPI_StatusWounded", "BPI_StatusDying",
                                                  "BPI_StatusStunned",  "BPI_Skillpoints",   "BPI_Overload"};

  explicit CPlayerBasicInfo(CDesktop* desktop) : m_desktop(desktop) {}

  // New bar buttons for "BPI_HP_Bar" and "BPI_EP_Bar"; null otherwise.
  CUIWindowButtonElement* CreateButton(const std::string& name, const CUIRect& rect, CUIElementStyle* style,
                                       int32_t message);
  void RegisterElement(const std::string& name, CUIWindow* window);
  void Update(const Logic::KS::CWorldCharacter& character);

  CBarButton* GetHealthBar() const { return m_health; }
  CBarButton* GetEnergyBar() const { return m_energy; }
  // Null for an index outside 0 to 5 as well as for a window never registered.
  CUIWindow* GetStatusWindow(int32_t index) const { return index >= 0 && index < 6 ? m_status[index] : nullptr; }

 protected:
  CDesktop* m_desktop;
  CBarButton* m_health = nullptr;
  CBarButton* m_energy = nullptr;
  CUIWindow* m_status[6] = {};
};

// SetText asks for the tooltip, and UpdateFade must then be called regularly, since it runs the
// delay, the alpha and the final hiding.
class CToolTipView : public CUIWindowTextView {
 public:
  static constexpr float kDelaySeconds = 0.8f;

  CToolTipView(CDesktop* desktop, const CUIRect& rect, CUIElementStyle* style);

  void Draw(CUIDisplay& display) override;
  void SetText(const std::u16string& text);
  void UpdateFade(float timeStep);

  // Means that the tooltip is wanted, not that it can be seen: during the delay this is true while
  // the alpha is still 0.
  bool IsShown() const { return HasFlag(UIW_CHECKED); }
  float GetDelay() const { return m_delay; }
  const std::u16string& GetShownText() const { return m_shown; }

 private:
  CDesktop* m_desktop;
  std::u16string m_shown;
  std::u16string m_wrapped;
  int16_t m_maxWidth;
  float m_delay = kDelaySeconds;
};

// Pages count from 0. The arrows are refreshed after each change of page or count, so new methods
// that alter either must call EnableArrows too.
class CPageScroller {
 public:
  static constexpr const char* kNames[3] = {"SCROLL_Up", "SCROLL_Down", "SCROLL_Select"};
  static constexpr int32_t kNextPage = 587;
  static constexpr int32_t kPreviousPage = 588;
  static constexpr int32_t kSelectPage = 589;

  explicit CPageScroller(CDesktop* desktop) : m_desktop(desktop), m_elements(3, kNames) {}

  void Reset(int32_t pageCount);
  void SetPageCount(int32_t pageCount);
  // The value is the page for kSelectPage and is ignored for the two arrows; the parameter is not
  // used.
  bool HandleMessage(int32_t message, int32_t parameter, int32_t value);

  int32_t GetPage() const { return m_page; }
  int32_t GetPageCount() const { return m_pageCount; }
  CElementList& GetElements() { return m_elements; }

 private:
  void EnableArrows();

  CDesktop* m_desktop;
  CElementList m_elements;
  int32_t m_page = 0;
  int32_t m_pageCount = 1;
};

// Divisions count from 0, and -1 means none, for the selection and the mouse alike. Activate
// selects the division that the last OnMouse found, so it does nothing without one.
class CDynamicDivisionButton : public CUIWindowImageButton {
 public:
  CDynamicDivisionButton(const CUIRect& rect, CUIElementStyle* style, int32_t message, bool vertical);

  bool OnMouse(CUIControls& input, float timeStep) override;
  void Activate(bool alternate) override;
  void Draw(CUIDisplay& display) override;
  void SetDivisionCount(int32_t count);
  void SetSelected(int32_t division);

  int32_t GetDivisionCount() const { return m_count; }
  int32_t GetSelected() const { return m_selected; }
  int32_t GetMouseDivision() const { return m_mouseDivision; }

 private:
  bool m_vertical;
  int32_t m_count = 1;
  int32_t m_selected = -1;
  int32_t m_mouseDivision = -1;
};

}  // namespace Client::Interface
