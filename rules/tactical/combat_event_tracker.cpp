/*
 * Turns the state of a tactical fight into character events for side 0 and filters the events that
 * other rules hand in. Each update looks at the enemy count, the antagonist and the mercenaries'
 * health, and compares them with what was remembered from the update before, so a comment comes
 * from a change and not from a lasting condition. The records, keyed by character name, are
 * created in the health pass; the attack and sighting paths only look them up and find nothing for
 * a character until an update has run. The tracker's own events go straight to the character's
 * queue and skip the filter.
 */
#include "rules/tactical/combat_event_tracker.h"

#include <vector>

#include "rules/campaign/character_event.h"
#include "rules/campaign/game_time.h"
#include "rules/campaign/network.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/knowledge.h"

namespace Logic::KS {

namespace {

constexpr int32_t kPlayerSide = 0;
constexpr float kDelay = 0.2f;
constexpr float kStagger = 4.0f;
constexpr float kForgottenAge = 40.0f;
constexpr uint32_t kAchievementDays = 15;
constexpr const char* kAntagonist = "Morvane";

namespace Kind {
constexpr int32_t kDied = 4;
constexpr int32_t kNoticed = 8;
constexpr int32_t kLevelUp = 43;
constexpr int32_t kFewLeft = 54;
constexpr int32_t kClearHealthy = 55;
constexpr int32_t kClearHurt = 56;
constexpr int32_t kClearWounded = 57;
constexpr int32_t kUnderFire = 58;
constexpr int32_t kFirstSighting = 59;
constexpr int32_t kBadlyHurt = 60;
constexpr int32_t kDying = 61;
constexpr int32_t kAntagonistDown = 69;
constexpr int32_t kAntagonistGone = 70;
}  // namespace Kind

void Post(CWorldCharacter& character, int32_t kind, float delay = kDelay) {
  auto event = std::make_unique<CCharacterEvent>();
  event->Init(kind, delay);
  character.GetEventQueue().Post(std::move(event));
}

}  // namespace

// Leaves age untouched when there is no record, so a caller must test the result before using it.
bool CKnowledgeSightings::FindAge(int32_t characterId, float& age) const {
  const CKnowledgePlayer* record = m_knowledge.FindPlayer(characterId);
  if (record == nullptr) return false;
  age = record->age;
  return true;
}

const CCombatEventRecord* CTacticalEventTracker::FindRecord(const std::string& name) const {
  auto found = m_records.find(name);
  return found != m_records.end() ? found->second.get() : nullptr;
}

void CTacticalEventTracker::Update(float seconds, CCombat& combat) {
  CheckEnemyCount(combat);
  WatchAntagonist(combat);
  CheckHealth(combat);
  // The timers move on last, so a record that CheckHealth created in this update is advanced by
  // the same seconds.
  for (auto& [name, record] : m_records) record->AdvanceTimers(seconds);
}

void CTacticalEventTracker::PostCharacterEvent(CCombat& combat, CWorldCharacter& character,
                                               std::unique_ptr<CCharacterEvent> event) {
  if (event == nullptr) return;
  if (character.GetSide() != kPlayerSide) {
    character.GetEventQueue().Post(std::move(event));
    return;
  }
  switch (event->kind) {
    case Kind::kDied:
    case Kind::kLevelUp: {
      // The code is worked out before the queue takes the event over, because its kind must not be
      // read through the pointer after the move.
      const int32_t code = event->kind == Kind::kDied ? 3 : 4;
      character.GetEventQueue().Post(std::move(event));
      if (character.GetSide() == kPlayerSide) NotifyComrades(combat, character, code);
      return;
    }
    case Kind::kNoticed: {
      auto found = m_records.find(character.GetName());
      // The mark is set even if the noticed event is dropped below, so the first sighting is
      // announced once per record, and it is queued ahead of the noticed event.
      if (found != m_records.end() && found->second->count == 0) {
        found->second->count = 1;
        Post(character, Kind::kFirstSighting);
      }
      float age = 0.0f;
      // The event's value is the id of the noticed character. An age of 12 or of exactly 40 drops
      // the event, 41 lets it through; without a record the age means nothing and the event is
      // posted.
      const bool known = m_sightings != nullptr && m_sightings->FindAge(event->value, age);
      if (!known || age > kForgottenAge) character.GetEventQueue().Post(std::move(event));
      return;
    }
    default: character.GetEventQueue().Post(std::move(event)); return;
  }
}

void CTacticalEventTracker::NotifyComrades(CCombat& combat, CWorldCharacter& character, int32_t code) {
  std::vector<CPlayer*> comrades;
  combat.GetPlayersOfSide(comrades, kPlayerSide);
  for (CPlayer* comrade : comrades) comrade->GetWorldCharacter().SetRelationState(character, code);
}

void CTacticalEventTracker::NoteAttack(int32_t attackerId, CPlayer& target) {
  CWorldCharacter& character = target.GetWorldCharacter();
  if (character.GetSide() != kPlayerSide) return;
  auto found = m_records.find(character.GetName());
  if (found == m_records.end()) return;
  // Recorded before the test, so that the attack being reported counts towards the three.
  found->second->RecordAttacker(attackerId);
  if (found->second->HasThreeRecentAttackers()) Post(character, Kind::kUnderFire);
}

void CTacticalEventTracker::CheckEnemyCount(CCombat& combat) {
  std::vector<CPlayer*> enemies;
  combat.GetPlayersByRelation(enemies, kPlayerSide, kRelationHostile);
  const size_t n = enemies.size();
  // Only a fall in category posts. Going from 4 enemies to 3 moves from 2 to 1 and gives kFewLeft,
  // 3 to 2 stays in 1 and is silent, and 5 to 0 skips kFewLeft. The category starts at 0, so a
  // fight that opens without enemies is not announced as clear.
  const int32_t category = n == 0 ? 0 : (n <= 3 ? 1 : 2);
  if (category < m_enemyCategory) {
    std::vector<CPlayer*> mercenaries;
    combat.GetPlayersOfSide(mercenaries, kPlayerSide);
    if (!mercenaries.empty()) {
      CPlayer& chosen = *mercenaries[combat.GetRandom().NextBelow(static_cast<uint32_t>(mercenaries.size()))];
      int32_t kind = category == 0 ? Kind::kClearHealthy : Kind::kFewLeft;
      if (kind == Kind::kClearHealthy) {
        // The speaker's own health picks the words: 0.3 gives kClearWounded, 0.5 gives kClearHurt,
        // and 0.65 or more keeps kClearHealthy.
        const float health = GetHealthFraction(chosen);
        if (health < 0.4f) {
          kind = Kind::kClearWounded;
        } else if (health < 0.65f) {
          kind = Kind::kClearHurt;
        }
      }
      Post(chosen.GetWorldCharacter(), kind);
    }
  }
  m_enemyCategory = category;
}

void CTacticalEventTracker::WatchAntagonist(CCombat& combat) {
  if (m_antagonistState == kStateLooking) {
    // The search by name happens once, on the first update. If it fails the watch is off for good,
    // and a later arrival goes unnoticed.
    CPlayer* antagonist = combat.FindPlayerByName(kAntagonist);
    if (antagonist == nullptr) {
      m_antagonistState = kStateOff;
    } else {
      m_antagonistId = antagonist->GetWorldCharacter().GetId();
      m_antagonistState = kStateWatching;
    }
    return;
  }
  if (m_antagonistState != kStateWatching) return;
  const CPlayer* antagonist = combat.GetPlayerById(m_antagonistId);
  if (antagonist != nullptr && antagonist->IsActive() &&
      (antagonist->GetWorldCharacter().GetFlags() & CWorldCharacter::kFlagDead) == 0) {
    return;
  }
  // This state is never left again, which keeps the comments and the achievement to one time.
  m_antagonistState = kStateDone;
  std::vector<CPlayer*> mercenaries;
  combat.GetPlayersOfSide(mercenaries, kPlayerSide);
  // The delay runs on through both rounds instead of starting again: two mercenaries get
  // kAntagonistDown at about 0.2 and 4.2, then kAntagonistGone at 8.2 and 12.2.
  float delay = kDelay;
  for (const int32_t kind : {Kind::kAntagonistDown, Kind::kAntagonistGone}) {
    for (CPlayer* mercenary : mercenaries) {
      Post(mercenary->GetWorldCharacter(), kind, delay);
      delay += kStagger;
    }
  }
  const CGameTime* time = combat.GetGameTime();
  CNetwork* network = combat.GetStatistics();
  if (time != nullptr && network != nullptr && time->GetSeconds() / CGameTime::kSecondsPerDay < kAchievementDays) {
    network->UnlockAchievement(0);
  }
}

void CTacticalEventTracker::CheckHealth(CCombat& combat) {
  std::vector<CPlayer*> mercenaries;
  combat.GetPlayersOfSide(mercenaries, kPlayerSide);
  for (CPlayer* mercenary : mercenaries) {
    CWorldCharacter& character = mercenary->GetWorldCharacter();
    auto found = m_records.find(character.GetName());
    if (found != m_records.end()) {
      CCombatEventRecord& record = *found->second;
      const float health = GetHealthFraction(*mercenary);
      // The remembered fraction makes each threshold fire on the way down only. A drop from 0.6 to
      // 0.1 in one update posts both events, kBadlyHurt first, and recovery to 0.5 or above arms
      // that one again.
      if (health < 0.5f && record.healthFraction >= 0.5f) Post(character, Kind::kBadlyHurt);
      if (health < 0.15f && record.healthFraction >= 0.15f) Post(character, Kind::kDying);
      record.healthFraction = health;
    } else if (character.GetSide() == kPlayerSide) {
      auto record = std::make_unique<CCombatEventRecord>();
      record->Init(*mercenary);
      m_records.emplace(character.GetName(), std::move(record));
    }
  }
}

}  // namespace Logic::KS
