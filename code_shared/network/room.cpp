/*
 * Keeps a room's players, current match and management endpoints in step and announces changes
 * through the room's signals. The active endpoint, host or client, calls in to add players, move
 * the match along or report a failure, while matches call back with requests that are passed on to
 * that endpoint. There is no endpoint until StartComms has succeeded; SelectEndpoint then picks
 * one of the two. Operations that emit signals take a CHold first, because a listener may release
 * the room while they run. Close finishes the match and reports the leave before it tears down the
 * endpoints and the peer manager.
 */
#include "code_shared/network/room.h"

#include <algorithm>

#include "code_shared/network/community_manager_win32.h"
#include "code_shared/network/main.h"
#include "code_shared/network/matchmaking.h"
#include "code_shared/network/peer_manager.h"
#include "code_shared/network/room_comm_client.h"
#include "code_shared/network/room_comm_host.h"
#include "code_shared/network/signal_values.h"

namespace Network {

namespace {

constexpr uint8_t kRoomChannelFlags = 3;
constexpr CBaseSignal::Handler kDatagramHandler = &CBaseSignal::Member<CRoom, &CRoom::OnDatagram>;

}  // namespace

// Index 2 is computed, not read: counts[2] holds the free slots, so counts of {6, 2, 1} give 8
// here, not 1.
uint32_t CRoomInfo::GetSlotCount(int32_t index) const {
  if (index == 0 || index == 1) return counts[index];
  if (index == 2) return counts[0] + counts[1];
  return 0;
}

CRoom::CRoom(bool online, CMatchmakingRoomInterface* matchmaking) : m_matchmaking(matchmaking) {
  if (online) m_flags |= kFlagOnline;
  if (CMain* main = CMain::GetInstance()) m_channels = main->GetChannels();
  // The lowest free channel carries the room's management.
  for (uint32_t channel = 0; channel < kNoChannel; ++channel) {
    // With channels 0 and 1 taken, the room gets 2. If 0 to 254 are all taken, m_channel keeps
    // kNoChannel.
    if (m_channels.Find(static_cast<uint8_t>(channel))) continue;
    m_channels.Set(static_cast<uint8_t>(channel), kRoomChannelFlags);
    m_channel = static_cast<uint8_t>(channel);
    break;
  }
}

CRoom::~CRoom() {
  // Set before anything else, so that a CHold taken by code called from here on leaves the
  // reference counts alone.
  m_destroying = true;
  DeleteEndpoints();
  if (m_peers) m_peers->packetSignal.Disconnect(this, kDatagramHandler);
  m_peers.reset();
  m_match.Reset();
  m_players.clear();
}

void CRoom::OnOrphaned() {
  const CHold hold(*this);
  DropPlayers();
  Leave(6);
}

// The list is swapped out first, so code that runs as a player is released finds an empty
// m_players and not a half-cleared one.
void CRoom::DropPlayers() {
  std::vector<COwner<CPlayer>> players;
  players.swap(m_players);
  players.clear();
}

// Ownership is decided here from m_ownerPlayerId, which is why OnJoined sets the owner before it
// makes any player.
COwner<CPlayer> CRoom::MakePlayer(const CPlayerEntry& entry) {
  const bool local = entry.info.peerId == GetLocalPeerId();
  const bool owner = entry.info.playerId == m_ownerPlayerId;
  COwner<CPlayer> player(new CPlayerImpl(*this, entry, local, owner));
  player->SetName(entry.name);
  return player;
}

// A player's list index equals its position: erasing index 1 of four turns 2 and 3 into 1 and 2. A
// player no longer in the list is ignored, as a listener may have removed it already.
void CRoom::ErasePlayer(CPlayer* player) {
  auto found = std::find_if(m_players.begin(), m_players.end(),
                            [player](const COwner<CPlayer>& held) { return held.Get() == player; });
  if (found == m_players.end()) return;
  const size_t index = static_cast<size_t>(found - m_players.begin());
  COwner<CPlayer> taken = std::move(*found);
  m_players.erase(found);
  for (size_t i = index; i < m_players.size(); ++i) m_players[i]->SetListIndex(static_cast<int32_t>(i));
}

// Each local player with profile flag 0 reports the meeting for itself, so two such users and one
// remote player make two calls.
void CRoom::ReportToCommunity(const CPlayer& player) {
  if (player.IsLocal() || player.GetProfileFlag() != 0) return;
  CMain* main = CMain::GetInstance();
  CCommunityManager* community = main != nullptr ? main->GetCommunityManager() : nullptr;
  if (community == nullptr) return;
  for (const COwner<CPlayer>& local : m_players) {
    if (local->IsLocal() && local->GetProfileFlag() == 0) {
      community->OnPlayerMet(local->GetProfile(), player.GetInfo().profileRecord);
    }
  }
}

// One entry can displace several players, say one by its id and another by its number, so the
// search goes on after a removal.
void CRoom::AddPlayer(const CPlayerEntry& entry) {
  const CHold hold(*this);
  for (size_t i = 0; i < m_players.size();) {
    CPlayer* player = m_players[i].Get();
    const CPlayerInfo& info = player->GetInfo();
    const bool matches = info.playerId == entry.info.playerId || info.playerNumber == entry.info.playerNumber ||
                         (info.peerId == entry.info.peerId && info.localUserIndex == entry.info.localUserIndex);
    if (!matches) {
      ++i;
      continue;
    }
    if (info == entry.info) return;
    // Keeps a reference to the player through the signal and the erase, even if a listener takes
    // it out of the list.
    const CObserver<CPlayer> held(player);
    signals[kSignalPlayerRemoved].Emit(this, SignalValue(player));
    OnPlayerRemoved(*player);
    // The index stays put afterwards, because the erase has moved the next player into this place.
    ErasePlayer(player);
  }
  // The last id only grows, while the last number follows the newest entry: after id 9 and number
  // 3, an entry with id 7 and number 5 leaves 9 and 5.
  m_lastPlayerId = std::max(m_lastPlayerId, entry.info.playerId);
  m_lastPlayerNumber = entry.info.playerNumber;
  COwner<CPlayer> player = MakePlayer(entry);
  m_players.push_back(player);
  player->SetListIndex(static_cast<int32_t>(m_players.size() - 1));
  ReportToCommunity(*player);
  OnPlayerAdded(*player);
  signals[kSignalPlayerAdded].Emit(this, SignalValue(player.Get()));
}

// Removing the last local player also leaves the room; with two local users, the first removal
// keeps it open and the second calls Leave. An unknown id or a remote player never does.
void CRoom::RemovePlayer(uint32_t playerId, int32_t reason) {
  const CHold hold(*this);
  bool wasLocal = false;
  if (CPlayer* player = FindPlayerById(playerId)) {
    const CObserver<CPlayer> held(player);
    wasLocal = player->IsLocal();
    const COwner<CMatch> match = m_match;
    // Sent while the player is still in the list, and only for a match that has started.
    if (wasLocal && match && match->GetState() == CMatch::kStarted && (m_flags & kFlagReportLocalMatchEnd) != 0) {
      signals[kSignalLocalPlayerMatchEnded].Emit(match.Get(), SignalValue(player));
    }
    OnPlayerRemoved(*player);
    signals[kSignalPlayerRemoved].Emit(this, SignalValue(player));
    ErasePlayer(player);
  }
  for (const COwner<CPlayer>& player : m_players) {
    if (player->IsLocal()) return;
  }
  if (wasLocal) Leave(reason);
}

void CRoom::SetPlayerReady(uint32_t playerId, bool ready) {
  if (CPlayer* player = FindPlayerById(playerId)) player->SetReady(ready);
}

void CRoom::SetRoomData(const std::vector<uint8_t>& data) {
  const CHold hold(*this);
  m_roomData = data;
  signals[kSignalRoomData].Emit(this, 0);
}

// The id is stored even if no current player has it, so that a player made later still gets the
// owner flag.
void CRoom::SetOwnerPlayer(uint32_t playerId) {
  m_ownerPlayerId = playerId;
  for (const COwner<CPlayer>& player : m_players) player->SetOwner(player->GetId() == playerId);
}

// Brings the local list in line with the host's. With A and B here and B and C in the entries, A
// is removed, B only takes the given name and C is added. Listeners hear the removals first, then
// the connect result, then the additions.
void CRoom::OnJoined(const std::vector<CPlayerEntry>& entries, uint32_t ownerPlayerId) {
  const CHold hold(*this);
  SetOwnerPlayer(ownerPlayerId);
  // An empty list skips this test, since there is nobody yet to compare with the host's owner.
  if (!m_players.empty() &&
      std::none_of(m_players.begin(), m_players.end(), [](const COwner<CPlayer>& p) { return p->IsOwner(); })) {
    Leave(1);
    return;
  }
  std::vector<COwner<CPlayer>> apart;
  for (const CPlayerEntry& entry : entries) {
    auto same = std::find_if(m_players.begin(), m_players.end(),
                             [&entry](const COwner<CPlayer>& p) { return p->GetInfo() == entry.info; });
    if (same != m_players.end()) {
      (*same)->SetName(entry.name);
      continue;
    }
    apart.push_back(MakePlayer(entry));
    m_lastPlayerId = std::max(m_lastPlayerId, entry.info.playerId);
    m_lastPlayerNumber = entry.info.playerNumber;
  }
  // Collected first, because ErasePlayer changes the list this loop walks.
  std::vector<CPlayer*> gone;
  for (const COwner<CPlayer>& player : m_players) {
    if (std::none_of(entries.begin(), entries.end(),
                     [&player](const CPlayerEntry& entry) { return entry.info == player->GetInfo(); })) {
      gone.push_back(player.Get());
    }
  }
  for (CPlayer* player : gone) {
    const CObserver<CPlayer> held(player);
    signals[kSignalPlayerRemoved].Emit(this, SignalValue(player));
    ErasePlayer(player);
  }
  m_state = kJoined;
  // A further list after the first updates the players without reporting the connect result again.
  if (!m_joinedReported) {
    m_joinedReported = true;
    if (m_matchmaking != nullptr) m_matchmaking->OnRoomResult(*this, 0);
    signals[kSignalConnectResult].Emit(this, 0);
  }
  for (COwner<CPlayer>& player : apart) {
    ReportToCommunity(*player);
    m_players.push_back(player);
    player->SetListIndex(static_cast<int32_t>(m_players.size() - 1));
    signals[kSignalPlayerAdded].Emit(this, SignalValue(player.Get()));
  }
}

void CRoom::OnMigrationComplete() {
  if (!m_migrationPending) return;
  // Cleared before the signal, so a listener that calls back in here does not emit it twice.
  m_migrationPending = false;
  const CHold hold(*this);
  signals[kSignalMigrationComplete].Emit(this, 0);
}

void CRoom::OnConnectionFailed(int32_t code) {
  const CHold hold(*this);
  // Only a hosting or holding room reports the failure as a connect result, and as 1 whatever the
  // code; the code itself goes to Leave.
  if (m_state == kHosting || m_state == kHolding) {
    if (m_matchmaking != nullptr) m_matchmaking->OnRoomResult(*this, 1);
    signals[kSignalConnectResult].Emit(this, 1);
  }
  Leave(code);
}

// Free slots go to the entries in order: with 6 first slots, 4 players and 3 entries, the first
// two are admitted and the result is false.
bool CRoom::CheckAdmission(const std::vector<CPlayerEntry>& entries, std::vector<bool>& admitted) {
  admitted.resize(entries.size(), false);
  if (m_match && (m_flags & kFlagJoinableDuringMatch) == 0) return false;
  // A room may hold more players than its first slot count (the host fills
  // in its own local users up to both counts): then no slot is free.
  const int64_t free =
      std::max<int64_t>(0, static_cast<int64_t>(m_firstSlotCount) - static_cast<int64_t>(m_players.size()));
  for (size_t i = 0; i < entries.size(); ++i) admitted[i] = static_cast<int64_t>(i) < free;
  return free >= static_cast<int64_t>(entries.size());
}

void CRoom::CreateMatch(uint32_t matchId, const std::vector<uint8_t>& data) {
  const CHold hold(*this);
  m_lastMatchId = std::max(m_lastMatchId, matchId);
  m_match = COwner<CMatch>(new CMatchImpl(*this, matchId, *this, data));
  // This second handle keeps the match alive while listeners run, even if one of them makes the
  // room drop it.
  const COwner<CMatch> match = m_match;
  signals[kSignalMatchCreated].Emit(this, SignalValue(match.Get()));
}

void CRoom::StartMatch(uint32_t /*matchId*/) {
  const COwner<CMatch> match = m_match;
  if (!match) return;
  const CHold hold(*this);
  match->SetStarted();
  signals[kSignalMatchStarted].Emit(this, SignalValue(match.Get()));
}

void CRoom::EndMatch(uint32_t /*matchId*/) {
  const COwner<CMatch> match = m_match;
  // A match already ending is left alone, so its end is signalled once.
  if (!match || match->GetState() == CMatch::kEnding) return;
  const CHold hold(*this);
  const bool wasStarted = match->GetState() == CMatch::kStarted;
  match->SetEnding();
  signals[kSignalMatchEnded].Emit(this, SignalValue(match.Get()));
  // A match that never started gets the ended signal, but no local player reports and no
  // OnMatchEnded.
  if (!wasStarted) return;
  if ((m_flags & kFlagReportLocalMatchEnd) != 0) {
    // Gathered before emitting, since a listener may change m_players during the loop.
    std::vector<CObserver<CPlayer>> locals;
    for (const COwner<CPlayer>& player : m_players) {
      if (player->IsLocal()) locals.emplace_back(player.Get());
    }
    for (const CObserver<CPlayer>& player : locals) {
      signals[kSignalLocalPlayerMatchEnded].Emit(match.Get(), SignalValue(player.Get()));
    }
  }
  OnMatchEnded(*match);
}

void CRoom::FinishMatch(uint32_t /*matchId*/) {
  COwner<CMatch> match = m_match;
  if (!match) return;
  const CHold hold(*this);
  match->SetEnded();
  signals[kSignalMatchFinished].Emit(this, SignalValue(match.Get()));
  // A listener may have created the next match already; that one must stay.
  if (m_match.Get() == match.Get()) m_match.Reset();
  DropMatchMessages(false);
}

int32_t CRoom::QueryMatch(CMatch& /*match*/) { return 1; }

int32_t CRoom::OnMatchLoaded(CMatch& match) {
  // m_comm is null before StartComms has set it and again after Close, so a match asking then gets
  // 1.
  if (&match != m_match.Get() || m_comm == nullptr) return 1;
  const CHold hold(*this);
  return m_comm->MatchLoaded(match.GetId()) ? 0 : 1;
}

int32_t CRoom::OnMatchEnding(CMatch& match, bool localOnly) {
  if (&match != m_match.Get() || m_comm == nullptr) return 1;
  const CHold hold(*this);
  return m_comm->EndMatch(match.GetId(), localOnly) ? 0 : 1;
}

void CRoom::DeleteEndpoints() {
  // Points into one of the two endpoints below, so it is cleared before they are destroyed.
  m_comm = nullptr;
  m_host.reset();
  m_client.reset();
}

void CRoom::StartComms(int32_t error, uint32_t firstSlotCount, uint32_t secondSlotCount) {
  const CHold hold(*this);
  if (error != 0) {
    if (m_matchmaking != nullptr) m_matchmaking->OnRoomResult(*this, error);
    // Widened through int64_t to keep the sign: -1 travels as 64 set bits and casts back to -1.
    signals[kSignalConnectResult].Emit(this, static_cast<uint64_t>(static_cast<int64_t>(error)));
    return;
  }
  m_firstSlotCount = firstSlotCount;
  m_secondSlotCount = secondSlotCount;
  // The endpoints listen to the peer manager, so they go first.
  DeleteEndpoints();
  if (m_peers) m_peers->packetSignal.Disconnect(this, kDatagramHandler);
  m_peers = CreatePeerManager(m_channels);
  // Without a peer manager no endpoint is made, and m_comm stays null.
  if (!m_peers) return;
  m_peers->packetSignal.Connect(this, kDatagramHandler);
  m_host = std::make_unique<CRoomCommHost>(*this, *m_peers, *this);
  m_client = std::make_unique<CRoomCommClient>(*this, *m_peers, *this);
  SelectEndpoint();
}

void CRoom::SelectEndpoint() {
  if (!m_host || !m_client) return;
  // The old endpoint stops before the new one starts, so the two never listen together. Choosing
  // the same one again restarts it.
  if (m_comm != nullptr) m_comm->Deactivate();
  m_comm = IsHost() ? static_cast<CRoomComm*>(m_host.get()) : static_cast<CRoomComm*>(m_client.get());
  m_comm->Activate(m_generation);
}

// Only starts the leave: the endpoints and the peer manager stay in place until Close.
void CRoom::BeginLeave() {
  const CHold hold(*this);
  if (m_comm != nullptr) m_comm->Leave();
  if (const COwner<CMatch> match = m_match) match->Abandon();
  m_state = kLeaving;
}

// Finishes the match before the left signal, and tells the matchmaking before the room's own
// listeners.
void CRoom::Disconnect(int32_t reason) {
  const CHold hold(*this);
  if (COwner<CMatch> match = m_match) {
    match->SetEnded();
    signals[kSignalMatchFinished].Emit(this, SignalValue(match.Get()));
    if (m_match.Get() == match.Get()) m_match.Reset();
    DropMatchMessages(true);
  }
  if (m_matchmaking != nullptr) m_matchmaking->OnRoomLeft(*this, reason);
  signals[kSignalLeft].Emit(this, static_cast<uint64_t>(static_cast<int64_t>(reason)));
}

void CRoom::Close(int32_t reason) {
  const CHold hold(*this);
  // Set before Disconnect, so listeners to its signals already see a closed room, though the peer
  // manager still exists.
  m_state = kClosed;
  Disconnect(reason);
  DeleteEndpoints();
  if (m_peers) m_peers->packetSignal.Disconnect(this, kDatagramHandler);
  m_peers.reset();
  // Players that joined after the last owner let go (the room's own users,
  // as it started) would keep a room nobody owns alive.
  if (GetOwnerCount() == 0) DropPlayers();
}

CPlayer* CRoom::FindPlayerByNumber(uint8_t number) const {
  for (const COwner<CPlayer>& player : m_players) {
    if (player->GetNumber() == number) return player.Get();
  }
  return nullptr;
}

CPlayer* CRoom::FindPlayerById(uint32_t playerId) const {
  for (const COwner<CPlayer>& player : m_players) {
    if (player->GetId() == playerId) return player.Get();
  }
  return nullptr;
}

CRoomInfo CRoom::GetInfo() const {
  CRoomInfo info;
  info.roomId = GetRoomId();
  info.localUserRecord = GetLocalUserRecord();
  const uint32_t players = static_cast<uint32_t>(m_players.size());
  // The counts are unsigned, so the test comes first: 4 slots and 5 players give 0 instead of
  // wrapping to 4294967295.
  const uint32_t free = m_firstSlotCount > players ? m_firstSlotCount - players : 0;
  info.counts = {m_firstSlotCount, m_secondSlotCount, free, 0, m_flags};
  info.settings = GetSettings();
  return info;
}

}  // namespace Network
