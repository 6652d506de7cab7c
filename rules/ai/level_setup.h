#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "code_shared/math/vector3.h"

class CNavMesh;

namespace Logic {
class CLevel;
class CObject;
}  // namespace Logic

namespace Logic::KS {

class CCatalogue;
class CCombat;
class CCombatAreaWatch;
class CCombatItem;
class CCombatItemContainer;
class CItemSlot;
class CWorldFinances;
class CWorldMapSetting;
struct COrdnanceServices;

// What one level start works on. The level, combat and ordnance services are
// required; a null setting stands for a level without saved state (every
// start then counts as a first visit), null finances deliver no air mail.
struct CLevelSetupParts {
  const Logic::CLevel* level = nullptr;
  CCombat* combat = nullptr;
  COrdnanceServices* ordnance = nullptr;
  CCombatAreaWatch* areaWatch = nullptr;
  CWorldMapSetting* setting = nullptr;
  CWorldFinances* finances = nullptr;
  // The side that owns the building nearest the point, over every group; false
  // when the level has no building. Tanks take their side from it.
  std::function<bool(const CMatVector3& point, int32_t& ownerSide)> nearestBuildingSide;
};

// Fills a new combat with what the level designer placed (mines, explosives
// spots, doors, containers with the air-mail delivery, ladders, watched
// areas, tanks and target dummies) and restores what the sector's settings
// kept from the last visit. Lives for one start and owns nothing.
class CLevelSetup {
 public:
  // Level object layers and types.
  static constexpr int16_t kLayerAreas = 1;
  static constexpr int16_t kLayerPosts = 2;
  static constexpr int16_t kTypeSeed = 1;
  static constexpr int16_t kLayerLadders = 4;
  static constexpr int16_t kLayerMines = 5;
  static constexpr int16_t kLayerFixtures = 6;
  static constexpr int16_t kTypeDoor = 0;
  static constexpr int16_t kTypeExplosivesSpot = 1;
  static constexpr int16_t kTypeTank = 2;
  static constexpr int16_t kTypeTargetDummy = 3;
  static constexpr int16_t kLayerBuildings = 7;
  static constexpr int16_t kLayerContainers = 8;

  static constexpr int32_t kMineItem = 140;
  static constexpr int32_t kLevelMineSide = 2;
  static constexpr int32_t kVehicleSide = 2;
  static constexpr float kSpotInset = 0.8f;
  static constexpr const char* kAirMailName = "container_airmail";
  static constexpr int32_t kAirMailNumber = 12345;
  // The seed object's polygons and the footprints of tanks not made.
  static constexpr int32_t kSeedPreset = 3;
  static constexpr int32_t kSeedFlags = 32;
  static constexpr int32_t kFootprintFlags = 8;
  static constexpr int32_t kFootprintPolys = 100;

  explicit CLevelSetup(const CLevelSetupParts& parts) : m_parts(parts) {}

  // The level-object steps: mines, explosives spots, doors, containers,
  // ladders, areas. Answers whether this was the sector's first visit.
  bool Run();
  // Marks the polygons connected to every seed object.
  void MarkSeedPolygons();
  void PlaceVehicles();

  void PlaceMines(const CWorldMapSetting* setting);
  void PlaceExplosivesSpots(CWorldMapSetting* setting);
  void PlaceDoors(CWorldMapSetting* setting);
  void PlaceContainers(CWorldMapSetting* setting);
  void PlaceLadders();
  void RegisterAreas();

 private:
  std::vector<Logic::CObject*> ObjectsOf(int16_t layer, int16_t type) const;
  void LearnItem(CCombatItem& item) const;
  CCombatItemContainer& CreateContainer(int32_t kind, const std::vector<CItemSlot>& items, bool known, int32_t state,
                                        int32_t number, int32_t capacity, CMatVector3 position,
                                        const Logic::CObject* source);

  CLevelSetupParts m_parts;
};

// The centre of a box object: its position plus its rotated half extents.
CMatVector3 GetObjectCentre(const Logic::CObject& object);
// A decimal number at the start of the text (optional white space and sign);
// 0 without digits. Values beyond 32 bits saturate.
int32_t ReadObjectNumber(const std::string& text);

}  // namespace Logic::KS
