/*
 * Keeps the peers of a room by id and gathers what their channel sockets deliver. Datagrams arrive
 * through OnChannelPacket at any moment, are copied into a queue and leave only in Update. Each
 * Update first advances the peers and announces new connections, then hands out the queue, then
 * announces losses. Handlers can therefore add, remove or send to peers without disturbing a walk
 * in progress.
 */
#include "code_shared/network/peer_manager.h"

#include <cstring>

#include "code_shared/network/signal_values.h"

namespace Network {

namespace {

constexpr CBaseSignal::Handler kChannelHandler = &CBaseSignal::Member<CPeerManager, &CPeerManager::OnChannelPacket>;
constexpr CBaseSignal::Handler kControlHandler = &CBaseSignal::Member<CPeerManager, &CPeerManager::OnControlPacket>;

}  // namespace

void CPeerManager::CPeerRelease::operator()(CPeer* peer) const {
  // Gives back the reference AddPeer took; a peer starts with a count of zero, so that one is the
  // manager's.
  if (peer != nullptr) peer->ReleaseReference();
}

CPeerManager::CPeerManager(CSocketManager& sockets, const CChannelTable& channels, uint64_t localPeerId,
                           const CEndpoint& localEndpoint)
    : m_sockets(sockets), m_channels(channels), m_localPeerId(localPeerId) {
  AddPeer(localPeerId, localEndpoint);
}

CPeerManager::~CPeerManager() {
  for (auto& [id, peer] : m_peers) {
    // Someone else's reference may keep a peer alive longer than the manager, so its signals must
    // let go of it here.
    peer->channelPacketSignal.Disconnect(this, kChannelHandler);
    peer->controlPacketSignal.Disconnect(this, kControlHandler);
  }
}

bool CPeerManager::AddPeer(uint64_t id, const CEndpoint& endpoint) {
  if (auto found = m_peers.find(id); found != m_peers.end()) return found->second->GetEndpoint().Equals(endpoint);
  CPeer* peer = new CPeer(id, endpoint, m_sockets, m_channels, id == m_localPeerId);
  peer->AddReference();
  m_peers.emplace(id, CPeerHandle(peer));
  // A failed Connect still leaves the peer listed, merely disconnected. The local peer needs no
  // call, as its first Update makes it connected.
  if (!peer->IsLocal()) peer->Connect();
  peer->channelPacketSignal.Connect(this, kChannelHandler);
  peer->controlPacketSignal.Connect(this, kControlHandler);
  return true;
}

bool CPeerManager::RemovePeer(uint64_t id) {
  auto found = m_peers.find(id);
  if (found == m_peers.end() || id == m_localPeerId) return false;
  // The local handle keeps the peer alive after it leaves the map, until the function ends.
  // Datagrams it already queued are still handed out.
  CPeerHandle peer = std::move(found->second);
  m_peers.erase(found);
  peer->channelPacketSignal.Disconnect(this, kChannelHandler);
  peer->controlPacketSignal.Disconnect(this, kControlHandler);
  peer->Disconnect();
  return true;
}

bool CPeerManager::IsPeerConnected(uint64_t id) const {
  auto found = m_peers.find(id);
  return found != m_peers.end() && found->second->GetState() == CPeer::kConnected;
}

bool CPeerManager::AreAllPeersConnected() const {
  for (const auto& [id, peer] : m_peers) {
    if (peer->GetState() != CPeer::kConnected) return false;
  }
  return true;
}

void CPeerManager::GetPeerIds(std::vector<uint64_t>& ids) const {
  for (const auto& [id, peer] : m_peers) ids.push_back(id);
}

bool CPeerManager::SendToPeers(const std::vector<uint64_t>& ids, uint8_t channel, const uint8_t* data,
                               uint16_t length) {
  bool sent = true;
  for (uint64_t id : ids) {
    auto found = m_peers.find(id);
    if (found == m_peers.end() || !found->second->Send(channel, data, length)) sent = false;
  }
  return sent;
}

void CPeerManager::OnChannelPacket(void* /*peer*/, uint64_t value) {
  const CReceivedPacket* packet = SignalObject<CReceivedPacket>(value);
  if (packet == nullptr) return;
  // The bytes belong to the sender's buffer and are gone after the signal, hence the copy. An
  // empty datagram gets one byte of storage, so its data pointer is not null.
  CQueued queued{std::make_unique<uint8_t[]>(packet->length == 0 ? 1 : packet->length), packet->length, packet->sender,
                 packet->channel};
  if (packet->length != 0) std::memcpy(queued.data.get(), packet->data, packet->length);
  m_queue.push_back(std::move(queued));
}

void CPeerManager::Update(float seconds) {
  // Handlers may add or remove peers, so the walk goes by id.
  std::vector<uint64_t> ids;
  GetPeerIds(ids);
  std::vector<uint64_t> dropped;
  for (uint64_t id : ids) {
    auto found = m_peers.find(id);
    if (found == m_peers.end()) continue;
    CPeer& peer = *found->second;
    const bool wasConnected = peer.GetState() == CPeer::kConnected;
    peer.Update(seconds);
    const bool connected = peer.GetState() == CPeer::kConnected;
    // The peer is not touched after this signal, because a handler may remove it and so delete it.
    if (connected && !wasConnected) peerConnectedSignal.Emit(this, id);
    if (!connected && wasConnected) dropped.push_back(id);
  }
  // What handlers send meanwhile waits for the next update.
  std::vector<CQueued> queue;
  queue.swap(m_queue);
  for (const CQueued& queued : queue) {
    CReceivedPacket packet{queued.data.get(), queued.length, queued.sender, queued.channel};
    packetSignal.Emit(this, SignalValue(&packet));
  }
  queue.clear();
  // Losses come last, so a peer's final datagrams are heard before its disconnection. The peer
  // stays in the map until RemovePeer.
  for (uint64_t id : dropped) peerDisconnectedSignal.Emit(this, id);
}

}  // namespace Network
