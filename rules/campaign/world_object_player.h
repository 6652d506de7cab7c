#pragma once

#include <cstdint>

#include "rules/campaign/game_time.h"
#include "rules/campaign/world_object.h"

namespace Logic::KS {

class CWorldCharacter;
class CWorldMap;
class CWorldTroopManager;

// A hired mercenary on the strategic map (type 1): where it is, whether it
// travels in a squad or stays at a location, its duty, contract and service
// time. A new hire arrives at the player's base at noon. Its record is the
// world object's body, then the service start, contract days, state, squad
// id and timer.
class CWorldObjectPlayer : public CWorldObject {
 public:
  static constexpr int32_t kStateStaying = 0;
  static constexpr int32_t kStateInSquad = 1;
  static constexpr int32_t kStateDoctor = 3;
  static constexpr int32_t kStatePatient = 4;
  static constexpr int32_t kStateTraining = 6;
  static constexpr int32_t kStateArriving = 7;
  static constexpr int32_t kEventArrived = 10;

  // The character and the map are the world's and outlive the object.
  CWorldObjectPlayer(int32_t id, CWorldCharacter& character, CWorldEventLog* eventLog, CWorldMap& map, CGameTime time);

  CWorldCharacter& GetCharacter() const { return m_character; }
  int32_t GetState() const { return m_state; }
  void SetState(int32_t state) { m_state = state; }
  int32_t GetSquadId() const { return m_squadId; }
  int32_t GetContractDays() const { return m_contractDays; }
  void AddContractDays(int32_t days) { m_contractDays += days; }
  void SetContractDays(int32_t days) { m_contractDays = days; }
  bool IsContractEnded() const { return m_contractEnded != 0; }
  CGameTime GetServiceStart() const { return m_serviceStart; }
  CGameTime GetTimer() const { return m_timer; }
  // The squad it belongs to, or -1 outside a squad.
  int32_t GetOwnSquad() const { return m_state == kStateInSquad ? m_squadId : -1; }

  // Outside a squad the stationed counts of the locations left and reached
  // follow the move.
  void SetPosition(const CMatVector2& point) override;
  void StopActivity();
  void JoinSquad(int32_t squadId);
  void MinuteUpdate(CGameTime now, CWorldTroopManager& troops);
  // The doctor's hour: each patient at its location is treated once its
  // waiting passes twelve hours.
  void TreatPatients(CWorldTroopManager& troops);

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  void ChangeStationedCount(int32_t delta) const;
  void Arrive(CGameTime now, CWorldTroopManager& troops);

  CWorldCharacter& m_character;
  CWorldMap& m_map;
  CGameTime m_serviceStart;
  int32_t m_contractDays = 0;
  uint8_t m_contractEnded = 0;
  int32_t m_state = kStateArriving;
  int32_t m_squadId = -1;
  CGameTime m_timer;
};

}  // namespace Logic::KS
