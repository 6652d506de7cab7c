#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/interface/character_stats.h"
#include "client/interface/conversation.h"
#include "client/interface/inventory_slots.h"
#include "client/interface/laptop.h"
#include "client/interface/laptop_agency.h"
#include "code_shared/base/text_util.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/world_object_player.h"
#include "tests/client/interface/desktop_fixture.h"

using namespace Client::Interface;
using desktop_test::DesktopTest;
using desktop_test::TextOf;

namespace laptop_test {

bool Shown(CUIWindow* window) { return window != nullptr && window->IsVisible(); }

class LaptopTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    m_game->StartNewGame(0);
    desktop = &MakeScreens();
    desktop->SetModule(CDesktop::kGameStart, false);
    laptop = dynamic_cast<CLaptopWindow*>(desktop->GetOverlay(CDesktop::kLaptop));
    ASSERT_NE(laptop, nullptr);
  }
  void OpenPage(int32_t page) {
    desktop->OnMessage(0, 2203, 0);
    ASSERT_EQ(desktop->GetOpenOverlayKind(), CDesktop::kLaptop);
    laptop->OnMessage(0, CLaptopWindow::kPageMessages[page], 0);
    ASSERT_EQ(laptop->GetShownPage(), page);
  }
  std::string MainText(int32_t id) const {
    std::string out;
    NarrowString(desktop->GetText(CDesktop::kMainTexts, id), out);
    return out;
  }
  CLaptopBrowserKVRWindow& Agency() const { return *laptop->GetAgencyBrowser()->GetAgencyPage(); }
  CLaptopBrowserKVRMercDetailsWindow& Details() const { return *laptop->GetAgencyBrowser()->GetDetailsPage(); }

  CDesktop* desktop = nullptr;
  CLaptopWindow* laptop = nullptr;
};


TEST_F(LaptopTest, the_laptop_opens_on_no_page_and_each_message_shows_its_page_and_tab) {
  desktop->OnMessage(0, 2203, 0);
  EXPECT_EQ(laptop->GetShownPage(), -1);
  EXPECT_TRUE(laptop->GetTabs().GetWindow(CLaptopWindow::kShopBrowser)->HasFlag(UIW_DISABLED));
  for (int32_t page = 0; page < CLaptopWindow::kPages; ++page) {
    laptop->OnMessage(0, CLaptopWindow::kPageMessages[page], 0);
    EXPECT_EQ(laptop->GetShownPage(), page);
    for (int32_t tab = 0; tab < CLaptopWindow::kPages; ++tab)
      EXPECT_EQ(laptop->GetTabs().GetWindow(static_cast<uint32_t>(tab))->HasFlag(UIW_CHECKED), tab == page);
  }
  // Closing and opening again shows no page.
  desktop->CloseOverlay();
  desktop->OnMessage(0, 2203, 0);
  EXPECT_EQ(laptop->GetShownPage(), -1);
}

TEST_F(LaptopTest, the_money_log_opens_on_its_last_page_of_nineteen) {
  struct Case {
    int32_t transactions;
    int32_t pageCount;
    const char* view;
    int32_t itemsShown;
  };
  const Case cases[] = {{0, 1, "1 (1)", 0}, {19, 2, "2 (2)", 0}, {45, 3, "3 (3)", 7}};
  int32_t made = 0;
  for (const Case& c : cases) {
    for (; made < c.transactions; ++made)
      ASSERT_TRUE(World()->GetFinances().ApplyTransaction(made % 2 == 0 ? 3 : 4, u"", made % 2 == 0 ? 100 : -50));
    desktop->CloseOverlay();
    OpenPage(CLaptopWindow::kTransactionsPage);
    CLaptopTransactionsWindow& page = *laptop->GetTransactionsPage();
    EXPECT_EQ(page.GetPageCount(), c.pageCount) << c.transactions;
    EXPECT_EQ(page.GetPage(), c.pageCount - 1) << c.transactions;
    EXPECT_EQ(TextOf(page.GetElements().GetWindow(CLaptopTransactionsWindow::kPageView)), c.view);
    int32_t shown = 0;
    for (int32_t i = 0; i < CLaptopTransactionsWindow::kItems; ++i) shown += Shown(page.GetItem(i)) ? 1 : 0;
    EXPECT_EQ(shown, c.itemsShown) << c.transactions;
    EXPECT_EQ(page.GetElements().GetWindow(CLaptopTransactionsWindow::kPreviousPage)->HasFlag(UIW_DISABLED),
              c.pageCount == 1);
    EXPECT_TRUE(page.GetElements().GetWindow(CLaptopTransactionsWindow::kNextPage)->HasFlag(UIW_DISABLED));
  }
  // Forty-five entries: back one page shows 19 of them, starting at the 20th.
  CLaptopTransactionsWindow& page = *laptop->GetTransactionsPage();
  page.OnMessage(0, CLaptopTransactionsWindow::kPreviousPageMessage, 0);
  EXPECT_EQ(page.GetPage(), 1);
  EXPECT_TRUE(Shown(page.GetItem(18)));
  // An income shows as credit, a payment as debit, each with the balance after it.
  CElementList& first = page.GetItem(0)->GetElements();
  EXPECT_TRUE(Shown(first.GetWindow(CLaptopTransactionsItemWindow::kDebit)));
  EXPECT_FALSE(Shown(first.GetWindow(CLaptopTransactionsItemWindow::kCredit)));
  EXPECT_EQ(TextOf(first.GetWindow(CLaptopTransactionsItemWindow::kDebit)), "-50");
  EXPECT_EQ(TextOf(first.GetWindow(CLaptopTransactionsItemWindow::kItem)), "Hired ");
  EXPECT_EQ(TextOf(first.GetWindow(CLaptopTransactionsItemWindow::kDate)), "Day 0 15:00");
  CElementList& second = page.GetItem(1)->GetElements();
  EXPECT_TRUE(Shown(second.GetWindow(CLaptopTransactionsItemWindow::kCredit)));
  EXPECT_EQ(TextOf(second.GetWindow(CLaptopTransactionsItemWindow::kBalance)), "40,600");
}

TEST_F(LaptopTest, the_mail_lists_the_newest_25_and_opening_one_marks_it_read) {
  Logic::KS::CWorldCommunication& mail = World()->GetMessages();
  for (int32_t i = 0; i < 26; ++i) mail.PostMessage(0, World()->GetTime(), u"", 0);
  OpenPage(CLaptopWindow::kEmailPage);
  CLaptopEmailsWindow& page = *laptop->GetEmailPage();
  // 30 mails: headers show 30 down to 6.
  ASSERT_EQ(mail.GetMessages().size(), 30u);
  for (int32_t i = 0; i < CLaptopEmailsWindow::kHeaders; ++i) ASSERT_TRUE(Shown(page.GetHeader(i))) << i;
  CLaptopEmailHeaderWindow& newest = *page.GetHeader(0);
  EXPECT_FALSE(newest.IsShownRead());
  EXPECT_FALSE(page.GetHeader(24)->IsShownRead());
  EXPECT_EQ(TextOf(newest.GetElements().GetWindow(CLaptopEmailHeaderWindow::kSubject)), "Welcome to the agency");

  page.OnMessage(0, CLaptopEmailsWindow::kOpen, 30);
  EXPECT_EQ(mail.FindMessage(30)->read, 1);
  EXPECT_TRUE(newest.IsShownRead());
  EXPECT_TRUE(Shown(page.GetPopup()));
  EXPECT_TRUE(page.GetHeader(1)->HasFlag(UIW_DISABLED)) << "the list waits while a mail is open";
  EXPECT_EQ(TextOf(page.GetPopup()->GetElements().GetWindow(CLaptopEmailPopupWindow::kText)),
            "Your laptop is connected to the KVR agency. Browse the offered mercenaries under Mercenaries and call any "
            "of them to hire.");
  page.OnMessage(0, CLaptopEmailsWindow::kClose, 0);
  EXPECT_FALSE(Shown(page.GetPopup()));
  EXPECT_FALSE(page.GetHeader(1)->HasFlag(UIW_DISABLED));
  // A number the world does not know opens the popup as it was.
  page.OnMessage(0, CLaptopEmailsWindow::kOpen, 99);
  EXPECT_TRUE(Shown(page.GetPopup()));
  EXPECT_EQ(TextOf(page.GetPopup()->GetElements().GetWindow(CLaptopEmailPopupWindow::kSubject)), "Welcome to the agency");
}

TEST_F(LaptopTest, the_agency_lists_offers_cheapest_first_and_marks_the_hired_and_the_dead) {
  World()->FindCharacter("Otto Kern")->SetFlags(Logic::KS::CWorldCharacter::kFlagDead, true);
  Hire({"Brann Tolle"});
  OpenPage(CLaptopWindow::kAgencyBrowser);
  std::vector<std::string> names;
  std::vector<int32_t> costs;
  for (const auto& offer : Agency().GetOffers()) {
    names.push_back(offer.name);
    costs.push_back(offer.totalCost);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Ilse Varga", "Cora Lind", "Brann Tolle", "Otto Kern"}));
  EXPECT_EQ(costs, (std::vector<int32_t>{700, 800, 900, 1100}));
  const std::string status[4] = {"", "", MainText(1018), MainText(1017)};
  for (int32_t i = 0; i < 4; ++i) {
    CElementList& item = Agency().GetItem(i)->GetElements();
    EXPECT_EQ(Shown(item.GetWindow(CLaptopKVRMercItemWindow::kStatus)), !status[i].empty()) << i;
    if (!status[i].empty()) {
      EXPECT_EQ(TextOf(item.GetWindow(CLaptopKVRMercItemWindow::kStatus)), status[i]);
    }
  }
  EXPECT_FALSE(Shown(Agency().GetItem(4)));
  // Next and previous wrap; an unknown name has no neighbour.
  EXPECT_EQ(Agency().GetNeighbourName("Otto Kern", true), "Ilse Varga");
  EXPECT_EQ(Agency().GetNeighbourName("Ilse Varga", false), "Otto Kern");
  EXPECT_EQ(Agency().GetNeighbourName("Nobody", true), "");
  // A click on an empty item does nothing.
  Agency().OnMessage(0, CLaptopBrowserKVRWindow::kPortraitClicked, 7);
  EXPECT_EQ(laptop->GetAgencyBrowser()->GetCurrentPage(), CLaptopBrowserWindow::kAgencyPage);

  // The dead and the hired cannot be called.
  for (const char* name : {"Otto Kern", "Brann Tolle"}) {
    Details().ShowMerc(name);
    EXPECT_TRUE(Details().GetElements().GetWindow(CLaptopBrowserKVRMercDetailsWindow::kContactButton)->HasFlag(UIW_DISABLED));
    Details().OnMessage(0, CLaptopBrowserKVRMercDetailsWindow::kContact, 0);
    EXPECT_EQ(desktop->GetOpenOverlayKind(), CDesktop::kLaptop) << name;
  }
  // A portrait click passes the name to the details page through the address.
  Agency().OnMessage(0, CLaptopBrowserKVRWindow::kPortraitClicked, 1);
  EXPECT_EQ(laptop->GetAgencyBrowser()->GetCurrentPage(), CLaptopBrowserWindow::kDetailsPage);
  EXPECT_EQ(Details().GetSelectedName(), "Cora Lind");
  EXPECT_EQ(TextOf(Details().GetElements().GetWindow(CLaptopBrowserKVRMercDetailsWindow::kName)), "Cora Lind");
  EXPECT_EQ(TextOf(Details().GetElements().GetWindow(CLaptopBrowserKVRMercDetailsWindow::kTotalCosts)), "800");
  EXPECT_EQ(TextOf(Details().GetElements().GetWindow(CLaptopBrowserKVRMercDetailsWindow::kTrait1)),
            MainText(GetTraitNameTextId(20)));
  EXPECT_FALSE(Shown(Details().GetElements().GetWindow(CLaptopBrowserKVRMercDetailsWindow::kTrait1 + 2)));
  Details().OnMessage(0, CLaptopBrowserKVRMercDetailsWindow::kNext, 0);
  EXPECT_EQ(Details().GetSelectedName(), "Brann Tolle");
  // Leaving the laptop on the details page and coming back shows the clicked one again.
  desktop->CloseOverlay();
  OpenPage(CLaptopWindow::kAgencyBrowser);
  EXPECT_EQ(Details().GetSelectedName(), "Cora Lind");
  // The contact button calls her.
  Details().OnMessage(0, CLaptopBrowserKVRMercDetailsWindow::kContact, 0);
  EXPECT_EQ(desktop->GetOpenOverlayKind(), CDesktop::kDialog);
}

TEST_F(LaptopTest, the_details_page_puts_three_weapons_in_the_weapon_places_and_other_items_after_them) {
  Logic::KS::CCatalogue& catalogue = m_game->GetCampaignLogicSystem()->GetCatalogue();
  for (int16_t index = 401; index <= 406; ++index) {
    auto record = std::make_unique<Logic::KS::CItemRecord>();
    if (index <= 404) record->InitWeapon(Logic::KS::CItemWeaponData{}, index, -1);
    else record->InitClothing(Logic::KS::CItemClothingData{}, index, -1);
    ASSERT_TRUE(catalogue.RegisterItem(index, std::move(record)));
  }
  catalogue.ReadCharacters(
      "Character(\"Gear Merc\", 0) { HiringFee 5000 AddItem 405 AddItem 401 AddItem 402 AddItem 999 AddItem 403 "
      "AddItem 404 AddItem 406 }");
  ASSERT_NE(World()->CreateCharacter("Gear Merc", -1), nullptr);
  OpenPage(CLaptopWindow::kAgencyBrowser);
  Details().ShowMerc("Gear Merc");
  std::vector<int32_t> shown;
  for (CPlayerInventorySlot* slot : Details().GetEquipmentSlots()) shown.push_back(slot->GetShownSlot().itemIndex);
  // Places 0-2 take weapons in item order, 3 and up the rest; the fourth
  // weapon and the unknown item are not shown.
  EXPECT_EQ(shown, (std::vector<int32_t>{401, 402, 403, 405, 406, -1}));
  Details().ShowMerc("Cora Lind");
  for (CPlayerInventorySlot* slot : Details().GetEquipmentSlots()) EXPECT_EQ(slot->GetShownRecord(), nullptr);
}

TEST(TraitTexts, known_traits_have_their_texts_and_others_the_fallback) {
  EXPECT_EQ(GetTraitNameTextId(0), 746);
  EXPECT_EQ(GetTraitDescriptionTextId(22), 670);
  EXPECT_EQ(GetTraitNameTextId(35), 779);
  for (int32_t unknown : {-1, 36, 1000}) {
    EXPECT_EQ(GetTraitNameTextId(unknown), 1360);
    EXPECT_EQ(GetTraitDescriptionTextId(unknown), 1296);
  }
}

}  // namespace laptop_test
