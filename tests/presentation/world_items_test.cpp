// The smaller things of the world view: markers (their kinds and when they
// switch off), combat items (shown while either view sees them) and the
// table of combat item models, effects and ground marks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "code_shared/base/random_source.h"
#include "code_shared/math/frustum.h"
#include "engine/visual/effect.h"
#include "engine/visual/template_manager.h"
#include "presentation/combat_effects.h"
#include "presentation/combat_item.h"
#include "presentation/world_marker.h"
#include "tests/presentation/effect_templates.h"
#include "tests/rules/tactical/ordnance_fixture.h"

namespace world_items_test {
namespace {

using Game::KS::CCombatEffectsTable;
using Game::KS::CCombatItem;
using Game::KS::CWorldMarker;

TEST(WorldMarker, EachKindHasItsTemplateAndAnEndedEffectSwitchesTheMarkerOff) {
  Visual::CTemplateManager templates(false);
  presentation_test::ReadEffectTemplates(templates, {2880, 5805});
  const CMatTransform at(kMatIdentityMatrix33, CMatVector3(1, 2, 3));
  CWorldMarker selection(templates, CWorldMarker::kSelection, at);
  CWorldMarker ordered(templates, CWorldMarker::kOrderedDestination, at);
  CWorldMarker planned(templates, CWorldMarker::kPlannedDestination, at);  // its template is missing
  CWorldMarker unknown(templates, 9, at);
  ASSERT_NE(selection.GetEffect(), nullptr);
  ASSERT_NE(ordered.GetEffect(), nullptr);
  EXPECT_EQ(planned.GetEffect(), nullptr);
  EXPECT_EQ(unknown.GetEffect(), nullptr);
  for (CWorldMarker* marker : {&selection, &ordered, &planned, &unknown}) {
    marker->Restart();
    EXPECT_TRUE(marker->IsActive());
    marker->Update(0.1f, 0.1f);
  }
  // The effects here play nothing: they have ended, and their markers are
  // off; markers without an effect keep their flag.
  EXPECT_FALSE(selection.IsActive());
  EXPECT_FALSE(ordered.IsActive());
  EXPECT_TRUE(planned.IsActive());
  ordered.SetActive(true, true);
  EXPECT_TRUE(ordered.IsActive());
  const CMatTransform moved(kMatIdentityMatrix33, CMatVector3(4, 5, 6));
  ordered.SetTransform(moved);
  EXPECT_FLOAT_EQ(ordered.GetTransform().position.x, 4.0f);
}

// The sequence a fight's shots draw from, fixed by a seed.
class SeededDraws : public CBaseRandomSource {
 public:
  explicit SeededDraws(uint32_t seed) : m_state(seed) { BaseSetRandomSource(this); }
  ~SeededDraws() override { BaseSetRandomSource(nullptr); }
  void Srand(uint32_t seed) override { m_state = seed; }
  int32_t Rand() override {
    m_state = m_state * 1103515245u + 12345u;
    return static_cast<int32_t>((m_state >> 16) & 0x7FFFu);
  }
  uint32_t Clock() override { return 0; }

 private:
  uint32_t m_state;
};

TEST(WorldMarker, MakingShowingAndRunningMarkersTakesNothingFromTheFightsDraws) {
  Visual::CTemplateManager templates(false);
  presentation_test::ReadEffectTemplates(templates, {2880, 2937, 5805, 6062});
  std::vector<int32_t> expected;
  {
    SeededDraws fight(11);
    for (int i = 0; i < 3; ++i) expected.push_back(BaseRand());
  }
  SeededDraws fight(11);
  const CMatTransform at(kMatIdentityMatrix33, CMatVector3(1, 2, 3));
  for (int32_t kind : {CWorldMarker::kSelection, CWorldMarker::kPlannedDestination, CWorldMarker::kOrderedDestination,
                       CWorldMarker::kTutorialPoint}) {
    CWorldMarker marker(templates, kind, at);
    ASSERT_NE(marker.GetEffect(), nullptr) << kind;
    marker.Restart();
    marker.SetActive(true, false);
    marker.Update(0.1f, 0.1f);
    // The fight's source is the one installed again.
    EXPECT_EQ(BaseInstalledRandomSource(), &fight) << kind;
  }
  std::vector<int32_t> drawn;
  for (int i = 0; i < 3; ++i) drawn.push_back(BaseRand());
  EXPECT_EQ(drawn, expected);
}

TEST(CombatEffectsTable, ItHoldsTheKindsModelsAndEffectsAndTheThreeGroundMarks) {
  Visual::CTemplateManager templates(false);
  presentation_test::ReadEffectTemplates(templates, {4768, 2592});
  const CCombatEffectsTable table(templates, nullptr);
  EXPECT_NE(table.GetEffect(1), nullptr);
  EXPECT_NE(table.GetEffect(7), nullptr);
  EXPECT_EQ(table.GetEffect(8), nullptr);  // 3924 is not there
  EXPECT_EQ(table.GetModel(6), nullptr);
  EXPECT_EQ(table.GetEffect(-1), nullptr);
  EXPECT_EQ(table.GetEffect(CCombatEffectsTable::kKindCount), nullptr);
  // Without dynamic-decal rules there are no marks, and no fourth one ever.
  EXPECT_EQ(table.GetDecalTemplate(CCombatEffectsTable::kGrenadeExplosion), nullptr);
  EXPECT_EQ(table.GetDecalTemplate(3), nullptr);
}

class CombatItemShow : public tactical_test::OrdnanceTest {};

// The first view is the clip box of the identity (x and y from -1 to 1, z
// from 0 to 1), the second the same box moved to x = 50.
TEST_F(CombatItemShow, AnItemIsShownWhileEitherViewSeesIt) {
  Visual::CTemplateManager templates(false);
  presentation_test::ReadEffectTemplates(templates, {2592});
  CMatMatrix44 shifted = kMatIdentityMatrix44;
  shifted.m30 = -50.0f;
  const CMatFrustum first;
  const CMatFrustum second(shifted);
  const struct {
    float x;
    bool visible;
  } cases[] = {{0.0f, true}, {50.0f, true}, {25.0f, false}, {-500.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    tactical_fixtures::CFakeItem item(*world.combat, 7, CMatVector3(c.x, 0.0f, 0.5f), nullptr);
    CCombatItem shown(item, nullptr, templates.FindEffectTemplate(2592));
    ASSERT_NE(shown.GetEffect(), nullptr);
    // An effect without its file has the unit box: a sphere of radius the
    // box's half diagonal around the item.
    EXPECT_NEAR(shown.GetSphere().radius, std::sqrt(3.0f), 1e-4f);
    shown.Update(0.1f, first, second);
    EXPECT_EQ(shown.IsVisible(), c.visible);
    // It follows the logic item: moved into the first view it shows.
    item.SetPosition(CMatVector3(0.0f, 0.0f, 0.5f));
    shown.Update(0.1f, first, second);
    EXPECT_TRUE(shown.IsVisible());
  }
}

}  // namespace
}  // namespace world_items_test
