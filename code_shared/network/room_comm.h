#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "code_shared/network/room_packet.h"

namespace Network {

class CPeerManager;
class CProfile;
class CRoom;
class CRoomCommInterface;

// A room's management endpoint: the host's or a client's side of the room
// packets. The room activates one of its two endpoints and hands it every
// datagram of the room's channel. Answers that are bools are true when the
// request was carried out or sent.
class CRoomComm {
 public:
  CRoomComm(CRoomCommInterface& room, CPeerManager& peers, CRoom& roomObject)
      : m_room(room), m_peers(peers), m_roomObject(roomObject) {}
  virtual ~CRoomComm() = default;
  CRoomComm(const CRoomComm&) = delete;
  CRoomComm& operator=(const CRoomComm&) = delete;

  virtual void OnPeerDisconnected(uint64_t peerId) = 0;
  virtual void OnPeerConnected(uint64_t peerId) = 0;
  // One packet read whole from a datagram of `sender`.
  virtual void HandlePacket(uint64_t sender, const RoomPacket::CAny& packet) = 0;
  virtual void OnHostChanged(uint64_t peerId, uint64_t newHostPeerId) = 0;
  virtual void Update(float seconds) = 0;
  virtual void Start(int32_t generation) = 0;
  virtual void Stop() = 0;
  virtual void SendRoomData() = 0;
  virtual bool AddLocalPlayer(CProfile& profile) = 0;
  virtual bool RemovePlayer(uint32_t playerId, uint8_t reason) = 0;
  virtual bool SetReady(uint32_t playerId, bool ready) = 0;
  virtual bool CreateMatch(const std::vector<uint8_t>& data) = 0;
  virtual bool MatchLoaded(uint32_t matchId) = 0;
  virtual bool EndMatch(uint32_t matchId, bool localOnly) = 0;
  virtual bool MatchEnded(uint32_t matchId) = 0;
  virtual void Leave() = 0;
  virtual bool CloseJoining() = 0;
  virtual bool OpenJoining() = 0;

  // Listens to the peer manager's connections, then starts.
  void Activate(int32_t generation);
  void Deactivate();
  // Reads the packets of one datagram of the room's channel in turn. A
  // packet is read whole even when it is not acted on; an unknown type or a
  // packet that does not fit the datagram ends the datagram.
  void HandleDatagram(uint64_t sender, const uint8_t* data, size_t length);

  // Handlers on the peer manager's signals.
  void OnPeerConnectedSignal(void* /*manager*/, uint64_t peerId) { OnPeerConnected(peerId); }
  void OnPeerDisconnectedSignal(void* /*manager*/, uint64_t peerId) { OnPeerDisconnected(peerId); }

 protected:
  // One packet as one datagram.
  void SendPacket(uint64_t peerId, const RoomPacket::CBase& packet);
  void SendPacketToOthers(const RoomPacket::CBase& packet);

  CRoomCommInterface& m_room;
  CPeerManager& m_peers;
  CRoom& m_roomObject;
};

// Packets written one after another into datagrams of at most the largest
// size the peers carry; a packet never straddles two datagrams.
class CRoomPacketBatch {
 public:
  void Add(const RoomPacket::CBase& packet);
  const std::vector<std::vector<uint8_t>>& GetDatagrams() const { return m_datagrams; }

 private:
  std::vector<std::vector<uint8_t>> m_datagrams;
};

}  // namespace Network
