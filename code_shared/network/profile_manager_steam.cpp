/*
 * Holds a fixed set of local profiles and signals their sign-ins and finished operations. Start
 * must run before there is a profile to find; it names the first after the Steam persona and the
 * others by number. Update then drives each profile's timer and compares its sign-in state before
 * and after. Operations do no work of their own here: they stay busy for about a second and end.
 */
#include "code_shared/network/profile_manager_steam.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "code_shared/base/text_util.h"
#include "platform/steamworks/steam_user_stats.h"

namespace Network {

std::u16string ProfileNameFromUtf8(const char* text) {
  std::u16string out;
  if (text == nullptr) return out;
  const std::string_view bytes(text);
  // On success the index is left to AppendUtf8Character to advance; on failure the loop steps over
  // a single byte, so the text after a bad byte is still read.
  for (size_t i = 0; i < bytes.size();) {
    // A byte that starts no character stands for U+FFFD.
    if (!AppendUtf8Character(bytes, i, out)) {
      out.push_back(0xFFFD);
      ++i;
    }
  }
  return out;
}

CProfileSteam::CProfileSteam(int32_t localIndex, int32_t userIndex, std::u16string name)
    : m_localIndex(localIndex), m_id(static_cast<uint32_t>(localIndex)), m_name(std::move(name)),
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
  // Starting again while busy restarts the full second.
  m_timer = 1.0f;
  return true;
}

bool CProfileSteam::Update(float timeStep) {
  m_timer -= timeStep;
  bool ended = false;
  // Zero itself does not end the operation: with steps of 0.25 the timer stands at 0 after four
  // updates and the fifth ends it. The timer keeps falling while idle, which m_busy makes
  // harmless.
  if (m_busy && m_timer < 0.0f) {
    m_busy = false;
    ended = true;
  }
  // Only the first profile signs in by itself, at its first update.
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
  // An empty handler still counts as a listener, but nothing is called for it.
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
  // The profile that had the new index takes the old primary one, so the two swap: with primary 0,
  // choosing 2 gives profile 0 index 2 and the former holder of 2 index 0. If profile 0 already
  // had the index, the next line restores it.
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
    // A repeated Start replaces the profiles, so a pointer kept without a reference may no longer
    // be valid.
    if (m_profiles[i] != nullptr) m_profiles[i]->ReleaseReference();
    m_profiles[i] = new CProfileSteam(i, i, std::move(name));
    m_profiles[i]->AddReference();
  }
}

void CProfileManagerSteam::Update(float timeStep) {
  m_firstUpdate = false;
  std::array<bool, kLocalProfileCount> wasSignedIn{};
  for (int32_t i = 0; i < kLocalProfileCount; ++i) {
    // Recorded for the whole set before any update, so a sign-in made by an operation's handler
    // further down is noticed too.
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
    // Emitted after the loop, so that handlers see every profile already updated for this step.
    if (newlySignedIn[i]) signInSignal.Emit(this, m_profiles[i]);
  }
}

}  // namespace Network
