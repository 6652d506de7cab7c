#pragma once
// The small text box that follows the pointer over a target and tells the
// selected character's chances: the hit chance class, the share of its
// weapon's damage that gets through and the time an aimed attack takes, or
// the chance of an item use or of a door's lock.

#include <array>
#include <cstdint>
#include <string>

#include "code_shared/ui/element.h"

namespace Logic::KS {
class CCombat;
class CCombatItem;
class CCombatRayCaster;
class CPlayerControlQueue;
class CPlayerPose;
class CTacticalPlayer;
class CVehicle;
}  // namespace Logic::KS

namespace Client::Interface {

class CDesktop;

class CPlayerTargetInfo : public CUIWindow {
 public:
  static constexpr int32_t kRows = 5;
  static constexpr const char* kStyle = "TextToolTip";
  static constexpr uint8_t kLayer = 4;
  static constexpr int32_t kBackgroundState = 8;
  static constexpr int32_t kBorderState = 9;
  static constexpr int32_t kChanceGradient = 29;
  // Help texts.
  static constexpr int32_t kAttackLabel = 380;
  static constexpr int32_t kZoneLabel = 393;
  static constexpr int32_t kZoneNames = 394;
  static constexpr int32_t kHitClassTexts = 402;
  static constexpr int32_t kDamageLabel = 382;
  static constexpr int32_t kAimingLabel = 381;
  static constexpr int32_t kSkillClassTexts = 389;
  static constexpr int32_t kLockOpenable = 49;
  static constexpr int32_t kLockTooHard = 53;

  // The row's texts as the window shows them.
  struct CRowText {
    std::u16string label;
    std::u16string value;
  };

  CPlayerTargetInfo(CDesktop* desktop, const CUIRect& rect);

  void Draw(CUIDisplay& display) override;

  // The control's character aims at the target character's hit zone from
  // the pose (its predicted pose in plan mode).
  void ShowCharacterTarget(const Logic::KS::CPlayerControlQueue& control, const Logic::KS::CPlayerPose& pose,
                           Logic::KS::CCombat& combat, Logic::KS::CCombatRayCaster* rays, int32_t contextKind,
                           const Logic::KS::CTacticalPlayer& target, int32_t zone);
  void ShowVehicleTarget(const Logic::KS::CPlayerControlQueue& control, const Logic::KS::CPlayerPose& pose,
                         Logic::KS::CCombat& combat, Logic::KS::CCombatRayCaster* rays, int32_t contextKind,
                         const Logic::KS::CVehicle& vehicle);
  void ShowItemUse(const Logic::KS::CPlayerControlQueue& control, int32_t contextKind, int32_t value);
  void ShowObjectTarget(const Logic::KS::CPlayerControlQueue& control, Logic::KS::CCombat& combat, int32_t contextKind,
                        const Logic::KS::CCombatItem& item);
  // Moves the window and its rows so that its top left lies at the point.
  void MoveTo(int32_t x, int32_t y);

  // 0 for nothing, 1 up to 0.3, 2 up to 0.6, 3 up to 0.9, 4 above.
  static int32_t HitChanceClass(float value);
  // 3 above 90, 2 above 65, 1 above 0, else 0.
  static int32_t SkillChanceClass(float skill);
  // The damage that gets through against the armour, in percent of the
  // weapon's: range factor by the distance against the weapon range unit,
  // zone factor, armour times the ammunition's armour factor.
  static int32_t DamageShare(int32_t weaponDamage, float distance, float rangeUnit, float zoneFactor, float armour);

  // The figures of the last attack shown, as the rows give them.
  struct CAttackFigures {
    int32_t hitPercent = -1;
    int32_t chanceClass = -1;
    int32_t zone = -1;
    int32_t damageShare = -1;
    float aimingSeconds = 0.0f;
    float distance = 0.0f;
    int32_t stance = -1;
  };

  CRowText GetRow(int32_t row) const;
  int32_t GetShownRows() const { return m_shownRows; }
  // The least room in pixels between a shown row's label and its value (0
  // with no row shown).
  int32_t GetNarrowestGap() const { return m_narrowestGap; }
  int32_t GetHitValuePercent() const { return m_figures.hitPercent; }
  const CAttackFigures& GetAttackFigures() const { return m_figures; }

 private:
  void ClearRows();
  void SetRow(int32_t row, const std::u16string& label, const std::u16string& value);
  void SetValueColor(int32_t row, int32_t gradient);
  void Layout();
  std::u16string HelpText(int32_t id) const;
  // The hit chance row, the damage share and the aiming time of an attack
  // at the point from the pose; the hit chance counts the rays that strike
  // the target id in the target's collision group.
  void ShowAttack(const Logic::KS::CPlayerControlQueue& control, const Logic::KS::CPlayerPose& pose,
                  Logic::KS::CCombatRayCaster* rays, const CMatVector3& aimPoint, bool lineClear, int32_t targetId,
                  int16_t targetGroup, float zoneFactor, float armour);

  CDesktop* m_desktop;
  CUIElementStyle* m_style;
  int16_t m_lineHeight;
  std::array<CUIWindowTextView*, kRows> m_labels{};
  std::array<CUIWindowTextView*, kRows> m_values{};
  CUIWindowImageView* m_background = nullptr;
  int32_t m_shownRows = 0;
  int32_t m_narrowestGap = 0;
  CAttackFigures m_figures;
};

}  // namespace Client::Interface
