/*
 * Records what a room emits so that a test can check it afterwards. The constructor connects one
 * probe per signal to a single static handler, which appends to the log as the room fires, and the
 * queries filter those vectors without clearing them. Probes are registered by address, so a log
 * has to stay where it was built until its destructor disconnects it.
 */
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "code_shared/network/room.h"
#include "code_shared/network/signal_values.h"

namespace RoomFixture {

// What a room's signals said, in order. Messages are kept as their sender's
// player id (0 for none) and payload.
class CRoomLog {
 public:
  struct CEntry {
    int32_t signal;
    uint64_t value;
  };
  struct CMessage {
    uint32_t sender;
    uint8_t channel;
    std::vector<uint8_t> payload;
  };

  // Signals fired before this point, such as those from setting up the room, are not in the log.
  explicit CRoomLog(Network::CRoom& room) : m_room(&room) {
    for (int32_t i = 0; i < Network::CRoom::kSignalCount; ++i) {
      m_probes[i] = {this, i};
      room.signals[i].Connect(&m_probes[i], &CRoomLog::Handle);
    }
  }
  ~CRoomLog() {
    for (int32_t i = 0; i < Network::CRoom::kSignalCount; ++i)
      m_room->signals[i].Disconnect(&m_probes[i], &CRoomLog::Handle);
  }
  CRoomLog(const CRoomLog&) = delete;
  CRoomLog& operator=(const CRoomLog&) = delete;

  size_t Count(int32_t signal) const {
    size_t count = 0;
    for (const CEntry& entry : entries) count += entry.signal == signal ? 1 : 0;
    return count;
  }
  std::vector<uint64_t> Values(int32_t signal) const {
    std::vector<uint64_t> values;
    for (const CEntry& entry : entries) {
      if (entry.signal == signal) values.push_back(entry.value);
    }
    return values;
  }
  std::vector<std::vector<uint8_t>> Payloads(uint8_t channel) const {
    std::vector<std::vector<uint8_t>> payloads;
    for (const CMessage& message : messages) {
      if (message.channel == channel) payloads.push_back(message.payload);
    }
    return payloads;
  }

  std::vector<CEntry> entries;
  std::vector<CMessage> messages;

 private:
  // The receiver handed to Handle, which is given no signal number as an argument and so reads it
  // from here.
  struct CProbe {
    CRoomLog* log;
    int32_t signal;
  };
  static void Handle(void* receiver, void* /*emitter*/, uint64_t value) {
    const CProbe& probe = *static_cast<CProbe*>(receiver);
    probe.log->entries.push_back({probe.signal, value});
    if (probe.signal != Network::CRoom::kSignalMessage) return;
    // The entry above keeps only the raw value, so the message's fields are copied out during the
    // call and don't depend on the emitter's object later.
    const auto* message = Network::SignalObject<Network::CRoomMessage>(value);
    probe.log->messages.push_back(
        {message->sender ? message->sender->GetId() : 0u, message->channel, message->payload});
  }

  CObserver<Network::CRoom> m_room;
  std::array<CProbe, Network::CRoom::kSignalCount> m_probes{};
};

}  // namespace RoomFixture
