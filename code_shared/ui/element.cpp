/*
 * Draws the interface's styled windows, runs the button logic and builds windows from template
 * records. An element copies its normal colours and text settings from a style when it is made,
 * then asks the style for images, the font output and the colours of special states as it draws.
 * Buttons turn the mouse state of successive calls into hover, press and click flags, and their
 * drawing reads those flags back. CreateElement makes the element for a record, fills it in,
 * attaches it to its parent and goes on to the record's children.
 */
#include "code_shared/ui/element.h"

#include <algorithm>

#include "code_shared/base/text_util.h"
#include "code_shared/ui/desktop.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/drag_drop.h"
#include "code_shared/ui/element_style.h"
#include "code_shared/ui/templates.h"
#include "code_shared/ui/text.h"

namespace ui_element {

// How a button's state alters its look: dx and dy move the rectangle, gx and gy widen it on each
// side. With the defaults the rectangle stays as it is.
struct Placement {
  const CUIColorGradient* color;
  int32_t dx = 0, dy = 0, gx = 0, gy = 0;
};

CUIRect Shifted(const CUIRect& r, const Placement& p) {
  // Growth counts on both sides: 10, 10, 50, 30 with an offset of 1 and a growth of 2 becomes 9,
  // 9, 53, 33, so the width goes from 40 to 44.
  return CUIRect(r.left + p.dx - p.gx, r.top + p.dy - p.gy, r.right + p.dx + p.gx, r.bottom + p.dy + p.gy);
}

// The source's size centred in the rectangle (halves truncated).
CUIRect Centered(const CUIRect& r, const CUIRect& source) {
  const int32_t w = source.Width();
  const int32_t h = source.Height();
  // A source larger than the rectangle overhangs evenly: 64 wide in 40 gives (40 - 64) / 2 = -12,
  // so it starts 12 to the left.
  const int32_t left = r.left + (r.Width() - w) / 2;
  const int32_t top = r.top + (r.Height() - h) / 2;
  return CUIRect(left, top, left + w, top + h);
}

// An id of -1 stands for no text. That, a missing desktop and a missing table all give an empty
// string, so callers need no checks of their own.
std::u16string LookUp(CUIDesktop* desktop, int32_t id, int32_t table) {
  if (desktop == nullptr || id == -1) return {};
  CUIText* text = desktop->GetTextTable(table);
  return text != nullptr ? text->GetString(static_cast<uint32_t>(id)) : std::u16string();
}

}  // namespace ui_element

// --- elements ---------------------------------------------------------------

CUIWindowElement::CUIWindowElement(const CUIRect& rect, CUIElementStyle* style, bool transparent)
    : CUIWindow(rect, transparent ? static_cast<uint32_t>(UIW_TRANSPARENT) : 0u), m_style(style) {
  // Without a style the members keep their defaults, and the Draw methods here return at once.
  if (style != nullptr) {
    HorizontalAlignment = style->HorizontalAlignment;
    VerticalAlignment = style->VerticalAlignment;
    TextSize = style->TextSize;
    LineSpacing = style->LineSpacing;
    // Normal colours for image, text and frame, in that order. They are copied, so an element can
    // be recoloured alone, whereas the disabled, pressed and hovered gradients are fetched from
    // the style at drawing time.
    Colors[0] = style->GetStateGradient(9);
    Colors[1] = style->GetStateGradient(1);
    Colors[2] = style->GetStateGradient(13);
  }
}

void CUIWindowElement::SetTextAnsi(const std::string& text) { WidenString(text, m_text); }

void CUIWindowElement::SetImage(int32_t slot) {
  // GetImage also fills in m_source, the part of the texture to show. Without a style the texture
  // is cleared and m_source keeps its old value.
  m_texture = m_style != nullptr ? m_style->GetImage(slot, m_source) : nullptr;
}

void CUIWindowElement::PrepareFontOutput(uint8_t layerOffset) {
  if (m_style == nullptr) return;
  // A disabled element takes the style's gradient and ignores its own text colour.
  PrepareFontOutput(layerOffset, HasFlag(UIW_DISABLED) ? m_style->GetStateGradient(3) : Colors[1]);
}

void CUIWindowElement::PrepareFontOutput(uint8_t layerOffset, const CUIColorGradient& color) {
  if (m_style == nullptr) return;
  // The font output belongs to the style, so elements of one style share it. Size, line height,
  // colour and layer must therefore be set again before each print, or the text would come out
  // with another element's settings.
  CUIFontOutput& output = m_style->GetFontOutput();
  output.LayerOffset = static_cast<uint8_t>(layerOffset + m_layer);
  output.SetFontSize(TextSize);
  output.LineHeight = LineSpacing;
  output.Colors[0] = color;
}

void CUIWindowTextView::Draw(CUIDisplay&) {
  if (m_style == nullptr) return;
  // Has to come before WrapText, because where lines break depends on the font size set here.
  PrepareFontOutput(0);
  CUIFontOutput& output = m_style->GetFontOutput();
  if ((m_options & UIE_WRAP) != 0) {
    std::u16string wrapped;
    output.WrapText(static_cast<int16_t>(m_rect.Width()), m_text, wrapped);
    output.PrintAligned(wrapped, m_rect, HorizontalAlignment, VerticalAlignment);
  } else {
    output.PrintAligned(m_text, m_rect, HorizontalAlignment, VerticalAlignment);
  }
}

void CUIWindowImageView::Draw(CUIDisplay& display) {
  if (m_style == nullptr) return;
  const CUIColorGradient& color = HasFlag(UIW_DISABLED) ? m_style->GetStateGradient(11) : Colors[0];
  // Centring keeps the image at its source size; otherwise it is stretched over the whole
  // rectangle.
  const CUIRect destination = (m_options & UIE_CENTER_IMAGE) != 0 ? ui_element::Centered(m_rect, m_source) : m_rect;
  display.DrawImageGradient(m_texture, destination, m_source, color, 1, m_layer, CUIPoint{});
}

void CUIWindowFrame::Draw(CUIDisplay& display) {
  if (m_style == nullptr) return;
  const CUIColorGradient& gradient = HasFlag(UIW_DISABLED) ? m_style->GetStateGradient(14) : Colors[2];
  const CUIColor c0 = gradient.GetCornerColor(0);
  const CUIColor c1 = gradient.GetCornerColor(1);
  const CUIColor c2 = gradient.GetCornerColor(2);
  const CUIColor c3 = gradient.GetCornerColor(3);
  // The colour along the inner edge, a mix of corners 0 and 2. Each band runs from an outer colour
  // to this one, so the four meet without a visible step.
  const CUIColor inner = c0.Lerp(c2, 128);
  const CUIColor right = c1.Lerp(c2, 128);
  const CUIColor left = c3.Lerp(c0, 128);
  const CUIRect& o = m_rect;
  const CUIRect i(o.left + m_style->BorderX, o.top + m_style->BorderY, o.right - m_style->BorderX,
                  o.bottom - m_style->BorderY);
  // Corners of each band: top-left, top-right, bottom-left, bottom-right.
  auto band = [&](int32_t l, int32_t t, int32_t r, int32_t b, CUIColor tl, CUIColor tr, CUIColor bl, CUIColor br) {
    if (r <= l || b <= t) return;
    const CUITextureVertex v[4] = {{static_cast<int16_t>(l), static_cast<int16_t>(t), tl, 0, 0},
                                   {static_cast<int16_t>(r), static_cast<int16_t>(t), tr, 0, 0},
                                   {static_cast<int16_t>(l), static_cast<int16_t>(b), bl, 0, 0},
                                   {static_cast<int16_t>(r), static_cast<int16_t>(b), br, 0, 0}};
    display.AddImageQuad(nullptr, v, 1, m_layer, CUIPoint{});
  };
  // The top and bottom bands span the full width and the side bands fit between them, so no pixel
  // is covered twice, which would show with translucent colours. For 0, 0, 100, 50 and a border of
  // 2, the top band is 0, 0, 100, 2 and the right one 98, 2, 100, 48.
  band(o.left, o.top, o.right, i.top, c0, c0, inner, inner);
  band(i.right, i.top, o.right, i.bottom, inner, right, inner, right);
  band(o.left, i.bottom, o.right, o.bottom, inner, inner, c2, c2);
  band(o.left, i.top, i.left, i.bottom, left, inner, left, inner);
}

// --- buttons ----------------------------------------------------------------

CUIWindowButtonElement::CUIWindowButtonElement(const CUIRect& rect, CUIElementStyle* style, int32_t message,
                                               int32_t mouseButton)
    : CUIWindowElement(rect, style, false), Message(message) {
  MouseButtons[0] = mouseButton;
  // The style's sounds are copied as a starting point, so SetSound changes this button alone.
  // Without a style each slot holds -1.
  for (int i = 0; i < kSoundSlots; ++i) m_sounds[i] = style != nullptr ? style->Sounds[static_cast<size_t>(i)] : -1;
}

void CUIWindowButtonElement::SetSound(int32_t slot, int32_t sound) {
  if (slot >= 0 && slot < kSoundSlots) m_sounds[slot] = sound;
}

void CUIWindowButtonElement::SetDragDropContainer(CUIDragDropContainer* container) {
  m_container = container;
  // The container's abilities are read here once. If they change later, this has to be called
  // again for the flags to follow; a null container clears both.
  SetFlag(UIW_DRAG_SOURCE, container != nullptr && container->CanDragFrom != 0);
  SetFlag(UIW_DROP_TARGET, container != nullptr && container->CanDropOnto != 0);
}

void CUIWindowButtonElement::PlayButtonSound(int32_t slot) { PlaySound(GetSound(slot)); }

void CUIWindowButtonElement::OnVisibilityChanged(bool visible) {
  if (visible) m_hoverTime = 0.0f;
  else m_flags &= ~kUIWindowTransientFlags;
}

void CUIWindowButtonElement::Activate(bool alternate) { OnMessage(alternate ? 1 : 0, Message, Parameter); }

// Derives events by comparing the input with flags kept from the last call. A plain click takes
// three: the first hovers and sets UIW_HOVER_ENTERED, the second sees the button down and sets
// UIW_PRESSED, the third sees it up again and reports UIW_CLICKED. Leaving in between drops both
// flags, so the release does not count.
bool CUIWindowButtonElement::OnMouse(CUIControls& input, float timeStep) {
  const bool r = CUIWindow::OnMouse(input, timeStep);
  // A disabled button does not take the pointer from others, yet it is
  // hovered: it still shows its tooltip and answers a press with its sound.
  const bool engaged = r || HasFlag(UIW_HOVERED);
  // Cleared up front because the early return further down skips the end, where the flag is
  // normally written.
  m_flags &= ~UIW_CLICKED;
  m_hoverTime += timeStep;
  bool pressedNow = false;
  bool clicked = false;
  bool rightClicked = false;
  bool rightDown = false;

  if (!engaged) {
    // The flag is removed right after, so the leaving sound plays once per hover, and just for a
    // hover that had begun.
    if (HasFlag(UIW_HOVER_ENTERED)) PlayButtonSound(SoundHoverEnd);
    m_flags &= ~(UIW_HOVERED | UIW_HOVER_ENTERED);
  } else if (input.dragSource != nullptr) {
    if (HasFlag(UIW_DROP_TARGET)) {
      if (m_container != nullptr && input.draggedItem != nullptr) input.SetDropTarget(m_container);
    } else {
      m_flags &= ~(UIW_HOVERED | UIW_CHILD_HOVERED);
    }
  } else {
    m_flags |= UIW_CHILD_HOVERED;
    // The alternative text is used when the option asks for it and it isn't empty. The name of the
    // key bound to this button's message is appended afterwards.
    std::u16string tip = (m_options & UIE_ALT_TOOLTIP) != 0 && !m_altToolTip.empty() ? m_altToolTip : m_toolTip;
    const int32_t key = GetRoot()->FindHotkey(Message);
    std::u16string name;
    if (key != KEY_NONE && GetKeyName(key, name)) tip += name;
    ShowToolTip(tip);
    m_toolTipTime += timeStep;

    // Any one of the listed buttons is enough. An entry is a bit number, so 0 tests the lowest bit
    // of the button mask; 7 and values outside 0 to 7 are skipped.
    for (int32_t bit : MouseButtons)
      if (bit != 7 && bit >= 0 && bit < 8 && (input.buttons & (1u << bit)) != 0) pressedNow = true;
    rightDown = input.rightDown != 0;
    const bool enabled = !HasFlag(UIW_DISABLED);
    bool rightTest = false;
    if (pressedNow) {
      // UIW_HOVER_ENTERED is set just when no button is down. A button held while the pointer
      // moves in is therefore ignored until it is released, and cannot become a click here.
      if (!HasFlag(UIW_HOVER_ENTERED)) return r;  // a press in the first hovered frame is ignored
      if (HasFlag(UIW_PRESSED)) {
        rightTest = true;
      } else if (!enabled) {
        PlayButtonSound(SoundDisabledPress);
      } else {
        if (HasFlag(UIW_DRAG_SOURCE) && m_container != nullptr) {
          // The container has first say. If it takes the press, that already counts as a click and
          // no drag begins; otherwise a drag starts when both the container and the input allow
          // it.
          if (m_container->OnClick(input)) clicked = true;
          else if (m_container->CanStartDrag() && input.BeginDrag(m_container)) m_flags |= UIW_DRAGGING;
        }
        PlayButtonSound(SoundPress);
      }
    } else if (HasFlag(UIW_PRESSED) && HasFlag(UIW_HOVER_ENTERED)) {
      // Released over the button. The toggle changes here, not on the press, so moving off while
      // holding leaves it unchanged.
      if (enabled) {
        clicked = true;
        if ((m_options & UIE_TOGGLE) != 0) SetChecked(!HasFlag(UIW_CHECKED));
        PlayButtonSound(SoundClick);
      }
    } else {
      rightTest = true;
    }
    // A right click is the release: held in the last call and up in this one. It is not tested in
    // a call where the main press starts or ends.
    if (rightTest && enabled && HasFlag(UIW_RIGHT_CLICK) && HasFlag(UIW_RIGHT_HELD) && !rightDown) rightClicked = true;
    if (!pressedNow && !HasFlag(UIW_HOVER_ENTERED)) {
      PlayButtonSound(SoundHoverBegin);
      m_flags |= UIW_HOVER_ENTERED;
    }
  }

  // These flags are what the next call compares against, so they are written after all tests above
  // have read the old values.
  SetFlag(UIW_PRESSED, HasFlag(UIW_HOVER_ENTERED) && pressedNow);
  SetFlag(UIW_RIGHT_HELD, rightDown);
  SetFlag(UIW_CLICKED, clicked);
  SetFlag(UIW_RIGHT_CLICKED, rightClicked);
  // Returns the base class result, not engaged, so a disabled button can react and still leave the
  // pointer to others.
  return r;
}

bool CUIWindowButtonElement::ShowsOverlay() const {
  const bool toggle = (m_options & UIE_TOGGLE) != 0;
  // For a toggle the overlay is the sign of being checked, and UIE_NO_OVERLAY has no effect on it.
  return toggle ? HasFlag(UIW_CHECKED) : (m_options & UIE_NO_OVERLAY) == 0;
}

// Disabled wins over pressed, and pressed over hovered. The overlay images follow the four frame
// images in the same order, so a pressed overlay is slot 2 + 4 = 6. A style without an image for
// the slot draws nothing.
void CUIWindowButtonElement::DrawFrame(CUIDisplay& display, const CUIRect& rect, bool overlay) {
  if (m_style == nullptr) return;
  int32_t slot = 0;
  const CUIColorGradient* color = &Colors[0];
  if (HasFlag(UIW_DISABLED)) {
    slot = 1;
    color = &m_style->GetStateGradient(11);
  } else if (HasFlag(UIW_PRESSED)) {
    slot = 2;
    color = &m_style->GetStateGradient(12);
  } else if (HasFlag(UIW_HOVERED)) {
    slot = 3;
    color = &m_style->GetStateGradient(10);
  }
  CUIRect source;
  CDspTexture* texture = m_style->GetImage(overlay ? slot + 4 : slot, source);
  if (texture == nullptr) return;
  // The overlay goes two layers up, leaving the layer between for the image of an image button.
  // Text is put at three, above both.
  display.DrawImageGradient(texture, rect, source, *color, 1, static_cast<uint8_t>(m_layer + (overlay ? 2 : 0)),
                            CUIPoint{});
}

void CUIWindowTextButton::Draw(CUIDisplay& display) {
  if (m_style == nullptr) return;
  ui_element::Placement p{&Colors[1]};
  if (HasFlag(UIW_DISABLED)) {
    p.color = &m_style->GetStateGradient(3);
  } else if (HasFlag(UIW_PRESSED)) {
    // Replaces the whole placement, so the pressed look brings its own offset and growth along
    // with the colour. The disabled case changes the colour alone and the button stays in place.
    p = {&m_style->GetStateGradient(4), m_style->PressedOffsetX, m_style->PressedOffsetY, m_style->PressedGrowX,
         m_style->PressedGrowY};
  } else if (HasFlag(UIW_HOVERED)) {
    p = {&m_style->GetStateGradient(2), m_style->HoverOffsetX, m_style->HoverOffsetY, m_style->HoverGrowX,
         m_style->HoverGrowY};
  }
  CUIRect rect = ui_element::Shifted(m_rect, p);
  DrawFrame(display, rect, false);
  if (ShowsOverlay()) DrawFrame(display, rect, true);
  PrepareFontOutput(3, *p.color);
  CUIFontOutput& output = m_style->GetFontOutput();
  if ((m_options & UIE_WRAP) != 0) {
    // Wrapped text is kept one font size away from the left and right edges. With a size of 12, a
    // rectangle from 0 to 100 leaves 12 to 88, so lines are broken at 76.
    rect = CUIRect(rect.left + output.Size, rect.top, rect.right - output.Size, rect.bottom);
    std::u16string wrapped;
    output.WrapText(static_cast<int16_t>(rect.Width()), m_text, wrapped);
    output.PrintAligned(wrapped, rect, HorizontalAlignment, VerticalAlignment);
  } else {
    output.PrintAligned(m_text, rect, HorizontalAlignment, VerticalAlignment);
  }
}

void CUIWindowImageButton::Draw(CUIDisplay& display) {
  if (m_style == nullptr) return;
  ui_element::Placement p{&Colors[0]};
  if (HasFlag(UIW_DISABLED)) {
    p.color = &m_style->GetStateGradient(11);
  } else if (HasFlag(UIW_PRESSED)) {
    p = {&m_style->GetStateGradient(12), m_style->PressedOffsetX, m_style->PressedOffsetY, m_style->PressedGrowX,
         m_style->PressedGrowY};
  } else if (HasFlag(UIW_HOVERED)) {
    p = {&m_style->GetStateGradient(10), m_style->HoverOffsetX, m_style->HoverOffsetY, m_style->HoverGrowX,
         m_style->HoverGrowY};
  }
  const CUIRect rect = ui_element::Shifted(m_rect, p);
  DrawFrame(display, rect, false);
  // Receives the same offset and growth as the frame, so picture and frame move as one.
  DrawImage(display, *p.color, p.dx, p.dy, p.gx, p.gy);
  if (ShowsOverlay()) DrawFrame(display, rect, true);
}

void CUIWindowImageButton::DrawImage(CUIDisplay& display, const CUIColorGradient& color, int32_t offsetX,
                                     int32_t offsetY, int32_t growX, int32_t growY) {
  if (m_texture == nullptr) return;
  // The base is worked out from the unmoved rectangle and the placement applied afterwards;
  // starting from the moved one would shift the image twice.
  const CUIRect base = (m_options & UIE_STRETCH) != 0 ? m_rect : ui_element::Centered(m_rect, m_source);
  const ui_element::Placement p{&color, offsetX, offsetY, growX, growY};
  display.DrawImageGradient(m_texture, ui_element::Shifted(base, p), m_source, color, 1,
                            static_cast<uint8_t>(m_layer + 1), CUIPoint{});
}

// --- fades ------------------------------------------------------------------

void CUIWindowFade::StartFadeIn(float duration, int32_t kind, float exponent) {
  Curve.kind = kind;
  Curve.exponent = exponent;
  Duration = duration;
  Elapsed = 0.0f;
  State = FadingIn;
}

void CUIWindowFade::StartFadeOut(float duration, int32_t kind, float exponent) {
  // Shares the setup of the fade-in, which also sets the state, so the state has to be overwritten
  // after this call.
  StartFadeIn(duration, kind, exponent);
  State = FadingOut;
}

// Advances the fade and returns false once a fade-out has finished, which tells the caller that
// the window is done. It goes on returning false until a new fade is started. When idle it leaves
// the window's alpha alone and returns true.
bool CUIWindowFade::Update(float timeStep, CUIWindow& window) {
  Elapsed += timeStep;
  if (State == FadingIn) {
    // With a duration of 2 and steps of 0.5, the fourth call still evaluates the curve at 1.0 and
    // the fifth ends the fade. Full alpha is set outright, so the end doesn't depend on the curve.
    if (Elapsed > Duration) {
      Elapsed = 0.0f;
      State = Idle;
      window.SetAlpha(1.0f, true);
    } else {
      window.SetAlpha(Curve.Evaluate(Elapsed / Duration), true);
    }
  } else if (State == FadingOut) {
    if (Elapsed > Duration) {
      State = FadedOut;
      Elapsed = 0.0f;
    } else {
      // The same curve turned over: where a fade-in would have an alpha of 0.25, the fade-out has
      // 0.75.
      window.SetAlpha(1.0f - Curve.Evaluate(Elapsed / Duration), true);
    }
  }
  return State != FadedOut;
}

// --- the visitor ------------------------------------------------------------

CUIWindowButtonElement* CUITemplatesVisitor::CreateTextButton(const std::string&, const CUIRect& rect,
                                                              CUIElementStyle* style, int32_t message,
                                                              const std::u16string& text) {
  auto* button = new CUIWindowTextButton(rect, style, message, 0);
  button->SetText(text);
  return button;
}

CUIWindowButtonElement* CUITemplatesVisitor::CreateImageButton(const std::string&, const CUIRect& rect,
                                                               CUIElementStyle* style, int32_t message) {
  return new CUIWindowImageButton(rect, style, message, 0);
}

CUIWindowElement* CUITemplatesVisitor::CreateTextView(const std::string&, const CUIRect& rect, CUIElementStyle* style,
                                                      const std::u16string& text) {
  auto* view = new CUIWindowTextView(rect, style);
  view->SetText(text);
  return view;
}

CUIWindowElement* CUITemplatesVisitor::CreateImageView(const std::string&, const CUIRect& rect,
                                                       CUIElementStyle* style) {
  auto* view = new CUIWindowImageView(rect, style);
  // Starts with the style's first image; CreateElement replaces it when the record names one of
  // its own.
  view->SetImage(0);
  return view;
}

CUIWindowElement* CUITemplatesVisitor::CreateFrame(const std::string&, const CUIRect& rect, CUIElementStyle* style) {
  return new CUIWindowFrame(rect, style);
}

// Builds one element and, by recursion, everything below it. The checks for parent, owner and
// style come before anything is allocated, so a failed record leaves nothing behind. Its children
// are then not built either, but the caller's loop goes on with the siblings.
CUIWindowElement* CUITemplatesVisitor::CreateElement(const CUIWindowTemplate& record,
                                                     const std::map<int32_t, std::string>& styleNames,
                                                     const std::map<int32_t, ResolvedImage>& images, CUIWindow* parent,
                                                     uint8_t baseLayer) {
  if (parent == nullptr) return nullptr;
  // The layout is resolved against the parent's rectangle, so the parent must already have its
  // final place; that is why children are built last.
  const CUIRect rect = record.layout.Resolve(parent->GetRect());
  auto styleName = styleNames.find(record.styleId);
  if (styleName == styleNames.end() || m_owner == nullptr) return nullptr;
  CUIElementStyle* style = m_owner->GetElementStyle(styleName->second);
  if (style == nullptr) return nullptr;  // a name the desktop never registered
  const std::u16string text = ui_element::LookUp(m_owner, record.textId, record.textTable);
  const std::u16string tip = ui_element::LookUp(m_owner, record.toolTipId, record.toolTipTable);
  const std::u16string altTip = ui_element::LookUp(m_owner, record.altToolTipId, record.altToolTipTable);

  CUIWindowElement* element = nullptr;
  CUIWindowButtonElement* button = nullptr;
  switch (record.kind) {
    case 0: element = CreateFrame(record.name, rect, style); break;
    case 2: element = CreateImageView(record.name, rect, style); break;
    case 3:
      // A button without a text id becomes an image button. The choice depends on the id, so an id
      // whose text is empty still gives a text button.
      button = record.textId == -1 ? CreateImageButton(record.name, rect, style, record.message)
                                   : CreateTextButton(record.name, rect, style, record.message, text);
      if (button != nullptr) {
        button->Parameter = record.parameter;
        button->SetToolTip(tip);
        button->SetAltToolTip(altTip);
      }
      element = button;
      break;
    default: element = CreateTextView(record.name, rect, style, text); break;
  }
  if (element == nullptr) return nullptr;

  if (record.imageId != -1) {
    auto image = images.find(record.imageId);
    // An id not in the map is passed over, and the element keeps the image it was created with.
    if (image != images.end()) element->SetImage(image->second.texture, image->second.source);
  }
  element->SetName(record.name);
  // The sum is capped before it is narrowed to a byte: 250 + 10 gives 255, where a plain cast
  // would wrap round to 4 and put the element at the back.
  element->SetLayer(static_cast<uint8_t>(std::min(record.layer + baseLayer, 255)));
  // Options are only switched on here, so whatever the element's constructor set remains.
  if (record.options & 0x1) element->SetOptionFlag(UIE_WRAP, true);
  if (record.options & 0x2) element->SetOptionFlag(UIE_CENTER_IMAGE, true);
  if (record.options & 0x4) element->SetOptionFlag(UIE_TOGGLE, true);
  // An alignment of 3 keeps the one taken from the style.
  if (record.alignment != 3) element->HorizontalAlignment = record.alignment;

  parent->AddChild(element);
  RegisterElement(record.name, element);
  if (button != nullptr) {
    // Runs after construction, so sounds named in the record override those copied from the style.
    // Slots out of range are dropped by SetSound.
    for (const auto& sound : record.sounds) button->SetSound(sound.first, sound.second);
    RegisterButton(record.name, button);
  }
  // The same base layer is handed down, not this element's layer, so a child's layer in its record
  // is not relative to its parent's.
  for (const auto& child : record.children) CreateElement(*child, styleNames, images, element, baseLayer);
  return element;
}
