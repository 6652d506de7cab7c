#pragma once

// A synthetic tactical level for the level-start tests: a logic level made
// by the kit's level-stream writer, a combat with ray-world walls over a
// navigation mesh that records its markings, the ordnance services, the
// sector's settings and the player's finances.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/random.h"
#include "engine/logic/level.h"
#include "rules/ai/combat_area_watch.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/world_map_setting.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/ordnance_item.h"
#include "tests/rules/campaign/world_character_fixture.h"
#include "tests/rules/tactical/ordnance_fixture.h"
#include "tests/rules/tactical_fixtures/box_nav_mesh.h"
#include "tests/rules/tactical_fixtures/ray_world.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"
#include "tools/level_stream/level_stream_writer.h"

namespace level_start_test {

using Kit::LevelStream::ObjectRecord;

// Remembers the markings the level start makes.
class CMarkingNavMesh : public tactical_fixtures::CBoxNavMesh {
 public:
  struct CToggle {
    CMatVector3 position;
    int32_t flags;
    int32_t polys;
    bool sameArea;
  };
  void ToggleFlagsInObjectShape(const CNavObjectShape& shape, int32_t flags, int32_t polys, bool sameArea) override {
    toggles.push_back({shape.position, flags, polys, sameArea});
  }
  bool MarkConnectedPolys(const CMatVector3& point, int32_t preset, int32_t flags) override {
    marks.push_back({point, preset, flags, false});
    return true;
  }
  std::vector<CToggle> toggles;
  std::vector<CToggle> marks;
};

inline ObjectRecord MakeObject(uint32_t id, const std::string& name, int16_t layer, int16_t type,
                               std::array<float, 3> position, std::array<float, 3> extents = {1, 1, 1},
                               int16_t subtype = 0) {
  ObjectRecord object;
  object.id = id;
  object.name = name;
  object.layer = layer;
  object.type = type;
  object.subtype = subtype;
  object.position = position;
  object.extents = extents;
  return object;
}

// One start's combat and services over a shared level and settings.
class CStartedCombat {
 public:
  explicit CStartedCombat(CNavMesh* mesh, tactical_fixtures::CRayWorld& rays)
      : world(mesh, &network, &physics), caster(rays, {}), services{*world.combat, rays, caster, runtimeRandom} {}

  world_character_fixture::CRecordingNetwork network;
  tactical_test::CScriptedPhysics physics;
  tactical_fixtures::CTacticalWorld world;
  Logic::KS::CCombatRayCaster caster;
  CBaseRandom runtimeRandom{11};
  Logic::KS::COrdnanceServices services;
  Logic::KS::CCombatAreaWatch areaWatch;
};

class CSyntheticLevel {
 public:
  bool Load(const std::vector<ObjectRecord>& objects) {
    Kit::LevelStream::LogicPart part;
    part.objects = objects;
    bytes = Kit::LevelStream::WriteLogicPart(part);
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    return level.Load(stream, nullptr);
  }
  std::vector<uint8_t> bytes;
  Logic::CLevel level{nullptr, 10};
};

}  // namespace level_start_test
