/*
 * Tracks achievements through Steam's asynchronous user statistics. Nothing is sent until the
 * statistics are available, which a received callback or a timeout in the update brings about. An
 * unlock then waits in m_storedSet until its confirmation moves it to m_unlocked and m_announce,
 * and the next update emits the signal.
 */
#include "code_shared/network/achievement_manager_steam.h"

#include <cstring>
#include <string>

#include "code_shared/network/main.h"

namespace Network {

CAchievementManagerSteam::CAchievementManagerSteam(CMain& main)
    : m_main(main), m_received(this, &CAchievementManagerSteam::OnStatsReceived),
      m_stored(this, &CAchievementManagerSteam::OnStatsStored),
      m_achievementStored(this, &CAchievementManagerSteam::OnAchievementStored) {
  SteamAPI_RegisterCallback(&m_received, UserStatsReceived_t::kCallbackId);
  SteamAPI_RegisterCallback(&m_stored, UserStatsStored_t::kCallbackId);
  SteamAPI_RegisterCallback(&m_achievementStored, UserAchievementStored_t::kCallbackId);
  // If the interface is missing or refuses, m_requestSent stays false and Update asks again.
  if (ISteamUserStats* stats = SteamUserStats()) m_requestSent = stats->RequestCurrentStats();
}

// Steam keeps pointers to these members, so they must be unregistered before they go away.
CAchievementManagerSteam::~CAchievementManagerSteam() {
  if (m_received.IsRegistered()) SteamAPI_UnregisterCallback(&m_received);
  if (m_stored.IsRegistered()) SteamAPI_UnregisterCallback(&m_stored);
  if (m_achievementStored.IsRegistered()) SteamAPI_UnregisterCallback(&m_achievementStored);
}

void CAchievementManagerSteam::Unlock(CProfile* /*profile*/, int32_t achievement) {
  // A call before the statistics are available is dropped, not queued. An id in m_storedSet is
  // still awaiting confirmation and is not sent twice.
  if (m_unlocked.count(achievement) != 0 || m_storedSet.count(achievement) != 0 || !m_available) return;
  ISteamUserStats* stats = SteamUserStats();
  if (stats == nullptr) return;
  const std::string name = m_main.GetAchievementRegistry().Find(achievement).name;
  stats->SetAchievement(name.c_str());
  // Recorded only when the store was accepted, so that a later call can retry a refused one.
  if (stats->StoreStats()) m_storedSet.insert(achievement);
}

// Returns 2 while the state is unknown, otherwise 1 or 0. An unlock sent but not yet confirmed
// still gives 0.
int32_t CAchievementManagerSteam::IsUnlocked(CProfile* /*profile*/, int32_t achievement) {
  if (!m_available) return 2;
  return m_unlocked.count(achievement) != 0 ? 1 : 0;
}

void CAchievementManagerSteam::PulsePause() { m_main.PulsePause(); }

void CAchievementManagerSteam::Update(float timeStep) {
  if (!m_available) {
    if (!m_requestSent) {
      ISteamUserStats* stats = SteamUserStats();
      if (stats != nullptr && stats->RequestCurrentStats()) {
        m_requestSent = true;
        m_timer = 0.0f;
      }
    } else {
      // Runs only while a request is outstanding. In steps of 0.5 the twenty-first update reaches
      // 10.5 and ends the wait.
      m_timer += timeStep;
      if (m_timer > kStatisticsTimeout) {
        ReadAchievements();
        m_available = true;
      }
    }
    if (!m_available) return;
  }
  // Taken out before emitting, so a listener that causes new confirmations cannot alter the set
  // being walked; those wait for the next update. The clear is needed because a moved-from set has
  // unspecified contents.
  const std::set<int32_t> announce = std::move(m_announce);
  m_announce.clear();
  CProfileManager* profiles = m_main.GetProfileManager();
  CProfile* primary = profiles != nullptr ? profiles->GetPrimaryProfile() : nullptr;
  for (int32_t id : announce) unlockSignal.Emit(primary, id);
}

void CAchievementManagerSteam::ReadAchievements() {
  ISteamUserStats* stats = SteamUserStats();
  if (stats == nullptr) return;
  for (const auto& [id, definition] : m_main.GetAchievementRegistry().GetById()) {
    bool achieved = false;
    // Goes into m_unlocked but not m_announce: achievements earned earlier are not announced
    // again.
    if (stats->GetAchievement(definition.name.c_str(), &achieved) && achieved) m_unlocked.insert(id);
  }
}

void CAchievementManagerSteam::OnStatsReceived(UserStatsReceived_t* record) {
  if (record->gameId != m_main.GetSettings().applicationId) return;
  // Set even for a failed result, which ends the pending state without reading any achievements.
  m_available = true;
  if (record->result != 1) return;
  ReadAchievements();
}

void CAchievementManagerSteam::OnStatsStored(UserStatsStored_t* /*record*/) {}

void CAchievementManagerSteam::OnAchievementStored(UserAchievementStored_t* record) {
  if (record->gameId != m_main.GetSettings().applicationId) return;
  // Bounded by the array, so a name that fills it without a terminator is not read past its end.
  const size_t length = strnlen(record->achievementName, sizeof(record->achievementName));
  const int32_t id = m_main.GetAchievementRegistry().FindIdByName(std::string(record->achievementName, length));
  // A name the game never registered is no achievement of ours: neither
  // recorded nor announced.
  if (id == -1 && !m_main.GetAchievementRegistry().IsRegistered(-1)) return;
  m_storedSet.erase(id);
  m_announce.insert(id);
  m_unlocked.insert(id);
}

}  // namespace Network
