#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Network {

// A peer's network address.
class CEndpoint {
 public:
  static constexpr int32_t kKindIp = 0;

  virtual ~CEndpoint() = default;
  virtual std::string ToString() const = 0;
  virtual int32_t GetKind() const = 0;
  virtual std::unique_ptr<CEndpoint> Clone() const = 0;
  virtual bool Equals(const CEndpoint& other) const = 0;
};

// An IPv4 address, its four bytes in network order.
class CEndpointIp : public CEndpoint {
 public:
  explicit CEndpointIp(const std::array<uint8_t, 4>& address) : m_address(address) {}
  // The loop-back address 127.0.0.1, where local rooms live.
  static CEndpointIp Loopback() { return CEndpointIp({127, 0, 0, 1}); }

  std::string ToString() const override;
  int32_t GetKind() const override { return kKindIp; }
  std::unique_ptr<CEndpoint> Clone() const override { return std::make_unique<CEndpointIp>(m_address); }
  bool Equals(const CEndpoint& other) const override;
  const std::array<uint8_t, 4>& GetAddress() const { return m_address; }

 private:
  std::array<uint8_t, 4> m_address;
};

}  // namespace Network
