/*
 * Builds the online layer on the Steam client: one object owns a manager per service, lends plain
 * pointers to them through the base class's table and updates six of them each frame.
 * InitializeMain stores the settings before it calls Start, which passes on the application id,
 * fills the table and starts the profiles. Updates then move the state from starting to ready once
 * statistics and achievements have arrived and the primary profile is signed in.
 */
#include "code_shared/network/main_steam.h"

#include <new>

#include "code_shared/network/achievement_manager_steam.h"
#include "code_shared/network/community_manager_win32.h"
#include "code_shared/network/leaderboard_manager_win32.h"
#include "code_shared/network/matchmaking.h"
#include "code_shared/network/profile_manager_steam.h"
#include "code_shared/network/statistic_manager_steam.h"
#include "code_shared/network/variable_manager_win32.h"
#include "platform/steamworks/steam_api.h"
#include "platform/steamworks/steam_user_stats.h"

namespace Network {

// A failed allocation leaves a null pointer instead of throwing, so the rest of the class tests a
// manager before using it.
CMainSteam::CMainSteam()
    : m_profiles(new (std::nothrow) CProfileManagerSteam),
      m_achievements(new (std::nothrow) CAchievementManagerSteam(*this)),
      m_presence(new (std::nothrow) CPresenceManagerWin32), m_variables(new (std::nothrow) CVariableManagerWin32),
      m_friends(new (std::nothrow) CFriendManagerWin32), m_community(new (std::nothrow) CCommunityManagerWin32),
      m_matchmaking(new (std::nothrow) CMatchmakingWin32),
      m_leaderboards(new (std::nothrow) Leaderboard::CManagerWin32),
      m_statistics(new (std::nothrow) Statistic::CManagerSteam(GetStatisticRegistry())) {}

CMainSteam::~CMainSteam() {
  SetState(kStateShuttingDown);
  // Reverse order of the members: the profiles go last because matchmaking requests keep plain
  // profile pointers.
  m_statistics.reset();
  m_leaderboards.reset();
  m_matchmaking.reset();
  m_community.reset();
  m_friends.reset();
  m_variables.reset();
  m_presence.reset();
  m_achievements.reset();
  m_profiles.reset();
}

CMain* CMainSteam::Create() { return new (std::nothrow) CMainSteam; }

bool CMainSteam::Start(CManagerTable& managers) {
  // The records the client queues carry the game id the managers expect.
  SteamOfflineSetAppId(GetSettings().applicationId);
  managers.profiles = m_profiles.get();
  managers.achievements = m_achievements.get();
  managers.presence = m_presence.get();
  managers.variables = m_variables.get();
  managers.friends = m_friends.get();
  managers.community = m_community.get();
  managers.matchmaking = m_matchmaking.get();
  managers.leaderboards = m_leaderboards.get();
  managers.statistics = m_statistics.get();
  // Runs after the table is filled, so the main object's getters already answer while the profiles
  // start.
  if (m_profiles) m_profiles->Start();
  return true;
}

void CMainSteam::UpdateImpl(float timeStep) {
  if (m_profiles) m_profiles->Update(timeStep);
  if (m_matchmaking) m_matchmaking->Update(timeStep);
  if (m_leaderboards) m_leaderboards->Update(timeStep);
  if (m_community) m_community->Update(timeStep);
  if (m_achievements) m_achievements->Update(timeStep);
  if (m_statistics) m_statistics->Update(timeStep);
  SteamAPI_RunCallbacks();
  // Ready is entered only from starting, so a requested shutdown is never turned back into ready.
  if (GetState() != kStateStarting || !m_achievements || !m_statistics || !m_profiles) return;
  CProfile* primary = m_profiles->GetProfile(0);
  if (!m_achievements->IsPending() && !m_statistics->IsPending(primary) && primary != nullptr &&
      primary->IsSignedIn()) {
    SetState(kStateReady);
  }
}

}  // namespace Network
