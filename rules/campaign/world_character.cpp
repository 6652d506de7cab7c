/*
 * Keeps the rules state of one campaign character and answers what that character can do. Chances
 * and ranges are worked out on demand from attributes, wounds, morale, traits and the inventory.
 * Damage, bleeding and gas included, goes through TakeDamage, which lowers health and may add
 * bleeding or wounds; TacticalUpdate then decides whether lost health means downed or dead.
 * TacticalUpdate takes frame time and drives the timers, while MinuteUpdate handles slow healing
 * and fatigue. Saving and loading use one fixed field order, and timers and the squad mate lists
 * are not part of it.
 */
#include "rules/campaign/world_character.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "code_shared/base/random.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/base/text_util.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/game_time.h"
#include "rules/campaign/item_record.h"

namespace Logic::KS {

namespace world_character_detail {

// Health below this counts as none left (2^-23).
constexpr float kNoHealth = 1.1920929e-07f;
// Serves twice: as the share of an attribute that a wound takes, and as the share of Strength
// below which GetMorale counts health as low. A change moves both.
constexpr float kWoundFactor = 0.3f;
constexpr float kBleedingInterval = 15.0f;
constexpr float kRegenerationDelay = 3.0f;
constexpr float kRelationEventDelay = 0.2f;

// Trait codes read here.
enum : int32_t {
  // Codes 0 to 11 have no names here: GetDerivedAttribute reads them as two traits for each gun
  // type from 0 to 5.
  kTraitLoner = 16,
  kTraitTeamPlayer = 17,
  kTraitMacho = 18,
  kTraitAmazon = 19,
  kTraitNightOps = 20,
  kTraitNightblind = 21,
  kTraitDeathWish = 22,
  kTraitWimp = 23,
  kTraitUntouched = 24,
  kTraitShortSighted = 25,
  kTraitNudist = 26,
  kTraitRunner = 28,
  kTraitOverweight = 29,
  kTraitChameleon = 30,
};

// Item kinds of items with uses.
enum : int32_t {
  kItemMedikit = 0,
  kItemGrenade = 1,
  kItemMine = 2,
  kItemDefuse = 3,
  kItemExplosive = 4,
  kItemOpener = 5,
  kItemTool = 6,
};

// Subtypes of kItemOpener. GetSkillChance uses one for forcing and the other for lock picking, so
// a single opener does not serve both.
constexpr int32_t kOpenerForce = 2;
constexpr int32_t kOpenerLockPick = 3;

// The skill an item kind asks for, or -1.
int32_t RequiredSkillOf(int32_t itemKind) {
  switch (itemKind) {
    case kItemMedikit: return CWorldCharacter::kMedical;
    case kItemGrenade:
    case kItemMine:
    case kItemDefuse:
    case kItemExplosive: return CWorldCharacter::kExplosives;
    case kItemOpener:
    case kItemTool: return CWorldCharacter::kMechanics;
    default: return -1;
  }
}

// Loaded saves may hold any values: arithmetic on them is done in 64 bits and
// brought back into the int range.
int32_t Clamp32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// a - b, not below 0.
int32_t LessNotBelowZero(int32_t a, int32_t b) { return Clamp32(std::max<int64_t>(int64_t{a} - b, 0)); }

// (a + b) / 2 truncated, as the skill formulas halve their sums.
int32_t HalfSum(int32_t a, int32_t b) { return Clamp32((int64_t{a} + b) / 2); }

// A float truncated toward zero into the int range (NaN as 0).
int32_t TruncToInt(float value) {
  if (!(value == value)) return 0;
  // 2147483520 is the largest float below 2^31. Converting a float outside the int range is
  // undefined, so both ends are caught before the cast.
  if (value >= 2147483520.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace world_character_detail

int32_t CWorldCharacter::Round(float value) {
  int32_t whole = world_character_detail::TruncToInt(value);
  if (whole != INT32_MAX && value - static_cast<float>(whole) >= 0.5f) ++whole;
  return whole;
}

// Keeps pointers to the definition, the game time and the random source, so these must outlive the
// character. The game time may be null; GetMorale then counts no night.
CWorldCharacter::CWorldCharacter(int32_t id, const CCharacterDefinition& definition, const CCatalogue& catalogue,
                                 const CGameTime* gameTime, CBaseRandom& random, CNetwork* statistics)
    : CFileObject(FileTag::kWorldCharacter, FileVersion::kWorldCharacter), m_definition(&definition),
      m_gameTime(gameTime), m_random(&random), m_statistics(statistics), m_experience(definition.level),
      m_inventory(catalogue, definition.startingItems), m_id(id), m_name(definition.name), m_side(definition.side) {
  // The attributes must be copied first, as health and energy start full from Strength and
  // Agility.
  for (int32_t i = 0; i < kAttributeCount; ++i) m_attributes[i] = definition.stats[i];
  m_health = static_cast<float>(m_attributes[kStrength]);
  m_energy = static_cast<float>(m_attributes[kAgility]);
}

std::u16string CWorldCharacter::GetCharacterNameWide() const {
  std::u16string wide;
  WidenString(m_definition->name, wide);
  return wide;
}

void CWorldCharacter::SetFlags(uint32_t bits, bool on) {
  if (on) {
    m_flags |= bits;
  } else {
    m_flags &= ~bits;
  }
}

int32_t CWorldCharacter::GetAttribute(int32_t index) const {
  return index >= 0 && index < kAttributeCount ? m_attributes[index] : 0;
}

void CWorldCharacter::SetAttribute(int32_t index, int32_t value) {
  if (index >= 0 && index < kAttributeCount) m_attributes[index] = value;
}

// Wounds lower just the first kWoundableCount attributes; the others come back as stored. An
// attribute of 60 with a penalty of 18 counts as 42, and a larger penalty stops at 0.
int32_t CWorldCharacter::GetEffectiveAttribute(int32_t index) const {
  if (index < 0 || index >= kAttributeCount) return 0;
  if (index >= kWoundableCount) return m_attributes[index];
  return world_character_detail::LessNotBelowZero(m_attributes[index], m_woundPenalties[index]);
}

int32_t CWorldCharacter::GetWoundPenalty(int32_t index) const {
  return index >= 0 && index < kWoundableCount ? m_woundPenalties[index] : 0;
}

float CWorldCharacter::GetTimer(int32_t timer) const {
  return timer >= 0 && timer < kTimerCount ? m_timers[timer] : 0.0f;
}

void CWorldCharacter::SetTimer(int32_t timer, float seconds) {
  if (timer >= 0 && timer < kTimerCount) m_timers[timer] = seconds;
}

int32_t CWorldCharacter::GetRelationState(int32_t row, int32_t entry) const {
  if (row < 0 || row >= kRelationRowCount || entry < 0 || entry > 1) return 0;
  return m_relationStates[row][entry];
}

// The static empty list lets a reference be returned for a gender outside 0 to 2 as well.
const std::vector<std::string>& CWorldCharacter::GetSquadMates(int32_t gender) const {
  static const std::vector<std::string> kNone;
  return gender >= 0 && gender < 3 ? m_squadMates[gender] : kNone;
}

// Pool 0 is health, bounded by Strength, and pool 1 is energy, bounded by Agility. GetPoolLimit
// and GetValueRounded use the same numbers.
int32_t CWorldCharacter::GetPoolMaximum(int32_t pool) const {
  if (pool == 0) return m_attributes[kStrength];
  if (pool == 1) return m_attributes[kAgility];
  return 0;
}

// The limit is the maximum less what wounds or fatigue hold back. With Strength 70, one wound sets
// the health penalty to 21 and the limit to 49. A wounded character has an energy limit of 0,
// whatever the fatigue.
int32_t CWorldCharacter::GetPoolLimit(int32_t pool) const {
  if (pool == 0) return world_character_detail::LessNotBelowZero(m_attributes[kStrength], Round(m_healthPenalty));
  if (pool == 1) {
    if ((m_flags & kFlagWounded) != 0) return 0;
    return world_character_detail::LessNotBelowZero(m_attributes[kAgility], Round(m_fatigue));
  }
  return 0;
}

int32_t CWorldCharacter::GetValueRounded(int32_t pool) const {
  if (pool == 0) return Round(m_health);
  if (pool == 1) return Round(m_energy);
  return 0;
}

// Gives the same result as GetPoolLimit(1): for a wounded character Agility is taken from itself,
// which leaves 0.
int32_t CWorldCharacter::GetEnergyCeiling() const {
  const int32_t agility = m_attributes[kAgility];
  return world_character_detail::LessNotBelowZero(agility, (m_flags & kFlagWounded) != 0 ? agility : Round(m_fatigue));
}

bool CWorldCharacter::HasTrait(int32_t trait) const {
  return std::find(m_definition->traits.begin(), m_definition->traits.end(), trait) != m_definition->traits.end();
}

// Adds up points from relations, traits, bleeding and wounds and maps the sum to a step from 0 to
// 4, where 2 is neutral. A liked person in state 2 gives 10 and bleeding takes 5, so the sum of 5
// stays neutral.
int32_t CWorldCharacter::GetMorale() const {
  using namespace world_character_detail;
  int32_t n = 0;
  for (int32_t entry = 0; entry < 2; ++entry) {
    switch (m_relationStates[kRowLiked][entry]) {
      case 1: n += 5; break;
      case 2: n += 10; break;
      case 3: n -= 5; break;
      default: break;
    }
    switch (m_relationStates[kRowDisliked][entry]) {
      case 1: n -= 5; break;
      case 2: n -= 10; break;
      case 3: n += 5; break;
      default: break;
    }
  }
  const bool night = m_gameTime != nullptr && m_gameTime->IsNight();
  // Taken from the full Strength, not the limit lowered by wounds: with Strength 80, health below
  // 24 is low.
  const float lowHealth = static_cast<float>(m_attributes[kStrength]) * kWoundFactor;
  const size_t mates = m_squadMates[0].size() + m_squadMates[1].size() + m_squadMates[2].size();
  for (int32_t trait : m_definition->traits) {
    switch (trait) {
      case kTraitLoner: n += mates == 0 ? 10 : 0; break;
      // Needs exactly six mates, counted over the three gender lists together.
      case kTraitTeamPlayer: n += mates == 6 ? 10 : 0; break;
      case kTraitMacho: n += m_squadMates[1].empty() ? 0 : 10; break;
      case kTraitAmazon: n -= m_squadMates[0].empty() ? 0 : 10; break;
      case kTraitNightOps: n += night ? 10 : 0; break;
      case kTraitNightblind: n -= night ? 10 : 0; break;
      case kTraitDeathWish: n += m_health < lowHealth ? 10 : 0; break;
      case kTraitWimp: n -= m_health < lowHealth ? 10 : 0; break;
      case kTraitUntouched: n += Round(m_health) == m_attributes[kStrength] ? 10 : 0; break;
      case kTraitShortSighted:
        n -= m_inventory.GetSlot(CWorldCharacterInventory::kSlotGlasses, 0).IsOccupied() ? 0 : 10;
        break;
      case kTraitNudist:
        if (!m_inventory.GetSlot(CWorldCharacterInventory::kSlotTorso, 0).IsOccupied() &&
            !m_inventory.GetSlot(CWorldCharacterInventory::kSlotLegs, 0).IsOccupied() &&
            !m_inventory.GetSlot(CWorldCharacterInventory::kSlotFeet, 0).IsOccupied()) {
          n += 10;
        }
        break;
      default: break;
    }
  }
  if (m_bleeding > 0) n -= 5;
  if ((m_flags & kFlagWounded) != 0) n -= 5;
  // The bounds are not alike on both sides of each step: -30 to -10 is step 1, -9 to 9 is step 2,
  // 10 to 30 is step 3.
  if (n < -30) return 0;
  if (n <= -10) return 1;
  if (n < 10) return 2;
  if (n <= 30) return 3;
  return 4;
}

// Steps 0 and 1 take off 20 and 10 percent, steps 3 and 4 add 10 and 20. The change is truncated
// before it is applied, so at step 3 a value of 57 gains 5 and becomes 62, while 9 stays 9.
int32_t CWorldCharacter::AdjustByMorale(int32_t value) const {
  // The factors are single-precision constants applied in double precision.
  const double x = static_cast<double>(value);
  const auto less = [value](double change) {
    return world_character_detail::Clamp32(int64_t{value} - static_cast<int64_t>(change));
  };
  switch (GetMorale()) {
    case 0: return less(static_cast<double>(0.2f) * x);
    case 1: return less(static_cast<double>(0.1f) * x);
    case 3: return less(static_cast<double>(-0.1f) * x);
    case 4: return less(static_cast<double>(-0.2f) * x);
    default: return value;
  }
}

bool CWorldCharacter::MeetsRequirement(const CItemUsesData& item) const {
  const int32_t skill = world_character_detail::RequiredSkillOf(item.itemKind);
  // The test for -1 must come first, since the skill is then used as an array index. The stored
  // attribute counts here, without wound penalties.
  return skill >= 0 && m_attributes[skill] >= item.requirement;
}

// The base is half the sum of an attribute and a skill, adjusted by morale, less the difficulty,
// plus 50. With Dexterity 50, Mechanics 40, neutral morale and a lock pick in hand, a difficulty
// of 30 gives 45 - 30 + 50 = 65. An empty hand or an unmet requirement gives 0.
float CWorldCharacter::GetSkillChance(int32_t kind, float difficulty) const {
  using namespace world_character_detail;
  const CItemUsesData* item = m_inventory.GetHandItem();
  if (item == nullptr || !MeetsRequirement(*item)) return 0.0f;
  const auto half = [this](int32_t attribute, int32_t skill) {
    return HalfSum(GetEffectiveAttribute(attribute), GetEffectiveAttribute(skill));
  };
  int32_t x = 0;
  switch (kind) {
    case kDerivedHealingChance:
      if (item->itemKind == kItemMedikit) x = Clamp32(int64_t{half(kWisdom, kMedical)} + 30);
      break;
    case kDerivedToolChance:
      if (item->itemKind == kItemTool) x = half(kDexterity, kMechanics);
      break;
    case kDerivedDisarmingChance:
      if (item->itemKind == kItemDefuse) x = half(kWisdom, kExplosives);
      break;
    case kDerivedLockPickingChance:
      if (item->itemKind == kItemOpener && item->subType == kOpenerLockPick) x = half(kDexterity, kMechanics);
      break;
    case kDerivedForcingChance:
      if (item->itemKind == kItemOpener && item->subType == kOpenerForce) x = half(kStrength, kMechanics);
      break;
    case kDerivedMinePlantingChance:
      if (item->itemKind == kItemMine) x = half(kDexterity, kExplosives);
      break;
    case kDerivedExplosivePlantingChance:
      if (item->itemKind == kItemExplosive) x = half(kDexterity, kExplosives);
      break;
    default: return 0.0f;
  }
  // Difficulties come from level and item files; keep the sum in range.
  const int64_t d = TruncToInt(std::clamp(difficulty, -1.0e9f, 1.0e9f));
  int64_t r = static_cast<int64_t>(AdjustByMorale(x)) - d + 50;
  r = std::clamp<int64_t>(r, 0, 100);
  // These three kinds need at least an even chance: 50 stays 50, but 49 drops to 0.
  if ((kind == kDerivedDisarmingChance || kind == kDerivedLockPickingChance || kind == kDerivedForcingChance) &&
      r < 50) {
    r = 0;
  }
  return static_cast<float>(r);
}

// The argument depends on the kind: a difficulty for the skill chances, an item index for the key
// match, and unused otherwise. Null means difficulty 0 or no match.
float CWorldCharacter::GetDerivedAttribute(int32_t kind, const float* argument) const {
  // 350 and 90 are the spans of the view ranges: 400 - 50 and 110 - 20.
  constexpr float kViewSpan = 400.0f - 50.0f;
  constexpr float kNearSpan = 110.0f - 20.0f;
  const auto e = [this](int32_t index) { return static_cast<float>(GetEffectiveAttribute(index)); };
  switch (kind) {
    case kDerivedViewRange:
    // Perception 100 reaches the full 400 and Perception 50 gives 225; the near range below gives
    // 110 and 65 for the same values.
    case kDerivedSecondViewRange: return 50.0f + kViewSpan * 0.01f * e(kPerception);
    case kDerivedNearViewRange: return 20.0f + kNearSpan * 0.01f * e(kPerception);
    case kDerivedSlowness: return static_cast<float>(100 - int64_t{GetEffectiveAttribute(kAgility)}) * 0.01f;
    case kDerivedSpeedFactor: return 0.7f + 0.003f * e(kAgility);
    case kDerivedCarryingCapacity: return 600.0f * e(kStrength);
    case kDerivedBodyPower:
      return static_cast<float>(int64_t{GetEffectiveAttribute(kStrength)} + GetEffectiveAttribute(kAgility));
    // Grows with the square root of Strength plus Agility: 50 and 50 give sqrt(9200), about 95.9.
    case kDerivedThrowRange: return std::sqrt(92.0f * GetDerivedAttribute(kDerivedBodyPower, nullptr));
    case kDerivedWeaponRange: {
      const CItemWeaponData* weapon = m_inventory.GetWeapon();
      if (weapon == nullptr) return 0.0f;
      float v = weapon->bestRange;
      const int32_t gunType = weapon->gunType;
      // Each gun type owns the trait codes 2 * type and 2 * type + 1. The bound keeps other codes
      // out: a type of 8 would read kTraitLoner. With both traits the bonuses multiply, so a range
      // of 100 becomes 110 and then 132.
      if (gunType >= 0 && gunType <= 5) {
        if (HasTrait(2 * gunType)) v = v + 0.1f * v;
        if (HasTrait(2 * gunType + 1)) v = v + 0.2f * v;
      }
      return v;
    }
    case kDerivedAccuracy:
      // Wounds count through Dexterity, while Marksmanship is read as stored. The result is a
      // fraction: 60 and 45 halve to 52, which at neutral morale gives 0.52.
      return static_cast<float>(AdjustByMorale(
                 world_character_detail::HalfSum(GetEffectiveAttribute(kDexterity), m_attributes[kMarksmanship]))) /
             100.0f;
    case kDerivedSneaking:
      return static_cast<float>(AdjustByMorale(
                 world_character_detail::HalfSum(GetEffectiveAttribute(kAgility), m_attributes[kSneak]))) /
             100.0f;
    case kDerivedHealingChance:
    case kDerivedToolChance:
    case kDerivedDisarmingChance:
    case kDerivedLockPickingChance:
    case kDerivedForcingChance:
    case kDerivedMinePlantingChance:
    case kDerivedExplosivePlantingChance: return GetSkillChance(kind, argument != nullptr ? *argument : 0.0f);
    case kDerivedKeyMatch: {
      if (argument == nullptr) return 0.0f;
      const CItemSlot& hand = m_inventory.GetSlot(CWorldCharacterInventory::kSlotHand, 0);
      const int32_t key = world_character_detail::TruncToInt(*argument);
      return hand.IsOccupied() && hand.itemIndex == key ? 100.0f : 0.0f;
    }
    default: return 0.0f;
  }
}

int32_t CWorldCharacter::GetCamouflage(int32_t terrain) const {
  return world_character_detail::Clamp32(int64_t{m_inventory.GetCamouflage(terrain)} +
                                         (HasTrait(world_character_detail::kTraitChameleon) ? 20 : 0));
}

// TacticalUpdate acts on this when health is gone: 0 dies at once, 1 is downed and dies when the
// timer runs out unless stabilised, 2 is downed and gets up again, and 3 changes no flag. Gender 2
// is tested first and overrides the side.
int32_t CWorldCharacter::GetDeathMode() const {
  if (m_definition->gender == 2) return 3;
  switch (m_side) {
    case 0:
    case 1: return 1;
    case 5: return 2;
    default: return 0;
  }
}

bool CWorldCharacter::IsRecruitedFromOtherSide() const { return m_side == 0 && m_definition->side != 0; }

bool CWorldCharacter::IsAvailable() const {
  if (m_side == 0 || m_definition->side == 4) return true;
  return (m_flags & kFlagReleased) != 0;
}

// Actions 1, 2, 4 and 7 answer 1 for success or 0. Actions 0 and 6 return an amount instead, and
// an unknown action returns 0 without drawing a number. A roll must be below the chance, so a
// chance of 0 cannot succeed.
int32_t CWorldCharacter::RollActionSkill(int32_t action, const float* argument) {
  using namespace world_character_detail;
  const auto roll = [this]() { return static_cast<int32_t>(m_random->NextBelow(100)); };
  const auto chance = [this, argument](int32_t kind) { return TruncToInt(GetDerivedAttribute(kind, argument)); };
  const CItemUsesData* hand = m_inventory.GetHandItem();
  const int32_t handKind = hand != nullptr ? hand->itemKind : -1;
  switch (action) {
    case 0: {
      const int32_t healing = chance(kDerivedHealingChance);
      // The margin is the result: a chance of 70 and a roll of 25 give 45, and a roll above the
      // chance gives 0.
      return std::max(healing - roll(), 0);
    }
    case 1: {
      // With an unsuitable item the chance stays 0, yet a number is still drawn, so the random
      // sequence moves on as it does with a suitable one.
      int32_t c = 0;
      if (handKind == kItemMine) c = chance(kDerivedMinePlantingChance);
      if (handKind == kItemDefuse) c = chance(kDerivedDisarmingChance);
      if (handKind == kItemExplosive) c = chance(kDerivedExplosivePlantingChance);
      return roll() < c ? 1 : 0;
    }
    case 2: {
      // Accuracy is a fraction, so it is brought back to percent before it meets the roll.
      const int32_t c = TruncToInt(GetDerivedAttribute(kDerivedAccuracy, nullptr) * 100.0f);
      return roll() < c ? 1 : 0;
    }
    case 4: {
      int32_t c = 0;
      if (handKind == kItemOpener) c = chance(kDerivedLockPickingChance);
      if (handKind == kItemTool) c = chance(kDerivedToolChance);
      return roll() < c ? 1 : 0;
    }
    case 6: {
      // A chance that is no number (a caller's 0 / 0) counts as none: the
      // clamp would pass it on to the integer conversion.
      const float given = argument != nullptr ? *argument : 0.0f;
      const float x = given == given ? std::clamp(given, 0.0f, 1.0f) : 0.0f;
      // The argument is a share from 0 to 1, and what it lacks is taken off the roll: 0.75 with a
      // roll of 50 gives 50 - 25 = 25.
      float r = static_cast<float>(roll()) - 100.0f * (1.0f - x);
      r = std::clamp(r, 0.0f, 100.0f);
      return static_cast<int32_t>(r);
    }
    case 7: {
      const int32_t c = chance(kDerivedForcingChance);
      return roll() < c ? 1 : 0;
    }
    default: return 0;
  }
}

bool CWorldCharacter::IsGasProof() const {
  const CItemClothingData* glasses = m_inventory.GetClothing(CWorldCharacterInventory::kSlotGlasses);
  return glasses != nullptr && glasses->property == 1;
}

// Both damage and hitFlags are read and written: damage returns what armour let through, and
// hitFlags gains the character flags this call has newly set. Health may drop below 0 here;
// TacticalUpdate draws the consequences.
void CWorldCharacter::TakeDamage(uint32_t zone, uint32_t& damage, uint32_t& hitFlags, float armourFactor,
                                 int32_t damageKind) {
  const uint32_t oldFlags = m_flags;
  if (damageKind == 1 && IsGasProof()) damage = 0;

  // A factor of 0 bypasses clothing altogether. Gas and bleeding pass 0, so they neither meet
  // protection nor wear it down.
  if (armourFactor > 0.0f) {
    static constexpr int32_t kHead[] = {2, 3};
    static constexpr int32_t kTorso[] = {4, 5};
    static constexpr int32_t kLegs[] = {7, 6};
    static constexpr int32_t kWhole[] = {2, 3, 7, 6, 4, 5};
    std::span<const int32_t> slots;
    switch (zone) {
      case 0: slots = kHead; break;
      case 1: slots = kTorso; break;
      case 2:
      case 3: slots = kLegs; break;
      case 5: slots = kWhole; break;
      default: break;
    }
    float absorbed = 0.0f;
    for (int32_t slot : slots) {
      const CItemClothingData* clothing = m_inventory.GetClothing(slot);
      if (clothing == nullptr) continue;
      const int32_t condition = m_inventory.GetSlot(slot, 0).condition;
      const int32_t r = static_cast<int32_t>(m_random->NextBelow(100));
      // The part of the roll above the item's condition is lost protection. With condition 60, a
      // roll of 79 counts as 80 and costs 20, so armour 30 at factor 1 absorbs 10.
      const int32_t miss = r + 1 > condition ? r + 1 - condition : 0;
      absorbed += std::max(armourFactor * static_cast<float>(clothing->armor) - static_cast<float>(miss), 0.0f);
      m_inventory.AddCondition(slot, -1);
    }
    // The six slots belong to three zones, so a third of the sum is the average protection of a
    // zone.
    if (zone == 5) absorbed /= 3.0f;
    const int64_t absorbedWhole = std::max<int32_t>(world_character_detail::TruncToInt(absorbed), 0);
    // The subtraction is reached just when damage is the larger value; as both are unsigned there,
    // it would wrap otherwise.
    damage = absorbedWhole >= damage ? 0u : damage - static_cast<uint32_t>(absorbedWhole);
  }

  if (damage > 0 && (m_flags & kFlagInvulnerable) == 0) {
    bool serious = false;
    if ((hitFlags & kHitSerious) != 0) {
      const int32_t strength = m_attributes[kStrength];
      // Without Strength there is no share of health to miss.
      int32_t p = 0;
      if (strength != 0) {
        // Gives the missing health as a negative percentage, from the health before this hit.
        // Strength 80 and health 60 give -25; taking that from a damage of 10 makes 35, the
        // percent chance of a serious hit. The unsigned subtraction below relies on wrapping to
        // add the 25.
        p = world_character_detail::TruncToInt(static_cast<float>(int64_t{strength} - Round(m_health)) /
                                               static_cast<float>(strength) * -100.0f);
      }
      serious = m_random->NextBelow(100) < damage - static_cast<uint32_t>(p);
    }
    const bool wasBleeding = (m_flags & kFlagBleeding) != 0;
    m_health -= static_cast<float>(damage);
    m_statistics.Add(CWorldCharacterStatistics::kDamageTaken, static_cast<int32_t>(damage));
    // The first serious hit starts bleeding, and one that finds the character already bleeding
    // causes a wound instead. The bleeding amount is a tenth of the damage but at least 3: 50
    // gives 5, 12 gives 3.
    if (serious && !wasBleeding) {
      AddBleeding(static_cast<int32_t>(std::max<uint32_t>(damage / 10, 3)));
      m_timers[kTimerBleeding] = world_character_detail::kBleedingInterval;
      m_statistics.Add(CWorldCharacterStatistics::kBleedingHitsTaken, 1);
    } else if (serious) {
      uint32_t woundZone = zone;
      // A whole-body hit wounds one zone, drawn from 0 to 2, because a wound lowers a single
      // attribute.
      if (woundZone == 5) woundZone = m_random->NextBelow(3);
      int32_t attribute = kNoAttribute;
      if (woundZone == 0) attribute = kWisdom;
      if (woundZone == 1) attribute = kDexterity;
      if (woundZone == 2 || woundZone == 3) attribute = kAgility;
      ApplyWound(attribute);
      m_statistics.Add(CWorldCharacterStatistics::kWoundingDamageTaken, static_cast<int32_t>(damage));
    }
  }
  hitFlags |= m_flags & ~oldFlags;
}

// An attribute that already has a penalty does not get a second one, but health and energy are
// still cut to their limits. The penalty is truncated: 55 loses 16. Each new one also lowers the
// health limit by 30 percent of Strength, and one on Agility adds the same amount to fatigue.
void CWorldCharacter::ApplyWound(int32_t index) {
  const float strengthShare = static_cast<float>(m_attributes[kStrength]) * world_character_detail::kWoundFactor;
  if (index >= 0 && index < kWoundableCount && m_woundPenalties[index] == 0) {
    m_woundPenalties[index] = world_character_detail::TruncToInt(static_cast<float>(m_attributes[index]) *
                                                                 world_character_detail::kWoundFactor);
    m_healthPenalty += strengthShare;
    if (index == kAgility) m_fatigue += strengthShare;
  }
  // The penalties must be raised before this, since GetPoolLimit reads them.
  m_health = static_cast<float>(std::min(Round(m_health), GetPoolLimit(0)));
  m_energy = static_cast<float>(std::min(Round(m_energy), GetPoolLimit(1)));
  // Set last: on a first wound the energy above was limited by fatigue, whereas from here on
  // GetPoolLimit gives 0 for it.
  m_flags |= kFlagWounded;
}

// Lifts the limits but leaves health and energy where they are. Fatigue goes entirely, including
// what came from travelling.
void CWorldCharacter::HealWounds() {
  std::fill(std::begin(m_woundPenalties), std::end(m_woundPenalties), 0);
  m_healthPenalty = 0.0f;
  m_fatigue = 0.0f;
  m_flags &= ~kFlagWounded;
}

void CWorldCharacter::Heal(uint32_t points) {
  if (points == 0) return;
  m_flags &= ~kFlagDowned;
  // Counting starts from 0, so a single point is enough to bring a health of -12 up to 1, as far
  // as the limit allows.
  if (m_health < 0.0f) m_health = 0.0f;
  m_health = std::min(m_health + static_cast<float>(points), static_cast<float>(GetPoolLimit(0)));
}

void CWorldCharacter::AddBleeding(int32_t amount) {
  // Added as unsigned because a loaded value may be near the int limit, where signed overflow
  // would be undefined.
  m_bleeding = static_cast<int32_t>(static_cast<uint32_t>(m_bleeding) + static_cast<uint32_t>(amount));
  SetFlags(kFlagBleeding, m_bleeding != 0);
}

void CWorldCharacter::StopBleeding() {
  m_bleeding = 0;
  m_flags &= ~kFlagBleeding;
}

void CWorldCharacter::RestoreEnergy(int32_t points) {
  const float agility = static_cast<float>(m_attributes[kAgility]);
  // Fatigue must fall first, as it sets the ceiling used below. With Agility 80, fatigue 30 and
  // energy 45, 10 points give fatigue 20, a ceiling of 60 and energy 55. The inner max keeps the
  // upper bound from falling below the lower one, which std::clamp requires.
  m_fatigue = std::clamp(m_fatigue - static_cast<float>(points), 0.0f, std::max(agility, 0.0f));
  m_energy = std::clamp(m_energy + static_cast<float>(points), 0.0f, static_cast<float>(GetEnergyCeiling()));
}

void CWorldCharacter::RaiseCoughTimer(float seconds) {
  m_timers[kTimerCoughing] = std::max(m_timers[kTimerCoughing], seconds);
}

// Returns the eyewear that kept the gas out, or null when the character is now exposed.
const CItemClothingData* CWorldCharacter::EnterGas(float seconds) {
  if (IsGasProof()) return m_inventory.GetClothing(CWorldCharacterInventory::kSlotGlasses);
  m_timers[kTimerGasExposure] = seconds;
  return nullptr;
}

void CWorldCharacter::UpdateGas(float frameTime) {
  if (IsGasProof()) return;
  // True while the exposure timer stands above 2.4 seconds. The build-up gains 2 per second here
  // and loses 1 in TacticalUpdate, so it takes about 2.5 seconds of steady exposure to start the
  // cough.
  if (3.0f - m_timers[kTimerGasExposure] < 0.6f) {
    m_timers[kTimerCoughBuildUp] += 2.0f * frameTime;
  } else {
    m_timers[kTimerCoughBuildUp] = 0.0f;
  }
  if (m_timers[kTimerCoughBuildUp] > 2.5f) RaiseCoughTimer(3.5f);
  // One point of damage about every half second, for as long as the exposure timer is above 0.
  if (m_timers[kTimerGasExposure] > 0.0f && m_timers[kTimerGasDamage] < 0.0f) {
    uint32_t damage = 1;
    uint32_t hitFlags = 0;
    TakeDamage(0, damage, hitFlags, 0.0f, 1);
    m_timers[kTimerGasDamage] = 0.5f;
  }
}

void CWorldCharacter::UpdateEnergy(float frameTime, int32_t activity, int32_t freeFlag) {
  const bool resting = activity == 23 || activity == 26 || activity == 30;
  if (resting) {
    if (m_timers[kTimerRegeneration] > 0.0f) {
      // TacticalUpdate has already taken this frame off the timer, so at rest it runs at double
      // speed and the 3 seconds pass in about 1.5.
      m_timers[kTimerRegeneration] -= frameTime;
    } else {
      m_energy = std::min(m_energy + 5.0f * frameTime, static_cast<float>(GetEnergyCeiling()));
    }
    return;
  }
  if (freeFlag == 0) {
    // The base cost is 2 per second. A runner pays 1.5, an overweight character 2.5, and one with
    // both traits 1.875.
    float cost = 2.0f * frameTime;
    if (HasTrait(world_character_detail::kTraitRunner)) cost = cost - 0.25f * cost;
    if (HasTrait(world_character_detail::kTraitOverweight)) cost = cost + 0.25f * cost;
    const float over =
        static_cast<float>(m_inventory.GetCarriedWeight()) - GetDerivedAttribute(kDerivedCarryingCapacity, nullptr);
    // Excess weight is punished steeply: 4 units over the capacity multiply the cost by (4 + 1) *
    // 2 = 10.
    if (over > 0.0f) cost = (over + 1.0f) * 2.0f * cost;
    m_energy = std::max(m_energy - cost, 0.0f);
  }
  // Restarted on every frame without rest, even when freeFlag spares the cost, so recovery waits
  // until activity has ended.
  m_timers[kTimerRegeneration] = world_character_detail::kRegenerationDelay;
}

void CWorldCharacter::TacticalUpdate(float frameTime, int32_t activity, int32_t freeFlag) {
  // Timers run on below 0. The code below reads above 0 as running and below 0 as expired, so they
  // must be moved before those tests.
  for (float& timer : m_timers) timer -= frameTime;

  if (m_health < world_character_detail::kNoHealth) {
    m_energy = 0.0f;
    if ((m_flags & kFlagDead) == 0) {
      // Read before the switch, so the frame that downs a character sets the timer and does not
      // also test it.
      const bool downed = (m_flags & kFlagDowned) != 0;
      switch (GetDeathMode()) {
        case 0: m_flags |= kFlagDead; break;
        case 1:
          if (!downed) {
            m_flags |= kFlagDowned;
            m_timers[kTimerDowned] = m_side == 0 ? 60.0f : 30.0f;
          } else if (m_timers[kTimerDowned] < 0.0f && (m_flags & kFlagStabilised) == 0) {
            m_flags = (m_flags & ~kFlagDowned) | kFlagDead;
          }
          break;
        case 2:
          if (!downed) {
            m_flags |= kFlagDowned;
            m_timers[kTimerDowned] = 60.0f;
          } else if (m_timers[kTimerDowned] < 0.0f) {
            // HealWounds goes before Heal so that the health limit is back at full Strength. Heal
            // then clears the downed flag and leaves health at 1.
            StopBleeding();
            HealWounds();
            Heal(1);
          }
          break;
        default: break;
      }
    }
  }
  // Downed and dead characters stop here: they do not bleed, tire or suffer gas, and the overload
  // and cough flags keep their last state.
  if ((m_flags & (kFlagDead | kFlagDowned)) != 0) return;

  UpdateEnergy(frameTime, activity, freeFlag);
  UpdateGas(frameTime);
  // Takes the whole bleeding amount every 15 seconds. hitFlags starts at 0, so this damage cannot
  // count as serious and cause more bleeding or a wound.
  if (m_bleeding > 0 && m_timers[kTimerBleeding] < 0.0f) {
    uint32_t damage = static_cast<uint32_t>(m_bleeding);
    uint32_t hitFlags = 0;
    TakeDamage(1, damage, hitFlags, 0.0f, 2);
    m_timers[kTimerBleeding] = world_character_detail::kBleedingInterval;
  }
  SetFlags(kFlagOverloaded,
           static_cast<float>(m_inventory.GetCarriedWeight()) > GetDerivedAttribute(kDerivedCarryingCapacity, nullptr));
  SetFlags(kFlagCoughing, m_timers[kTimerCoughing] > 0.0f);
}

void CWorldCharacter::MinuteUpdate(bool travelling) {
  // Heal also lifts a negative health to 0 and clears the downed flag, so this point can put a
  // downed character back on their feet.
  if (m_health < static_cast<float>(GetPoolLimit(0))) Heal(1);
  const float agility = static_cast<float>(m_attributes[kAgility]);
  if (travelling) {
    // Travelling adds 0.06 a minute and rest removes 0.3, so one minute of rest makes up for five
    // on the road.
    m_fatigue = std::min(m_fatigue + 0.06f, agility);
  } else {
    m_fatigue -= std::min(m_fatigue, 0.3f);
  }
  // Outside wounds, energy is set straight from fatigue: Agility 80 with fatigue 12.4 gives 68. A
  // wounded character keeps the present energy.
  if ((m_flags & kFlagWounded) == 0) {
    m_energy = static_cast<float>(world_character_detail::LessNotBelowZero(m_attributes[kAgility], Round(m_fatigue)));
  }
}

// Updates the relation to the other character, then the mates list of that character's gender.
// State 2 puts the name on the list, 1 and 3 take it off, and 4 merely posts an event, storing
// nothing and leaving the list alone.
void CWorldCharacter::SetRelationState(const CWorldCharacter& other, int32_t state) {
  const std::string& otherName = other.GetName();
  for (int32_t person = 0; person < kRelatedPersonCount; ++person) {
    if (m_definition->relatedPersons[person] != otherName) continue;
    // The related persons lie in pairs, two to a row: person 5 is row 2, entry 1.
    const int32_t row = person / 2;
    int32_t& stored = m_relationStates[row][person % 2];
    const bool averse = row == kRowHated || row == kRowDisliked;
    switch (state) {
      case 1:
        if (averse) m_events.Post(67, -1, world_character_detail::kRelationEventDelay);
        stored = 1;
        break;
      case 2:
        if (averse) m_events.Post(68, -1, world_character_detail::kRelationEventDelay);
        stored = 2;
        break;
      case 3:
        // Must look at the old state before it is overwritten: the event is meant for a liked
        // person who was in state 2 until now.
        if (row == kRowLiked && stored == 2) m_events.Post(65, -1, world_character_detail::kRelationEventDelay);
        stored = 3;
        break;
      case 4:
        if (row == kRowLiked && stored == 2) m_events.Post(66, -1, world_character_detail::kRelationEventDelay);
        break;
      default: break;
    }
  }
  if (state == 4) return;
  const int32_t gender = other.GetDefinition().gender;
  if (gender < 0 || gender > 2) return;
  std::vector<std::string>& mates = m_squadMates[gender];
  const auto found = std::find(mates.begin(), mates.end(), otherName);
  // Erasing before adding keeps a name from being listed twice when state 2 is reported again;
  // GetMorale counts the entries.
  if (found != mates.end()) mates.erase(found);
  if (state == 2) mates.push_back(otherName);
}

// Reads the fields in the order SaveBody writes them, so the two must change together. The
// definition is not in the record and stays the one given at construction.
bool CWorldCharacter::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  if (version != 1) return false;
  std::string name;
  float health = 0.0f;
  float energy = 0.0f;
  int32_t attributes[kAttributeCount] = {};
  float healthPenalty = 0.0f;
  float fatigue = 0.0f;
  int32_t woundPenalties[kWoundableCount] = {};
  int32_t bleeding = 0;
  int32_t side = 0;
  uint32_t flags = 0;
  int32_t relationStates[kRelationRowCount][2] = {};
  StreamReadString(stream, name);
  StreamReadF32(stream, health);
  StreamReadF32(stream, energy);
  for (int32_t& value : attributes) StreamReadI32(stream, value);
  StreamReadF32(stream, healthPenalty);
  StreamReadF32(stream, fatigue);
  for (int32_t& value : woundPenalties) StreamReadI32(stream, value);
  StreamReadI32(stream, bleeding);
  StreamReadI32(stream, side);
  StreamReadU32(stream, flags);
  for (auto& row : relationStates) {
    for (int32_t& value : row) StreamReadI32(stream, value);
  }
  if (stream.HasFailed()) return false;
  // The owned records must all read, or the rest of the save would be
  // misread from here on; nothing is committed until they have.
  CWorldCharacterInventory inventory(m_inventory.GetCatalogue());
  CWorldCharacterExperience experience(0);
  // The network pointer is not read from the record, so it is carried over from the current
  // statistics.
  CWorldCharacterStatistics statistics(m_statistics.GetNetwork());
  if (!inventory.Load(stream) || !experience.Load(stream) || !statistics.Load(stream)) return false;

  m_name = std::move(name);
  m_health = health;
  m_energy = energy;
  std::copy(std::begin(attributes), std::end(attributes), std::begin(m_attributes));
  m_healthPenalty = healthPenalty;
  m_fatigue = fatigue;
  std::copy(std::begin(woundPenalties), std::end(woundPenalties), std::begin(m_woundPenalties));
  m_bleeding = bleeding;
  m_side = side;
  m_flags = flags;
  for (int32_t row = 0; row < kRelationRowCount; ++row) {
    m_relationStates[row][0] = relationStates[row][0];
    m_relationStates[row][1] = relationStates[row][1];
  }
  m_inventory = inventory;
  m_experience = experience;
  m_statistics = statistics;
  // Neither timers nor mates are saved. Morale sees no squad mates after a load until
  // SetRelationState reports them again with state 2.
  std::fill(std::begin(m_timers), std::end(m_timers), 0.0f);
  for (auto& mates : m_squadMates) mates.clear();
  return true;
}

bool CWorldCharacter::SaveBody(CBaseStreamOut& stream) {
  const auto length = static_cast<uint32_t>(m_name.size());
  bool ok = stream.WriteValue(&length, 4) && stream.Write(m_name.data(), length);
  // The write stands before ok in the condition, so later fields are still attempted after a
  // failure while the result remains false.
  ok = stream.WriteValue(&m_health, 4) && ok;
  ok = stream.WriteValue(&m_energy, 4) && ok;
  for (const int32_t& value : m_attributes) ok = stream.WriteValue(&value, 4) && ok;
  ok = stream.WriteValue(&m_healthPenalty, 4) && ok;
  ok = stream.WriteValue(&m_fatigue, 4) && ok;
  for (const int32_t& value : m_woundPenalties) ok = stream.WriteValue(&value, 4) && ok;
  ok = stream.WriteValue(&m_bleeding, 4) && ok;
  ok = stream.WriteValue(&m_side, 4) && ok;
  ok = stream.WriteValue(&m_flags, 4) && ok;
  for (const auto& row : m_relationStates) {
    for (const int32_t& value : row) ok = stream.WriteValue(&value, 4) && ok;
  }
  ok = m_inventory.Save(stream) && ok;
  ok = m_experience.Save(stream) && ok;
  ok = m_statistics.Save(stream) && ok;
  return ok;
}

}  // namespace Logic::KS
