#pragma once
// A fixed list of named template elements that a screen addresses by index.
// The screen's template visitor offers every created element by name; the
// first slot of that name (compared without regard to case) keeps it. Every
// setter ignores an index out of range or an unbound slot, so a template
// that lacks an element leaves the screen working without it.

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/ui/color.h"

class CDspTexture;
class CUIWindow;
class CUIWindowButtonElement;

namespace Client::Interface {

class CElementList {
 public:
  // `names` is the screen's static table of `count` names.
  CElementList(uint32_t count, const char* const* names);

  bool BindWindow(const std::string& name, CUIWindow* window);
  bool BindButton(const std::string& name, CUIWindowButtonElement* button);

  CUIWindow* GetWindow(uint32_t index) const;
  void SetVisible(uint32_t index, bool visible);
  void SetEnabled(uint32_t index, bool enabled);
  void SetChecked(uint32_t index, bool on);
  uint8_t GetDepth(uint32_t index) const;
  void SetRect(uint32_t index, const CUIRect& rect);
  // (0, 0, 1, 1) for an index out of range or an unbound slot.
  CUIRect GetRect(uint32_t index) const;
  void SetPosition(uint32_t index, int32_t x, int32_t y);
  void SetSize(uint32_t index, int32_t width, int32_t height);
  // State 0 is the element's image colour, 1 its text colour, 2 its frame.
  void SetStateColor(uint32_t index, uint32_t state, const CUIColorGradient& gradient);
  void SetButtonOption(uint32_t index, uint8_t bits, bool on);
  void SetText(uint32_t index, const std::u16string& text);
  void SetTextAnsi(uint32_t index, const std::string& text);
  void SetToolTip(uint32_t index, const std::u16string& text);
  void SetImage(uint32_t index, CDspTexture* texture, const CUIRect& source);
  void SetImageRect(uint32_t index, const CUIRect& source);
  void SetNumber(uint32_t index, int32_t n, const char* suffix);
  void SetNumberText(uint32_t index, int32_t n, const char* suffix) { SetNumber(index, n, suffix); }
  void SetSignedNumber(uint32_t index, int32_t n, const char* suffix);
  void SetNumberPair(uint32_t index, int32_t a, int32_t b, const char* suffix);
  void SetFloat(uint32_t index, float x, const char* suffix);
  // "-" without the suffix for 0.
  void SetGroupedNumber(uint32_t index, int32_t n, const char* suffix);
  // Days, then hours and minutes of the day: "1 [01:01]".
  void SetDuration(uint32_t index, uint32_t seconds);
  void SetAllVisible(bool visible);
  void SetAllEnabled(bool enabled);
  void SetAllAlpha(float alpha);

  uint32_t GetCount() const { return m_count; }

 private:
  int32_t FindSlot(const std::string& name) const;

  uint32_t m_count;
  const char* const* m_names;
  std::vector<CUIWindow*> m_windows;
  std::vector<CUIWindowButtonElement*> m_buttons;
};

}  // namespace Client::Interface
