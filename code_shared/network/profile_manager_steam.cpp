#include "code_shared/network/profile_manager_steam.h"

#include <cstdio>
#include <vector>

#include "platform/steamworks/steam_user_stats.h"

namespace Network {

std::u16string ProfileNameFromUtf8(const char* text) {
  std::u16string out;
  if (text == nullptr) return out;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; bytes[i] != 0;) {
    const unsigned char lead = bytes[i];
    int32_t extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    uint32_t code = extra == 0 ? lead : extra == 1 ? (lead & 0x1Fu) : extra == 2 ? (lead & 0x0Fu) : (lead & 0x07u);
    bool valid = extra >= 0;
    size_t next = i + 1;
    for (int32_t k = 0; valid && k < extra; ++k, ++next) {
      if ((bytes[next] & 0xC0) != 0x80) valid = false;
      else code = (code << 6) | (bytes[next] & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (valid && (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
    if (!valid) {
      out.push_back(0xFFFD);
      i = i + 1;
      continue;
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i = next;
  }
  return out;
}

CProfileSteam::CProfileSteam(int32_t localIndex, int32_t userIndex, std::u16string name)
    : m_localIndex(localIndex),
      m_id(static_cast<uint32_t>(localIndex)),
      m_name(std::move(name)),
      m_userIndex(userIndex) {}

bool CProfileSteam::GetContextValue(int32_t id, CVariableValue& value) const {
  if (id == 25) {
    value = CVariableValue::FromInt32(1);
    return true;
  }
  if (id >= 26 && id <= 28) {
    const std::vector<uint8_t> zeros(1024, 0);
    value = CVariableValue::FromBytes(zeros.data(), 1024);
  }
  return false;
}

bool CProfileSteam::StartOperation() {
  m_busy = true;
  m_timer = 1.0f;
  return true;
}

bool CProfileSteam::Update(float timeStep) {
  m_timer -= timeStep;
  bool ended = false;
  if (m_busy && m_timer < 0.0f) {
    m_busy = false;
    ended = true;
  }
  if (m_localIndex == 0) m_signedIn = true;
  return ended;
}

CProfileManagerSteam::~CProfileManagerSteam() {
  for (int32_t i = kLocalProfileCount - 1; i >= 0; --i) {
    if (m_profiles[i] != nullptr) m_profiles[i]->ReleaseReference();
    m_profiles[i] = nullptr;
  }
}

bool CProfileManagerSteam::IsProfileBusy(int32_t index) {
  CProfile* profile = GetProfile(index);
  return profile != nullptr && profile->IsBusy();
}

int32_t CProfileManagerSteam::GetPrimaryProfileListenerCount() const {
  return static_cast<int32_t>(signInSignal.GetCount());
}

void CProfileManagerSteam::AddPrimaryProfileListener(const void* owner, std::function<void()> handler) {
  signInSignal.Connect(owner, [handler](CProfileManager*, CProfile*) {
    if (handler) handler();
  });
}

CProfile* CProfileManagerSteam::GetProfile(int32_t index) {
  return index >= 0 && index < kLocalProfileCount ? m_profiles[index] : nullptr;
}

CProfile* CProfileManagerSteam::FindProfileById(uint64_t id) {
  for (CProfileSteam* profile : m_profiles) {
    if (profile != nullptr && profile->GetId() == id) return profile;
  }
  return nullptr;
}

CProfile* CProfileManagerSteam::FindProfileByUserIndex(int32_t userIndex) {
  for (CProfileSteam* profile : m_profiles) {
    if (profile != nullptr && profile->GetUserIndex() == userIndex) return profile;
  }
  return nullptr;
}

bool CProfileManagerSteam::SetPrimaryUserIndex(int32_t userIndex) {
  if (userIndex < 0 || userIndex > 3) return false;
  CProfileSteam* found = nullptr;
  for (CProfileSteam* profile : m_profiles) {
    if (profile != nullptr && profile->GetUserIndex() == userIndex) {
      found = profile;
      break;
    }
  }
  const int32_t oldPrimary = m_primaryUserIndex;
  m_primaryUserIndex = userIndex;
  if (found != nullptr) found->SetUserIndex(oldPrimary);
  if (m_profiles[0] != nullptr) m_profiles[0]->SetUserIndex(userIndex);
  return true;
}

void CProfileManagerSteam::Start() {
  for (int32_t i = 0; i < kLocalProfileCount; ++i) {
    std::u16string name;
    if (i == 0) {
      if (ISteamFriends* friends = SteamFriends()) name = ProfileNameFromUtf8(friends->GetPersonaName());
    } else {
      char text[32];
      std::snprintf(text, sizeof(text), "Player %i", i + 1);
      name = ProfileNameFromUtf8(text);
    }
    if (m_profiles[i] != nullptr) m_profiles[i]->ReleaseReference();
    m_profiles[i] = new CProfileSteam(i, i, std::move(name));
    m_profiles[i]->AddReference();
  }
}

void CProfileManagerSteam::Update(float timeStep) {
  m_firstUpdate = false;
  std::array<bool, kLocalProfileCount> wasSignedIn{};
  for (int32_t i = 0; i < kLocalProfileCount; ++i) {
    wasSignedIn[i] = m_profiles[i] != nullptr && m_profiles[i]->IsSignedIn();
  }
  std::array<bool, kLocalProfileCount> newlySignedIn{};
  for (int32_t i = 0; i < kLocalProfileCount; ++i) {
    CProfileSteam* profile = m_profiles[i];
    if (profile == nullptr) continue;
    if (profile->Update(timeStep)) operationCompleteSignal.Emit(this, profile);
    newlySignedIn[i] = !wasSignedIn[i] && profile->IsSignedIn();
  }
  for (int32_t i = 0; i < kLocalProfileCount; ++i) {
    if (newlySignedIn[i]) signInSignal.Emit(this, m_profiles[i]);
  }
}

}  // namespace Network
