/*
 * Supplies a main object whose managers are its own members and answer from memory. Install
 * registers the creator, the first GetInstance constructs the object, and starting it hands the
 * addresses of the managers to the base class through Start. Achievements and statistics write to
 * one shared list of calls, so a test can check the order of calls across both. Tests steer the
 * answers through public fields.
 */
#pragma once

// A recording online layer for tests: managers that keep what they were
// asked, statistics in memory with the registered defaults, achievements
// unlocked once, profiles that can be made busy.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "code_shared/network/main.h"
#include "code_shared/network/managers.h"

namespace RecordingNetwork {

class CRecordingProfiles : public Network::CProfileManager {
 public:
  Network::CProfile* GetPrimaryProfile() override { return &primary; }
  bool IsProfileBusy(int32_t index) override { return busy.count(index) != 0; }
  int32_t GetPrimaryProfileListenerCount() const override { return static_cast<int32_t>(owners.size()); }
  // Only the owner is kept. The callback is dropped and never runs, and an owner added twice
  // counts twice.
  void AddPrimaryProfileListener(const void* owner, std::function<void()>) override { owners.push_back(owner); }

  Network::CProfile primary;
  std::set<int32_t> busy;
  std::vector<const void*> owners;
};

class CRecordingAchievements : public Network::CAchievementManager {
 public:
  explicit CRecordingAchievements(std::vector<std::string>& calls) : m_calls(calls) {}

  void Unlock(Network::CProfile* profile, int32_t achievement) override {
    m_calls.push_back("Unlock " + std::to_string(achievement));
    profiles.push_back(profile);
    // The call list takes every request, the unlock order only the first for each achievement: 4,
    // 4, 9 gives three calls and the order 4, 9.
    if (unlocked.insert(achievement).second) unlockOrder.push_back(achievement);
  }
  int32_t IsUnlocked(Network::CProfile*, int32_t achievement) override { return unlocked.count(achievement); }
  bool IsPending(Network::CProfile*) override { return false; }

  std::set<int32_t> unlocked;
  std::vector<int32_t> unlockOrder;
  std::vector<Network::CProfile*> profiles;

 private:
  std::vector<std::string>& m_calls;
};

class CRecordingStatistics : public Network::Statistic::CManager {
 public:
  CRecordingStatistics(std::vector<std::string>& calls, Network::CVariableRegistry& registry)
      : m_calls(calls), m_registry(registry) {}

  bool SetValue(Network::CProfile* profile, int32_t statistic, const Network::CVariableValue& value) override {
    // Recorded before the kind is checked, so a refused value still leaves its profile here,
    // though nothing in the calls or the values.
    profiles.push_back(profile);
    if (value.GetKind() == Network::CVariableValue::kInt32) {
      m_calls.push_back("Set " + std::to_string(statistic) + " " + std::to_string(value.GetInt32()));
    } else if (value.GetKind() == Network::CVariableValue::kFloat) {
      // std::to_string writes six decimals, so 2.5 is logged as 2.500000.
      m_calls.push_back("SetFloat " + std::to_string(statistic) + " " + std::to_string(value.GetFloat()));
    } else {
      return false;
    }
    // Keyed by the statistic alone: all profiles share one value.
    values[statistic] = value;
    return true;
  }
  void GetValue(Network::CProfile* profile, int32_t statistic, Network::CVariableValue& value) override {
    profiles.push_back(profile);
    m_calls.push_back("Get " + std::to_string(statistic));
    auto found = values.find(statistic);
    // A statistic that was never set answers with its registered default, and an unregistered one
    // with a value of kind kNone.
    value = found != values.end() ? found->second : m_registry.Find(statistic).defaultValue;
  }
  bool IsPending(Network::CProfile*) override { return false; }
  bool Store() override {
    m_calls.push_back("Store");
    return true;
  }

  std::map<int32_t, Network::CVariableValue> values;
  std::vector<Network::CProfile*> profiles;

 private:
  std::vector<std::string>& m_calls;
  Network::CVariableRegistry& m_registry;
};

class CRecordingMain : public Network::CMain {
 public:
  // The instance GetInstance creates after Install.
  static void Install() {
    Network::CMain::SetCreator([]() -> Network::CMain* { return new CRecordingMain; });
  }
  // The cast is not checked. It holds only if Install registered the creator before the instance
  // was made; without an instance or a creator this would dereference null. The call constructs
  // the object if there is none yet.
  static CRecordingMain& Get() { return *static_cast<CRecordingMain*>(Network::CMain::GetInstance()); }

  // Declared before the two managers that keep a reference to it, so it is constructed before them
  // and destroyed after them.
  std::vector<std::string> calls;
  std::vector<float> updates;
  bool started = false;
  bool shutdownAnswer = true;
  CRecordingProfiles profiles;
  CRecordingAchievements achievements{calls};
  CRecordingStatistics statistics{calls, GetStatisticRegistry()};

 protected:
  bool Start(Network::CManagerTable& managers) override {
    started = true;
    // These are addresses of members, so nothing may delete the managers through the table, and
    // they are valid only as long as this object lives.
    managers.profiles = &profiles;
    managers.achievements = &achievements;
    managers.statistics = &statistics;
    return true;
  }
  void UpdateImpl(float timeStep) override { updates.push_back(timeStep); }
  bool Shutdown() override { return shutdownAnswer; }
};

}  // namespace RecordingNetwork
