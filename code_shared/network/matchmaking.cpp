/*
 * Creates and joins rooms for callers, who own them, while the matchmaking keeps only observing
 * handles. Create and Join check that no owned room is active, call the back end's virtual and
 * list the room it gives. Update moves closed rooms to a second list, then drives rooms, tasks and
 * requests. A request is a small state machine on top: it waits, tries its candidates through Join
 * and falls back to Create.
 */
#include "code_shared/network/matchmaking.h"

#include "code_shared/network/managers.h"
#include "code_shared/network/room_win32.h"
#include "code_shared/network/signal_values.h"

namespace Network {

namespace {

// Drives one list: entries somebody owns are updated; an orphaned entry
// that is done is dropped, one that is not is updated until it is. Each
// entry is held while it is handled, and the list may grow meanwhile.
template <class T, class Done, class Step>
void DriveList(std::vector<CObserver<T>>& list, Done done, Step step) {
  // Indexing and a fresh size each round keep the loop valid when a step adds entries and the
  // vector reallocates; the copied handle below is there for the same reason.
  for (size_t i = 0; i < list.size();) {
    const CObserver<T> held = list[i];
    // The owner count is tested first because done can act: for rooms it is RequestClose, which
    // must not reach a room somebody still owns.
    if (held->GetOwnerCount() == 0 && done(*held)) {
      EraseHandle(list, i);
      continue;
    }
    step(*held);
    ++i;
  }
}

bool IsActive(const CRoom& room) {
  const int32_t state = room.GetState();
  return state == CRoom::kHosting || state == CRoom::kHolding || state == CRoom::kJoined;
}

}  // namespace

// Slot counts of 4 and 2 give 4, 2 and 6 for indexes 0, 1 and 2.
uint32_t CRoomDescription::GetSlotCount(int32_t index) const {
  if (index == 0) return firstSlotCount;
  if (index == 1) return secondSlotCount;
  if (index == 2) return firstSlotCount + secondSlotCount;
  return 0;
}

// Rooms can outlive this object in their owners' hands, so each is told to drop its link back.
CMatchmaking::~CMatchmaking() {
  for (CObserver<CRoom>& room : m_rooms) room->ForgetMatchmaking();
  for (CObserver<CRoom>& room : m_closing) room->ForgetMatchmaking();
}

void CMatchmaking::OnRoomResult(CRoom& room, int32_t code) {
  // Widening through int64_t keeps the sign: -1 arrives with all 64 bits set, and a listener
  // casting back to int32_t reads -1 again.
  roomResultSignal.Emit(&room, static_cast<uint64_t>(static_cast<int64_t>(code)));
}

void CMatchmaking::OnRoomLeft(CRoom& room, int32_t reason) {
  roomLeftSignal.Emit(&room, static_cast<uint64_t>(static_cast<int64_t>(reason)));
}

int32_t CMatchmaking::LeaveRoom(const COwner<CRoom>& room) {
  if (room) room->Leave(0);
  return kDone;
}

bool CMatchmaking::CanCreate() const {
  for (const CObserver<CRoom>& room : m_rooms) {
    // An active room that nobody owns does not block a new one; it is on its way to closing.
    if (IsActive(*room) && room->GetOwnerCount() > 0) return false;
  }
  return IsAvailable();
}

int32_t CMatchmaking::Create(CProfile* profile, const CRoomSettings& settings, COwner<CRoom>& room) {
  if (!CanCreate()) {
    room.Reset();
    return kBusy;
  }
  const int32_t result = CreateRoom(profile, settings, room);
  if (result == kDone && room) m_rooms.emplace_back(room.Get());
  return result;
}

int32_t CMatchmaking::Join(CProfile* profile, const CRoomDescription& description, COwner<CRoom>& room) {
  if (!CanCreate()) {
    room.Reset();
    return kBusy;
  }
  // A room listed here under the same id blocks the join unless it is closed.
  bool open = false;
  for (const CObserver<CRoom>& listed : m_rooms) {
    open = open || (listed->GetRoomId() == description.roomId && listed->GetState() != CRoom::kClosed);
  }
  if (description.GetSlotCount(2) == 0 || open) {
    room.Reset();
    return kRefused;
  }
  const int32_t result = JoinRoom(profile, description, room);
  // Unlike Create, this lists whatever room the back end handed over, whatever the result code, so
  // that it is driven and closed like the others.
  if (room) m_rooms.emplace_back(room.Get());
  return result;
}

void CMatchmaking::StartRequest(CProfile* profile, const CRoomSettings& settings,
                                std::vector<CRoomDescription> candidates, COwner<CMatchmakingRequest>& request) {
  request = COwner<CMatchmakingRequest>(new CMatchmakingRequest(*this, profile, settings, std::move(candidates)));
  m_requests.emplace_back(request.Get());
}

// Closed rooms change lists before anything is driven, so each is handled once per frame, from
// m_closing. Requests come last: a room that one of them creates gets its first update on the next
// frame.
void CMatchmaking::Update(float seconds) {
  for (size_t i = 0; i < m_rooms.size();) {
    if (m_rooms[i]->GetState() == CRoom::kClosed) {
      m_closing.push_back(std::move(m_rooms[i]));
      m_rooms.erase(m_rooms.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  auto closeRoom = [](CRoom& room) { return room.RequestClose(); };
  auto updateRoom = [seconds](CRoom& room) { room.UpdateRoom(seconds); };
  DriveList(m_rooms, closeRoom, updateRoom);
  DriveList(m_closing, closeRoom, updateRoom);
  auto finished = [](CMatchmakingTask& task) { return task.IsFinished(); };
  auto updateTask = [seconds](CMatchmakingTask& task) { task.Update(seconds); };
  DriveList(m_tasks, finished, updateTask);
  DriveList(m_requests, finished, updateTask);
}

int32_t CMatchmakingWin32::FindRooms(CProfile* /*profile*/, const CRoomSettings& /*settings*/, COwner<CRoom>& room) {
  room.Reset();
  return kNotOffered;
}

int32_t CMatchmakingWin32::CreateRoom(CProfile* profile, const CRoomSettings& settings, COwner<CRoom>& room) {
  room.Reset();
  // Checked before the online flag, so a signed-out profile gets kRefused even for an online room.
  if (profile == nullptr || !profile->IsSignedIn()) return kRefused;
  if ((settings.flags & CRoomSettings::kFlagOnline) != 0) return kNotOffered;
  auto* created = new CRoomWin32(this);
  // The caller's handle takes the room before Host runs, so the room already has an owner during
  // hosting.
  room = COwner<CRoom>(created);
  created->Host(*profile, settings);
  return kDone;
}

int32_t CMatchmakingWin32::JoinRoom(CProfile* /*profile*/, const CRoomDescription& /*description*/,
                                    COwner<CRoom>& room) {
  room.Reset();
  return kNotOffered;
}

int32_t CMatchmakingWin32::JoinRoomByInvite(CProfile* /*profile*/, uint64_t /*invite*/, COwner<CRoom>& room) {
  room.Reset();
  return kNotOffered;
}

CMatchmakingRequest::CMatchmakingRequest(CMatchmaking& matchmaking, CProfile* profile, const CRoomSettings& settings,
                                         std::vector<CRoomDescription> candidates)
    : m_matchmaking(matchmaking), m_settings(settings), m_profile(profile), m_candidates(std::move(candidates)) {
  // m_state starts at 0, so this counts as a change and loads the wait timer.
  SetState(kWaiting, 0);
}

// Entering a state it is already in does nothing. On finishing, a nonzero result gives up the room
// before listeners are told.
void CMatchmakingRequest::SetState(int32_t state, int32_t result) {
  if (state == m_state) return;
  m_state = state;
  if (state == kWaiting) m_timer = kWait;
  if (state != kFinished) return;
  if (result != 0) m_room.Reset();
  // Lives only during the Emit; a listener that wants the room must copy the handle out.
  CResult outcome{m_room, result};
  const CObserver<CMatchmakingTask> hold(this);
  resultSignal.Emit(this, SignalValue(&outcome));
}

void CMatchmakingRequest::Update(float seconds) {
  // Listeners may let go of the request during this call, yet OnFrame still needs it at the end.
  const CObserver<CMatchmakingTask> hold(this);
  if (m_state == kWaiting) {
    m_timer -= seconds;
    // Strictly below zero: with steps of 0.1 the timer reads 0.1, then 0, and the third update
    // moves on. Trying begins in that same update.
    if (m_timer < 0.0f) SetState(kTrying, 0);
  }
  if (m_state == kTrying) {
    // Refused and busy leave the state at kTrying, so the next candidate from the back is taken.
    // kNotOffered ends the request at once, without hosting.
    while (!m_candidates.empty() && m_state == kTrying) {
      const CRoomDescription candidate = m_candidates.back();
      m_candidates.pop_back();
      const int32_t result = m_matchmaking.Join(m_profile, candidate, m_room);
      if (result == CMatchmaking::kNotOffered) SetState(kFinished, result);
      if (result == CMatchmaking::kDone) SetState(kJoining, result);
    }
    // Reached with the candidates used up, or with none given. If Create answers kBusy, the
    // request finishes with code 3 and no room.
    if (m_state == kTrying) {
      const int32_t result = m_matchmaking.Create(m_profile, m_settings, m_room);
      SetState(result == CMatchmaking::kDone ? kHosting : kFinished, result);
    }
  }
  OnFrame(seconds);
}

}  // namespace Network
