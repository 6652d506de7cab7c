/*
 * Drives a joining machine from asking for admission to following the host. `Update` sends the
 * request once the mesh of peers is up, `HandlePacket` gathers the host's player list until the
 * admission arrives, and from then on `HandleConnected` passes the host's commands to the room.
 * Local requests go to the host as packets, and some also act on the room at once. `m_state`
 * decides which packets and calls count; a change of host sets it back to waiting, so the client
 * asks the new host again.
 */
#include "code_shared/network/room_comm_client.h"

#include "code_shared/network/main.h"
#include "code_shared/network/peer_manager.h"
#include "code_shared/network/room.h"

namespace Network {

using namespace RoomPacket;

// The host id is looked up at each send, so packets follow the room to a new host.
void CRoomCommClient::SendToHost(const CBase& packet) { SendPacket(m_room.GetHostPeerId(), packet); }

// The state changes before the room is told, so a call the room makes back into this endpoint
// already finds it failed.
void CRoomCommClient::Fail(int32_t code) {
  m_state = kFailed;
  m_room.OnConnectionFailed(code);
}

void CRoomCommClient::Start(int32_t /*generation*/) {
  m_state = kWaiting;
  m_retryTimer = 0.0f;
  m_connectTimer = 0.0f;
}

void CRoomCommClient::Update(float seconds) {
  // Start leaves the timer at 0, so the first update with a positive step may send at once. After
  // a refusal that allows a retry, the next request waits until a second has passed since the last
  // one.
  m_retryTimer -= seconds;
  const uint64_t host = m_room.GetHostPeerId();
  if (m_state == kWaiting && m_peers.AreAllPeersConnected() && m_peers.IsPeerConnected(host) && m_retryTimer < 0.0f) {
    m_retryTimer = kRetryInterval;
    SendInitialConnection();
    m_state = kConnecting;
    m_joinedPlayers.clear();
  }
  if (m_state != kConnected) {
    // Retries don't reset this timer, so the 11 seconds cover all attempts together. It keeps
    // growing after a failure, and the state check stops the failure from being reported on every
    // update.
    m_connectTimer += seconds;
    if (m_connectTimer > kTimeout && m_state != kFailed) Fail(kFailTimedOut);
  } else if (m_peers.IsPeerConnected(host)) {
    m_hostSilenceTimer = 0.0f;
  } else {
    m_hostSilenceTimer += seconds;
    if (m_hostSilenceTimer > kTimeout) Fail(kFailTimedOut);
  }
  // A client cut off from its host finishes its match alone.
  if (const CMatch* match = m_roomObject.GetMatch()) {
    // The host can no longer confirm the end of the match, so an ending match is finished here.
    if (match->GetState() == CMatch::kEnding && m_state == kFailed) m_room.FinishMatch(match->GetId());
  }
}

void CRoomCommClient::SendInitialConnection() {
  Client::CInitialConnection request;
  // The host compares this list with its own peer table and refuses the request while any of its
  // peers is absent from the list.
  m_peers.GetPeerIds(request.peers);
  CMain* main = CMain::GetInstance();
  CProfileManager* profiles = main != nullptr ? main->GetProfileManager() : nullptr;
  for (int32_t index = 0; profiles != nullptr && index < CProfileManager::kLocalProfileCount; ++index) {
    const CProfile* profile = profiles->GetProfile(index);
    if (profile == nullptr || !profile->IsSignedIn() || !profile->GetInputFlag()) continue;
    request.users.push_back(
        {static_cast<uint8_t>(index), profile->GetProfileFlag(), profile->GetRecord(), profile->GetName()});
  }
  SendToHost(request);
  // Sent after the request because the host drops a match report from a peer it has not admitted.
  // A new host can take over the running match from this report.
  if (const CMatch* match = m_roomObject.GetMatch()) {
    Client::CMatchState state;
    state.matchId = match->GetId();
    state.matchState = static_cast<uint8_t>(match->GetState());
    state.matchData = match->GetData();
    // The players this machine counts in its match: the room's players.
    for (size_t i = 0; i < m_roomObject.GetPlayerCount(); ++i) {
      const uint8_t number = m_roomObject.GetPlayer(i)->GetNumber();
      // One bit per player number, 32 to a word: number 37 sets bit 5 of word 1.
      state.playerNumberSet[number / 32] |= 1u << (number % 32);
    }
    SendToHost(state);
  }
}

void CRoomCommClient::HandlePacket(uint64_t /*sender*/, const CAny& packet) {
  if (m_state == kConnected) {
    HandleConnected(packet);
    return;
  }
  // Answers that arrive while waiting or after a failure are dropped.
  if (m_state != kConnecting) return;
  if (const auto* connected = std::get_if<Host::CPeerConnected>(&packet)) {
    m_state = kConnected;
    m_connectTimer = 0.0f;
    // The list may have come in several packets; the room gets it whole, together with the owner.
    // The state is already connected when the room is called.
    const std::vector<CPlayerEntry> players = std::move(m_joinedPlayers);
    m_joinedPlayers.clear();
    m_room.OnJoined(players, connected->ownerPlayerId);
  } else if (const auto* list = std::get_if<Host::CPeerConnectingPlayers>(&packet)) {
    m_joinedPlayers.insert(m_joinedPlayers.end(), list->entries.begin(), list->entries.end());
  } else if (const auto* failed = std::get_if<Host::CPeerInitialConnectionFailed>(&packet)) {
    switch (failed->reason) {
      // Reason 0 is temporary, such as an incomplete mesh: the client goes back to waiting and
      // `Update` asks again. The other reasons end the attempt.
      case 0: m_state = kWaiting; break;
      case 1: Fail(kFailNoRoom); break;
      case 2: Fail(kFailClosed); break;
      default: Fail(kFailRefused); break;
    }
  }
}

void CRoomCommClient::HandleConnected(const CAny& packet) {
  const CMatch* match = m_roomObject.GetMatch();
  if (const auto* data = std::get_if<Host::CRoomData>(&packet)) {
    m_room.SetRoomData(data->roomData);
    m_room.SetRoomSettings(data->roomSettings);
  } else if (const auto* add = std::get_if<Host::CAddPlayer>(&packet)) {
    m_room.AddPlayer(add->entry);
  } else if (const auto* remove = std::get_if<Host::CRemovePlayer>(&packet)) {
    m_room.RemovePlayer(remove->playerId, remove->reason);
  } else if (std::holds_alternative<Host::CMigrationComplete>(packet)) {
    m_room.OnMigrationComplete();
  } else if (const auto* ready = std::get_if<Host::CSetReady>(&packet)) {
    m_room.SetPlayerReady(ready->playerId, ready->ready);
  } else if (const auto* create = std::get_if<Host::CCreateMatch>(&packet)) {
    // A match with the same id is left running, which is what happens when a new host takes over
    // the match this client is already in.
    if (match != nullptr && match->GetId() != create->matchId) {
      Fail(kFailMatchMismatch);
    } else if (match == nullptr) {
      m_room.CreateMatch(create->matchId, create->matchData);
    }
  } else if (const auto* start = std::get_if<Host::CStartMatch>(&packet)) {
    // A command for another match than ours is reported, not carried out.
    if (match == nullptr || match->GetId() != start->matchId) {
      Fail(kFailMatchMismatch);
      return;
    }
    m_room.StartMatch(start->matchId);
    // The host counts this peer as started from this report and then sends it no further start
    // command.
    Client::CStartedMatch started;
    started.matchId = start->matchId;
    SendToHost(started);
  } else if (const auto* ending = std::get_if<Host::CMatchEnding>(&packet)) {
    if (match == nullptr || match->GetId() != ending->matchId) {
      Fail(kFailMatchMismatch);
      return;
    }
    m_room.EndMatch(ending->matchId);
  }
}

// True means only that the request was sent. The player enters the room when the host's own add
// packet comes back.
bool CRoomCommClient::AddLocalPlayer(CProfile& profile) {
  Client::CAddPlayer request;
  request.localUserIndex = static_cast<uint8_t>(profile.GetLocalIndex());
  request.profileRecord = profile.GetRecord();
  request.name = profile.GetName();
  SendToHost(request);
  return true;
}

// The room keeps the player until the host answers with its removal; the host ignores requests for
// players of other machines.
bool CRoomCommClient::RemovePlayer(uint32_t playerId, uint8_t reason) {
  Client::CRemovePlayer request;
  request.playerId = playerId;
  request.reason = reason;
  SendToHost(request);
  return true;
}

bool CRoomCommClient::SetReady(uint32_t playerId, bool ready) {
  // Applied here without waiting for the host, which relays the change to the other machines.
  m_room.SetPlayerReady(playerId, ready);
  Client::CSetReady request;
  request.playerId = playerId;
  request.ready = ready;
  SendToHost(request);
  return true;
}

bool CRoomCommClient::MatchLoaded(uint32_t matchId) {
  Client::CLoadedMatch report;
  report.matchId = matchId;
  SendToHost(report);
  return true;
}

bool CRoomCommClient::EndMatch(uint32_t matchId, bool localOnly) {
  // While connected only the host ends matches.
  if (m_state != kFailed && !localOnly) return false;
  m_room.EndMatch(matchId);
  return true;
}

bool CRoomCommClient::MatchEnded(uint32_t matchId) {
  Client::CEndedMatch report;
  report.matchId = matchId;
  // The host holds its own ending match open until its peers have reported this, unless it is
  // leaving.
  SendToHost(report);
  m_room.FinishMatch(matchId);
  return true;
}

}  // namespace Network
