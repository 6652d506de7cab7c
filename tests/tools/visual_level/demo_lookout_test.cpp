// The Old Mine's lookout and its ladder as the level draws them, against
// where the level's logic has them: the ladder object the cursor finds, the
// navigation link a climber goes up and the solid the link ends on.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "tests/tools/visual_level/demo_sources.h"
#include "tools/level_stream/level_stream_source.h"
#include "tools/navmesh/navmesh_source.h"
#include "tools/visual_level/sun_light_bake.h"
#include "tools/visual_level/visual_level_source.h"

namespace demo_lookout_test {
namespace {

namespace VL = Kit::VisualLevel;
using Vec = std::array<float, 3>;
using Triangle = std::array<Vec, 3>;

using demo_sources::ReadText;

// The world triangles of the entity whose resource is the given model.
std::vector<Triangle> PlacedModel(const VL::Source& source, const std::string& asset) {
  std::vector<Triangle> triangles;
  for (const VL::Entity& entity : source.entities) {
    for (const auto& group : source.templates) {
      for (const auto& templ : group.templates) {
        if (group.kind != 0 || templ.id != entity.templates[VL::kResourceSlot] || templ.parts.empty() ||
            templ.parts[0].assets != std::vector<std::string>{asset})
          continue;
        std::string error;
        EXPECT_TRUE(VL::PlaceEntityModels(source, entity, VL::kResourceSlot, demo_sources::Models(), triangles, error))
            << error;
      }
    }
  }
  return triangles;
}

struct Bounds {
  Vec low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  Vec high{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
           std::numeric_limits<float>::lowest()};
};

Bounds BoundsOf(const std::vector<Triangle>& triangles) {
  Bounds bounds;
  for (const Triangle& t : triangles) {
    for (const Vec& p : t) {
      for (int i = 0; i < 3; ++i) {
        bounds.low[i] = std::min(bounds.low[i], p[i]);
        bounds.high[i] = std::max(bounds.high[i], p[i]);
      }
    }
  }
  return bounds;
}

// The highest surface of the model straight below (x, z) and at most `ceiling`
// high, or a negative height when there is none.
float SurfaceBelow(const std::vector<Triangle>& triangles, float x, float z, float ceiling) {
  float best = -1.0f;
  for (const Triangle& t : triangles) {
    const float d = (t[1][0] - t[0][0]) * (t[2][2] - t[0][2]) - (t[2][0] - t[0][0]) * (t[1][2] - t[0][2]);
    if (d == 0.0f) continue;
    const float u = ((x - t[0][0]) * (t[2][2] - t[0][2]) - (t[2][0] - t[0][0]) * (z - t[0][2])) / d;
    const float v = ((t[1][0] - t[0][0]) * (z - t[0][2]) - (x - t[0][0]) * (t[1][2] - t[0][2])) / d;
    if (u < 0.0f || v < 0.0f || u + v > 1.0f) continue;
    const float y = t[0][1] + u * (t[1][1] - t[0][1]) + v * (t[2][1] - t[0][1]);
    if (y <= ceiling) best = std::max(best, y);
  }
  return best;
}

TEST(DemoLookout, TheLadderAndThePlatformAreDrawnWhereTheClimberGoes) {
  const std::string world = std::string(KST_DEMO_DIR) + "/world/";
  VL::Source source;
  std::string error;
  ASSERT_TRUE(VL::ParseSource(ReadText(world + "fight_visual.txt"), source, error)) << error;
  NavMeshSource navigation;
  ASSERT_TRUE(ReadNavMeshSourceFile(world + "fight.navsrc", navigation, error)) << error;

  // The tutorial's camp has the same ladder as the mine, over the same
  // ground and models.
  for (const char* logicSource : {"fight_logic.txt", "tutorial_logic.txt"}) {
    SCOPED_TRACE(logicSource);
    Kit::LevelStream::LogicPart logic;
    ASSERT_TRUE(Kit::LevelStream::ParseLogicPartSource(ReadText(world + logicSource), logic, error, world)) << error;
    const auto ladder = std::find_if(logic.objects.begin(), logic.objects.end(),
                                     [](const auto& object) { return object.name == "ladder_lookout"; });
    ASSERT_NE(ladder, logic.objects.end());
    ASSERT_FALSE(ladder->lists[0].empty());
    const auto link = std::find_if(navigation.links.begin(), navigation.links.end(),
                                   [&](const auto& l) { return l.userId == ladder->lists[0].front(); });
    ASSERT_NE(link, navigation.links.end());
    const bool startLow = link->start[1] < link->end[1];
    const float* foot = startLow ? link->start : link->end;
    const float* top = startLow ? link->end : link->start;
    // The solid the climber steps onto.
    const auto solid = std::find_if(navigation.solids.begin(), navigation.solids.end(), [&](const NavSolid& s) {
      float low[2], high[2];
      FootprintBounds(s.corners, low, high);
      return s.y1 == top[1] && top[0] > low[0] && top[0] < high[0] && top[2] > low[1] && top[2] < high[1];
    });
    ASSERT_NE(solid, navigation.solids.end());
    float low[2], high[2];
    FootprintBounds(solid->corners, low, high);

    // The ladder: across the ladder object's width, from the ground to the
    // top and above, between the solid's face and where the climber goes up.
    const Bounds ladderModel = BoundsOf(PlacedModel(source, "models\\demo\\ladder.fknc"));
    const auto& at = ladder->position;
    EXPECT_NEAR(ladderModel.low[0], at[0], 0.5f);
    EXPECT_NEAR(ladderModel.high[0], at[0] + 2.0f * ladder->extents[0], 0.5f);
    EXPECT_NEAR((ladderModel.low[0] + ladderModel.high[0]) * 0.5f, foot[0], 0.5f);
    EXPECT_NEAR(ladderModel.low[1], foot[1], 0.1f);
    EXPECT_GT(ladderModel.high[1], top[1]);
    EXPECT_GE(ladderModel.low[2], high[1] - 0.1f);
    EXPECT_LE(ladderModel.high[2], at[2] + 2.0f * ladder->extents[2]);
    EXPECT_LT(ladderModel.high[2], foot[2] - 2.0f) << "room for the climber";

    // The platform: on its posts from the ground, the deck solid's
    // footprint, the deck's underside at the solid's and its top level with
    // the solid's where the climber stands and in its middle.
    const std::vector<Triangle> lookout = PlacedModel(source, "models\\demo\\lookout.fknc");
    const Bounds lookoutModel = BoundsOf(lookout);
    EXPECT_NEAR(lookoutModel.low[0], low[0], 0.1f);
    EXPECT_NEAR(lookoutModel.high[0], high[0], 0.1f);
    EXPECT_NEAR(lookoutModel.low[2], low[1], 0.1f);
    EXPECT_NEAR(lookoutModel.high[2], high[1], 0.1f);
    EXPECT_NEAR(lookoutModel.low[1], foot[1], 0.1f);
    EXPECT_NEAR(SurfaceBelow(lookout, (low[0] + high[0]) * 0.5f, (low[1] + high[1]) * 0.5f, solid->y0 + 0.5f),
                solid->y0, 0.1f);
    EXPECT_NEAR(SurfaceBelow(lookout, top[0], top[2], top[1] + 5.0f), top[1], 0.1f);
    EXPECT_NEAR(SurfaceBelow(lookout, (low[0] + high[0]) * 0.5f, (low[1] + high[1]) * 0.5f, top[1] + 5.0f), top[1],
                0.1f);
  }
}

}  // namespace
}  // namespace demo_lookout_test
