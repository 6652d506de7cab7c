#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/signal.h"
#include "code_shared/network/orphanable.h"

namespace Network {

class CMatchmakingRequest;
class CProfile;
class CRoom;

// What a room asks for when it is created.
struct CRoomSettings {
  static constexpr uint32_t kFlagOnline = 1;
  // Or-ed into the room's flags.
  uint32_t flags = 0;
  // Players admitted, and further slots.
  uint32_t firstSlotCount = 0;
  uint32_t secondSlotCount = 0;
  // The first word of the room's settings record.
  uint32_t value = 0;
};

// A room found elsewhere, as a join offers it.
struct CRoomDescription {
  uint64_t roomId = 0;
  uint32_t firstSlotCount = 0;
  uint32_t secondSlotCount = 0;
  // 0 and 1 the two counts, 2 their sum, others 0.
  uint32_t GetSlotCount(int32_t index) const;
};

// The matchmaking as its rooms report to it.
class CMatchmakingRoomInterface {
 public:
  virtual ~CMatchmakingRoomInterface() = default;
  virtual void OnRoomResult(CRoom& room, int32_t code) = 0;
  virtual void OnRoomLeft(CRoom& room, int32_t reason) = 0;
};

// Work the matchmaking drives every frame until it is finished and nobody
// owns it any more.
class CMatchmakingTask : public CBaseOrphanableObject {
 public:
  void OnOrphaned() override {}
  virtual bool IsFinished() const = 0;
  virtual void Update(float seconds) = 0;
};

// Creates rooms, keeps a list of them, drives them every frame and lets them
// go once they are closed and nobody owns them. Its lists never own; whoever
// asked for a room or request holds the owning handle. Result codes of the
// room operations: 0 done, 1 refused, 2 not offered here, 3 busy.
class CMatchmaking : public CMatchmakingRoomInterface {
 public:
  static constexpr int32_t kDone = 0;
  static constexpr int32_t kRefused = 1;
  static constexpr int32_t kNotOffered = 2;
  static constexpr int32_t kBusy = 3;

  CMatchmaking() = default;
  ~CMatchmaking() override;
  CMatchmaking(const CMatchmaking&) = delete;
  CMatchmaking& operator=(const CMatchmaking&) = delete;

  // Emitted with (room, code): the outcome of hosting or joining.
  CBaseSignal roomResultSignal;
  // Emitted with (room, reason) when a room is left.
  CBaseSignal roomLeftSignal;

  void OnRoomResult(CRoom& room, int32_t code) override;
  void OnRoomLeft(CRoom& room, int32_t reason) override;

  virtual int32_t FindRooms(CProfile* profile, const CRoomSettings& settings, COwner<CRoom>& room) = 0;
  virtual int32_t CreateRoom(CProfile* profile, const CRoomSettings& settings, COwner<CRoom>& room) = 0;
  virtual int32_t JoinRoom(CProfile* profile, const CRoomDescription& description, COwner<CRoom>& room) = 0;
  // Asks the room to leave; 0.
  virtual int32_t LeaveRoom(const COwner<CRoom>& room);
  virtual int32_t JoinRoomByInvite(CProfile* profile, uint64_t invite, COwner<CRoom>& room) = 0;
  virtual bool IsAvailable() const = 0;
  virtual void Update(float seconds);

  // CreateRoom, and the new room joins the list; busy while another room
  // somebody owns is active.
  int32_t Create(CProfile* profile, const CRoomSettings& settings, COwner<CRoom>& room);
  // JoinRoom, for a description that offers a slot of a room not open here.
  int32_t Join(CProfile* profile, const CRoomDescription& description, COwner<CRoom>& room);
  bool CanCreate() const;
  // Starts a request that tries the candidates in turn (the last first) and
  // hosts a room of its own when none accepts.
  void StartRequest(CProfile* profile, const CRoomSettings& settings, std::vector<CRoomDescription> candidates,
                    COwner<CMatchmakingRequest>& request);

  size_t GetRoomCount() const { return m_rooms.size(); }
  size_t GetClosingRoomCount() const { return m_closing.size(); }
  size_t GetRequestCount() const { return m_requests.size(); }

 private:
  std::vector<CObserver<CRoom>> m_rooms;
  std::vector<CObserver<CRoom>> m_closing;
  // Nothing adds tasks of other kinds; the list is driven like the requests.
  std::vector<CObserver<CMatchmakingTask>> m_tasks;
  std::vector<CObserver<CMatchmakingTask>> m_requests;
};

// Matchmaking on this machine only: it hosts rooms here and offers no
// search, join or invitation.
class CMatchmakingWin32 : public CMatchmaking {
 public:
  int32_t FindRooms(CProfile* profile, const CRoomSettings& settings, COwner<CRoom>& room) override;
  int32_t CreateRoom(CProfile* profile, const CRoomSettings& settings, COwner<CRoom>& room) override;
  int32_t JoinRoom(CProfile* profile, const CRoomDescription& description, COwner<CRoom>& room) override;
  int32_t JoinRoomByInvite(CProfile* profile, uint64_t invite, COwner<CRoom>& room) override;
  bool IsAvailable() const override { return true; }
};

// Finds a room: joins the first candidate that accepts, else hosts one.
class CMatchmakingRequest : public CMatchmakingTask {
 public:
  enum EState : int32_t { kWaiting = 2, kTrying = 3, kJoining = 4, kHosting = 5, kFinished = 6 };
  // What the result signal carries.
  struct CResult {
    COwner<CRoom> room;
    int32_t code = 0;
  };
  static constexpr float kWait = 0.2f;

  CMatchmakingRequest(CMatchmaking& matchmaking, CProfile* profile, const CRoomSettings& settings,
                      std::vector<CRoomDescription> candidates);

  bool IsFinished() const override { return m_state == kFinished; }
  void Update(float seconds) override;
  // A hook for each frame of the request.
  virtual void OnFrame(float /*seconds*/) {}

  int32_t GetState() const { return m_state; }
  CRoom* GetRoom() const { return m_room.Get(); }

  // Emitted with (request, CResult*) when the request finishes.
  CBaseSignal resultSignal;

 private:
  void SetState(int32_t state, int32_t result);

  CMatchmaking& m_matchmaking;
  CRoomSettings m_settings;
  CProfile* m_profile;
  int32_t m_state = 0;
  std::vector<CRoomDescription> m_candidates;
  COwner<CRoom> m_room;
  float m_timer = 0.0f;
};

}  // namespace Network
