#include "code_shared/network/statistic_manager_steam.h"

#include <string>

#include "code_shared/network/registry.h"
#include "platform/steamworks/steam_user_stats.h"

namespace Network {
namespace Statistic {

bool CManagerSteam::SetValue(CProfile* /*profile*/, int32_t statistic, const CVariableValue& value) {
  const int32_t kind = value.GetKind();
  if (kind != CVariableValue::kInt32 && kind != CVariableValue::kFloat) return false;
  ISteamUserStats* stats = SteamUserStats();
  if (stats == nullptr) return false;
  const std::string name = m_registry.Find(statistic).name;
  return kind == CVariableValue::kInt32 ? stats->SetStat(name.c_str(), value.GetInt32())
                                        : stats->SetStat(name.c_str(), value.GetFloat());
}

void CManagerSteam::GetValue(CProfile* /*profile*/, int32_t statistic, CVariableValue& value) {
  const CVariableRegistry::CDefinition definition = m_registry.Find(statistic);
  ISteamUserStats* stats = SteamUserStats();
  if (definition.defaultValue.GetKind() == CVariableValue::kFloat) {
    float read = 0.0f;
    value = stats != nullptr && stats->GetStat(definition.name.c_str(), &read) ? CVariableValue::FromFloat(read)
                                                                               : definition.defaultValue;
    return;
  }
  int32_t read = 0;
  value = stats != nullptr && stats->GetStat(definition.name.c_str(), &read) ? CVariableValue::FromInt32(read)
                                                                             : definition.defaultValue;
}

bool CManagerSteam::Store() {
  ISteamUserStats* stats = SteamUserStats();
  return stats != nullptr && stats->StoreStats();
}

// The first frame makes the manager ready whatever the achievements do: tying
// it to their still waiting could leave it pending for good, and the layer
// would never become ready.
void CManagerSteam::Update(float /*timeStep*/) { m_ready = true; }

}  // namespace Statistic
}  // namespace Network
