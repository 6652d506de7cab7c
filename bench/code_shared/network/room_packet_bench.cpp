// Reading a datagram of room packets, whole and bounds-checked, against
// only copying its bytes: what the checked reader costs over the floor.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/network/room_packet.h"

namespace room_packet_bench {

using namespace Network;
using namespace Network::RoomPacket;

// A joining client's list of eight players, then the admission.
std::vector<uint8_t> PlayerListDatagram() {
  Host::CPeerConnectingPlayers list;
  // Fills the list up to its limit per packet, so the reader meets the largest one.
  for (uint32_t i = 0; i < kMaxEntriesPerPacket; ++i) {
    CPlayerEntry entry;
    entry.info = {i + 1, static_cast<uint8_t>(i + 7), i + 1, 0, 0, {static_cast<uint8_t>(i)}};
    entry.name = u"Player name";
    list.entries.push_back(entry);
  }
  Host::CPeerConnected connected;
  connected.ownerPlayerId = 1;
  // Both packets go into one stream, back to back with nothing between them, the way
  // OursReadPlayers takes them apart again.
  CBaseMemoryStreamOut out(0);
  list.Write(out);
  connected.Write(out);
  // Copies just the bytes written so far; the vector owns them after the stream is gone.
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

void OursReadPlayers(benchmark::State& state) {
  const std::vector<uint8_t> datagram = PlayerListDatagram();
  for (auto _ : state) {
    CBaseMemoryStreamIn in(datagram.data(), static_cast<uint32_t>(datagram.size()), false, false);
    size_t packets = 0;
    // Each turn takes one type byte and lets Read parse the body that follows, which leaves the
    // stream at the next type byte. A packet that can't be read ends the loop, since the start of
    // the next one is then unknown.
    while (!in.IsEnd()) {
      uint8_t type = 0;
      if (!in.Read(&type, 1)) break;
      std::optional<CAny> packet = Read(type, in);
      if (!packet) break;
      benchmark::DoNotOptimize(*packet);
      ++packets;
    }
    benchmark::DoNotOptimize(packets);
  }
  // Both sides report bytes per second over the same datagram size, so their rates compare
  // directly.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(datagram.size()));
}

void BaseCopyPlayers(benchmark::State& state) {
  const std::vector<uint8_t> datagram = PlayerListDatagram();
  for (auto _ : state) {
    // A new vector per pass: the floor includes an allocation and zero-filling as well as the
    // copy.
    std::vector<uint8_t> copy(datagram.size());
    std::memcpy(copy.data(), datagram.data(), datagram.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(datagram.size()));
}

BENCHMARK(OursReadPlayers)->Name("ours/room_datagram_players");
BENCHMARK(BaseCopyPlayers)->Name("base/room_datagram_players");

}  // namespace room_packet_bench
