/*
 * Runs the connection to one machine over a control socket and a socket for each channel present
 * in the table. Connect starts them opening, and Update then polls their states until the peer
 * counts as connected or lost. What the sockets receive comes back through OnSocketPacket, which
 * finds the channel by comparing socket pointers and passes the datagram on with the peer's id. A
 * local peer skips all of this and emits its own sends at once.
 */
#include "code_shared/network/peer.h"

#include "code_shared/network/signal_values.h"

namespace Network {

namespace {

constexpr uint8_t kControlSocketFlags = 3;
constexpr uint32_t kControlConnectionId = 1;
constexpr uint32_t kFirstChannelConnectionId = 100;
constexpr CBaseSignal::Handler kSocketHandler = &CBaseSignal::Member<CPeer, &CPeer::OnSocketPacket>;

}  // namespace

CPeer::CPeer(uint64_t id, const CEndpoint& endpoint, CSocketManager& sockets, const CChannelTable& channels, bool local)
    : CBaseReferenceable(0), m_endpoint(endpoint.Clone()), m_id(id), m_local(local) {
  if (m_local) return;
  m_controlSocket = sockets.CreateSocket(kControlSocketFlags);
  if (m_controlSocket) m_controlSocket->packetSignal.Connect(this, kSocketHandler);
  // Sized for the whole table, so that a channel number is also the index; absent channels keep an
  // empty handle.
  m_channelSockets.resize(channels.GetCount());
  for (size_t channel = 0; channel < channels.GetCount(); ++channel) {
    const CChannelTable::CEntry& entry = channels.GetEntry(channel);
    if (!entry.present) continue;
    m_channelSockets[channel] = sockets.CreateSocket(entry.flags & CChannelTable::kSocketFlags);
    if (m_channelSockets[channel]) m_channelSockets[channel]->packetSignal.Connect(this, kSocketHandler);
  }
}

CPeer::~CPeer() {
  // An observer can keep a socket alive after this peer, so the handler must not stay connected to
  // it.
  if (m_controlSocket) m_controlSocket->packetSignal.Disconnect(this, kSocketHandler);
  for (COwner<CP2PSocket>& socket : m_channelSockets) {
    if (socket) socket->packetSignal.Disconnect(this, kSocketHandler);
  }
}

bool CPeer::Connect() {
  if (m_local) return true;
  if (m_state != kDisconnected || !m_controlSocket) return false;
  if (m_controlSocket->Open(*m_endpoint, kControlConnectionId) != CP2PSocket::kOk) return false;
  for (size_t channel = 0; channel < m_channelSockets.size(); ++channel) {
    COwner<CP2PSocket>& socket = m_channelSockets[channel];
    if (!socket) continue;
    // The channel number sets the connection id: channel 5 opens with 105. One refusal closes the
    // sockets already opening, and since closed is final, this peer cannot connect again.
    if (socket->Open(*m_endpoint, kFirstChannelConnectionId + static_cast<uint32_t>(channel)) != CP2PSocket::kOk) {
      CloseSockets();
      return false;
    }
  }
  m_state = kConnecting;
  return true;
}

bool CPeer::Disconnect() {
  if (m_state == kDisconnected) return false;
  if (m_local) return true;
  m_state = kDisconnected;
  CloseSockets();
  return true;
}

void CPeer::CloseSockets() {
  if (m_controlSocket) m_controlSocket->Close();
  for (COwner<CP2PSocket>& socket : m_channelSockets) {
    if (socket) socket->Close();
  }
}

void CPeer::Update(float /*seconds*/) {
  if (m_local) {
    m_state = kConnected;
    return;
  }
  if (m_state == kDisconnected) return;
  // The control socket alone decides whether the peer is lost; channel sockets matter only for
  // becoming connected.
  const int32_t control = m_controlSocket ? m_controlSocket->GetState() : CP2PSocket::kClosed;
  if (control != CP2PSocket::kOpening && control != CP2PSocket::kOpen) {
    m_state = kDisconnected;
    return;
  }
  if (m_state != kConnecting || control != CP2PSocket::kOpen) return;
  for (const COwner<CP2PSocket>& socket : m_channelSockets) {
    if (socket && socket->GetState() != CP2PSocket::kOpen) return;
  }
  m_state = kConnected;
}

bool CPeer::Send(uint8_t channel, const uint8_t* data, uint16_t length) {
  if (m_local) {
    // The packet points at the caller's bytes, so a handler that needs them after Send returns
    // must copy them.
    CReceivedPacket packet{data, length, m_id, channel};
    channelPacketSignal.Emit(this, SignalValue(&packet));
    return true;
  }
  if (channel >= m_channelSockets.size() || !m_channelSockets[channel]) return false;
  return m_channelSockets[channel]->Send(data, length, 0) == CP2PSocket::kOk;
}

void CPeer::OnSocketPacket(void* socket, uint64_t value) {
  const CSocketDatagram* datagram = SignalObject<CSocketDatagram>(value);
  if (datagram == nullptr) return;
  CReceivedPacket packet{datagram->data, datagram->length, m_id, CChannelTable::kControlChannel};
  // Deliver emits a CP2PSocket pointer and Get returns the same type, so the two addresses compare
  // reliably as void*.
  if (m_controlSocket && socket == static_cast<void*>(m_controlSocket.Get())) {
    controlPacketSignal.Emit(this, SignalValue(&packet));
    return;
  }
  for (size_t channel = 0; channel < m_channelSockets.size(); ++channel) {
    if (m_channelSockets[channel] && socket == static_cast<void*>(m_channelSockets[channel].Get())) {
      packet.channel = static_cast<uint8_t>(channel);
      channelPacketSignal.Emit(this, SignalValue(&packet));
      return;
    }
  }
}

}  // namespace Network
