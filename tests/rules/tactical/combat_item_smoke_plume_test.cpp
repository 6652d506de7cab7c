/*
 * Checks how a plume spreads over a grid of cells and lets out its puffs, and what a gas puff does
 * to characters. The fill is worked out when the plume is created, so walls must be in the ray
 * world before that, and the cells can be read without a step. Stepping then turns the reached
 * cells into separate emission items, wave by wave, and these outlive the plume.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_item_smoke_plume.h"
#include "tests/rules/tactical/ordnance_fixture.h"

namespace {

using Logic::KS::CCombatItemEmission;
using Logic::KS::CCombatItemSmokePlume;
using Logic::KS::CEmissionCell;
using Logic::KS::CreateEmission;
using Logic::KS::CreateSmokePlume;
using Logic::KS::CWorldCharacter;
using tactical_test::OrdnanceTest;

using SmokePlume = OrdnanceTest;

// The cheapest path cost to a cell when every step is clear: diagonal steps
// first, each as the plume prices it.
float OpenCost(int32_t x, int32_t y, int32_t z) {
  // Sorting puts the smallest distance first: that many steps go along all three axes, the next
  // difference along two and the rest along one. For (2, 1, 0) the sorted values are 0, 1, 2,
  // which gives 1.4142 + 1 = 2.4142.
  int32_t v[3] = {std::abs(x), std::abs(y), std::abs(z)};
  std::sort(v, v + 3);
  return static_cast<float>(v[0]) * 1.7321f + static_cast<float>(v[1] - v[0]) * 1.4142f +
         static_cast<float>(v[2] - v[1]);
}

int32_t Reached(const CCombatItemSmokePlume& plume) {
  return static_cast<int32_t>(std::count_if(plume.GetCells().begin(), plume.GetCells().end(),
                                            [](const CEmissionCell& cell) { return cell.Wave >= 0; }));
}

TEST_F(SmokePlume, fills_every_cell_within_three_steps_in_the_open_and_stops_at_walls) {
  auto& open = CreateSmokePlume(services, 0, 0, -1, CMatVector3(100.0f, 30.0f, 100.0f), 8.0f, 1.0f);
  int32_t expected = 0;
  for (int32_t x = -3; x <= 3; ++x) {
    for (int32_t y = -3; y <= 3; ++y) {
      for (int32_t z = -3; z <= 3; ++z) {
        const CEmissionCell& cell = open.GetCells()[static_cast<size_t>(CCombatItemSmokePlume::CellIndex(x, y, z))];
        const float cost = OpenCost(x, y, z);
        // The limit is on path cost, not on the number of steps: (2, 2, 1) needs two steps but
        // costs 3.1463 and stays empty, while (3, 0, 0) costs exactly 3 and is filled.
        if (cost > 3.0f) {
          EXPECT_EQ(cell.Wave, -1);
          continue;
        }
        ++expected;
        EXPECT_EQ(cell.X, x);
        EXPECT_NEAR(cell.Cost, cost, 1e-4f);
        // The wave is the number of steps from the centre, with a diagonal step counting as one,
        // hence the largest of the three distances.
        EXPECT_EQ(cell.Wave, std::max({std::abs(x), std::abs(y), std::abs(z)}));
      }
    }
  }
  // Of the 343 cells in the cube, 99 lie within the limit.
  EXPECT_EQ(Reached(open), expected);

  // Static level geometry (group 0) stops the fill.
  rays.AddBox(CMatVector3(303.5f, -100.0f, 0.0f), CMatVector3(304.5f, 100.0f, 400.0f), 0);
  // Cells are 8 apart, so the wall at 303.5 to 304.5 stands between the centre at 300 and the next
  // cell at 308. It is too wide and too high to be passed within three steps.
  auto& walled = CreateSmokePlume(services, 1, 0, -1, CMatVector3(300.0f, 30.0f, 100.0f), 8.0f, 1.0f);
  for (const CEmissionCell& cell : walled.GetCells()) {
    if (cell.Wave >= 0) {
      EXPECT_LE(cell.X, 0);
    }
  }
  EXPECT_GT(Reached(walled), 1);

  rays.AddBox(CMatVector3(495.0f, 25.0f, 95.0f), CMatVector3(505.0f, 35.0f, 105.0f), 0);
  // The box reaches 5 units from the centre and the nearest neighbour is 8 away, so each first
  // step crosses a face and just the centre cell is left.
  auto& enclosed = CreateSmokePlume(services, 0, 0, -1, CMatVector3(500.0f, 30.0f, 100.0f), 8.0f, 1.0f);
  EXPECT_EQ(Reached(enclosed), 1);
}

TEST_F(SmokePlume, releases_one_wave_per_interval_from_the_centre_outward) {
  auto& plume = CreateSmokePlume(services, 0, 2, 4, CMatVector3(100.0f, 30.0f, 100.0f), 8.0f, 1.0f);
  const int32_t total = Reached(plume);
  Step(0.25f);
  ASSERT_EQ(ItemsOf<CCombatItemEmission>().size(), 1u);
  const CCombatItemEmission& centre = *ItemsOf<CCombatItemEmission>().front();
  EXPECT_EQ(centre.GetPosition(), CMatVector3(100.0f, 30.0f, 100.0f));
  EXPECT_EQ(centre.GetKind(), Logic::KS::CCombatItem::kKindEmission);
  EXPECT_EQ(centre.GetOwnerId(), 4);
  EXPECT_EQ(centre.GetPuffRadius(), 8.0f);
  Step(0.25f, 4);  // the interval has not run out yet
  EXPECT_EQ(ItemsOf<CCombatItemEmission>().size(), 1u);
  Step(0.25f);
  // The second wave comes five steps after the first and adds the 26 neighbours of the centre
  // cell.
  EXPECT_EQ(ItemsOf<CCombatItemEmission>().size(), 27u);
  // Ten more steps cover two more intervals, enough for the two outer waves.
  Step(0.25f, 10);
  EXPECT_EQ(static_cast<int32_t>(ItemsOf<CCombatItemEmission>().size()), total);
  // Smoke puffs carry their sight-blocking bodies.
  EXPECT_EQ(static_cast<int32_t>(physics.bodies.size()), total);
  for (const CCombatItemEmission* puff : ItemsOf<CCombatItemEmission>()) {
    EXPECT_LE((puff->GetPosition() - CMatVector3(100.0f, 30.0f, 100.0f)).Length(), 3.0f * 8.0f + 1e-3f);
  }
  Step(0.25f, 30);  // the plume's ten seconds are over; its puffs stay
  EXPECT_TRUE(ItemsOf<CCombatItemSmokePlume>().empty());
  EXPECT_FALSE(ItemsOf<CCombatItemEmission>().empty());
}

TEST_F(SmokePlume, gas_puffs_gas_those_around_them_every_half_second_while_they_last) {
  auto& inside = Add(1, 2, CMatVector3(100.0f, 0.0f, 100.0f));
  auto& outside = Add(2, 2, CMatVector3(130.0f, 0.0f, 100.0f));
  CreateEmission(services, 1, 0, -1, CMatVector3(100.0f, 5.0f, 100.0f), 8.0f);
  EXPECT_EQ(ItemsOf<CCombatItemEmission>().front()->GetKind(), Logic::KS::CCombatItem::kKindEmissionSecond);
  // Unlike smoke, a gas puff puts no body into the physics scene.
  EXPECT_TRUE(physics.bodies.empty());
  Step(0.1f);
  EXPECT_LE(inside.GetWorldCharacter().GetTimer(CWorldCharacter::kTimerGasExposure), 0.0f);
  Step(0.1f);
  // The first dose comes on the second step, not at creation. The other character stands 30 units
  // away, far outside the radius of 8.
  EXPECT_GT(inside.GetWorldCharacter().GetTimer(CWorldCharacter::kTimerGasExposure), 2.8f);
  EXPECT_LE(outside.GetWorldCharacter().GetTimer(CWorldCharacter::kTimerGasExposure), 0.0f);
  Step(0.1f, 100);  // the puff has expired
  EXPECT_TRUE(ItemsOf<CCombatItemEmission>().empty());
  const float left = inside.GetWorldCharacter().GetTimer(CWorldCharacter::kTimerGasExposure);
  // The timer must still be running here and must fall, which shows that nothing renews the
  // exposure once the puff is gone.
  Step(0.1f, 5);
  EXPECT_LT(inside.GetWorldCharacter().GetTimer(CWorldCharacter::kTimerGasExposure), left);
}

}  // namespace
