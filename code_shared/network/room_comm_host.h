#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "code_shared/network/room_comm.h"

namespace Network {

// The management endpoint of the machine that hosts a room: it admits
// users as players with ids and numbers of its giving, announces players,
// readiness and matches, steers the start and end of a match by every
// peer's reports, removes the players of peers that leave, and after a host
// migration waits until every peer has introduced itself again.
class CRoomCommHost : public CRoomComm {
 public:
  // What the host knows of one peer, the local one included.
  struct CPeerRecord {
    bool admitted = false;
    uint64_t peerId = 0;
    // The match the peer last reported, 0 for none.
    uint32_t matchId = 0;
    std::vector<uint8_t> matchData;
    // 0 none or created, 1 loaded, 2 started, 3 told to end, 4 ended.
    int32_t matchState = 0;
    // The players taking part in the peer's match.
    std::set<uint32_t> matchPlayers;
  };
  // Removal reasons of the host.
  static constexpr uint8_t kReasonPeerLeft = 1;
  static constexpr uint8_t kReasonNotInMatch = 2;

  CRoomCommHost(CRoomCommInterface& room, CPeerManager& peers, CRoom& roomObject)
      : CRoomComm(room, peers, roomObject) {}
  ~CRoomCommHost() override { Deactivate(); }

  void OnPeerDisconnected(uint64_t peerId) override;
  void OnPeerConnected(uint64_t peerId) override;
  void HandlePacket(uint64_t sender, const RoomPacket::CAny& packet) override;
  void OnHostChanged(uint64_t peerId, uint64_t newHostPeerId) override;
  void Update(float seconds) override;
  void Start(int32_t generation) override;
  void Stop() override {}
  void SendRoomData() override;
  bool AddLocalPlayer(CProfile& profile) override;
  bool RemovePlayer(uint32_t playerId, uint8_t reason) override;
  bool SetReady(uint32_t playerId, bool ready) override;
  bool CreateMatch(const std::vector<uint8_t>& data) override;
  bool MatchLoaded(uint32_t matchId) override;
  bool EndMatch(uint32_t matchId, bool localOnly) override;
  bool MatchEnded(uint32_t /*matchId*/) override {
    m_localMatchEnded = true;
    return true;
  }
  void Leave() override { m_leaving = true; }
  bool CloseJoining() override {
    m_joiningClosed = true;
    return true;
  }
  bool OpenJoining() override {
    m_joiningClosed = false;
    return true;
  }

  // Admits one user of `peerId` on its own; the player id is used up
  // whatever the answer.
  bool AddPlayer(uint64_t peerId, uint8_t localUserIndex, const CProfileRecord& record, const std::u16string& name);
  // The next free player number after the last one given, never 0 nor one
  // of `reserved`.
  std::optional<uint8_t> AllocatePlayerNumber(const std::set<uint8_t>& reserved = {});
  void AdoptMatch(const CPeerRecord& record);

  const std::map<uint64_t, CPeerRecord>& GetPeerTable() const { return m_peerTable; }
  uint32_t GetNextPlayerId() const { return m_nextPlayerId; }
  uint32_t GetNextMatchId() const { return m_nextMatchId; }
  bool IsMigrationPending() const { return m_migrationPending; }

 private:
  bool IsOnline() const;
  bool IsLocalPeer(uint64_t peerId) const;
  CPeerRecord& LocalRecord();
  void HandleInitialConnection(uint64_t sender, CPeerRecord& record,
                               const RoomPacket::Client::CInitialConnection& request);
  void HandleAdmitted(uint64_t sender, CPeerRecord& record, const RoomPacket::CAny& packet);
  void FillPlayers();
  CPlayerEntry MakeEntry(uint64_t peerId, uint8_t localUserIndex, const CProfileRecord& record,
                         const std::u16string& name);
  void SteerMatch();
  void AdoptMigratedMatch();

  std::map<uint64_t, CPeerRecord> m_peerTable;
  uint32_t m_nextPlayerId = 1;
  uint8_t m_lastPlayerNumber = 1;
  uint32_t m_nextMatchId = 1;
  bool m_pendingFill = false;
  bool m_migrationPending = false;
  // Set when this machine became the host; the match a peer still runs may
  // be adopted once, right after the migration completes.
  bool m_migrated = false;
  bool m_adoptionOpen = false;
  bool m_localMatchEnded = false;
  bool m_leaving = false;
  bool m_joiningClosed = false;
  int32_t m_generation = 0;
};

}  // namespace Network
