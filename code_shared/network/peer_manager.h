#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "code_shared/base/signal.h"
#include "code_shared/network/channel_table.h"
#include "code_shared/network/endpoint.h"
#include "code_shared/network/peer.h"

namespace Network {

// The machines of one room, the local one included, and the datagrams they
// received. Its signals:
//   peerConnectedSignal (manager, peer id) when a peer becomes connected;
//   peerDisconnectedSignal (manager, peer id) when a connected one is lost;
//   packetSignal (manager, CReceivedPacket*) for every received datagram.
// All three are emitted from Update only.
class CPeerManager {
 public:
  CPeerManager(CSocketManager& sockets, const CChannelTable& channels, uint64_t localPeerId,
               const CEndpoint& localEndpoint);
  ~CPeerManager();
  CPeerManager(const CPeerManager&) = delete;
  CPeerManager& operator=(const CPeerManager&) = delete;

  // Adds a peer and starts connecting it. For a known id: whether it has
  // that endpoint (nothing changes).
  bool AddPeer(uint64_t id, const CEndpoint& endpoint);
  // Forgets a peer that has left the room (not the local one); no signal.
  bool RemovePeer(uint64_t id);
  bool HasPeer(uint64_t id) const { return m_peers.count(id) != 0; }
  bool IsPeerConnected(uint64_t id) const;
  bool AreAllPeersConnected() const;
  // Appends the ids in ascending order.
  void GetPeerIds(std::vector<uint64_t>& ids) const;
  uint64_t GetLocalPeerId() const { return m_localPeerId; }
  // Sends to every listed peer; false when one of them has no such peer or
  // refused, though the others are still served.
  bool SendToPeers(const std::vector<uint64_t>& ids, uint8_t channel, const uint8_t* data, uint16_t length);
  void Update(float seconds);

  CBaseSignal peerConnectedSignal;
  CBaseSignal peerDisconnectedSignal;
  CBaseSignal packetSignal;

  // Handlers on every peer's signals.
  void OnChannelPacket(void* peer, uint64_t value);
  void OnControlPacket(void* /*peer*/, uint64_t /*value*/) {}

 private:
  struct CQueued {
    std::unique_ptr<uint8_t[]> data;
    uint16_t length;
    uint64_t sender;
    uint8_t channel;
  };
  struct CPeerRelease {
    void operator()(CPeer* peer) const;
  };
  using CPeerHandle = std::unique_ptr<CPeer, CPeerRelease>;

  CSocketManager& m_sockets;
  CChannelTable m_channels;
  uint64_t m_localPeerId;
  std::map<uint64_t, CPeerHandle> m_peers;
  std::vector<CQueued> m_queue;
};

}  // namespace Network
