/*
 * Lets opening, closing and sending reach the transport's slots only in a fitting state. Arriving
 * bytes leave through packetSignal while their descriptor lives on the stack. The manager keeps
 * observers only, so the handle CreateSocket returns decides how long a socket is updated.
 */
#include "code_shared/network/p2p_socket.h"

#include "code_shared/network/signal_values.h"

namespace Network {

int32_t CP2PSocket::Open(const CEndpoint& endpoint, uint32_t connectionId) {
  if (m_state != kIdle) return kNotIdle;
  const int32_t error = OpenImpl(endpoint, connectionId);
  if (error == kOk) m_state = kOpening;
  return error;
}

void CP2PSocket::Close() {
  if (m_state == kIdle || m_state == kClosed) return;
  // Closed is set first, so a state the transport reports from CloseImpl no longer counts.
  m_state = kClosed;
  CloseImpl();
}

int32_t CP2PSocket::Send(const uint8_t* data, uint16_t length, uint32_t flags) {
  if (m_state != kOpen) return kNotOpen;
  return SendImpl(data, length, flags);
}

void CP2PSocket::Deliver(const uint8_t* data, uint16_t length) {
  CSocketDatagram datagram{data, length};
  packetSignal.Emit(this, SignalValue(&datagram));
}

COwner<CP2PSocket> CSocketManager::CreateSocket(uint8_t flags) {
  COwner<CP2PSocket> socket(MakeSocket(flags));
  m_sockets.emplace_back(socket.Get());
  return socket;
}

void CSocketManager::Update(float seconds) {
  for (size_t i = 0; i < m_sockets.size();) {
    const CObserver<CP2PSocket> held = m_sockets[i];
    if (held->GetOwnerCount() > 0) {
      held->Update(seconds);
      ++i;
    } else {
      // The next socket moves into slot i, so the index stays.
      EraseHandle(m_sockets, i);
    }
  }
}

}  // namespace Network
