#pragma once

#include <cstdint>
#include <map>

#include "code_shared/base/referenceable.h"
#include "code_shared/network/managers.h"

namespace Network {

class CVariableManager {
 public:
  virtual ~CVariableManager() = default;
  virtual void SetValue(CProfile* profile, int32_t key, const CVariableValue& value) = 0;
  virtual void SetInt(CProfile* profile, int32_t key, int32_t value) = 0;
  // False, and `value` untouched, when nothing is stored under the key.
  virtual bool GetValue(CProfile* profile, int32_t key, CVariableValue& value) = 0;
  virtual bool GetInt(CProfile* profile, int32_t key, int32_t& value) = 0;
};

namespace CVariableStorage {

// One profile's variables: typed values and plain integers, in two
// independent maps (one key may hold both).
class CProfileData : public CBaseReferenceable {
 public:
  CProfileData() : CBaseReferenceable(0) {}
  std::map<int32_t, CVariableValue> values;
  std::map<int32_t, int32_t> integers;
};

}  // namespace CVariableStorage

// Per-profile variables kept in memory while the program runs.
class CVariableManagerWin32 : public CVariableManager {
 public:
  CVariableManagerWin32() = default;
  ~CVariableManagerWin32() override;
  CVariableManagerWin32(const CVariableManagerWin32&) = delete;
  CVariableManagerWin32& operator=(const CVariableManagerWin32&) = delete;

  void SetValue(CProfile* profile, int32_t key, const CVariableValue& value) override;
  void SetInt(CProfile* profile, int32_t key, int32_t value) override;
  bool GetValue(CProfile* profile, int32_t key, CVariableValue& value) override;
  bool GetInt(CProfile* profile, int32_t key, int32_t& value) override;

 private:
  CVariableStorage::CProfileData* DataForWriting(CProfile* profile);
  const CVariableStorage::CProfileData* DataForReading(CProfile* profile) const;

  // Each entry holds a reference to the profile and to its data.
  std::map<CProfile*, CVariableStorage::CProfileData*> m_profiles;
};

}  // namespace Network
