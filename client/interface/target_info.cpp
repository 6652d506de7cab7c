/*
 * Fills and draws a small text panel that tells what an attack or item use on a given target would
 * achieve. The public Show methods for characters, vehicles and objects start from cleared rows,
 * work out the figures and write them as label and value pairs. Characters and vehicles share
 * ShowAttack, while items and objects go through ShowItemUse. Layout then measures the texts,
 * packs the filled rows together and sizes the box that Draw frames, so it has to run after the
 * last row is set. The figures behind an attack's texts are kept in m_figures until the rows are
 * next cleared.
 */
#include "client/interface/target_info.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>

#include "client/interface/desktop.h"
#include "client/interface/wide_format.h"
#include "code_shared/base/text_util.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/element_style.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_interfaces.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/vehicle.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/shot_hits.h"
#include "rules/tactical/tactical_player.h"
#include "rules/tactical/weapon_fire.h"

namespace target_info {

using Logic::KS::CWorldCharacter;

// Serves both as the shortest line worth casting a ray along and as the least visible fraction
// that counts as seeing the target.
constexpr float kEpsilon = 1.1920929e-7f;
// Width of one hit chance class: HitChanceClass counts how many such steps are begun before the
// chance is used up.
constexpr float kChanceStep = 0.3f;
constexpr int32_t kMaxHitClass = 4;
constexpr int32_t kMuzzlePoint = 6;
constexpr int32_t kQueryShots = 3;
constexpr int32_t kAttackContext = 1;
constexpr int32_t kDoorKind = 9;
constexpr int32_t kDoorLockContext = 19;
// Weapons below this damage yield a share of 0, which also keeps DamageShare from dividing by zero
// when there is no weapon.
constexpr int32_t kMinimumWeaponDamage = 1;
// Share of the weapon's damage that counts, indexed by hit zone. The index must be 0 to 3, so
// ShowCharacterTarget clamps the zone first; vehicles have no zones here and pass 1.0.
constexpr float kZoneFactors[4] = {1.0f, 0.75f, 0.5f, 0.5f};
constexpr size_t kValueBuffer = 64;
// Room kept between the widest row's label and its value.
constexpr int32_t kColumnGap = 12;

// The label of an item use by context kind and the skill that gives its
// chance (-1: none).
struct CItemUse {
  int32_t contextKind;
  int32_t label;
  int32_t skill;
};
// ShowItemUse takes the first entry whose context kind matches, so a kind should appear only once.
// A kind that is not listed leaves the panel empty.
constexpr CItemUse kItemUses[] = {
    {3, 378, CWorldCharacter::kDerivedExplosivePlantingChance},
    {4, 378, CWorldCharacter::kDerivedExplosivePlantingChance},
    {5, 378, CWorldCharacter::kDerivedMinePlantingChance},
    {13, 377, CWorldCharacter::kDerivedDisarmingChance},
    {16, 376, CWorldCharacter::kDerivedHealingChance},
    {17, 384, CWorldCharacter::kDerivedToolChance},
    {18, 52, -1},
    {20, 385, CWorldCharacter::kDerivedForcingChance},
    {21, 382, CWorldCharacter::kDerivedLockPickingChance},
};
// The one context whose label depends on the value: a negative value suppresses it.
constexpr int32_t kNoValueContext = 18;

// The fire mode the next attack takes: the last change queued, else the
// character's own.
int32_t AttackMode(const Logic::KS::CPlayerControlQueue& control) {
  int32_t mode = control.GetPlayer().GetWorldCharacter().GetFireMode();
  // The whole queue is walked without stopping at a match, so a later change overrides an earlier
  // one. With an own mode of 0 and queued changes to 1 and then 2, the result is 2.
  for (const Logic::KS::CPlayerCommand& command : control.GetQueue()) {
    if (command.GetKind() == Logic::KS::CommandKind::kSetFireMode) mode = command.GetIntParam(0);
  }
  return mode;
}

// Whether a line-of-sight ray from the shooter reaches the vehicle: the
// shooter's own sight point is free and the first thing between it and the
// point is the vehicle itself, or nothing.
bool LineClearToVehicle(Logic::KS::CCombatRayCaster& rays, const Logic::KS::CPlayerPose& shooter,
                        const CMatVector3& point, int32_t vehicleId) {
  // The ray below starts at the second of these two sight points and so cannot notice anything
  // between them; that stretch has to be tested separately.
  if (!rays.IsClearBothWays(kQueryShots, shooter.GetCharacterId(), Logic::KS::CCombatRayCaster::kOwnerKindCharacter,
                            shooter.GetTargetPoint(kQueryShots, false), shooter.GetTargetPoint(kQueryShots, true)))
    return false;
  const CMatVector3 from = shooter.GetTargetPoint(kQueryShots, true);
  const CMatVector3 line = point - from;
  const float length = line.Length();
  // A shooter practically on the point has nothing in between, and the division by length below
  // needs a length above zero.
  if (length <= kEpsilon) return true;
  Logic::KS::CCombatRayHit hit;
  if (!rays.CastCombatRay(hit, kQueryShots, -1, Logic::KS::CCombatRayCaster::kNoExclusion, from, line * (1.0f / length),
                          length))
    return true;
  // The owner word carries the id in its low 24 bits, so the top byte is masked off before
  // comparing. The group must match too, since an equal id in another group is a different object.
  return hit.group == Logic::KS::ShotHits::kGroupVehicle &&
         static_cast<int32_t>(hit.ownerWord & 0x00FFFFFFu) == vehicleId;
}

}  // namespace target_info

namespace ti = target_info;

namespace Client::Interface {

// The line height is the style's line spacing if positive, else its text size, or 16 without a
// style. It is computed from m_style in the initializer list, so m_style must stay declared before
// m_lineHeight in the class.
CPlayerTargetInfo::CPlayerTargetInfo(CDesktop* desktop, const CUIRect& rect)
    : CUIWindow(rect, UIW_TRANSPARENT), m_desktop(desktop), m_style(desktop->GetElementStyle(kStyle)),
      m_lineHeight(static_cast<int16_t>(m_style != nullptr && m_style->LineSpacing > 0
                                            ? m_style->LineSpacing
                                            : (m_style != nullptr ? m_style->TextSize : 16))) {
  m_background = new CUIWindowImageView(rect, m_style);
  m_background->SetLayer(kLayer);
  if (m_style != nullptr) {
    for (CUIColorGradient& state : m_background->Colors) state = m_style->GetStateGradient(kBackgroundState);
  }
  AddChild(m_background);
  for (int32_t row = 0; row < kRows; ++row) {
    // Each row is a label view and a value view one layer above the background. They need
    // different alignments because Layout gives both the same rectangle.
    for (auto* views : {&m_labels, &m_values}) {
      auto* view = new CUIWindowTextView(rect, m_style);
      view->SetLayer(static_cast<uint8_t>(kLayer + 1));
      view->HorizontalAlignment = views == &m_labels ? 0 : 1;
      (*views)[static_cast<size_t>(row)] = view;
      AddChild(view);
    }
  }
  // All rows are still empty here, so this shrinks the panel to nothing at its top left corner
  // until something is shown.
  Layout();
}

std::u16string CPlayerTargetInfo::HelpText(int32_t id) const { return m_desktop->GetText(CDesktop::kHelpTexts, id); }

// Turns a hit chance from 0 to 1 into a class from 0 to 4 by counting the steps of 0.3 it takes to
// use it up. A chance of 0.5 leaves 0.2 and then falls below zero, giving class 2; 1.0 still has
// about 0.1 left after three steps and gives 4. Only a chance of zero or less gives 0, so even a
// tiny one shows as class 1.
int32_t CPlayerTargetInfo::HitChanceClass(float value) {
  int32_t n = 0;
  while (value > 0.0f && n < ti::kMaxHitClass) {
    value -= ti::kChanceStep;
    ++n;
  }
  return n;
}

// The limits are exclusive: 90 is still class 2, 65 is still class 1, and zero or less is class 0.
int32_t CPlayerTargetInfo::SkillChanceClass(float skill) {
  if (skill > 90.0f) return 3;
  if (skill > 65.0f) return 2;
  return skill > 0.0f ? 1 : 0;
}

// Percentage of the weapon's damage that gets through. Damage is full up to ten range units and
// then falls linearly to nothing at twice that distance; armour is subtracted last. With damage
// 40, distance 15, range unit 1, zone factor 0.75 and armour 5, half the damage is left by range,
// 15 after the zone and 10 after armour, so the result is 25.
int32_t CPlayerTargetInfo::DamageShare(int32_t weaponDamage, float distance, float rangeUnit, float zoneFactor,
                                       float armour) {
  if (weaponDamage < ti::kMinimumWeaponDamage) return 0;
  const float reach = 10.0f * rangeUnit;
  // Without a weapon range every distance lies beyond it.
  const float beyond = reach > 0.0f ? std::max(0.0f, distance / reach - 1.0f) : 1.0f;
  const float range = std::max(0.0f, 1.0f - beyond);
  const float damage = static_cast<float>(weaponDamage) * range * zoneFactor;
  // Both sides are cut to whole numbers before subtracting, and armour stronger than the damage
  // gives 0 instead of a negative share.
  const int32_t through = std::max(0, static_cast<int32_t>(damage) - static_cast<int32_t>(armour));
  return through * 100 / weaponDamage;
}

CPlayerTargetInfo::CRowText CPlayerTargetInfo::GetRow(int32_t row) const {
  if (row < 0 || row >= kRows) return {};
  return {m_labels[static_cast<size_t>(row)]->GetText(), m_values[static_cast<size_t>(row)]->GetText()};
}

// Resets the attack figures along with the texts, so it must run before ShowAttack fills them. The
// box keeps its old size until Layout is called.
void CPlayerTargetInfo::ClearRows() {
  for (int32_t row = 0; row < kRows; ++row) SetRow(row, u"", u"");
  m_figures = CAttackFigures{};
}

void CPlayerTargetInfo::SetRow(int32_t row, const std::u16string& label, const std::u16string& value) {
  m_labels[static_cast<size_t>(row)]->SetText(label);
  m_values[static_cast<size_t>(row)]->SetText(value);
  // Restores the style's own colour, which undoes a colour left by an earlier target.
  // SetValueColor therefore has to be called after SetRow for the same row.
  if (m_style != nullptr) m_values[static_cast<size_t>(row)]->Colors[1] = m_style->GetStateGradient(1);
}

void CPlayerTargetInfo::SetValueColor(int32_t row, int32_t gradient) {
  if (const CUITemplates* templates = m_desktop->GetTemplates())
    m_values[static_cast<size_t>(row)]->Colors[1] = templates->GetColorGradient(gradient);
}

// Sizes the box to the filled rows and stacks them without gaps, keeping the top left corner where
// it is. Rows with neither label nor value take no space, so fixed row numbers can be used freely
// by the Show methods.
void CPlayerTargetInfo::Layout() {
  int32_t rows = 0;
  int32_t width = 0;
  CUIFontOutput* output = m_style != nullptr ? &m_style->GetFontOutput() : nullptr;
  if (output != nullptr) output->SetFontSize(m_style->TextSize);
  for (int32_t row = 0; row < kRows; ++row) {
    const std::u16string& label = m_labels[static_cast<size_t>(row)]->GetText();
    const std::u16string& value = m_values[static_cast<size_t>(row)]->GetText();
    if (label.empty() && value.empty()) continue;
    ++rows;
    if (output != nullptr)
      width = std::max(width, output->MeasureText(label) + output->MeasureText(value) + target_info::kColumnGap);
  }
  m_shownRows = rows;
  m_narrowestGap = rows > 0 ? INT32_MAX : 0;
  const int32_t left = m_rect.left;
  const int32_t top = m_rect.top;
  // The extra 9 and 5 are margins around the text: a width of 152 and three rows of height 16 make
  // a box of 161 by 53. With no rows the box has no size, which Draw takes as a sign to paint no
  // border.
  const CUIRect box =
      rows > 0 ? CUIRect(left, top, left + width + 9, top + rows * m_lineHeight + 5) : CUIRect(left, top, left, top);
  m_rect = box;
  m_background->SetRect(box);
  int32_t y = top + 1;
  for (int32_t row = 0; row < kRows; ++row) {
    CUIWindowTextView* label = m_labels[static_cast<size_t>(row)];
    CUIWindowTextView* value = m_values[static_cast<size_t>(row)];
    if (label->GetText().empty() && value->GetText().empty()) {
      // Empty rows are collapsed to a point so that they do not keep a rectangle from an earlier
      // layout.
      label->SetRect(CUIRect(left, top, left, top));
      value->SetRect(CUIRect(left, top, left, top));
      continue;
    }
    // The line is 3 narrower than the measured width, so the widest row ends up with a gap of 9
    // out of the column gap of 12.
    const CUIRect line(left + 5, y, left + width + 2, y + m_lineHeight);
    label->SetRect(line);
    value->SetRect(line);
    if (output != nullptr)
      m_narrowestGap = std::min(
          m_narrowestGap, line.Width() - output->MeasureText(label->GetText()) - output->MeasureText(value->GetText()));
    y += m_lineHeight;
  }
}

// Move takes an offset, so the wanted corner is turned into a difference from the present one.
void CPlayerTargetInfo::MoveTo(int32_t x, int32_t y) { Move(x - m_rect.left, y - m_rect.top, true); }

void CPlayerTargetInfo::Draw(CUIDisplay& display) {
  if (m_rect.Height() <= 0 || m_style == nullptr) return;
  const CUIColorGradient& border = m_style->GetStateGradient(kBorderState);
  const CUIRect& r = m_rect;
  // The border lies one pixel outside the box. The top and bottom strips reach over the corners
  // and the side strips stop short of them, so no corner is painted twice.
  const CUIRect edges[4] = {
      CUIRect(r.left - 1, r.top - 1, r.right + 1, r.top), CUIRect(r.left - 1, r.bottom, r.right + 1, r.bottom + 1),
      CUIRect(r.left - 1, r.top, r.left, r.bottom), CUIRect(r.right, r.top, r.right + 1, r.bottom)};
  for (const CUIRect& edge : edges)
    display.DrawImageGradient(nullptr, edge, CUIRect(0, 0, 1, 1), border, 1, static_cast<uint8_t>(kLayer + 1),
                              CUIPoint{});
}

// Writes rows 2 to 4 (hit chance, damage share, aiming time) and the matching figures. It neither
// clears nor lays out; the caller does the first before and the second after.
void CPlayerTargetInfo::ShowAttack(const Logic::KS::CPlayerControlQueue& control, const Logic::KS::CPlayerPose& pose,
                                   Logic::KS::CCombatRayCaster* rays, const CMatVector3& aimPoint, bool lineClear,
                                   int32_t targetId, int16_t targetGroup, float zoneFactor, float armour) {
  const Logic::KS::CWorldCharacter& shooter = control.GetPlayer().GetWorldCharacter();
  Logic::KS::CPlayerPose aiming = pose;
  // Only a copy of the pose is turned, and this comes before the distance is taken because the
  // muzzle point moves with the turn.
  aiming.LookAt(aimPoint);
  const float distance = (aimPoint - aiming.GetBodyPoint(ti::kMuzzlePoint, true)).Length();
  float hit = 0.0f;
  if (lineClear && rays != nullptr) {
    std::map<int32_t, float> chances;
    Logic::KS::WeaponFire::EstimateHitChances(*rays, aiming, chances, shooter, ti::AttackMode(control), aimPoint,
                                              targetId, targetGroup);
    // Indexing the map yields 0 when the estimate holds no entry for the target. The chance also
    // stays 0 when the line is blocked or there is no ray caster.
    hit = chances[targetId];
  }
  // Adding a half rounds to the nearest percent: 0.456 becomes 46.
  m_figures.hitPercent = static_cast<int32_t>(hit * 100.0f + 0.5f);
  const int32_t chance = HitChanceClass(hit);
  m_figures.chanceClass = chance;
  m_figures.distance = distance;
  m_figures.stance = pose.GetStance();
  // Text ids run downwards as the class rises, while the gradients in the next line run upwards.
  SetRow(2, u"", HelpText(kHitClassTexts - chance));
  SetValueColor(2, kChanceGradient + chance);

  const Logic::KS::CItemWeaponData* weapon = shooter.GetInventory().GetWeapon();
  const Logic::KS::CItemRecord* ammunition =
      shooter.GetInventory().GetItemRecord(Logic::KS::CWorldCharacterInventory::kSlotAmmunition, 0);
  const Logic::KS::CItemAmmunitionData* rounds = ammunition != nullptr ? ammunition->GetAmmunitionData() : nullptr;
  // The ammunition scales the armour, not the damage; without ammunition data the armour counts in
  // full.
  const float factor = rounds != nullptr ? rounds->armorFactor : 1.0f;
  const int32_t share =
      DamageShare(weapon != nullptr ? weapon->damage : 0, distance,
                  shooter.GetDerivedAttribute(Logic::KS::CWorldCharacter::kDerivedWeaponRange, nullptr), zoneFactor,
                  armour * factor);
  SetRow(3, HelpText(kDamageLabel), FormatWide(u"%d%%", {share}, ti::kValueBuffer));
  m_figures.damageShare = share;

  const float time = Logic::KS::WeaponFire::GetAttackTimeFactor(shooter, pose.GetStance(), true, distance);
  m_figures.aimingSeconds = time;
  char seconds[ti::kValueBuffer];
  std::snprintf(seconds, sizeof(seconds), "%.2f s", static_cast<double>(time));
  std::u16string wide;
  WidenString(seconds, wide);
  SetRow(4, HelpText(kAimingLabel), wide);
}

// An attack fills all five rows for the zone aimed at. Contexts 16 and 17 describe the item in the
// shooter's hand instead, with the item's kind passed as the value the skill is tested against.
void CPlayerTargetInfo::ShowCharacterTarget(const Logic::KS::CPlayerControlQueue& control,
                                            const Logic::KS::CPlayerPose& pose, Logic::KS::CCombat&,
                                            Logic::KS::CCombatRayCaster* rays, int32_t contextKind,
                                            const Logic::KS::CTacticalPlayer& target, int32_t zone) {
  ClearRows();
  if (contextKind == ti::kAttackContext) {
    const int32_t hitZone = std::clamp(zone, 0, 3);
    SetRow(0, HelpText(kAttackLabel), u"");
    SetRow(1, HelpText(kZoneLabel), HelpText(kZoneNames + hitZone));
    const Logic::KS::CPlayerPose targetPose = target.MakePose();
    const CMatVector3 aimPoint = targetPose.GetHitZonePoint(hitZone);
    // The shooter turns to the target before the line is tested.
    Logic::KS::CPlayerPose shooter = pose;
    shooter.LookAt(aimPoint);
    float visible = 0.0f;
    // Some part of the chosen zone has to be visible, not just of the target as a whole. A missing
    // ray caster counts as no clear line.
    const bool clear = rays != nullptr &&
                       rays->VisibleFractionFromPose(ti::kQueryShots, shooter, targetPose, hitZone, visible) != 0 &&
                       visible > ti::kEpsilon;
    const float armour = static_cast<float>(target.GetWorldCharacter().GetInventory().GetArmor(hitZone));
    ShowAttack(control, pose, rays, aimPoint, clear, target.GetWorldCharacter().GetId(),
               Logic::KS::ShotHits::kGroupCharacter, ti::kZoneFactors[hitZone], armour);
    // Set only here because ShowAttack also serves vehicles and knows just the zone's factor.
    m_figures.zone = hitZone;
  } else if (contextKind == 16 || contextKind == 17) {
    if (const Logic::KS::CItemUsesData* item = control.GetPlayer().GetWorldCharacter().GetInventory().GetHandItem())
      ShowItemUse(control, contextKind, item->itemKind);
    return;
  }
  Layout();
}

// Aims at the vehicle's position and has no zone row. Contexts other than an attack leave the
// panel empty.
void CPlayerTargetInfo::ShowVehicleTarget(const Logic::KS::CPlayerControlQueue& control,
                                          const Logic::KS::CPlayerPose& pose, Logic::KS::CCombat&,
                                          Logic::KS::CCombatRayCaster* rays, int32_t contextKind,
                                          const Logic::KS::CVehicle& vehicle) {
  ClearRows();
  if (contextKind == ti::kAttackContext) {
    SetRow(0, HelpText(kAttackLabel), u"");
    const CMatVector3 aimPoint = vehicle.GetPosition();
    Logic::KS::CPlayerPose shooter = pose;
    shooter.LookAt(aimPoint);
    const bool clear = rays != nullptr && ti::LineClearToVehicle(*rays, shooter, aimPoint, vehicle.GetId());
    ShowAttack(control, pose, rays, aimPoint, clear, vehicle.GetId(), Logic::KS::ShotHits::kGroupVehicle, 1.0f,
               static_cast<float>(vehicle.GetArmour()));
  }
  Layout();
}

// Shows the label of the use and, where a skill governs it, the class of its chance. The value is
// the difficulty handed to the derived attribute. Clears and lays out by itself, so callers need
// do neither.
void CPlayerTargetInfo::ShowItemUse(const Logic::KS::CPlayerControlQueue& control, int32_t contextKind, int32_t value) {
  ClearRows();
  for (const ti::CItemUse& use : ti::kItemUses) {
    if (use.contextKind != contextKind) continue;
    if (contextKind != ti::kNoValueContext || value >= 0) SetRow(0, HelpText(use.label), u"");
    if (use.skill != -1) {
      const float difficulty = static_cast<float>(value);
      const float skill = control.GetPlayer().GetWorldCharacter().GetDerivedAttribute(use.skill, &difficulty);
      const int32_t chance = SkillChanceClass(skill);
      SetRow(2, u"", HelpText(kSkillClassTexts - chance));
      SetValueColor(2, kChanceGradient + chance);
    }
    break;
  }
  Layout();
}

void CPlayerTargetInfo::ShowObjectTarget(const Logic::KS::CPlayerControlQueue& control, Logic::KS::CCombat& combat,
                                         int32_t contextKind, const Logic::KS::CCombatItem& item) {
  if (item.GetKind() == ti::kDoorKind) {
    // This comes before the lock test so that a door the player's side does not know of reveals
    // nothing, not even whether its lock could be opened.
    if (!combat.GetKnowledge().KnowsItem(item.GetId())) {
      ClearRows();
      Layout();
      return;
    }
    if (contextKind == ti::kDoorLockContext) {
      ClearRows();
      const float lock = static_cast<float>(item.GetDifficulty());
      const float match = control.GetPlayer().GetWorldCharacter().GetDerivedAttribute(
          Logic::KS::CWorldCharacter::kDerivedKeyMatch, &lock);
      // Any positive key match counts as openable; the degree of the match is not shown.
      SetRow(0, HelpText(match > 0.0f ? kLockOpenable : kLockTooHard), u"");
      Layout();
      return;
    }
  }
  // Reached by objects that are not doors and by known doors in other contexts, with the object's
  // difficulty as the value.
  ShowItemUse(control, contextKind, item.GetDifficulty());
}

}  // namespace Client::Interface
