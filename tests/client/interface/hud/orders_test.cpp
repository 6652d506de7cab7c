// The HUD's orders: hand modes chosen by the quick slots and their keys,
// reloads, stances, fire modes, guard, halt and taking orders back, each as
// the player's clicks and keys give them, checked in the characters' queues
// and the mouse control; refused orders change nothing and say why.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "client/interface/combat_hud.h"
#include "client/interface/inventory_slots.h"
#include "client/interface/quick_bar.h"
#include "client/interface/widgets.h"
#include "rules/campaign/character_inventory.h"
#include "rules/tactical/player_command.h"
#include "tests/client/interface/hud/hud_fixture.h"
#include "tests/rules/tactical_fixtures/small_catalogue.h"
#include "presentation/target_kind.h"

namespace TK = ::Game::KS::TargetKind;

namespace {

using Client::Interface::CCombatHUD;
using Client::Interface::CPlayerCommand;
using hud_test::CombatHudTest;
using Inventory = Logic::KS::CWorldCharacterInventory;
namespace Kind = Logic::KS::CommandKind;
namespace fixtures = tactical_fixtures;

// Input codes of the keys the action bar's layout binds.
constexpr int32_t kKeyE = 14;
constexpr int32_t kKeyR = 27;
constexpr int32_t kKeyQ = 26;
constexpr int32_t kRightShift = 76;

std::vector<int32_t> Kinds(const Logic::KS::CPlayerControlQueue& control) {
  std::vector<int32_t> kinds;
  for (const Logic::KS::CPlayerCommand& command : control.GetQueue()) kinds.push_back(command.GetKind());
  return kinds;
}

class OrdersTest : public CombatHudTest {
 protected:
  void PutInHand(int32_t member, int16_t item) {
    Logic::KS::CItemSlot slot;
    slot.SetFromCatalogue(Logic().GetCatalogue(), item, 1);
    Character(member).GetInventory().SetSlot(Inventory::kSlotHand, -1, slot);
  }
  void PutWeapon(int32_t member, int16_t item) {
    Logic::KS::CItemSlot slot;
    slot.SetFromCatalogue(Logic().GetCatalogue(), item, 1);
    Character(member).GetInventory().SetSlot(Inventory::kSlotWeapon, -1, slot);
  }
  CUIWindow& Button(uint32_t element) { return *m_hud->GetActionBar()->GetElements().GetWindow(element); }
  // The tooltip the desktop shows after the pointer rested on the window.
  std::u16string ToolTipOver(const CUIWindow& window) {
    const CUIRect& r = window.GetRect();
    m_input.Point(static_cast<float>((r.left + r.right) / 2), static_cast<float>((r.top + r.bottom) / 2));
    Frames(30);
    return m_desktop->GetToolTipView()->GetShownText();
  }
  std::u16string Help(int32_t id) const { return m_desktop->GetText(Client::Interface::CDesktop::kHelpTexts, id); }
};

TEST_F(OrdersTest, TheHandItemKeyChoosesWhatTheNextClickDoesByTheItem) {
  Logic::KS::CCatalogue& catalogue = Logic().GetCatalogue();
  constexpr int16_t kRemoteTrigger = 91;
  fixtures::AddUsable(catalogue, kRemoteTrigger, 4, 4, 1);
  struct Case {
    int16_t item;
    uint32_t mode;
  };
  // Mode kAuto stands for "unchanged" from the weapon mode set before. The
  // orders wait in plan mode.
  m_game->TogglePlanMode();
  for (const Case& c : {Case{fixtures::kMine, TK::kPlantMine}, Case{fixtures::kMedikit, TK::kHeal},
                        Case{fixtures::kToolkit, TK::kRepair}, Case{fixtures::kKey, TK::kDoorKey},
                        Case{fixtures::kCrowbar, TK::kDoorCrowbar}, Case{fixtures::kLockPick, TK::kDoorLockPick},
                        Case{fixtures::kRemoteCharge, TK::kPlantExplosivesTimed},
                        Case{fixtures::kFragGrenade, TK::kAuto}, Case{kRemoteTrigger, TK::kAuto}}) {
    PutInHand(0, c.item);
    PressKey(1);
    PressKey(kKeyQ);
    ASSERT_EQ(m_mouse->GetRequestedKind(), TK::kAttack) << "the rifle";
    const size_t queued = Member(0).GetQueue().size();
    PressKey(kKeyE);
    EXPECT_EQ(m_mouse->GetRequestedKind(), c.mode == TK::kAuto ? TK::kAttack : c.mode) << c.item;
    const bool trigger = c.item == kRemoteTrigger;
    EXPECT_EQ(Member(0).GetQueue().size(), queued + (trigger ? 1 : 0)) << c.item;
    if (trigger) {
      EXPECT_EQ(Member(0).GetQueue().back().GetKind(), Kind::kTriggerRemote);
    }
    EXPECT_TRUE(m_hud->GetQuickbar(0)->GetSlot(1)->HasFlag(UIW_CHECKED)) << "the hand toggle is on";
    EXPECT_FALSE(m_hud->GetQuickbar(0)->GetSlot(0)->HasFlag(UIW_CHECKED));
    Member(0).CancelCommands();
  }
}

TEST_F(OrdersTest, ClickingTheWeaponSlotArmsTheMercenaryAndClickingAgainDisarms) {
  constexpr int16_t kKnife = 92;
  fixtures::AddWeapon(Logic().GetCatalogue(), kKnife, 3, 6, 0, 0, 1.0f);
  Frames(2);
  Client::Interface::CPlayerQuickbar& bar = *m_hud->GetQuickbar(1);
  ClickWindow(*bar.GetSlot(0));
  EXPECT_EQ(m_mouse->GetSelectedControl(), &Member(1)) << "the slot's row is selected";
  EXPECT_EQ(m_mouse->GetRequestedKind(), TK::kAttack);
  ClickWindow(*bar.GetSlot(0));
  EXPECT_EQ(m_mouse->GetRequestedKind(), TK::kAuto) << "the toggle unchecked: no half-chosen mode survives";
  PutWeapon(1, kKnife);
  Frames(1);
  ClickWindow(*bar.GetSlot(0));
  EXPECT_EQ(m_mouse->GetRequestedKind(), TK::kMelee) << "a knife strikes";
}

TEST_F(OrdersTest, AReloadWithAFullMagazineIsRefusedAndOneWithRoundsMissingQueued) {
  PressKey(1);
  PressKey(kKeyR);
  EXPECT_TRUE(Member(0).GetQueue().empty()) << "the magazine is full";
  EXPECT_EQ(Member(0).GetCurrentCommand().GetKind(), Kind::kNone);
  Character(0).GetInventory().ConsumeOne(Inventory::kSlotAmmunition, 0);
  m_game->TogglePlanMode();  // the order waits in the queue
  Frames(1);
  PressKey(kKeyR);
  EXPECT_EQ(Kinds(Member(0)), std::vector<int32_t>{Kind::kReload});
}

TEST_F(OrdersTest, StanceOrdersGoToEverySelectedMemberOrInPlanModeTheSelectedOne) {
  PressKey(1);
  m_input.Hold(kRightShift, true);
  PressKey(2);
  m_input.Hold(kRightShift, false);
  ASSERT_EQ(Squad().GetSelection().GetControls().size(), 2u);
  m_game->TogglePlanMode();  // orders wait in the queues
  Frames(1);
  ClickWindow(Button(CPlayerCommand::kStanceDucked));
  const auto counts = [this] {
    std::vector<size_t> sizes;
    for (int32_t i = 0; i < 3; ++i) sizes.push_back(Member(i).GetQueue().size());
    return sizes;
  };
  EXPECT_EQ(counts(), (std::vector<size_t>{1, 0, 0})) << "plan mode: the selected mercenary alone";
  m_game->TogglePlanMode();
  Frames(1);
  for (int32_t i = 0; i < 3; ++i) Member(i).CancelCommands();
  // Outside plan mode both; one that already aims goes no higher.
  Member(0).GetPlayer().SetStance(3);
  Member(1).GetPlayer().SetStance(1);
  m_hud->OnMessage(0, CCombatHUD::kStanceUp, 0);
  EXPECT_TRUE(Member(0).GetQueue().empty() && Member(0).GetCurrentCommand().GetKind() != Kind::kStanceUp);
  EXPECT_TRUE(!Member(1).GetQueue().empty() || Member(1).GetCurrentCommand().GetKind() == Kind::kStanceUp);
  EXPECT_TRUE(Member(2).GetQueue().empty()) << "not selected";
}

TEST_F(OrdersTest, HaltDropsTheQueueAndStopsWhatRunsButKeepsAChangeOfArmament) {
  PressKey(1);
  Member(0).QueueGoto(Member(0).GetPlayer().GetPosition() + CMatVector3(60.0f, 0.0f, 0.0f), 0, 1.0f);
  Frames(5);
  ASSERT_EQ(Member(0).GetCurrentCommand().GetKind(), Kind::kGoto) << "walking";
  m_game->TogglePlanMode();  // the orders below wait
  Frames(1);
  Member(0).QueueTakeStance(1);
  Member(0).RequestChangeArmament();
  Member(0).QueueTakeStance(0);
  ClickWindow(Button(CPlayerCommand::kHalt));
  EXPECT_EQ(Kinds(Member(0)), std::vector<int32_t>{Kind::kChangeArmament});
  EXPECT_EQ(Member(0).GetCurrentCommand().GetKind(), Kind::kNone) << "the walk stopped";
}

TEST_F(OrdersTest, GuardMakesEverySelectedMemberWatchAlike) {
  PressKey(1);
  m_input.Hold(kRightShift, true);
  PressKey(3);
  m_input.Hold(kRightShift, false);
  Member(2).ToggleAiming();  // one already watches
  ClickWindow(Button(CPlayerCommand::kGuard));
  EXPECT_TRUE(Member(0).IsPlayerAiming());
  EXPECT_TRUE(Member(2).IsPlayerAiming()) << "left as it is: it matches already";
  EXPECT_FALSE(Member(1).IsPlayerAiming()) << "not selected";
  ClickWindow(Button(CPlayerCommand::kGuard));
  EXPECT_FALSE(Member(0).IsPlayerAiming());
  EXPECT_FALSE(Member(2).IsPlayerAiming());
}

TEST_F(OrdersTest, ARefusedFireModeSaysWhyAndQueuesNothing) {
  // A pistol without bursts: its burst button is disabled and says why.
  constexpr int16_t kPistol = 93;
  Logic::KS::CItemWeaponData data;
  data.weaponClass = 2;
  data.calibre = 9;
  data.damage = 20;
  data.rpm = 300;
  data.clipSize = 12;
  data.bestRange = 20.0f;
  for (float& factor : data.stanceFactor) factor = 1.0f;
  auto record = std::make_unique<Logic::KS::CItemRecord>();
  record->InitWeapon(data, kPistol, kPistol);
  fixtures::RegisterRecord(Logic().GetCatalogue(), std::move(record), 450, 900);
  PutWeapon(0, kPistol);
  m_game->TogglePlanMode();
  PressKey(1);
  ASSERT_TRUE(Button(CPlayerCommand::kFireModeBurst).HasFlag(UIW_DISABLED));
  EXPECT_FALSE(Button(CPlayerCommand::kFireModeSingle).HasFlag(UIW_DISABLED));
  ClickWindow(Button(CPlayerCommand::kFireModeBurst));
  EXPECT_TRUE(Member(0).GetQueue().empty()) << "nothing queued";
  EXPECT_EQ(ToolTipOver(Button(CPlayerCommand::kFireModeBurst)), Help(1618));
  ClickWindow(Button(CPlayerCommand::kFireModeSingle));
  ASSERT_EQ(Kinds(Member(0)), std::vector<int32_t>{Kind::kSetFireMode});
  EXPECT_EQ(Member(0).GetQueue().back().GetIntParam(0), 0);
}

TEST_F(OrdersTest, LeavingIsRefusedWhileTheEnemyHoldsTheSectorAndTheNoticeSaysWhy) {
  Frames(2);
  ASSERT_FALSE(Logic().CanLeaveLevel()) << "the raider stands in the sector";
  EXPECT_TRUE(Button(CPlayerCommand::kLeaveLevel).HasFlag(UIW_DISABLED));
  EXPECT_FALSE(Button(CPlayerCommand::kLeaveLevelUnavailable).HasFlag(UIW_DISABLED));
  EXPECT_EQ(ToolTipOver(Button(CPlayerCommand::kLeaveLevelUnavailable)), Help(1611));
  ClickWindow(Button(CPlayerCommand::kLeaveLevel));
  EXPECT_EQ(m_desktop->GetCurrentModule(), Client::Interface::CDesktop::kCombatHUD) << "still in the level";
  EXPECT_NE(Logic().GetLevelInstance(), nullptr);
}

TEST_F(OrdersTest, TakingOrdersBackKeepsChangesOfArmamentAndOutfit) {
  m_game->TogglePlanMode();
  PressKey(1);
  Member(0).QueueTakeStance(1);
  Member(0).RequestChangeOutfit();
  Member(0).QueueTakeStance(0);
  Member(0).QueueTakeStance(2);
  m_hud->OnMessage(0, CCombatHUD::kRemoveLast, 0);
  EXPECT_EQ(Kinds(Member(0)), (std::vector<int32_t>{Kind::kChangeOutfit, Kind::kTakeStance}));
  m_hud->OnMessage(0, CCombatHUD::kRemoveAll, 0);
  EXPECT_EQ(Kinds(Member(0)), std::vector<int32_t>{Kind::kChangeOutfit});
  m_hud->OnMessage(0, CCombatHUD::kRemoveLast, 0);
  EXPECT_EQ(Kinds(Member(0)), std::vector<int32_t>{Kind::kChangeOutfit}) << "never taken back";
  // Members that are not there are passed over.
  m_hud->OnMessage(0, CCombatHUD::kRemoveSquad, 0);
  EXPECT_EQ(Kinds(Member(0)), std::vector<int32_t>{Kind::kChangeOutfit});
}

}  // namespace
