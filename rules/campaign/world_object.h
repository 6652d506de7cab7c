#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/vector2.h"
#include "rules/campaign/file_object.h"
#include "rules/campaign/game_time.h"

namespace Logic::KS {

class CWorldEventLog;
class CWorldPerception;

// What stands on the strategic map: locations, mercenaries, squads and
// fights. Saved as the record `wobj`, version 1; derived objects append
// their own body after the base body.
class CWorldObject : public CFileObject {
 public:
  static constexpr int32_t kTypeLocation = 0;
  static constexpr int32_t kTypeMercenary = 1;
  static constexpr int32_t kTypePlayerSquad = 2;
  static constexpr int32_t kTypeComputerSquad = 3;
  static constexpr int32_t kTypeFight = 4;

  // The event log is the world's and must outlive the object (it may be null
  // for objects that never post).
  CWorldObject(int32_t type, int32_t id, CWorldEventLog* eventLog);

  int32_t GetType() const { return m_type; }
  int32_t GetId() const { return m_id; }
  int32_t GetSide() const { return m_side; }
  void SetSide(int32_t side) { m_side = side; }
  const CMatVector2& GetPosition() const { return m_position; }
  float GetVisibility() const { return m_visibility; }
  void SetVisibility(float visibility) { m_visibility = visibility; }
  bool IsKnown() const { return m_known != 0; }
  void SetKnown(bool known) { m_known = known ? 1 : 0; }
  CGameTime GetFirstSeen() const { return m_firstSeen; }
  CGameTime GetLastSeen() const { return m_lastSeen; }

  virtual void SetPosition(const CMatVector2& point) { m_position = point; }
  // Distance from the point to this object; a location measures from its
  // nearest area.
  virtual float GetDistance(const CMatVector2& point) const;
  virtual bool IsPresent() const { return true; }
  virtual CWorldPerception* GetPerception() { return nullptr; }

  void MarkSeen(CGameTime time);
  // Distance between the two objects as each of them measures it.
  float GetSeparation(const CWorldObject& other) const;

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

  // The base body read into locals; applied only once the derived body has
  // been read completely as well.
  struct CBaseBody {
    int32_t side = 0;
    CMatVector2 position;
    float visibility = 0.0f;
    uint8_t known = 0;
    uint32_t firstSeen = 0;
    uint32_t lastSeen = 0;
  };
  static bool ReadBaseBody(CBaseStreamIn& stream, uint16_t version, CBaseBody& body);
  void ApplyBaseBody(const CBaseBody& body);

  CWorldEventLog* GetEventLog() const { return m_eventLog; }

 private:
  int32_t m_type;
  int32_t m_id;
  CWorldEventLog* m_eventLog;
  int32_t m_side = 0;
  CMatVector2 m_position;
  float m_visibility = 0.0f;
  uint8_t m_known = 0;
  CGameTime m_firstSeen;
  CGameTime m_lastSeen;
};

// What one world object sees of the others: its sight radius and one entry
// per object seen, in the order first seen. Saved as the record `wpct`,
// version 1.
class CWorldPerception : public CFileObject {
 public:
  struct CSighting {
    int32_t type = 0;
    int32_t id = 0;
    float separation = 0.0f;
    CGameTime firstTime;
    CGameTime lastTime;
    friend bool operator==(const CSighting&, const CSighting&) = default;
  };

  CWorldPerception();

  float GetSightRadius() const { return m_sightRadius; }
  void SetSightRadius(float radius) { m_sightRadius = radius; }
  const std::vector<CSighting>& GetSightings() const { return m_sightings; }
  void Clear() { m_sightings.clear(); }

  // The observer (this perception's owner) looks for the other object.
  void Perceive(const CWorldObject& observer, CWorldObject& other, CGameTime time);

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  float m_sightRadius = 0.0f;
  std::vector<CSighting> m_sightings;
};

}  // namespace Logic::KS
