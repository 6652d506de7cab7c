// One room's players, matches and messages, driven through the operations
// its management endpoints call.
#include <gtest/gtest.h>

#include <vector>

#include "tests/code_shared/network/room_fixture.h"
#include "tests/code_shared/network/room_log.h"

namespace room_state_test {

using namespace RoomFixture;
using Network::CMatch;
using Network::CPlayerEntry;

class RoomStateTest : public testing::Test {
 protected:
  void SetUp() override { CTestMain::Install(); }
  void TearDown() override { CTestMain::Uninstall(); }
  static CPlayerEntry Entry(uint32_t id, uint8_t number, uint64_t peer, uint8_t localUser = 0) {
    CPlayerEntry entry;
    entry.info = {id, number, peer, localUser, 0, {}};
    return entry;
  }
  static std::vector<int32_t> Signals(const CRoomLog& log) {
    std::vector<int32_t> signals;
    for (const CRoomLog::CEntry& entry : log.entries) signals.push_back(entry.signal);
    return signals;
  }
};

TEST_F(RoomStateTest, PlayersAreAddedReplacedAndRemovedAsTheirRecordsSay) {
  CMesh mesh(2);
  mesh.Frame();
  CRoom& room = mesh.Room(1);
  // Every room starts from the same table and takes its lowest free channel.
  EXPECT_EQ(room.GetChannel(), 0u);
  EXPECT_EQ(mesh.Room(2).GetChannel(), 0u);
  ASSERT_EQ(room.GetPlayerCount(), 1u);
  CRoomLog log(room);

  room.AddPlayer(Entry(20, 30, 9));
  room.AddPlayer(Entry(20, 30, 9));   // the same record: nothing changes
  room.AddPlayer(Entry(21, 30, 10));  // the same number: replaces
  EXPECT_EQ(Signals(log),
            (std::vector<int32_t>{CRoom::kSignalPlayerAdded, CRoom::kSignalPlayerRemoved, CRoom::kSignalPlayerAdded}));
  EXPECT_EQ(mesh.PlayerIds(1), (std::vector<uint32_t>{1, 21}));
  EXPECT_EQ(room.GetLastPlayerId(), 21u);
  EXPECT_EQ(room.GetPlayer(1)->GetProfile(), nullptr);
  EXPECT_FALSE(room.GetPlayer(1)->IsLocal());

  // A second user of this machine holds its own profile.
  room.AddPlayer(Entry(22, 31, 1, 2));
  EXPECT_TRUE(room.GetPlayer(2)->IsLocal());
  EXPECT_EQ(room.GetPlayer(2)->GetProfile(), CTestMain::Get().profiles.profiles[2]);

  // Joined again: reported once, and only listed players stay.
  room.OnJoined({room.GetPlayer(0)->GetEntry(), room.GetPlayer(2)->GetEntry()}, 1);
  EXPECT_EQ(log.Count(CRoom::kSignalConnectResult), 0u);
  EXPECT_EQ(mesh.PlayerIds(1), (std::vector<uint32_t>{1, 22}));
  room.AddPlayer(Entry(23, 32, 9));

  // The machine's last user leaving makes the room leave, whoever remains.
  room.RemovePlayer(1, 5);
  EXPECT_EQ(room.GetState(), CRoom::kJoined);
  room.RemovePlayer(22, 5);
  EXPECT_EQ(room.GetState(), CRoom::kLeaving);
  EXPECT_EQ(mesh.PlayerIds(1), std::vector<uint32_t>{23});
}

TEST_F(RoomStateTest, AJoinedListWithoutTheOwnerMakesTheRoomLeave) {
  CMesh mesh(1);
  mesh.Frame();
  CRoom& room = mesh.Room(1);
  room.OnJoined({Entry(5, 6, 9)}, 77);
  EXPECT_EQ(room.GetState(), CRoom::kLeaving);
}

TEST_F(RoomStateTest, GameMessagesWaitForTheirMatchOrComeAtOnce) {
  CMesh mesh(1);
  mesh.Frame();
  CRoom& room = mesh.Room(1);
  CRoomLog log(room);
  const uint8_t self = room.GetPlayer(0)->GetNumber();
  auto send = [&](uint8_t channel, uint8_t payload) { Inject(room, 1, channel, GameDatagram(self, {}, {payload})); };

  send(room.GetChannel(), 1);     // management, not a message
  send(CMesh::kMatchChannel, 2);  // no match: dropped
  send(CMesh::kGameChannel, 3);
  room.CreateMatch(4, {});
  send(CMesh::kMatchChannel, 4);  // created: dropped
  room.GetMatch()->SetLoaded();
  send(CMesh::kMatchChannel, 5);  // loaded: waits
  EXPECT_EQ(room.GetQueuedMessageCount(), 1u);
  EXPECT_TRUE(log.messages.size() == 1);
  // Alone in its room, the host starts the match at once; the message
  // follows.
  room.UpdateRoom(CMesh::kFrame);
  EXPECT_EQ(room.GetMatch()->GetState(), CMatch::kStarted);
  room.EndMatch(4);
  room.EndMatch(4);               // already ending: nothing more
  send(CMesh::kMatchChannel, 6);  // ending: at once
  EXPECT_EQ(log.Payloads(CMesh::kMatchChannel), (std::vector<std::vector<uint8_t>>{{5}, {6}}));
  EXPECT_EQ(log.Payloads(CMesh::kGameChannel), (std::vector<std::vector<uint8_t>>{{3}}));
  EXPECT_EQ(log.Count(CRoom::kSignalMatchEnded), 1u);
  EXPECT_EQ(room.GetLastMatchId(), 4u);
}

}  // namespace room_state_test
