/*
 * Shows each squad member's plan as a row of command icons and lets the player link two members'
 * commands by dragging one icon onto another. The six-line window updates its rows every frame,
 * but a row rebuilds its icons only when the queue or the squad changed. A rebuild gives each
 * visible icon a picture and gives its drag container the character id and command sequence
 * number, the key by which links are stored and found again. Dropping changes the shared command
 * groups, which the rows read back to set bands and linked icons. Layout comes last, because a
 * group's column depends on the linked icons of all its rows.
 */
#include "client/interface/command_line.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "client/interface/desktop.h"
#include "client/interface/wide_format.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/element_style.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/command_groups.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_command.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/player_squad.h"
#include "rules/tactical/tactical_player.h"

namespace command_line {

using Logic::KS::CPlayerCommand;
namespace Kind = Logic::KS::CommandKind;

// The terminator is recognised by this value in the column field, not by its kind of -1, so no
// real record may use it as a column.
constexpr uint16_t kEndOfTable = 0xFFFF;
constexpr int32_t kCellPitch = 48;
constexpr int32_t kCellInset = 8;
constexpr int32_t kCellSize = 32;
constexpr int32_t kCancelTop = 5;
constexpr int32_t kIconTop = 2;
constexpr int32_t kMarkerWidth = 35;
constexpr const char* kIconStyle = "ButtonCombatActionIcon";
constexpr const char* kMarkerStyle = "Small";

// The icon of each command kind that has one whatever its parameters.
struct CIconRecord {
  int32_t kind;
  uint16_t column;
  uint16_t row;
  int32_t toolTip;
};
// Kinds whose picture depends on a parameter are missing here because GetCommandIcon handles them
// before searching. New records go before the last one, which ends the search.
constexpr CIconRecord kIconTable[] = {
    {Kind::kChangeArmament, 4, 6, 33}, {Kind::kChangeOutfit, 5, 6, 34},    {Kind::kGoto, 0, 0, 35},
    {Kind::kHeal, 3, 3, 28},           {Kind::kRepair, 5, 3, 54},          {Kind::kDisarm, 7, 3, 29},
    {Kind::kRotateTo, 0, 2, 37},       {Kind::kAttack, 1, 5, 38},          {Kind::kAttackPlayer, 1, 5, 39},
    {Kind::kAttackRepeated, 1, 5, 40}, {Kind::kReload, 0, 6, 41},          {Kind::kThrowGrenade, 2, 5, 42},
    {Kind::kMeleeAttack, 1, 4, 43},    {Kind::kPlantExplosives, 4, 4, 45}, {Kind::kTriggerRemote, 5, 4, 46},
    {Kind::kPlantMine, 3, 4, 47},      {-1, kEndOfTable, 0, -1},
};

// The icons lie on a 48 pixel grid, each 32 pixels wide with an 8 pixel border. Column 5, row 3
// gives left 5 * 48 + 8 = 248 and top 152, so the rectangle runs to 280 and 184.
CUIRect Cell(int32_t column, int32_t row) {
  return CUIRect(kCellPitch * column + kCellInset, kCellPitch * row + kCellInset,
                 kCellPitch * column + kCellInset + kCellSize, kCellPitch * row + kCellInset + kCellSize);
}

// Both colours of the gradient with their alpha halved.
CUIColorGradient HalfAlpha(CUIColorGradient gradient) {
  gradient.A.ScaleAlpha(0.5f);
  gradient.B.ScaleAlpha(0.5f);
  return gradient;
}

// The pulse of a dragged or pulsing icon at the time t: between opaque black
// and opaque grey, then the colour drawn toward it.
CUIColor Pulse(CUIColor color, float t) {
  // Moves the sine from -1..1 to 0..1 before scaling, so the result fits a byte for scales up to
  // 255. At t = 0 a scale of 255 gives floor(127.5) = 127.
  const auto weight = [](float speed, float t, float scale) {
    return static_cast<uint8_t>(std::floor((std::sin(speed * t) * 0.5f + 0.5f) * scale));
  };
  // Two waves of different speed are combined: the faster one moves between black and grey, the
  // slower one sets how far the icon's own colour is drawn toward that. The second weight stops at
  // 100, well short of a byte's 255.
  const CUIColor pulse =
      CUIColor(0xFF000000u)
          .Lerp(CUIColor(Client::Interface::CPlayerCommandLineDragDropItem::kPulseGrey), weight(6.25f, t, 255.0f));
  return color.Lerp(pulse, weight(4.5f, t, 100.0f));
}

}  // namespace command_line

namespace cl = command_line;

namespace Client::Interface {

// Kinds with a parameter-dependent picture are resolved in the switch, the others by a linear
// search of the table. An unlisted kind gets cell (0, 0), the same picture as kGoto, but without a
// tooltip.
CCommandIcon GetCommandIcon(const Logic::KS::CPlayerCommand& command) {
  namespace Kind = Logic::KS::CommandKind;
  const int32_t kind = command.GetKind();
  switch (kind) {
    case Kind::kTakeStance: {
      // Both arrays are indexed by the stance parameter: stance 0 gives column 5 with text 27,
      // stance 3 gives column 3 with text 24.
      static constexpr int32_t kColumns[4] = {5, 4, 2, 3};
      static constexpr int32_t kTips[4] = {27, 26, 25, 24};
      const int32_t stance = command.GetIntParam(0);
      // Must come before the array accesses, since the parameter is used as an index unchecked
      // after this.
      if (stance < 0 || stance > 3) return {cl::Cell(0, 0), 32};
      return {cl::Cell(kColumns[stance], 0), kTips[stance]};
    }
    case Kind::kHandleDoor:
      switch (command.GetIntParam(1)) {
        case 0:
        case 1: return {cl::Cell(0, 3), 48};
        case 2: return {cl::Cell(1, 3), 49};
        case 3: return {cl::Cell(6, 4), 50};
        case 4: return {cl::Cell(5, 4), 51};
        default: return {cl::Cell(0, 0), 48};
      }
    case Kind::kSetFireMode: {
      // Modes 0 to 2 take columns 1 to 3 of row 6. Any other value falls back to column 0, the
      // cell that kReload also uses.
      const int32_t mode = command.GetIntParam(0);
      return {cl::Cell(mode >= 0 && mode <= 2 ? mode + 1 : 0, 6), -1};
    }
    default:
      for (const cl::CIconRecord* record = cl::kIconTable; record->column != cl::kEndOfTable; ++record) {
        if (record->kind == kind) return {cl::Cell(record->column, record->row), record->toolTip};
      }
      return {cl::Cell(0, 0), -1};
  }
}

// --- one icon ------------------------------------------------------------------------------

CPlayerCommandLineElement::CPlayerCommandLineElement(CDesktop* desktop, const CUIRect& rect, CUIElementStyle* style,
                                                     int32_t message, int32_t index)
    : CUIWindowButtonElement(rect, style, message, 0), m_desktop(desktop),
      m_icons(desktop->FindTexture(kCommandIconTexture)), m_cell(cl::Cell(0, 0)), m_index(index) {}

// Icons are reused for different commands, so a command without a tooltip has to clear the old
// text with an empty string. The repeat count restarts at 1, which is why AddRepeat may only
// follow this call.
void CPlayerCommandLineElement::SetCommand(const Logic::KS::CPlayerCommand& command) {
  const CCommandIcon icon = GetCommandIcon(command);
  m_cell = icon.cell;
  SetToolTip(icon.toolTip != -1 ? m_desktop->GetText(CDesktop::kHelpTexts, icon.toolTip) : std::u16string());
  m_repeat = 1;
}

bool CPlayerCommandLineElement::OnMouse(CUIControls& input, float timeStep) {
  m_time += timeStep;
  return CUIWindowButtonElement::OnMouse(input, timeStep);
}

// Draws from back to front: hover frame on the icon's layer, group band one above it, command
// picture two above it, then the repeat count. A disabled icon skips frame, band and drag tint.
void CPlayerCommandLineElement::Draw(CUIDisplay& display) {
  const CUITemplates* templates = m_desktop->GetTemplates();
  const bool disabled = HasFlag(UIW_DISABLED);
  // This colour stays in use for a disabled icon, and also for an enabled one when there are no
  // templates to supply a gradient.
  CUIColorGradient color{CUIColor(kDisabledColor)};
  if (!disabled && templates != nullptr)
    color = templates->GetColorGradient(m_lineSelected ? kSelectedGradient : kOtherGradient);
  if (m_dragged && !disabled) {
    // Looping over pointers changes both ends of the gradient in place. SetAlpha has to follow
    // Lerp, because blending toward zero would otherwise also affect the final alpha.
    for (CUIColor* c : {&color.A, &color.B}) {
      *c = c->Lerp(CUIColor(0u), kDraggedWeight);
      c->SetAlpha(kDraggedAlpha);
    }
  }
  if (!disabled && HasFlag(UIW_HOVERED) && templates != nullptr) {
    if (const auto* frame = templates->FindImage(kHoverImage))
      display.DrawImageGradient(frame->texture, m_rect, frame->source, color, 1, m_layer, CUIPoint{});
  }
  if (!disabled && m_band) {
    // The icon is 32 pixels high and starts 2 below the line's top, so 2 more on each side fill
    // the full 36 pixel line. Bands on neighbouring lines therefore meet without a gap.
    const CUIRect band(m_rect.left, m_rect.top - 2, m_rect.right, m_rect.bottom + 2);
    display.DrawImageGradient(nullptr, band, CUIRect(0, 0, 1, 1), m_bandGradient, 1, static_cast<uint8_t>(m_layer + 1),
                              CUIPoint{});
  }
  if (m_icons != nullptr) {
    const int32_t x = (m_rect.left + m_rect.right - m_cell.Width()) / 2;
    const int32_t y = (m_rect.top + m_rect.bottom - m_cell.Height()) / 2;
    display.DrawImageGradient(m_icons, CUIRect(x, y, x + m_cell.Width(), y + m_cell.Height()), m_cell, color, 1,
                              static_cast<uint8_t>(m_layer + 2), CUIPoint{});
  }
  // A single command shows no number; the count appears from the second merged attack on.
  if (m_repeat >= 2 && m_style != nullptr) {
    PrepareFontOutput(static_cast<uint8_t>(3), m_style->GetStateGradient(1));
    m_style->GetFontOutput().PrintAligned(FormatWide(u"%d", {m_repeat}, 16), m_rect, 2, 1);
  }
}

// --- dragging ------------------------------------------------------------------------------

CPlayerCommandLineDragDropItem::CPlayerCommandLineDragDropItem(CDesktop* desktop)
    : CUIDragDropItem(kCommandDragKind), m_desktop(desktop), m_icons(desktop->FindTexture(kCommandIconTexture)) {}

CUIColor CPlayerCommandLineDragDropItem::GetColor() const {
  const CUIColor own = Accepted != 0 ? CUIColor(0xFFFFFFFFu) : CUIColor(kRefusedColor);
  return cl::Pulse(own, DragTime);
}

// X and Y mark the centre of the picture: with a 32 pixel cell and X = 100 it spans 84 to 116.
void CPlayerCommandLineDragDropItem::Draw(CUIDisplay& display) {
  if (m_icons == nullptr) return;
  const int32_t x = X - cell.Width() / 2;
  const int32_t y = Y - cell.Height() / 2;
  display.DrawImage(m_icons, CUIRect(x, y, x + cell.Width(), y + cell.Height()), cell, GetColor(), 1, 0, CUIPoint{});
}

CPlayerCommandLineDragDropContainer::CPlayerCommandLineDragDropContainer(CDesktop* desktop,
                                                                         CPlayerCommandLineElement* icon,
                                                                         CPlayerCommandLine* line)
    : CUIDragDropContainer(kCommandDragKind, true, true), m_desktop(desktop), m_icon(icon), m_line(line) {}

// The running command's icon is disabled: it neither starts a drag nor takes
// a drop, so a command already under way is never linked.
bool CPlayerCommandLineDragDropContainer::CanAccept(CUIDragDropItem&) {
  return HoldsCommand() && !m_icon->HasFlag(UIW_DISABLED);
}

bool CPlayerCommandLineDragDropContainer::CanStartDrag() { return HoldsCommand() && !m_icon->HasFlag(UIW_DISABLED); }

CUIDragDropItem* CPlayerCommandLineDragDropContainer::CreateDragItem() {
  return new CPlayerCommandLineDragDropItem(m_desktop);
}

// Fills the item that CreateDragItem made empty, and refuses an item of another type or an icon
// without a command. The dragged look set here is removed by OnDragEnd or OnDropped.
bool CPlayerCommandLineDragDropContainer::StartDrag(CUIDragDropItem& item) {
  auto* dragged = dynamic_cast<CPlayerCommandLineDragDropItem*>(&item);
  if (dragged == nullptr || !HoldsCommand()) return false;
  dragged->characterId = m_characterId;
  dragged->commandKey = m_key;
  dragged->cell = m_icon->GetCell();
  m_icon->SetDragged(true);
  return true;
}

// Works from the two containers, not from the dragged item's copies. Both are checked for a
// command again, because a row's Update during the drag may have reset them to -1. Without command
// groups the drop does nothing and sends no message.
void CPlayerCommandLineDragDropContainer::Drop(CUIDragDropItem&, CUIDragDropContainer& source) {
  auto* from = dynamic_cast<CPlayerCommandLineDragDropContainer*>(&source);
  Logic::KS::CCommandGroups* groups = m_line->GetCommandGroups();
  if (from == nullptr || groups == nullptr || !from->HoldsCommand() || !HoldsCommand()) return;
  // Two icons of one character can't be linked, so this drop, including one onto the very same
  // icon, is the gesture for leaving a group.
  if (from->m_characterId == m_characterId) groups->Remove(m_characterId);
  else groups->Link(m_characterId, m_key, from->m_characterId, from->m_key);
  // Sent after the groups have changed, so a handler already sees the new links.
  m_line->OnMessage(0, kDropMessage, 0);
}

void CPlayerCommandLineDragDropContainer::OnDragEnd() { m_icon->SetDragged(false); }
void CPlayerCommandLineDragDropContainer::OnDropped() { m_icon->SetDragged(false); }

// --- one line ------------------------------------------------------------------------------

CPlayerCommandLine::CPlayerCommandLine(CDesktop* desktop, const CUIRect& rect, int32_t row, uint8_t depth)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 3, kNames), m_desktop(desktop), m_row(row) {
  if (const CUITemplates* templates = desktop->GetTemplates()) templates->Apply(kTemplate, *this, this, depth);
  CUIElementStyle* iconStyle = desktop->GetElementStyle(cl::kIconStyle);
  for (int32_t k = 0; k < kIcons; ++k) {
    // Icon k starts at 74 + 36 * k from the line's left edge, so the eighth one covers 326 to 358.
    // Layout moves the icons later.
    const int32_t x = rect.left + kIconLeft + kIconPitch * k;
    const CUIRect cell(x, rect.top + cl::kIconTop, x + kIconSize, rect.top + cl::kIconTop + kIconSize);
    // The message number identifies the row and the parameter identifies the icon: a click on icon
    // 3 of row 2 arrives as message 404 with parameter 3.
    auto* icon = new CPlayerCommandLineElement(desktop, cell, iconStyle, kIconMessage + row, k);
    icon->Parameter = k;
    icon->SetLayer(static_cast<uint8_t>(depth + 1));
    icon->SetVisible(false);
    // The line owns the container and the icon only gets a plain pointer to it, which the
    // destructor has to take back.
    m_containers[static_cast<size_t>(k)] = std::make_unique<CPlayerCommandLineDragDropContainer>(desktop, icon, this);
    icon->SetDragDropContainer(m_containers[static_cast<size_t>(k)].get());
    m_icons[static_cast<size_t>(k)] = icon;
    AddChild(icon);
  }
  m_marker = new CUIWindowImageView(CUIRect(rect.left, rect.top, rect.left + cl::kMarkerWidth, rect.bottom),
                                    desktop->GetElementStyle(cl::kMarkerStyle));
  if (const CUITemplates* templates = desktop->GetTemplates()) {
    if (const auto* image = templates->FindImage(kMarkerImage)) m_marker->SetImage(image->texture, image->source);
    const CUIColorGradient color = templates->GetColorGradient(kMarkerGradient);
    for (CUIColorGradient& state : m_marker->Colors) state = color;
  }
  // One layer above the icons' own layer of depth + 1.
  m_marker->SetLayer(static_cast<uint8_t>(depth + 2));
  m_marker->SetVisible(false);
  AddChild(m_marker);
}

// The icons go with the window tree; their containers with the line.
CPlayerCommandLine::~CPlayerCommandLine() {
  // Members are destroyed before the base class, so the containers are gone while the window tree
  // may still hold the icons. Clearing the pointers first keeps the icons from referring to
  // destroyed containers.
  for (CPlayerCommandLineElement* icon : m_icons) {
    if (icon != nullptr) icon->SetDragDropContainer(nullptr);
  }
}

// Each button carries its row as parameter, so the same button on different lines can be told
// apart. The portrait isn't among kNames and is therefore remembered separately.
void CPlayerCommandLine::RegisterButton(const std::string& name, CUIWindowButtonElement* button) {
  button->Parameter = m_row;
  m_elements.BindButton(name, button);
  if (name == kPortraitName) {
    m_portrait = button;
    m_portrait->SetOptionFlag(UIE_STRETCH, true);
  }
}

void CPlayerCommandLine::Update(const Logic::KS::CPlayerControlQueue& control, CDspTexture* portrait,
                                int32_t portraitWidth, int32_t portraitHeight) {
  namespace Kind = Logic::KS::CommandKind;
  const Logic::KS::CTacticalPlayer& player = control.GetPlayer();
  const Logic::KS::CWorldCharacter& character = player.GetWorldCharacter();
  const bool able = !character.HasFlags(Logic::KS::CWorldCharacter::kFlagDead) &&
                    !character.HasFlags(Logic::KS::CWorldCharacter::kFlagDowned);
  SetEnabled(able, true);
  for (uint32_t i = 0; i < m_elements.GetCount(); ++i) m_elements.SetVisible(i, true);
  // Everything is emptied before refilling. Otherwise icons beyond the new plan would stay
  // visible, and their containers would still hold keys of commands from the old one.
  for (int32_t k = 0; k < kIcons; ++k) {
    m_icons[static_cast<size_t>(k)]->SetVisible(false);
    m_containers[static_cast<size_t>(k)]->SetCommand(-1, -1);
  }
  m_elements.SetText(kName, character.GetCharacterNameWide());
  if (m_portrait != nullptr) {
    m_portrait->SetVisible(true);
    // Cuts 16 pixels off every side of the picture: a 128 by 128 portrait shows the area from 16
    // to 112 in both directions.
    m_portrait->SetImage(portrait, CUIRect(kPortraitBorder, kPortraitBorder, portraitWidth - kPortraitBorder,
                                           portraitHeight - kPortraitBorder));
  }

  // A copy is needed because the running command is put in front of the queued ones for display,
  // while the control's queue must stay unchanged.
  std::vector<Logic::KS::CPlayerCommand> commands(control.GetQueue().begin(), control.GetQueue().end());
  // Guarding doesn't count as a running command, so the first queued icon then stays enabled and
  // can be dragged.
  const bool running = player.HasAction() && control.GetCurrentCommand().GetKind() != Kind::kGuard;
  if (running) commands.insert(commands.begin(), control.GetCurrentCommand());
  // Counts commands before merging and before guards are skipped, so it can exceed the number of
  // icons. The cancel button's position derived from it is provisional; Layout puts the button
  // behind the last visible icon.
  const auto n = static_cast<int32_t>(commands.size());
  int32_t icon = -1;
  Logic::KS::CPlayerCommand previous(-1, Kind::kNone);
  for (const Logic::KS::CPlayerCommand& command : commands) {
    if (command.GetKind() == Kind::kGuard) continue;
    // Consecutive identical attacks share an icon, but nothing merges into the running one. A
    // running attack followed by two identical queued ones gives icon 0 alone and icon 1 with a
    // count of 2. Skipped guards don't update previous, so attacks on either side of one still
    // merge.
    if (icon >= 0 && command.IsSameAttack(previous) && !(running && icon == 0)) {
      m_icons[static_cast<size_t>(icon)]->AddRepeat();
    } else {
      // Commands that would need a ninth icon are left out, along with everything after them.
      if (icon + 1 >= kIcons) break;
      ++icon;
      CPlayerCommandLineElement* element = m_icons[static_cast<size_t>(icon)];
      element->SetCommand(command);
      element->SetVisible(true);
      element->SetEnabled(able && !(running && icon == 0), true);
      // For merged attacks the key is that of the first one, so a link made on this icon refers to
      // that command.
      m_containers[static_cast<size_t>(icon)]->SetCommand(character.GetId(), command.GetSequence());
    }
    previous = command;
  }
  m_elements.SetPosition(kCancel, m_rect.left + kIconLeft + kIconPitch * n, m_rect.top + cl::kCancelTop);
  m_elements.SetVisible(kCancel, n > 0);
  m_elements.SetVisible(kRemoveAll, n > 0);
}

// Finds the icon whose key equals the character's linked command and gives it the band gradient 21
// plus the group index. The linked icon stays -1 when the character has no group or the linked
// command isn't on a visible icon. It must run again after Update, which changes the keys.
void CPlayerCommandLine::UpdateGroup(const Logic::KS::CCommandGroups& groups, int32_t characterId) {
  m_group = groups.GetGroupIndex(characterId);
  const int32_t linkedKey = groups.Find(characterId);
  m_linkedIcon = -1;
  const CUITemplates* templates = m_desktop->GetTemplates();
  const auto gradient = [templates](int32_t id) {
    return cl::HalfAlpha(templates != nullptr ? templates->GetColorGradient(id) : CUIColorGradient());
  };
  for (int32_t k = 0; k < kIcons; ++k) {
    CPlayerCommandLineElement* icon = m_icons[static_cast<size_t>(k)];
    if (!icon->IsVisible()) continue;
    const CPlayerCommandLineDragDropContainer& container = *m_containers[static_cast<size_t>(k)];
    if (container.HoldsCommand() && m_group != -1 && container.GetKey() == linkedKey) {
      m_linkedIcon = k;
      icon->SetBand(true, gradient(kBandGradient + m_group));
    } else {
      icon->SetBand(false, gradient(kBandGradient));
    }
  }
}

// Packs the icons from the left until the linked one, which jumps to the group's column with the
// rest following it. With icon 1 linked and column 3, the offsets are 74, 182 and 218. The column
// must not be less than the linked icon's index, or icons would overlap.
void CPlayerCommandLine::Layout(int32_t groupColumn) {
  int32_t x = m_rect.left + kIconLeft;
  const int32_t y = m_rect.top + cl::kIconTop;
  // Stopping at the first hidden icon is enough, because Update fills them from index 0 without
  // gaps.
  for (int32_t k = 0; k < kIcons && m_icons[static_cast<size_t>(k)]->IsVisible(); ++k) {
    if (k == m_linkedIcon) x = m_rect.left + kIconLeft + kIconPitch * groupColumn;
    m_icons[static_cast<size_t>(k)]->SetRect(CUIRect(x, y, x + kIconSize, y + kIconSize));
    x += kIconPitch;
  }
  m_elements.SetPosition(kCancel, x, m_rect.top + cl::kCancelTop);
}

void CPlayerCommandLine::SetSelected(bool selected) {
  m_marker->SetVisible(selected);
  for (CPlayerCommandLineElement* icon : m_icons) icon->SetLineSelected(selected);
}

void CPlayerCommandLine::Clear() {
  for (CPlayerCommandLineElement* icon : m_icons) icon->SetVisible(false);
  if (m_portrait != nullptr) m_portrait->SetVisible(false);
  for (uint32_t i = 0; i < m_elements.GetCount(); ++i) m_elements.SetVisible(i, false);
  m_marker->SetVisible(false);
}

// --- the six lines -------------------------------------------------------------------------

CPlayerCommandLines::CPlayerCommandLines(CDesktop* desktop, const CUIRect& rect, uint8_t depth)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 3, kNames), m_desktop(desktop) {
  if (const CUITemplates* templates = desktop->GetTemplates()) templates->Apply(kTemplate, *this, this, depth);
  m_elements.SetSize(kBackground, rect.Width(), rect.Height());
  for (int32_t i = 0; i < kLines; ++i) {
    // Line i starts 24 + 36 * i below the top, so the sixth one ends at 240.
    const CUIRect line(rect.left, rect.top + kHeader + kLineHeight * i, rect.left + kLineWidth,
                       rect.top + kHeader + kLineHeight * (i + 1));
    m_lines[static_cast<size_t>(i)] = new CPlayerCommandLine(desktop, line, i, depth);
    AddChild(m_lines[static_cast<size_t>(i)]);
  }
}

// Runs in two passes: the first refreshes every row and its linked icon, the second aligns the
// rows once the widest position of each group is known.
void CPlayerCommandLines::Update(Logic::KS::CPlayerSquad* squad, const Logic::KS::CPlayerControlQueue* selected,
                                 bool queueChanged, Logic::KS::CCommandGroups* groups,
                                 const std::array<CPortraitPicture, kLines>& portraits) {
  // A different squad forces a rebuild even if no queue changed, since the rows would otherwise
  // keep the former members' icons.
  if (squad != m_shownSquad) {
    m_shownSquad = squad;
    if (squad != nullptr) {
      std::u16string label;
      m_desktop->FormatIndexedName(label, squad->GetIndex());
      m_elements.SetText(kSquad, label);
    }
    queueChanged = true;
  }
  // Zero for no squad, which also keeps the loop below from calling GetMember on a null pointer.
  const int32_t members = squad != nullptr ? std::min(squad->GetMemberCount(), kLines) : 0;
  for (int32_t i = 0; i < kLines; ++i) {
    CPlayerCommandLine* line = m_lines[static_cast<size_t>(i)];
    line->SetCommandGroups(groups);
    const Logic::KS::CPlayerControlQueue* member = i < members ? squad->GetMember(i) : nullptr;
    if (member == nullptr) {
      line->Clear();
      continue;
    }
    line->SetSelected(member == selected);
    const int32_t id = member->GetPlayer().GetWorldCharacter().GetId();
    // Done every frame, because links can change while the queues stay the same.
    if (groups != nullptr) line->UpdateGroup(*groups, id);
    if (queueChanged) {
      const CPortraitPicture& picture = portraits[static_cast<size_t>(i)];
      line->Update(*member, picture.texture, picture.width, picture.height);
      // The bands follow the rebuilt icons at once.
      if (groups != nullptr) line->UpdateGroup(*groups, id);
    }
  }
  if (squad == nullptr) return;
  // Holds the rightmost linked icon index per group. If two members of group 0 have linked icons 1
  // and 3, the column becomes 3 and both icons stand at offset 74 + 36 * 3 = 182. A linked icon of
  // -1 never lowers the starting 0.
  int32_t columns[kGroupColumns] = {0, 0, 0};
  for (int32_t i = 0; i < members; ++i) {
    const CPlayerCommandLine* line = m_lines[static_cast<size_t>(i)];
    const int32_t group = line->GetGroup();
    if (group >= 0 && group < kGroupColumns) columns[group] = std::max(columns[group], line->GetLinkedIcon());
  }
  // Groups beyond the three columns keep their linked icon where it stands.
  for (int32_t i = 0; i < members; ++i) {
    CPlayerCommandLine* line = m_lines[static_cast<size_t>(i)];
    const int32_t group = line->GetGroup();
    // Without a group there is no linked icon, so the column passed here has no effect and the
    // icons are simply packed.
    if (group < 0) line->Layout(0);
    else line->Layout(group < kGroupColumns ? columns[group] : line->GetLinkedIcon());
  }
}

}  // namespace Client::Interface
