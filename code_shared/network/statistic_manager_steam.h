#pragma once

#include <cstdint>

#include "code_shared/network/managers.h"

namespace Network {

class CVariableRegistry;

namespace Statistic {

// Integer and float statistics through the online client's user statistics,
// addressed by id through the statistic registry.
class CManagerSteam : public CManager {
 public:
  explicit CManagerSteam(CVariableRegistry& registry) : m_registry(registry) {}

  bool SetValue(CProfile* profile, int32_t statistic, const CVariableValue& value) override;
  void GetValue(CProfile* profile, int32_t statistic, CVariableValue& value) override;
  bool IsPending(CProfile* /*profile*/) override { return !m_ready; }
  bool Store() override;

  // Ready from the first update on.
  void Update(float timeStep);

 private:
  CVariableRegistry& m_registry;
  bool m_ready = false;
};

}  // namespace Statistic
}  // namespace Network
