/*
 * Keeps the short-lived signs shown above a character (floating numbers, bar, progress, marker,
 * icon and text) and draws them around one screen point. The Add, Set and Show calls only queue or
 * store state; Update advances the timers and decides what is visible, and
 * DrawPlayerFeedbackDisplay turns the result into images and text. Drawing changes the feedback in
 * one way, by wrapping newly set text, because that needs the font. The relation value decides
 * which signs are accepted and how they are coloured: progress and markers need 0, while 2 selects
 * the hostile kinds.
 */
#include "presentation/player_feedback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "code_shared/ui/desktop.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/element_style.h"
#include "code_shared/ui/font_output.h"
#include "code_shared/ui/templates.h"

namespace Game::KS {

namespace {

std::u16string& DefaultText() {
  static std::u16string text = u"<FILL ME>";
  return text;
}

constexpr uint8_t kImageBlend = 1;
constexpr float kRaise = 18.0f;

// Only alpha is clamped. The colour channels are cast as they are, so callers must keep them
// within 0 to 255.
CUIColor Rgba(int32_t r, int32_t g, int32_t b, int32_t a) {
  return CUIColor::FromArgb(static_cast<uint32_t>(std::clamp(a, 0, 255)), static_cast<uint32_t>(r),
                            static_cast<uint32_t>(g), static_cast<uint32_t>(b));
}

// One template image and where it goes.
struct Sprite {
  // Null when the templates have no image with that id. Width and Height read through it, so test
  // the sprite first.
  const CUITemplatesVisitor::ResolvedImage* image = nullptr;
  int32_t Width() const { return image->source.right - image->source.left; }
  int32_t Height() const { return image->source.bottom - image->source.top; }
  explicit operator bool() const { return image != nullptr; }
};

class CPainter {
 public:
  CPainter(CUIDisplay& display, const CUITemplates& templates) : m_display(display), m_templates(templates) {}

  Sprite Find(int32_t id) const { return Sprite{m_templates.FindImage(id)}; }

  // In its own size with its top-left corner at (left, top).
  void Draw(const Sprite& sprite, int32_t left, int32_t top, CUIColor color, uint8_t layer) {
    if (!sprite) return;
    DrawInto(sprite, CUIRect(left, top, left + sprite.Width(), top + sprite.Height()), sprite.image->source, color,
             layer);
  }
  // Source and destination are given separately so that a caller can draw a cropped bar or another
  // cell of a sheet from the same texture.
  void DrawInto(const Sprite& sprite, const CUIRect& destination, const CUIRect& source, CUIColor color,
                uint8_t layer) {
    if (!sprite) return;
    m_display.DrawImage(sprite.image->texture, destination, source, color, kImageBlend, layer, CUIPoint{});
  }

 private:
  CUIDisplay& m_display;
  const CUITemplates& m_templates;
};

// Works on a copy, so the style's own gradient keeps its full alpha for the next event.
CUIColorGradient Faded(CUIColorGradient gradient, float factor) {
  gradient.A.ScaleAlpha(factor);
  gradient.B.ScaleAlpha(factor);
  return gradient;
}

}  // namespace

// One text is shared by all feedbacks and read while drawing, so a change also shows on events
// already floating.
void SetFeedbackDefaultText(const std::u16string& text) { DefaultText() = text; }
const std::u16string& GetFeedbackDefaultText() { return DefaultText(); }

CPlayerFeedback::CPlayerFeedback(bool own, int32_t relation) : m_own(own ? 1 : 0), m_relation(relation) {
  // Room for six numbers at once; AddFloating grows the list when no entry is free.
  m_floating.resize(6);
}

void CPlayerFeedback::SetBarValue(float value) {
  // The comparison is with the last stored value, so slow changes are not lost: from 0.5, a call
  // with 0.5005 is ignored, but 0.5012 is then accepted.
  if (std::fabs(value - m_barValue) < 0.001f) return;
  m_barValue = value;
  // Only relation 2 brings the bar up on a change of value, and a bar that has just become empty
  // does not.
  if (m_relation == 2 && value > 0.0001f) m_barTimer = kBarSeconds;
}

// Events wait in line and only the front one advances in Update, so durations add up instead of
// overlapping.
void CPlayerFeedback::AddEvent(int32_t kind, float duration) {
  if (m_relation != 0) return;
  m_progress.push_back(ProgressEvent{kind, 0.0f, duration});
}

void CPlayerFeedback::AddFloating(int32_t kind, int32_t value, uint32_t flags) {
  auto free =
      std::find_if(m_floating.begin(), m_floating.end(), [](const FloatingEvent& e) { return e.kind == kFree; });
  // Inserting may move the list's storage, so the iterator is taken anew from insert.
  if (free == m_floating.end()) free = m_floating.insert(m_floating.end(), FloatingEvent{});
  *free = FloatingEvent{kind, value, m_nextOrder, 0.0f, flags};
  // m_firstHidden is the order number of the next event to reveal, and -1 means none was ever
  // added. The negative countdown lets the very first event appear at the next Update.
  if (m_firstHidden == -1) {
    m_firstHidden = m_nextOrder;
    m_revealCountdown = -1.0f;
  }
  ++m_nextOrder;
}

void CPlayerFeedback::AddDamage(int32_t value, uint32_t flags) {
  // The relation is turned into a kind here, once; drawing later picks the sign and colour from
  // that kind.
  AddFloating(m_relation == 2 ? kDamageHostile : kDamageFriendly, value, flags);
  m_barTimer = kBarSeconds;
}

void CPlayerFeedback::AddHealing(int32_t value, uint32_t flags) {
  AddFloating(m_relation == 2 ? kHealingHostile : kHealingFriendly, value, flags);
  m_barTimer = kBarSeconds;
}

void CPlayerFeedback::AddExperience(int32_t value) {
  if (m_own != 0) AddFloating(kExperience, value, 0);
}

// The value -1 is never printed, as drawing uses the shared text for this kind.
void CPlayerFeedback::AddDefaultText() { AddFloating(kDefaultText, -1, 0); }

// A new marker replaces the one showing and restarts the countdown.
void CPlayerFeedback::ShowStateMarker(int32_t marker) {
  if (m_relation != 0) return;
  m_stateMarker = marker;
  m_markerCountdown = kMarkerSeconds;
}

// Cuts the front event short and shows the failure marker. The kind must match the front event;
// one waiting further back is left alone. With elapsed set to the duration, the next Update with a
// positive step removes it. An event that simply runs out sets no marker.
void CPlayerFeedback::FinishEvent(int32_t kind) {
  if (m_relation != 0 || m_progress.empty() || m_progress.front().kind != kind) return;
  m_progress.front().elapsed = m_progress.front().duration;
  ShowStateMarker(kMarkerFailure);
}

void CPlayerFeedback::SetText(const std::u16string& text, float duration) {
  m_text = text;
  m_textTimer = duration;
  // Asks the next draw to wrap the text. The alpha is left alone, so replacing a visible text does
  // not restart its fade.
  m_textChanged = 1;
}

// Two steps drive this: clockStep runs the icon pulse and the text, timeStep everything else.
void CPlayerFeedback::Update(float timeStep, float clockStep) {
  m_clock += clockStep;
  if (!m_text.empty()) {
    m_textTimer -= clockStep;
    // Fades in within 0.2 s and out within about 0.33 s. The text is dropped once invisible, so
    // one whose time is already up before it has gained any alpha never shows.
    m_textAlpha += m_textTimer > 0.0f ? 5.0f * clockStep : -3.0f * clockStep;
    m_textAlpha = std::clamp(m_textAlpha, 0.0f, 1.0f);
    if (m_textAlpha < 0.0001f) m_text.clear();
  }

  // Counts down even when nothing waits, so after a quiet spell a new event is revealed at the
  // next Update without delay.
  m_revealCountdown -= timeStep;
  if (m_barTimer > 0.0f) m_barTimer -= timeStep;
  // The alpha chases the remaining seconds, not 1, so it can exceed 1 and is clamped when drawn.
  // During the last second it sinks with the timer: with 0.4 s left it is close to 0.4. The lower
  // limit in the second branch stops it at 0 when the timer ends slightly below zero.
  if (m_barAlpha < m_barTimer) {
    m_barAlpha = std::min(m_barAlpha + 3.0f * timeStep, m_barTimer);
  } else if (m_barAlpha > m_barTimer) {
    m_barAlpha = std::max(m_barAlpha - 3.0f * timeStep, std::min(m_barAlpha, 0.0f));
  }

  // Events appear one after another at least 0.65 s apart and float for
  // 3.5 s once shown.
  for (FloatingEvent& event : m_floating) {
    if (event.kind == kFree) continue;
    // Entries are reused, so their place in the list says nothing about their turn; the order
    // number does. Numbers below m_firstHidden are already showing and age.
    if (event.order < m_firstHidden) {
      event.age += timeStep;
      if (event.age > kFloatSeconds) event.kind = kFree;
    } else if (event.order == m_firstHidden && m_revealCountdown < 0.0f) {
      // Restarting the countdown here keeps the next event, which may come later in this same
      // loop, from being revealed in the same pass. The revealed event starts to age at the next
      // Update.
      m_revealCountdown = kRevealSpacing;
      ++m_firstHidden;
    }
  }

  if (!m_progress.empty()) {
    ProgressEvent& front = m_progress.front();
    // Only the front event runs. The one behind it starts counting at the Update after this one is
    // removed.
    front.elapsed += timeStep;
    if (front.elapsed > front.duration) m_progress.pop_front();
  }

  if (m_stateMarker != kMarkerNone) {
    m_markerCountdown -= timeStep;
    if (m_markerCountdown < 0.0f) m_stateMarker = kMarkerNone;
  }
}

// The point lies 18 units above the position along y; all signs are placed around its projection.
CMatVector3 CPlayerFeedback::GetAnchorPoint() const { return m_position + CMatVector3(0.0f, kRaise, 0.0f); }

// Returns false, with nothing drawn, when the anchor falls outside the screen or within its top 10
// pixels. Otherwise it draws what is active and returns true.
bool DrawPlayerFeedbackDisplay(CPlayerFeedback& feedback, CUIDesktop& desktop, const CUITemplates& templates,
                               const CDspView& view, bool showBars) {
  float fx = 0.0f;
  float fy = 0.0f;
  desktop.WorldToScreen(view, feedback.GetAnchorPoint(), fx, fy);
  const CUIRect& screen = desktop.GetRect();
  if (fy < 10.0f || fx < 0.0f || fy > static_cast<float>(screen.bottom) || fx > static_cast<float>(screen.right))
    return false;
  const auto x = static_cast<int32_t>(fx);
  const auto y = static_cast<int32_t>(fy);
  CUIDisplay& display = desktop.GetDisplay();
  display.SetDepthLayer(0);
  CUIElementStyle* style = desktop.GetElementStyle("PlayerFeedbackDisplay");
  // Without the style there is no font: numbers and text are skipped, but the images are still
  // drawn.
  CUIFontOutput* font = style != nullptr ? &style->GetFontOutput() : nullptr;
  if (font != nullptr) {
    font->LayerOffset = 5;
    font->SetFontSize(style->TextSize);
    font->LineHeight = style->LineSpacing;
    font->EffectMode = 2;
  }
  CPainter painter(display, templates);

  // The icon stands above the anchor.
  const int32_t iconKind = feedback.m_iconKind;
  if (iconKind >= 1 && iconKind <= 5) {
    static constexpr int32_t kIcons[5] = {381, 382, 430, 431, 429};
    const Sprite icon = painter.Find(kIcons[iconKind - 1]);
    if (icon) {
      // Swings between 0 and 80, about once every 1.57 s of the clock. For relation 1 the blue
      // channel thus moves between 180 and 206; otherwise red and green move between 140 and 220.
      const auto p = static_cast<int32_t>((std::sin(4.0f * feedback.m_clock) * 0.5f + 0.5f) * 80.0f);
      const CUIColor tint = feedback.m_relation == 1 ? Rgba(p / 3 + 50, p / 3 + 50, p / 3 + 180, 220)
                                                     : Rgba(p + 140, p + 140, p / 2 + 50, 220);
      painter.Draw(icon, x - icon.Width() / 2, y - icon.Height() - 4, tint, 0);
    }
  } else if (iconKind == 0 && feedback.m_iconIndex != -1) {
    const Sprite frame = painter.Find(434);
    if (frame) {
      const int32_t top = y - frame.Height() - 4;
      painter.Draw(frame, x - frame.Width() / 2, top, Rgba(128, 128, 128, 200), 0);
      if (CDspTexture* sheet = desktop.FindTexture("ui_icons_worldmap")) {
        // The second modulo brings negative indices into 0 to 25: -3 gives 23. Cells are 20 pixels
        // wide in one row, so cell 5 covers 100 to 120 across.
        const int32_t cell = ((feedback.m_iconIndex % 26) + 26) % 26;
        display.DrawImage(sheet, CUIRect(x - 10, top + 12, x + 10, top + 32),
                          CUIRect(cell * 20, 212, cell * 20 + 20, 232), Rgba(128, 128, 128, 255), kImageBlend, 0,
                          CUIPoint{});
      }
    }
  }

  // Floating numbers rise from 10 pixels above the anchor.
  for (const CPlayerFeedback::FloatingEvent& event : feedback.m_floating) {
    if (!feedback.IsRevealed(event)) continue;
    const int32_t row = CPlayerFeedback::FloatingRowTop(y, event.age);
    float fade = 1.0f;
    bool fading = false;
    // Half a second of fading at each end: an age of 0.25 gives a fade of 0.5 and an alpha of 127.
    // In between, the flag stays false and the gradients are used unscaled.
    if (event.age < 0.5f) {
      fade = 2.0f * event.age;
      fading = true;
    } else if (event.age > 3.0f) {
      fade = 2.0f * (CPlayerFeedback::kFloatSeconds - event.age);
      fading = true;
    }
    const int32_t alpha = fading ? static_cast<int32_t>(fade * 255.0f) : 255;
    char16_t sign = u'+';
    int32_t state = 2;
    const char16_t* suffix = u"";
    switch (event.kind) {
      case CPlayerFeedback::kDamageHostile:
        sign = u'-';
        state = 1;
        break;
      case CPlayerFeedback::kDamageFriendly:
        sign = u'-';
        state = 2;
        break;
      case CPlayerFeedback::kHealingHostile: state = 2; break;
      case CPlayerFeedback::kHealingFriendly: state = 4; break;
      case CPlayerFeedback::kDefaultText: state = feedback.m_relation == 2 ? 4 : 2; break;
      // Experience ends up here, as the remaining kind with a number.
      default:
        state = 0;
        suffix = u" XP";
        break;
    }
    if (font != nullptr) {
      font->Colors[0] = style->GetStateGradient(state);
      font->EffectColor = style->GetStateGradient(5);
      if (fading) {
        font->Colors[0] = Faded(font->Colors[0], fade);
        font->EffectColor = Faded(font->EffectColor, fade);
      }
      const CUIRect box(x - 40, row, x + 10, row + 20);
      if (event.kind == CPlayerFeedback::kDefaultText) {
        font->PrintAligned(GetFeedbackDefaultText(), box, 2, 1);
      } else {
        // Large enough for any 32-bit number with its sign. The leading sign comes from the kind,
        // so damage is stored as a positive amount: 12 prints as "- 12".
        char number[24];
        std::snprintf(number, sizeof(number), "%d", event.value);
        std::u16string line{sign, u' '};
        for (const char* c = number; *c != '\0'; ++c) line.push_back(static_cast<char16_t>(*c));
        line += suffix;
        font->PrintAligned(line, box, 1, 1);
      }
    }
    static constexpr std::pair<uint32_t, int32_t> kFlagImages[5] = {{1, 82}, {2, 84}, {8, 83}, {32, 85}, {64, 161}};
    // Marks start at the right edge of the number's box. The pen moves only after a mark is drawn,
    // so they close up: flags 9 puts image 82 at x + 10 and image 83 at x + 23.
    int32_t pen = x + 10;
    const Sprite healed = painter.Find(118);
    for (const auto& [bit, id] : kFlagImages) {
      const Sprite mark = painter.Find(id);
      if ((event.flags & bit) == 0 || !mark) continue;
      painter.Draw(mark, pen, row + 2, Rgba(255, 255, 255, alpha), 0);
      // Healing reuses the same marks and lays a second image over them on a higher layer.
      if (event.kind == CPlayerFeedback::kHealingHostile || event.kind == CPlayerFeedback::kHealingFriendly)
        painter.Draw(healed, pen, row + 2, Rgba(255, 255, 255, alpha), 2);
      pen += 13;
    }
  }

  // The bar, the progress frame and the state marker hang below the anchor.
  const Sprite barBack = painter.Find(116);
  const Sprite barFill = painter.Find(117);
  if ((feedback.m_barAlpha > 0.0f || showBars) && barBack && barFill) {
    // showBars forces full alpha whatever the timer says.
    const int32_t a = showBars ? 255 : static_cast<int32_t>(std::clamp(feedback.m_barAlpha, 0.0f, 1.0f) * 255.0f);
    const int32_t left = x - barFill.Width() / 2;
    painter.Draw(barBack, left, y, Rgba(128, 128, 128, a), 1);
    // The same width is cut from the source and the destination, so the fill is cropped, not
    // squeezed: 60 pixels at 0.25 draw the left 15. The value is expected to lie within 0 to 1.
    const auto width = static_cast<int32_t>(static_cast<float>(barFill.Width()) * feedback.m_barValue);
    const float value = feedback.m_barValue;
    // The limits belong to the higher band: exactly 0.25 is already amber and exactly 0.5 green.
    const CUIColor color = value < 0.25f  ? Rgba(128, 40, 40, a)
                           : value < 0.5f ? Rgba(128, 90, 40, a)
                                          : Rgba(40, 128, 40, a);
    const CUIRect& source = barFill.image->source;
    painter.DrawInto(barFill, CUIRect(left, y, left + width, y + barFill.Height()),
                     CUIRect(source.left, source.top, source.left + width, source.bottom), color, 2);
  }

  // Looked up outside the progress block because the state marker below uses the same frame.
  const Sprite frame = painter.Find(120);
  if (!feedback.m_progress.empty()) {
    const Sprite sheet = painter.Find(119);
    if (sheet && frame) {
      const CPlayerFeedback::ProgressEvent& event = feedback.m_progress.front();
      // A duration of zero counts as complete, which also avoids the division.
      const float fraction = event.duration > 0.0f ? event.elapsed / event.duration : 1.0f;
      const float a = event.elapsed < 0.5f ? 2.0f * event.elapsed : 1.0f;
      // Brightness swings between 0.7 and 1 while the action runs.
      const float q = (std::sin(2.0f * event.elapsed) * 0.5f + 0.5f) * 0.3f + 0.7f;
      const int32_t w = sheet.Width();
      const int32_t h = sheet.Height();
      const CUIRect rect(x - w / 2, y, x - w / 2 + w, y + h);
      painter.DrawInto(frame, rect, frame.image->source, Rgba(128, 128, 128, static_cast<int32_t>(a * 255.0f)), 3);
      // The sheet has 32 cells in rows of 8; the end of the action shows
      // the last one rather than a cell below the sheet.
      const int32_t cell = std::clamp(static_cast<int32_t>(std::floor(fraction * 32.0f)), 0, 31);
      // The template image covers just the first cell, and the others are reached by shifting it.
      // At a fraction of 0.4 the cell is 12, so the shift is four widths across and one height
      // down.
      const CUIRect& first = sheet.image->source;
      const int32_t dx = (cell % 8) * w;
      const int32_t dy = (cell / 8) * h;
      const int32_t pulsed = static_cast<int32_t>(q * a * 255.0f);
      painter.DrawInto(sheet, rect, CUIRect(first.left + dx, first.top + dy, first.right + dx, first.bottom + dy),
                       Rgba(50, 128, 50, pulsed), 3);
      static constexpr int32_t kKindIcons[8] = {123, 433, 124, 125, 126, 177, 178, 179};
      // A kind outside the table still gets its frame and sheet, only no icon.
      if (event.kind >= 0 && event.kind < 8) {
        const Sprite icon = painter.Find(kKindIcons[event.kind]);
        if (icon) painter.DrawInto(icon, rect, icon.image->source, Rgba(128, 128, 128, pulsed), 3);
      }
    }
  }

  if (feedback.m_stateMarker != CPlayerFeedback::kMarkerNone) {
    // Any marker other than success is drawn as a failure.
    const bool success = feedback.m_stateMarker == CPlayerFeedback::kMarkerSuccess;
    const Sprite marker = painter.Find(success ? 121 : 122);
    if (marker) {
      const float countdown = feedback.m_markerCountdown;
      // Fades over the last half second: 0.25 s left gives an alpha of 127.
      const int32_t a = countdown < 0.5f ? static_cast<int32_t>(2.0f * countdown * 255.0f) : 255;
      const int32_t left = x - marker.Width() / 2;
      // While an action is in progress its block has already drawn the frame, so drawing it again
      // would double it.
      if (feedback.m_progress.empty() && frame)
        painter.DrawInto(frame, CUIRect(left, y, left + marker.Width(), y + marker.Height()), frame.image->source,
                         Rgba(128, 128, 128, a), 3);
      painter.Draw(marker, left, y, success ? Rgba(70, 140, 70, a) : Rgba(140, 70, 70, a), 3);
    }
  }

  // The text sits in the 40 pixels that end 10 pixels above the anchor.
  if (!feedback.m_text.empty() && feedback.m_textAlpha > 0.0f && font != nullptr) {
    CUIColorGradient text(style->GetStateGradient(1).A);
    CUIColorGradient effect(style->GetStateGradient(5).A);
    font->Colors[0] = Faded(text, feedback.m_textAlpha);
    font->EffectColor = Faded(effect, feedback.m_textAlpha);
    // Wrapped once per SetText, after the font size was set above, since the line breaks depend on
    // it. The result replaces the text, and 200 matches the width of the box below.
    if (feedback.m_textChanged != 0) {
      std::u16string wrapped;
      font->WrapText(200, feedback.m_text, wrapped);
      feedback.m_text = wrapped;
      feedback.m_textChanged = 0;
    }
    font->PrintAligned(feedback.m_text, CUIRect(x - 100, y - 50, x + 100, y - 10), 2, 2);
  }
  return true;
}

// Takes its own set of kinds, not those stored in the floating events. The second number carries
// the flags for damage and healing and is ignored otherwise; unknown kinds do nothing.
void CPlayerFeedbackDisplay::AddFloatingEvent(int32_t kind, int32_t first, int32_t second) {
  switch (kind) {
    case kFloatDamage: m_feedback.AddDamage(first, static_cast<uint32_t>(second)); break;
    case kFloatHealing: m_feedback.AddHealing(first, static_cast<uint32_t>(second)); break;
    case kFloatExperience: m_feedback.AddExperience(first); break;
    case kFloatDefaultText: m_feedback.AddDefaultText(); break;
    default: break;
  }
}

}  // namespace Game::KS
