// The combat HUD's input side: the messages of its buttons, quick bars and
// keys become commands in the characters' queues, selection changes and
// switches of the mouse control.
#include <algorithm>

#include "client/interface/character_screen.h"
#include "client/interface/combat_hud.h"
#include "client/interface/combat_markers.h"
#include "client/interface/command_line.h"
#include "client/interface/command_stack.h"
#include "client/interface/desktop.h"
#include "client/interface/quick_bar.h"
#include "code_shared/base/random_source.h"
#include "presentation/system.h"
#include "presentation/target_kind.h"
#include "rules/campaign/command_groups.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/player_squad.h"
#include "rules/tactical/tactical_player.h"

namespace TK = Game::KS::TargetKind;

namespace combat_hud_orders {

using Logic::KS::CPlayerControlQueue;
namespace Kind = Logic::KS::CommandKind;

// Both are cases in the same switch as the HUD's own messages in OnMessage, so their numbers must
// stay distinct from those.
enum : int32_t { kSelectAdding = 400, kSelect = 401 };

// Pending modes of the mouse control: the target kind the next click into the
// world asks for. A grenade's subtype picks its throw kind.
constexpr uint32_t kModeGrenade1 = TK::kThrowFirst + 1;
// Grenade subtypes don't follow the order of the throw kinds: subtype 1 is the second kind, 2 the
// last, 3 the first and 4 the third.
constexpr uint32_t kModeGrenade2 = TK::kThrowLast;
constexpr uint32_t kModeGrenade3 = TK::kThrowFirst;
constexpr uint32_t kModeGrenade4 = TK::kThrowFirst + 2;

// Item kinds of items with uses.
enum : int32_t { kMedikit = 0, kGrenade, kMine, kDefuse, kExplosive, kOpener, kTool };
// A subtype of kExplosive. It needs no click into the world: SelectHandMode queues the trigger at
// once.
constexpr int32_t kRemoteDetonator = 4;
constexpr int32_t kWeaponClassNone = 4;
constexpr int32_t kFullMagazineSound = 71;

// The pending mode and sound of an item with uses; mode 0xFFFFFFFF leaves
// the pending mode as it is, sound -1 plays none.
struct CHandItem {
  uint32_t mode;
  int32_t sound;
};
// Must stay outside the range of real target kinds, because SelectHandMode compares against it
// before setting the mode.
constexpr uint32_t kUnchanged = 0xFFFFFFFFu;

// Maps the item in hand to what SelectHandMode applies. Mode and sound are independent: an unknown
// medikit subtype still asks for a heal target but is silent, while an unknown grenade subtype
// plays its sound and leaves the mode alone.
CHandItem HandItemOf(int32_t kind, int32_t subType) {
  switch (kind) {
    case kMedikit: return {TK::kHeal, subType == 1 ? 63 : subType == 2 ? 62 : subType == 3 ? 64 : -1};
    case kGrenade: {
      static constexpr uint32_t kModes[4] = {kModeGrenade1, kModeGrenade2, kModeGrenade3, kModeGrenade4};
      // Subtypes count from 1 and the table from 0, so the range test has to come before the
      // lookup: subtype 3 reads entry 2, and subtype 0 or 5 reads nothing.
      return {subType >= 1 && subType <= 4 ? kModes[subType - 1] : kUnchanged, 66};
    }
    case kMine: return {TK::kPlantMine, 53};
    case kDefuse: return {TK::kDisarm, 53};
    case kExplosive:
      if (subType == 1) return {TK::kPlantExplosivesTimed, 53};
      if (subType == 2) return {TK::kPlantExplosivesRemote, 53};
      if (subType == kRemoteDetonator) return {kUnchanged, 52};
      return {kUnchanged, -1};
    case kOpener: {
      static constexpr uint32_t kModes[3] = {TK::kDoorKey, TK::kDoorCrowbar, TK::kDoorLockPick};
      static constexpr int32_t kSounds[3] = {67, 65, 68};
      if (subType >= 1 && subType <= 3) return {kModes[subType - 1], kSounds[subType - 1]};
      return {kUnchanged, -1};
    }
    case kTool: return {TK::kRepair, 69};
    default: return {kUnchanged, -1};
  }
}

// True when this very command is the one recorded for the character in the command groups, matched
// by sequence number. It is false without groups, so callers may call groups->Remove after a true
// answer without a null test of their own.
bool IsLinked(const Logic::KS::CCommandGroups* groups, int32_t id, const Logic::KS::CPlayerCommand& command) {
  return groups != nullptr && command.IsCancellable() && groups->Find(id) == command.GetSequence();
}

}  // namespace combat_hud_orders

namespace cho = combat_hud_orders;

namespace Client::Interface {

// The receivers of an order. In plan mode, or without a squad, that is at most the one selected
// control; otherwise it is each able member of the selection. The result may be empty, in which
// case an order does nothing.
std::vector<Logic::KS::CPlayerControlQueue*> CCombatHUD::CollectSelection() const {
  std::vector<Logic::KS::CPlayerControlQueue*> selection;
  const Logic::KS::CPlayerSquad* squad = GetSquad();
  if (m_planMode || squad == nullptr) {
    if (Logic::KS::CPlayerControlQueue* selected = GetSelectedControl()) selection.push_back(selected);
    return selection;
  }
  std::vector<Logic::KS::CPlayerControl*> able;
  squad->GetSelection().CollectAble(able);
  for (Logic::KS::CPlayerControl* control : able) {
    // Orders need a command queue, so controls of another type are left out here.
    if (auto* queue = dynamic_cast<Logic::KS::CPlayerControlQueue*>(control)) selection.push_back(queue);
  }
  return selection;
}

// Switches a member to its weapon (mode 0) or hand item (any other mode) and sets what the next
// click asks for. True means that the matching weapon or item was found, even if the pending mode
// stayed as it was.
bool CCombatHUD::SelectHandMode(int32_t mode, Logic::KS::CPlayerControlQueue& control, bool force) {
  CPlayerQuickbar* bar = FindQuickbar(control);
  if (bar == nullptr) return false;
  if (!bar->SelectToggle(mode, force)) {
    // The toggle did not end up selected, so the mode of an earlier weapon or item must not linger
    // for the next click.
    SetPendingMode(TK::kAuto);
    return false;
  }
  const Logic::KS::CWorldCharacterInventory& inventory = control.GetPlayer().GetWorldCharacter().GetInventory();
  if (mode == 0) {
    const Logic::KS::CItemWeaponData* weapon = inventory.GetWeapon();
    if (weapon == nullptr) return false;
    if (weapon->weaponClass == Logic::KS::CWorldCharacterInventory::kWeaponClassKnife) {
      SetPendingMode(TK::kMelee);
      // Picks one of two sounds, 30 or 31; firearms and the rest below pick one of four, 32 to 35.
      m_desktop->PlaySound(30 + BaseRand() % 2);
    } else {
      SetPendingMode(TK::kAttack);
      m_desktop->PlaySound(32 + BaseRand() % 4);
    }
    return true;
  }
  const Logic::KS::CItemUsesData* item = inventory.GetHandItem();
  if (item == nullptr) return false;
  const cho::CHandItem hand = cho::HandItemOf(item->itemKind, item->subType);
  if (hand.mode != cho::kUnchanged) SetPendingMode(hand.mode);
  // The detonator is the one item that acts on selection, without waiting for a target.
  if (item->itemKind == cho::kExplosive && item->subType == cho::kRemoteDetonator) control.QueueTriggerRemote();
  if (hand.sound != -1) m_desktop->PlaySound(hand.sound);
  return true;
}

// Queues a reload only for a weapon that takes ammunition and isn't full. With a clip size of 30,
// an amount of 30 gives just the full-magazine sound, while 12 or an empty slot queues the reload.
void CCombatHUD::ReloadCheck(Logic::KS::CPlayerControlQueue& control) {
  const Logic::KS::CWorldCharacterInventory& inventory = control.GetPlayer().GetWorldCharacter().GetInventory();
  const Logic::KS::CItemWeaponData* weapon = inventory.GetWeapon();
  if (weapon == nullptr || weapon->weaponClass == Logic::KS::CWorldCharacterInventory::kWeaponClassKnife ||
      weapon->weaponClass == cho::kWeaponClassNone)
    return;
  const Logic::KS::CItemSlot& magazine = inventory.GetSlot(Logic::KS::CWorldCharacterInventory::kSlotAmmunition, 0);
  if (magazine.IsOccupied() && magazine.amount >= weapon->clipSize) {
    m_desktop->PlaySound(cho::kFullMagazineSound);
    return;
  }
  control.QueueReload();
  m_desktop->PlaySound(50 + BaseRand() % 2);
}

// Takes back a member's last command, or all of them, and keeps the command groups in step. Links
// are removed while the queue still holds the commands, because IsLinked needs their sequence
// numbers.
void CCombatHUD::RemoveMemberCommands(int32_t member, bool all) {
  Logic::KS::CPlayerSquad* squad = GetSquad();
  Logic::KS::CPlayerControlQueue* control = squad != nullptr ? squad->GetMember(member) : nullptr;
  if (control == nullptr) return;
  const Game::KS::PlayerControlLevel level = GetLevel();
  Logic::KS::CCommandGroups* groups = level.controls != nullptr ? &level.controls->GetCommandGroups() : nullptr;
  const int32_t id = control->GetPlayer().GetWorldCharacter().GetId();
  // With nothing queued there is no link to look for, and back() further down would be undefined
  // on an empty queue. The member leaves its group instead, and the stack isn't marked for a
  // rebuild.
  if (control->GetQueue().empty()) {
    if (level.controls != nullptr) level.controls->GetSquadManager().LeaveGroup(control);
    control->UndoLastCommand();
    return;
  }
  if (all) {
    for (const Logic::KS::CPlayerCommand& command : control->GetQueue()) {
      if (cho::IsLinked(groups, id, command)) groups->Remove(id);
    }
    control->CancelCommands();
  } else if (cho::IsLinked(groups, id, control->GetQueue().back())) {
    groups->Remove(id);
  }
  // Runs after both branches, so removing all also ends with this call.
  control->UndoLastCommand();
  m_stack->MarkForRebuild();
  // The complement differs from the old value in every bit, so a comparison with a checksum equal
  // to the old one reports a change.
  m_queueChecksum = ~m_queueChecksum;
}

// The result tells whether the member exists, not whether a screen opened: with another overlay
// open it still returns true, and kMemberScreen then still selects the member.
bool CCombatHUD::OpenCharacterScreenForMember(int32_t member) {
  Logic::KS::CPlayerSquad* squad = GetSquad();
  Logic::KS::CPlayerControlQueue* control = squad != nullptr ? squad->GetMember(member) : nullptr;
  if (control == nullptr) return false;
  if (m_desktop->GetOpenOverlay() == nullptr) {
    Logic::KS::CTacticalPlayer& player = control->GetPlayer();
    m_desktop->OpenCharacterScreen(player.GetWorldCharacter(), player.GetPosition());
  }
  return true;
}

void CCombatHUD::ToggleActionBar() {
  m_actionBarShown = !m_actionBarShown;
  m_window->SetActionBarToggleState(m_actionBarShown);
  // The lines need both conditions, so showing the bar outside plan mode leaves them hidden.
  m_lines->SetVisible(m_planMode && m_actionBarShown);
}

// Dispatches by message number and returns true for each message it knows, even when there is no
// squad, mouse control or selection to act on. Other messages go to the base window.
bool CCombatHUD::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  Game::KS::CPlayerControlMouse* mouse = m_links.mouse;
  const auto select = [mouse](int32_t member, bool add, bool focus) {
    if (mouse != nullptr) mouse->SelectPlayer(member, add, focus);
  };
  // Works on the list CollectSelection returns, so an order that changes the selection doesn't
  // disturb the loop.
  const auto forEach = [this](const auto& order) {
    for (Logic::KS::CPlayerControlQueue* control : CollectSelection()) order(*control);
  };
  switch (message) {
    case kStanceAiming:
    case kStanceStanding:
    case kStanceDucked:
    case kStanceProne: {
      // Counts stances upward from prone: kStanceProne gives 0 and a message three below it gives
      // 3. The message values must therefore stay consecutive and in this order.
      const int32_t stance = kStanceProne - message;
      forEach([stance](Logic::KS::CPlayerControlQueue& c) { c.QueueTakeStance(stance); });
      return true;
    }
    case kWeaponToggle:
    case kItemToggle: {
      // Selection comes first, because GetSelectedControl below is meant to yield the member whose
      // button was pressed.
      select(parameter, false, false);
      if (Logic::KS::CPlayerControlQueue* selected = GetSelectedControl())
        SelectHandMode(message == kWeaponToggle ? 0 : 1, *selected, false);
      return true;
    }
    case kReloadMember: {
      select(parameter, false, false);
      // Clears the toggles of the bar together with the pending mode further down, so that no
      // weapon or item stays marked while clicks are back to automatic.
      if (CPlayerQuickbar* bar = GetQuickbar(parameter)) bar->ClearToggles();
      if (Logic::KS::CPlayerControlQueue* selected = GetSelectedControl()) {
        ReloadCheck(*selected);
        SetPendingMode(TK::kAuto);
      }
      return true;
    }
    case kPendingMode10: SetPendingMode(TK::kMove); return true;
    case kPendingMode15: SetPendingMode(TK::kTrade); return true;
    case kGuard: {
      Logic::KS::CPlayerControlQueue* selected = GetSelectedControl();
      if (selected == nullptr) return true;
      // The selected member toggles first and its new state is the target for the rest. If it was
      // off and another was already on, both end up on; toggling each one blindly would swap them
      // instead.
      selected->ToggleAiming();
      const bool guard = selected->IsPlayerAiming();
      forEach([guard, selected](Logic::KS::CPlayerControlQueue& c) {
        if (&c != selected && c.IsPlayerAiming() != guard) c.ToggleAiming();
      });
      return true;
    }
    case kFireModeSingle:
    case kFireModeBurst:
    case kFireModeAuto: {
      // Relies on the three messages being consecutive: kFireModeSingle gives mode 0, the next
      // ones 1 and 2.
      const int32_t mode = message - kFireModeSingle;
      forEach([mode](Logic::KS::CPlayerControlQueue& c) { c.QueueSetFireMode(mode); });
      return true;
    }
    case kRemoveLast: RemoveMemberCommands(parameter, false); return true;
    case kRemoveAll: RemoveMemberCommands(parameter, true); return true;
    case kRemoveSquad:
      // Goes through the rows of the squad, not the selection; a row without a member returns
      // early.
      for (int32_t i = 0; i < kRows; ++i) RemoveMemberCommands(i, true);
      return true;
    case kHalt:
      forEach([](Logic::KS::CPlayerControlQueue& c) {
        c.CancelCommands();
        c.StopCurrentCommand();
      });
      return true;
    case kRoofs:
      if (mouse != nullptr) mouse->SetGroupHiding(!mouse->IsGroupHiding());
      return true;
    case kPreviousSquad:
      if (mouse != nullptr) mouse->SelectPreviousSquad();
      return true;
    case kNextSquad:
      if (mouse != nullptr) mouse->SelectNextSquad();
      return true;
    case kMarker: {
      const CCombatMarkerItemWindow* marker = m_markers->GetMarker(parameter);
      // Hidden markers keep the position of their last use, so visibility is tested before the
      // camera moves. GetMarker answers null for a parameter out of range.
      if (marker != nullptr && marker->IsVisible() && m_links.lookAt) m_links.lookAt(marker->GetWorldPosition());
      return true;
    }
    case kReload:
      forEach([this](Logic::KS::CPlayerControlQueue& c) { ReloadCheck(c); });
      SetPendingMode(TK::kAuto);
      return true;
    case kCharacterScreen: {
      const int32_t row = SelectedRow();
      // Without a selected row the first member's screen opens.
      OpenCharacterScreenForMember(row != -1 ? row : 0);
      return true;
    }
    case kStanceUp:
      forEach([](Logic::KS::CPlayerControlQueue& c) {
        // Stances run from 0 to 3; members already at the end are skipped while the others still
        // change. Stepping down has the matching test against 0.
        if (c.GetPlayer().GetStance() < 3) c.QueueStanceUp();
      });
      return true;
    case kStanceDown:
      forEach([](Logic::KS::CPlayerControlQueue& c) {
        if (c.GetPlayer().GetStance() > 0) c.QueueStanceDown();
      });
      return true;
    case kItemKey:
    case kWeaponKey: {
      const int32_t row = SelectedRow();
      if (row == -1) return true;
      select(row, false, true);
      // The key passes force as true, unlike the button case above, and also asks for camera focus
      // when selecting.
      if (Logic::KS::CPlayerControlQueue* selected = GetSelectedControl())
        SelectHandMode(message == kItemKey ? 1 : 0, *selected, true);
      return true;
    }
    case kRemoveLastKey:
    case kRemoveAllKey: {
      const int32_t row = SelectedRow();
      if (row != -1) RemoveMemberCommands(row, message == kRemoveAllKey);
      return true;
    }
    case kToggleActionBar: ToggleActionBar(); return true;
    case kMemberScreen:
      if (OpenCharacterScreenForMember(parameter)) select(parameter, false, false);
      return true;
    // The desktop's selection of a squad member, answered here where the
    // mouse control is known.
    case cho::kSelectAdding: {
      // Either shift key counts; holding one adds the member to the selection instead of replacing
      // it.
      const bool shift =
          m_desktop->GetControls().KeyState(kShiftKeys[0]) > 0 || m_desktop->GetControls().KeyState(kShiftKeys[1]) > 0;
      select(parameter, shift, true);
      return true;
    }
    case cho::kSelect: select(parameter, false, false); return true;
    default: return CUIWindow::OnMessage(action, message, parameter);
  }
}

}  // namespace Client::Interface
