#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/referenceable.h"
#include "code_shared/base/signal.h"
#include "code_shared/network/channel_table.h"
#include "code_shared/network/endpoint.h"
#include "code_shared/network/p2p_socket.h"

namespace Network {

// One datagram received from a peer.
struct CReceivedPacket {
  const uint8_t* data = nullptr;
  uint16_t length = 0;
  uint64_t sender = 0;
  // The channel number, or CChannelTable::kControlChannel.
  uint8_t channel = 0;
};

// One machine of a room. A remote peer talks through a control socket and
// one socket per channel of the table; the local peer has no sockets and
// hands what it sends to itself straight back.
class CPeer : public CBaseReferenceable {
 public:
  enum EState : int32_t { kDisconnected = 0, kConnecting = 1, kConnected = 2 };

  CPeer(uint64_t id, const CEndpoint& endpoint, CSocketManager& sockets, const CChannelTable& channels, bool local);
  ~CPeer() override;

  // True when the sockets started opening (the local peer: always).
  bool Connect();
  bool Disconnect();
  void Update(float seconds);
  // False when the channel has no socket or the socket refused.
  bool Send(uint8_t channel, const uint8_t* data, uint16_t length);

  int32_t GetState() const { return m_state; }
  uint64_t GetId() const { return m_id; }
  bool IsLocal() const { return m_local; }
  const CEndpoint& GetEndpoint() const { return *m_endpoint; }

  // Emitted with (peer, CReceivedPacket*) for what a channel socket receives
  // and for what the local peer sends to itself.
  CBaseSignal channelPacketSignal;
  // Emitted with (peer, CReceivedPacket*) for what the control socket receives.
  CBaseSignal controlPacketSignal;

  // The handler on every socket's packet signal.
  void OnSocketPacket(void* socket, uint64_t value);

 private:
  void CloseSockets();

  int32_t m_state = kDisconnected;
  std::unique_ptr<CEndpoint> m_endpoint;
  uint64_t m_id;
  bool m_local;
  // By channel number; empty where the table has no channel.
  std::vector<COwner<CP2PSocket>> m_channelSockets;
  COwner<CP2PSocket> m_controlSocket;
};

}  // namespace Network
