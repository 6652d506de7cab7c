// The level's collision file: written by the kit from the navigation mesh
// source, read by the game, refused when damaged; and the ground the game
// opens from it stops rays at the building's walls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rules/ai/combat_ground.h"
#include "rules/ai/level_collision.h"
#include "rules/ai/level_instance.h"
#include "rules/campaign/combat_rays.h"
#include "tools/fight/fight.h"
#include "tools/fight/fight_ground.h"
#include "tools/level_collision/level_collision_writer.h"
#include "tools/navmesh/navmesh_source.h"

namespace {

using Logic::KS::CLevelSolid;
using Bytes = std::vector<uint8_t>;

constexpr const char* kDataRoot = "data\\";
constexpr const char* kLevelFile = "Old_Mine.lvl";
// The collision group of the level's walls and solids, as the rays name it.
constexpr uint32_t kBuildingParts = 1u << 8;

const Kit::Fight::CFightFiles& DemoFiles() {
  static const Kit::Fight::CFightFiles files = [] {
    Kit::Fight::CFightFiles built;
    std::string error;
    EXPECT_TRUE(Kit::Fight::BuildFightFiles(KST_DEMO_DIR, built, error)) << error;
    return built;
  }();
  return files;
}

NavMeshSource DemoSource() {
  NavMeshSource source;
  std::string error;
  EXPECT_TRUE(ParseNavMeshSource(DemoFiles().navSource, ".", source, error)) << error;
  return source;
}

Bytes DemoCollision() {
  return Kit::LevelCollision::WriteLevelCollision(Kit::LevelCollision::CollisionOfNavSource(DemoSource()));
}

void PutFloat(Bytes& bytes, size_t at, float value) { std::memcpy(bytes.data() + at, &value, sizeof(value)); }

TEST(LevelCollision, the_demo_level_round_trips_with_its_walls_and_solids) {
  const NavMeshSource source = DemoSource();
  const std::vector<CLevelSolid> written = Kit::LevelCollision::CollisionOfNavSource(source);
  // Five walls of the building, the crates, the island and the lookout's
  // four posts, deck, three braces and ten rails.
  ASSERT_EQ(written.size(), 25u);
  ASSERT_EQ(source.solids.size(), 25u);
  const Bytes bytes = Kit::LevelCollision::WriteLevelCollision(written);
  EXPECT_EQ(bytes.size(), Logic::KS::kLevelCollisionHeaderSize + 25 * Logic::KS::kLevelSolidSize);
  std::vector<CLevelSolid> read;
  std::string error;
  ASSERT_TRUE(Logic::KS::ReadLevelCollision(bytes.data(), bytes.size(), read, error)) << error;
  ASSERT_EQ(read.size(), written.size());
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(std::memcmp(read[i].corners, source.solids[i].corners, sizeof(read[i].corners)), 0) << i;
    EXPECT_EQ(read[i].y0, source.solids[i].y0) << i;
    EXPECT_EQ(read[i].y1, source.solids[i].y1) << i;
  }
  // The lookout's deck is 28 to 30 units up.
  EXPECT_EQ(read[11].y0, 28.0f);
  EXPECT_EQ(read[11].y1, 30.0f);
  EXPECT_EQ(Logic::KS::LevelCollisionPath(kDataRoot, kLevelFile), "data\\levels\\Old_Mine.col");
}

TEST(LevelCollision, a_floor_above_the_ground_becomes_a_slab_and_one_on_it_does_not) {
  NavMeshSource source;
  std::string error;
  ASSERT_TRUE(ParseNavMeshSource("ground -10 -10 10 10 0\nground 20 0 40 10 25\n", ".", source, error)) << error;
  const std::vector<CLevelSolid> solids = Kit::LevelCollision::CollisionOfNavSource(source);
  ASSERT_EQ(solids.size(), 1u);
  EXPECT_EQ(solids[0].y1, 25.0f);
  EXPECT_EQ(solids[0].y0, 25.0f - Kit::LevelCollision::kFloorThickness);
  EXPECT_EQ(solids[0].corners[0][0], 20.0f);
  EXPECT_EQ(solids[0].corners[2][1], 10.0f);
}

TEST(LevelCollision, damaged_files_are_refused_with_the_reason) {
  const Bytes good = DemoCollision();
  struct CCase {
    const char* what;
    Bytes bytes;
    const char* reason;
  };
  Bytes badTag = good;
  badTag[0] = 'X';
  Bytes badVersion = good;
  badVersion[4] = 2;
  Bytes hugeCount = good;
  hugeCount[11] = 0x7F;
  Bytes truncated(good.begin(), good.end() - 1);
  Bytes trailing = good;
  trailing.push_back(0);
  Bytes notANumber = good;
  PutFloat(notANumber, Logic::KS::kLevelCollisionHeaderSize + 4, std::nanf(""));
  Bytes farAway = good;
  PutFloat(farAway, Logic::KS::kLevelCollisionHeaderSize, 1.0e9f);
  Bytes upsideDown = good;
  PutFloat(upsideDown, Logic::KS::kLevelCollisionHeaderSize + 32, 100.0f);
  const CCase cases[] = {
      {"empty", {}, "too short"},
      {"a header cut short", Bytes(good.begin(), good.begin() + 11), "too short"},
      {"another tag", badTag, "KCOL"},
      {"another version", badVersion, "version 2"},
      {"too many solids", hugeCount, "too many"},
      {"a solid cut short", truncated, "take"},
      {"bytes after the last solid", trailing, "take"},
      {"a coordinate that is no number", notANumber, "out of the world"},
      {"a coordinate beyond the world", farAway, "out of the world"},
      {"a top below the bottom", upsideDown, "top below"},
  };
  for (const CCase& test : cases) {
    std::vector<CLevelSolid> solids(3);
    std::string error;
    EXPECT_FALSE(Logic::KS::ReadLevelCollision(test.bytes.data(), test.bytes.size(), solids, error)) << test.what;
    EXPECT_NE(error.find(test.reason), std::string::npos) << test.what << ": " << error;
    EXPECT_TRUE(solids.empty()) << test.what;
  }
}

// The files a level's ground opens, as the game ships them below the data
// root; the collision only when given.
Kit::Fight::CMemoryFiles GroundFiles(const Bytes* collision) {
  Kit::Fight::CMemoryFiles files;
  const Bytes& mesh = DemoFiles().navMesh;
  files.texts["data\\levels\\Old_Mine.nav"] = std::string(mesh.begin(), mesh.end());
  if (collision != nullptr)
    files.texts["data\\levels\\Old_Mine.col"] = std::string(collision->begin(), collision->end());
  return files;
}

struct CRay {
  const char* what;
  CMatVector3 from;
  CMatVector3 to;
  bool blocked;
};

// Head-high rays at the building: through its walls, and through its open
// doorway (no door leaf stands in the scene before the fight syncs it); and
// rays from the east at the lookout, whose ground under the deck and space
// between the deck and its rails are open.
const CRay kRays[] = {
    {"through the north wall", {0.0f, 15.0f, -80.0f}, {0.0f, 15.0f, 0.0f}, true},
    {"through the east wall", {80.0f, 15.0f, 0.0f}, {0.0f, 15.0f, 0.0f}, true},
    {"through the doorway", {0.0f, 15.0f, 80.0f}, {0.0f, 15.0f, 0.0f}, false},
    {"over the crates", {90.0f, 15.0f, -15.0f}, {45.0f, 15.0f, -15.0f}, false},
    {"into the crates", {90.0f, 5.0f, -15.0f}, {45.0f, 5.0f, -15.0f}, true},
    {"under the lookout's deck", {-100.0f, 20.0f, -145.0f}, {-200.0f, 20.0f, -145.0f}, false},
    {"into the lookout's deck", {-100.0f, 29.0f, -145.0f}, {-200.0f, 29.0f, -145.0f}, true},
    {"into the lookout's brace", {-100.0f, 13.5f, -145.0f}, {-200.0f, 13.5f, -145.0f}, true},
    {"into a post of the lookout", {-100.0f, 20.0f, -131.0f}, {-200.0f, 20.0f, -131.0f}, true},
    {"between the lookout's deck and rails", {-100.0f, 32.0f, -145.0f}, {-200.0f, 32.0f, -145.0f}, false},
    {"into the lookout's rail", {-100.0f, 39.5f, -145.0f}, {-200.0f, 39.5f, -145.0f}, true},
};

bool Blocked(Logic::KS::CCombatRays& rays, const CRay& ray, Logic::KS::CCombatRayHit& hit) {
  const CMatVector3 path = ray.to - ray.from;
  return rays.Raycast(hit, ray.from, path.GetNormalized(), kBuildingParts, path.Length(), false);
}

TEST(LevelCollision, the_ground_opened_from_the_shipped_files_stops_rays_at_the_walls) {
  const Bytes collision = DemoCollision();
  const Kit::Fight::CMemoryFiles files = GroundFiles(&collision);
  Logic::KS::CCombatGround ground(7u);
  std::string error;
  ASSERT_TRUE(ground.OpenLevel(kDataRoot, kLevelFile, files, error)) << error;
  Logic::KS::CLevelEnvironment environment;
  ground.FillEnvironment(environment);
  ASSERT_NE(environment.rays, nullptr);
  for (const CRay& ray : kRays) {
    Logic::KS::CCombatRayHit hit;
    EXPECT_EQ(Blocked(*environment.rays, ray, hit), ray.blocked) << ray.what;
  }
  // The north wall's face, 30 units north of the building's middle.
  Logic::KS::CCombatRayHit hit;
  ASSERT_TRUE(Blocked(*environment.rays, kRays[0], hit));
  EXPECT_NEAR(hit.point.z, -30.0f, 0.01f);
  EXPECT_EQ(hit.group, 8);
}

TEST(LevelCollision, the_ground_refuses_a_level_whose_files_are_missing_or_damaged) {
  Logic::KS::CCombatGround ground(7u);
  std::string error;
  EXPECT_FALSE(ground.OpenLevel(kDataRoot, kLevelFile, Kit::Fight::CMemoryFiles(), error));
  EXPECT_NE(error.find("no navigation mesh"), std::string::npos) << error;
  EXPECT_FALSE(ground.IsOpen());

  // A level shipped without its walls would let every shot through them.
  EXPECT_FALSE(ground.OpenLevel(kDataRoot, kLevelFile, GroundFiles(nullptr), error));
  EXPECT_NE(error.find("no collision file"), std::string::npos) << error;
  EXPECT_NE(error.find("Old_Mine.col"), std::string::npos) << error;
  EXPECT_FALSE(ground.IsOpen());

  const Bytes whole = DemoCollision();
  const Bytes damaged(whole.begin(), whole.begin() + 20);
  EXPECT_FALSE(ground.OpenLevel(kDataRoot, kLevelFile, GroundFiles(&damaged), error));
  EXPECT_NE(error.find("Old_Mine.col"), std::string::npos) << error;
  EXPECT_NE(error.find("bytes where"), std::string::npos) << error;
  EXPECT_FALSE(ground.IsOpen());
}

// The tutorial's level as the demo ships it: its ground opens with its
// collision file, and the building's walls stop what they stop in the mine.
TEST(LevelCollision, the_shipped_tutorial_level_stops_rays_at_the_buildings_walls) {
  Kit::Fight::CMemoryFiles files;
  for (const char* name : {"tutorial.nav", "tutorial.col"}) {
    std::ifstream in(std::string(KST_DEMO_DATA) + "/levels/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    files.texts[std::string("data\\levels\\") + name] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  Logic::KS::CCombatGround ground(7u);
  std::string error;
  ASSERT_TRUE(ground.OpenLevel(kDataRoot, "tutorial.lvl", files, error)) << error;
  Logic::KS::CLevelEnvironment environment;
  ground.FillEnvironment(environment);
  for (const CRay& ray : {kRays[0], kRays[1], kRays[2]}) {
    Logic::KS::CCombatRayHit hit;
    EXPECT_EQ(Blocked(*environment.rays, ray, hit), ray.blocked) << ray.what;
  }
}

}  // namespace
