// What hostile or broken datagrams and listeners cannot do to a room.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "code_shared/network/peer_manager.h"
#include "code_shared/network/room_comm_client.h"
#include "code_shared/network/room_comm_host.h"
#include "tests/code_shared/network/room_fixture.h"
#include "tests/code_shared/network/room_log.h"

namespace room_faults_test {

using namespace RoomFixture;
using namespace Network::RoomPacket;
using Network::CMatch;
using Network::CPlayerEntry;

// Gives each test a fresh main object and a way to the communication side of a room. Several tests
// build a CMesh of machines, let it run for some frames until the players have joined, and then
// use Inject to hand one room a datagram as if a given peer had sent it. What the room does next
// is read from its state, its players or a CRoomLog.
class RoomFaultTest : public testing::Test {
 protected:
  void SetUp() override { CTestMain::Install(); }
  void TearDown() override { CTestMain::Uninstall(); }

  // The cast is not checked, so this fits only a room that is a client at that moment, and Host
  // only one that is hosting. After a migration the same room can need the other of the two.
  static int32_t ClientState(CRoom& room) { return static_cast<Network::CRoomCommClient*>(room.GetComm())->GetState(); }
  static Network::CRoomCommHost& Host(CRoom& room) { return *static_cast<Network::CRoomCommHost*>(room.GetComm()); }
  // The id, the number and the peer are separate: the number is what game messages and player sets
  // use, the peer is the machine.
  static CPlayerEntry Entry(uint32_t id, uint8_t number, uint64_t peer) {
    CPlayerEntry entry;
    entry.info = {id, number, peer, 0, 0, {}};
    return entry;
  }
};

TEST_F(RoomFaultTest, AClientsMatchReportEvictsNobodyOutsideAMigration) {
  CMesh mesh(3);
  mesh.Frames(6);
  Client::CMatchState report;
  report.matchId = 5;
  // No player is set in this report. If it were taken as the player list of a match, everyone
  // would count as absent and be removed.
  report.matchState = CMatch::kStarted;
  Inject(mesh.Room(1), 2, mesh.Room(1).GetChannel(), Datagram(report));
  mesh.Frames(2);
  EXPECT_EQ(mesh.Room(1).GetState(), CRoom::kJoined);
  EXPECT_EQ(mesh.Room(1).GetMatch(), nullptr);
  // All machines are checked, because a removal by the host would reach the clients as well.
  for (size_t machine = 1; machine <= 3; ++machine)
    EXPECT_EQ(mesh.PlayerIds(machine), (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(RoomFaultTest, AMatchAdoptedAfterAMigrationKeepsTheNewHostsOwnPlayers) {
  CMesh mesh(4);
  mesh.Frames(6);
  mesh.Room(1).GetComm()->CreateMatch({7});
  mesh.Frames(2);
  // The match waits for the machines to load, so each one has to report it.
  for (size_t machine = 1; machine <= 4; ++machine) mesh.Room(machine).GetMatch()->SetLoaded();
  mesh.Frames(3);
  // Machine 2 finished the match on its own before it became the host.
  mesh.Room(2).FinishMatch(1);
  mesh.Room(1).Leave(0);
  mesh.Frame();
  mesh.Migrate(1, 2);
  // Machine 4 stays away a while: machine 3 rejoins first and then reports
  // a match that only its own player takes part in.
  for (int frame = 0; frame < 3; ++frame) {
    // Updating the two rooms by hand leaves machine 4 out, which keeps the migration pending for
    // the report below.
    mesh.Room(2).UpdateRoom(CMesh::kFrame);
    mesh.Room(3).UpdateRoom(CMesh::kFrame);
  }
  // These two conditions make the report count: its sender is admitted and the migration is still
  // open. Without them the test could pass by another path.
  ASSERT_TRUE(Host(mesh.Room(2)).GetPeerTable().at(3).admitted);
  ASSERT_TRUE(Host(mesh.Room(2)).IsMigrationPending());
  Client::CMatchState report;
  report.matchId = 1;
  report.matchState = CMatch::kStarted;
  // The set has one bit for each player number, so a player with number 2 would be 1 << 2 = 4. The
  // player of the host is left out on purpose of the case: the report names only player 3.
  report.playerNumberSet[0] = 1u << mesh.Room(2).FindPlayerById(3)->GetNumber();
  Inject(mesh.Room(2), 3, mesh.Room(2).GetChannel(), Datagram(report));
  mesh.Frames(3);

  CRoom& host = mesh.Room(2);
  EXPECT_EQ(host.GetState(), CRoom::kJoined);
  ASSERT_NE(host.GetMatch(), nullptr);
  EXPECT_EQ(host.GetMatch()->GetId(), 1u);
  // Machine 4's player is not in the adopted match; the host's is kept.
  EXPECT_EQ(mesh.PlayerIds(2), (std::vector<uint32_t>{2, 3}));
}

TEST_F(RoomFaultTest, AdmissionNeverWrapsWhenTheRoomHoldsMoreThanItsSlots) {
  // The answer is true only if every entry fits, while the flags tell which ones do. With 4 slots
  // and the host's own player inside, 3 are free, so the first three of five entries are admitted
  // and the answer is false. In the last case 3 players hold 2 slots: 2 - 3 in unsigned arithmetic
  // would be a huge number of free slots, so it has to count as none.
  const struct {
    uint32_t firstSlots;
    uint32_t extraPlayers;
    size_t entries;
    bool answer;
    std::vector<bool> admitted;
  } cases[] = {
      {4, 0, 5, false, {true, true, true, false, false}},
      {4, 0, 3, true, {true, true, true}},
      {2, 2, 1, false, {false}},
  };
  for (const auto& c : cases) {
    CMesh mesh(1, c.firstSlots);
    mesh.Frame();
    CRoom& room = mesh.Room(1);
    // Added directly, past the admission check, which is how the room comes to hold more players
    // than slots. Ids and numbers start from other bases than those of the entries below, so none
    // of them clash.
    for (uint32_t i = 0; i < c.extraPlayers; ++i) room.AddPlayer(Entry(20 + i, static_cast<uint8_t>(50 + i), 9 + i));
    std::vector<CPlayerEntry> entries;
    for (size_t i = 0; i < c.entries; ++i) entries.push_back(Entry(40 + i, static_cast<uint8_t>(60 + i), 8));
    std::vector<bool> admitted;
    EXPECT_EQ(room.CheckAdmission(entries, admitted), c.answer);
    EXPECT_EQ(admitted, c.admitted);
  }
}

TEST_F(RoomFaultTest, BytesInsideAPacketAreNeverTakenForPackets) {
  CMesh mesh(2);
  mesh.Frame();
  CRoom& client = mesh.Room(2);
  ASSERT_EQ(ClientState(client), Network::CRoomCommClient::kConnecting);
  const uint8_t channel = client.GetChannel();
  // Taken as a packet, this would move the client on to kConnected. The unchanged state below
  // therefore shows that none of the three datagrams was read that way.
  Host::CPeerConnected connected;

  // An unassigned type ends the datagram: what follows is not read.
  std::vector<uint8_t> bytes{16};
  const std::vector<uint8_t> tail = Datagram(connected);
  // What follows the unassigned type is a complete, valid packet. A reader that skipped only the
  // one byte would find it and act on it.
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  Inject(client, 1, channel, bytes);
  // Another user's admission, which a joining client does not act on, whose
  // id begins with the byte of "you are connected".
  Host::CAddPlayer other;
  other.entry = Entry(0x40, 3, 9);
  Inject(client, 1, channel, Datagram(other));
  // A packet cut short.
  Inject(client, 1, channel, std::vector<uint8_t>(tail.begin(), tail.end() - 1));
  EXPECT_EQ(ClientState(client), Network::CRoomCommClient::kConnecting);
  EXPECT_EQ(client.GetPlayerCount(), 0u);

  // A whole datagram of packets is read in order.
  mesh.Frames(2);
  // The ordinary connection still succeeds, so the rejected datagrams left nothing behind that
  // hinders it.
  ASSERT_EQ(ClientState(client), Network::CRoomCommClient::kConnected);
  Host::CAddPlayer a, b, c;
  a.entry = Entry(30, 40, 9);
  b.entry = Entry(31, 41, 10);
  c.entry = Entry(32, 42, 11);
  Inject(client, 1, channel, Datagram(a, b, c));
  // The three additions came in a single datagram, and each must be found where the one before it
  // ends.
  EXPECT_EQ(mesh.PlayerIds(2), (std::vector<uint32_t>{1, 2, 30, 31, 32}));
}

TEST_F(RoomFaultTest, ARequestForTooManyUsersOrPeersCostsTheHostNothing) {
  CMesh mesh(2);
  mesh.Frame();
  CRoom& host = mesh.Room(1);
  // Kept because the player count alone would not show an id that was given out for a refused
  // request.
  const uint32_t nextId = Host(host).GetNextPlayerId();
  Client::CInitialConnection request;
  request.peers = {1, 2};
  // Five users are too many for one request. The next request goes back to one user and has 257
  // peers instead, so each limit is tested by itself.
  for (uint8_t i = 0; i < 5; ++i) request.users.push_back({i, 0, {i}, u"u"});
  Inject(host, 2, host.GetChannel(), Datagram(request));
  request.users.resize(1);
  request.peers.assign(257, 1);
  Inject(host, 2, host.GetChannel(), Datagram(request));
  EXPECT_EQ(Host(host).GetNextPlayerId(), nextId);
  EXPECT_FALSE(Host(host).GetPeerTable().at(2).admitted);
  EXPECT_EQ(host.GetPlayerCount(), 1u);

  // The same user with two peers is accepted, so the refusals came from the counts alone, and an
  // earlier refusal does not shut machine 2 out.
  request.peers = {1, 2};
  Inject(host, 2, host.GetChannel(), Datagram(request));
  EXPECT_TRUE(Host(host).GetPeerTable().at(2).admitted);
  EXPECT_EQ(host.GetPlayerCount(), 2u);
}

TEST_F(RoomFaultTest, AGameMessageIsTakenOnlyFromTheMachineOfItsSender) {
  CMesh mesh(3);
  mesh.Frames(6);
  CRoom& host = mesh.Room(1);
  CRoomLog log(host);
  const uint8_t second = host.FindPlayerById(2)->GetNumber();
  Inject(host, 3, CMesh::kGameChannel, GameDatagram(second, {}, {1}));   // machine 3 posing as 2
  Inject(host, 2, CMesh::kGameChannel, GameDatagram(second, {7}, {2}));  // machine 2 itself
  Inject(host, 3, CMesh::kGameChannel, GameDatagram(200, {}, {3}));      // a number nobody has
  Inject(host, 3, CMesh::kGameChannel, {second, 3, 7});                  // shorter than its header
  // Two of the four datagrams arrive. The false claim to be player 2 and the short one are
  // dropped, while the number nobody has is passed on with sender 0, meaning no known player.
  ASSERT_EQ(log.messages.size(), 2u);
  EXPECT_EQ(log.messages[0].sender, 2u);
  EXPECT_EQ(log.messages[0].payload, std::vector<uint8_t>{2});
  EXPECT_EQ(log.messages[1].sender, 0u);
  EXPECT_EQ(log.messages[1].payload, std::vector<uint8_t>{3});
}

TEST_F(RoomFaultTest, AMatchCommandForAnotherMatchIsReportedAndNotCarriedOut) {
  // Stored as functions that build their datagram when called, so that one loop can run the same
  // steps for both commands. Each names match 2, which is not the match the room has.
  const std::vector<std::function<std::vector<uint8_t>()>> commands = {
      [] {
        Host::CStartMatch start;
        start.matchId = 2;
        return Datagram(start);
      },
      [] {
        Host::CMatchEnding ending;
        ending.matchId = 2;
        return Datagram(ending);
      },
  };
  for (const auto& command : commands) {
    // A new mesh for each command, since the client's room is left failed and leaving by the one
    // before.
    CMesh mesh(2);
    mesh.Frames(6);
    mesh.Room(1).GetComm()->CreateMatch({});
    mesh.Frames(2);
    CRoom& client = mesh.Room(2);
    ASSERT_NE(client.GetMatch(), nullptr);
    CRoomLog log(client);
    Inject(client, 1, client.GetChannel(), command());
    // A command for the wrong match is not just ignored: the client's connection fails and its
    // room starts to leave.
    EXPECT_EQ(ClientState(client), Network::CRoomCommClient::kFailed);
    EXPECT_EQ(client.GetState(), CRoom::kLeaving);
    // The stray command did not start the match (it ends as the room
    // leaves).
    EXPECT_EQ(log.Count(CRoom::kSignalMatchStarted), 0u);
  }
}

TEST_F(RoomFaultTest, QueuedMatchMessagesMayHoldHalfAMegabyte) {
  CMesh mesh(2);
  mesh.Frames(6);
  CRoom& host = mesh.Room(1);
  host.GetComm()->CreateMatch({});
  mesh.Frame();
  host.GetMatch()->SetLoaded();  // the client has not loaded: the match waits
  const uint8_t sender = host.FindPlayerById(2)->GetNumber();
  size_t queued = 0;
  while (queued < CRoom::kMaxQueuedPayload) {
    // The last piece is only as large as what is left, so the total meets the limit exactly. A
    // limit of 524288 would take eight pieces of 65533 and a last one of 24.
    const size_t size = std::min<size_t>(65533, CRoom::kMaxQueuedPayload - queued);
    Inject(host, 2, CMesh::kMatchChannel, GameDatagram(sender, {}, std::vector<uint8_t>(size, 1)));
    queued += size;
  }
  host.UpdateRoom(CMesh::kFrame);
  // A queue that is exactly full is still allowed. The single byte injected next exceeds the limit
  // and makes the room leave.
  EXPECT_EQ(host.GetState(), CRoom::kJoined);
  Inject(host, 2, CMesh::kMatchChannel, GameDatagram(sender, {}, {1}));
  host.UpdateRoom(CMesh::kFrame);
  EXPECT_EQ(host.GetState(), CRoom::kLeaving);
}

// A listener of the left signal that lets go of the room.
struct CReleaser {
  COwner<CRoom>* owner;
  int* deletions;
  bool deletedInside = false;
  static void OnLeft(void* receiver, void* /*room*/, uint64_t /*reason*/) {
    auto* self = static_cast<CReleaser*>(receiver);
    // This drops the owner's handle while the room is still emitting the signal, so the room has
    // to survive until its own code has returned.
    self->owner->Reset();
    // Read straight after the reset: a count other than 0 would mean that the room was destroyed
    // in the middle of its own update.
    self->deletedInside = *self->deletions != 0;
  }
};

TEST_F(RoomFaultTest, AListenerReleasingTheRoomWhileItClosesDeletesItAfterwards) {
  CLoopbackNetwork network;
  int deletions = 0;
  // The counter lies outside the room because it is read after the room is gone.
  COwner<CRoom> owner(new CTestRoom(network, 1, 1, &deletions));
  CReleaser releaser{&owner, &deletions};
  owner->signals[CRoom::kSignalLeft].Connect(&releaser, &CReleaser::OnLeft);
  Network::CRoomSettings settings;
  settings.firstSlotCount = 2;
  static_cast<CTestRoom&>(*owner).Host(*CTestMain::Get().profiles.GetPrimaryProfile(), settings);
  // The owner is emptied inside the last update, so the room is driven through a plain pointer.
  // After that update the pointer must not be used again.
  CRoom* room = owner.Get();
  room->Update(CMesh::kFrame);
  room->Leave(0);
  room->Update(CMesh::kFrame);  // closes
  EXPECT_FALSE(releaser.deletedInside);
  EXPECT_EQ(deletions, 1);
}

TEST_F(RoomFaultTest, AMatchLeavingTheSignalsOfItsRoomDuringTheirEmissionMissesNoListener) {
  CMesh mesh(1);
  mesh.Frame();
  mesh.Room(1).GetComm()->CreateMatch({});
  // This handle keeps the match alive after its room has closed, so that the match can still be
  // asked about its state.
  COwner<CMatch> match;
  mesh.Room(1).GetCurrentMatch(match);
  // Connected after the match was made. If an earlier listener disconnects during the emission,
  // this later one must neither be skipped nor called twice.
  CRoomLog log(mesh.Room(1));
  mesh.Room(1).Leave(0);
  mesh.Frames(2);
  EXPECT_EQ(log.Count(CRoom::kSignalLeft), 1u);
  // A match that outlives its room no longer points to it and counts as ended, but still answers
  // calls.
  EXPECT_EQ(match->GetRoom(), nullptr);
  EXPECT_EQ(match->GetState(), CMatch::kEnded);
  EXPECT_EQ(match->Query(), 1);
}

}  // namespace room_faults_test
