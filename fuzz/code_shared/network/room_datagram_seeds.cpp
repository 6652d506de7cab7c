// Seeds: in every state, the datagrams each side really exchanges, aimed at
// both rooms from every sender, and a few game messages.
#include <cstdint>
#include <vector>

#include "code_shared/network/room_packet.h"
#include "fuzz/code_shared/network/room_datagram_input.h"
#include "tests/code_shared/network/room_fixture.h"

using namespace Network;
using namespace Network::RoomPacket;
using namespace RoomDatagramInput;
using RoomFixture::Datagram;
using RoomFixture::GameDatagram;

// Fills the messages first, packs them into datagrams for each receiving side, then repeats the
// whole set once per state, which gives nine seeds that differ in their first byte.
std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  CPlayerEntry entry;
  entry.info = {5, 12, 3, 1, 0, {2, 0x5A}};
  entry.name = u"User 2";
  Host::CPeerConnectingPlayers list;
  // The same entry twice, so the list repeats a player.
  list.entries = {entry, entry};
  Host::CPeerConnected connected;
  connected.ownerPlayerId = 1;
  Host::CPeerInitialConnectionFailed refused;
  refused.reason = 1;
  Host::CRoomData data;
  data.roomData = {1, 2, 3};
  Host::CAddPlayer add;
  add.entry = entry;
  Host::CRemovePlayer remove;
  remove.playerId = 2;
  Host::CSetReady ready;
  ready.playerId = 2;
  ready.ready = true;
  Host::CCreateMatch create;
  create.matchId = 1;
  create.matchData = {1, 2, 3};
  Host::CStartMatch start;
  start.matchId = 1;
  Host::CMatchEnding ending;
  ending.matchId = 1;
  Client::CInitialConnection request;
  request.users = {{0, 0, {1, 0x5A}, u"User 1"}, {1, 0, {2, 0x5A}, u"User 2"}};
  request.peers = {1, 2, 3};
  Client::CMatchState state;
  state.matchId = 1;
  state.matchState = 2;
  // 0x380 sets bits 7, 8 and 9, the numbers that the game datagrams below use.
  state.playerNumberSet[0] = 0x380;
  Client::CAddPlayer clientAdd;
  clientAdd.localUserIndex = 1;
  clientAdd.name = u"x";
  Client::CSetReady clientReady;
  clientReady.playerId = 2;
  clientReady.ready = true;
  Client::CRemovePlayer clientRemove;
  clientRemove.playerId = 2;
  Client::CLoadedMatch loaded;
  loaded.matchId = 1;
  Client::CStartedMatch started;
  started.matchId = 1;
  Client::CEndedMatch ended;
  ended.matchId = 1;

  // Several messages share a datagram, so the reader has to find where one ends and the next
  // begins.
  const std::vector<std::vector<uint8_t>> toClient = {
      Datagram(list, connected, data),
      Datagram(refused),
      Datagram(add, ready, remove),
      Datagram(Host::CMigrationComplete(), create, start),
      Datagram(ending),
  };
  const std::vector<std::vector<uint8_t>> toHost = {
      Datagram(request, state),
      Datagram(clientAdd, clientReady),
      Datagram(loaded, started, ended),
      Datagram(clientRemove),
  };
  std::vector<std::vector<uint8_t>> seeds;
  for (uint8_t scenario = 0; scenario < kStates; ++scenario) {
    // The target takes its state from this byte modulo kStates, so each scenario number selects
    // itself.
    std::vector<uint8_t> input{scenario};
    for (const std::vector<uint8_t>& datagram : toClient) {
      // Flags 0x81: from the host, with a frame of every room before the next datagram.
      Append(input, kToClient | Sender(1) | kChannelManagement | kFrameAfter, datagram);
      // Flags 0x05: the same bytes from machine 3, a fellow client instead of the host, and no
      // frame afterwards.
      Append(input, kToClient | Sender(3) | kChannelManagement, datagram);
    }
    for (const std::vector<uint8_t>& datagram : toHost) {
      Append(input, Sender(2) | kChannelManagement | kFrameAfter, datagram);
      // Flags 0x06: a repeat from machine 9, which no room in the mesh has.
      Append(input, Sender(9) | kChannelManagement, datagram);
    }
    Append(input, Sender(2) | kChannelMatch | kFrameAfter, GameDatagram(8, {7, 9}, {1, 2, 3}));
    Append(input, kToClient | Sender(1) | kChannelGame, GameDatagram(7, {8}, {4}));
    // The raw channel makes Append write 200 between the flags and the length; the other calls
    // leave that byte out.
    Append(input, Sender(3) | kChannelRaw, GameDatagram(9, {}, {5}), 200);
    seeds.push_back(std::move(input));
  }
  return seeds;
}
