#pragma once

// A small sector for the NPC groups: the level "ridge" maps its x-z square
// 0 to 200 onto the map square 100 to 120 (map x along the level's z), two
// locations split it along z = 100, and a flat box mesh whose
// seed-connected ground can be switched off.
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/random.h"
#include "engine/logic/object.h"
#include "engine/logic/path.h"
#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/tactical/npc_groups.h"
#include "tests/rules/tactical_fixtures/box_nav_mesh.h"
#include "tools/world_texts/world_demo_files.h"

namespace tactical_fixtures {

// The box mesh, larger, with the polygons of preset 5 (those joined to a
// seed object) present or missing, everywhere or in some areas, answering
// the distance to a wall as the radius itself when none lies within it.
// Counts the look-ups by preset.
class CSeededNavMesh : public CBoxNavMesh {
 public:
  CSeededNavMesh() : CBoxNavMesh(2500.0f) {}
  bool FindNearestPoint(CMatVector3& point, NavPolyRef& ref, int32_t preset, const float* halfExtents) override {
    ++lookups[preset];
    if (preset == 5 && !IsSeededAt(point)) return false;
    return CBoxNavMesh::FindNearestPoint(point, ref, preset, halfExtents);
  }
  bool DistanceToWall(const CMatVector3& point, float& distance, float radius, int32_t preset) override {
    if (preset == 5 && !IsSeededAt(point)) return false;
    if (!CBoxNavMesh::DistanceToWall(point, distance, radius, preset)) distance = radius;
    return true;
  }
  bool IsSeededAt(const CMatVector3& point) const {
    if (!seeded) return false;
    for (const CBox& area : unseeded) {
      if (area.Contains(point.x, point.z)) return false;
    }
    return true;
  }
  bool seeded = true;
  std::vector<CBox> unseeded;
  std::map<int32_t, int32_t> lookups;
};

struct CNpcGroupLevel {
  CNpcGroupLevel() {
    files.Put("sectors.txt", "Sector(6, City, \"Ridge\") { Area 100 100 20 20 }");
    files.Put("locations.txt", "");
    map = std::make_unique<Logic::KS::CWorldMap>("data\\configs\\", "main_", nullptr, nullptr, files);
    frame = std::make_unique<Logic::KS::CLevelMapPlacement>("ridge", CMatVector3(100, 0, 100), *map, false);
    // Level z below 100 is the first location, above it the second.
    AddLocation(1, {100, 100, 110, 120}, Logic::KS::kSidePlayer);
    AddLocation(2, {110, 100, 120, 120}, 2);
  }

  Logic::KS::CWorldObjectLocation& AddLocation(int32_t id, const std::array<float, 4>& area, int32_t side) {
    locations.push_back(std::make_unique<Logic::KS::CWorldObjectLocation>(
        id, 6, std::vector<Logic::KS::CWorldObjectLocation::CArea>{area}, "loc", false, 0, 0, 0, 0,
        std::array<uint32_t, 5>{}, 52, nullptr, nullptr));
    locations.back()->SetSide(side);
    locations.back()->SetPosition(CMatVector2(area[0] + 1.0f, area[1] + 1.0f));
    return *locations.back();
  }

  // A box object of layer 7 with its corner at the point, half sizes 5, 3, 5.
  Logic::CObject& AddObject(const CMatVector3& at, int16_t layer = 7, int16_t subtype = 0, const std::string& name = "",
                            float heading = 0.0f) {
    objects.push_back(std::make_unique<Logic::CObject>());
    Logic::CObject& object = *objects.back();
    object.layer = layer;
    object.subtype = subtype;
    object.name = name;
    object.position = at;
    object.extents = CMatVector3(5, 3, 5);
    object.orientation.m00 = std::cos(heading);
    object.orientation.m02 = std::sin(heading);
    object.orientation.m11 = 1.0f;
    object.orientation.m20 = -std::sin(heading);
    object.orientation.m22 = std::cos(heading);
    return object;
  }

  static Logic::CPath MakePath(const std::string& secondName, std::vector<CMatVector3> points) {
    Logic::CPath path;
    path.name = "path";
    path.secondName = secondName;
    path.points = std::move(points);
    return path;
  }

  // Both groups added to a new table.
  std::unique_ptr<Logic::KS::CCombatGroupTable> MakeTable() {
    auto table = std::make_unique<Logic::KS::CCombatGroupTable>(random, &mesh);
    for (const auto& location : locations) table->AddGroup(*frame, *location);
    return table;
  }

  WorldMapFixture::CFiles files;
  std::unique_ptr<Logic::KS::CWorldMap> map;
  std::unique_ptr<Logic::KS::CLevelMapPlacement> frame;
  std::vector<std::unique_ptr<Logic::KS::CWorldObjectLocation>> locations;
  std::vector<std::unique_ptr<Logic::CObject>> objects;
  CSeededNavMesh mesh;
  CBaseRandom random{11};
};

}  // namespace tactical_fixtures
