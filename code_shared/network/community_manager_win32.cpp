/*
 * Keeps a cache of user avatars, one per profile id, filled from Steam's friends interface. A
 * request only creates an empty entry; the update drops unused entries and then loads waiting ones
 * within a limit. Reference counts link the two: the map holds one reference, so a higher count
 * means someone else uses the avatar.
 */
#include "code_shared/network/community_manager_win32.h"

#include <utility>
#include <vector>

#include "platform/steamworks/steam_user_stats.h"

namespace Network {

CCommunityManagerWin32::CCommunityManagerWin32() {
  for (CAvatar*& avatar : m_avatars) {
    avatar = new CAvatar;
    // A new avatar starts at zero references; this one is the manager's own.
    avatar->AddReference();
  }
}

CCommunityManagerWin32::~CCommunityManagerWin32() {
  for (auto& [id, request] : m_requests) {
    request.avatar->ReleaseReference();
    request.profile->ReleaseReference();
  }
  for (CAvatar* avatar : m_avatars) avatar->ReleaseReference();
}

CAvatar* CCommunityManagerWin32::RequestAvatar(CProfile* profile) {
  if (profile == nullptr) return nullptr;
  auto found = m_requests.find(profile->GetId());
  if (found == m_requests.end()) {
    // The map takes one reference to the avatar and one to the profile, which the sweep or the
    // destructor gives back. With the caller's reference below, a new avatar leaves with a count
    // of two.
    auto* avatar = new CAvatar;
    avatar->AddReference();
    profile->AddReference();
    found = m_requests.emplace(profile->GetId(), CRequest{avatar, profile}).first;
  }
  found->second.avatar->AddReference();
  return found->second.avatar;
}

void CCommunityManagerWin32::Update(float /*timeStep*/) {
  if (m_requests.size() > kSweepAbove) {
    for (auto it = m_requests.begin(); it != m_requests.end();) {
      // A count of one is the map's own. Entries in use stay, so the map can remain above
      // kSweepAbove.
      if (it->second.avatar->GetReferenceCount() <= 1) {
        it->second.avatar->ReleaseReference();
        it->second.profile->ReleaseReference();
        it = m_requests.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Suspending stops the loads but not the sweep above.
  if (m_suspended) return;
  int32_t loads = 0;
  // Loads in progress use up the limit: two of them leave room for two more.
  for (const auto& [id, request] : m_requests) {
    const int32_t state = request.avatar->GetState();
    if (state == CAvatar::kLoading || state == CAvatar::kLoadingMore) ++loads;
  }
  auto waiting = [](const CRequest& request) {
    return request.avatar->GetState() == CAvatar::kEmpty || request.avatar->GetState() == CAvatar::kReload;
  };
  // Avatars someone is looking at come first.
  for (auto& [id, request] : m_requests) {
    if (loads >= kMaxLoads) break;
    if (waiting(request) && request.avatar->GetReferenceCount() > 1) {
      Load(*request.avatar, *request.profile);
      ++loads;
    }
  }
  // Whatever room is left goes to avatars that only the map holds.
  for (auto& [id, request] : m_requests) {
    if (loads >= kMaxLoads) break;
    if (waiting(request)) {
      Load(*request.avatar, *request.profile);
      ++loads;
    }
  }
}

void CCommunityManagerWin32::Load(CAvatar& avatar, CProfile& profile) {
  avatar.m_pixels.fill(0);
  // Set first, so that every early return below leaves a blank avatar that still counts as
  // waiting.
  avatar.m_state = CAvatar::kEmpty;
  ISteamFriends* friends = SteamFriends();
  ISteamUtils* utils = SteamUtils();
  if (friends == nullptr || utils == nullptr) return;
  const int32_t image = friends->GetSmallFriendAvatar(profile.GetId());
  if (image <= 0) return;
  uint32_t width = 0;
  uint32_t height = 0;
  // Any other size would not match the fixed pixel array.
  if (!utils->GetImageSize(image, &width, &height) || width != CAvatar::kSize || height != CAvatar::kSize) return;
  std::vector<uint8_t> rgba(avatar.m_pixels.size());
  if (!utils->GetImageRGBA(image, rgba.data(), static_cast<int32_t>(rgba.size()))) return;
  // Swaps red and blue: 10, 20, 30, 255 becomes 30, 20, 10, 255.
  for (size_t i = 0; i < rgba.size(); i += 4) {
    avatar.m_pixels[i] = rgba[i + 2];
    avatar.m_pixels[i + 1] = rgba[i + 1];
    avatar.m_pixels[i + 2] = rgba[i];
    avatar.m_pixels[i + 3] = rgba[i + 3];
  }
  avatar.m_state = CAvatar::kLoaded;
}

}  // namespace Network
