#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "code_shared/base/referenceable.h"
#include "code_shared/network/signal_list.h"
#include "code_shared/network/variable_value.h"

// The manager interfaces of the online layer that the game's statistics
// adaptor calls. Every call takes the primary local profile first; the
// statistics and achievement managers accept it and ignore it.
namespace Network {

// A local player profile of the online layer; opaque to the game. Shared
// by reference count (the profile manager holds one); the answers below are
// those of a profile that is not signed in, which back ends override.
class CProfile : public CBaseReferenceable {
 public:
  CProfile() : CBaseReferenceable(0) {}
  ~CProfile() override = default;

  virtual int32_t GetLocalIndex() const { return 0; }
  virtual bool IsSignedIn() const { return false; }
  // The input system's flag for the profile's user (false while the input
  // system keeps no record for it).
  virtual bool GetInputFlag() const { return false; }
  // A byte a client announces with each of its users.
  virtual uint8_t GetProfileFlag() const { return 0; }
  // The 8-byte profile record, an opaque identifier of the user.
  virtual std::array<uint8_t, 8> GetRecord() const { return {}; }
  virtual bool IsBusy() const { return false; }
  virtual bool TestFlag(uint8_t flag) const { return flag != 0; }
  virtual uint64_t GetId() const { return 0; }
  virtual std::u16string GetName() const { return {}; }
  virtual int32_t GetUserIndex() const { return 0; }
  // Entry `index` of the profile's fixed table of settings.
  virtual bool GetSetting(int32_t /*index*/) const { return false; }
  virtual bool GetContextValue(int32_t /*id*/, CVariableValue& /*value*/) const { return false; }
  // Makes the profile busy for a while; the operation-complete signal of
  // its manager announces the end.
  virtual bool StartOperation() { return false; }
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

  // Local profile 0 to 3, null for other indexes or before Start.
  virtual CProfile* GetProfile(int32_t /*index*/) { return nullptr; }
  virtual CProfile* FindProfileById(uint64_t /*id*/) { return nullptr; }
  virtual CProfile* FindProfileByUserIndex(int32_t /*userIndex*/) { return nullptr; }
  // Makes `userIndex` (0 to 3) the primary user; false for other indexes.
  virtual bool SetPrimaryUserIndex(int32_t /*userIndex*/) { return false; }
  virtual int32_t GetPrimaryUserIndex() const { return 0; }
  virtual void Start() {}

  // Emitted with each profile that signs in.
  CSignalList<CProfileManager*, CProfile*> signInSignal;
  // Emitted when a profile operation ends.
  CSignalList<CProfileManager*, CProfile*> operationCompleteSignal;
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
  // Sets and clears the main object's pause.
  virtual void PulsePause() {}

  // Emitted with (primary profile, achievement id) for each confirmed unlock.
  CSignalList<CProfile*, int32_t> unlockSignal;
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
