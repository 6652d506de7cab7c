/*
 * Keeps the authoritative side of a room: it admits peers, hands out player ids and numbers, and
 * steers the match through start and end. `Start` builds the peer table and the counters, and the
 * first `Update` fills in the players. `HandlePacket` lets an unadmitted peer do nothing but ask
 * for admission, while admitted peers' reports are stored in their records. `Update` then acts on
 * those records: it drops lost peers, completes a migration once all are admitted, moves the match
 * on and may adopt a match from the previous host. Changes are broadcast as well as applied to the
 * local room.
 */
#include "code_shared/network/room_comm_host.h"

#include <algorithm>

#include "code_shared/network/main.h"
#include "code_shared/network/peer_manager.h"
#include "code_shared/network/room.h"

namespace Network {

using namespace RoomPacket;

namespace {

// A null `peerId` sends the batch to the other machines, otherwise it goes to that one peer.
void SendBatch(CRoomCommInterface& room, const CRoomPacketBatch& batch, const uint64_t* peerId) {
  for (const std::vector<uint8_t>& datagram : batch.GetDatagrams()) {
    if (peerId != nullptr) {
      room.SendTo(*peerId, datagram.data(), datagram.size());
    } else {
      room.SendToOthers(datagram.data(), datagram.size());
    }
  }
}

}  // namespace

bool CRoomCommHost::IsLocalPeer(uint64_t peerId) const { return peerId == m_room.GetLocalPeerId(); }

bool CRoomCommHost::IsOnline() const { return (m_roomObject.GetFlags() & CRoom::kFlagOnline) != 0; }

// Creates the record if the table lacks it and marks it admitted, so the local machine does not
// hold up the migration check in `Update`.
CRoomCommHost::CPeerRecord& CRoomCommHost::LocalRecord() {
  const uint64_t local = m_room.GetLocalPeerId();
  CPeerRecord& record = m_peerTable[local];
  record.peerId = local;
  record.admitted = true;
  return record;
}

void CRoomCommHost::Start(int32_t generation) {
  m_joiningClosed = false;
  m_migrationPending = false;
  m_migrated = false;
  m_adoptionOpen = false;
  const uint32_t g = static_cast<uint32_t>(generation);
  // Each generation leaves a gap of 1000 ids above the last one known here, which keeps new ids
  // clear of those an earlier host gave out unseen. With last id 5 and generation 2 the next id is
  // 2006.
  m_nextPlayerId = m_room.GetLastPlayerId() + 1000u * g + 1u;
  // Numbers skip ahead by 8 per generation and wrap at 256. With last number 5 and generation 2
  // this gives 29, so the search begins at 30.
  m_lastPlayerNumber = static_cast<uint8_t>(m_room.GetLastPlayerNumber() + 8u * (g + 1u));
  m_nextMatchId = m_room.GetLastMatchId() + 1000u * g + 1u;
  m_peerTable.clear();
  std::vector<uint64_t> ids;
  m_peers.GetPeerIds(ids);
  for (uint64_t id : ids) {
    CPeerRecord& record = m_peerTable[id];
    record.peerId = id;
    // Remote peers start unadmitted even if they were in the room before, so after a migration
    // each has to send its request again.
    record.admitted = IsLocalPeer(id);
  }
  // The players are filled in by the next `Update`, not here.
  m_pendingFill = true;
  m_generation = generation;
}

void CRoomCommHost::OnPeerConnected(uint64_t peerId) {
  // A repeated signal must not reset the admission and match state of a known peer.
  if (m_peerTable.count(peerId) != 0) return;
  CPeerRecord& record = m_peerTable[peerId];
  record.peerId = peerId;
  record.admitted = IsLocalPeer(peerId);
}

void CRoomCommHost::OnPeerDisconnected(uint64_t peerId) {
  // The ids are gathered first because each removal changes the player list being walked.
  std::vector<uint32_t> players;
  for (size_t i = 0; i < m_roomObject.GetPlayerCount(); ++i) {
    const CPlayer* player = m_roomObject.GetPlayer(i);
    if (player->GetPeerId() == peerId) players.push_back(player->GetId());
  }
  for (uint32_t id : players) RemovePlayer(id, kReasonPeerLeft);
  m_peerTable.erase(peerId);
}

// Only the machine that becomes host acts. `Start` clears both flags, so this has to come after
// it; `Update` does the rest.
void CRoomCommHost::OnHostChanged(uint64_t /*peerId*/, uint64_t newHostPeerId) {
  if (!IsLocalPeer(newHostPeerId)) return;
  m_migrationPending = true;
  m_migrated = true;
}

// Walks the byte range once as a ring, beginning after the last number given and skipping 0: after
// 254 it tries 255, then 1. `reserved` holds numbers promised to entries that are not in the room
// yet. Empty when the walk comes back to its starting point without a free number.
std::optional<uint8_t> CRoomCommHost::AllocatePlayerNumber(const std::set<uint8_t>& reserved) {
  for (uint8_t number = static_cast<uint8_t>(m_lastPlayerNumber + 1); number != m_lastPlayerNumber; ++number) {
    if (number == 0 || reserved.count(number) != 0 || m_roomObject.FindPlayerByNumber(number) != nullptr) continue;
    m_lastPlayerNumber = number;
    return number;
  }
  return std::nullopt;
}

CPlayerEntry CRoomCommHost::MakeEntry(uint64_t peerId, uint8_t localUserIndex, const CProfileRecord& record,
                                      const std::u16string& name) {
  CPlayerEntry entry;
  // The id is used up even if the entry is refused later, so ids can have gaps. The player number
  // is left to the caller.
  entry.info.playerId = m_nextPlayerId++;
  entry.info.peerId = peerId;
  entry.info.localUserIndex = localUserIndex;
  entry.info.profileRecord = record;
  entry.name = name;
  return entry;
}

// Gives false, with nothing sent or added, when no number is free or the room refuses the player.
// Admitted peers' requests and local profiles both come through here.
bool CRoomCommHost::AddPlayer(uint64_t peerId, uint8_t localUserIndex, const CProfileRecord& record,
                              const std::u16string& name) {
  CPlayerEntry entry = MakeEntry(peerId, localUserIndex, record, name);
  const std::optional<uint8_t> number = AllocatePlayerNumber();
  if (!number) return false;
  entry.info.playerNumber = *number;
  std::vector<bool> admitted;
  if (!m_room.CheckAdmission({entry}, admitted)) return false;
  if (IsOnline()) {
    Host::CAddPlayer packet;
    packet.entry = entry;
    SendPacketToOthers(packet);
  }
  m_room.AddPlayer(entry);
  return true;
}

bool CRoomCommHost::AddLocalPlayer(CProfile& profile) {
  return AddPlayer(m_room.GetLocalPeerId(), static_cast<uint8_t>(profile.GetLocalIndex()), profile.GetRecord(),
                   profile.GetName());
}

bool CRoomCommHost::RemovePlayer(uint32_t playerId, uint8_t reason) {
  // An unknown id is refused before anything is broadcast, so a second removal of the same player
  // has no effect.
  if (m_roomObject.FindPlayerById(playerId) == nullptr) return false;
  if (IsOnline()) {
    Host::CRemovePlayer packet;
    packet.playerId = playerId;
    packet.reason = reason;
    SendPacketToOthers(packet);
  }
  m_room.RemovePlayer(playerId, reason);
  return true;
}

bool CRoomCommHost::SetReady(uint32_t playerId, bool ready) {
  m_room.SetPlayerReady(playerId, ready);
  if (IsOnline()) {
    Host::CSetReady packet;
    packet.playerId = playerId;
    packet.ready = ready;
    SendPacketToOthers(packet);
  }
  return true;
}

void CRoomCommHost::SendRoomData() {
  if (!IsOnline()) return;
  Host::CRoomData packet;
  packet.roomData = m_roomObject.GetRoomData();
  packet.roomSettings = m_roomObject.GetSettings();
  SendPacketToOthers(packet);
}

// Uses `m_nextMatchId` as it stands, which lets `AdoptMatch` choose the id by setting it first.
// The other peers' records keep their old match until they report, and `SteerMatch` waits for the
// new id.
bool CRoomCommHost::CreateMatch(const std::vector<uint8_t>& data) {
  const uint32_t id = m_nextMatchId;
  CPeerRecord& local = LocalRecord();
  local.matchId = id;
  local.matchData = data;
  local.matchState = 0;
  m_localMatchEnded = false;
  // A match created here rules out adopting one from a peer.
  m_adoptionOpen = false;
  m_room.CreateMatch(id, data);
  if (IsOnline()) {
    Host::CCreateMatch packet;
    packet.matchId = id;
    packet.matchData = data;
    SendPacketToOthers(packet);
  }
  m_nextMatchId = id + 1;
  return true;
}

bool CRoomCommHost::MatchLoaded(uint32_t /*matchId*/) {
  // In the records, 1 is loaded, 2 started, 3 told to end and 4 ended.
  LocalRecord().matchState = 1;
  return true;
}

bool CRoomCommHost::EndMatch(uint32_t matchId, bool localOnly) {
  m_localMatchEnded = false;
  if (!localOnly) {
    // Marking the peers as told before the room ends the match keeps `SteerMatch` from sending
    // them the ending a second time. A local end leaves the records alone, so the peers still get
    // it from there.
    for (auto& [id, record] : m_peerTable) record.matchState = 3;
  }
  m_room.EndMatch(matchId);
  if (!localOnly) {
    Host::CMatchEnding packet;
    packet.matchId = matchId;
    SendPacketToOthers(packet);
  }
  return true;
}

void CRoomCommHost::HandlePacket(uint64_t sender, const CAny& packet) {
  auto found = m_peerTable.find(sender);
  // Datagrams from a peer without a record are dropped.
  if (found == m_peerTable.end()) return;
  CPeerRecord& record = found->second;
  if (!record.admitted) {
    // Other packets of an unadmitted peer are ignored. A match report sent right behind the
    // request counts only if the request was accepted.
    if (const auto* request = std::get_if<Client::CInitialConnection>(&packet)) {
      HandleInitialConnection(sender, record, *request);
    }
    return;
  }
  HandleAdmitted(sender, record, packet);
}

void CRoomCommHost::HandleInitialConnection(uint64_t sender, CPeerRecord& record,
                                            const Client::CInitialConnection& request) {
  // The requester must list every peer in the table. The set keeps a repeated id from counting
  // twice, and unknown ids are left out. With three peers in the table and two of them listed, the
  // request is refused with reason 0 and the client tries again.
  std::set<uint64_t> known;
  for (uint64_t peer : request.peers) {
    if (m_peerTable.count(peer) != 0) known.insert(peer);
  }
  const bool meshComplete = known.size() == m_peerTable.size();

  std::vector<CPlayerEntry> candidates;
  std::set<uint8_t> reserved;
  for (const CLocalUserEntry& user : request.users) {
    // A user is already in the room when peer, profile record and local index all match, as for a
    // client returning after a migration. Such a user keeps the existing player and gets no new
    // entry.
    bool already = false;
    for (size_t i = 0; i < m_roomObject.GetPlayerCount() && !already; ++i) {
      const CPlayerInfo& info = m_roomObject.GetPlayer(i)->GetInfo();
      already = info.peerId == sender && info.profileRecord == user.profileRecord &&
                info.localUserIndex == user.localUserIndex;
    }
    if (already) continue;
    CPlayerEntry entry = MakeEntry(sender, user.localUserIndex, user.profileRecord, user.name);
    entry.info.profileFlag = user.profileFlag;
    const std::optional<uint8_t> number = AllocatePlayerNumber(reserved);
    if (!number) continue;
    entry.info.playerNumber = *number;
    reserved.insert(*number);
    candidates.push_back(std::move(entry));
  }
  // True when some user was already present or got no number. A returning client whose two users
  // are both in the room has no candidates but is partial, and can so be accepted even during a
  // match.
  const bool partial = candidates.size() < request.users.size();
  std::vector<bool> bits;
  const bool roomAdmits = m_room.CheckAdmission(candidates, bits);
  std::vector<CPlayerEntry> admitted;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (i < bits.size() && bits[i]) admitted.push_back(candidates[i]);
  }

  // Reason 0 stands unless a later check replaces it, and makes the client retry. A request
  // without users also ends here.
  bool accept = meshComplete && (!candidates.empty() || partial);
  uint8_t reason = 0;
  const bool joinableNow =
      m_roomObject.GetMatch() == nullptr || (m_roomObject.GetFlags() & CRoom::kFlagJoinableDuringMatch) != 0;
  if (!joinableNow && !partial) {
    accept = false;
    reason = 2;
  }
  // Closed joining keeps out new players but lets a peer back in whose users are all present.
  // Otherwise the first user decides: with bits {true, false} the peer enters with one player,
  // with {false, true} it is refused. `bits[0]` is read only when someone was admitted, so it
  // exists.
  if (m_joiningClosed && !candidates.empty()) {
    accept = false;
    reason = 2;
  } else if (accept && !roomAdmits && !partial && (admitted.empty() || !bits[0])) {
    accept = false;
    reason = 1;
  }
  if (!accept) {
    Host::CPeerInitialConnectionFailed refusal;
    refusal.reason = reason;
    SendPacket(sender, refusal);
    return;
  }

  std::vector<CPlayerEntry> players;
  uint32_t owner = 0;
  for (size_t i = 0; i < m_roomObject.GetPlayerCount(); ++i) {
    const CPlayer* player = m_roomObject.GetPlayer(i);
    players.push_back(player->GetEntry());
    if (player->IsOwner()) owner = player->GetId();
  }
  // The newcomer gets its own new players in the same list as those already in the room.
  players.insert(players.end(), admitted.begin(), admitted.end());
  // At most 8 entries a packet, one packet a datagram; fewer where the names
  // would make the datagram too long.
  Host::CPeerConnectingPlayers list;
  size_t listSize = 5;
  auto flush = [&]() {
    if (list.entries.empty()) return;
    SendPacket(sender, list);
    list.entries.clear();
    listSize = 5;
  };
  for (const CPlayerEntry& entry : players) {
    // The size grows with the name, two bytes a character: a name of 10 takes 23 + 4 + 20 + 1 =
    // 48. The list is sent before the entry that would overflow it.
    const size_t entrySize = 23 + 4 + 2 * entry.name.size() + 1;
    if (list.entries.size() == kMaxEntriesPerPacket || listSize + entrySize > kMaxDatagram) flush();
    list.entries.push_back(entry);
    listSize += entrySize;
  }
  flush();
  // Has to follow the lists, because the client passes its collected players to the room when this
  // packet arrives.
  Host::CPeerConnected connected;
  connected.ownerPlayerId = owner;
  SendPacket(sender, connected);
  record.admitted = true;
  // Comes after the admission, since a client that is still connecting ignores room data.
  Host::CRoomData data;
  data.roomData = m_roomObject.GetRoomData();
  data.roomSettings = m_roomObject.GetSettings();
  SendPacket(sender, data);

  // The players enter the room here; the other machines then learn of them in as few datagrams as
  // the batch allows.
  CRoomPacketBatch announcements;
  for (const CPlayerEntry& entry : admitted) {
    Host::CAddPlayer packet;
    packet.entry = entry;
    announcements.Add(packet);
    m_room.AddPlayer(entry);
  }
  SendBatch(m_room, announcements, nullptr);
}

void CRoomCommHost::HandleAdmitted(uint64_t sender, CPeerRecord& record, const CAny& packet) {
  const CMatch* match = m_roomObject.GetMatch();
  // A peer may remove or ready only players of its own machine.
  auto ownPlayer = [&](uint32_t playerId) {
    const CPlayer* player = m_roomObject.FindPlayerById(playerId);
    return player != nullptr && player->GetPeerId() == sender;
  };
  if (const auto* state = std::get_if<Client::CMatchState>(&packet)) {
    record.matchId = state->matchId;
    record.matchData = state->matchData;
    record.matchState = state->matchState;
    record.matchPlayers.clear();
    // Number 0 is skipped because it is not given to players. Numbers are turned into ids through
    // this host's list, and those without a player here are dropped.
    for (uint32_t number = 1; number < 256; ++number) {
      if ((state->playerNumberSet[number / 32] & (1u << (number % 32))) == 0) continue;
      if (const CPlayer* player = m_roomObject.FindPlayerByNumber(static_cast<uint8_t>(number))) {
        record.matchPlayers.insert(player->GetId());
      }
    }
  } else if (const auto* add = std::get_if<Client::CAddPlayer>(&packet)) {
    if (!AddPlayer(sender, add->localUserIndex, add->profileRecord, add->name)) {
      Host::CAddPlayerFailed failed;
      failed.localUserIndex = add->localUserIndex;
      failed.profileRecord = add->profileRecord;
      // Reason 1 tells the client that a running match bars new players, 0 covers the other
      // refusals.
      failed.reason = match != nullptr && (m_roomObject.GetFlags() & CRoom::kFlagJoinableDuringMatch) == 0 ? 1 : 0;
      SendPacket(sender, failed);
    }
  } else if (const auto* remove = std::get_if<Client::CRemovePlayer>(&packet)) {
    if (ownPlayer(remove->playerId)) RemovePlayer(remove->playerId, remove->reason);
  } else if (const auto* ready = std::get_if<Client::CSetReady>(&packet)) {
    if (!ownPlayer(ready->playerId)) return;
    m_room.SetPlayerReady(ready->playerId, ready->ready);
    Host::CSetReady relay;
    relay.playerId = ready->playerId;
    relay.ready = ready->ready;
    SendPacketToOthers(relay);
  } else if (const auto* loaded = std::get_if<Client::CLoadedMatch>(&packet)) {
    // This report and the two below are ignored unless they name the current match, so a late one
    // from an earlier match changes nothing.
    if (match == nullptr || match->GetId() != loaded->matchId) return;
    record.matchState = 1;
    record.matchId = loaded->matchId;
    record.matchData = match->GetData();
  } else if (const auto* started = std::get_if<Client::CStartedMatch>(&packet)) {
    if (match == nullptr || match->GetId() != started->matchId) return;
    record.matchState = 2;
    record.matchId = started->matchId;
    record.matchData = match->GetData();
  } else if (const auto* ended = std::get_if<Client::CEndedMatch>(&packet)) {
    if (match == nullptr || match->GetId() != ended->matchId) return;
    record.matchState = 4;
    // A match id of 0 means the peer is in no match, so `SteerMatch` neither waits for it at the
    // end nor tells it to end.
    record.matchId = 0;
  }
}

void CRoomCommHost::FillPlayers() {
  // Players of machines that are gone first.
  for (bool removed = true; removed;) {
    // The walk starts over after each removal, since dropping a peer may take several players out
    // of the list.
    removed = false;
    for (size_t i = 0; i < m_roomObject.GetPlayerCount(); ++i) {
      const uint64_t peer = m_roomObject.GetPlayer(i)->GetPeerId();
      if (!m_peers.HasPeer(peer)) {
        OnPeerDisconnected(peer);
        removed = true;
        break;
      }
    }
  }
  std::vector<CPlayerEntry> entries;
  std::set<uint8_t> reserved;
  bool hasOwner = false;
  uint32_t owner = 0;
  for (size_t i = 0; i < m_roomObject.GetPlayerCount(); ++i) {
    const CPlayer* player = m_roomObject.GetPlayer(i);
    entries.push_back(player->GetEntry());
    // The first player of this machine becomes the owner, so ownership moves to the new host after
    // a migration.
    if (!hasOwner && IsLocalPeer(player->GetPeerId())) {
      hasOwner = true;
      owner = player->GetId();
    }
  }
  // With no local player in the room, the primary profile is added and becomes the owner; without
  // it the owner stays 0.
  if (!hasOwner) {
    CMain* main = CMain::GetInstance();
    CProfileManager* profiles = main != nullptr ? main->GetProfileManager() : nullptr;
    CProfile* primary = profiles != nullptr ? profiles->GetPrimaryProfile() : nullptr;
    auto addProfile = [&](const CProfile& profile) {
      CPlayerEntry entry = MakeEntry(m_room.GetLocalPeerId(), static_cast<uint8_t>(profile.GetLocalIndex()),
                                     profile.GetRecord(), profile.GetName());
      const std::optional<uint8_t> number = AllocatePlayerNumber(reserved);
      if (!number) return false;
      entry.info.playerNumber = *number;
      reserved.insert(*number);
      entries.push_back(std::move(entry));
      return true;
    };
    if (primary != nullptr && addProfile(*primary)) owner = entries.back().info.playerId;
    // The other signed-in profiles join only in the first generation, and only while the entries,
    // existing players included, are fewer than the slots.
    if (m_generation == 0 && profiles != nullptr) {
      const uint32_t slots = m_roomObject.GetInfo().GetSlotCount(2);
      for (int32_t index = 0; index < CProfileManager::kLocalProfileCount; ++index) {
        const CProfile* profile = profiles->GetProfile(index);
        if (profile == nullptr || profile == primary || !profile->IsSignedIn() || !profile->GetInputFlag()) continue;
        if (entries.size() < slots) addProfile(*profile);
      }
    }
  }
  // The new entries exist only in this list until now, which is why their numbers were reserved
  // above.
  m_room.OnJoined(entries, owner);
  m_pendingFill = false;
}

void CRoomCommHost::Update(float /*seconds*/) {
  // Lost ids are collected first because `OnPeerDisconnected` erases from the table. Doing this
  // before the migration check keeps a vanished peer from blocking it.
  std::vector<uint64_t> lost;
  for (const auto& [id, record] : m_peerTable) {
    if (!m_peers.HasPeer(id)) lost.push_back(id);
  }
  for (uint64_t id : lost) OnPeerDisconnected(id);
  if (m_pendingFill) FillPlayers();
  if (m_migrationPending) {
    // Match steering also waits until every remaining peer has been admitted again.
    if (!std::all_of(m_peerTable.begin(), m_peerTable.end(), [](const auto& entry) { return entry.second.admitted; })) {
      return;
    }
    m_migrationPending = false;
    // Adoption opens only after a real change of host and is tried later in this same update.
    m_adoptionOpen = m_migrated;
    if (IsOnline()) SendPacketToOthers(Host::CMigrationComplete());
    m_room.OnMigrationComplete();
  }
  SteerMatch();
  AdoptMigratedMatch();
}

// Runs on every update and does at most one step for the match's current state, returning early
// while a peer is still awaited.
void CRoomCommHost::SteerMatch() {
  const CObserver<CMatch> match(m_roomObject.GetMatch());
  if (!match) return;
  const uint32_t id = match->GetId();
  const uint64_t local = m_room.GetLocalPeerId();
  switch (match->GetState()) {
    case CMatch::kLoaded: {
      // Each other peer must have loaded or started this very match. With states 1, 2 and 0
      // nothing happens; once the last is 1, the start goes to the two peers at 1 and then the
      // room starts.
      for (const auto& [peer, record] : m_peerTable) {
        if (peer == local) continue;
        if ((record.matchState != 1 && record.matchState != 2) || record.matchId != id) return;
      }
      Host::CStartMatch start;
      start.matchId = id;
      for (const auto& [peer, record] : m_peerTable) {
        if (peer != local && record.matchState == 1) SendPacket(peer, start);
      }
      m_room.StartMatch(id);
      break;
    }
    case CMatch::kEnding: {
      if (!m_localMatchEnded) return;
      // The match finishes when the local side and each peer still in a match are done; a leaving
      // host does not wait for the peers.
      if (!m_leaving) {
        for (const auto& [peer, record] : m_peerTable) {
          if (peer != local && record.matchState != 4 && record.matchId != 0) return;
        }
      }
      m_room.FinishMatch(id);
      break;
    }
    case CMatch::kEnded: {
      Host::CMatchEnding ending;
      ending.matchId = id;
      for (auto& [peer, record] : m_peerTable) {
        // Peers already told, finished or in no match are skipped. Setting 3 after the send means
        // each is told once.
        if (peer == local || record.matchState == 3 || record.matchState == 4 || record.matchId == 0) continue;
        SendPacket(peer, ending);
        record.matchState = 3;
      }
      break;
    }
    default: break;
  }
}

void CRoomCommHost::AdoptMigratedMatch() {
  // Only right after a migration, and only the match a peer took part in
  // itself: an ordinary client's report of a match never costs a player.
  if (!m_adoptionOpen) return;
  // One attempt per migration, whether or not a match is found.
  m_adoptionOpen = false;
  if (m_roomObject.GetMatch() != nullptr || m_roomObject.GetState() != CRoom::kJoined) return;
  const uint64_t local = m_room.GetLocalPeerId();
  for (const auto& [peer, record] : m_peerTable) {
    // A report older than the last match known here is passed over; the same id is accepted.
    if (peer == local || record.matchId == 0 || record.matchId < m_room.GetLastMatchId()) continue;
    // A plain copy, because a lambda cannot capture a structured binding before C++20.
    const uint64_t reporter = peer;
    const bool tookPart = std::any_of(record.matchPlayers.begin(), record.matchPlayers.end(), [&](uint32_t id) {
      const CPlayer* player = m_roomObject.FindPlayerById(id);
      return player != nullptr && player->GetPeerId() == reporter;
    });
    if (!tookPart) continue;
    // Copied so the data stays valid while the adoption removes players and writes to the table.
    const CPeerRecord adopted = record;
    AdoptMatch(adopted);
    return;
  }
}

void CRoomCommHost::AdoptMatch(const CPeerRecord& record) {
  // Remote players who were not in the adopted match leave the room. They are gathered first, as
  // removal changes the list.
  std::vector<uint32_t> outside;
  for (size_t i = 0; i < m_roomObject.GetPlayerCount(); ++i) {
    const CPlayer* player = m_roomObject.GetPlayer(i);
    // The host's own users stay whatever the peer's match holds.
    if (!player->IsLocal() && record.matchPlayers.count(player->GetId()) == 0) outside.push_back(player->GetId());
  }
  for (uint32_t id : outside) RemovePlayer(id, kReasonNotInMatch);
  // Reusing the peer's id lets clients already in that match carry on, since they ignore a create
  // for the id they have. Adopting 41 creates match 41 and makes 42 the next.
  m_nextMatchId = record.matchId;
  CreateMatch(record.matchData);
}

}  // namespace Network
