#pragma once

// The input of the room datagram fuzz target: a state to bring three rooms
// to (a host, machine 1, and two clients), then datagrams to deliver:
//   byte     the state (kStates of them)
//   then per datagram:
//     byte   bit 0 the receiving room (0 the host, 1 machine 2),
//            bits 1-2 the sender (machine 1, 2, 3 or an unknown 9),
//            bits 3-4 the channel (management, match, game, or the next
//            byte as it is), bit 7 a frame of every room afterwards
//     [byte] the channel, when bits 3-4 say so
//     u16    the length (little-endian), then that many bytes
#include <cstdint>
#include <vector>

namespace RoomDatagramInput {

enum EState : uint8_t {
  kWaiting,     // the clients have not asked yet
  kConnecting,  // the clients asked, the host has not answered
  kJoined,      // everybody is in
  kMatchCreated,
  kMatchLoaded,  // the host and machine 2 loaded, machine 3 not
  kMatchStarted,
  kMatchEnding,   // the host ended the match
  kClientFailed,  // machine 2 gave up its connection
  kMigrating,     // the host left and machine 2 took over
  kStates
};

constexpr uint8_t kToClient = 1;
constexpr uint8_t kChannelManagement = 0 << 3;
constexpr uint8_t kChannelMatch = 1 << 3;
constexpr uint8_t kChannelGame = 2 << 3;
constexpr uint8_t kChannelRaw = 3 << 3;
constexpr uint8_t kFrameAfter = 0x80;
constexpr uint8_t Sender(uint8_t machine) { return static_cast<uint8_t>(((machine == 9 ? 3 : machine - 1) & 3) << 1); }

inline void Append(std::vector<uint8_t>& input, uint8_t flags, const std::vector<uint8_t>& datagram,
                   uint8_t rawChannel = 0) {
  input.push_back(flags);
  if ((flags & kChannelRaw) == kChannelRaw) input.push_back(rawChannel);
  input.push_back(static_cast<uint8_t>(datagram.size()));
  input.push_back(static_cast<uint8_t>(datagram.size() >> 8));
  input.insert(input.end(), datagram.begin(), datagram.end());
}

}  // namespace RoomDatagramInput
