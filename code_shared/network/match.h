#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/signal.h"
#include "code_shared/network/orphanable.h"

namespace Network {

class CRoom;
class CRoomMatchInterface;

// A match of a room: its id, its creation data and its state. The room owns
// its current match; the match passes the room's player-added and
// player-removed notifications on to its own listeners, with (match, player).
class CMatch : public CBaseOrphanableObject {
 public:
  enum EState : int32_t { kCreated = 0, kLoaded = 1, kStarted = 2, kEnding = 3, kEnded = 4 };

  CMatch(CRoom& room, uint32_t id, CRoomMatchInterface& matchInterface, const std::vector<uint8_t>& data);
  ~CMatch() override;

  // Leaves the room alone from now on.
  void OnOrphaned() override;

  // The room's answer about this match; 1 once the match has no room.
  virtual int32_t Query() = 0;
  // Loaded on this machine; the room's management hears of it.
  virtual void SetLoaded() = 0;
  virtual void End(bool localOnly) = 0;

  void SetStarted() { m_state = kStarted; }
  void SetEnding() { m_state = kEnding; }
  void SetEnded() { m_state = kEnded; }
  // Ends the match as the room leaves.
  void Abandon();

  uint32_t GetId() const { return m_id; }
  const std::vector<uint8_t>& GetData() const { return m_data; }
  int32_t GetState() const { return m_state; }
  CRoom* GetRoom() const { return m_room.Get(); }

  CBaseSignal playerAddedSignal;
  CBaseSignal playerRemovedSignal;

  // Handlers on the room's signals.
  void OnRoomLeft(void* room, uint64_t reason);
  void OnRoomPlayerAdded(void* room, uint64_t player);
  void OnRoomPlayerRemoved(void* room, uint64_t player);

 protected:
  void Attach();
  void Detach();

  // The room as the match's operations reach it; only while the match
  // still has the room.
  CRoomMatchInterface* GetMatchInterface() const { return m_room ? m_matchInterface : nullptr; }
  int32_t m_state = kCreated;

 private:
  CRoomMatchInterface* m_matchInterface;
  CObserver<CRoom> m_room;
  uint32_t m_id;
  std::vector<uint8_t> m_data;
};

class CMatchImpl : public CMatch {
 public:
  using CMatch::CMatch;
  int32_t Query() override;
  void SetLoaded() override;
  void End(bool localOnly) override;
};

}  // namespace Network
