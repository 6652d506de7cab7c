#pragma once

#include <memory>

#include "code_shared/network/main.h"

namespace Network {

class CProfileManagerSteam;
class CAchievementManagerSteam;
class CPresenceManagerWin32;
class CVariableManagerWin32;
class CFriendManagerWin32;
class CCommunityManagerWin32;
class CMatchmakingWin32;
namespace Leaderboard {
class CManagerWin32;
}
namespace Statistic {
class CManagerSteam;
}

// The online layer over the online client's services: profiles, achievements
// and statistics from the client; presence, variables, friends, community and
// leaderboards without a service; rooms through the matchmaking over peer
// sockets.
class CMainSteam : public CMain {
 public:
  CMainSteam();
  ~CMainSteam() override;

  // For CMain::SetCreator; null when it cannot be made.
  static CMain* Create();

 protected:
  bool Start(CManagerTable& managers) override;
  void UpdateImpl(float timeStep) override;
  bool Shutdown() override { return true; }

 private:
  std::unique_ptr<CProfileManagerSteam> m_profiles;
  std::unique_ptr<CAchievementManagerSteam> m_achievements;
  std::unique_ptr<CPresenceManagerWin32> m_presence;
  std::unique_ptr<CVariableManagerWin32> m_variables;
  std::unique_ptr<CFriendManagerWin32> m_friends;
  std::unique_ptr<CCommunityManagerWin32> m_community;
  std::unique_ptr<CMatchmakingWin32> m_matchmaking;
  std::unique_ptr<Leaderboard::CManagerWin32> m_leaderboards;
  std::unique_ptr<Statistic::CManagerSteam> m_statistics;
};

}  // namespace Network
