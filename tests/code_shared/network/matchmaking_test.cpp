/*
 * Checks how matchmaking hosts, joins and releases rooms, and how a request works through its
 * candidates. The fixture installs a test main object before each test and removes it afterwards;
 * the tests reach the manager and the primary profile through that object. Time passes only
 * through explicit updates, so an expected state depends on the updates made before it. A request
 * reports its outcome through a signal, which CResultLog records.
 */
#include "code_shared/network/matchmaking.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/code_shared/network/room_fixture.h"

namespace matchmaking_test {

using namespace RoomFixture;
using Network::CMatchmaking;
using Network::CMatchmakingRequest;
using Network::CRoomDescription;
using Network::CRoomSettings;

class MatchmakingTest : public testing::Test {
 protected:
  void SetUp() override { CTestMain::Install(); }
  void TearDown() override { CTestMain::Uninstall(); }
  Network::CMatchmakingWin32& Matchmaking() { return CTestMain::Get().matchmaking; }
  Network::CProfile* Primary() { return CTestMain::Get().profiles.GetPrimaryProfile(); }
  // The flags keep their default here, so a test that needs an online room has to add the flag
  // itself.
  CRoomSettings Local() {
    CRoomSettings settings;
    settings.firstSlotCount = 2;
    settings.value = 77;
    return settings;
  }
};

TEST_F(MatchmakingTest, OnlyLocalRoomsOfSignedInUsersAreHosted) {
  COwner<CRoom> room;
  CTestMain::Get().profiles.profiles[0]->signedIn = false;
  EXPECT_EQ(Matchmaking().Create(Primary(), Local(), room), CMatchmaking::kRefused);
  // Signed in again, so that the answers below come from the online flag or the kind of call and
  // not from the user.
  CTestMain::Get().profiles.profiles[0]->signedIn = true;
  CRoomSettings online = Local();
  online.flags = CRoomSettings::kFlagOnline;
  EXPECT_EQ(Matchmaking().Create(Primary(), online, room), CMatchmaking::kNotOffered);
  EXPECT_EQ(Matchmaking().FindRooms(Primary(), Local(), room), CMatchmaking::kNotOffered);
  EXPECT_EQ(Matchmaking().JoinRoomByInvite(Primary(), 1, room), CMatchmaking::kNotOffered);
  EXPECT_FALSE(room);
  EXPECT_EQ(Matchmaking().GetRoomCount(), 0u);

  ASSERT_EQ(Matchmaking().Create(Primary(), Local(), room), CMatchmaking::kDone);
  EXPECT_EQ(room->GetState(), CRoom::kHosting);
  EXPECT_TRUE(room->IsHost());
  EXPECT_EQ(room->GetSettings()[0], 77u);
  EXPECT_EQ(room->GetLocalUsers(), std::vector<int32_t>{0});
  // Its own user joins it in the first update.
  Network::CMain::GetInstance()->Update(0.1f);
  EXPECT_EQ(room->GetState(), CRoom::kJoined);
  ASSERT_EQ(room->GetPlayerCount(), 1u);
  EXPECT_TRUE(room->GetPlayer(0)->IsOwner());
  EXPECT_EQ(room->GetPlayer(0)->GetProfile(), Primary());
}

TEST_F(MatchmakingTest, OneActiveRoomAtATimeNumberedInTurnAndReleasedOnceClosedAndLetGo) {
  COwner<CRoom> first, second;
  ASSERT_EQ(Matchmaking().Create(Primary(), Local(), first), CMatchmaking::kDone);
  EXPECT_EQ(Matchmaking().Create(Primary(), Local(), second), CMatchmaking::kBusy);
  // The description names a room that is open here, yet the answer is kBusy and not kRefused: the
  // check for an active room comes first.
  EXPECT_EQ(Matchmaking().Join(Primary(), {first->GetRoomId(), 2, 0}, second), CMatchmaking::kBusy);

  // Leaving frees the active place at once, although the room is only kLeaving and still needs
  // updates to close.
  Matchmaking().LeaveRoom(first);
  EXPECT_EQ(first->GetState(), CRoom::kLeaving);
  ASSERT_EQ(Matchmaking().Create(Primary(), Local(), second), CMatchmaking::kDone);
  EXPECT_EQ(second->GetRoomId(), first->GetRoomId() + 1);
  // A room that offers no slot, or that is open here, is not joined.
  COwner<CRoom> joined;
  // Without this the joins below would all answer kBusy.
  Matchmaking().LeaveRoom(second);
  EXPECT_EQ(Matchmaking().Join(Primary(), {5, 0, 0}, joined), CMatchmaking::kRefused);
  EXPECT_EQ(Matchmaking().Join(Primary(), {second->GetRoomId(), 2, 0}, joined), CMatchmaking::kRefused);
  // Room 99 offers slots and is not open here, so it passes both refusals and gets the answer for
  // a room elsewhere.
  EXPECT_EQ(Matchmaking().Join(Primary(), {99, 2, 0}, joined), CMatchmaking::kNotOffered);

  first.Reset();
  second.Reset();
  // Dropping the last handles is not enough: the manager keeps a room until it has also closed.
  EXPECT_EQ(Matchmaking().GetRoomCount(), 2u);
  Matchmaking().Update(0.1f);  // they start
  Matchmaking().Update(0.1f);  // and close
  EXPECT_EQ(Matchmaking().GetRoomCount(), 2u);
  Matchmaking().Update(0.1f);  // closed and orphaned: they go
  EXPECT_EQ(Matchmaking().GetRoomCount(), 0u);
  EXPECT_EQ(Matchmaking().GetClosingRoomCount(), 0u);
}

// Receives results as a signal listener; self is the log that was given to Connect. It notes only
// whether a room came along and keeps no handle, so it does not prolong the life of a room.
struct CResultLog {
  static void OnResult(void* self, void*, uint64_t value) {
    const auto& result = *Network::SignalObject<CMatchmakingRequest::CResult>(value);
    static_cast<CResultLog*>(self)->codes.push_back(result.code);
    static_cast<CResultLog*>(self)->withRoom.push_back(static_cast<bool>(result.room));
  }
  std::vector<int32_t> codes;
  std::vector<bool> withRoom;
};

TEST_F(MatchmakingTest, ARequestTriesItsCandidatesThenHostsARoomOfItsOwn) {
  // The last candidate offers no slot and is refused; the next cannot be
  // joined from here, which ends the request.
  COwner<CMatchmakingRequest> request;
  Matchmaking().StartRequest(Primary(), Local(), {CRoomDescription{42, 2, 0}, CRoomDescription{43, 0, 0}}, request);
  CResultLog log;
  // Connecting after the start is early enough, because the result is sent from a later update.
  request->resultSignal.Connect(&log, &CResultLog::OnResult);
  Matchmaking().Update(0.1f);
  EXPECT_EQ(request->GetState(), CMatchmakingRequest::kWaiting);
  Matchmaking().Update(0.15f);
  EXPECT_EQ(request->GetState(), CMatchmakingRequest::kFinished);
  // One entry for two candidates: the refusal of room 43 is not reported by itself, only the end
  // of the request.
  EXPECT_EQ(log.codes, std::vector<int32_t>{CMatchmaking::kNotOffered});
  EXPECT_EQ(log.withRoom, std::vector<bool>{false});

  // Without candidates it hosts.
  COwner<CMatchmakingRequest> hosting;
  Matchmaking().StartRequest(Primary(), Local(), {}, hosting);
  Matchmaking().Update(0.3f);
  EXPECT_EQ(hosting->GetState(), CMatchmakingRequest::kHosting);
  ASSERT_NE(hosting->GetRoom(), nullptr);
  EXPECT_EQ(hosting->GetRoom()->GetState(), CRoom::kHosting);

  // Finished requests nobody holds are let go.
  request.Reset();
  Matchmaking().Update(0.1f);
  // Two requests were started. The one still held stays, so the count goes from 2 to 1.
  EXPECT_EQ(Matchmaking().GetRequestCount(), 1u);
}

}  // namespace matchmaking_test
