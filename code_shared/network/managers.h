#pragma once

#include <cstdint>
#include <functional>

#include "code_shared/network/variable_value.h"

// The manager interfaces of the online layer that the game's statistics
// adaptor calls. Every call takes the primary local profile first; the
// statistics and achievement managers accept it and ignore it.
namespace Network {

// A local player profile of the online layer; opaque to the game.
class CProfile {
 public:
  virtual ~CProfile() = default;
};

class CProfileManager {
 public:
  virtual ~CProfileManager() = default;

  // Local profiles 0 to 3; 0 is the primary one.
  static constexpr int32_t kLocalProfileCount = 4;

  virtual CProfile* GetPrimaryProfile() = 0;
  // Whether a profile operation of local profile `index` is running.
  virtual bool IsProfileBusy(int32_t index) = 0;
  // The primary-profile signal: listeners and the owner they belong to.
  virtual int32_t GetPrimaryProfileListenerCount() const = 0;
  virtual void AddPrimaryProfileListener(const void* owner, std::function<void()> handler) = 0;
};

class CAchievementManager {
 public:
  virtual ~CAchievementManager() = default;

  // Skips achievements already unlocked or stored, and everything before
  // the statistics have arrived; stores the statistics after an unlock.
  virtual void Unlock(CProfile* profile, int32_t achievement) = 0;
  // 2 while the statistics are not available, else 1 unlocked, 0 not.
  virtual int32_t IsUnlocked(CProfile* profile, int32_t achievement) = 0;
  // True while the statistics are not available.
  virtual bool IsPending(CProfile* profile) = 0;
};

namespace Statistic {

class CManager {
 public:
  virtual ~CManager() = default;

  // Integer (kind 0) and float (kind 2) values only; false for any other kind.
  virtual bool SetValue(CProfile* profile, int32_t statistic, const CVariableValue& value) = 0;
  // The stored value, or the registered default when there is none.
  virtual void GetValue(CProfile* profile, int32_t statistic, CVariableValue& value) = 0;
  virtual bool IsPending(CProfile* profile) = 0;
  virtual bool Store() = 0;
};

}  // namespace Statistic
}  // namespace Network
