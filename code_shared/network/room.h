#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/signal.h"
#include "code_shared/network/channel_table.h"
#include "code_shared/network/match.h"
#include "code_shared/network/orphanable.h"
#include "code_shared/network/player.h"
#include "code_shared/network/room_packet.h"

namespace Network {

class CMatchmakingRoomInterface;
class CPeerManager;
class CRoomComm;
class CRoomCommHost;
class CRoomCommClient;

// The room as its management endpoints change it.
class CRoomCommInterface {
 public:
  virtual ~CRoomCommInterface() = default;

  // Adds a player, or replaces those with its id, its number, or its peer
  // and local user; an entry equal to a player changes nothing.
  virtual void AddPlayer(const CPlayerEntry& entry) = 0;
  virtual void RemovePlayer(uint32_t playerId, int32_t reason) = 0;
  virtual uint64_t GetHostPeerId() const = 0;
  virtual uint64_t GetLocalPeerId() const = 0;
  virtual void SetPlayerReady(uint32_t playerId, bool ready) = 0;
  virtual void SetRoomData(const std::vector<uint8_t>& data) = 0;
  virtual void SetRoomSettings(const CRoomSettingsRecord& settings) = 0;
  // The host's list of players and owner, on admission.
  virtual void OnJoined(const std::vector<CPlayerEntry>& entries, uint32_t ownerPlayerId) = 0;
  virtual void SetOwnerPlayer(uint32_t playerId) = 0;
  virtual void OnMigrationComplete() = 0;
  virtual void OnConnectionFailed(int32_t code) = 0;
  virtual void CreateMatch(uint32_t matchId, const std::vector<uint8_t>& data) = 0;
  // These act on the current match whatever its id.
  virtual void StartMatch(uint32_t matchId) = 0;
  virtual void EndMatch(uint32_t matchId) = 0;
  virtual void FinishMatch(uint32_t matchId) = 0;
  // Management datagrams on the room's channel.
  virtual void SendToAll(const uint8_t* data, size_t size) = 0;
  virtual void SendToOthers(const uint8_t* data, size_t size) = 0;
  virtual void SendTo(uint64_t peerId, const uint8_t* data, size_t size) = 0;
  virtual uint32_t GetLastPlayerId() const = 0;
  virtual uint8_t GetLastPlayerNumber() const = 0;
  virtual uint32_t GetLastMatchId() const = 0;
  // Marks the entries that may join; true when all may.
  virtual bool CheckAdmission(const std::vector<CPlayerEntry>& entries, std::vector<bool>& admitted) = 0;
};

// The room as its matches report to it.
class CRoomMatchInterface {
 public:
  virtual ~CRoomMatchInterface() = default;
  virtual int32_t QueryMatch(CMatch& match) = 0;
  // 1 when the match is not the current one, else whether the management
  // refused.
  virtual int32_t OnMatchLoaded(CMatch& match) = 0;
  virtual int32_t OnMatchEnding(CMatch& match, bool localOnly) = 0;
};

// A game message: who sent it, to whom, and what (signal 7 of the room).
struct CRoomMessage {
  // Empty where no player has the number given.
  CObserver<CPlayer> sender;
  std::vector<CObserver<CPlayer>> addressed;
  std::vector<uint8_t> payload;
  uint8_t channel = 0;
};

// What the host tells about its room.
struct CRoomInfo {
  uint64_t roomId = 0;
  CProfileRecord localUserRecord{};
  // First slot count, second slot count, free first slots, 0, room flags.
  std::array<uint32_t, 5> counts{};
  CRoomSettingsRecord settings{};

  // 0 and 1 the two slot counts, 2 their sum, others 0.
  uint32_t GetSlotCount(int32_t index) const;
};

// One room as this machine sees it, hosting or joined: players with their
// owner and ready flags, the room data and settings, the current match, the
// two management endpoints of which one is active, and the signals below,
// each emitted with two arguments:
//   0 connect result (room, 0 joined or the failure code)  1 left (room, reason)
//   3 migration complete (room, 0)    4 player added (room, player)
//   5 player removed (room, player)   6 room data changed (room, 0)
//   7 message received (room, CRoomMessage*)
//   8 match created, 9 started, 10 finished, 11 ended (room, match)
//   12 a local player's match ended (match, player)
// Objects travel as their address (SignalObject).
class CRoom : public CBaseOrphanableObject, public CRoomCommInterface, public CRoomMatchInterface {
 public:
  enum EState : int32_t { kCreated = 0, kHosting = 1, kHolding = 2, kJoined = 3, kLeaving = 4, kClosed = 5 };
  enum ESignal : int32_t {
    kSignalConnectResult = 0,
    kSignalLeft = 1,
    kSignalMigrationComplete = 3,
    kSignalPlayerAdded = 4,
    kSignalPlayerRemoved = 5,
    kSignalRoomData = 6,
    kSignalMessage = 7,
    kSignalMatchCreated = 8,
    kSignalMatchStarted = 9,
    kSignalMatchFinished = 10,
    kSignalMatchEnded = 11,
    kSignalLocalPlayerMatchEnded = 12,
    kSignalCount = 13
  };
  // Room flags.
  static constexpr uint32_t kFlagOnline = 1;
  static constexpr uint32_t kFlagReportLocalMatchEnd = 2;
  static constexpr uint32_t kFlagLocalOnlyOnLeave = 4;
  static constexpr uint32_t kFlagJoinableDuringMatch = 8;
  static constexpr uint8_t kNoChannel = 255;
  // Queued game messages may hold this many payload bytes; more make the
  // room leave.
  static constexpr size_t kMaxQueuedPayload = 524288;

  CRoom(bool online, CMatchmakingRoomInterface* matchmaking);
  ~CRoom() override;

  std::array<CBaseSignal, kSignalCount> signals;

  // Drops the players and leaves, once nobody owns the room.
  void OnOrphaned() override;

  virtual void SetSettings(const CRoomSettingsRecord& settings) = 0;
  virtual CRoomSettingsRecord GetSettings() const = 0;
  virtual bool IsHost() const = 0;
  // True once closed; otherwise asks the room to close.
  virtual bool RequestClose() { return true; }
  virtual uint64_t GetRoomId() const = 0;
  // The concrete room's part of the per-frame update.
  virtual void Update(float seconds) = 0;
  virtual std::unique_ptr<CPeerManager> CreatePeerManager(const CChannelTable& channels) = 0;
  virtual int32_t OnPlayerAdded(CPlayer& player) = 0;
  virtual int32_t OnPlayerRemoved(CPlayer& player) = 0;
  // Starts leaving; the room closes in a later update.
  virtual void Leave(int32_t reason) = 0;
  virtual void OnMatchEnded(CMatch& match) = 0;
  virtual bool HoldsMatchEnd() const = 0;
  virtual int16_t GetPeerValue(uint64_t peerId) const = 0;
  virtual CProfileRecord GetLocalUserRecord() const = 0;

  void AddPlayer(const CPlayerEntry& entry) override;
  void RemovePlayer(uint32_t playerId, int32_t reason) override;
  void SetPlayerReady(uint32_t playerId, bool ready) override;
  void SetRoomData(const std::vector<uint8_t>& data) override;
  void OnJoined(const std::vector<CPlayerEntry>& entries, uint32_t ownerPlayerId) override;
  void SetOwnerPlayer(uint32_t playerId) override;
  void OnMigrationComplete() override;
  void OnConnectionFailed(int32_t code) override;
  void CreateMatch(uint32_t matchId, const std::vector<uint8_t>& data) override;
  void StartMatch(uint32_t matchId) override;
  void EndMatch(uint32_t matchId) override;
  void FinishMatch(uint32_t matchId) override;
  void SendToAll(const uint8_t* data, size_t size) override;
  void SendToOthers(const uint8_t* data, size_t size) override;
  void SendTo(uint64_t peerId, const uint8_t* data, size_t size) override;
  uint32_t GetLastPlayerId() const override { return m_lastPlayerId; }
  uint8_t GetLastPlayerNumber() const override { return m_lastPlayerNumber; }
  uint32_t GetLastMatchId() const override { return m_lastMatchId; }
  bool CheckAdmission(const std::vector<CPlayerEntry>& entries, std::vector<bool>& admitted) override;

  int32_t QueryMatch(CMatch& match) override;
  int32_t OnMatchLoaded(CMatch& match) override;
  int32_t OnMatchEnding(CMatch& match, bool localOnly) override;

  // An owning handle to the current match, or an empty one.
  void GetCurrentMatch(COwner<CMatch>& match) const { match = m_match; }
  CMatch* GetMatch() const { return m_match.Get(); }
  // Starts the management with the two slot counts, or reports `error`.
  void StartComms(int32_t error, uint32_t firstSlotCount, uint32_t secondSlotCount);
  // Activates the host endpoint when this machine hosts, else the client's.
  void SelectEndpoint();
  void BeginLeave();
  CPlayer* FindPlayerByNumber(uint8_t number) const;
  CPlayer* FindPlayerById(uint32_t playerId) const;
  CRoomInfo GetInfo() const;
  // The receive handler on the peer manager's packet signal.
  void OnDatagram(void* manager, uint64_t packet);
  // The per-frame update, called by the matchmaking.
  void UpdateRoom(float seconds);

  int32_t GetState() const { return m_state; }
  uint32_t GetFlags() const { return m_flags; }
  size_t GetPlayerCount() const { return m_players.size(); }
  CPlayer* GetPlayer(size_t index) const { return index < m_players.size() ? m_players[index].Get() : nullptr; }
  uint32_t GetOwnerPlayerId() const { return m_ownerPlayerId; }
  const std::vector<uint8_t>& GetRoomData() const { return m_roomData; }
  uint8_t GetChannel() const { return m_channel; }
  const CChannelTable& GetChannels() const { return m_channels; }
  uint32_t GetSlotCount(int32_t index) const { return index == 0 ? m_firstSlotCount : m_secondSlotCount; }
  const std::vector<int32_t>& GetLocalUsers() const { return m_localUsers; }
  // The active management endpoint, or null.
  CRoomComm* GetComm() const { return m_comm; }
  CPeerManager* GetPeerManager() const { return m_peers.get(); }
  size_t GetQueuedMessageCount() const { return m_queue.size(); }
  // The matchmaking that made the room is going away.
  void ForgetMatchmaking() { m_matchmaking = nullptr; }

 protected:
  // Keeps the room alive while one of its operations runs, whatever its
  // listeners release meanwhile. Not while the room is being destroyed.
  class CHold {
   public:
    explicit CHold(CRoom& room) : m_room(room.m_destroying ? nullptr : &room) {
      if (m_room != nullptr) m_room->AddObserver();
    }
    ~CHold() {
      if (m_room != nullptr) m_room->ReleaseObserver();
    }
    CHold(const CHold&) = delete;
    CHold& operator=(const CHold&) = delete;

   private:
    CRoom* m_room;
  };

  void SetState(int32_t state) { m_state = state; }
  void AddFlags(uint32_t flags) { m_flags |= flags; }
  void SetLocalUsers(std::vector<int32_t> users) { m_localUsers = std::move(users); }
  void Disconnect(int32_t reason);
  void Close(int32_t reason);
  CMatchmakingRoomInterface* GetMatchmaking() const { return m_matchmaking; }

  bool m_destroying = false;

 private:
  COwner<CPlayer> MakePlayer(const CPlayerEntry& entry);
  // Takes a player out of the list, renumbers the rest, then releases it.
  void ErasePlayer(CPlayer* player);
  void DropPlayers();
  void ReportToCommunity(const CPlayer& player);
  void DeleteEndpoints();
  void Deliver(CRoomMessage& message);
  void DropMatchMessages(bool all);
  bool IsMatchChannel(uint8_t channel) const;
  void SendToPeers(const std::vector<uint64_t>& ids, const uint8_t* data, size_t size);

  uint32_t m_flags = 0;
  CMatchmakingRoomInterface* m_matchmaking;
  std::vector<uint8_t> m_roomData;
  std::vector<COwner<CPlayer>> m_players;
  std::vector<int32_t> m_localUsers;
  uint32_t m_ownerPlayerId = UINT32_MAX;
  std::unique_ptr<CPeerManager> m_peers;
  CChannelTable m_channels;
  std::unique_ptr<CRoomCommHost> m_host;
  std::unique_ptr<CRoomCommClient> m_client;
  CRoomComm* m_comm = nullptr;
  COwner<CMatch> m_match;
  uint8_t m_channel = kNoChannel;
  bool m_migrationPending = false;
  bool m_joinedReported = false;
  int32_t m_generation = 0;
  int32_t m_state = kCreated;
  CRoomMessage m_receiving;
  std::vector<CRoomMessage> m_queue;
  uint32_t m_lastPlayerId = 0;
  uint8_t m_lastPlayerNumber = 254;
  uint32_t m_lastMatchId = 0;
  uint32_t m_firstSlotCount = 0;
  uint32_t m_secondSlotCount = 0;
};

}  // namespace Network
