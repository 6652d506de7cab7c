#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "code_shared/base/referenceable.h"
#include "code_shared/network/managers.h"

namespace Network {

// Presence without a service: nothing to publish.
class CPresenceManager {
 public:
  virtual ~CPresenceManager() = default;
  virtual void SetPresence(CProfile* /*profile*/, int32_t /*value*/) {}
};
class CPresenceManagerWin32 : public CPresenceManager {};

// Friends without a service: there are none.
class CFriendManager {
 public:
  virtual ~CFriendManager() = default;
  virtual bool Refresh(CProfile* /*profile*/, int32_t /*value*/) { return true; }
  CSignalList<CProfile*> changeSignal;
};
class CFriendManagerWin32 : public CFriendManager {};

// A user's 32 by 32 avatar, shared by reference count. The pixels are kept
// as BGRA rows, ready for a texture of that size.
class CAvatar : public CBaseReferenceable {
 public:
  static constexpr int32_t kSize = 32;
  enum EState : int32_t { kEmpty = 0, kLoading = 1, kLoadingMore = 2, kLoaded = 3, kReload = 5 };

  CAvatar() : CBaseReferenceable(0) {}
  int32_t GetState() const { return m_state; }
  void SetState(int32_t state) { m_state = state; }
  const std::array<uint8_t, kSize * kSize * 4>& GetPixels() const { return m_pixels; }

 private:
  friend class CCommunityManagerWin32;
  int32_t m_state = kEmpty;
  std::array<uint8_t, kSize * kSize * 4> m_pixels{};
};

class CCommunityManager {
 public:
  virtual ~CCommunityManager() = default;
  // A local user met the user of another machine in a room (by its profile
  // record); 0.
  virtual int32_t OnPlayerMet(CProfile* /*profile*/, const std::array<uint8_t, 8>& /*record*/) { return 0; }
  CSignalList<CProfile*> changeSignal;
};

// Community services without a service behind them, apart from a small
// cache of user avatars that the update fills from the online client.
class CCommunityManagerWin32 : public CCommunityManager {
 public:
  // More requests than this are swept of those nobody else holds.
  static constexpr size_t kSweepAbove = 32;
  // Loads started per update, counting those in progress.
  static constexpr int32_t kMaxLoads = 4;

  CCommunityManagerWin32();
  ~CCommunityManagerWin32() override;
  CCommunityManagerWin32(const CCommunityManagerWin32&) = delete;
  CCommunityManagerWin32& operator=(const CCommunityManagerWin32&) = delete;

  // The avatar of the profile's user, loaded by a later update. The caller
  // gets a reference of its own and releases it when done.
  CAvatar* RequestAvatar(CProfile* profile);
  size_t GetRequestCount() const { return m_requests.size(); }
  void SetSuspended(bool suspended) { m_suspended = suspended; }

  void Update(float timeStep);

 private:
  struct CRequest {
    CAvatar* avatar;
    CProfile* profile;
  };
  static void Load(CAvatar& avatar, CProfile& profile);

  std::array<CAvatar*, 4> m_avatars{};
  std::map<uint64_t, CRequest> m_requests;
  bool m_suspended = false;
};

}  // namespace Network
