/*
 * Passes the tactical character's agent calls on to one crowd move entity. It keeps no state
 * besides the pointer, so what it reports is what the entity holds at that moment.
 */
#pragma once

#include "code_shared/navigation/move_entity.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

// A character's agent on the level's crowd: the tactical character's view of
// one move entity, which it owns and releases.
class CMoveEntityAgent : public CTacticalAgent {
 public:
  // Takes over the caller's reference without adding one. The pointer must not be null, since the
  // methods and the destructor use it unchecked.
  explicit CMoveEntityAgent(CNavMoveEntity* entity) : m_entity(entity) {}
  ~CMoveEntityAgent() override { m_entity->Release(); }
  // A copy would release the same entity a second time.
  CMoveEntityAgent(const CMoveEntityAgent&) = delete;
  CMoveEntityAgent& operator=(const CMoveEntityAgent&) = delete;

  // The local is the vector the entity's getter asks for; returning by value keeps the result
  // valid once the local is gone.
  CMatVector3 GetPosition() const override {
    CMatVector3 p;
    return m_entity->GetPosition(p);
  }
  CMatVector3 GetVelocity() const override {
    CMatVector3 v;
    return m_entity->GetVelocity(v);
  }
  CMatVector3 GetDesiredVelocity() const override {
    CMatVector3 v;
    return m_entity->GetDesiredVelocity(v);
  }
  // State and mode are the same value of the entity, so SetMode changes what both report.
  int32_t GetState() const override { return m_entity->GetState(); }
  // The entity's own states: 0 walking, 1 on a link, 2 parked.
  int32_t GetMode() const override { return m_entity->GetState(); }
  void SetMode(int32_t mode) override { m_entity->SetState(mode); }
  void SetMoveParameters(float maxSpeed, float rate) override {
    m_entity->SetMaxSpeed(maxSpeed);
    m_entity->SetMaxAcceleration(rate);
  }
  bool FindPath(CNavPath& path) override { return m_entity->FindPath(path); }
  // The point is handed on as a changeable reference, so the caller should expect that it may come
  // back altered.
  bool SetMoveTarget(CMatVector3& point) override { return m_entity->SetMoveTarget(point); }
  void Stop() override { m_entity->Stop(); }
  float GetDistanceToGoal() const override { return m_entity->GetDistanceToGoal(); }
  CMatVector3 GetMoveTarget() const override {
    CMatVector3 p;
    return m_entity->GetMoveTarget(p);
  }
  bool CanReach(const CMatVector3& point) const override { return m_entity->CanReach(point); }
  uint32_t GetOffMeshLink() override { return m_entity->GetOffMeshLink(); }
  uint32_t FindPathPolygon(uint8_t area, uint16_t flags, int32_t count) override {
    return m_entity->FindPathPolygon(area, flags, count);
  }
  void SetOffMesh(uint32_t linkId, bool on) override { m_entity->SetOffMesh(linkId, on); }
  bool SetPosition(const CMatVector3& point) override { return m_entity->SetPosition(point); }
  bool SnapPoint(CMatVector3& point, int32_t extentsClass) const override {
    return m_entity->SnapPoint(point, extentsClass);
  }
  // The reference is good only while this agent lives, because the agent's destructor gives up its
  // hold.
  CNavMoveEntity& Entity() { return *m_entity; }

 private:
  CNavMoveEntity* m_entity;
};

}  // namespace Logic::KS
