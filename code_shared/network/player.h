#pragma once

#include <cstdint>
#include <string>

#include "code_shared/network/orphanable.h"
#include "code_shared/network/room_packet.h"

namespace Network {

class CProfile;
class CRoom;

// One player of a room: its identity as the room packets carry it, and what
// this machine knows of it. The room owns it; others may observe it and find
// it orphaned (list index -1, no room) once the room has dropped it.
class CPlayer : public CBaseOrphanableObject {
 public:
  CPlayer(CRoom& room, const CPlayerEntry& entry, bool local, bool owner);
  ~CPlayer() override;

  void OnOrphaned() override;

  const CPlayerEntry& GetEntry() const { return m_entry; }
  const CPlayerInfo& GetInfo() const { return m_entry.info; }
  uint32_t GetId() const { return m_entry.info.playerId; }
  uint8_t GetNumber() const { return m_entry.info.playerNumber; }
  uint64_t GetPeerId() const { return m_entry.info.peerId; }
  uint8_t GetProfileFlag() const { return m_entry.info.profileFlag; }

  void SetListIndex(int32_t index) { m_listIndex = index; }
  int32_t GetListIndex() const { return m_listIndex; }
  void SetPeerValue(int16_t value) { m_peerValue = value; }
  int16_t GetPeerValue() const { return m_peerValue; }
  void SetName(const std::u16string& name) { m_name = name; }
  const std::u16string& GetName() const { return m_name; }

  bool IsLocal() const { return (m_flags & kLocal) != 0; }
  bool IsOwner() const { return (m_flags & kOwner) != 0; }
  void SetOwner(bool owner) { m_flags = owner ? (m_flags | kOwner) : (m_flags & ~kOwner); }
  bool IsReady() const { return (m_entry.readyFlags & CPlayerEntry::kReady) != 0; }
  void SetReady(bool ready);

  // The local user's profile; null for players of other machines.
  CProfile* GetProfile() const { return m_profile; }
  // The room, until the player is orphaned.
  CRoom* GetRoom() const { return m_room.Get(); }

 private:
  static constexpr uint8_t kOwner = 1;
  static constexpr uint8_t kLocal = 2;

  CObserver<CRoom> m_room;
  CPlayerEntry m_entry;
  uint8_t m_flags = 0;
  std::u16string m_name;
  int32_t m_listIndex = 0;
  CProfile* m_profile = nullptr;
  int16_t m_peerValue = -1;
};

class CPlayerImpl : public CPlayer {
 public:
  using CPlayer::CPlayer;
};

}  // namespace Network
