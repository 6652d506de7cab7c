#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "code_shared/network/managers.h"

namespace Network {

// A local user slot. Profile 0 is the signed-in user of the online client,
// named after its persona; the others are placeholders that never sign in.
class CProfileSteam : public CProfile {
 public:
  CProfileSteam(int32_t localIndex, int32_t userIndex, std::u16string name);

  int32_t GetLocalIndex() const override { return m_localIndex; }
  bool IsSignedIn() const override { return m_signedIn; }
  bool IsBusy() const override { return m_busy; }
  uint64_t GetId() const override { return m_id; }
  std::u16string GetName() const override { return m_name; }
  int32_t GetUserIndex() const override { return m_userIndex; }
  bool GetSetting(int32_t index) const override { return index == 5 || index == 6; }
  bool GetContextValue(int32_t id, CVariableValue& value) const override;
  bool StartOperation() override;

  void SetUserIndex(int32_t userIndex) { m_userIndex = userIndex; }
  // Advances the operation timer; true when a running operation ended.
  bool Update(float timeStep);

 private:
  int32_t m_localIndex;
  uint64_t m_id;
  std::u16string m_name;
  int32_t m_userIndex;
  bool m_busy = false;
  float m_timer = 0.0f;
  bool m_signedIn = false;
};

class CProfileManagerSteam : public CProfileManager {
 public:
  CProfileManagerSteam() = default;
  ~CProfileManagerSteam() override;

  CProfile* GetPrimaryProfile() override { return GetProfile(0); }
  bool IsProfileBusy(int32_t index) override;
  int32_t GetPrimaryProfileListenerCount() const override;
  void AddPrimaryProfileListener(const void* owner, std::function<void()> handler) override;

  CProfile* GetProfile(int32_t index) override;
  CProfile* FindProfileById(uint64_t id) override;
  CProfile* FindProfileByUserIndex(int32_t userIndex) override;
  bool SetPrimaryUserIndex(int32_t userIndex) override;
  int32_t GetPrimaryUserIndex() const override { return m_primaryUserIndex; }
  // Creates the four profiles; profile 0 takes the persona name.
  void Start() override;

  void Update(float timeStep);

 private:
  std::array<CProfileSteam*, kLocalProfileCount> m_profiles{};
  bool m_firstUpdate = true;
  int32_t m_primaryUserIndex = 0;
};

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string ProfileNameFromUtf8(const char* text);

}  // namespace Network
