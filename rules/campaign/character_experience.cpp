/*
 * Turns experience into levels and free points, and free points into higher character values.
 * AddExperience raises the level and grants points; RaiseAttribute and RaiseSkill move a point
 * from free to pending, and the Lower methods move it back. The character itself changes only in
 * CommitPending, which applies everything at once, or in Train, which works bit by bit as time
 * passes, at double rate where ComputeTrainingBoosts set a flag. Skills have index 0-4 in the
 * arrays here but 5-9 in the character and the flags.
 */
#include "rules/campaign/character_experience.h"

#include <algorithm>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "rules/campaign/world_character.h"

namespace Logic::KS {

namespace character_experience_detail {

// Experience needed for levels 1-10 and the free points each grants.
constexpr uint32_t kLevelExperience[10] = {0, 500, 1300, 2500, 4300, 7000, 10000, 13500, 18000, 23000};
// Level 1 grants nothing, so climbing from level 1 to 10 yields 9 * 7 = 63 points.
constexpr int32_t kLevelPoints[10] = {0, 7, 7, 7, 7, 7, 7, 7, 7, 7};

// a + b held in the int range: attributes and points of a loaded save may be
// anything.
int32_t AddHeld(int32_t a, int64_t b) {
  // The sum is formed in 64 bits and then clamped, so INT32_MAX plus 1 stays INT32_MAX instead of
  // overflowing.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}

}  // namespace character_experience_detail

uint32_t CWorldCharacterExperience::GetExperienceForLevel(int32_t level) {
  if (level < 1) return 0;
  return character_experience_detail::kLevelExperience[std::min(level, kMaxLevel) - 1];
}

int32_t CWorldCharacterExperience::GetPointsForLevel(int32_t level) {
  if (level < 1 || level > kMaxLevel) return 0;
  return character_experience_detail::kLevelPoints[level - 1];
}

// m_experience is derived from the clamped m_level, so m_level must stay declared first in the
// class. Level 3 starts with 1300 experience, and 14 becomes 10 with 23000; a starting level
// brings no free points.
CWorldCharacterExperience::CWorldCharacterExperience(int32_t level)
    : CFileObject(FileTag::kWorldCharacterExperience, FileVersion::kWorldCharacterExperience),
      m_level(std::clamp(level, 0, kMaxLevel)), m_experience(GetExperienceForLevel(m_level)) {}

int32_t CWorldCharacterExperience::GetPendingAttribute(int32_t i) const {
  return i >= 0 && i < kValueCount ? m_pendingAttributes[i] : 0;
}

int32_t CWorldCharacterExperience::GetPendingSkill(int32_t i) const {
  return i >= 0 && i < kValueCount ? m_pendingSkills[i] : 0;
}

float CWorldCharacterExperience::GetAttributeProgress(int32_t i) const {
  return i >= 0 && i < kValueCount ? m_attributeProgress[i] : 0.0f;
}

float CWorldCharacterExperience::GetSkillProgress(int32_t i) const {
  return i >= 0 && i < kValueCount ? m_skillProgress[i] : 0.0f;
}

bool CWorldCharacterExperience::AddExperience(int32_t amount) {
  // The cap is tested before adding, so the last award may overshoot it: 22900 plus 500 gives
  // 23400, after which nothing is added. With the total below 23000 here, the unsigned sum cannot
  // wrap.
  if (amount <= 0 || m_experience >= kExperienceCap) return false;
  m_experience += static_cast<uint32_t>(amount);
  if (m_level >= kMaxLevel) return false;
  bool gained = false;
  // One award can pass several levels: 1400 added to 0 at level 1 passes 500 and 1300, ending at
  // level 3 with 14 new points.
  while (m_level < kMaxLevel && m_experience >= GetExperienceForLevel(m_level + 1)) {
    ++m_level;
    m_freePoints = character_experience_detail::AddHeld(m_freePoints, GetPointsForLevel(m_level));
    gained = true;
  }
  return gained;
}

bool CWorldCharacterExperience::AddScaledExperience(int32_t& amount, const CWorldCharacter& character) {
  float x = static_cast<float>(amount) * 0.5f;
  // An amount of 100 with Wisdom 50 gives 50 + 50 * 50 / 100 = 75.
  x = x + x * static_cast<float>(character.GetAttribute(CWorldCharacter::kWisdom)) / 100.0f;
  // Written back even when AddExperience then adds nothing, so AwardExperience announces the
  // scaled amount at the cap too.
  amount = CWorldCharacter::Round(x);
  return AddExperience(amount);
}

bool CWorldCharacterExperience::AwardExperience(int32_t amount, const CWorldCharacter& character,
                                                CExperienceEventSink& events) {
  const bool gained = AddScaledExperience(amount, character);
  events.PostCharacterEvent(kEventExperienceGained, amount);
  if (gained) events.PostCharacterEvent(kEventLevelReached, -1);
  return gained;
}

bool CWorldCharacterExperience::CanRaiseAttribute(int32_t i, const CWorldCharacter& character) const {
  if (i < 0 || i >= kValueCount) return false;
  // A value of 97 with 2 pending can take one more point; with 3 pending it is full.
  return int64_t{character.GetEffectiveAttribute(i)} + m_pendingAttributes[i] < 100 && m_freePoints > 0;
}

bool CWorldCharacterExperience::RaiseAttribute(int32_t i, const CWorldCharacter& character) {
  if (i < 0 || i >= kValueCount) return false;
  // The same limit as CanRaiseAttribute, tested again so that a caller need not ask first.
  if (int64_t{character.GetEffectiveAttribute(i)} + m_pendingAttributes[i] > 99 || m_freePoints <= 0) return false;
  ++m_pendingAttributes[i];
  --m_freePoints;
  return true;
}

bool CWorldCharacterExperience::LowerAttribute(int32_t i) {
  if (i < 0 || i >= kValueCount || m_pendingAttributes[i] == 0) return false;
  --m_pendingAttributes[i];
  m_freePoints = character_experience_detail::AddHeld(m_freePoints, 1);
  return true;
}

bool CWorldCharacterExperience::HasPendingAttribute(int32_t i) const { return GetPendingAttribute(i) != 0; }

bool CWorldCharacterExperience::CanRaiseSkill(int32_t i, const CWorldCharacter& character) const {
  if (i < 0 || i >= kValueCount) return false;
  return int64_t{character.GetAttribute(kValueCount + i)} + m_pendingSkills[i] < 100 && m_freePoints > 0;
}

bool CWorldCharacterExperience::RaiseSkill(int32_t i, const CWorldCharacter& character) {
  if (i < 0 || i >= kValueCount) return false;
  if (int64_t{character.GetAttribute(kValueCount + i)} + m_pendingSkills[i] > 99 || m_freePoints <= 0) return false;
  ++m_pendingSkills[i];
  --m_freePoints;
  return true;
}

bool CWorldCharacterExperience::LowerSkill(int32_t i) {
  if (i < 0 || i >= kValueCount || m_pendingSkills[i] == 0) return false;
  --m_pendingSkills[i];
  m_freePoints = character_experience_detail::AddHeld(m_freePoints, 1);
  return true;
}

bool CWorldCharacterExperience::HasPendingSkill(int32_t i) const { return GetPendingSkill(i) != 0; }

bool CWorldCharacterExperience::HasPendingPoints() const {
  for (int32_t i = 0; i < kValueCount; ++i) {
    if (m_pendingAttributes[i] != 0 || m_pendingSkills[i] != 0) return true;
  }
  return false;
}

void CWorldCharacterExperience::CommitPending(CWorldCharacter& character) {
  for (int32_t i = 0; i < kValueCount; ++i) {
    using character_experience_detail::AddHeld;
    // The sum starts from GetAttribute, not from the effective value that limits raising, so a
    // wound penalty is not written into the character.
    character.SetAttribute(i, AddHeld(character.GetAttribute(i), m_pendingAttributes[i]));
    character.SetAttribute(kValueCount + i, AddHeld(character.GetAttribute(kValueCount + i), m_pendingSkills[i]));
    // Progress is left alone here; the next Train clears it if nothing is pending by then.
    m_pendingAttributes[i] = 0;
    m_pendingSkills[i] = 0;
  }
}

void CWorldCharacterExperience::Train(CWorldCharacter& character, float minutes,
                                      std::span<const uint8_t, 10> doubling) {
  // 360 minutes add 0.25 to an attribute's progress and 0.5 to a skill's, before doubling.
  const float attributeRate = minutes / 1440.0f;
  const float skillRate = minutes / 720.0f;
  const auto step = [&character](int32_t index, float rate, bool doubled, int32_t& pending, float& progress) {
    if (pending == 0) {
      // Without this reset, progress left from earlier training would count toward a point placed
      // later.
      progress = 0.0f;
      return;
    }
    progress += doubled ? rate * 2.0f : rate;
    // Progress must pass 1, not just reach it: an undoubled attribute trained 720 minutes at a
    // time goes 0.5, 1.0, 1.5 and gains its point at the third step, keeping 0.5. Written as a
    // negation, the test also returns for NaN.
    if (!(progress > 1.0f)) return;
    // Progress beyond the int range can only come from absurd time steps.
    const int32_t whole = progress < 2147483520.0f ? static_cast<int32_t>(progress) : INT32_MAX;
    // With progress 3.5 and 1 pending, only 1 is applied and 2.5 stays behind.
    const int32_t n = std::min(whole, pending);
    pending -= n;
    progress -= static_cast<float>(n);
    character.SetAttribute(index, character_experience_detail::AddHeld(character.GetAttribute(index), n));
  };
  for (int32_t i = 0; i < kValueCount; ++i) {
    step(i, attributeRate, doubling[i] != 0, m_pendingAttributes[i], m_attributeProgress[i]);
  }
  for (int32_t i = 0; i < kValueCount; ++i) {
    step(kValueCount + i, skillRate, doubling[kValueCount + i] != 0, m_pendingSkills[i], m_skillProgress[i]);
  }
}

void CWorldCharacterExperience::ComputeTrainingBoosts(std::span<uint8_t, 10> flags, const CWorldCharacter& character,
                                                      std::span<const CWorldCharacter* const> others) {
  // Cleared first because the loop only sets flags; an equal value sets none.
  std::fill(flags.begin(), flags.end(), uint8_t{0});
  for (const CWorldCharacter* other : others) {
    if (other == nullptr) continue;
    for (int32_t i = 0; i < 2 * kValueCount; ++i) {
      if (other->GetEffectiveAttribute(i) > character.GetEffectiveAttribute(i)) flags[i] = 1;
    }
  }
}

bool CWorldCharacterExperience::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  if (version != 1) return false;
  // Everything is read into locals and reaches the members only after the checks, so a rejected
  // record leaves the object as it was.
  int32_t level = 0;
  uint32_t experience = 0;
  int32_t freePoints = 0;
  int32_t pendingAttributes[kValueCount] = {};
  int32_t pendingSkills[kValueCount] = {};
  float attributeProgress[kValueCount] = {};
  float skillProgress[kValueCount] = {};
  StreamReadI32(stream, level);
  StreamReadU32(stream, experience);
  StreamReadI32(stream, freePoints);
  for (int32_t i = 0; i < kValueCount; ++i) {
    StreamReadI32(stream, pendingAttributes[i]);
    StreamReadF32(stream, attributeProgress[i]);
  }
  for (int32_t i = 0; i < kValueCount; ++i) {
    StreamReadI32(stream, pendingSkills[i]);
    StreamReadF32(stream, skillProgress[i]);
  }
  // The level indexes the level table, and the rules never make points
  // negative; a record saying otherwise is damaged.
  if (stream.HasFailed() || level < 0 || level > kMaxLevel || freePoints < 0) return false;
  for (int32_t i = 0; i < kValueCount; ++i) {
    if (pendingAttributes[i] < 0 || pendingSkills[i] < 0) return false;
  }
  m_level = level;
  m_experience = experience;
  m_freePoints = freePoints;
  std::copy(std::begin(pendingAttributes), std::end(pendingAttributes), std::begin(m_pendingAttributes));
  std::copy(std::begin(pendingSkills), std::end(pendingSkills), std::begin(m_pendingSkills));
  std::copy(std::begin(attributeProgress), std::end(attributeProgress), std::begin(m_attributeProgress));
  std::copy(std::begin(skillProgress), std::end(skillProgress), std::begin(m_skillProgress));
  return true;
}

bool CWorldCharacterExperience::SaveBody(CBaseStreamOut& stream) {
  // The record is three 4-byte values, then ten pairs of count and progress, 92 bytes in all;
  // LoadBody reads the same order, so both must change together.
  bool ok = stream.WriteValue(&m_level, 4);
  // The write stands before `&& ok`, so it is still made after an earlier one failed.
  ok = stream.WriteValue(&m_experience, 4) && ok;
  ok = stream.WriteValue(&m_freePoints, 4) && ok;
  for (int32_t i = 0; i < kValueCount; ++i) {
    ok = stream.WriteValue(&m_pendingAttributes[i], 4) && ok;
    ok = stream.WriteValue(&m_attributeProgress[i], 4) && ok;
  }
  for (int32_t i = 0; i < kValueCount; ++i) {
    ok = stream.WriteValue(&m_pendingSkills[i], 4) && ok;
    ok = stream.WriteValue(&m_skillProgress[i], 4) && ok;
  }
  return ok;
}

}  // namespace Logic::KS
