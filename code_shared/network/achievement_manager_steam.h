#pragma once

#include <cstdint>
#include <set>

#include "code_shared/network/managers.h"
#include "platform/steamworks/steam_user_stats.h"

namespace Network {

class CMain;

// Achievements through the online client's user statistics. An unlock is
// sent and stored at once but becomes visible (unlocked, announced on the
// unlock signal in the next update) only when the client confirms it.
class CAchievementManagerSteam : public CAchievementManager {
 public:
  // Waiting for the statistics this long after an accepted request, the
  // manager reads the achievements itself.
  static constexpr float kStatisticsTimeout = 10.0f;

  // Registers the callbacks and asks for the current statistics.
  explicit CAchievementManagerSteam(CMain& main);
  ~CAchievementManagerSteam() override;

  void Unlock(CProfile* profile, int32_t achievement) override;
  int32_t IsUnlocked(CProfile* profile, int32_t achievement) override;
  bool IsPending(CProfile* /*profile*/) override { return !m_available; }
  bool IsPending() const { return !m_available; }
  void PulsePause() override;

  void Update(float timeStep);

 private:
  void OnStatsReceived(UserStatsReceived_t* record);
  void OnStatsStored(UserStatsStored_t* record);
  void OnAchievementStored(UserAchievementStored_t* record);
  void ReadAchievements();

  CMain& m_main;
  CCallback<CAchievementManagerSteam, UserStatsReceived_t> m_received;
  CCallback<CAchievementManagerSteam, UserStatsStored_t> m_stored;
  CCallback<CAchievementManagerSteam, UserAchievementStored_t> m_achievementStored;
  std::set<int32_t> m_storedSet;
  std::set<int32_t> m_unlocked;
  std::set<int32_t> m_announce;
  bool m_available = false;
  bool m_requestSent = false;
  float m_timer = 0.0f;
};

}  // namespace Network
