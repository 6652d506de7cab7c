#pragma once

#include <cstdint>

namespace Network {

// Signals of the online layer carry one 64-bit value; objects travel in it
// as their address.
template <class T>
uint64_t SignalValue(T* object) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object));
}
template <class T>
T* SignalObject(uint64_t value) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(value));
}

}  // namespace Network
