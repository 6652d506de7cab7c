/*
 * Ties a match to its room for as long as both stay together. Construction connects three handlers
 * to the room's signals; two pass player changes on to the match's own listeners, and the third
 * detaches when the room is left. Query, SetLoaded and End reach the room through
 * GetMatchInterface, which gives null after detaching.
 */
#include "code_shared/network/match.h"

#include "code_shared/network/room.h"
#include "code_shared/network/signal_values.h"

namespace Network {

namespace {

// Connect and Disconnect share these constants, so both name the same handler.
constexpr CBaseSignal::Handler kLeftHandler = &CBaseSignal::Member<CMatch, &CMatch::OnRoomLeft>;
constexpr CBaseSignal::Handler kAddedHandler = &CBaseSignal::Member<CMatch, &CMatch::OnRoomPlayerAdded>;
constexpr CBaseSignal::Handler kRemovedHandler = &CBaseSignal::Member<CMatch, &CMatch::OnRoomPlayerRemoved>;

}  // namespace

CMatch::CMatch(CRoom& room, uint32_t id, CRoomMatchInterface& matchInterface, const std::vector<uint8_t>& data)
    : m_matchInterface(&matchInterface), m_room(&room), m_id(id), m_data(data) {
  Attach();
}

CMatch::~CMatch() { Detach(); }

void CMatch::OnOrphaned() { Detach(); }

void CMatch::Attach() {
  CRoom* room = m_room.Get();
  room->signals[CRoom::kSignalLeft].Connect(this, kLeftHandler);
  room->signals[CRoom::kSignalPlayerAdded].Connect(this, kAddedHandler);
  room->signals[CRoom::kSignalPlayerRemoved].Connect(this, kRemovedHandler);
}

// May run several times, on leaving, orphaning and destruction; the reset at the end turns later
// calls into no-ops.
void CMatch::Detach() {
  CRoom* room = m_room.Get();
  if (room == nullptr) return;
  // The handlers leave the room's signals in every case, so that none of
  // them is called after the match is gone.
  room->signals[CRoom::kSignalLeft].Disconnect(this, kLeftHandler);
  room->signals[CRoom::kSignalPlayerAdded].Disconnect(this, kAddedHandler);
  room->signals[CRoom::kSignalPlayerRemoved].Disconnect(this, kRemovedHandler);
  m_room.Reset();
}

// Works on its own copy of the handle, which stays valid if ending the match detaches it and
// resets m_room.
void CMatch::Abandon() {
  const CObserver<CRoom> room = m_room;
  if (room) End((room->GetFlags() & CRoom::kFlagLocalOnlyOnLeave) != 0);
}

void CMatch::OnRoomLeft(void* /*room*/, uint64_t /*reason*/) { Detach(); }

void CMatch::OnRoomPlayerAdded(void* /*room*/, uint64_t player) { playerAddedSignal.Emit(this, player); }

void CMatch::OnRoomPlayerRemoved(void* /*room*/, uint64_t player) { playerRemovedSignal.Emit(this, player); }

int32_t CMatchImpl::Query() {
  CRoomMatchInterface* room = GetMatchInterface();
  return room != nullptr ? room->QueryMatch(*this) : 1;
}

// The state changes even when the room is gone; only the notice is skipped.
void CMatchImpl::SetLoaded() {
  m_state = kLoaded;
  if (CRoomMatchInterface* room = GetMatchInterface()) room->OnMatchLoaded(*this);
}

// Leaves m_state alone; SetEnding and SetEnded change it.
void CMatchImpl::End(bool localOnly) {
  if (CRoomMatchInterface* room = GetMatchInterface()) room->OnMatchEnding(*this, localOnly);
}

}  // namespace Network
