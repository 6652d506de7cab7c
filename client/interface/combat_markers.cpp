/*
 * Shows arrows at the edge of the view for characters who are near enough but off the screen.
 * Update filters the presentation's records, gives each one that passes the next slot of a fixed
 * pool, and hides the slots left over. SetMarker copies position, colour, tooltip and icon into
 * the slot, so Draw needs no record. Draw doesn't count time down either, so Update has to keep
 * running for arrows to follow characters and for event icons to fade.
 */
#include "client/interface/combat_markers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "client/interface/combat_hud_events.h"
#include "client/interface/combat_hud_presentation.h"
#include "client/interface/desktop.h"
#include "client/interface/wide_format.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/element_style.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_interfaces.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_squad.h"

namespace combat_markers {

// Categories of the characters file of people with offers.
constexpr int32_t kOfferCategories[2] = {1, 5};
constexpr uint32_t kFlagMilitiaOffer = 0x200;
constexpr uint32_t kFlagRecruitable = 0x100;
constexpr int32_t kQuestOpenIcon = 382;
constexpr int32_t kQuestAvailableIcon = 381;
constexpr int32_t kMilitiaIcon = 429;
constexpr int32_t kRecruitIcon = 430;
constexpr int32_t kTradeIcon = 431;
// Quest states other than these two have no icon, and ChooseIcon then looks for another offer.
constexpr int32_t kQuestOpen = 0;
constexpr int32_t kQuestAvailable = 3;

// Tooltips of the help table and template gradients by side.
constexpr int32_t kOwnTip = 309;
constexpr int32_t kNeutralTip = 310;
constexpr int32_t kEnemyTip = 308;
constexpr int32_t kOtherTip = 311;

// Returns a default gradient when the desktop has no templates, so callers need no null test.
CUIColorGradient Gradient(const Client::Interface::CDesktop* desktop, int32_t id) {
  const CUITemplates* templates = desktop->GetTemplates();
  return templates != nullptr ? templates->GetColorGradient(id) : CUIColorGradient();
}

}  // namespace combat_markers

namespace cm = combat_markers;

namespace Client::Interface {

// --- one marker ----------------------------------------------------------------------------

CCombatMarkerItemWindow::CCombatMarkerItemWindow(CDesktop* desktop, int32_t index)
    : CUIWindowButtonElement(CUIRect(0, 0, kSize, kSize), desktop->GetElementStyle(kStyle), kMessage, 0),
      m_desktop(desktop) {
  // The slot number travels with the marker's message and is the index that GetMarker expects.
  Parameter = index;
}

// Fills the marker for one character, overwriting everything an earlier user of the slot left. An
// offer icon passed in takes precedence over the event icon.
void CCombatMarkerItemWindow::SetMarker(const CCombatHUDRecord& record, const Logic::KS::CWorldCharacter& character,
                                        bool selected, int32_t icon) {
  m_icon = icon;
  m_iconTime = icon == -1 ? -1.0f : kPermanent;
  m_position = record.GetWorldPosition();
  m_characterId = record.GetCharacterId();
  m_selected = selected;
  const int32_t side = character.GetSide();
  if (side == 0) {
    SetToolTip(
        FormatWide(m_desktop->GetText(CDesktop::kHelpTexts, cm::kOwnTip), {character.GetCharacterNameWide()}, 256));
    // Selection changes the colour only for side 0 and for sides 2 and 3; the other sides have one
    // gradient each.
    m_gradient = cm::Gradient(m_desktop, selected ? 16 : 17);
  } else if (side == 1) {
    SetToolTip(m_desktop->GetText(CDesktop::kHelpTexts, cm::kNeutralTip));
    m_gradient = cm::Gradient(m_desktop, 20);
  } else if (side == 2 || side == 3) {
    SetToolTip(m_desktop->GetText(CDesktop::kHelpTexts, cm::kEnemyTip));
    m_gradient = cm::Gradient(m_desktop, selected ? 19 : 18);
  } else {
    SetToolTip(m_desktop->GetText(CDesktop::kHelpTexts, cm::kOtherTip));
    m_gradient = cm::Gradient(m_desktop, 34);
  }
  // Reached with no offer icon only, so a recent event never covers a quest or trade sign. An
  // event without a log line gives kind -1 and thus no icon.
  if (icon == -1 && record.GetLatestEventKind() != CCombatHUDRecord::kNoEvent) {
    const int32_t kind = EventLogKindOfEvent(record.GetLatestEventKind());
    m_icon = kind != -1 ? EventLogImage(kind) : -1;
    // The time left, not the time passed. It turns negative once the event is older than
    // kEventSeconds, and Draw then skips the icon.
    m_iconTime = kEventSeconds - record.GetTimeSinceLatestEvent();
  }
}

// Draws the turned arrow and, above it, the upright icon. The icon is centred on the same shifted
// rectangle, so both move together when hovered or pressed.
void CCombatMarkerItemWindow::Draw(CUIDisplay& display) {
  if (m_style == nullptr) return;
  const bool disabled = HasFlag(UIW_DISABLED);
  const bool pressed = HasFlag(UIW_PRESSED);
  const bool hovered = HasFlag(UIW_HOVERED);
  CUIColorGradient color = disabled ? m_style->GetStateGradient(11) : m_gradient;
  CUIRect rect = m_rect;
  if (pressed || hovered) {
    color.ScaleBrightness(kHighlight);
    const int32_t dx = pressed ? m_style->PressedOffsetX : m_style->HoverOffsetX;
    const int32_t dy = pressed ? m_style->PressedOffsetY : m_style->HoverOffsetY;
    rect = CUIRect(rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy);
  }
  // Lifts a hovered or pressed marker one layer, so that it stands out from neighbours it
  // overlaps.
  const auto layer = static_cast<uint8_t>(m_layer + (pressed || hovered ? 1 : 0));
  CUIRect source;
  // Hovering takes the choice of image before disabled does, though a disabled marker keeps its
  // disabled gradient.
  if (CDspTexture* arrow = m_style->GetImage(hovered ? 3 : (disabled ? 1 : 0), source)) {
    const int32_t x = (rect.left + rect.right - source.Width()) / 2;
    const int32_t y = (rect.top + rect.bottom - source.Height()) / 2;
    display.DrawImageRotated(arrow, CUIRect(x, y, x + source.Width(), y + source.Height()), source, color, m_angle, 1,
                             layer, CUIPoint{});
  }
  if (m_icon == -1 || m_iconTime <= 0.0f) return;
  const CUITemplates* templates = m_desktop->GetTemplates();
  const auto* image = templates != nullptr ? templates->FindImage(m_icon) : nullptr;
  if (image == nullptr) return;
  CUIColorGradient tint(CUIColor(0xFFFFFFFFu));
  if (m_iconTime < kFadeSeconds) {
    // Fades the icon out at the end of its time: with 0.25 seconds left the alpha is scaled by
    // 0.5. The factor 2 fits a fade of half a second, so kFadeSeconds and this factor have to
    // change together.
    tint.A.ScaleAlpha(2.0f * m_iconTime);
    tint.B.ScaleAlpha(2.0f * m_iconTime);
  }
  const int32_t x = (rect.left + rect.right - image->source.Width()) / 2;
  const int32_t y = (rect.top + rect.bottom - image->source.Height()) / 2;
  display.DrawImageGradient(image->texture, CUIRect(x, y, x + image->source.Width(), y + image->source.Height()),
                            image->source, tint, 1, static_cast<uint8_t>(layer + 1), CUIPoint{});
}

// --- the markers ---------------------------------------------------------------------------

CCombatMarkerWindow::CCombatMarkerWindow(CDesktop* desktop, const CUIRect& rect)
    : CUIWindow(rect, UIW_TRANSPARENT), m_desktop(desktop) {
  // The markers are made once and reused by slot, hidden until Update needs them.
  for (int32_t i = 0; i < kMarkers; ++i) {
    auto* marker = new CCombatMarkerItemWindow(desktop, i);
    marker->SetLayer(kLayer);
    marker->SetVisible(false);
    m_markers[static_cast<size_t>(i)] = marker;
    AddChild(marker);
  }
}

CCombatMarkerItemWindow* CCombatMarkerWindow::GetMarker(int32_t index) const {
  return index >= 0 && index < kMarkers ? m_markers[static_cast<size_t>(index)] : nullptr;
}

int32_t CCombatMarkerWindow::CountShown() const {
  return static_cast<int32_t>(
      std::count_if(m_markers.begin(), m_markers.end(), [](const CUIWindow* m) { return m->IsVisible(); }));
}

// Decides both whether a character may have a marker and which offer icon it carries. Someone
// outside the offer categories gets true with icon -1, leaving room for an event icon; someone
// inside them gets false when there is nothing to offer.
bool CCombatMarkerWindow::ChooseIcon(const Logic::KS::CWorldCharacter& character, const Logic::KS::CWorld* world,
                                     int32_t& icon) {
  icon = -1;
  const Logic::KS::CCharacterDefinition& description = character.GetDefinition();
  if (std::find(std::begin(cm::kOfferCategories), std::end(cm::kOfferCategories), description.side) ==
      std::end(cm::kOfferCategories))
    return true;
  if (world != nullptr) {
    if (const Logic::KS::CQuestState* quest = world->GetQuests().FindQuestForCharacter(description.name)) {
      if (quest->state == cm::kQuestOpen) icon = cm::kQuestOpenIcon;
      else if (quest->state == cm::kQuestAvailable) icon = cm::kQuestAvailableIcon;
      // Returns only when the quest gave an icon; a quest in another state falls through to the
      // offers below, where militia comes before recruiting and recruiting before trade.
      if (icon != -1) return true;
    }
  }
  if ((character.GetFlags() & cm::kFlagMilitiaOffer) != 0) icon = cm::kMilitiaIcon;
  else if ((character.GetFlags() & cm::kFlagRecruitable) != 0) icon = cm::kRecruitIcon;
  else if (!description.traderGoods.empty()) icon = cm::kTradeIcon;
  return icon != -1;
}

void CCombatMarkerWindow::Update(const CCombatMarkerSources& sources) {
  const CUIRect& r = m_rect;
  const float innerLeft = static_cast<float>(r.left + kInset);
  const float innerTop = static_cast<float>(r.top + kInset);
  const float innerRight = static_cast<float>(r.right - kInset);
  const float innerBottom = static_cast<float>(r.bottom - kInset);
  const float centreX = (innerLeft + innerRight) * 0.5f;
  const float centreY = (innerTop + innerBottom) * 0.5f;
  // Decides who counts as on screen. It is separate from the inner rectangle, which decides where
  // the arrows sit.
  const CUIRect visible(r.left - kVisibleMargin, r.top - kVisibleMargin, r.right + kVisibleMargin,
                        r.bottom + kVisibleMargin);
  // Height is dropped here and in the distance below, so range is measured on the ground: a
  // character 3 across and 4 along is 5 away, whatever its floor.
  const CMatVector3 focus(sources.focus.x, 0.0f, sources.focus.z);

  std::vector<CCombatHUDRecord*> records;
  if (sources.presentation != nullptr && sources.combat != nullptr) sources.presentation->CollectPlayers(records);
  int32_t used = 0;
  for (CCombatHUDRecord* record : records) {
    // Slots go out in the order of the records, not by distance, so with more candidates than
    // markers the later records get none.
    if (used >= kMarkers) break;
    const uint32_t flags = record->GetDisplayFlags();
    if ((flags & CCombatHUDRecord::kShown) == 0 || (flags & CCombatHUDRecord::kNoMarker) != 0) continue;
    const Logic::KS::CPlayer* player = sources.combat->GetPlayerById(record->GetCharacterId());
    if (player == nullptr) continue;
    int32_t icon = -1;
    // Rejected characters use up no slot, because used grows only when a marker is really taken
    // below.
    if (!ChooseIcon(player->GetWorldCharacter(), sources.world, icon)) continue;
    const CMatVector3 position = record->GetWorldPosition();
    const float distance = CMatVector3(focus.x - position.x, 0.0f, focus.z - position.z).Length();
    if (distance >= kRange) continue;
    CUIPoint screen;
    m_desktop->WorldToScreen(screen, position);
    if (visible.Contains(screen.x, screen.y)) continue;
    // Along the line from the centre to the character, held inside the
    // inner rectangle.
    const float dx = static_cast<float>(screen.x) - centreX;
    const float dy = static_cast<float>(screen.y) - centreY;
    // The share of the way from centre to character that still fits; the smallest limit wins. With
    // 300 to the right edge and 200 to the lower one, an offset of (600, 100) gives limits 0.5 and
    // 2, so t is 0.5 and the arrow sits at (300, 50) from the centre. A zero offset is skipped,
    // which avoids a division by zero.
    float t = 1.0f;
    if (dx > 0.0f) t = std::min(t, (innerRight - centreX) / dx);
    if (dx < 0.0f) t = std::min(t, (innerLeft - centreX) / dx);
    if (dy > 0.0f) t = std::min(t, (innerBottom - centreY) / dy);
    if (dy < 0.0f) t = std::min(t, (innerTop - centreY) / dy);
    const auto x = static_cast<int32_t>(centreX + t * dx);
    const auto y = static_cast<int32_t>(centreY + t * dy);
    CCombatMarkerItemWindow* marker = m_markers[static_cast<size_t>(used++)];
    // Screen y grows downward, so the vertical difference is reversed: right of the centre gives
    // angle 0 and straight above gives a quarter turn.
    marker->SetAngle(std::atan2(centreY - static_cast<float>(y), static_cast<float>(x) - centreX));
    marker->SetRect(CUIRect(x - CCombatMarkerItemWindow::kSize / 2, y - CCombatMarkerItemWindow::kSize / 2,
                            x + CCombatMarkerItemWindow::kSize / 2, y + CCombatMarkerItemWindow::kSize / 2));
    const bool selected =
        sources.squad != nullptr && sources.squad->GetSelection().ContainsCharacterId(record->GetCharacterId());
    marker->SetMarker(*record, player->GetWorldCharacter(), selected, icon);
    // Distance is below kRange here, so the alpha stays above 0 and reaches 1 at the focus; half
    // the range gives 0.5.
    marker->SetAlpha(1.0f - distance / kRange, true);
    if (!marker->IsVisible()) marker->SetVisible(true);
  }
  // Hides the slots that an earlier Update filled and this one didn't. With no presentation or
  // combat the record list is empty, so all markers go.
  for (int32_t i = used; i < kMarkers; ++i) {
    if (m_markers[static_cast<size_t>(i)]->IsVisible()) m_markers[static_cast<size_t>(i)]->SetVisible(false);
  }
}

}  // namespace Client::Interface
