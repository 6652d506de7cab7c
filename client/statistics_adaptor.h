#pragma once

#include <cstdint>
#include <string>

#include "rules/campaign/network.h"

namespace Client {

// Connects the campaign rules to the online services: starts the online
// layer with the game's settings, registers every statistic and achievement
// name, forwards the rules' statistic and achievement calls for the primary
// local profile, and unlocks the achievements that follow directly from
// statistics. Created once at start-up, before the client system.
//
// Every call reaches the layer through Network::CMain::GetInstance; without
// an instance or a manager, calls do nothing and reads answer 0.
class CNetwork : public Logic::KS::CNetwork {
 public:
  struct CName {
    int32_t id;
    const char* name;
  };
  static constexpr int32_t kStatisticCount = 27;
  static constexpr int32_t kAchievementCount = 50;
  // In registration order.
  static const CName kStatistics[kStatisticCount];
  static const CName kAchievements[kAchievementCount];

  // Sent every value at once; the layer waits for nothing from it.
  static constexpr int32_t kStatisticBulletsFired = 9;
  // The product's number at the online service. The service account owns
  // the value; the offline back end does not look at it.
  static constexpr uint64_t kApplicationId = 0;

  // Copies the two folders (kept, not used) and starts the online layer.
  CNetwork(const std::string& dataRoot, const std::string& userFolder, uint32_t onlineFlag);
  ~CNetwork() override = default;

  CNetwork(const CNetwork&) = delete;
  CNetwork& operator=(const CNetwork&) = delete;

  void UnlockAchievement(int32_t achievement) override;
  // Sets the value without storing it or checking achievements.
  void SetStatFloat(int32_t statistic, float value) override;
  // Sets the value; then, except for BULLETSFIRED, stores the statistics and
  // unlocks what the new value earns.
  void SetStatInt(int32_t statistic, int32_t value) override;
  void AddStatInt(int32_t statistic, int32_t delta) override;
  float GetStatFloat(int32_t statistic) override;
  int32_t GetStatInt(int32_t statistic) override;
  void StoreStats() override;

  // The online layer's frame work.
  void Update(float timeStep);
  // True when the layer was never started, else the layer's shut-down answer.
  bool IsShutdownComplete();

  const std::string& GetDataRoot() const { return m_dataRoot; }
  const std::string& GetUserFolder() const { return m_userFolder; }

 private:
  void CheckAchievements(int32_t statistic, int32_t value);

  std::string m_dataRoot;
  std::string m_userFolder;
};

}  // namespace Client
