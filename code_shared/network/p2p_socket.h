#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/signal.h"
#include "code_shared/network/endpoint.h"
#include "code_shared/network/orphanable.h"

namespace Network {

// One datagram as a socket delivers it.
struct CSocketDatagram {
  const uint8_t* data = nullptr;
  uint16_t length = 0;
};

// A datagram socket between two peers. A transport implements the slots:
// it opens towards an endpoint with a connection id, reports the connection
// (SetState open) or its loss (SetState closed), delivers what arrives with
// Deliver, and sends while open.
class CP2PSocket : public CBaseOrphanableObject {
 public:
  enum EState : int32_t { kIdle = 0, kOpening = 1, kOpen = 2, kClosed = 3 };
  // Error codes.
  static constexpr int32_t kOk = 0;
  static constexpr int32_t kNotSupported = 1;
  static constexpr int32_t kNotOpen = 2;
  static constexpr int32_t kNotIdle = 6;

  explicit CP2PSocket(uint8_t flags) : m_flags(flags) {}

  int32_t Open(const CEndpoint& endpoint, uint32_t connectionId);
  void Close();
  int32_t Send(const uint8_t* data, uint16_t length, uint32_t flags);
  virtual void Update(float seconds) = 0;

  int32_t GetState() const { return m_state; }
  uint8_t GetFlags() const { return m_flags; }

  // Emitted with (socket, CSocketDatagram*) for every datagram received.
  CBaseSignal packetSignal;

 protected:
  virtual int32_t OpenImpl(const CEndpoint& endpoint, uint32_t connectionId) = 0;
  virtual void CloseImpl() = 0;
  virtual int32_t SendImpl(const uint8_t* data, uint16_t length, uint32_t flags) = 0;

  // A closed socket stays closed.
  void SetState(int32_t state) {
    if (m_state != kClosed) m_state = state;
  }
  void Deliver(const uint8_t* data, uint16_t length);

 private:
  uint8_t m_flags;
  int32_t m_state = kIdle;
};

// Makes the sockets of one room and drives them every frame: those that
// somebody still owns are updated, the others forgotten.
class CSocketManager {
 public:
  virtual ~CSocketManager() = default;
  COwner<CP2PSocket> CreateSocket(uint8_t flags);
  virtual void Update(float seconds);
  size_t GetSocketCount() const { return m_sockets.size(); }

 protected:
  virtual CP2PSocket* MakeSocket(uint8_t flags) = 0;

 private:
  std::vector<CObserver<CP2PSocket>> m_sockets;
};

// Sockets without a transport: this system opens no connection to another
// machine, so opening and sending answer "not supported".
class CP2PSocketWin32 : public CP2PSocket {
 public:
  using CP2PSocket::CP2PSocket;
  void OnOrphaned() override {}
  void Update(float /*seconds*/) override {}

 protected:
  int32_t OpenImpl(const CEndpoint& /*endpoint*/, uint32_t /*connectionId*/) override { return kNotSupported; }
  void CloseImpl() override {}
  int32_t SendImpl(const uint8_t* /*data*/, uint16_t /*length*/, uint32_t /*flags*/) override { return kNotSupported; }
};

class CSocketManagerWin32 : public CSocketManager {
 protected:
  CP2PSocket* MakeSocket(uint8_t flags) override { return new CP2PSocketWin32(flags); }
};

}  // namespace Network
