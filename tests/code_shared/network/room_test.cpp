// A host and three clients in one process, over the loop-back transport.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "code_shared/network/peer_manager.h"
#include "code_shared/network/room_comm_client.h"
#include "code_shared/network/room_comm_host.h"
#include "tests/code_shared/network/room_fixture.h"
#include "tests/code_shared/network/room_log.h"

namespace room_test {

using namespace RoomFixture;
using Network::CMatch;
using Network::CPlayer;

class RoomTest : public testing::Test {
 protected:
  void SetUp() override { CTestMain::Install(); }
  void TearDown() override { CTestMain::Uninstall(); }

  static void SendGame(CRoom& room, uint8_t channel, const std::vector<uint8_t>& payload) {
    std::vector<uint64_t> peers;
    room.GetPeerManager()->GetPeerIds(peers);
    const std::vector<uint8_t> bytes = GameDatagram(LocalNumber(room), {}, payload);
    room.GetPeerManager()->SendToPeers(peers, channel, bytes.data(), static_cast<uint16_t>(bytes.size()));
  }
  static CPlayer* LocalPlayer(CRoom& room) {
    for (size_t i = 0; i < room.GetPlayerCount(); ++i) {
      if (room.GetPlayer(i)->IsLocal()) return room.GetPlayer(i);
    }
    return nullptr;
  }
  static uint8_t LocalNumber(CRoom& room) { return LocalPlayer(room)->GetNumber(); }
};

TEST_F(RoomTest, ThreeClientsAreAdmittedAndEveryMachineSeesTheSamePlayers) {
  CMesh mesh(4);
  std::vector<std::unique_ptr<CRoomLog>> logs;
  for (size_t machine = 1; machine <= 4; ++machine) logs.push_back(std::make_unique<CRoomLog>(mesh.Room(machine)));
  mesh.Frames(6);

  // The host gives ids from 1 and numbers from the last number (254) + 8,
  // wrapped: its own user first, then each client's in the order they asked.
  const std::vector<uint32_t> ids{1, 2, 3, 4};
  for (size_t machine = 1; machine <= 4; ++machine) {
    CRoom& room = mesh.Room(machine);
    SCOPED_TRACE(machine);
    EXPECT_EQ(room.GetState(), CRoom::kJoined);
    EXPECT_EQ(room.IsHost(), machine == 1);
    ASSERT_EQ(mesh.PlayerIds(machine), ids);
    for (size_t i = 0; i < 4; ++i) {
      const CPlayer& player = *room.GetPlayer(i);
      EXPECT_EQ(player.GetNumber(), 7 + i);
      EXPECT_EQ(player.GetPeerId(), i + 1);
      EXPECT_EQ(player.IsOwner(), i == 0);
      EXPECT_EQ(player.IsLocal(), i + 1 == machine);
      EXPECT_EQ(player.GetListIndex(), static_cast<int32_t>(i));
      EXPECT_EQ(player.GetName(), u"User 1");
    }
    // The host joined its own room while the mesh was set up.
    if (machine == 1) continue;
    EXPECT_EQ(logs[machine - 1]->Values(CRoom::kSignalConnectResult), std::vector<uint64_t>{0});
    EXPECT_EQ(logs[machine - 1]->Count(CRoom::kSignalPlayerAdded), 4u);
  }
  // Each client's user was reported as met to the users already there.
  EXPECT_GT(CTestMain::Get().community.met, 0);

  // A ready flag set on a client reaches every machine through the host.
  mesh.Room(3).GetComm()->SetReady(3, true);
  mesh.Frames(2);
  for (size_t machine = 1; machine <= 4; ++machine) EXPECT_TRUE(mesh.Room(machine).GetPlayer(2)->IsReady());
}

TEST_F(RoomTest, AClientFindingTheRoomFullIsRefusedAndLeaves) {
  CMesh mesh(4, 3);
  CRoomLog refused(mesh.Room(4));
  mesh.Frames(6);
  EXPECT_EQ(mesh.PlayerIds(1), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(mesh.Room(2).GetState(), CRoom::kJoined);
  EXPECT_EQ(mesh.Room(3).GetState(), CRoom::kJoined);
  // No room for its user: the connection fails with code 1 and the room
  // closes.
  EXPECT_EQ(refused.Values(CRoom::kSignalConnectResult), std::vector<uint64_t>{1});
  EXPECT_EQ(mesh.Room(4).GetState(), CRoom::kClosed);
  EXPECT_EQ(refused.Count(CRoom::kSignalLeft), 1u);
  EXPECT_EQ(mesh.Room(4).GetPlayerCount(), 0u);
}

TEST_F(RoomTest, AMatchStartsWhenEveryMachineLoadedAndCarriesGameMessagesInOrder) {
  CMesh mesh(4);
  mesh.Frames(6);
  std::vector<std::unique_ptr<CRoomLog>> logs;
  for (size_t machine = 1; machine <= 4; ++machine) logs.push_back(std::make_unique<CRoomLog>(mesh.Room(machine)));

  ASSERT_TRUE(mesh.Room(1).GetComm()->CreateMatch({9, 8}));
  mesh.Frames(2);
  for (size_t machine = 1; machine <= 4; ++machine) {
    ASSERT_NE(mesh.Room(machine).GetMatch(), nullptr);
    EXPECT_EQ(mesh.Room(machine).GetMatch()->GetId(), 1u);
    EXPECT_EQ(mesh.Room(machine).GetMatch()->GetData(), (std::vector<uint8_t>{9, 8}));
  }
  // All but machine 4 have loaded: nobody starts yet. Messages of the match
  // wait where the match is loaded and are dropped where it is not.
  for (size_t machine = 1; machine <= 3; ++machine) mesh.Room(machine).GetMatch()->SetLoaded();
  mesh.Frames(2);
  for (uint8_t payload = 1; payload <= 3; ++payload) SendGame(mesh.Room(2), CMesh::kMatchChannel, {payload});
  mesh.Frames(2);
  EXPECT_EQ(mesh.Room(1).GetMatch()->GetState(), CMatch::kLoaded);
  EXPECT_TRUE(logs[0]->messages.empty());
  EXPECT_EQ(mesh.Room(1).GetQueuedMessageCount(), 3u);

  mesh.Room(4).GetMatch()->SetLoaded();
  mesh.Frames(3);
  for (size_t machine = 1; machine <= 4; ++machine) {
    EXPECT_EQ(mesh.Room(machine).GetMatch()->GetState(), CMatch::kStarted);
    EXPECT_EQ(logs[machine - 1]->Count(CRoom::kSignalMatchStarted), 1u);
  }
  // Now match messages arrive at once, as ordinary ones always do; each
  // channel keeps its order.
  SendGame(mesh.Room(2), CMesh::kMatchChannel, {4});
  SendGame(mesh.Room(2), CMesh::kGameChannel, {10});
  SendGame(mesh.Room(2), CMesh::kMatchChannel, {5});
  SendGame(mesh.Room(2), CMesh::kGameChannel, {11});
  mesh.Frames(2);
  const std::vector<std::vector<uint8_t>> match{{1}, {2}, {3}, {4}, {5}};
  const std::vector<std::vector<uint8_t>> game{{10}, {11}};
  EXPECT_EQ(logs[0]->Payloads(CMesh::kMatchChannel), match);
  EXPECT_EQ(logs[2]->Payloads(CMesh::kMatchChannel), match);
  EXPECT_EQ(logs[3]->Payloads(CMesh::kMatchChannel), (std::vector<std::vector<uint8_t>>{{4}, {5}}));
  for (size_t machine : {1, 3, 4}) EXPECT_EQ(logs[machine - 1]->Payloads(CMesh::kGameChannel), game);
  for (const CRoomLog::CMessage& message : logs[0]->messages) EXPECT_EQ(message.sender, 2u);

  // The host ends the match; every machine finishes it once.
  mesh.Room(1).GetMatch()->End(false);
  mesh.Frames(4);
  for (size_t machine = 1; machine <= 4; ++machine) {
    SCOPED_TRACE(machine);
    EXPECT_EQ(mesh.Room(machine).GetMatch(), nullptr);
    EXPECT_EQ(logs[machine - 1]->Count(CRoom::kSignalMatchEnded), 1u);
    EXPECT_EQ(logs[machine - 1]->Count(CRoom::kSignalMatchFinished), 1u);
  }
}

TEST_F(RoomTest, APlayerWhoseMachineLeavesIsRemovedEverywhere) {
  CMesh mesh(4);
  mesh.Frames(6);
  CRoomLog host(mesh.Room(1));
  CRoomLog other(mesh.Room(2));
  const CObserver<CPlayer> leaving(mesh.Room(1).GetPlayer(3));

  mesh.Room(4).Leave(0);
  mesh.Frames(4);
  EXPECT_EQ(mesh.Room(4).GetState(), CRoom::kClosed);
  // The host dropped the player.
  EXPECT_EQ(leaving->GetListIndex(), -1);
  EXPECT_EQ(leaving->GetRoom(), nullptr);
  for (size_t machine = 1; machine <= 3; ++machine) {
    EXPECT_EQ(mesh.PlayerIds(machine), (std::vector<uint32_t>{1, 2, 3}));
  }
  EXPECT_EQ(host.Count(CRoom::kSignalPlayerRemoved), 1u);
  EXPECT_EQ(other.Count(CRoom::kSignalPlayerRemoved), 1u);
  EXPECT_FALSE(mesh.Room(1).GetPeerManager()->IsPeerConnected(4));
  const auto& table = static_cast<Network::CRoomCommHost*>(mesh.Room(1).GetComm())->GetPeerTable();
  EXPECT_EQ(table.count(4), 0u);
}

TEST_F(RoomTest, WhenTheHostLeavesAClientTakesOverAndTheRoomCarriesOnUntilClosed) {
  CMesh mesh(4);
  mesh.Frames(6);
  mesh.Room(1).GetComm()->CreateMatch({});
  mesh.Frames(2);
  for (size_t machine = 1; machine <= 4; ++machine) mesh.Room(machine).GetMatch()->SetLoaded();
  mesh.Frames(3);

  mesh.Room(1).Leave(0);
  mesh.Frame();
  ASSERT_EQ(mesh.Room(1).GetState(), CRoom::kClosed);
  mesh.Migrate(1, 2);
  mesh.Frames(5);

  EXPECT_TRUE(mesh.Room(2).IsHost());
  EXPECT_FALSE(static_cast<Network::CRoomCommHost*>(mesh.Room(2).GetComm())->IsMigrationPending());
  for (size_t machine = 2; machine <= 4; ++machine) {
    SCOPED_TRACE(machine);
    CRoom& room = mesh.Room(machine);
    EXPECT_EQ(room.GetState(), CRoom::kJoined);
    EXPECT_EQ(mesh.PlayerIds(machine), (std::vector<uint32_t>{2, 3, 4}));
    EXPECT_EQ(room.GetOwnerPlayerId(), 2u);
    ASSERT_NE(room.GetMatch(), nullptr);
    EXPECT_EQ(room.GetMatch()->GetState(), CMatch::kStarted);
  }
  EXPECT_EQ(static_cast<Network::CRoomCommClient*>(mesh.Room(3).GetComm())->GetState(),
            Network::CRoomCommClient::kConnected);

  // The new host ends the match for all ...
  mesh.Room(2).GetMatch()->End(false);
  mesh.Frames(4);
  for (size_t machine = 2; machine <= 4; ++machine) EXPECT_EQ(mesh.Room(machine).GetMatch(), nullptr);
  // ... and goes on giving ids where the old one stopped.
  CTestMain::Get().profiles.profiles[1]->signedIn = true;
  mesh.Room(3).GetComm()->AddLocalPlayer(*CTestMain::Get().profiles.profiles[1]);
  mesh.Frames(3);
  for (size_t machine = 2; machine <= 4; ++machine) {
    EXPECT_EQ(mesh.PlayerIds(machine), (std::vector<uint32_t>{2, 3, 4, 5}));
  }

  // Everybody leaves: the rooms close and drop their players.
  const CObserver<CPlayer> player(mesh.Room(3).GetPlayer(0));
  std::vector<std::unique_ptr<CRoomLog>> logs;
  for (size_t machine = 2; machine <= 4; ++machine) {
    logs.push_back(std::make_unique<CRoomLog>(mesh.Room(machine)));
    CTestMain::Get().matchmaking.LeaveRoom(mesh.rooms[machine - 1]);
  }
  mesh.Frames(2);
  for (size_t machine = 2; machine <= 4; ++machine) {
    EXPECT_EQ(mesh.Room(machine).GetState(), CRoom::kClosed);
    EXPECT_EQ(logs[machine - 2]->Count(CRoom::kSignalLeft), 1u);
  }
  mesh.rooms.clear();
  EXPECT_EQ(player->GetListIndex(), -1);
}

}  // namespace room_test
