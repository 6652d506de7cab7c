/*
 * Builds the combat HUD's child windows and keeps them in step with the selected squad and its
 * level. Once a frame OnMouse runs UpdateWidgets, which polls the squad, the selected member and
 * the level through the links given to SetLinks and pushes their state into the windows. It then
 * turns character and combat events into log lines, speech bubbles and opened screens, and last
 * passes the mouse on to the window tree. PreRender draws the mini-map and the visible rows'
 * portraits, using what that update left behind. When the character or militia screen closes,
 * OnOverlayClosed carries the changes made there back to the portraits, the members' orders and
 * the militia. Before SetLinks is called the accessors give null or an empty level, which the code
 * treats as nothing selected.
 */
#include "client/interface/combat_hud.h"

#include <algorithm>
#include <cmath>

#include "client/interface/button_groups.h"
#include "client/interface/character_screen.h"
#include "client/interface/combat_hud_events.h"
#include "client/interface/combat_hud_presentation.h"
#include "client/interface/combat_markers.h"
#include "client/interface/command_line.h"
#include "client/interface/command_stack.h"
#include "client/interface/desktop.h"
#include "client/interface/event_log.h"
#include "client/interface/live_portrait.h"
#include "client/interface/militia.h"
#include "client/interface/mini_map.h"
#include "client/interface/satellite.h"
#include "client/interface/quick_bar.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/character_inventory.h"
#include "client/interface/widgets.h"
#include "client/interface/inventory_slots.h"
#include "client/interface/target_info.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/character_definition.h"
#include "client/interface/wide_format.h"
#include "code_shared/base/checksum32.h"
#include "code_shared/base/text_util.h"
#include "code_shared/display/main.h"
#include "code_shared/base/state_report.h"
#include "code_shared/ui/element_style.h"
#include "code_shared/ui/templates.h"
#include "presentation/system.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/command_groups.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/system.h"
#include "rules/campaign/trader.h"
#include "rules/campaign/vehicle.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_action.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/player_squad.h"
#include "rules/tactical/tactical_character.h"

namespace combat_hud {

using Logic::KS::CPlayerControlQueue;

constexpr float kMonitorIntensity = 0.8f;
constexpr uint32_t kMonitorBars = 5;
// Used as the character id of an emptied quick bar, so that FindQuickbar, which compares ids, does
// not match that row to a member.
constexpr int32_t kNoSquadId = -1;
constexpr int32_t kSelectedStance = 3;

// Context kinds of the target under the pointer.
bool IsCharacterContext(uint32_t kind) {
  // Vehicles arrive under these kinds too: UpdateTargetPanel looks for a character first and then
  // for a vehicle.
  return kind == 1 || kind == 2 || kind == 15 || kind == 16 || kind == 17 || kind == 23;
}
bool IsItemContext(uint32_t kind) {
  // These share no number with the character kinds or with kHeldItemContext, so the order in which
  // UpdateTargetPanel tests the three groups does not matter.
  return kind == 3 || kind == 4 || kind == 12 || kind == 13 || kind == 14 || (kind >= 18 && kind <= 22);
}
constexpr uint32_t kHeldItemContext = 5;
// Pixels added to the target's screen point before the panel is moved there: a point at 400, 300
// sends the panel to 410, 315.
constexpr int32_t kHeldItemOffsetX = 10;
constexpr int32_t kHeldItemOffsetY = 15;

// Texts of the event-log lines, by log kind, and their buffer.
constexpr int32_t kLogTexts = 150;
constexpr size_t kLogBuffer = 1024;
// Character events that open screens or give comments.
constexpr int32_t kReachedContainer = 19;
constexpr int32_t kReachedExchange = 20;
constexpr int32_t kReachedCharacter = 44;
constexpr int32_t kOpenedContainerState = 4;
// Compared with the side in a character's definition, not with a relation or a location's side.
constexpr int32_t kQuestPerson = 4;
// A result of GetSideRelation, while kHostileGround below is the side number of a location. They
// share the value 2 but cannot stand in for each other.
constexpr int32_t kHostile = 2;
constexpr int32_t kHostileGround = 2;
constexpr float kQuestCommentSeconds = 7.0f;
constexpr float kCommentSeconds = 5.0f;
// Bits of the reached character's flags. Both may be set at once; ReachCharacter then tries the
// militia screen first, and recruiting only if no overlay is open by then.
constexpr uint32_t kFlagRecruitable = 0x100;
constexpr uint32_t kFlagMilitiaOffer = 0x200;

bool Downed(const Logic::KS::CWorldCharacter& character) {
  return character.HasFlags(Logic::KS::CWorldCharacter::kFlagDead) ||
         character.HasFlags(Logic::KS::CWorldCharacter::kFlagDowned);
}

// Whether a squad member may deal with the character at all: it is not the
// squad's enemy and stands on its feet.
bool Approachable(const Logic::KS::CWorldCharacter& character) {
  // The relation is asked from side 0 toward the character's side. Whatever is not hostile passes,
  // so a neutral character is approachable too.
  return Logic::KS::GetSideRelation(0, character.GetSide()) != kHostile && !Downed(character);
}

// Whether the character stands nearest to a location that no hostile side
// holds: only there do its offers and its stall open to the squad.
bool OnFriendlyGround(Logic::KS::CSystem* logic, const Logic::KS::CPlayer& character) {
  // With no logic system or no nearest location the answer is false, so offers stay closed when
  // the ground is unknown.
  const Logic::KS::CWorldObjectLocation* location =
      logic != nullptr ? Client::Interface::NearestWorldLocation(*logic, character) : nullptr;
  // Only side 2 is ruled out. Ground held by nobody or by a third side counts as friendly here.
  return location != nullptr && location->GetSide() != kHostileGround;
}

// What the player reads off a member's quick bar and carries: the health
// and ammunition the bar shows; the weapon and hand items, the loaded
// rounds, and every occupied slot with the amounts counted, so that a
// moved item can be seen neither lost nor doubled.
void ReportMember(const Client::Interface::CPlayerQuickbar& bar, const Logic::KS::CWorldCharacter& character,
                  CBaseStateReport::CLines& lines) {
  using Inventory = Logic::KS::CWorldCharacterInventory;
  const Inventory& inventory = character.GetInventory();
  const Client::Interface::CPlayerInventorySlot* ammo = bar.GetSlot(2);
  const Client::Interface::CBarButton* health = bar.GetHealthBar();
  // A missing health bar reports -1, and a missing or empty ammunition text reports "-", so the
  // line keeps its number of fields and stays comparable.
  lines.Add("quickbar", bar.GetIndex(), character.GetId(), health != nullptr ? health->GetCurrent() : -1,
            ammo != nullptr && !ammo->GetAmountText().empty() ? ammo->GetAmountText() : std::string("-"));
  int32_t slots = 0;
  int32_t units = 0;
  const auto count = [&](int32_t slot, int32_t bagIndex) {
    const Logic::KS::CItemSlot& value = inventory.GetSlot(slot, bagIndex);
    if (!value.IsOccupied()) return;
    ++slots;
    // An occupied slot with amount 0 still counts as one unit. Three occupied slots with amounts
    // 0, 30 and 1 give 3 slots and 32 units.
    units += std::max<int32_t>(1, value.amount);
    lines.Add("member_slot", character.GetId(), slot, bagIndex, value.itemIndex, value.amount);
  };
  // Bag index -1 addresses a body slot itself; the second loop reads the bag's contents as
  // kSlotBag with an index from 0.
  for (int32_t slot = 0; slot < Inventory::kBodySlotCount; ++slot) count(slot, -1);
  for (int32_t bag = 0; bag < Inventory::kBagSlotCount; ++bag) count(Inventory::kSlotBag, bag);
  // The weapon, hand and ammunition fields are read without the occupied test that count makes, so
  // an empty slot reports whatever values it holds.
  lines.Add("member_items", character.GetId(), inventory.GetSlot(Inventory::kSlotWeapon, -1).itemIndex,
            inventory.GetSlot(Inventory::kSlotHand, -1).itemIndex,
            inventory.GetSlot(Inventory::kSlotAmmunition, -1).amount, slots, units);
}

}  // namespace combat_hud

namespace ch = combat_hud;

namespace Client::Interface {

int32_t GetActionKind(const Logic::KS::CTacticalPlayer& player) { return player.GetActionTypeCode(); }

// Goes down to the leaf of the current action that is active now, so a reload running inside a
// larger action is found as a reload. UpdateQuickbars asks this as well as GetActionKind for that
// reason. A player without an action gives kActionNone.
int32_t GetActiveActionKind(const Logic::KS::CTacticalPlayer& player) {
  Logic::KS::CPlayerAction* action = player.GetCurrentAction();
  return action != nullptr ? action->GetActiveLeaf().GetTypeCode() : Logic::KS::ActionType::kActionNone;
}

// --- the HUD window ------------------------------------------------------------------------

CCombatHUDWindow::CCombatHUDWindow(CDesktop* desktop, const CUIRect& rect, uint8_t depth)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 4, kNames), m_desktop(desktop) {
  if (const CUITemplates* templates = desktop->GetTemplates()) templates->Apply(kTemplate, *this, this, depth);
  // Hidden from the start; UpdateWidgets passes the plan mode to SetToggleVisible in each frame
  // without an open overlay.
  m_elements.SetVisible(kToggleActionBar, false);
}

void CCombatHUDWindow::RegisterButton(const std::string& name, CUIWindowButtonElement* button) {
  // The toggle's pointer is kept because SetActionBarToggleState changes its text and tip later.
  // The toggle joins the desktop's button groups like the other buttons.
  if (CompareStdStrings(name, kNames[kToggleActionBar], false) == 0) m_toggle = button;
  m_desktop->GetButtonGroups().AddButton(name, button);
}

void CCombatHUDWindow::SetActionBarToggleState(bool shown) {
  // The pointer stays null when the template has no button of the toggle's name, and the call then
  // has no effect.
  if (m_toggle == nullptr) return;
  // The two texts must have neighbouring ids: kToggleTexts for the hidden bar and the next id for
  // the shown one.
  m_toggle->SetText(m_desktop->GetText(CDesktop::kMainTexts, kToggleTexts + (shown ? 1 : 0)));
  m_toggle->SetToolTip(m_desktop->GetText(CDesktop::kHelpTexts, shown ? kShownTip : kHiddenTip));
}

void CCombatHUDWindow::SetSquadLabel(int32_t squadNumber) {
  std::u16string label;
  m_desktop->FormatIndexedName(label, squadNumber);
  m_elements.SetText(kSelectedSquad, label);
}

// --- the action bar ------------------------------------------------------------------------

CPlayerCommand::CPlayerCommand(CDesktop* desktop, const CUIRect& rect, uint8_t depth)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, kCount, kNames), m_desktop(desktop) {
  if (const CUITemplates* templates = desktop->GetTemplates()) templates->Apply(kTemplate, *this, this, depth);
  // Set after the template is applied, because the buttons reach the element list through
  // RegisterButton while it is being applied.
  m_elements.SetButtonOption(kLeaveLevel, UIE_NO_OVERLAY, true);
  m_elements.SetButtonOption(kTrade, UIE_NO_OVERLAY, true);
}

void CPlayerCommand::RegisterButton(const std::string& name, CUIWindowButtonElement* button) {
  // The bar binds its buttons to the element list besides adding them to the groups, since
  // ShowControl and the availability setters address them by element number.
  m_elements.BindButton(name, button);
  m_desktop->GetButtonGroups().AddButton(name, button);
}

// Paints the whole bar anew for the given member. A general state from canAct comes first and the
// exceptions are laid over it, so the lines that follow must stay behind SetAllEnabled. The fire
// modes come last because the two early returns below end the method.
void CPlayerCommand::ShowControl(const Logic::KS::CPlayerControlQueue& control) {
  const Logic::KS::CTacticalPlayer& player = control.GetPlayer();
  const Logic::KS::CWorldCharacter& character = player.GetWorldCharacter();
  const bool canAct = player.IsActive() && !character.HasFlags(Logic::KS::CWorldCharacter::kFlagDowned) &&
                      !character.HasFlags(Logic::KS::CWorldCharacter::kFlagDead);
  m_elements.SetAllVisible(true);
  m_elements.SetAllEnabled(canAct);
  // Leaving the level and switching roofs do not depend on the member's condition. UpdateWidgets
  // calls the two availability setters right after this method, and those decide the final state
  // of both buttons.
  m_elements.SetEnabled(kLeaveLevel, true);
  m_elements.SetEnabled(kToggleRoof, true);
  m_elements.SetChecked(kGuard, control.IsPlayerAiming());
  const int32_t stance = player.GetStance();
  // At most one of the four buttons is checked: stance 1 checks only the ducked one, and a value
  // outside 0 to 3 leaves them all unchecked.
  m_elements.SetChecked(kStanceAiming, stance == 3);
  m_elements.SetChecked(kStanceStanding, stance == 2);
  m_elements.SetChecked(kStanceDucked, stance == 1);
  m_elements.SetChecked(kStanceProne, stance == 0);
  // Both modes start disabled and unchecked, so that a return below leaves no mark of the
  // previously selected member's weapon.
  for (uint32_t mode : {kFireModeSingle, kFireModeBurst}) {
    m_elements.SetEnabled(mode, false);
    m_elements.SetChecked(mode, false);
  }
  const Logic::KS::CItemWeaponData* weapon = character.GetInventory().GetWeapon();
  // Bare hands and knives have no fire modes, so both buttons stay dark.
  if (weapon == nullptr || weapon->weaponClass == Logic::KS::CWorldCharacterInventory::kWeaponClassKnife) return;
  m_elements.SetEnabled(kFireModeSingle, canAct);
  m_elements.SetChecked(kFireModeSingle, character.GetFireMode() == 0);
  // A weapon with burst 0 offers single fire only. With burst 3 and fire mode 1, both buttons
  // follow canAct and the burst button is checked.
  if (weapon->burst == 0) return;
  m_elements.SetEnabled(kFireModeBurst, canAct);
  m_elements.SetChecked(kFireModeBurst, character.GetFireMode() == 1);
}

void CPlayerCommand::ShowNoControl() {
  m_elements.SetAllEnabled(false);
  // The loop relies on the level and roof buttons, with their unavailable twins, being neighbours
  // in the enum. A value inserted between them would be enabled too, even with nobody selected.
  for (uint32_t i = kLeaveLevel; i <= kToggleRoofUnavailable; ++i) m_elements.SetEnabled(i, true);
}

// Each of these two buttons has a twin for the unavailable state, and exactly one of the pair is
// enabled at a time. SetRoofToggleAvailable follows the same rule.
void CPlayerCommand::SetLeaveLevelAvailable(bool available) {
  m_elements.SetEnabled(kLeaveLevel, available);
  m_elements.SetEnabled(kLeaveLevelUnavailable, !available);
}

void CPlayerCommand::SetRoofToggleAvailable(bool available) {
  m_elements.SetEnabled(kToggleRoof, available);
  m_elements.SetEnabled(kToggleRoofUnavailable, !available);
}

// --- the HUD -------------------------------------------------------------------------------

CCombatHUD::CCombatHUD(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game)
    : CModule(desktop, rect), m_game(game) {
  const int32_t w = rect.right;
  const int32_t h = rect.bottom;
  // The mini-map is placed from the desktop's bottom edge, while the left background panel ends
  // kMiniMapHeight above the HUD's own bottom. The two meet exactly when h and hd are equal.
  const int32_t hd = desktop->GetRect().bottom;
  m_sidePanelStyle = std::make_unique<CUIElementStyle>(desktop->FindFont("universe"), &desktop->GetDisplay());
  m_monitor.Init(desktop, rect, ch::kMonitorBars, ch::kMonitorIntensity, false);
  m_comments = std::make_unique<CCommentPicker>(desktop);

  // The child windows are passed to AddChild and kept here as plain pointers, with no delete in
  // the destructor. The portraits and speakers are not added as children and are held by
  // unique_ptr instead.
  m_global = new CGlobal(desktop);
  AddChild(m_global);
  m_actionBar = new CPlayerCommand(desktop, rect, kDepthActionBar);
  AddChild(m_actionBar);
  m_stack = new CPlayerCommandStack(desktop, rect, kDepthStacks);
  AddChild(m_stack);
  m_targetInfo = new CPlayerTargetInfo(desktop, CUIRect(0, 0, kTargetPanelWidth, kTargetPanelHeight));
  m_targetInfo->SetVisible(false);
  AddChild(m_targetInfo);
  // Without a game the speakers are built with a null audio manager.
  Game::KS::CAudioManager* audio = game != nullptr ? game->GetAudioManager() : nullptr;
  for (int32_t i = 0; i < kRows; ++i) {
    // The portrait must exist before the speaker and the quick bar of its row, as both are given
    // its plain pointer.
    m_portraits[static_cast<size_t>(i)] = std::make_unique<CLivePortrait>(kPortraitSize, kPortraitSize);
    m_speakers[static_cast<size_t>(i)] =
        std::make_unique<CPortraitSpeaker>(m_portraits[static_cast<size_t>(i)].get(), audio);
    // Row i spans one pitch starting at kQuickbarTop + kQuickbarPitch * i, so each row begins
    // where the one above ends.
    const CUIRect row(0, kQuickbarTop + kQuickbarPitch * i, kSidePanelWidth, kQuickbarTop + kQuickbarPitch * (i + 1));
    m_quickbars[static_cast<size_t>(i)] =
        new CPlayerQuickbar(desktop, row, i, m_portraits[static_cast<size_t>(i)].get(), kDepthQuickbars, false);
    m_quickbars[static_cast<size_t>(i)]->SetVisible(false);
    AddChild(m_quickbars[static_cast<size_t>(i)]);
  }
  m_lines = new CPlayerCommandLines(desktop, CUIRect(kSidePanelWidth, h - kCommandLinesHeight, w - kRightStripWidth, h),
                                    kDepthLines);
  m_lines->SetVisible(false);
  AddChild(m_lines);
  m_miniMap = new CMiniMap(desktop, CUIRect(0, hd - kMiniMapHeight, kSidePanelWidth, hd), game);
  AddChild(m_miniMap);
  m_window = new CCombatHUDWindow(desktop, rect, kDepthWindow);
  AddChild(m_window);
  m_markers = new CCombatMarkerWindow(desktop, CUIRect(kSidePanelWidth, 0, w - kRightStripWidth, h));
  AddChild(m_markers);

  if (const CUITemplates* templates = desktop->GetTemplates()) {
    const CUIColorGradient gradient = templates->GetColorGradient(kSidePanelGradient);
    for (int32_t state : {9, 11, 10, 12}) m_sidePanelStyle->SetStateGradient(state, gradient);
    if (const auto* image = templates->FindImage(kSidePanelImage)) {
      for (int32_t slot : {1, 0, 3, 2}) m_sidePanelStyle->SetImage(slot, image->texture, image->source);
    }
  }
  // The left background stops above the mini-map and the right strip runs the full height. Both
  // buttons draw with the one shared m_sidePanelStyle, so its gradient and image are set before
  // this loop.
  for (const CUIRect& panel :
       {CUIRect(0, 0, kSidePanelWidth, h - kMiniMapHeight), CUIRect(w - kRightStripWidth, 0, w, h)}) {
    auto* background = new CUIWindowImageButton(panel, m_sidePanelStyle.get(), kBackgroundMessage, 0);
    background->SetLayer(kDepthSidePanels);
    background->SetOptionFlag(UIE_STRETCH, true);
    AddChild(background);
  }
  m_eventLog = new CEventLog(desktop, CUIRect(w - kRightStripWidth - kEventLogWidth, rect.top, w - kRightStripWidth,
                                              rect.top + kEventLogHeight));
  AddChild(m_eventLog);
  // The callback captures this, which is why the destructor has to unregister it. A hidden HUD
  // adds no lines.
  CBaseStateReport::Instance().Register(this, "combat_hud", [this](CBaseStateReport::CLines& lines) {
    if (!IsVisible()) return;
    lines.Add("plan_mode", m_planMode ? 1 : 0);
    lines.Add("action_bar", m_actionBarShown ? 1 : 0);
    // The guard button as it shows the selected member: lit while it guards.
    if (const Logic::KS::CPlayerControlQueue* selected = GetSelectedControl()) {
      const Logic::KS::CWorldCharacter& character = selected->GetPlayer().GetWorldCharacter();
      lines.Add("guard_mode", character.GetId(), selected->IsPlayerAiming() ? 1 : 0);
      // Its stance, which the stance keys step and the stance buttons show:
      // 0 prone, 1 ducked, 2 standing, 3 aiming.
      lines.Add("stance", character.GetId(), selected->GetPlayer().GetStance());
      // What the next click into the world does, the quick-bar slot lit for
      // it (-1 none) and the fire mode the action bar shows.
      int32_t checked = -1;
      const CPlayerQuickbar* bar = FindQuickbar(*selected);
      // If several slots are lit, the last one is reported. A member without a quick bar row skips
      // the loop and keeps -1.
      for (int32_t k = 0; bar != nullptr && k < CPlayerQuickbar::kSlots; ++k) {
        if (const CPlayerInventorySlot* slot = bar->GetSlot(k); slot != nullptr && slot->HasFlag(UIW_CHECKED))
          checked = k;
      }
      lines.Add("hand_mode", character.GetId(), m_links.mouse != nullptr ? m_links.mouse->GetRequestedKind() : 0u,
                checked, character.GetFireMode());
    }
    // The target panel over the target under the pointer, with the figures
    // its rows show for an attack: hit chance in percent and its class, hit
    // zone, damage share in percent, aiming time in ms, and the distance and
    // stance they were taken for.
    if (m_targetInfo->IsVisible()) {
      const CUIRect& r = m_targetInfo->GetRect();
      const CPlayerTargetInfo::CAttackFigures& f = m_targetInfo->GetAttackFigures();
      // Adding 0.5 before the cast rounds the aiming time to the nearest millisecond: 1.2506 s
      // becomes 1251.1 and is cut to 1251.
      lines.Add("target_panel", r.left, r.top, r.Width(), r.Height(), m_targetInfo->GetShownRows(), f.hitPercent,
                f.chanceClass, f.zone, f.damageShare, static_cast<int32_t>(f.aimingSeconds * 1000.0f + 0.5f),
                f.distance, f.stance);
      lines.Add("target_panel_gap", m_targetInfo->GetNarrowestGap());
    }
    // The plan's icon stacks over the world: the member, the anchor, the
    // orders stacked and whether it is the selected member's last (the one
    // a click takes back).
    for (const CPlayerCommandStackElement* stack : m_stack->GetStacks()) {
      if (!m_stack->IsVisible() || !stack->IsVisible()) continue;
      lines.Add("command_stack", stack->Parameter, stack->GetAnchorX(), stack->GetAnchorY(), stack->GetRecords().size(),
                stack->IsLastOfSelected() ? 1 : 0);
    }
    // Linked orders: the character, its group and the order's key.
    if (const Logic::KS::CPlayerSquad* squad = GetSquad(); squad != nullptr && GetLevel().controls != nullptr) {
      const Logic::KS::CCommandGroups& groups = GetLevel().controls->GetCommandGroups();
      for (int32_t row = 0; row < squad->GetMemberCount(); ++row) {
        const Logic::KS::CPlayerControlQueue* member = squad->GetMember(row);
        if (member == nullptr) continue;
        const int32_t id = member->GetPlayer().GetWorldCharacter().GetId();
        // A negative group index means that the member's orders are linked to nobody, and such
        // members are left out.
        if (groups.GetGroupIndex(id) >= 0) lines.Add("command_group", id, groups.GetGroupIndex(id), groups.Find(id));
      }
    }
    // The plan's order icons, which a player drags onto one another to link
    // orders: the character, the order's key and the icon's middle.
    for (int32_t row = 0; m_lines->IsVisible() && row < CPlayerCommandLines::kLines; ++row) {
      const CPlayerCommandLine* line = m_lines->GetLine(row);
      for (int32_t k = 0; line != nullptr && line->IsVisible() && k < CPlayerCommandLine::kIcons; ++k) {
        const CPlayerCommandLineElement* icon = line->GetIcon(k);
        const CPlayerCommandLineDragDropContainer* order = line->GetContainer(k);
        // Icon and container with the same index k belong together: the icon supplies the place on
        // the screen, the container the order. Without a held command there is nothing to drag, so
        // the pair is left out.
        if (icon == nullptr || order == nullptr || !icon->IsVisible() || !order->HoldsCommand()) continue;
        const CUIRect& r = icon->GetRect();
        lines.Add("command_icon", order->GetCharacterId(), order->GetKey(), (r.left + r.right) / 2,
                  (r.top + r.bottom) / 2);
      }
    }
    // The arrows at the view's edges toward characters off the screen: the
    // marker's index (a click's parameter), its character, its middle, the
    // arrow's angle in milliradians, whether the character is selected and
    // the icon it carries (-1 none).
    for (int32_t i = 0; i < CCombatMarkerWindow::kMarkers; ++i) {
      const CCombatMarkerItemWindow* marker = m_markers->GetMarker(i);
      if (!m_markers->IsVisible() || !marker->IsVisible()) continue;
      const CUIRect& r = marker->GetRect();
      // The angle is rounded with lround, which is right for negative angles too: 1.5708 gives
      // 1571 and -1.5708 gives -1571.
      lines.Add("combat_marker", i, marker->GetCharacterId(), (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                static_cast<int32_t>(std::lround(marker->GetAngle() * 1000.0f)), marker->IsSelected() ? 1 : 0,
                marker->GetIcon());
    }
    // Lines written to the event log since the HUD was made.
    lines.Add("event_log_lines", m_eventLogLines);
    // How the portraits are lit and whether the mini-map is tinted for the night.
    lines.Add("hud_lighting", m_portraits[0]->GetLightingPreset(),
              (m_miniMap->GetSatellite()->GetOptions() & CMiniMap::kNightOption) != 0 ? 1 : 0);
    // Where the mini-map looks and the characters it shows, in screen pixels.
    const CStrategicMapSatellite& map = *m_miniMap->GetSatellite();
    const CUIRect& area = map.GetRect();
    lines.Add("minimap", area.left, area.top, area.right, area.bottom, map.GetCentre().x, map.GetCentre().y,
              map.GetZoom(), map.GetRotation());
    // The size of the level's own map picture it shows; 0 0 over the world map.
    const CDspTexture* picture = map.GetLevelPicture();
    lines.Add("minimap_picture", picture != nullptr ? picture->GetInfo().width : 0u,
              picture != nullptr ? picture->GetInfo().height : 0u);
    // The drawn points are relative to the map's own rectangle, so its corner is added to get
    // screen pixels: a left edge of 20 and a point at 35 give 55.
    for (const auto& drawn : map.GetDrawnCharacters())
      lines.Add("minimap_character", drawn.id, map.GetRect().left + drawn.point.x, map.GetRect().top + drawn.point.y);
    for (const CUIPoint& drawn : map.GetDrawnTargets())
      lines.Add("minimap_target", map.GetRect().left + drawn.x, map.GetRect().top + drawn.y);
    const Logic::KS::CPlayerSquad* squad = GetSquad();
    // A squad may have more members than the HUD has rows. The min keeps the index inside
    // m_quickbars and m_portraits, as it does in the other loops over rows.
    for (int32_t row = 0; squad != nullptr && row < std::min(squad->GetMemberCount(), kRows); ++row) {
      const CPlayerQuickbar* bar = m_quickbars[static_cast<size_t>(row)];
      if (const Logic::KS::CPlayerControlQueue* member = squad->GetMember(row); member != nullptr && bar->IsVisible()) {
        ch::ReportMember(*bar, member->GetPlayer().GetWorldCharacter(), lines);
        // How many of the row portrait's renders drew the head, and the
        // expression it shows.
        const CLivePortrait& portrait = *m_portraits[static_cast<size_t>(row)];
        lines.Add("quickbar_portrait", row, portrait.GetHeadCount(), portrait.GetShownExpression());
      }
    }
  });
}

// The report registry and the mouse both hold a pointer to this object and must let go of it here.
// The mouse last given to SetLinks therefore has to outlive the HUD.
CCombatHUD::~CCombatHUD() {
  CBaseStateReport::Instance().Unregister(this);
  if (m_listenedMouse != nullptr) m_listenedMouse->RemoveListener(this);
}

void CCombatHUD::SetLinks(CCombatHUDLinks links) {
  // The old mouse must be released before m_listenedMouse is overwritten, or it would go on
  // calling this HUD with no pointer left to stop it by.
  if (m_listenedMouse != nullptr && m_listenedMouse != links.mouse) m_listenedMouse->RemoveListener(this);
  m_links = std::move(links);
  m_listenedMouse = m_links.mouse;
  if (m_listenedMouse != nullptr) m_listenedMouse->AddListener(this);
  m_stack->MarkForRebuild();
  // The inverted value differs from the stored one, so even identical orders fail the comparison
  // in UpdateWidgets and the command lines are told of a change.
  m_queueChecksum = ~m_queueChecksum;
}

CLivePortrait* CCombatHUD::GetPortrait(int32_t row) const {
  return row >= 0 && row < kRows ? m_portraits[static_cast<size_t>(row)].get() : nullptr;
}

// The level is asked through a callback on each call and not stored, so its pointers follow a
// change of level. Without a callback the result is a default level, and callers test the pointers
// they need.
Game::KS::PlayerControlLevel CCombatHUD::GetLevel() const {
  return m_links.level ? m_links.level() : Game::KS::PlayerControlLevel{};
}

Logic::KS::CPlayerSquad* CCombatHUD::GetSquad() const {
  return m_links.mouse != nullptr ? m_links.mouse->GetCurrentSquad() : nullptr;
}

Logic::KS::CPlayerControlQueue* CCombatHUD::GetSelectedControl() const {
  return m_links.mouse != nullptr ? m_links.mouse->GetSelectedControl() : nullptr;
}

void CCombatHUD::SetPendingMode(uint32_t mode) {
  if (m_links.mouse != nullptr) m_links.mouse->SetRequestedKind(mode);
}

void CCombatHUD::SetLevelBounds(float x0, float y0, float x1, float y1) {
  m_levelRect = {x0, y0, x1, y1};
  m_miniMap->SetLevelBounds(x0, y0, x1, y1);
}

void CCombatHUD::SetLevelBoundsWithImage(float x0, float y0, float x1, float y1, const std::string& image) {
  m_levelRect = {x0, y0, x1, y1};
  m_miniMap->SetLevelBoundsWithImage(x0, y0, x1, y1, image);
}

void CCombatHUD::SetLightingPreset(int32_t preset) {
  for (auto& portrait : m_portraits) portrait->SetLightingPreset(preset);
  // The mini-map knows only night or not night, so each preset other than kNightLighting shows it
  // untinted.
  m_miniMap->SetNight(preset == kNightLighting);
}

// The expression goes to the selected member's portrait, found by comparing pointers within the
// current squad. A member beyond the last row has no portrait, and the call then does nothing.
void CCombatHUD::OnPortraitExpression(int32_t expression, float duration) {
  const Logic::KS::CPlayerSquad* squad = GetSquad();
  const Logic::KS::CPlayerControlQueue* selected = GetSelectedControl();
  if (squad == nullptr || selected == nullptr) return;
  for (int32_t i = 0; i < std::min(squad->GetMemberCount(), kRows); ++i) {
    if (squad->GetMember(i) == selected) {
      m_portraits[static_cast<size_t>(i)]->SetExpression(expression, duration);
      return;
    }
  }
}

void CCombatHUD::ReleaseWorld() {
  // The rows come back with the next level's squad; until then no portrait
  // draws a character that is gone.
  for (int32_t i = 0; i < kRows; ++i) {
    m_quickbars[static_cast<size_t>(i)]->SetVisible(false);
    // Hiding the row is not enough: FindQuickbar compares ids without asking whether a row is
    // visible, so an old id could match a character of the next level.
    m_quickbars[static_cast<size_t>(i)]->SetCharacterId(ch::kNoSquadId);
    m_portraits[static_cast<size_t>(i)]->ReleaseCharacter();
  }
}

void CCombatHUD::PreRender(float timeStep) {
  m_miniMap->RenderToTexture();
  CLivePortraitBodies* bodies = PortraitBodies(m_desktop);
  // Drawn in every frame, the window's pixels left undrawn or not: a head's
  // pose follows its clip one drawing after another, so a face drawn only
  // now and then would come out another than the frame's.
  for (int32_t i = 0; i < kRows; ++i) {
    if (m_quickbars[static_cast<size_t>(i)]->IsVisible()) m_portraits[static_cast<size_t>(i)]->Render(bodies, timeStep);
  }
}

// Drives the HUD's whole frame, not only the mouse. The widgets are refreshed first, then events
// may open screens, and last the child windows receive the input, with the visibility and enabled
// state set in this same frame.
bool CCombatHUD::OnMouse(CUIControls& input, float timeStep) {
  m_frameStep = timeStep;
  // The key only asks the game to switch. m_planMode follows in UpdateWidgets, which runs later in
  // this call and reads the mode back from the game.
  if (m_desktop->GetWorldInput() && input.KeyState(kSpaceBar) < 0 && m_game != nullptr) m_game->TogglePlanMode();
  const bool overlay = m_desktop->GetOpenOverlay() != nullptr;
  // While an overlay is open the log gets a time step of 0, so no time passes for its lines behind
  // the screen.
  m_eventLog->Update(overlay ? 0.0f : timeStep);
  if (Logic::KS::CSystem* logic = m_desktop->GetLogic()) m_global->Update(*logic);
  UpdateWidgets();
  // Added after UpdateWidgets, so the command stack works with the time summed up to the previous
  // frame.
  m_totalTime += timeStep;
  if (m_planMode) m_monitor.Update(timeStep, CUIRect(0, 0, 1, 1));
  if (const Logic::KS::CPlayerSquad* squad = GetSquad(); squad != nullptr && m_links.presentation != nullptr) {
    for (int32_t i = 0; i < std::min(squad->GetMemberCount(), kRows); ++i) {
      const Logic::KS::CPlayerControlQueue* member = squad->GetMember(i);
      if (member == nullptr) break;
      const Logic::KS::CWorldCharacter& character = member->GetPlayer().GetWorldCharacter();
      if (const CCombatHUDRecord* record = m_links.presentation->FindPlayer(character.GetId())) {
        std::vector<int32_t> kinds;
        // The speaker needs only the kinds. The record's events stay in place, because
        // ProcessCharacterEvents reads the same list afterwards.
        for (const Logic::KS::CCharacterEvent& event : record->GetEvents()) kinds.push_back(event.kind);
        m_speakers[static_cast<size_t>(i)]->OnEvents(character, kinds);
      }
    }
  }
  ProcessCharacterEvents();
  ProcessCombatEvents();
  return CUIWindow::OnMouse(input, timeStep);
}

// Brings the windows in line with the squad, the selected member and the level. Under an open
// overlay the plan mode, stacks, target panel, command lines and markers stay as they were, while
// the squad label, action bar and quick bars are still updated.
void CCombatHUD::UpdateWidgets() {
  std::vector<Game::CWorldViewItem*> items;
  bool queueChanged = false;
  const bool overlay = m_desktop->GetOpenOverlay() != nullptr;
  const int32_t w = m_rect.right;
  const int32_t h = m_rect.bottom;
  if (!overlay) {
    const bool plan = m_game != nullptr && m_game->IsPlanMode();
    // True only on entering plan mode. Leaving it needs no rebuild, since the stack is hidden
    // below as soon as m_planMode is false.
    if (plan && plan != m_planMode) {
      m_stack->MarkForRebuild();
      queueChanged = true;
    }
    m_planMode = plan;
    // In plan mode the marker area ends above the strip of the command lines, so that the edge
    // arrows do not lie over the orders.
    m_markers->SetRect(CUIRect(kSidePanelWidth, 0, w - kRightStripWidth, plan ? h - kCommandLinesHeight : h));
    m_window->SetToggleVisible(plan);
  }
  Logic::KS::CPlayerSquad* squad = GetSquad();
  if (squad != nullptr) m_window->SetSquadLabel(squad->GetIndex());
  Logic::KS::CPlayerControlQueue* control = GetSelectedControl();
  // Must run before the two availability setters below, since both methods enable the level and
  // roof buttons wholesale.
  if (control != nullptr) m_actionBar->ShowControl(*control);
  else m_actionBar->ShowNoControl();

  const Game::KS::PlayerControlLevel level = GetLevel();
  Logic::KS::CSystem* logic = m_desktop->GetLogic();
  // Without a logic system or a world link there is nothing to forbid leaving, so the button is
  // available; otherwise CanLeaveLevel decides.
  const bool leave = logic == nullptr || logic->GetWorldLink() == nullptr || logic->CanLeaveLevel();
  // The roof button serves levels with roof sections; without any the
  // switch stays on, so that it is on when a level with roofs comes.
  const bool roofs = level.combat != nullptr && level.combat->GetAreaWatch().GetAreaCount() > 0;
  if (!roofs && m_links.mouse != nullptr) m_links.mouse->SetGroupHiding(true);
  m_actionBar->SetLeaveLevelAvailable(leave);
  m_actionBar->SetRoofToggleAvailable(roofs);

  if (!overlay) {
    // Set once a frame, never hidden and shown again: hiding forgets its
    // icons' hover and press, and a click on a top icon would never land.
    m_stack->SetVisible(control != nullptr && m_planMode);
    // Hidden first in each frame; UpdateTargetPanel shows it again only after it has found
    // something to describe, so each of its early returns leaves the panel hidden.
    m_targetInfo->SetVisible(false);
    if (control != nullptr) {
      // Starts as the member's present pose. In plan mode the pose returned by the stack's update
      // takes its place and is what the target panel works with.
      Logic::KS::CPlayerPose pose = control->GetPlayer().MakePose();
      if (m_planMode) {
        // The orders are saved into a checksum as they would be into a file, so an added, removed
        // or altered order shows as a new value without the queue having to announce it. Save runs
        // on copies, which leaves the member's own orders untouched. The command being carried out
        // is included, so moving on to the next order counts as a change too.
        CBaseChecksum32 checksum;
        for (const Logic::KS::CPlayerCommand& queued : control->GetQueue())
          Logic::KS::CPlayerCommand(queued).Save(checksum);
        Logic::KS::CPlayerCommand(control->GetCurrentCommand()).Save(checksum);
        if (checksum.GetValue() != m_queueChecksum) {
          m_queueChecksum = checksum.GetValue();
          queueChanged = true;
          m_stack->MarkForRebuild();
        }
        // The pointer rested on none of the HUD's own windows last frame.
        const bool previews = !HasFlag(UIW_CHILD_HOVERED) && !HasFlag(UIW_HOVERED);
        const CCommandStackLevel stackLevel{m_links.mouse, level.combat, level.rays};
        pose = m_stack->Update(m_totalTime, squad, stackLevel, previews, items);
      }
      UpdateTargetPanel(*control, pose);
    }
    // The command lines need both plan mode and a shown action bar. Switching either off hides
    // them and skips their update.
    if (m_planMode && m_actionBarShown) {
      m_lines->SetVisible(true);
      // The command lines reuse the textures of the live portraits, indexed by row like the quick
      // bars, instead of drawing faces of their own.
      std::array<CPlayerCommandLines::CPortraitPicture, kRows> pictures;
      for (int32_t i = 0; i < kRows; ++i) {
        const CLivePortrait& portrait = *m_portraits[static_cast<size_t>(i)];
        pictures[static_cast<size_t>(i)] = {portrait.GetTexture(), portrait.GetWidth(), portrait.GetHeight()};
      }
      Logic::KS::CCommandGroups* groups = level.controls != nullptr ? &level.controls->GetCommandGroups() : nullptr;
      m_lines->Update(squad, control, queueChanged, groups, pictures);
    } else {
      m_lines->SetVisible(false);
    }
    CCombatMarkerSources sources;
    sources.presentation = m_links.presentation;
    sources.combat = level.combat;
    sources.world = logic != nullptr ? logic->GetWorld() : nullptr;
    sources.squad = squad;
    // The focus is set only if a camera callback was linked; otherwise the sources keep their
    // default for it.
    if (m_links.cameraFocus) sources.focus = m_links.cameraFocus();
    m_markers->Update(sources);
  }
  // Runs outside the overlay test, so health, ammunition and portraits keep following the members
  // while a screen is open.
  UpdateQuickbars();
  // Only the stack's update adds to items, so outside plan mode, under an overlay or with nobody
  // selected the list is empty and the callback is not called.
  if (m_links.addWorldViewItems && !items.empty()) m_links.addWorldViewItems(items);
}

// Finds the object behind the pointer's target, moves the panel to its place on the screen and
// fills the rows that suit it. A target whose object cannot be found ends the method early, which
// leaves the panel hidden as UpdateWidgets set it.
void CCombatHUD::UpdateTargetPanel(const Logic::KS::CPlayerControlQueue& control, const Logic::KS::CPlayerPose& pose) {
  const Game::KS::PlayerControlLevel level = GetLevel();
  if (m_links.mouse == nullptr || !m_links.mouse->HasTarget() || level.combat == nullptr) return;
  const Game::KS::CPlayerTarget& target = m_links.mouse->GetTarget();
  if (!target.valid) return;
  // The pose handed in is used only in plan mode and only if it belongs to a character; an id of
  // -1 marks an empty pose, and the member's present one is used instead.
  const Logic::KS::CPlayerPose& shooter =
      m_planMode && pose.GetCharacterId() != -1 ? pose : control.GetPlayer().MakePose();
  Logic::KS::CCombat& combat = *level.combat;
  const auto kind = static_cast<int32_t>(target.kind);
  CUIPoint point;
  if (ch::IsCharacterContext(target.kind)) {
    // The cast gives null both for an unknown id and for a player that is not a CTacticalPlayer.
    // Either way the vehicle id is tried next.
    if (const auto* character =
            dynamic_cast<const Logic::KS::CTacticalPlayer*>(combat.GetPlayerById(target.characterId))) {
      m_desktop->WorldToScreen(point, character->GetPosition());
      m_targetInfo->MoveTo(point.x, point.y);
      m_targetInfo->ShowCharacterTarget(control, shooter, combat, level.rays, kind, *character, target.bodyPart);
    } else if (const Logic::KS::CVehicle* vehicle = combat.GetVehicleById(target.vehicleId)) {
      m_desktop->WorldToScreen(point, vehicle->GetPosition());
      m_targetInfo->MoveTo(point.x, point.y);
      m_targetInfo->ShowVehicleTarget(control, shooter, combat, level.rays, kind, *vehicle);
    } else {
      return;
    }
  } else if (target.kind == ch::kHeldItemContext) {
    const Logic::KS::CItemUsesData* item = control.GetPlayer().GetWorldCharacter().GetInventory().GetHandItem();
    // The hand may have been emptied since the target was set; there is then no use to describe.
    if (item == nullptr) return;
    // A use aimed at a spot has no target object, so the panel takes its place from the target's
    // own world point.
    m_desktop->WorldToScreen(point, target.point);
    m_targetInfo->MoveTo(point.x + ch::kHeldItemOffsetX, point.y + ch::kHeldItemOffsetY);
    m_targetInfo->ShowItemUse(control, kind, item->itemKind);
  } else if (ch::IsItemContext(target.kind)) {
    const Logic::KS::CCombatItem* item = combat.GetCombatItemByIdConst(target.objectId);
    // The id may name an item that is no longer in the combat, for instance one just picked up.
    if (item == nullptr) return;
    // The items' descriptions give no height here: the panel sits at the
    // item's own point.
    m_desktop->WorldToScreen(point, item->GetPosition());
    m_targetInfo->MoveTo(point.x, point.y);
    m_targetInfo->ShowObjectTarget(control, combat, kind, *item);
  } else {
    return;
  }
  // Reached only from the branches that filled the panel, so it does not appear with the rows of
  // an earlier target.
  m_targetInfo->SetVisible(true);
}

// Refreshes each row from the member at the same place in the squad, and stores the character id
// that FindQuickbar relies on. Rows without a member are hidden.
void CCombatHUD::UpdateQuickbars() {
  Logic::KS::CPlayerSquad* squad = GetSquad();
  const Logic::KS::CPlayerControlQueue* selected = GetSelectedControl();
  const uint32_t pending = m_links.mouse != nullptr ? m_links.mouse->GetRequestedKind() : 0;
  for (int32_t i = 0; i < kRows; ++i) {
    CPlayerQuickbar& bar = *m_quickbars[static_cast<size_t>(i)];
    if (squad == nullptr) {
      bar.SetVisible(false);
      bar.SetCharacterId(ch::kNoSquadId);
      continue;
    }
    const Logic::KS::CPlayerControlQueue* member = i < squad->GetMemberCount() ? squad->GetMember(i) : nullptr;
    if (member == nullptr) {
      bar.SetVisible(false);
      continue;
    }
    const Logic::KS::CTacticalPlayer& player = member->GetPlayer();
    const Logic::KS::CWorldCharacter& character = player.GetWorldCharacter();
    // Both the action as a whole and its active leaf are tested, so the row shows a reload or a
    // jam even when it is one step of a larger action.
    const bool reloading = GetActionKind(player) == Logic::KS::ActionType::kReload ||
                           GetActiveActionKind(player) == Logic::KS::ActionType::kReload;
    const bool jammed = GetActionKind(player) == Logic::KS::ActionType::kJamming ||
                        GetActiveActionKind(player) == Logic::KS::ActionType::kJamming;
    float visibility = 0.0f;
    float loudness = 0.0f;
    // Visibility and loudness come from the player's perception part; both stay 0 for a player
    // without one.
    if (const auto* attractor = dynamic_cast<const Logic::KS::CPerceptionAttractor*>(&player)) {
      visibility = attractor->GetConspicuousness(false);
      loudness = attractor->GetLevel();
    }
    bar.Update(character, visibility, loudness, reloading, jammed);
    bar.SetCharacterId(character.GetId());
    bar.SetVisible(true);
    // Plan mode works on one member at a time, so one row is lit. Outside it the squad may have
    // several members selected, and the row of each is lit.
    const bool rowSelected = m_planMode ? member == selected : squad->GetSelection().ContainsCharacter(player);
    bar.SetIconVisible(rowSelected);
    // A lit slot announces what the next click does. It goes out when the member is no longer
    // selected or when the pending action has fallen back to kAuto.
    if (!rowSelected || pending == Game::KS::TargetKind::kAuto) bar.ClearToggles();
    if (CLivePortraitBodies* bodies = PortraitBodies(m_desktop))
      m_portraits[static_cast<size_t>(i)]->SetCharacter(bodies, character);
  }
}

// Matches by the ids that UpdateQuickbars wrote, so a newly joined member is found only after the
// next update. Gives null without a squad or for a member who has no row.
CPlayerQuickbar* CCombatHUD::FindQuickbar(const Logic::KS::CPlayerControlQueue& control) const {
  const Logic::KS::CPlayerSquad* squad = GetSquad();
  if (squad == nullptr) return nullptr;
  const int32_t id = control.GetPlayer().GetWorldCharacter().GetId();
  for (int32_t i = 0; i < std::min(squad->GetMemberCount(), kRows); ++i) {
    if (m_quickbars[static_cast<size_t>(i)]->GetCharacterId() == id) return m_quickbars[static_cast<size_t>(i)];
  }
  return nullptr;
}

int32_t CCombatHUD::SelectedRow() const {
  const Logic::KS::CPlayerControlQueue* selected = GetSelectedControl();
  const CPlayerQuickbar* bar = selected != nullptr ? FindQuickbar(*selected) : nullptr;
  return bar != nullptr ? bar->GetIndex() : -1;
}

// Applies what was changed on a screen once it has closed. The flags are read from the overlay
// object itself, so that object must still exist and hold them at this point.
void CCombatHUD::OnOverlayClosed(int32_t kind) {
  if (kind == CDesktop::kMilitia) {
    ApplyMilitiaChoice();
    return;
  }
  if (kind != CDesktop::kCharacter) return;
  auto* screen = dynamic_cast<CPlayerCharacter*>(m_desktop->GetOverlay(CDesktop::kCharacter));
  if (screen == nullptr) return;
  Logic::KS::CPlayerSquad* squad = GetSquad();
  if (squad != nullptr) {
    for (int32_t i = 0; i < std::min(squad->GetMemberCount(), kRows); ++i) {
      const Logic::KS::CPlayerControlQueue* member = squad->GetMember(i);
      if (member == nullptr) continue;
      const Logic::KS::CWorldCharacter& character = member->GetPlayer().GetWorldCharacter();
      // Changes are looked up by the character's name, not the id. New clothes mean that the
      // portrait's model has to be loaded again.
      if (screen->HasCharacterFlag(character.GetName(), CPlayerCharacter::kChangedClothing))
        m_portraits[static_cast<size_t>(i)]->LoadCharacterModel(PortraitBodies(m_desktop), character);
    }
  }
  const Game::KS::PlayerControlLevel level = GetLevel();
  if (level.controls == nullptr) return;
  // The first pass covers only the current squad, since only its members have portraits. This
  // second one goes through every squad, so that members of the others also take up their changed
  // equipment.
  const Logic::KS::CPlayerSquadManager& squads = level.controls->GetSquadManager();
  for (int32_t s = 0; s < squads.GetSquadCount(); ++s) {
    const Logic::KS::CPlayerSquad* each = squads.GetSquadByOrder(s);
    if (each == nullptr) continue;
    for (int32_t i = 0; i < each->GetMemberCount(); ++i) {
      Logic::KS::CPlayerControlQueue* member = each->GetMember(i);
      if (member == nullptr) continue;
      const std::string& name = member->GetPlayer().GetWorldCharacter().GetName();
      if (screen->HasCharacterFlag(name, CPlayerCharacter::kChangedWeapon | CPlayerCharacter::kChangedAttachment))
        member->RequestChangeArmament();
      if (screen->HasCharacterFlag(name, CPlayerCharacter::kChangedClothing)) member->RequestChangeOutfit();
      // A reload at the end of the queue already covers the new ammunition. A queue of move,
      // reload stays as it is, while reload, move gets a second reload after the move.
      if (screen->HasCharacterFlag(name, CPlayerCharacter::kChangedAmmunition) &&
          (member->GetQueue().empty() || member->GetQueue().back().GetKind() != Logic::KS::CommandKind::kReload))
        member->QueueReload();
    }
  }
}

void CCombatHUD::ApplyMilitiaChoice() {
  // A member armed or disarmed on the militia screen joins or leaves the
  // town's militia, and is dressed anew; an untouched one stays as it was.
  const auto* screen = dynamic_cast<const CPlayerMilitia*>(m_desktop->GetOverlay(CDesktop::kMilitia));
  Logic::KS::CSystem* logic = m_desktop->GetLogic();
  if (screen == nullptr || screen->GetChangeFlags() == 0 || logic == nullptr || logic->GetWorld() == nullptr) return;
  // The screen remembers the member by name, and a name the world does not know changes nothing.
  if (Logic::KS::CWorldCharacter* member = logic->GetWorld()->FindCharacter(screen->GetMilitiaName()))
    logic->UpdateMilitiaMembership(*member);
}

// --- the HUD's events ----------------------------------------------------------------------

void CCombatHUD::AddEventLogLine(int32_t logKind, const std::u16string& name, int32_t argument) {
  // Kind 7 takes the text with id 157. Name and argument are passed for every kind, even where the
  // caller has only an empty name and 0 to give.
  const std::u16string text = FormatWide(m_desktop->GetText(CDesktop::kMainTexts, ch::kLogTexts + logKind),
                                         {std::u16string_view(name), argument}, ch::kLogBuffer);
  m_eventLog->AddEntry(EventLogImage(logKind), text, EventLogColorClass(logKind));
  ++m_eventLogLines;
}

// Goes through the members of all squads, not only the current one, so squads out of view write
// log lines and open screens too.
void CCombatHUD::ProcessCharacterEvents() {
  const Game::KS::PlayerControlLevel level = GetLevel();
  if (m_links.presentation == nullptr || level.controls == nullptr) return;
  const Logic::KS::CPlayerSquadManager& squads = level.controls->GetSquadManager();
  for (int32_t s = 0; s < squads.GetSquadCount(); ++s) {
    const Logic::KS::CPlayerSquad* squad = squads.GetSquadByOrder(s);
    if (squad == nullptr) continue;
    for (int32_t i = 0; i < squad->GetMemberCount(); ++i) {
      Logic::KS::CPlayerControlQueue* member = squad->GetMember(i);
      if (member == nullptr) continue;
      Logic::KS::CWorldCharacter& character = member->GetPlayer().GetWorldCharacter();
      const CCombatHUDRecord* record = m_links.presentation->FindPlayer(character.GetId());
      if (record == nullptr) continue;
      // A screen opened by one event may change the list; the frame's events are copied first.
      const std::vector<Logic::KS::CCharacterEvent> events = record->GetEvents();
      for (const Logic::KS::CCharacterEvent& event : events) {
        // A kind of -1 means that the event has no log line. It may still open a screen below, so
        // the event is not skipped.
        const int32_t kind = EventLogKindOfEvent(event.kind);
        if (kind != -1) AddEventLogLine(kind, character.GetCharacterNameWide(), event.value);
        if (event.kind == ch::kReachedCharacter) {
          // No overlay test is needed here, unlike in the branches below, because ReachCharacter
          // makes it before each screen it opens.
          ReachCharacter(*member, event.value);
        } else if (event.kind == ch::kReachedContainer && (m_game == nullptr || !m_game->IsOverlayOpen()) &&
                   level.combat != nullptr) {
          // The container shows as opened, and its looting screen opens.
          if (Logic::KS::CCombatItem* item = level.combat->GetCombatItemById(event.value))
            item->SetState(ch::kOpenedContainerState, -1);
          // The same id is looked up again, this time as a container. An object found only as an
          // item changes its state without opening a screen.
          if (Logic::KS::CContainer* container = level.combat->GetContainerById(event.value))
            m_desktop->OpenLooting(character, *container);
        } else if (event.kind == ch::kReachedExchange && (m_game == nullptr || !m_game->IsOverlayOpen()) &&
                   event.value != -1 && level.combat != nullptr) {
          Logic::KS::CPlayer* other = level.combat->GetPlayerById(event.value);
          // Only the dead are ruled out, so items can be exchanged with a downed character; the
          // trade branch below demands more through Approachable. A member cannot be his own
          // partner.
          if (other != nullptr && !other->GetWorldCharacter().HasFlags(Logic::KS::CWorldCharacter::kFlagDead) &&
              &other->GetWorldCharacter() != &character && m_desktop->GetOpenOverlay() == nullptr) {
            // The action bar's Trade sent the member up to this character:
            // a storekeeper sells from her stall on the trade screen (her
            // own pockets are not the squad's to take from); anyone else
            // swaps items on the exchange screen.
            Logic::KS::CWorldCharacter& partner = other->GetWorldCharacter();
            if (partner.GetDefinition().traderGoods.empty()) {
              m_desktop->OpenExchange(character, partner);
            } else if (ch::Approachable(partner) && ch::OnFriendlyGround(m_desktop->GetLogic(), *other)) {
              OfferTrade(character, partner);
            }
          }
        }
      }
    }
  }
}

void CCombatHUD::ProcessCombatEvents() {
  if (m_links.presentation == nullptr) return;
  // These codes are log kinds already and are not translated like character events. The list is
  // cleared afterwards, so each event is logged once.
  for (int32_t code : m_links.presentation->GetCombatEvents()) AddEventLogLine(code, u"", 0);
  m_links.presentation->ClearCombatEvents();
}

// Decides what happens when a member has walked up to someone. On friendly ground a quest dialog,
// the militia, recruiting and trade are tried in that order, and the first one to open an overlay
// stops the rest. If none opens, the character makes a comment instead.
void CCombatHUD::ReachCharacter(Logic::KS::CPlayerControlQueue& member, int32_t otherId) {
  const Game::KS::PlayerControlLevel level = GetLevel();
  Logic::KS::CSystem* logic = m_desktop->GetLogic();
  if (level.combat == nullptr || logic == nullptr || logic->GetWorld() == nullptr) return;
  Logic::KS::CPlayer* other = level.combat->GetPlayerById(otherId);
  if (other == nullptr || other == &member.GetPlayer()) return;
  Logic::KS::CWorldCharacter& character = other->GetWorldCharacter();
  if (!ch::Approachable(character)) return;
  Logic::KS::CWorld& world = *logic->GetWorld();
  const Logic::KS::CCharacterDefinition& description = character.GetDefinition();
  CCombatHUDRecord* record = m_links.presentation != nullptr ? m_links.presentation->FindPlayer(otherId) : nullptr;
  std::u16string comment;
  if (description.side == ch::kQuestPerson && world.GetQuests().HasOpenQuestFor(description.name)) {
    // A quest person with an open quest only talks. The method returns even when no comment was
    // found, so none of the offers below are made.
    if (m_comments->PickComment(character, *logic, comment) && record != nullptr)
      record->ShowSpeechBubble(comment, ch::kQuestCommentSeconds);
    return;
  }
  const bool friendly = ch::OnFriendlyGround(logic, *other);
  Logic::KS::CWorldCharacter& mercenary = member.GetPlayer().GetWorldCharacter();
  if (friendly) {
    const Logic::KS::CQuestState* quest = world.GetQuests().FindQuestForCharacter(description.name);
    // Only active and available quests open the dialog; in other states the character's remaining
    // offers get their turn.
    if (quest != nullptr &&
        (quest->state == Logic::KS::CQuestState::kActive || quest->state == Logic::KS::CQuestState::kAvailable) &&
        m_desktop->GetOpenOverlay() == nullptr)
      m_desktop->OpenQuestDialog(mercenary.GetId(), character, *quest);
    // The open overlay is asked for again before each offer, because the one before may just have
    // opened a screen. Someone with an active quest and the recruitable flag shows only the quest
    // dialog this time.
    if (m_desktop->GetOpenOverlay() == nullptr && (character.GetFlags() & ch::kFlagMilitiaOffer) != 0)
      m_desktop->OpenMilitia(mercenary, character, other->GetPosition());
    if (m_desktop->GetOpenOverlay() == nullptr && (character.GetFlags() & ch::kFlagRecruitable) != 0)
      m_desktop->OpenRecruitingDialog(character, mercenary.GetName());
    if (m_desktop->GetOpenOverlay() == nullptr) OfferTrade(mercenary, character);
  }
  // Reached also on hostile ground, where the offers are skipped, so an approachable character
  // there still speaks.
  if (m_desktop->GetOpenOverlay() == nullptr && m_links.presentation != nullptr &&
      m_comments->PickComment(character, *logic, comment) && record != nullptr)
    record->ShowSpeechBubble(comment, ch::kCommentSeconds);
}

// Opens the trade screen only for a character with goods whose trader exists in the world and is
// not locked. Otherwise it does nothing, and ReachCharacter sees no overlay and lets the character
// comment.
void CCombatHUD::OfferTrade(Logic::KS::CWorldCharacter& mercenary, Logic::KS::CWorldCharacter& character) {
  Logic::KS::CSystem* logic = m_desktop->GetLogic();
  const Logic::KS::CCharacterDefinition& description = character.GetDefinition();
  if (logic == nullptr || logic->GetWorld() == nullptr || description.traderGoods.empty()) return;
  Logic::KS::CWorldTrader* trader = logic->GetWorld()->FindTrader(description.name);
  if (trader != nullptr && !trader->IsLocked()) m_desktop->OpenTrade(mercenary, character, *trader);
}

}  // namespace Client::Interface
