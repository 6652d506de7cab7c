/*
 * Checks the wire format of the room packets in both directions. One set of sample packets is
 * written to bytes, read back and written again, and then read from each shorter prefix, which
 * must fail. Literal byte arrays pin the field order and byte order, which a round trip alone
 * cannot show. Hand-made and oversized packets check that counts are refused when they exceed the
 * remaining bytes or the request limits.
 */
#include "code_shared/network/room_packet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"

namespace room_packet_test {

using namespace Network;
using namespace Network::RoomPacket;

// Writes a packet whole, type byte first; the stream position after writing is the packet's
// length.
std::vector<uint8_t> Bytes(const CBase& packet) {
  CBaseMemoryStreamOut out(0);
  packet.Write(out);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// The fields after the type byte, read as a packet of that type.
std::optional<CAny> ReadBack(const std::vector<uint8_t>& bytes, size_t length) {
  // The length includes the type byte, so it must be at least 1. At exactly 1 the stream is empty,
  // which still is a complete packet for a type without fields.
  CBaseMemoryStreamIn in(bytes.data() + 1, static_cast<uint32_t>(length - 1), false, false);
  return Read(bytes[0], in);
}

// Unpacks the variant and casts to the base, which selects the overload above instead of this one
// again.
std::vector<uint8_t> Bytes(const CAny& packet) {
  return std::visit([](const auto& typed) { return Bytes(static_cast<const CBase&>(typed)); }, packet);
}

CPlayerEntry SampleEntry(const std::u16string& name) {
  CPlayerEntry entry;
  // The bytes within the id and the peer id all differ, so a swapped byte order shows in the
  // output.
  entry.info = {0x01020304, 7, 0x1122334455667788ull, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
  entry.name = name;
  entry.readyFlags = 1;
  return entry;
}

// One packet of every type with fields that are not all zero, and its
// length on the wire (0 where it varies with the fields).
std::vector<std::pair<CAny, size_t>> Samples() {
  std::vector<std::pair<CAny, size_t>> samples;
  Host::CPeerConnected connected;
  connected.ownerPlayerId = 3;
  samples.push_back({connected, 5});
  Host::CPeerConnectingPlayers list;
  // The empty name puts a zero length in the middle of the packet, followed directly by the ready
  // flags.
  list.entries = {SampleEntry(u"ab"), SampleEntry(u"")};
  samples.push_back({list, 0});
  Host::CPeerInitialConnectionFailed failed;
  failed.reason = 2;
  samples.push_back({failed, 2});
  Host::CRoomData data;
  data.roomData = {9, 8, 7};
  data.roomSettings = {0x0000000100000002ull, 3, 4};
  samples.push_back({data, 0});
  Host::CAddPlayer add;
  // The 35 bytes are 1 for the type, 23 for the fixed info (4 + 1 + 8 + 1 + 1 + 8), 4 for the
  // name's length, 6 for three UTF-16 units and 1 for the ready flags.
  add.entry = SampleEntry(u"abc");
  samples.push_back({add, 35});
  Host::CRemovePlayer remove;
  remove.playerId = 0x01020304;
  remove.reason = 9;
  samples.push_back({remove, 6});
  samples.push_back({Host::CMigrationComplete(), 1});
  Host::CAddPlayerFailed addFailed;
  addFailed.localUserIndex = 3;
  addFailed.profileRecord = {8, 7, 6, 5, 4, 3, 2, 1};
  addFailed.reason = 1;
  samples.push_back({addFailed, 11});
  Host::CSetReady ready;
  ready.playerId = 5;
  ready.ready = true;
  samples.push_back({ready, 6});
  Host::CCreateMatch create;
  create.matchId = 4;
  create.matchData = {1, 2};
  samples.push_back({create, 0});
  Host::CStartMatch start;
  start.matchId = 4;
  samples.push_back({start, 5});
  Host::CMatchEnding ending;
  ending.matchId = 4;
  samples.push_back({ending, 5});
  Client::CInitialConnection request;
  request.users = {{0, 1, {1, 1, 1, 1, 1, 1, 1, 1}, u"me"}, {3, 0, {}, u""}};
  // The all-ones peer id would show a 64-bit value cut down to fewer bytes.
  request.peers = {1, 0xFFFFFFFFFFFFFFFFull};
  samples.push_back({request, 0});
  Client::CMatchState state;
  state.matchId = 4;
  state.matchState = 2;
  state.matchData = {5};
  // The words differ, so a lost or reordered one shows, and the last has only its top bit set.
  state.playerNumberSet = {1, 2, 3, 4, 5, 6, 7, 0x80000000u};
  samples.push_back({state, 0});
  Client::CAddPlayer clientAdd;
  clientAdd.localUserIndex = 1;
  clientAdd.profileRecord = {2};
  clientAdd.name = u"x";
  samples.push_back({clientAdd, 0});
  Client::CRemovePlayer clientRemove;
  clientRemove.playerId = 6;
  clientRemove.reason = 4;
  samples.push_back({clientRemove, 6});
  Client::CSetReady clientReady;
  clientReady.playerId = 6;
  samples.push_back({clientReady, 6});
  Client::CLoadedMatch loaded;
  loaded.matchId = 4;
  samples.push_back({loaded, 5});
  Client::CStartedMatch started;
  started.matchId = 4;
  samples.push_back({started, 5});
  Client::CEndedMatch ended;
  ended.matchId = 4;
  samples.push_back({ended, 5});
  return samples;
}

TEST(RoomPacketTest, EveryPacketReadsBackAsWrittenWithItsLengthOnTheWire) {
  std::set<uint8_t> types;
  for (const auto& [packet, length] : Samples()) {
    const std::vector<uint8_t> bytes = Bytes(packet);
    SCOPED_TRACE(static_cast<int>(bytes[0]));
    EXPECT_EQ(bytes[0], GetType(packet));
    types.insert(bytes[0]);
    if (length != 0) {
      EXPECT_EQ(bytes.size(), length);
    }
    const std::optional<CAny> read = ReadBack(bytes, bytes.size());
    // Must stop the test on failure, since the next line dereferences the result.
    ASSERT_TRUE(read.has_value());
    // Compares the packets by writing the second one out again, so the packet types need no
    // equality operator.
    EXPECT_EQ(Bytes(*read), bytes);
  }
  // Samples holds 20 packets, so this also proves that no two of them share a type byte.
  EXPECT_EQ(types.size(), 20u);
}

// Write and Read could agree on a wrong layout and still pass a round trip, so the expected bytes
// are spelled out here.
TEST(RoomPacketTest, FieldsAreLittleEndianInTheirWireOrder) {
  Host::CRemovePlayer remove;
  remove.playerId = 0x01020304;
  remove.reason = 9;
  EXPECT_EQ(Bytes(remove), (std::vector<uint8_t>{69, 4, 3, 2, 1, 9}));
  Host::CAddPlayer add;
  add.entry = SampleEntry(u"A");
  EXPECT_EQ(Bytes(add), (std::vector<uint8_t>{68, 4, 3, 2, 1, 7, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 2, 1,
                                              1,  2, 3, 4, 5, 6, 7,    8,    1,    0,    0,    0,    'A',  0,    1}));
  Host::CRoomData data;
  data.roomSettings = {0x0000000100000002ull, 0, 0};
  const std::vector<uint8_t> bytes = Bytes(data);
  // With no room data, the type byte and a four-byte zero count come first, so the 64-bit setting
  // fills offsets 5 to 12.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 5, bytes.begin() + 13),
            (std::vector<uint8_t>{2, 0, 0, 0, 1, 0, 0, 0}));
}

TEST(RoomPacketTest, APacketCutShortAnywhereIsRefused) {
  for (const auto& [packet, length] : Samples()) {
    const std::vector<uint8_t> bytes = Bytes(packet);
    // Starts at 1 because ReadBack needs the type byte, and ends before the full length. A
    // six-byte CRemovePlayer cut at 5 still has its player id but lacks the reason; a one-byte
    // packet has no cut to try.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
      // An exact-size copy, so that a read past the end shows.
      const std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_FALSE(ReadBack(shorter, shorter.size()).has_value()) << int(bytes[0]) << " cut at " << cut;
    }
  }
}

TEST(RoomPacketTest, CountsBeyondTheBytesLeftOrTheLimitsAreRefusedBeforeAnythingIsMade) {
  // Each row is a type byte, any fixed fields and then a little-endian count that the remaining
  // bytes cannot satisfy. The name row has an index and an eight-byte record before its count of
  // 0xFFFFFFFF, which would wrap in 32 bits if doubled to a byte size.
  const std::vector<std::vector<uint8_t>> refused = {
      {65, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3},                     // entries
      {67, 0xFF, 0xFF, 0xFF, 0x7F, 1},                           // room data
      {130, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF, 0xFF, 0xFF, 0xFF},  // name
      {128, 5, 0, 0, 0},                                         // users, more than a client has
  };
  for (const std::vector<uint8_t>& bytes : refused) EXPECT_FALSE(ReadBack(bytes, bytes.size()).has_value());

  // Builds complete packets whose counts match their contents, so a refusal below comes from a
  // limit and not from missing bytes.
  auto request = [](size_t users, size_t peers) {
    Client::CInitialConnection packet;
    packet.users.resize(users);
    packet.peers.resize(peers);
    return Bytes(packet);
  };
  // Both limits are inclusive: a request at the two maximums at once is accepted.
  const std::vector<uint8_t> largest = request(kMaxUsersPerRequest, kMaxPeersPerRequest);
  EXPECT_TRUE(ReadBack(largest, largest.size()).has_value());
  // Goes one over a single limit while the other count stays at 1, so each limit is tested by
  // itself.
  const std::vector<uint8_t> tooManyUsers = request(kMaxUsersPerRequest + 1, 1);
  EXPECT_FALSE(ReadBack(tooManyUsers, tooManyUsers.size()).has_value());
  const std::vector<uint8_t> tooManyPeers = request(1, kMaxPeersPerRequest + 1);
  EXPECT_FALSE(ReadBack(tooManyPeers, tooManyPeers.size()).has_value());
}

}  // namespace room_packet_test
