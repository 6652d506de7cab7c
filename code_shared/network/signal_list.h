#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace Network {

// Listeners of one event of the online layer, called in the order they
// connected. An owner pointer lets a listener leave again.
template <class... Args>
class CSignalList {
 public:
  void Connect(const void* owner, std::function<void(Args...)> handler) {
    m_listeners.push_back({owner, std::move(handler)});
  }
  void Disconnect(const void* owner) {
    std::erase_if(m_listeners, [owner](const CListener& listener) { return listener.owner == owner; });
  }
  size_t GetCount() const { return m_listeners.size(); }
  void Emit(Args... args) const {
    // A copy, so that a handler may connect or disconnect.
    const std::vector<CListener> listeners = m_listeners;
    for (const CListener& listener : listeners) {
      if (listener.handler) listener.handler(args...);
    }
  }

 private:
  struct CListener {
    const void* owner;
    std::function<void(Args...)> handler;
  };
  std::vector<CListener> m_listeners;
};

}  // namespace Network
