#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "code_shared/base/critical_section.h"
#include "code_shared/base/singleton.h"

#include "code_shared/network/channel_table.h"
#include "code_shared/network/main_settings.h"
#include "code_shared/network/managers.h"
#include "code_shared/network/registry.h"
#include "code_shared/network/signal_list.h"

namespace Network {

class CPresenceManager;
class CVariableManager;
class CFriendManager;
class CCommunityManager;
class CMatchmaking;
namespace Leaderboard {
class CManager;
}

// The managers a back end creates; empty until Start fills them.
struct CManagerTable {
  CProfileManager* profiles = nullptr;
  CAchievementManager* achievements = nullptr;
  Statistic::CManager* statistics = nullptr;
  CPresenceManager* presence = nullptr;
  CVariableManager* variables = nullptr;
  CFriendManager* friends = nullptr;
  CCommunityManager* community = nullptr;
  CMatchmaking* matchmaking = nullptr;
  Leaderboard::CManager* leaderboards = nullptr;
};

// The root of the online layer: one process-wide object with one manager per
// service, the statistic and achievement definitions and the settings. A back
// end derives from it and registers how it is made with SetCreator; tests
// register a recording double the same way.
//
// Threads: creation is locked; everything else belongs to the main thread.
class CMain {
 public:
  static constexpr int32_t kStateStarting = 0;
  static constexpr int32_t kStateReady = 1;
  static constexpr int32_t kStateShuttingDown = 3;

  using Creator = CMain* (*)();

  virtual ~CMain();

  CMain(const CMain&) = delete;
  CMain& operator=(const CMain&) = delete;

  // The object, created on first use by the registered creator (null when
  // none is registered or it failed); destroyed by the singleton lifetime
  // manager at exit, or by DestroyInstance.
  static CMain* GetInstance();
  static void DestroyInstance();
  // How the next instance is made; null forgets the creator.
  static void SetCreator(Creator creator);

  void Update(float timeStep) { UpdateImpl(timeStep); }
  // Enters the shutting-down state; true once the back end has shut down
  // and none of the local profiles is busy. Asked again on later frames.
  bool RequestShutdown();

  int32_t GetState() const { return m_state; }
  void SetState(int32_t state) { m_state = state; }

  CProfileManager* GetProfileManager() const { return m_managers.profiles; }
  CAchievementManager* GetAchievementManager() const { return m_managers.achievements; }
  Statistic::CManager* GetStatisticManager() const { return m_managers.statistics; }
  CPresenceManager* GetPresenceManager() const { return m_managers.presence; }
  CVariableManager* GetVariableManager() const { return m_managers.variables; }
  CFriendManager* GetFriendManager() const { return m_managers.friends; }
  CCommunityManager* GetCommunityManager() const { return m_managers.community; }
  CMatchmaking* GetMatchmaking() const { return m_managers.matchmaking; }
  Leaderboard::CManager* GetLeaderboardManager() const { return m_managers.leaderboards; }

  // The pause flag (bit 1 of the flag byte); each change is emitted on the
  // pause signal with (main object, new value).
  bool IsPaused() const { return (m_flags & kFlagPaused) != 0; }
  void SetPaused(bool paused);
  void PulsePause() {
    SetPaused(true);
    SetPaused(false);
  }
  CSignalList<CMain*, bool> pauseSignal;

  // Channels by number; every new room starts from a copy. The game marks
  // none; whoever needs game or match channels sets them here first.
  CChannelTable& GetChannels() { return m_channels; }
  CAchievementRegistry& GetAchievementRegistry() { return m_achievements; }
  CVariableRegistry& GetStatisticRegistry() { return m_statistics; }
  const CMainSettings& GetSettings() const { return m_settings; }

 protected:
  CMain() = default;

  // Fills the manager table; the answer is InitializeMain's.
  virtual bool Start(CManagerTable& managers) = 0;
  virtual void UpdateImpl(float timeStep) = 0;
  virtual bool Shutdown() = 0;

 private:
  friend bool InitializeMain(const CMainSettings& settings);

  CManagerTable m_managers;
  CAchievementRegistry m_achievements;
  CVariableRegistry m_statistics;
  CMainSettings m_settings;
  int32_t m_state = kStateStarting;
  uint8_t m_flags = 0;
  CChannelTable m_channels;
  static constexpr uint8_t kFlagPaused = 2;
};

// Stores the settings and starts the instance; the answer of its Start
// (false when there is no instance).
inline bool InitializeMain(const CMainSettings& settings);
// True from InitializeMain until the instance is destroyed.
inline bool IsInitialized();

// Header-only so that users of the layer need no library of it; the state
// below is one per program (inline variables).
namespace main_detail {

inline std::atomic<CMain*> g_instance{nullptr};
inline std::atomic<CMain::Creator> g_creator{nullptr};
inline std::atomic<bool> g_initialized{false};

inline CBaseCriticalSection& CreationLock() {
  static CBaseCriticalSection lock;
  return lock;
}

}  // namespace main_detail

inline CMain::~CMain() {
  m_state = kStateShuttingDown;
  main_detail::g_initialized.store(false);
}

inline CMain* CMain::GetInstance() {
  CMain* instance = main_detail::g_instance.load(std::memory_order_acquire);
  if (instance != nullptr) return instance;
  CBaseCriticalSectionLock lock(main_detail::CreationLock());
  instance = main_detail::g_instance.load(std::memory_order_relaxed);
  if (instance != nullptr) return instance;
  const Creator creator = main_detail::g_creator.load();
  if (creator == nullptr) return nullptr;
  instance = creator();
  if (instance == nullptr) return nullptr;
  main_detail::g_instance.store(instance, std::memory_order_release);
  CBaseSingletonManagerLifetimeImpl::Register(&CMain::DestroyInstance);
  return instance;
}

inline void CMain::DestroyInstance() {
  CMain* instance = main_detail::g_instance.exchange(nullptr);
  delete instance;
}

inline void CMain::SetPaused(bool paused) {
  m_flags = paused ? static_cast<uint8_t>(m_flags | kFlagPaused) : static_cast<uint8_t>(m_flags & ~kFlagPaused);
  pauseSignal.Emit(this, paused);
}

inline void CMain::SetCreator(Creator creator) { main_detail::g_creator.store(creator); }

inline bool CMain::RequestShutdown() {
  m_state = kStateShuttingDown;
  if (!Shutdown()) return false;
  if (m_managers.profiles != nullptr) {
    for (int32_t index = 0; index < CProfileManager::kLocalProfileCount; ++index) {
      if (m_managers.profiles->IsProfileBusy(index)) return false;
    }
  }
  return true;
}

inline bool InitializeMain(const CMainSettings& settings) {
  CMain* main = CMain::GetInstance();
  if (main == nullptr) return false;
  main->m_settings = settings;
  const bool started = main->Start(main->m_managers);
  main_detail::g_initialized.store(true);
  return started;
}

inline bool IsInitialized() { return main_detail::g_initialized.load(); }

}  // namespace Network
