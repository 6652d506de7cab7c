/*
 * Formats and compares IPv4 endpoints.
 */
#include "code_shared/network/endpoint.h"

#include <cstdio>

namespace Network {

std::string CEndpointIp::ToString() const {
  char text[16];
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", m_address[0], m_address[1], m_address[2], m_address[3]);
  return text;
}

bool CEndpointIp::Equals(const CEndpoint& other) const {
  // The kind must match before the cast.
  if (other.GetKind() != kKindIp) return false;
  return static_cast<const CEndpointIp&>(other).m_address == m_address;
}

}  // namespace Network
