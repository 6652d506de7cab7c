/*
 * Turns plain game figures and mouse input into drawn widgets, splitting the work between calls
 * that change state and Draw calls that read it. Timers, alpha and the hovered division move on
 * only in OnMouse or UpdateFade, so a widget whose update is not called stands still. The two
 * panels work the other way round: each Update takes a world or a character and pushes its figures
 * into list elements, bar buttons and status windows. Page and division numbers are corrected
 * whenever their count changes.
 */
#include "client/interface/widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/interface/desktop.h"
#include "code_shared/base/text_util.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/element_style.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/character_experience.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/finances.h"

namespace widgets {

constexpr uint32_t kOverlayGrey = 0xFF808080u;
constexpr uint32_t kFlashGrey = 0x00808080u;
constexpr uint32_t kLimitLine = 0xFF000000u;
constexpr int32_t kLimitLineHeight = 2;
// Both rates are the share of the remaining alpha covered per second, capped at the whole of it.
// At a step of 0.016, showing covers 0.19 of the gap, while hiding reaches 1.6 and so finishes at
// once.
constexpr float kShowRate = 12.0f;
constexpr float kHideRate = 100.0f;
constexpr float kInvisibleAlpha = 0.001f;

const CUITemplatesVisitor::ResolvedImage* TemplateImage(const Client::Interface::CDesktop* desktop, int32_t id) {
  if (desktop == nullptr || desktop->GetTemplates() == nullptr) return nullptr;
  return desktop->GetTemplates()->FindImage(id);
}

// Moves the rectangle, then pushes each side outwards: left 10 and right 50 with dx 1 and gx 2
// become 9 and 53.
CUIRect Offset(const CUIRect& r, int32_t dx, int32_t dy, int32_t gx, int32_t gy) {
  return CUIRect(r.left + dx - gx, r.top + dy - gy, r.right + dx + gx, r.bottom + dy + gy);
}

}  // namespace widgets

namespace Client::Interface {

// --- portrait button -------------------------------------------------------

CPortraitImageButton::CPortraitImageButton(CDesktop* desktop, const CUIRect& rect, CUIElementStyle* style,
                                           int32_t message)
    : CUIWindowImageButton(rect, style, message, 0), m_desktop(desktop) {}

bool CPortraitImageButton::OnMouse(CUIControls& input, float timeStep) {
  const bool result = CUIWindowImageButton::OnMouse(input, timeStep);
  // Runs at double speed, so the 2.1 set by Flash lasts 1.05 seconds. Draw takes anything from
  // zero down as no flash.
  m_flashTime -= 2.0f * timeStep;
  return result;
}

void CPortraitImageButton::Draw(CUIDisplay& display) {
  if (m_style == nullptr) return;
  const bool disabled = HasFlag(UIW_DISABLED);
  const CUIColorGradient& color = disabled ? m_style->GetStateGradient(11) : Colors[0];
  int32_t dx = 0, dy = 0, gx = 0, gy = 0;
  if (!disabled && HasFlag(UIW_PRESSED)) {
    dx = m_style->PressedOffsetX, dy = m_style->PressedOffsetY, gx = m_style->PressedGrowX, gy = m_style->PressedGrowY;
  } else if (!disabled && HasFlag(UIW_HOVERED)) {
    dx = m_style->HoverOffsetX, dy = m_style->HoverOffsetY, gx = m_style->HoverGrowX, gy = m_style->HoverGrowY;
  }
  DrawFrame(display, widgets::Offset(m_rect, dx, dy, gx, gy), false);
  DrawImage(display, color, dx, dy, gx, gy);
  // The overlays use the unshifted m_rect, so they stay put while frame and image move. The dead
  // overlay hides a flash that is still running.
  if (m_dead > 0.0f) {
    if (const auto* image = widgets::TemplateImage(m_desktop, kDeadImage))
      display.DrawImage(image->texture, m_rect, image->source, CUIColor(widgets::kOverlayGrey), 1,
                        static_cast<uint8_t>(m_layer + 2), CUIPoint{});
  } else if (m_flashTime > 0.0f) {
    if (const auto* image = widgets::TemplateImage(m_desktop, kFlashImage)) {
      // Full strength until the timer falls to 1, then fading with it: 2.1 gives 255, 0.5 gives
      // 127.
      const auto alpha = static_cast<uint32_t>(std::min(m_flashTime, 1.0f) * 255.0f);
      display.DrawImage(image->texture, m_rect, image->source, CUIColor(widgets::kFlashGrey | alpha << 24), 1,
                        static_cast<uint8_t>(m_layer + 3), CUIPoint{});
    }
  }
}

// --- bar button -------------------------------------------------------------

CBarButton::CBarButton(CDesktop* desktop, const CUIRect& rect, CUIElementStyle* style, int32_t message)
    : CUIWindowImageButton(rect, style, message, 0), m_desktop(desktop) {
  SetImage(kImageIndex);
}

void CBarButton::SetValues(int32_t maximum, int32_t limit, int32_t current) {
  // Taken before SetText below replaces the button's text; otherwise each call would append its
  // numbers to the previous ones.
  if (m_label.empty()) m_label = GetText();
  m_maximum = std::clamp(maximum, 0, std::max(m_range, 0));
  m_limit = std::clamp(limit, 0, std::max(m_range, 0));
  m_current = std::clamp(current, 0, std::max(m_range, 0));
  // A zero maximum cannot give a percentage, so the earlier text stays.
  if (m_maximum <= 0) return;
  char numbers[96];
  std::snprintf(numbers, sizeof(numbers), " %d%% (%d/%d)", m_current * 100 / m_maximum, m_current, m_maximum);
  std::u16string text = m_label;
  for (const char* c = numbers; *c != 0; ++c) text.push_back(static_cast<char16_t>(*c));
  SetText(text);
}

// Overwrites maximum and limit with the full range, so a caller sets the range first and gives the
// real figures through SetValues afterwards.
void CBarButton::SetRange(int32_t range) {
  m_range = range;
  m_maximum = range;
  m_limit = range;
  SetValues(range, range, m_current);
}

void CBarButton::DrawImage(CUIDisplay& display, const CUIColorGradient& color, int32_t, int32_t, int32_t, int32_t) {
  if (m_texture == nullptr || m_range <= 0) return;
  const int32_t width = m_source.Width();
  const int32_t height = m_source.Height();
  const int32_t left = m_rect.left + (m_rect.Width() - width) / 2;
  const int32_t bottom = m_rect.bottom;
  const auto layer = static_cast<uint8_t>(m_layer + 1);
  // A bar of the value's height out of the image's lower part.
  auto bar = [&](int32_t value, const CUIColorGradient& gradient, uint8_t at) {
    // Cutting the same height from image and target uncovers the picture from the bottom without
    // stretching it: height 200 with value 30 of range 100 shows the lowest 60 rows.
    const int32_t h = height * value / m_range;
    if (h <= 0) return;
    const CUIRect destination(left, bottom - h, left + width, bottom);
    const CUIRect source(m_source.left, m_source.bottom - h, m_source.right, m_source.bottom);
    display.DrawImageGradient(m_texture, destination, source, gradient, 1, at, CUIPoint{});
  };
  // The maximum is drawn at half brightness, so where the current value is lower, the dim part
  // above it shows what is lacking.
  CUIColorGradient dim = color;
  dim.ScaleBrightness(0.5f);
  bar(m_maximum, dim, layer);
  bar(m_current, color, layer);
  if (m_limit != m_maximum) {
    const int32_t y = bottom - height * m_limit / m_range;
    display.DrawImage(nullptr, CUIRect(left, y, left + width, y + widgets::kLimitLineHeight), CUIRect(0, 0, 1, 1),
                      CUIColor(widgets::kLimitLine), 1, static_cast<uint8_t>(m_layer + 2), CUIPoint{});
  }
}

// --- counting number ----------------------------------------------------------

void CCountingNumber::Reset() {
  m_jumpNext = true;
  m_shown = 0;
  m_target = 0;
}

// The first target after construction or Reset is shown at once; later ones are counted towards
// unless forced.
void CCountingNumber::SetTarget(int32_t value, bool force) {
  m_target = value;
  if (force || m_jumpNext) m_shown = value;
  m_jumpNext = false;
}

int32_t CCountingNumber::Step() {
  const int64_t d = static_cast<int64_t>(m_target) - m_shown;
  if (d != 0) {
    // From 0 to 100 the number runs 10, 19, 27 and so on. Below a difference of 10 the division
    // gives zero, and the step of 1 lets it still arrive.
    int64_t step = d / 10;
    if (step == 0) step = d > 0 ? 1 : -1;
    const int64_t next = m_shown + step;
    m_shown = static_cast<int32_t>(d > 0 ? std::min<int64_t>(next, m_target) : std::max<int64_t>(next, m_target));
  }
  return m_shown;
}

int32_t CCountingNumber::Step(float seconds) {
  constexpr float kStepSeconds = 1.0f / 60.0f;
  // A frame a little shorter than a sixtieth (timer jitter) still steps.
  constexpr float kSlack = 1.0e-3f;
  // Zero, negative and non-finite times add nothing. The cap limits a long pause to about 60 steps
  // in one call.
  if (std::isfinite(seconds) && seconds > 0.0f) m_unstepped = std::min(m_unstepped + seconds, 1.0f);
  while (m_unstepped + kSlack * kStepSeconds >= kStepSeconds && m_shown != m_target) {
    Step();
    m_unstepped -= kStepSeconds;
  }
  // Time left at the target is dropped, so it cannot hurry the next count. The slack can leave a
  // slightly negative remainder, which is cleared too.
  if (m_shown == m_target || m_unstepped < 0.0f) m_unstepped = 0.0f;
  return m_shown;
}

// --- balance panel -------------------------------------------------------------

void CBalancePanel::Update(const Logic::KS::CWorld& world) {
  // Not forced, so only the first balance jumps. Step without a time moves once per Update, which
  // ties the counting speed to how often that is called.
  m_counter.SetTarget(world.GetFinances().GetBalance(), false);
  m_elements.SetGroupedNumber(0, m_counter.Step(), nullptr);
  const int32_t income = world.GetDailyIncome();
  m_elements.SetGroupedNumber(1, income, nullptr);
  if (m_desktop != nullptr && m_desktop->GetTemplates() != nullptr)
    m_elements.SetStateColor(1, 1,
                             m_desktop->GetTemplates()->GetColorGradient(income >= 0 ? kIncomeColor : kLossColor));
}

// --- basic information ---------------------------------------------------------

CUIWindowButtonElement* CPlayerBasicInfo::CreateButton(const std::string& name, const CUIRect& rect,
                                                       CUIElementStyle* style, int32_t message) {
  // The caller receives the new button as a raw pointer; the copy kept here serves Update, and
  // this class does not delete it.
  if (name == "BPI_HP_Bar") return m_health = new CBarButton(m_desktop, rect, style, message);
  if (name == "BPI_EP_Bar") return m_energy = new CBarButton(m_desktop, rect, style, message);
  return nullptr;
}

void CPlayerBasicInfo::RegisterElement(const std::string& name, CUIWindow* window) {
  // The slot is the name's position in kStatusNames, and Update's shown array uses the same order,
  // so the two must change together.
  for (int32_t i = 0; i < 6; ++i)
    if (name == kStatusNames[i]) m_status[i] = window;
}

void CPlayerBasicInfo::Update(const Logic::KS::CWorldCharacter& character) {
  using Logic::KS::CWorldCharacter;
  if (m_health != nullptr) {
    // With the range fixed at 100, a pool maximum of 60 fills 60 percent of the bar's height, and
    // larger figures are cut to 100.
    m_health->SetRange(100);
    m_health->SetValues(character.GetPoolMaximum(0), character.GetPoolLimit(0), character.GetValueRounded(0));
  }
  if (m_energy != nullptr) {
    m_energy->SetRange(100);
    m_energy->SetValues(character.GetPoolMaximum(1), character.GetPoolLimit(1), character.GetValueRounded(1));
  }
  const uint32_t flags = character.GetFlags();
  const bool dead = (flags & CWorldCharacter::kFlagDead) != 0;
  // The coughing of gas is what keeps a character from acting: its stun.
  const bool shown[6] = {character.GetBleeding() > 0,
                         (flags & CWorldCharacter::kFlagWounded) != 0,
                         (flags & CWorldCharacter::kFlagDowned) != 0,
                         character.GetTimer(CWorldCharacter::kTimerCoughing) > 0.0f,
                         character.GetExperience().GetFreePoints() > 0,
                         (flags & CWorldCharacter::kFlagOverloaded) != 0};
  for (int32_t i = 0; i < 6; ++i)
    if (m_status[i] != nullptr) m_status[i]->SetVisible(!dead && shown[i]);
}

// --- tooltip -----------------------------------------------------------------------

CToolTipView::CToolTipView(CDesktop* desktop, const CUIRect& rect, CUIElementStyle* style)
    : CUIWindowTextView(rect, style), m_desktop(desktop), m_maxWidth(static_cast<int16_t>(rect.Width())) {
  // Fades in from nothing when first asked for.
  SetAlpha(0.0f, true);
}

void CToolTipView::SetText(const std::u16string& text) {
  if (text.empty()) return;
  SetFlag(UIW_CHECKED, true);
  SetVisible(true);
  // The flag and visibility are set before this test, so a repeated text reopens a hidden tooltip
  // without being wrapped again.
  if (text == m_shown || m_style == nullptr) return;
  m_shown = text;
  CUIFontOutput& output = m_style->GetFontOutput();
  output.SetFontSize(TextSize);
  // Wraps to the width given at construction, because m_rect shrinks to fit each text and would
  // squeeze a longer one after it.
  const int16_t width = output.WrapText(m_maxWidth, m_shown, m_wrapped);
  const int32_t lines = CountLines(m_wrapped);
  const int32_t lineHeight = LineSpacing != 0 ? LineSpacing : output.LineHeight;
  m_rect = CUIRect(m_rect.left, m_rect.top, m_rect.left + width + 2, m_rect.top + (lines - 1) * lineHeight + 10);
}

void CToolTipView::UpdateFade(float timeStep) {
  const bool shown = IsShown();
  float target = 0.0f;
  // While the delay runs the target stays 0, so the window is already visible but still fully
  // transparent.
  if (m_delay > 0.0f) m_delay -= timeStep;
  else target = shown ? 1.0f : 0.0f;
  const float fraction = std::min(1.0f, timeStep * (shown ? widgets::kShowRate : widgets::kHideRate));
  SetAlpha(m_alpha + (target - m_alpha) * fraction, true);
  // The delay is rearmed only after the fade-out, so a text that changes while the tooltip is up
  // needs no new wait.
  if (!shown && m_alpha <= widgets::kInvisibleAlpha) {
    SetVisible(false);
    m_delay = kDelaySeconds;
  }
}

void CToolTipView::Draw(CUIDisplay& display) {
  if (m_style == nullptr) return;
  const CUIRect box(m_rect.left - 6, m_rect.top - 1, m_rect.right + 12, m_rect.bottom + 7);
  display.DrawImageGradient(nullptr, box, CUIRect(0, 0, 1, 1), m_style->GetStateGradient(8), 1, m_layer, CUIPoint{});
  const CUIColorGradient& border = m_style->GetStateGradient(9);
  const auto layer = static_cast<uint8_t>(m_layer + 1);
  for (const CUIRect& edge :
       {CUIRect(box.left, box.top, box.right, box.top + 1), CUIRect(box.left, box.bottom - 1, box.right, box.bottom),
        CUIRect(box.left, box.top, box.left + 1, box.bottom), CUIRect(box.right - 1, box.top, box.right, box.bottom)})
    display.DrawImageGradient(nullptr, edge, CUIRect(0, 0, 1, 1), border, 1, layer, CUIPoint{});
  PrepareFontOutput(2);
  m_style->GetFontOutput().Print(m_wrapped, m_rect.left, m_rect.top + 10);
}

// --- page scroller ----------------------------------------------------------------

void CPageScroller::EnableArrows() {
  m_elements.SetEnabled(0, m_page > 0);
  m_elements.SetEnabled(1, m_page < m_pageCount - 1);
}

void CPageScroller::Reset(int32_t pageCount) {
  m_page = 0;
  m_pageCount = pageCount;
  EnableArrows();
}

void CPageScroller::SetPageCount(int32_t pageCount) {
  m_pageCount = pageCount;
  // The page is kept while it exists: page 4 of five becomes page 2 when three are left, and 0
  // when none are.
  if (m_page > pageCount - 1) m_page = std::max(pageCount - 1, 0);
  EnableArrows();
}

// Answers true for its three messages even when the page is already at the end and does not move.
bool CPageScroller::HandleMessage(int32_t message, int32_t, int32_t value) {
  if (message == kNextPage) m_page = std::min(m_page + 1, std::max(m_pageCount - 1, 0));
  else if (message == kPreviousPage) m_page = std::max(m_page - 1, 0);
  else if (message == kSelectPage) m_page = std::clamp(value, 0, std::max(m_pageCount - 1, 0));
  else return false;
  EnableArrows();
  return true;
}

// --- division button ---------------------------------------------------------------

CDynamicDivisionButton::CDynamicDivisionButton(const CUIRect& rect, CUIElementStyle* style, int32_t message,
                                               bool vertical)
    : CUIWindowImageButton(rect, style, message, 0), m_vertical(vertical) {}

void CDynamicDivisionButton::SetDivisionCount(int32_t count) {
  m_count = count;
  // A selection past the new end falls back to the first division, whereas SetSelected turns one
  // into none.
  if (m_selected > count - 1) m_selected = 0;
  if (m_mouseDivision > count - 1) m_mouseDivision = -1;
}

void CDynamicDivisionButton::SetSelected(int32_t division) { m_selected = division > m_count - 1 ? -1 : division; }

bool CDynamicDivisionButton::OnMouse(CUIControls& input, float timeStep) {
  const bool result = CUIWindowImageButton::OnMouse(input, timeStep);
  m_mouseDivision = -1;
  if (HasFlag(UIW_HOVERED)) {
    const int32_t offset = m_vertical ? input.y - input.originY - m_rect.top : input.x - input.originX - m_rect.left;
    const int32_t length = m_vertical ? m_rect.Height() : m_rect.Width();
    // Offset 60 of length 100 with 4 divisions gives 240 / 100 = 2. The clamp catches offsets that
    // fall outside the button.
    if (length > 0) m_mouseDivision = std::clamp(offset * m_count / length, 0, std::max(m_count - 1, 0));
  }
  return result;
}

void CDynamicDivisionButton::Activate(bool) {
  if (m_mouseDivision == -1) return;
  // Stored before the message goes out: the message carries Parameter, not the division, which
  // GetSelected can then answer.
  m_selected = m_mouseDivision;
  OnMessage(0, Message, Parameter);
}

void CDynamicDivisionButton::Draw(CUIDisplay& display) {
  if (m_count < 2 || m_style == nullptr) return;
  const bool disabled = HasFlag(UIW_DISABLED);
  const int32_t length = m_vertical ? m_rect.Height() : m_rect.Width();
  for (int32_t i = 0; i < m_count; ++i) {
    // Taking both edges from the whole length spreads the rounding: 100 in 3 gives 0 to 32, 33 to
    // 65 and 66 to 99, with a gap between neighbours.
    const int32_t from = length * i / m_count;
    const int32_t to = length * (i + 1) / m_count - 1;
    const CUIRect cell = m_vertical ? CUIRect(m_rect.left, m_rect.top + from, m_rect.right, m_rect.top + to)
                                    : CUIRect(m_rect.left + from, m_rect.top, m_rect.left + to, m_rect.bottom);
    const CUIColorGradient* color = &m_style->GetStateGradient(disabled ? 11 : 8);
    if (i == m_mouseDivision) color = &m_style->GetStateGradient(disabled ? 11 : 10);
    else if (i == m_selected) color = disabled ? &m_style->GetStateGradient(11) : &Colors[0];
    display.DrawImageGradient(nullptr, cell, CUIRect(0, 0, 1, 1), *color, 1, m_layer, CUIPoint{});
  }
}

}  // namespace Client::Interface
