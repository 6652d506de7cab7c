/*
 * Carries management packets between the room and its endpoints. Incoming datagrams are split into
 * typed packets for HandlePacket; outgoing packets are serialised and sent through the room, or
 * gathered into datagrams by the batch. Peer signals reach an endpoint only between Activate and
 * Deactivate.
 */
#include "code_shared/network/room_comm.h"

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/signal.h"
#include "code_shared/network/peer_manager.h"
#include "code_shared/network/room.h"

namespace Network {

namespace {

constexpr CBaseSignal::Handler kConnectedHandler = &CBaseSignal::Member<CRoomComm, &CRoomComm::OnPeerConnectedSignal>;
constexpr CBaseSignal::Handler kDisconnectedHandler =
    &CBaseSignal::Member<CRoomComm, &CRoomComm::OnPeerDisconnectedSignal>;

}  // namespace

void CRoomComm::Activate(int32_t generation) {
  // Connected before Start, so that no peer event raised during it is missed; Deactivate undoes
  // the steps with Stop first.
  m_peers.peerConnectedSignal.Connect(this, kConnectedHandler);
  m_peers.peerDisconnectedSignal.Connect(this, kDisconnectedHandler);
  Start(generation);
}

void CRoomComm::Deactivate() {
  Stop();
  m_peers.peerConnectedSignal.Disconnect(this, kConnectedHandler);
  m_peers.peerDisconnectedSignal.Disconnect(this, kDisconnectedHandler);
}

void CRoomComm::HandleDatagram(uint64_t sender, const uint8_t* data, size_t length) {
  if (data == nullptr || length == 0 || length > RoomPacket::kMaxDatagram) return;
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(length), false, false);
  while (!stream.IsEnd()) {
    uint8_t type = 0;
    if (!stream.Read(&type, 1)) return;
    // The fields of a packet nobody acts on are read all the same, so that
    // no byte inside them is ever taken for a type.
    std::optional<RoomPacket::CAny> packet = RoomPacket::Read(type, stream);
    // Without a readable packet the start of the next one is unknown, so the rest of the datagram
    // is dropped.
    if (!packet) return;
    // Skips just this packet; later ones in the same datagram are still handled.
    if (RoomPacket::IsHostType(type) && sender != m_room.GetHostPeerId()) continue;
    HandlePacket(sender, *packet);
  }
}

void CRoomComm::SendPacket(uint64_t peerId, const RoomPacket::CBase& packet) {
  CBaseMemoryStreamOut out(0);
  packet.Write(out);
  m_room.SendTo(peerId, out.GetBuffer(), out.GetPosition());
}

void CRoomComm::SendPacketToOthers(const RoomPacket::CBase& packet) {
  CBaseMemoryStreamOut out(0);
  packet.Write(out);
  m_room.SendToOthers(out.GetBuffer(), out.GetPosition());
}

void CRoomPacketBatch::Add(const RoomPacket::CBase& packet) {
  CBaseMemoryStreamOut out(0);
  packet.Write(out);
  const uint8_t* bytes = out.GetBuffer();
  const size_t size = out.GetPosition();
  // Packets are never split across datagrams, since HandleDatagram expects each datagram to begin
  // with a type byte and ignores those over the limit.
  if (m_datagrams.empty() || m_datagrams.back().size() + size > RoomPacket::kMaxDatagram) m_datagrams.emplace_back();
  m_datagrams.back().insert(m_datagrams.back().end(), bytes, bytes + size);
}

}  // namespace Network
