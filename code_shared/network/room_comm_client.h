#pragma once

#include <vector>

#include "code_shared/network/room_comm.h"

namespace Network {

// The management endpoint of a machine that joined a room: it asks the host
// to admit the local users, follows the host's players, readiness, data and
// match, and reports the loss of the host as a connection failure.
class CRoomCommClient : public CRoomComm {
 public:
  enum EState : int32_t { kWaiting = 0, kConnecting = 1, kConnected = 2, kFailed = 3 };
  // Connection failure codes reported to the room.
  static constexpr int32_t kFailRefused = 0;
  static constexpr int32_t kFailTimedOut = 1;
  static constexpr int32_t kFailClosed = 2;
  static constexpr int32_t kFailNoRoom = 3;
  static constexpr int32_t kFailMatchMismatch = 4;
  // Seconds without admission, or without the host, before giving up.
  static constexpr float kTimeout = 11.0f;
  static constexpr float kRetryInterval = 1.0f;

  CRoomCommClient(CRoomCommInterface& room, CPeerManager& peers, CRoom& roomObject)
      : CRoomComm(room, peers, roomObject) {}
  ~CRoomCommClient() override { Deactivate(); }

  void OnPeerDisconnected(uint64_t /*peerId*/) override {}
  void OnPeerConnected(uint64_t /*peerId*/) override {}
  void HandlePacket(uint64_t sender, const RoomPacket::CAny& packet) override;
  void OnHostChanged(uint64_t /*peerId*/, uint64_t /*newHostPeerId*/) override { m_state = kWaiting; }
  void Update(float seconds) override;
  void Start(int32_t generation) override;
  void Stop() override {}
  void SendRoomData() override {}
  bool AddLocalPlayer(CProfile& profile) override;
  bool RemovePlayer(uint32_t playerId, uint8_t reason) override;
  bool SetReady(uint32_t playerId, bool ready) override;
  bool CreateMatch(const std::vector<uint8_t>& /*data*/) override { return false; }
  bool MatchLoaded(uint32_t matchId) override;
  bool EndMatch(uint32_t matchId, bool localOnly) override;
  bool MatchEnded(uint32_t matchId) override;
  void Leave() override { m_state = kFailed; }
  bool CloseJoining() override { return false; }
  bool OpenJoining() override { return false; }

  void SendInitialConnection();
  int32_t GetState() const { return m_state; }

 private:
  void SendToHost(const RoomPacket::CBase& packet);
  void Fail(int32_t code);
  void HandleConnected(const RoomPacket::CAny& packet);

  int32_t m_state = kWaiting;
  float m_retryTimer = 0.0f;
  float m_connectTimer = 0.0f;
  float m_hostSilenceTimer = 0.0f;
  std::vector<CPlayerEntry> m_joinedPlayers;
};

}  // namespace Network
