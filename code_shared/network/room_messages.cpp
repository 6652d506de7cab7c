// Game messages of a room, its sends and its per-frame update.
#include <algorithm>

#include "code_shared/network/peer_manager.h"
#include "code_shared/network/room.h"
#include "code_shared/network/room_comm.h"
#include "code_shared/network/signal_values.h"

namespace Network {

// A channel missing from the table counts as having no flags, so its messages are treated as
// independent of the match.
bool CRoom::IsMatchChannel(uint8_t channel) const {
  return (m_channels.Find(channel).value_or(0) & CChannelTable::kMatchChannel) != 0;
}

void CRoom::Deliver(CRoomMessage& message) { signals[kSignalMessage].Emit(this, SignalValue(&message)); }

// Erasing shifts the next message into slot i, so the index moves on only past a message that
// stays. The removed ones live in `dropped` until the return, so none is destroyed while the queue
// is still being walked.
void CRoom::DropMatchMessages(bool all) {
  std::vector<CRoomMessage> dropped;
  for (size_t i = 0; i < m_queue.size();) {
    if (all || IsMatchChannel(m_queue[i].channel)) {
      dropped.push_back(std::move(m_queue[i]));
      m_queue.erase(m_queue.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

void CRoom::OnDatagram(void* /*manager*/, uint64_t value) {
  const CReceivedPacket* packet = SignalObject<CReceivedPacket>(value);
  if (packet == nullptr) return;
  const CHold hold(*this);
  if (packet->channel == m_channel) {
    if (m_comm != nullptr) m_comm->HandleDatagram(packet->sender, packet->data, packet->length);
    return;
  }
  // Sender number, count n, n addressed numbers, then the payload.
  const uint8_t* data = packet->data;
  const size_t length = packet->length;
  // The count byte is read only once two bytes are known to exist: a count of 3 needs at least 5
  // bytes, and exactly 5 leaves an empty payload.
  if (data == nullptr || length < 2 || length < 2 + static_cast<size_t>(data[1])) return;
  CPlayer* sender = FindPlayerByNumber(data[0]);
  // A machine speaks only for its own players.
  if (sender != nullptr && sender->GetPeerId() != packet->sender) return;
  const size_t count = data[1];
  m_receiving.channel = packet->channel;
  m_receiving.sender = CObserver<CPlayer>(sender);
  m_receiving.addressed.clear();
  for (size_t i = 0; i < count; ++i) m_receiving.addressed.emplace_back(FindPlayerByNumber(data[2 + i]));
  m_receiving.payload.assign(data + 2 + count, data + length);

  if (m_state == kHolding) {
    m_queue.push_back(m_receiving);
    return;
  }
  if (IsMatchChannel(packet->channel)) {
    const CMatch* match = m_match.Get();
    if (match == nullptr || match->GetState() == CMatch::kCreated) return;
    // Before the start, messages wait in the queue for UpdateRoom. Without a match, or with one
    // merely created, they were discarded above, and in later states they go straight through.
    if (match->GetState() == CMatch::kLoaded) {
      m_queue.push_back(m_receiving);
      return;
    }
  }
  Deliver(m_receiving);
}

void CRoom::SendToPeers(const std::vector<uint64_t>& ids, const uint8_t* data, size_t size) {
  // The size limit is also what keeps the cast to 16 bits from cutting the length.
  if (!m_peers || size > RoomPacket::kMaxDatagram) return;
  m_peers->SendToPeers(ids, m_channel, data, static_cast<uint16_t>(size));
}

void CRoom::SendToAll(const uint8_t* data, size_t size) {
  if (!m_peers) return;
  std::vector<uint64_t> ids;
  m_peers->GetPeerIds(ids);
  SendToPeers(ids, data, size);
}

void CRoom::SendToOthers(const uint8_t* data, size_t size) {
  if (!m_peers) return;
  std::vector<uint64_t> ids;
  m_peers->GetPeerIds(ids);
  auto local = std::find(ids.begin(), ids.end(), GetLocalPeerId());
  if (local != ids.end()) ids.erase(local);
  SendToPeers(ids, data, size);
}

void CRoom::SendTo(uint64_t peerId, const uint8_t* data, size_t size) { SendToPeers({peerId}, data, size); }

void CRoom::UpdateRoom(float seconds) {
  const CHold hold(*this);
  Update(seconds);
  if (m_peers && m_comm != nullptr) {
    m_peers->Update(seconds);
    // Tested again because the peers' update just before may have cleared it.
    if (m_comm != nullptr) m_comm->Update(seconds);
  }
  if (m_state != kHolding) {
    for (size_t i = 0; i < m_queue.size();) {
      bool deliver = true;
      if (IsMatchChannel(m_queue[i].channel)) {
        const CMatch* match = m_match.Get();
        // A loaded or ending match keeps its messages queued; a created one, or none at all, has
        // them removed undelivered below.
        if (match != nullptr && match->GetState() != CMatch::kCreated && match->GetState() != CMatch::kStarted) {
          ++i;
          continue;
        }
        deliver = match != nullptr && match->GetState() == CMatch::kStarted;
      }
      // Out of the queue before its listeners run, which may change the queue.
      CRoomMessage message = std::move(m_queue[i]);
      m_queue.erase(m_queue.begin() + static_cast<std::ptrdiff_t>(i));
      if (deliver) Deliver(message);
    }
  }
  if (const COwner<CMatch> match = m_match) {
    // Reported again in every update for as long as the match stays in the ending state and
    // nothing holds its end.
    if (match->GetState() == CMatch::kEnding && !HoldsMatchEnd() && m_comm != nullptr) {
      m_comm->MatchEnded(match->GetId());
    }
  }
  size_t queued = 0;
  for (const CRoomMessage& message : m_queue) queued += message.payload.size();
  // Only payload bytes count, and reaching the limit exactly is still allowed; one byte more makes
  // the room leave instead of letting a waiting queue grow on.
  if (queued > kMaxQueuedPayload) Leave(1);
  for (const COwner<CPlayer>& player : m_players) player->SetPeerValue(GetPeerValue(player->GetPeerId()));
}

}  // namespace Network
