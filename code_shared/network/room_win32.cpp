/*
 * Runs a room that is its own host on this machine. Host only records the settings and marks a
 * start as pending; the next Update moves the sockets and then starts communication. Leave and
 * RequestClose likewise set a flag, which a later Update turns into Close, so the room is not
 * closed in the middle of the caller's work.
 */
#include "code_shared/network/room_win32.h"

#include <atomic>

#include "code_shared/network/main.h"
#include "code_shared/network/matchmaking.h"
#include "code_shared/network/peer_manager.h"

namespace Network {

namespace {

std::atomic<int32_t> g_nextRoomId{1};

}  // namespace

CRoomWin32::CRoomWin32(CMatchmakingRoomInterface* matchmaking, std::unique_ptr<CSocketManager> sockets)
    : CRoom(false, matchmaking), m_sockets(sockets ? std::move(sockets) : std::make_unique<CSocketManagerWin32>()) {}

// Nothing will call Update any more, so the closing happens here; BeginLeave is skipped when a
// leave was already requested.
CRoomWin32::~CRoomWin32() {
  m_destroying = true;
  if (GetState() != kClosed) {
    const int32_t state = GetState();
    if ((state == kHosting || state == kHolding || state == kJoined) && !m_leaveRequested) {
      m_leaveRequested = true;
      BeginLeave();
    }
    Close(6);
  }
}

void CRoomWin32::Host(CProfile& profile, const CRoomSettings& settings) {
  SetLocalUsers({profile.GetLocalIndex()});
  m_pendingFirstSlotCount = settings.firstSlotCount;
  m_pendingSecondSlotCount = settings.secondSlotCount;
  m_startPending = true;
  m_settings[0] = settings.value;
  m_roomId = static_cast<uint64_t>(static_cast<int64_t>(g_nextRoomId.fetch_add(1)));
  SetState(kHosting);
  AddFlags(settings.flags);
}

bool CRoomWin32::RequestClose() {
  if (GetState() == kClosed) return true;
  m_leaveRequested = true;
  return false;
}

void CRoomWin32::Update(float seconds) {
  m_sockets->Update(seconds);
  // One step per update: a leave requested before the first update still lets communication start,
  // and Close follows an update later.
  if (m_startPending) {
    m_startPending = false;
    StartComms(0, m_pendingFirstSlotCount, m_pendingSecondSlotCount);
  } else if (m_leaveRequested) {
    m_leaveRequested = false;
    Close(0);
  }
}

std::unique_ptr<CPeerManager> CRoomWin32::CreatePeerManager(const CChannelTable& channels) {
  return std::make_unique<CPeerManager>(*m_sockets, channels, GetLocalPeerId(), CEndpointIp::Loopback());
}

void CRoomWin32::Leave(int32_t /*reason*/) {
  if (GetState() == kCreated || GetState() == kClosed || m_leaveRequested) return;
  m_leaveRequested = true;
  BeginLeave();
}

// A missing main object, profile manager or primary profile yields a zeroed record.
CProfileRecord CRoomWin32::GetLocalUserRecord() const {
  CMain* main = CMain::GetInstance();
  CProfileManager* profiles = main != nullptr ? main->GetProfileManager() : nullptr;
  CProfile* primary = profiles != nullptr ? profiles->GetPrimaryProfile() : nullptr;
  return primary != nullptr ? primary->GetRecord() : CProfileRecord{};
}

}  // namespace Network
