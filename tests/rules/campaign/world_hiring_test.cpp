/*
 * Tests hiring rules against a demo campaign extended with four more characters. One test walks a
 * table of refusals and compares balance, transaction count and team size before and after. The
 * other carries a single campaign through paid hires, a full team and the start of the campaign,
 * so each of its steps depends on the hires before it.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rules/campaign/catalogue.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/world_character.h"
#include "tests/rules/campaign/campaign_fixture.h"

namespace {

using namespace Logic::KS;

// Three more mercenaries than the demo's, so that a team can fill up.
constexpr const char* kMoreMercenaries = R"(
Character("Extra One", 0) { HiringFee 100 }
Character("Extra Two", 0) { HiringFee 100 }
Character("Extra Three", 0) { HiringFee 100 }
Character("Unpaid", 0) { Level 1 }
)";

// The demo campaign with the extra mercenaries in its world.
std::unique_ptr<CampaignFixture::CDemoCampaign> MakeCampaign() {
  auto demo = std::make_unique<CampaignFixture::CDemoCampaign>();
  demo->catalogue.ReadCharacters(kMoreMercenaries);
  // The definitions must be read before this loop, which creates the characters by the same names.
  for (const char* name : {"Extra One", "Extra Two", "Extra Three", "Unpaid"}) demo->world->CreateCharacter(name, -1);
  return demo;
}

TEST(WorldHiring, refused_hires_say_why_and_change_nothing) {
  struct Case {
    const char* what;
    const char* name;
    int32_t price;
    int32_t alreadyHired;
    uint32_t flags;
    CWorld::EHireAnswer answer;
  };
  // Each row should fail for one reason only. 40001 is one more than the starting balance of
  // 40000, while the other rows ask an affordable 100.
  const Case cases[] = {
      {"more than the balance", "Brann Tolle", 40001, 0, 0, CWorld::kHireNoMoney},
      {"a seventh before the landing", "Otto Kern", 100, 6, 0, CWorld::kHireTeamFull},
      {"no fee: not offered", "Unpaid", 100, 0, 0, CWorld::kHireNotOffered},
      {"a resident", "Mira Holt", 100, 0, 0, CWorld::kHireNotOffered},
      {"a dead mercenary", "Ilse Varga", 100, 0, CWorldCharacter::kFlagDead, CWorld::kHireNotOffered},
  };
  // Otto Kern is left out because he is the seventh candidate. A row's alreadyHired indexes this
  // array, so it can't exceed six.
  const char* team[] = {"Brann Tolle", "Ilse Varga", "Cora Lind", "Extra One", "Extra Two", "Extra Three"};
  for (const Case& c : cases) {
    // A new campaign per row keeps hires and flags from leaking into the next case.
    const auto demo = MakeCampaign();
    CWorld& w = *demo->world;
    for (int32_t i = 0; i < c.alreadyHired; ++i) ASSERT_TRUE(w.HireMercenary(*w.FindCharacter(team[i]), 1)) << c.what;
    CWorldCharacter& character = *w.FindCharacter(c.name);
    character.SetFlags(c.flags, c.flags != 0);
    // The snapshots are taken after the setup hires, so they measure only the two calls below.
    const int32_t balance = w.GetFinances().GetBalance();
    const size_t log = w.GetFinances().GetTransactions().GetCount();
    const int32_t size = w.GetTeamSize();
    EXPECT_EQ(w.CheckHire(character, c.price), c.answer) << c.what;
    EXPECT_EQ(w.HireCharacter(character, c.price), c.answer) << c.what;
    EXPECT_EQ(w.GetFinances().GetBalance(), balance) << c.what;
    EXPECT_EQ(w.GetFinances().GetTransactions().GetCount(), log) << c.what;
    EXPECT_EQ(w.GetTeamSize(), size) << c.what;
    EXPECT_EQ(w.GetTroops().FindPlayerOfCharacter(character), nullptr) << c.what;
  }
}

TEST(WorldHiring, an_accepted_hire_pays_the_price_and_the_team_is_full_only_before_the_landing) {
  const auto demo = MakeCampaign();
  CWorld& world = *demo->world;
  const auto Character = [&world](const char* name) -> CWorldCharacter& { return *world.FindCharacter(name); };
  EXPECT_EQ(CWorld::GetHiringPrice(Character("Cora Lind").GetDefinition()), 800);
  ASSERT_EQ(world.HireCharacter(Character("Cora Lind"), 800), CWorld::kHireAccepted);
  EXPECT_EQ(world.GetFinances().GetBalance(), 40000 - 800);
  // The newest transaction is last, so this entry has to be read before another hire adds its own.
  const CTransaction& paid = world.GetFinances().GetTransactions().GetEntries().back();
  EXPECT_EQ(paid.kind, CWorldFinances::kKindHiringFee);
  EXPECT_EQ(paid.amount, -800);
  // The balance itself still pays.
  ASSERT_EQ(world.HireCharacter(Character("Extra One"), world.GetFinances().GetBalance() - 39000),
            CWorld::kHireAccepted);
  // Cora Lind and Extra One are already in, so these four bring the team to six and Otto Kern is
  // refused next.
  for (const char* name : {"Extra Two", "Extra Three", "Brann Tolle", "Ilse Varga"})
    ASSERT_EQ(world.HireCharacter(Character(name), 100), CWorld::kHireAccepted) << name;
  EXPECT_EQ(world.CheckHire(Character("Otto Kern"), 100), CWorld::kHireTeamFull);
  // A contract of one already hired is only extended.
  EXPECT_EQ(world.HireCharacter(Character("Brann Tolle"), 100), CWorld::kHireAccepted);
  world.StartCampaign();
  // The same call that was refused with six members now succeeds. The total of seven also shows
  // that hiring Brann Tolle twice added nobody.
  EXPECT_EQ(world.HireCharacter(Character("Otto Kern"), 100), CWorld::kHireAccepted);
  EXPECT_EQ(world.GetTeamSize(), 7);
}

}  // namespace
