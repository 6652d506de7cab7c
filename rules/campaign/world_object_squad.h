#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "rules/campaign/world_object.h"

namespace Logic::KS {

class CWorldMap;

// A group travelling on the strategic map: a route of segments planned on
// the world navigation mesh, a destination object that may move, a speed
// and the state machine idle, travelling, held and arrived. Its record is
// the world object's body, then the route, the state and the perception.
class CWorldObjectSquad : public CWorldObject {
 public:
  static constexpr int32_t kStateIdle = 0;
  static constexpr int32_t kStateTravelling = 2;
  static constexpr int32_t kStateHeld = 3;
  static constexpr int32_t kStateArrived = 4;
  static constexpr int32_t kEventRouteFinished = 1;
  static constexpr float kStartSpeed = 0.05f;
  // How far squads are seen on the map.
  static constexpr float kEncounterDistance = 80.0f;

  using CSegment = std::deque<CMatVector2>;

  // The map is the world's and outlives the squad.
  CWorldObjectSquad(int32_t type, int32_t id, CWorldEventLog* eventLog, CWorldMap& map);

  int32_t GetState() const { return m_state; }
  float GetSpeed() const { return m_speed; }
  void SetSpeed(float speed) { m_speed = speed; }
  CWorldObject* GetDestination() const { return m_destination; }
  int32_t GetDestinationMode() const { return m_mode; }
  int32_t GetDestinationAppend() const { return m_append; }
  const std::deque<CSegment>& GetRoute() const { return m_route; }

  // Snapped onto the world mesh; off the mesh the squad stays where it is.
  void SetPosition(const CMatVector2& point) override;
  bool IsPresent() const override { return GetMemberCount() != 0; }
  CWorldPerception* GetPerception() override { return &m_perception; }
  virtual int32_t GetMemberCount() const { return 0; }
  virtual bool IsGarrison() const { return false; }
  virtual int32_t GetAverageCamouflage(int32_t /*index*/) const { return 0; }
  virtual void Update(float seconds);

  bool SetDestination(CWorldObject* destination, int32_t mode, int32_t append);
  // The destination of a loaded squad, whose record brought its route
  // already: nothing is planned again.
  void RestoreDestination(CWorldObject* destination, int32_t mode, int32_t append) {
    m_destination = destination;
    m_mode = mode;
    m_append = append;
  }
  bool PlanRoute(const CMatVector2& target, int32_t mode, int32_t append);
  // The path PlanRoute would add, into `segment` (emptied first); the squad
  // and its route stay as they are. The map screen previews orders with it.
  bool PlanPath(CSegment& segment, const CMatVector2& target, int32_t mode, bool append) const;
  bool BuildPath(CSegment& segment, const CMatVector2& target, int32_t mode, bool fromRouteEnd) const;
  void AppendSegment(const CSegment& segment, bool keep);
  void ClearRoute() { m_route.clear(); }
  void ClearDestination();
  void CancelLastSegment();
  CMatVector2 GetRouteEnd() const;
  bool IsRouteEmpty() const { return m_route.empty(); }
  void ForEachRoutePoint(std::vector<CMatVector2>& points) const;
  int32_t EstimateTravelHours(const std::vector<CMatVector2>& points) const;
  float SegmentTravelSeconds(const CMatVector2& from, const CMatVector2& to) const;
  void MoveAlongRoute(float distance);
  void LeaveArea(int32_t sectorNumber);
  void SetHeld(bool held);
  void ResetEmpty();

  // The travel cost of a world-mesh area code: a cost divides the speed.
  static float GetAreaCost(int32_t area);

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

  CWorldMap& GetMap() const { return m_map; }
  void SetState(int32_t state) { m_state = state; }

 private:
  float GetArrivalThreshold() const;
  // The area code under a map point; -1 when no polygon is found.
  int32_t FindArea(const CMatVector2& point) const;

  int32_t m_state = kStateIdle;
  CWorldPerception m_perception;
  CWorldMap& m_map;
  float m_speed = kStartSpeed;
  std::deque<CSegment> m_route;
  int32_t m_append = 0;
  int32_t m_mode = 1;
  CWorldObject* m_destination = nullptr;
};

}  // namespace Logic::KS
