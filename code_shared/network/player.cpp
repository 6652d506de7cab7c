/*
 * Ties a player to its room and, for a local user, to a profile it holds a counted reference on.
 */
#include "code_shared/network/player.h"

#include "code_shared/network/main.h"
#include "code_shared/network/room.h"

namespace Network {

CPlayer::CPlayer(CRoom& room, const CPlayerEntry& entry, bool local, bool owner) : m_room(&room), m_entry(entry) {
  if (owner) m_flags |= kOwner;
  if (local) {
    m_flags |= kLocal;
    CMain* main = CMain::GetInstance();
    CProfileManager* profiles = main != nullptr ? main->GetProfileManager() : nullptr;
    m_profile = profiles != nullptr ? profiles->GetProfile(entry.info.localUserIndex) : nullptr;
    if (m_profile != nullptr) m_profile->AddReference();
  }
}

CPlayer::~CPlayer() {
  // Released here and not in OnOrphaned, so observers of an orphaned player can still read its
  // profile.
  if (m_profile != nullptr) m_profile->ReleaseReference();
}

void CPlayer::OnOrphaned() {
  m_listIndex = -1;
  // Stops the player from keeping the room's memory alive once dropped.
  m_room.Reset();
}

void CPlayer::SetReady(bool ready) {
  m_entry.readyFlags =
      ready ? (m_entry.readyFlags | CPlayerEntry::kReady) : (m_entry.readyFlags & ~CPlayerEntry::kReady);
}

}  // namespace Network
