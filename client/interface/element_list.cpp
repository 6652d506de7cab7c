/*
 * Binds a screen's named elements to fixed index slots and forwards changes to whatever is bound
 * there. Windows and buttons sit in two parallel arrays that share the same slot numbers, both
 * filled by name through FindSlot. Nearly all access then passes through GetWindow, which turns a
 * bad index into null, and setters for richer types narrow that pointer with dynamic_cast. The
 * number setters format their text first and hand it to SetTextAnsi. Binding has to come before
 * the setters, since a value sent to an empty slot is lost.
 */
#include "client/interface/element_list.h"

#include <cstdio>

#include "code_shared/base/text_util.h"
#include "code_shared/ui/element.h"

namespace element_list {

// Ample for the numbers formatted here: the longest pair, two times -2147483648, takes 25
// characters. Suffixes are added afterwards to a std::string, so their length is not limited by
// the buffer.
constexpr size_t kNumberBuffer = 200;
constexpr size_t kDurationBuffer = 512;
constexpr int32_t kDepthOfUnbound = 0;

// A null suffix means none; `text` itself must not be null.
std::string WithSuffix(const char* text, const char* suffix) {
  std::string result(text);
  if (suffix != nullptr) result += suffix;
  return result;
}

}  // namespace element_list

namespace Client::Interface {

// Only the pointer to the name table is kept, so the table must hold `count` entries and outlive
// the list. All slots start unbound.
CElementList::CElementList(uint32_t count, const char* const* names)
    : m_count(count), m_names(names), m_windows(count, nullptr), m_buttons(count, nullptr) {}

// A null name is a hole that keeps its index but matches nothing. If the table repeats a name, the
// later slot is never found and stays unbound. Gives -1 when no slot matches.
int32_t CElementList::FindSlot(const std::string& name) const {
  for (uint32_t i = 0; i < m_count; ++i) {
    if (m_names[i] != nullptr && CompareStdStrings(name, m_names[i], false) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

// Binding the same name again replaces the earlier pointer. The list does not own the window, so a
// window destroyed while bound leaves a dangling slot. False means the name is not in the table.
bool CElementList::BindWindow(const std::string& name, CUIWindow* window) {
  const int32_t slot = FindSlot(name);
  if (slot < 0) return false;
  m_windows[static_cast<size_t>(slot)] = window;
  return true;
}

// Fills only the button array, which SetToolTip reads. The other setters, SetButtonOption
// included, look in the window array, so a button needs BindWindow as well to respond to them.
bool CElementList::BindButton(const std::string& name, CUIWindowButtonElement* button) {
  const int32_t slot = FindSlot(name);
  if (slot < 0) return false;
  m_buttons[static_cast<size_t>(slot)] = button;
  return true;
}

// The one range check behind the window setters. The index is unsigned, so a negative value
// converted to it becomes huge and also gives null.
CUIWindow* CElementList::GetWindow(uint32_t index) const { return index < m_count ? m_windows[index] : nullptr; }

void CElementList::SetVisible(uint32_t index, bool visible) {
  if (CUIWindow* window = GetWindow(index)) window->SetVisible(visible);
}

void CElementList::SetEnabled(uint32_t index, bool enabled) {
  if (CUIWindow* window = GetWindow(index)) window->SetEnabled(enabled, true);
}

void CElementList::SetChecked(uint32_t index, bool on) {
  if (CUIWindow* window = GetWindow(index)) window->SetFlag(UIW_CHECKED, on);
}

uint8_t CElementList::GetDepth(uint32_t index) const {
  // The cast gives null for an unbound slot and also for a window that is not an element, so both
  // report depth 0, the same as an element on layer 0.
  auto* element = dynamic_cast<CUIWindowElement*>(GetWindow(index));
  return element != nullptr ? element->GetLayer() : static_cast<uint8_t>(element_list::kDepthOfUnbound);
}

void CElementList::SetRect(uint32_t index, const CUIRect& rect) {
  if (CUIWindow* window = GetWindow(index)) window->SetRect(rect);
}

CUIRect CElementList::GetRect(uint32_t index) const {
  const CUIWindow* window = GetWindow(index);
  return window != nullptr ? window->GetRect() : CUIRect(0, 0, 1, 1);
}

void CElementList::SetPosition(uint32_t index, int32_t x, int32_t y) {
  CUIWindow* window = GetWindow(index);
  if (window == nullptr) return;
  const CUIRect& r = window->GetRect();
  // Right and bottom are derived from the old size, so the element moves without resizing: (10,
  // 20, 110, 50) moved to (0, 0) becomes (0, 0, 100, 30).
  window->SetRect(CUIRect(x, y, x + r.Width(), y + r.Height()));
}

void CElementList::SetSize(uint32_t index, int32_t width, int32_t height) {
  CUIWindow* window = GetWindow(index);
  if (window == nullptr) return;
  const CUIRect& r = window->GetRect();
  // The top left corner stays put: (10, 20, 110, 50) set to 40 x 30 becomes (10, 20, 50, 50).
  window->SetRect(CUIRect(r.left, r.top, r.left + width, r.top + height));
}

void CElementList::SetStateColor(uint32_t index, uint32_t state, const CUIColorGradient& gradient) {
  auto* element = dynamic_cast<CUIWindowElement*>(GetWindow(index));
  // The state indexes the element's colour array directly, so a value of 3 or more is ignored.
  if (element != nullptr && state < 3) element->Colors[state] = gradient;
}

void CElementList::SetButtonOption(uint32_t index, uint8_t bits, bool on) {
  if (auto* button = dynamic_cast<CUIWindowButtonElement*>(GetWindow(index))) button->SetOptionFlag(bits, on);
}

void CElementList::SetText(uint32_t index, const std::u16string& text) {
  if (auto* element = dynamic_cast<CUIWindowElement*>(GetWindow(index))) element->SetText(text);
}

void CElementList::SetTextAnsi(uint32_t index, const std::string& text) {
  if (auto* element = dynamic_cast<CUIWindowElement*>(GetWindow(index))) element->SetTextAnsi(text);
}

void CElementList::SetToolTip(uint32_t index, const std::u16string& text) {
  if (index < m_count && m_buttons[index] != nullptr) m_buttons[index]->SetToolTip(text);
}

void CElementList::SetImage(uint32_t index, CDspTexture* texture, const CUIRect& source) {
  if (auto* element = dynamic_cast<CUIWindowElement*>(GetWindow(index))) element->SetImage(texture, source);
}

// Keeps the element's current texture and changes only the part shown, which suits switching
// between pictures on one sheet.
void CElementList::SetImageRect(uint32_t index, const CUIRect& source) {
  if (auto* element = dynamic_cast<CUIWindowElement*>(GetWindow(index)))
    element->SetImage(element->GetImageTexture(), source);
}

void CElementList::SetNumber(uint32_t index, int32_t n, const char* suffix) {
  char buffer[element_list::kNumberBuffer];
  std::snprintf(buffer, sizeof(buffer), "%d", n);
  SetTextAnsi(index, element_list::WithSuffix(buffer, suffix));
}

void CElementList::SetSignedNumber(uint32_t index, int32_t n, const char* suffix) {
  char buffer[element_list::kNumberBuffer];
  // Only positive numbers get a forced sign: 5 gives "+5", 0 gives "0" and -3 gives "-3".
  std::snprintf(buffer, sizeof(buffer), n > 0 ? "%+d" : "%d", n);
  SetTextAnsi(index, element_list::WithSuffix(buffer, suffix));
}

// The suffix follows the closing bracket: 12 and 7 with "%" give "12 (7)%".
void CElementList::SetNumberPair(uint32_t index, int32_t a, int32_t b, const char* suffix) {
  char buffer[element_list::kNumberBuffer];
  std::snprintf(buffer, sizeof(buffer), "%d (%d)", a, b);
  SetTextAnsi(index, element_list::WithSuffix(buffer, suffix));
}

void CElementList::SetFloat(uint32_t index, float x, const char* suffix) {
  char buffer[element_list::kNumberBuffer];
  // Two decimals, so 2.5 shows as "2.50". The minimum width of 3 never pads, as even "0.00" is
  // longer.
  std::snprintf(buffer, sizeof(buffer), "%3.2f", static_cast<double>(x));
  SetTextAnsi(index, element_list::WithSuffix(buffer, suffix));
}

void CElementList::SetGroupedNumber(uint32_t index, int32_t n, const char* suffix) {
  if (n == 0) {
    SetTextAnsi(index, "-");
    return;
  }
  std::string text;
  FormatGroupedNumber(n, text, 0);
  SetTextAnsi(index, element_list::WithSuffix(text.c_str(), suffix));
}

void CElementList::SetDuration(uint32_t index, uint32_t seconds) {
  char buffer[element_list::kDurationBuffer];
  // 90061 seconds are 1 day, 25 % 24 = 1 hour and 1501 % 60 = 1 minute; the leftover second is
  // dropped, not rounded. The largest input gives 49710 days, so the casts to int32_t cannot
  // overflow.
  std::snprintf(buffer, sizeof(buffer), "%d [%2.2d:%2.2d]", static_cast<int32_t>(seconds / 86400),
                static_cast<int32_t>(seconds / 3600 % 24), static_cast<int32_t>(seconds / 60 % 60));
  SetTextAnsi(index, buffer);
}

// Walks the window array directly and skips empty slots, as do the two methods below; a button
// bound only through BindButton is not reached.
void CElementList::SetAllVisible(bool visible) {
  for (CUIWindow* window : m_windows)
    if (window != nullptr) window->SetVisible(visible);
}

void CElementList::SetAllEnabled(bool enabled) {
  for (CUIWindow* window : m_windows)
    if (window != nullptr) window->SetEnabled(enabled, true);
}

void CElementList::SetAllAlpha(float alpha) {
  for (CUIWindow* window : m_windows)
    if (window != nullptr) window->SetAlpha(alpha, true);
}

}  // namespace Client::Interface
