#pragma once
// The windows that interface templates create: text views, image views,
// frames, text buttons and image buttons, each bound to an element style;
// the window fade; and the visitor through which templates create
// elements (screens derive from it to make their own classes).

#include <cstdint>
#include <map>
#include <string>

#include "code_shared/math/ease_curve.h"
#include "code_shared/ui/window.h"

class CDspTexture;
class CUIDesktop;
class CUIDragDropContainer;
class CUIElementStyle;
class CUIWindowTemplate;

// Element options.
enum : uint8_t {
  UIE_WRAP = 0x1,          // wrap the text to the element width
  UIE_CENTER_IMAGE = 0x2,  // image views: centre at source size
  UIE_STRETCH = 0x4,       // image buttons: stretch the image over the button
  UIE_TOGGLE = 0x8,        // a click flips UIW_CHECKED; overlay only while checked
  UIE_NO_OVERLAY = 0x10,
  UIE_ALT_TOOLTIP = 0x20,  // use the alternate tooltip when it has text
};

class CUIWindowElement : public CUIWindow {
 public:
  CUIWindowElement(const CUIRect& rect, CUIElementStyle* style, bool transparent);

  void SetText(const std::u16string& text) { m_text = text; }
  void SetTextAnsi(const std::string& text);
  // Slot n of the style; no image when the style has none there.
  void SetImage(int32_t slot);
  void SetImage(CDspTexture* texture, const CUIRect& source) {
    m_texture = texture;
    m_source = source;
  }
  void SetOptionFlag(uint8_t bits, bool on) { m_options = on ? (m_options | bits) : (m_options & ~bits); }
  void SetLayer(uint8_t layer) { m_layer = layer; }
  // The template element's name (empty for elements made in code).
  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  // The style's font output takes layer offset + element layer, the
  // element's size and spacing, and its text colour.
  void PrepareFontOutput(uint8_t layerOffset);
  void PrepareFontOutput(uint8_t layerOffset, const CUIColorGradient& color);

  CUIElementStyle* GetStyle() const { return m_style; }
  const std::u16string& GetText() const { return m_text; }
  uint8_t GetOptions() const { return m_options; }
  uint8_t GetLayer() const { return m_layer; }
  CDspTexture* GetImageTexture() const { return m_texture; }
  const CUIRect& GetImageSource() const { return m_source; }

  int32_t HorizontalAlignment = 0;
  int32_t VerticalAlignment = 1;
  int16_t TextSize = 14;
  int16_t LineSpacing = 0;
  CUIColorGradient Colors[3];  // states 9, 1 and 13 of the style

 protected:
  CUIElementStyle* m_style = nullptr;
  std::u16string m_text;
  uint8_t m_options = 0;
  CDspTexture* m_texture = nullptr;
  CUIRect m_source{0, 0, 1, 1};
  uint8_t m_layer = 0;
  std::string m_name;
};

class CUIWindowTextView : public CUIWindowElement {
 public:
  CUIWindowTextView(const CUIRect& rect, CUIElementStyle* style) : CUIWindowElement(rect, style, true) {}
  void Draw(CUIDisplay& display) override;
};

class CUIWindowImageView : public CUIWindowElement {
 public:
  CUIWindowImageView(const CUIRect& rect, CUIElementStyle* style) : CUIWindowElement(rect, style, true) {}
  void Draw(CUIDisplay& display) override;
};

class CUIWindowFrame : public CUIWindowElement {
 public:
  CUIWindowFrame(const CUIRect& rect, CUIElementStyle* style) : CUIWindowElement(rect, style, true) {}
  void Draw(CUIDisplay& display) override;
};

class CUIWindowButtonElement : public CUIWindowElement {
 public:
  static constexpr int kSoundSlots = 14;
  enum : int32_t { SoundHoverBegin = 0, SoundHoverEnd = 1, SoundPress = 2, SoundClick = 3, SoundDisabledPress = 7 };

  CUIWindowButtonElement(const CUIRect& rect, CUIElementStyle* style, int32_t message, int32_t mouseButton);

  bool OnMouse(CUIControls& input, float timeStep) override;
  void OnVisibilityChanged(bool visible) override;
  void Activate(bool alternate) override;

  void SetImageRect(const CUIRect& source) { m_source = source; }
  void SetSound(int32_t slot, int32_t sound);
  void SetToolTip(const std::u16string& text) { m_toolTip = text; }
  void SetAltToolTip(const std::u16string& text) { m_altToolTip = text; }
  void SetDragDropContainer(CUIDragDropContainer* container);
  void SetMessage(int32_t message, int32_t parameter) {
    Message = message;
    Parameter = parameter;
  }

  int32_t GetSound(int32_t slot) const { return slot >= 0 && slot < kSoundSlots ? m_sounds[slot] : -1; }
  CUIDragDropContainer* GetDragDropContainer() const { return m_container; }
  float GetHoverTime() const { return m_hoverTime; }
  const std::u16string& GetToolTip() const { return m_toolTip; }
  const std::u16string& GetAltToolTip() const { return m_altToolTip; }
  // Seconds the tooltip has been shown while the pointer rested on it.
  float GetToolTipTime() const { return m_toolTipTime; }
  void SetToolTipTime(float seconds) { m_toolTipTime = seconds; }

  int32_t Message = 0;
  int32_t Parameter = 0;
  int32_t MouseButtons[2] = {0, 7};  // bit numbers of the input's buttons; 7 = none

 protected:
  // The background of the state: slots 0-3, or 4-7 for the overlay (two
  // layers higher); nothing when the style has no image in the slot.
  void DrawFrame(CUIDisplay& display, const CUIRect& rect, bool overlay);
  bool ShowsOverlay() const;
  void PlayButtonSound(int32_t slot);

  int32_t m_sounds[kSoundSlots];
  CUIDragDropContainer* m_container = nullptr;
  std::u16string m_toolTip;
  std::u16string m_altToolTip;
  float m_hoverTime = 0.0f;
  float m_toolTipTime = 0.0f;
};

class CUIWindowTextButton : public CUIWindowButtonElement {
 public:
  using CUIWindowButtonElement::CUIWindowButtonElement;
  void Draw(CUIDisplay& display) override;
};

class CUIWindowImageButton : public CUIWindowButtonElement {
 public:
  using CUIWindowButtonElement::CUIWindowButtonElement;
  void Draw(CUIDisplay& display) override;
  virtual void DrawImage(CUIDisplay& display, const CUIColorGradient& color, int32_t offsetX, int32_t offsetY,
                         int32_t growX, int32_t growY);
};

// Fades a window subtree in or out along an ease curve.
struct CUIWindowFade {
  enum : int32_t { Idle = 0, FadedOut = 1, FadingIn = 2, FadingOut = 3 };

  void StartFadeIn(float duration, int32_t kind, float exponent);
  void StartFadeOut(float duration, int32_t kind, float exponent);
  // False once a fade-out has ended.
  bool Update(float timeStep, CUIWindow& window);

  CMatEaseCurve Curve;
  int32_t State = Idle;
  float Elapsed = 0.0f;
  float Duration = 0.0f;
};

// The factory of template elements; screens override the creators to make
// their own classes and the registrations to keep elements by name.
class CUITemplatesVisitor {
 public:
  struct ResolvedImage {
    CDspTexture* texture = nullptr;
    CUIRect source;
  };

  explicit CUITemplatesVisitor(CUIDesktop* owner) : m_owner(owner) {}
  virtual ~CUITemplatesVisitor() = default;

  virtual void RegisterElement(const std::string&, CUIWindowElement*) {}
  virtual void RegisterButton(const std::string&, CUIWindowButtonElement*) {}
  virtual CUIWindowButtonElement* CreateTextButton(const std::string& name, const CUIRect& rect, CUIElementStyle* style,
                                                   int32_t message, const std::u16string& text);
  virtual CUIWindowButtonElement* CreateImageButton(const std::string& name, const CUIRect& rect,
                                                    CUIElementStyle* style, int32_t message);
  virtual CUIWindowElement* CreateTextView(const std::string& name, const CUIRect& rect, CUIElementStyle* style,
                                           const std::u16string& text);
  virtual CUIWindowElement* CreateImageView(const std::string& name, const CUIRect& rect, CUIElementStyle* style);
  virtual CUIWindowElement* CreateFrame(const std::string& name, const CUIRect& rect, CUIElementStyle* style);

  // Builds the record's element and its children under the parent; null
  // (and nothing built) when the record's style has no name.
  CUIWindowElement* CreateElement(const CUIWindowTemplate& record, const std::map<int32_t, std::string>& styleNames,
                                  const std::map<int32_t, ResolvedImage>& images, CUIWindow* parent, uint8_t baseLayer);

  CUIDesktop* GetOwner() const { return m_owner; }

 protected:
  CUIDesktop* m_owner = nullptr;
};
