// The demo's layouts give every screen what it binds: each element a screen
// looks for by name is in the layout the screen applies (a missing one
// leaves the screen half drawn: a page without its traits, a container page
// without its paging), every element style a screen asks the desktop for by
// name is among the templates' styles, and every quest of the demo that has
// a report finds its report's page.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "client/interface/character_screen.h"
#include "client/interface/character_stats.h"
#include "client/interface/combat_hud.h"
#include "client/interface/command_line.h"
#include "client/interface/conversation.h"
#include "client/interface/event_log.h"
#include "client/interface/exchange.h"
#include "client/interface/game_over.h"
#include "client/interface/game_start.h"
#include "client/interface/inventory_slots.h"
#include "client/interface/item_info.h"
#include "client/interface/laptop.h"
#include "client/interface/laptop_agency.h"
#include "client/interface/laptop_files.h"
#include "client/interface/laptop_shop.h"
#include "client/interface/location_window.h"
#include "client/interface/looting.h"
#include "client/interface/main_menu.h"
#include "client/interface/militia.h"
#include "client/interface/options.h"
#include "client/interface/quick_bar.h"
#include "client/interface/save_load.h"
#include "client/interface/squad_window.h"
#include "client/interface/strategic_map.h"
#include "client/interface/trade.h"
#include "client/interface/tutorial_windows.h"
#include "client/interface/widgets.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/quest_definition.h"
#include "tests/client/interface/demo_templates.h"

namespace demo_layouts_test {
namespace {

using namespace Client::Interface;

// The names one screen binds in the layout it applies.
struct CBinding {
  // Only labels the lines of a failure message; nothing is looked up by it, so two bindings may
  // describe the same screen.
  std::string screen;
  // Matched against the id of a layout in the joined templates, not against its name or its
  // position.
  int32_t layout;
  std::vector<std::string> names;
};

// Builds a binding from the screen's own constants, so the test follows a change to them without
// being edited. Screen must offer kTemplate and an iterable kNames whose entries convert to
// std::string; a class without them doesn't compile here.
template <class Screen>
CBinding Binds(const char* screen) {
  return {screen, Screen::kTemplate, {std::begin(Screen::kNames), std::end(Screen::kNames)}};
}

// Walks the element tree depth first and puts each name into one flat set. A name therefore counts
// as present at any depth, and one that occurs twice in a layout is held once, so duplicates go
// unnoticed. The set is added to, not cleared, which lets the caller gather several top-level
// elements into it.
void CollectNames(const Kit::CuiElement& element, std::set<std::string>& names) {
  names.insert(element.name);
  for (const Kit::CuiElement& child : element.children) CollectNames(child, names);
}

// Returns the first layout with the id, or nullptr when there is none. The pointer refers into
// templates.layouts, so it holds only while that CuiFile lives and its layouts are not changed.
const Kit::CuiLayout* FindLayout(const Kit::CuiFile& templates, int32_t id) {
  for (const Kit::CuiLayout& layout : templates.layouts)
    if (layout.id == id) return &layout;
  return nullptr;
}

// The list is kept by hand: a screen that is not entered here is not checked. Names that a screen
// keeps outside kNames get a further binding below with the same layout id, so one layout may be
// searched more than once.
std::vector<CBinding> ScreenBindings() {
  std::vector<CBinding> bindings = {
      Binds<CPlayerMercItem>("character list row"),
      Binds<CPlayerCharacterContainer>("character container page"),
      Binds<CPlayerCharacter>("character screen"),
      Binds<CPlayerCharacterStats>("character stats page"),
      Binds<CPlayerCharacterStatistics>("character statistics page"),
      Binds<CCombatHUDWindow>("combat window"),
      Binds<CPlayerCommandLine>("order line"),
      Binds<CPlayerCommandLines>("order lines"),
      Binds<CDialogWindow>("conversation"),
      Binds<CEventLogWindow>("event line"),
      Binds<CGlobal>("status bar"),
      Binds<CQuestUpdateWindow>("quest notice"),
      Binds<CPlayerExchange>("exchange"),
      Binds<CGameOverScreen>("game over"),
      Binds<CGameStartWindow>("game start"),
      Binds<CItemCountWindow>("stack split"),
      Binds<CLaptopEmailHeaderWindow>("mail header"),
      Binds<CLaptopEmailPopupWindow>("mail"),
      Binds<CLaptopTransactionsItemWindow>("transaction"),
      Binds<CLaptopTransactionsWindow>("transactions"),
      Binds<CLaptopKVRMercItemWindow>("agency row"),
      Binds<CLaptopBrowserKVRMercDetailsWindow>("agency details"),
      Binds<CLaptopPersonnelRowWindow>("personnel row"),
      Binds<CLaptopQuestHeaderWindow>("quest header"),
      Binds<CLaptopQuestLogWindow>("quest log"),
      Binds<CLaptopWeaponShopItemWindow>("shop row"),
      Binds<CLaptopBrowserWeaponShopWindow>("shop"),
      Binds<CLaptopShopOrderItemWindow>("order form row"),
      Binds<CLaptopBrowserShopOrderWindow>("order form"),
      Binds<CStrategicMapLocationWindow>("location window"),
      Binds<CPlayerLooting>("looting"),
      Binds<CMainMenuBGWindow>("main menu background"),
      Binds<CMainMenuStartWindow>("main menu"),
      Binds<CPlayerMilitia>("militia"),
      Binds<COptionsMainWindow>("options main page"),
      Binds<COptionsVideoWindow>("options display page"),
      Binds<COptionsConfirmWindow>("options question"),
      Binds<COptionsWindow>("options"),
      Binds<CPlayerQuickbar>("quick bar"),
      Binds<COptionsLoadingItemWindow>("saved game row"),
      Binds<COptionsLoadingWindow>("saved games"),
      Binds<COptionsNoticeWindow>("refused save notice"),
      Binds<CStrategicMapSquadListItemWindow>("squad list row"),
      Binds<CStrategicMapSquadListWindow>("squad list"),
      Binds<CStrategicMapSquadMemberItem>("squad member row"),
      Binds<CStrategicMapSquadWindow>("squad window"),
      Binds<CStrategicMapWindow>("strategic map"),
      Binds<CPlayerTrade>("trade"),
      Binds<CTutorialMainWindow>("tutorial lesson"),
      Binds<CTutorialResultWindow>("tutorial result"),
  };
  // The places of items and the buttons the screens make themselves.
  CBinding slots{"character screen's slots",
                 CPlayerCharacter::kTemplate,
                 {std::begin(CPlayerCharacter::kSlotNames), std::end(CPlayerCharacter::kSlotNames)}};
  bindings.push_back(slots);
  bindings.push_back({"character container page's places",
                      CPlayerCharacterContainer::kTemplate,
                      {CPlayerCharacterContainer::kBagSlotName}});
  // The slot names come from an iterator range, so the two single names are appended afterwards.
  // All of them must be in before the push_back, which stores a copy.
  CBinding quick{"quick bar's slots",
                 CPlayerQuickbar::kTemplate,
                 {std::begin(CPlayerQuickbar::kSlotNames), std::end(CPlayerQuickbar::kSlotNames)}};
  quick.names.push_back(CPlayerQuickbar::kPortraitName);
  quick.names.push_back(CPlayerQuickbar::kToggleName);
  bindings.push_back(quick);
  // The layout id and the names come from two different classes here, which is why Binds can't
  // make this entry.
  bindings.push_back(
      {"item details", CPlayerItemInfo::kTemplate, {std::begin(CItemInfo::kNames), std::end(CItemInfo::kNames)}});
  CBinding militia{"militia's slots", CPlayerMilitia::kTemplate, {CPlayerMilitia::kBagSlotName}};
  // Entries equal to kNotInUse name no element and are left out, or the test would ask the layout
  // for them. Going through std::string compares the characters, not the pointers.
  for (const char* name : CPlayerMilitia::kSlotNames)
    if (std::string(name) != CPlayerMilitia::kNotInUse) militia.names.push_back(name);
  bindings.push_back(militia);
  return bindings;
}

TEST(DemoLayouts, EveryElementAScreenBindsIsInItsLayout) {
  Kit::CuiFile templates;
  ASSERT_TRUE(demo_templates::LoadDemoTemplates(templates));
  // Gathers every miss, so that one run reports them all instead of stopping at the first.
  std::string missing;
  for (const CBinding& binding : ScreenBindings()) {
    const Kit::CuiLayout* layout = FindLayout(templates, binding.layout);
    if (layout == nullptr) {
      missing += binding.screen + ": no layout " + std::to_string(binding.layout) + "\n";
      continue;
    }
    // Made anew for each binding: a name that exists only in another screen's layout must not
    // count as found.
    std::set<std::string> names;
    for (const Kit::CuiElement& element : layout->elements) CollectNames(element, names);
    for (const std::string& name : binding.names)
      if (!names.contains(name))
        missing += binding.screen + " (layout " + std::to_string(binding.layout) + "): " + name + "\n";
  }
  // A dragged item is drawn in the style the desktop finds by this name.
  std::set<std::string> styles;
  for (const Kit::CuiStyle& style : templates.styles) styles.insert(style.name);
  if (!styles.contains(CPlayerInventoryDragDropContainer::kItemStyle))
    missing += std::string("style ") + CPlayerInventoryDragDropContainer::kItemStyle + "\n";
  // Comparing with an empty string makes a failure print the whole list.
  EXPECT_EQ(missing, "");
}

// The quest log's report button opens the page of the quest's report.
TEST(DemoLayouts, EveryReportOfTheDemosQuestsHasItsPage) {
  Kit::CuiFile templates;
  ASSERT_TRUE(demo_templates::LoadDemoTemplates(templates));
  const demo_templates::CDemoFiles files;
  Logic::KS::CCatalogue catalogue("data\\", "main_", files);
  // With no quests the loop below would check nothing, so an empty catalogue has to fail here.
  ASSERT_FALSE(catalogue.GetQuestDefinitions().empty());
  int32_t reports = 0;
  for (const auto& [number, quest] : catalogue.GetQuestDefinitions()) {
    const int32_t report = quest->reportDocument;
    // A quest with -1 has no report and isn't counted.
    if (report == -1) continue;
    ++reports;
    // The number is used as an index below, so both bounds are asserted first. A value of -2, for
    // instance, gets past the -1 test and stops here instead of reading before the array.
    ASSERT_GE(report, 0) << "quest " << number;
    ASSERT_LT(report, static_cast<int32_t>(std::size(CLaptopQuestLogWindow::kReportTemplates))) << "quest " << number;
    // The report number is a position in kReportTemplates; the entry there is the layout id to
    // look for.
    const Kit::CuiLayout* page = FindLayout(templates, CLaptopQuestLogWindow::kReportTemplates[report]);
    // Must end the test on failure, since the next line dereferences page.
    ASSERT_NE(page, nullptr) << "quest " << number << "'s report " << report;
    EXPECT_FALSE(page->elements.empty()) << "quest " << number << "'s report " << report;
  }
  // Fails if every quest was skipped above, when no page would have been looked up at all.
  EXPECT_GT(reports, 0) << "the demo's well quest has a report";
}

}  // namespace
}  // namespace demo_layouts_test
