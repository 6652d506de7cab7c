#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// An ordered list of listeners, each a pair (receiver, handler). Emitting calls
// every handler in list order with its receiver, the emitter and one value.
// Values of two 32-bit halves travel as one 64-bit value, low half first.
//
// A handler may connect, disconnect, or destroy the emitter (and with it the
// signal) while the signal emits: the emission walks a snapshot of the list,
// and a listener removed before its turn, or left behind by a destroyed
// signal, is not called.
//
// Main thread only; the signal takes no lock.
class CBaseSignal {
 public:
  using Handler = void (*)(void* receiver, void* emitter, uint64_t value);

  CBaseSignal() = default;
  ~CBaseSignal() { DisconnectAll(); }
  CBaseSignal(const CBaseSignal&) = delete;
  CBaseSignal& operator=(const CBaseSignal&) = delete;

  // True when the pair is not in the list.
  bool LacksListener(const void* receiver, Handler handler) const {
    for (const auto& entry : *m_listeners) {
      if (entry->receiver == receiver && entry->handler == handler) return false;
    }
    return true;
  }
  // Appends the pair when it is not in the list yet, so a pair connected this
  // way stands in the list once.
  void Connect(void* receiver, Handler handler) {
    if (LacksListener(receiver, handler)) Append(receiver, handler);
  }
  // Appends the pair without the duplicate test.
  void Append(void* receiver, Handler handler) {
    CopyOnWrite();
    m_listeners->push_back(std::make_shared<CEntry>(CEntry{receiver, handler, true}));
  }
  // Removes the last matching pair, if any.
  void Disconnect(const void* receiver, Handler handler) {
    CopyOnWrite();
    for (auto it = m_listeners->end(); it != m_listeners->begin();) {
      --it;
      if ((*it)->receiver == receiver && (*it)->handler == handler) {
        (*it)->connected = false;
        m_listeners->erase(it);
        return;
      }
    }
  }
  // Removes every pair of one receiver (a receiver going away).
  void DisconnectReceiver(const void* receiver) {
    CopyOnWrite();
    std::erase_if(*m_listeners, [receiver](const std::shared_ptr<CEntry>& entry) {
      if (entry->receiver != receiver) return false;
      entry->connected = false;
      return true;
    });
  }
  void DisconnectAll() {
    for (auto& entry : *m_listeners) entry->connected = false;
    CopyOnWrite();
    m_listeners->clear();
  }
  size_t GetCount() const { return m_listeners->size(); }

  void Emit(void* emitter, uint64_t value) {
    // The snapshot keeps the entries alive even if a handler destroys this
    // signal; nothing of `this` is touched once the first handler has run.
    const std::shared_ptr<const CList> snapshot = m_listeners;
    for (const auto& entry : *snapshot) {
      if (entry->connected) entry->handler(entry->receiver, emitter, value);
    }
  }
  void Emit(void* emitter, uint32_t low, uint32_t high) {
    Emit(emitter, static_cast<uint64_t>(low) | (static_cast<uint64_t>(high) << 32));
  }

  // A handler that calls a member function of the receiver: one function per
  // member, so the pair (receiver, Member<&C::F>) compares as the same pair
  // wherever it is made.
  template <class Receiver, void (Receiver::*Function)(void* emitter, uint64_t value)>
  static void Member(void* receiver, void* emitter, uint64_t value) {
    (static_cast<Receiver*>(receiver)->*Function)(emitter, value);
  }

 private:
  struct CEntry {
    void* receiver;
    Handler handler;
    bool connected;
  };
  using CList = std::vector<std::shared_ptr<CEntry>>;

  // An emission in progress holds the current list; changes go to a copy.
  void CopyOnWrite() {
    if (m_listeners.use_count() > 1) m_listeners = std::make_shared<CList>(*m_listeners);
  }

  std::shared_ptr<CList> m_listeners = std::make_shared<CList>();
};
