// The plan-mode highlight's choice of materials, and the per-frame update
// that requests the cones of plan mode and follows the selection.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/display/depth_only_material.h"
#include "code_shared/materials/ghostly.h"
#include "presentation/world_overlays.h"
#include "rules/tactical/knowledge.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

namespace {

using Game::KS::CHudModeMaterials;

// Stands in for a character on the map: it reports a fixed id and hidden flag and keeps the last
// pair of materials handed to it, so the test can read back what an update chose.
class FakeHudTarget : public Game::KS::CHudModeTarget {
 public:
  FakeHudTarget(int32_t id, bool hidden) : m_id(id), m_hidden(hidden) {}
  int32_t GetHudModeId() const override { return m_id; }
  bool IsInHiddenBuilding() const override { return m_hidden; }
  void SetHudModeMaterials(CDspMaterial* m, CDspMaterial* w) override {
    material = m;
    wrapper = w;
  }
  // The address 1 is neither null nor a real material, so a target that an update passes over
  // fails the comparisons, even where null is expected. It is only compared, never dereferenced.
  CDspMaterial* material = reinterpret_cast<CDspMaterial*>(1);
  CDspMaterial* wrapper = reinterpret_cast<CDspMaterial*>(1);

 private:
  int32_t m_id;
  bool m_hidden;
};

class HudModeMaterialsTest : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open());
    m_materials = std::make_unique<CHudModeMaterials>(nullptr);
  }
  void TearDown() override {
    // The materials go before the display they were made under is torn down.
    m_materials.reset();
    RecorderDisplay::TearDown();
  }
  std::unique_ptr<CHudModeMaterials> m_materials;
};

TEST_F(HudModeMaterialsTest, EachCharacterGetsTheGhostOfItsRelationMarkedWhenSelectedOrSeen) {
  tactical_test::CProbeWorld world;
  std::map<int32_t, Logic::KS::CPlayer*> logic;
  // Sides 0, 5 and 2 give the own, neutral and hostile rows below. Id 9 is left out on purpose, so
  // its lookup finds no player.
  for (const auto& [id, side] : {std::pair{1, 0}, {2, 0}, {3, 5}, {4, 2}, {5, 2}, {6, 2}})
    logic[id] = &world.Add(id, side, CMatVector3(10.0f * static_cast<float>(id), 0, 0));
  Logic::KS::CKnowledge knowledge(0, -1, nullptr);
  // The two notices differ in their last value: 100 makes character 4 count as seen (entry 6),
  // while 10 leaves character 5 at entry 5, the same as the unnoticed 6.
  knowledge.NoticePlayer(Logic::KS::CKnowledgePlayer(1, *logic[4], 100.0f));
  knowledge.NoticePlayer(Logic::KS::CKnowledgePlayer(1, *logic[5], 10.0f));

  struct Case {
    int32_t id;
    bool hidden;
    int32_t entry;    // in plan mode
    int32_t wrapper;  // in plan mode
    int32_t outside;  // outside plan mode, 0 none
  };
  // In plan mode the wrapper follows the relation alone (11, 12 or 13); outside it, only the
  // hidden flag decides. Id 9 is hidden too but gets nothing, because it has no logic player.
  const Case cases[] = {
      {1, false, 2, 11, 0},  // own, selected
      {2, true, 1, 11, 7},   // own, in a hidden building
      {3, false, 3, 12, 0},  // neutral, not known
      {4, false, 6, 13, 0},  // hostile, seen
      {5, true, 5, 13, 7},   // hostile, only sensed
      {6, false, 5, 13, 0},  // hostile, never noticed: shown all the same
      {9, true, 0, 0, 0},    // not in the level
  };
  // This vector owns the fakes and `list` borrows them; both keep the order of `cases`, so one
  // index serves all three.
  std::vector<std::unique_ptr<FakeHudTarget>> targets;
  std::vector<Game::KS::CHudModeTarget*> list;
  for (const Case& c : cases) {
    targets.push_back(std::make_unique<FakeHudTarget>(c.id, c.hidden));
    list.push_back(targets.back().get());
  }
  // The 1 is the selected character's id: it gets entry 2, while character 2 on the same side gets
  // 1.
  m_materials->Update(list, logic, 1, true, &knowledge);
  for (size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE(cases[i].id);
    EXPECT_EQ(targets[i]->material, m_materials->GetEntry(cases[i].entry));
    EXPECT_EQ(targets[i]->wrapper, m_materials->GetEntry(cases[i].wrapper));
  }
  // The same targets are used again, so this also proves that leaving plan mode takes the earlier
  // ghosts off.
  m_materials->Update(list, logic, 1, false, &knowledge);
  for (size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE(cases[i].id);
    EXPECT_EQ(targets[i]->material, nullptr);
    EXPECT_EQ(targets[i]->wrapper, m_materials->GetEntry(cases[i].outside));
  }
  // The own ghost's colours and the behind-roof wrappers' settings.
  const CMtlGhostly* own = m_materials->GetGhost(0, 0);
  EXPECT_FLOAT_EQ(own->DepthColor[3], 0.8f);
  EXPECT_FLOAT_EQ(own->VelvetColor[3], 0.0f);
  EXPECT_FLOAT_EQ(own->LayerColor[3], 1.0f);
  EXPECT_EQ(own->BlendMode, 3u);
  EXPECT_FLOAT_EQ(own->LayerAScale[0], 8.0f);
  EXPECT_FLOAT_EQ(own->Scroll[3], -0.368f);
  EXPECT_EQ(m_materials->GetEntry(7)->GetTypeCode(), CDspDepthOnlyMaterial::kTypeCode);
}

}  // namespace
