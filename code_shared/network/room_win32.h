#pragma once

#include <cstdint>
#include <memory>

#include "code_shared/network/p2p_socket.h"
#include "code_shared/network/room.h"

namespace Network {

class CProfile;
struct CRoomSettings;

// A room on this machine: its own host (the local and the host peer ids are
// the same), with its room id, settings record, socket layer and start-up.
// The socket layer is the platform's, which opens no connection to another
// machine, unless another transport is given.
class CRoomWin32 : public CRoom {
 public:
  explicit CRoomWin32(CMatchmakingRoomInterface* matchmaking, std::unique_ptr<CSocketManager> sockets = nullptr);
  ~CRoomWin32() override;

  // Starts the room with the profile as its local user; communication
  // starts in the next update.
  void Host(CProfile& profile, const CRoomSettings& settings);

  void SetSettings(const CRoomSettingsRecord& settings) override { m_settings = settings; }
  CRoomSettingsRecord GetSettings() const override { return m_settings; }
  bool IsHost() const override { return GetHostPeerId() == GetLocalPeerId(); }
  bool RequestClose() override;
  uint64_t GetRoomId() const override { return m_roomId; }
  void Update(float seconds) override;
  std::unique_ptr<CPeerManager> CreatePeerManager(const CChannelTable& channels) override;
  int32_t OnPlayerAdded(CPlayer& /*player*/) override { return 0; }
  int32_t OnPlayerRemoved(CPlayer& /*player*/) override { return 0; }
  void Leave(int32_t reason) override;
  void OnMatchEnded(CMatch& match) override { QueryMatch(match); }
  bool HoldsMatchEnd() const override { return false; }
  int16_t GetPeerValue(uint64_t /*peerId*/) const override { return 0; }
  CProfileRecord GetLocalUserRecord() const override;

  uint64_t GetHostPeerId() const override { return m_hostPeerId; }
  uint64_t GetLocalPeerId() const override { return m_localPeerId; }
  void SetRoomSettings(const CRoomSettingsRecord& settings) override { m_settings = settings; }

  CSocketManager& GetSocketManager() { return *m_sockets; }

 protected:
  uint64_t m_localPeerId = 0;
  uint64_t m_hostPeerId = 0;

 private:
  uint64_t m_roomId = 0;
  CRoomSettingsRecord m_settings{};
  std::unique_ptr<CSocketManager> m_sockets;
  uint32_t m_pendingFirstSlotCount = 0;
  uint32_t m_pendingSecondSlotCount = 0;
  bool m_startPending = false;
  bool m_leaveRequested = false;
};

}  // namespace Network
