/*
 * Runs the enemy's side of the campaign day by day. The shared state is m_pool, a deque of recruit
 * ages in days, built with the oldest in front: ageing adds one to each entry and new recruits
 * join at the back. DailyUpdate fills garrisons, ages and extends the pool, and calls LaunchAttack
 * when that yields another full group of veterans. LaunchAttack turns pool entries into squad
 * members and asks ChooseAttackTarget for the destination. Saves carry the pool alone, while the
 * home position comes from the constructor.
 */
#include "rules/campaign/world_ai.h"

#include <cmath>
#include <limits>

#include "code_shared/base/random.h"
#include "code_shared/base/stream_in.h"
#include "rules/campaign/finances_stream.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_npc_squad.h"

namespace Logic::KS {

namespace world_ai_detail {

constexpr uint32_t kLevelThresholds[5] = {0, 2, 5, 9, 14};
constexpr int32_t kFunctionEnemyBase = 20;
constexpr uint32_t kStartDays = 13;
constexpr int32_t kStartRecruitsPerDay = 3;
constexpr int32_t kCitiesPerRecruit = 3;
constexpr int32_t kGroupSize = 6;
constexpr uint32_t kGuardPenalty = 100;
constexpr uint32_t kMercenaryPenalty = 500;
constexpr float kMercenaryReach = 80.0f;

}  // namespace world_ai_detail

CWorldAI::CWorldAI(CBaseRandom& random, CWorldMap& map, CWorldAITroops& troops)
    : CFileObject(FileTag::kWorldAI, FileVersion::kWorldAI), m_random(random), m_map(map), m_troops(troops) {
  using namespace world_ai_detail;
  for (const auto& [number, location] : m_map.GetLocations().GetLocations()) {
    if (location->GetFunction() == kFunctionEnemyBase) {
      m_home = location->GetPosition();
      break;
    }
  }
  // Counts from 13 down to 0 so that the oldest stand in front: 14 ages with 3 recruits each give
  // 42 entries, none yet a veteran.
  for (uint32_t days = kStartDays + 1; days-- > 0;) {
    for (int32_t i = 0; i < kStartRecruitsPerDay; ++i) m_pool.push_back(days);
  }
}

// The level is the number of thresholds reached. As the first is 0, a new recruit is level 1; 5
// days give level 3, and 14 or more give level 5.
int32_t CWorldAI::LevelOfDays(uint32_t days) {
  int32_t level = 0;
  for (const uint32_t threshold : world_ai_detail::kLevelThresholds) level += threshold <= days ? 1 : 0;
  return level;
}

// Counts whole groups of six veterans: 11 veterans give 1, 12 give 2.
uint32_t CWorldAI::CountLongEntries() const {
  uint32_t count = 0;
  for (const uint32_t days : m_pool) count += days >= kVeteranDays ? 1u : 0u;
  return count / 6;
}

void CWorldAI::DailyUpdate() {
  using namespace world_ai_detail;
  CWorldLocations& locations = m_map.GetLocations();
  for (const auto& [number, location] : locations.GetLocations()) {
    if (location->GetSide() != kEnemySide) continue;
    CLocationGarrison* garrison = location->GetGarrison();
    const int32_t members = garrison != nullptr ? garrison->GetMemberCount() : 0;
    if (members >= 0 && static_cast<uint32_t>(members) >= location->GetDefenderSlots()) continue;
    // With draws of 0 to 99, a loyalty of 30 lets 70 draws in 100 through, and a loyalty of 100
    // lets none through.
    const int64_t draw = m_random.NextBelow(100);
    if (draw >= 100 - static_cast<int64_t>(location->GetLoyalty())) continue;
    if (garrison == nullptr) {
      CWorldObjectNPCSquad& squad = m_troops.GetFreeNPCSquad();
      squad.SetSide(kEnemySide);
      location->SetGarrison(&squad);
      garrison = &squad;
    }
    const std::string name = m_troops.RandomDefinitionName(kEnemySide, 1);
    if (!name.empty()) garrison->AddMember(name);
  }
  // Must be taken before the pool ages. Going from 5 veterans to 8 raises the count from 0 to 1
  // and starts an attack; going from 6 to 9 does not.
  const uint32_t before = CountLongEntries();
  for (uint32_t& days : m_pool) ++days;
  const int32_t cities = locations.CountCityLocations(kEnemySide);
  // Rounds up: no cities give no recruit, 1 to 3 give one, 4 give two.
  for (int32_t i = 0; i < (cities + kCitiesPerRecruit - 1) / kCitiesPerRecruit; ++i) m_pool.push_back(0);
  if (CountLongEntries() > before) LaunchAttack();
}

void CWorldAI::LaunchAttack() {
  using namespace world_ai_detail;
  if (m_pool.empty()) return;
  const CWorldLocations& locations = m_map.GetLocations();
  if (locations.CountLocations(kPlayerSide, CWorldLocations::kAnyFunction) <= 0) return;
  // The squad grows with the player's cities: none or one allows 6 soldiers, two or three allow
  // 12.
  const int32_t groups = locations.CountCityLocations(kPlayerSide) / 2 + 1;
  CWorldObjectNPCSquad& squad = m_troops.GetFreeNPCSquad();
  for (int32_t i = 0; i < kGroupSize * groups && !m_pool.empty(); ++i) {
    const int32_t front = LevelOfDays(m_pool.front());
    const int32_t back = LevelOfDays(m_pool.back());
    // The newest recruit goes first while it is level 1, or level 2 with no level 5 soldier in
    // front. Otherwise the oldest goes.
    const bool fromBack = back == 1 || (back == 2 && front < 5);
    const std::string name = m_troops.RandomDefinitionName(kEnemySide, fromBack ? back : front);
    // The pool entry is spent even when no name was found, so the squad can stay smaller than
    // planned.
    if (!name.empty()) squad.AddMember(name);
    if (fromBack) {
      m_pool.pop_back();
    } else {
      m_pool.pop_front();
    }
  }
  squad.SetSide(kEnemySide);
  squad.SetPosition(m_home);
  if (CWorldObjectLocation* target = ChooseAttackTarget(m_home, locations, m_troops.GetMercenaries())) {
    squad.SetDestination(target, 1, 0);
  }
}

// Net worth per distance decides. Income 900 with 2 guards and one mercenary in reach is worth 900
// - 200 - 500 = 200, which at distance 50 scores 4. A score must exceed 0, so the result is null
// when no location is worth attacking; on a tie the earlier one stays.
CWorldObjectLocation* CWorldAI::ChooseAttackTarget(const CMatVector2& origin, const CWorldLocations& locations,
                                                   const std::vector<const CWorldObject*>& mercenaries) {
  using namespace world_ai_detail;
  CWorldObjectLocation* best = nullptr;
  float bestScore = 0.0f;
  for (const auto& [number, location] : locations.GetLocations()) {
    if (location->GetSide() != kPlayerSide) continue;
    const float dx = location->GetPosition().x - origin.x;
    const float dy = location->GetPosition().y - origin.y;
    // A target on the origin itself would divide by zero: it counts as
    // nearer than any other.
    const float distance = std::fmax(std::sqrt(dx * dx + dy * dy), std::numeric_limits<float>::min());
    const auto income = static_cast<uint32_t>(location->GetDailyIncome(locations));
    const CLocationGarrison* garrison = location->GetGarrison();
    const auto guards = static_cast<uint32_t>(garrison != nullptr ? garrison->GetMemberCount() : 0);
    uint32_t near = 0;
    for (const CWorldObject* mercenary : mercenaries) {
      if (location->GetDistance(mercenary->GetPosition()) <= kMercenaryReach) ++near;
    }
    const float score = (static_cast<float>(income) - static_cast<float>(kGuardPenalty * guards) -
                         static_cast<float>(kMercenaryPenalty * near)) /
                        distance;
    if (score > bestScore) {
      bestScore = score;
      best = location.get();
    }
  }
  return best;
}

bool CWorldAI::LoadBody(CBaseStreamIn& stream, uint16_t /*version*/) {
  uint32_t count = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, 4, count)) return false;
  // Filled apart from m_pool, so a failed read leaves the current pool as it was.
  std::deque<uint32_t> pool;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t days = 0;
    StreamReadU32(stream, days);
    if (stream.HasFailed()) return false;
    pool.push_back(days);
  }
  m_pool = std::move(pool);
  return true;
}

bool CWorldAI::SaveBody(CBaseStreamOut& stream) {
  CRecordOut out(stream);
  out.U32(static_cast<uint32_t>(m_pool.size()));
  for (const uint32_t days : m_pool) out.U32(days);
  return out.Ok();
}

}  // namespace Logic::KS
