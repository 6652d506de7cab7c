/*
 * Keeps each profile's variables in memory, with typed values and plain integers in separate maps.
 * Writes go through DataForWriting, which creates the profile's entry on first use; reads go
 * through DataForReading, which creates nothing, so asking for an unknown profile leaves the map
 * unchanged.
 */
#include "code_shared/network/variable_manager_win32.h"

namespace Network {

CVariableManagerWin32::~CVariableManagerWin32() {
  for (auto& [profile, data] : m_profiles) {
    data->ReleaseReference();
    profile->ReleaseReference();
  }
}

CVariableStorage::CProfileData* CVariableManagerWin32::DataForWriting(CProfile* profile) {
  auto found = m_profiles.find(profile);
  if (found != m_profiles.end()) return found->second;
  auto* data = new CVariableStorage::CProfileData;
  // The map holds one reference to the data and one to the profile, so the key cannot dangle while
  // its entry exists. The destructor releases both.
  data->AddReference();
  profile->AddReference();
  m_profiles.emplace(profile, data);
  return data;
}

const CVariableStorage::CProfileData* CVariableManagerWin32::DataForReading(CProfile* profile) const {
  auto found = m_profiles.find(profile);
  return found != m_profiles.end() ? found->second : nullptr;
}

void CVariableManagerWin32::SetValue(CProfile* profile, int32_t key, const CVariableValue& value) {
  if (profile == nullptr) return;
  DataForWriting(profile)->values[key] = value;
}

void CVariableManagerWin32::SetInt(CProfile* profile, int32_t key, int32_t value) {
  if (profile == nullptr) return;
  DataForWriting(profile)->integers[key] = value;
}

bool CVariableManagerWin32::GetValue(CProfile* profile, int32_t key, CVariableValue& value) {
  // A null profile needs no test here: the setters refuse null, so no such key exists and the
  // lookup fails.
  const CVariableStorage::CProfileData* data = DataForReading(profile);
  if (data == nullptr) return false;
  auto found = data->values.find(key);
  if (found == data->values.end()) return false;
  value = found->second;
  return true;
}

bool CVariableManagerWin32::GetInt(CProfile* profile, int32_t key, int32_t& value) {
  const CVariableStorage::CProfileData* data = DataForReading(profile);
  if (data == nullptr) return false;
  auto found = data->integers.find(key);
  if (found == data->integers.end()) return false;
  value = found->second;
  return true;
}

}  // namespace Network
