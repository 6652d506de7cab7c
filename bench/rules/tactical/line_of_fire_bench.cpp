// Line-of-fire queries between characters of a level-sized ray world against
// the bare physics rays the same queries make, replayed from a recording.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/line_of_fire.h"
#include "rules/tactical/player_pose.h"
#include "tests/rules/tactical_fixtures/ray_world.h"

namespace {

using tactical_fixtures::CRayWorld;

// Both benchmark names end in this number; change them together.
constexpr int kQueries = 1000;

// Held by value, because the replay runs after the query that made the ray has returned.
struct RecordedRay {
  CMatVector3 origin;
  CMatVector3 direction;
  uint32_t mask;
  float length;
};

// Passes every cast on to the world and keeps a copy of it.
class CRecordingRays : public Logic::KS::CCombatRays {
 public:
  // Keeps only a reference, so the world has to outlive the recorder.
  explicit CRecordingRays(CRayWorld& world) : m_world(world) {}
  bool Raycast(Logic::KS::CCombatRayHit& hit, const CMatVector3& origin, const CMatVector3& direction,
               uint32_t groupMask, float length, bool staticOnly) override {
    // Stored before the cast and whatever its result, so the replay repeats misses as well as
    // hits, in the original order.
    rays.push_back({origin, direction, groupMask, length});
    return m_world.Raycast(hit, origin, direction, groupMask, length, staticOnly);
  }
  std::vector<RecordedRay> rays;

 private:
  CRayWorld& m_world;
};

// A character appears twice, as a sphere in the world and as a pose, tied together by the number i
// + 1.
struct Level {
  CRayWorld world;
  std::vector<Logic::KS::CPlayerPose> poses;
};

// A 2000 x 2000 level: 300 buildings and walls, some of them see-through
// fences, and 60 characters standing between them.
Level& BenchLevel() {
  // Built on first use and then shared. Both benchmarks therefore measure the same level, and each
  // calls BenchLevel before its timed loop, which keeps the building out of the figures.
  static Level level = [] {
    Level made;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> at(0.0f, 2000.0f);
    std::uniform_real_distribution<float> size(5.0f, 60.0f);
    std::uniform_real_distribution<float> height(5.0f, 40.0f);
    made.world.AddBox(CMatVector3(0, -10, 0), CMatVector3(2000, 0, 2000), CRayWorld::kGroupTerrain);
    for (int i = 0; i < 300; ++i) {
      const CMatVector3 corner(at(random), 0.0f, at(random));
      auto& box = made.world.AddBox(corner, corner + CMatVector3(size(random), height(random), size(random)),
                                    CRayWorld::kGroupBuilding);
      // Boxes 0, 5, 10 and so on, 60 of the 300, get surface 1 and the others 0; kMaterialFlags
      // holds two entries to go with these two values.
      box.surface = i % 5 == 0 ? 1 : 0;
    }
    for (int i = 0; i < 60; ++i) {
      const CMatVector3 ground(at(random), 0.0f, at(random));
      // With its centre 9 above the ground and a radius of 3, the sphere spans heights 6 to 12.
      // Its ownerWord must equal the id given to the pose below.
      made.world.AddSphere(ground + CMatVector3(0, 9, 0), 3.0f, CRayWorld::kGroupCharacter).ownerWord =
          static_cast<uint32_t>(i + 1);
      made.poses.emplace_back(i + 1, ground, i % 3, CMatVector3(1, 0, 0));
    }
    return made;
  }();
  return level;
}

const std::vector<uint32_t> kMaterialFlags = {0u, 10u};

// Runs the same queries for both benchmarks; only the ray source differs, the world itself or the
// recorder in front of it.
void LineOfFireQueries(Logic::KS::CCombatRays& rays, Level& level) {
  Logic::KS::CCombatRayCaster caster(rays, kMaterialFlags);
  int hits = 0;
  for (int i = 0; i < kQueries; ++i) {
    // A copy, so whatever the query does to the shooter stays out of the shared level.
    Logic::KS::CPlayerPose shooter = level.poses[static_cast<size_t>(i) % level.poses.size()];
    // With 60 poses the two indices differ by 6i + 3, which is odd and so never a multiple of 60:
    // nobody is asked to shoot at themselves. Query 10 pairs pose 10 with 73 % 60 = 13. The pairs
    // repeat after 60 queries.
    const Logic::KS::CPlayerPose& target = level.poses[static_cast<size_t>(i * 7 + 3) % level.poses.size()];
    hits += Logic::KS::CanHitPose(caster, shooter, target) ? 1 : 0;
  }
  benchmark::DoNotOptimize(hits);
}

void LineOfFireBench(benchmark::State& state) {
  Level& level = BenchLevel();
  for (auto _ : state) LineOfFireQueries(level.world, level);
}

void BareRaysBench(benchmark::State& state) {
  Level& level = BenchLevel();
  CRecordingRays recorder(level.world);
  // Recorded once, ahead of the timed loop, so neither the queries nor the growth of the vector
  // count towards the base time.
  LineOfFireQueries(recorder, level);
  state.counters["rays"] = static_cast<double>(recorder.rays.size());
  for (auto _ : state) {
    int hits = 0;
    for (const RecordedRay& ray : recorder.rays) {
      Logic::KS::CCombatRayHit hit;
      // No caster and no pose logic here: what the other benchmark takes beyond this is the cost
      // of the work around the rays.
      hits += level.world.Raycast(hit, ray.origin, ray.direction, ray.mask, ray.length, false) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
}

}  // namespace

BENCHMARK(LineOfFireBench)->Name("ours/line_of_fire_1000");
BENCHMARK(BareRaysBench)->Name("base/line_of_fire_1000");
