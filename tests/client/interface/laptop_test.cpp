/*
 * Checks the laptop overlay of the desktop by sending messages to its windows and reading back the
 * texts, flags and visibility of their elements. The fixtures start a new game, so the pages draw
 * on a world, catalogue and finances that the tests change directly. A page is reached by opening
 * the overlay and then sending it that page's message; a test that changes the world behind a page
 * mostly opens the laptop again before it looks. In the shop, the catalogue page and the order
 * form both work on one cart held by the world's finances.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/interface/character_stats.h"
#include "client/interface/conversation.h"
#include "client/interface/inventory_slots.h"
#include "client/interface/laptop.h"
#include "client/interface/laptop_agency.h"
#include "client/interface/laptop_files.h"
#include "client/interface/laptop_shop.h"
#include "code_shared/base/text_util.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/quest_definition.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/shop_order.h"
#include "rules/campaign/world_object_player.h"
#include "tests/client/interface/desktop_fixture.h"

using namespace Client::Interface;
using desktop_test::DesktopTest;
using desktop_test::TextOf;

namespace laptop_test {

// A null window counts as not shown, so the result of a lookup can be passed in directly. A check
// for "not shown" therefore also holds for an element that does not exist.
bool Shown(CUIWindow* window) { return window != nullptr && window->IsVisible(); }

// Starts each test from a new game with the laptop found but not yet opened. Tests open it with
// OpenPage, or with message 2203 when they want it without a page.
class LaptopTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    m_game->StartNewGame(0);
    desktop = &MakeScreens();
    desktop->SetModule(CDesktop::kGameStart, false);
    // The cast gives null if the overlay is of another type. A fatal failure in SetUp makes gtest
    // skip the test body, so the tests can use `laptop` without checking it again.
    laptop = dynamic_cast<CLaptopWindow*>(desktop->GetOverlay(CDesktop::kLaptop));
    ASSERT_NE(laptop, nullptr);
  }
  // The page number is both the index into kPageMessages and the number GetShownPage reports, so
  // it must lie between 0 and kPages - 1. A failed ASSERT here ends only this helper; the calling
  // test goes on.
  void OpenPage(int32_t page) {
    desktop->OnMessage(0, 2203, 0);
    ASSERT_EQ(desktop->GetOpenOverlayKind(), CDesktop::kLaptop);
    laptop->OnMessage(0, CLaptopWindow::kPageMessages[page], 0);
    ASSERT_EQ(laptop->GetShownPage(), page);
  }
  // Fetches the expected wording from the desktop's own texts, so a check can name a text id
  // instead of repeating the words.
  std::string MainText(int32_t id) const {
    std::string out;
    NarrowString(desktop->GetText(CDesktop::kMainTexts, id), out);
    return out;
  }
  CLaptopBrowserKVRWindow& Agency() const { return *laptop->GetAgencyBrowser()->GetAgencyPage(); }
  CLaptopBrowserKVRMercDetailsWindow& Details() const { return *laptop->GetAgencyBrowser()->GetDetailsPage(); }

  // Both pointers are borrowed and set in SetUp; this class never deletes them.
  CDesktop* desktop = nullptr;
  CLaptopWindow* laptop = nullptr;
};

TEST_F(LaptopTest, the_laptop_opens_on_no_page_and_each_message_shows_its_page_and_tab) {
  desktop->OnMessage(0, 2203, 0);
  EXPECT_EQ(laptop->GetShownPage(), -1);
  // The shop's tab starts out disabled. The loop below reaches the shop all the same, because it
  // sends the page message to the laptop itself and does not go through the tab.
  EXPECT_TRUE(laptop->GetTabs().GetWindow(CLaptopWindow::kShopBrowser)->HasFlag(UIW_DISABLED));
  for (int32_t page = 0; page < CLaptopWindow::kPages; ++page) {
    laptop->OnMessage(0, CLaptopWindow::kPageMessages[page], 0);
    EXPECT_EQ(laptop->GetShownPage(), page);
    // Tabs are numbered like pages. Looking at all of them, not just the new one, also proves that
    // the tab of the page before has lost its mark.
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
  // A full last page is the last: nineteen entries are one page, not a second, empty one.
  const Case cases[] = {{0, 1, "1 (1)", 0}, {19, 1, "1 (1)", 19}, {38, 2, "2 (2)", 19}, {45, 3, "3 (3)", 7}};
  // Carries over from case to case, so each case books only the difference: 19, 19 more, then 7.
  // The cases must therefore stay in ascending order.
  int32_t made = 0;
  for (const Case& c : cases) {
    // Entries with an even index bring in 100 and those with an odd index cost 50. The checks on
    // single items at the end of the test rely on this pattern.
    for (; made < c.transactions; ++made)
      ASSERT_TRUE(World()->GetFinances().ApplyTransaction(made % 2 == 0 ? 3 : 4, u"", made % 2 == 0 ? 100 : -50));
    // The laptop is closed first because the log goes to its last page when it is opened, and the
    // new entries may have added one.
    desktop->CloseOverlay();
    OpenPage(CLaptopWindow::kTransactionsPage);
    CLaptopTransactionsWindow& page = *laptop->GetTransactionsPage();
    EXPECT_EQ(page.GetPageCount(), c.pageCount) << c.transactions;
    // GetPage counts from 0 while the view counts from 1. With 45 entries the pages hold 19, 19
    // and 7, so the page is 2 and the view reads "3 (3)".
    EXPECT_EQ(page.GetPage(), c.pageCount - 1) << c.transactions;
    EXPECT_EQ(TextOf(page.GetElements().GetWindow(CLaptopTransactionsWindow::kPageView)), c.view);
    int32_t shown = 0;
    for (int32_t i = 0; i < CLaptopTransactionsWindow::kItems; ++i) shown += Shown(page.GetItem(i)) ? 1 : 0;
    EXPECT_EQ(shown, c.itemsShown) << c.transactions;
    // On the last page "next" is disabled in each case, while "previous" is disabled only when
    // there is a single page.
    EXPECT_EQ(page.GetElements().GetWindow(CLaptopTransactionsWindow::kPreviousPage)->HasFlag(UIW_DISABLED),
              c.pageCount == 1);
    EXPECT_TRUE(page.GetElements().GetWindow(CLaptopTransactionsWindow::kNextPage)->HasFlag(UIW_DISABLED));
  }
  // Forty-five entries: back one page shows 19 of them, starting at the 20th.
  CLaptopTransactionsWindow& page = *laptop->GetTransactionsPage();
  // Goes from page 2 to page 1, which holds the entries with index 19 to 37.
  page.OnMessage(0, CLaptopTransactionsWindow::kPreviousPageMessage, 0);
  EXPECT_EQ(page.GetPage(), 1);
  EXPECT_TRUE(Shown(page.GetItem(18)));
  // An income shows as credit, a payment as debit, each with the balance after it.
  CElementList& first = page.GetItem(0)->GetElements();
  // Item 0 is the entry with index 19. That is odd, so it is a payment of 50, and only the debit
  // element is visible.
  EXPECT_TRUE(Shown(first.GetWindow(CLaptopTransactionsItemWindow::kDebit)));
  EXPECT_FALSE(Shown(first.GetWindow(CLaptopTransactionsItemWindow::kCredit)));
  EXPECT_EQ(TextOf(first.GetWindow(CLaptopTransactionsItemWindow::kDebit)), "-50");
  EXPECT_EQ(TextOf(first.GetWindow(CLaptopTransactionsItemWindow::kItem)), "Hired ");
  EXPECT_EQ(TextOf(first.GetWindow(CLaptopTransactionsItemWindow::kDate)), "Day 0 15:00");
  CElementList& second = page.GetItem(1)->GetElements();
  EXPECT_TRUE(Shown(second.GetWindow(CLaptopTransactionsItemWindow::kCredit)));
  // Item 1 is the entry with index 20. Up to and including it there are 11 incomes and 10
  // payments, 1100 - 500 = 600, on top of the 40,000 the game starts with.
  EXPECT_EQ(TextOf(second.GetWindow(CLaptopTransactionsItemWindow::kBalance)), "40,600");
}

TEST_F(LaptopTest, the_mail_lists_the_newest_25_and_opening_one_marks_it_read) {
  Logic::KS::CWorldCommunication& mail = World()->GetMessages();
  // These 26 join the four mails the new game already holds. The total of 30 is more than the 25
  // headers can show, so mails 1 to 5 drop off the list.
  for (int32_t i = 0; i < 26; ++i) mail.PostMessage(0, World()->GetTime(), u"", 0);
  OpenPage(CLaptopWindow::kEmailPage);
  CLaptopEmailsWindow& page = *laptop->GetEmailPage();
  // 30 mails: headers show 30 down to 6.
  ASSERT_EQ(mail.GetMessages().size(), 30u);
  for (int32_t i = 0; i < CLaptopEmailsWindow::kHeaders; ++i) ASSERT_TRUE(Shown(page.GetHeader(i))) << i;
  CLaptopEmailHeaderWindow& newest = *page.GetHeader(0);
  // Header 0 is mail 30 and header 24 is mail 6; both ends of the list must start out unread.
  EXPECT_FALSE(newest.IsShownRead());
  EXPECT_FALSE(page.GetHeader(24)->IsShownRead());
  EXPECT_EQ(TextOf(newest.GetElements().GetWindow(CLaptopEmailHeaderWindow::kSubject)), "Welcome to the agency");

  // The message carries the number of the mail, not the place of its header: mail 30 sits in
  // header 0. Opening it must change both the world's record and the header on screen.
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
  // Mail 30 was the last one opened, so the popup still shows its subject.
  EXPECT_TRUE(Shown(page.GetPopup()));
  EXPECT_EQ(TextOf(page.GetPopup()->GetElements().GetWindow(CLaptopEmailPopupWindow::kSubject)),
            "Welcome to the agency");
}

TEST_F(LaptopTest, the_agency_lists_offers_cheapest_first_and_marks_the_hired_and_the_dead) {
  // The death and the hiring both happen before the page is opened, so the list is built with them
  // in place.
  World()->FindCharacter("Otto Kern")->SetFlags(Logic::KS::CWorldCharacter::kFlagDead, true);
  Hire({"Brann Tolle"});
  OpenPage(CLaptopWindow::kAgencyBrowser);
  std::vector<std::string> names;
  std::vector<int32_t> costs;
  for (const auto& offer : Agency().GetOffers()) {
    names.push_back(offer.name);
    costs.push_back(offer.totalCost);
  }
  // The hired and the dead keep their places in the price order and are not moved to the end or
  // left out: Brann Tolle stays third with 900.
  EXPECT_EQ(names, (std::vector<std::string>{"Ilse Varga", "Cora Lind", "Brann Tolle", "Otto Kern"}));
  EXPECT_EQ(costs, (std::vector<int32_t>{700, 800, 900, 1100}));
  // The status expected at each place of the list: the third is hired, the fourth dead. An empty
  // string means that the status element must be hidden.
  const std::string status[4] = {"", "", MainText(1018), MainText(1017)};
  for (int32_t i = 0; i < 4; ++i) {
    CElementList& item = Agency().GetItem(i)->GetElements();
    EXPECT_EQ(Shown(item.GetWindow(CLaptopKVRMercItemWindow::kStatus)), !status[i].empty()) << i;
    if (!status[i].empty()) {
      EXPECT_EQ(TextOf(item.GetWindow(CLaptopKVRMercItemWindow::kStatus)), status[i]);
    }
  }
  // Four offers fill items 0 to 3, so item 4 is hidden. The click on item 7 further down hits an
  // empty one for the same reason.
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
    // Puts the mercenary on the details page directly, without a click in the list, so the
    // browser's current page is not involved.
    Details().ShowMerc(name);
    EXPECT_TRUE(
        Details().GetElements().GetWindow(CLaptopBrowserKVRMercDetailsWindow::kContactButton)->HasFlag(UIW_DISABLED));
    // The message is sent although the button is disabled, so the page has to refuse the call by
    // itself. A call that went through would have replaced the laptop with the dialog.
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
  // The trait elements are numbered in a row from kTrait1, so this is the third one. It is hidden
  // because she has fewer than three traits to show.
  EXPECT_FALSE(Shown(Details().GetElements().GetWindow(CLaptopBrowserKVRMercDetailsWindow::kTrait1 + 2)));
  // Cora Lind is second in the list, so "next" leads to Brann Tolle, even though he is hired
  // already.
  Details().OnMessage(0, CLaptopBrowserKVRMercDetailsWindow::kNext, 0);
  EXPECT_EQ(Details().GetSelectedName(), "Brann Tolle");
  // Leaving the laptop on the details page and coming back shows the clicked one again.
  desktop->CloseOverlay();
  OpenPage(CLaptopWindow::kAgencyBrowser);
  // "Next" had moved on to Brann Tolle, but that step is not kept when the laptop is closed.
  EXPECT_EQ(Details().GetSelectedName(), "Cora Lind");
  // The contact button calls her.
  Details().OnMessage(0, CLaptopBrowserKVRMercDetailsWindow::kContact, 0);
  // Cora Lind is neither hired nor dead, so here the same message does open the dialog.
  EXPECT_EQ(desktop->GetOpenOverlayKind(), CDesktop::kDialog);
}

TEST_F(LaptopTest, the_details_page_puts_three_weapons_in_the_weapon_places_and_other_items_after_them) {
  Logic::KS::CCatalogue& catalogue = m_game->GetCampaignLogicSystem()->GetCatalogue();
  // Records 401 to 404 become weapons, 405 and 406 clothing. Number 999 in the character's item
  // list below gets no record and so plays the unknown item.
  for (int16_t index = 401; index <= 406; ++index) {
    auto record = std::make_unique<Logic::KS::CItemRecord>();
    if (index <= 404) record->InitWeapon(Logic::KS::CItemWeaponData{}, index, -1);
    else record->InitClothing(Logic::KS::CItemClothingData{}, index, -1);
    ASSERT_TRUE(catalogue.RegisterItem(index, std::move(record)));
  }
  catalogue.ReadCharacters(
      "Character(\"Gear Merc\", 0) { HiringFee 5000 AddItem 405 AddItem 401 AddItem 402 AddItem 999 AddItem 403 "
      "AddItem 404 AddItem 406 }");
  // Reading the definition does not put anyone into the world; the character has to be created
  // before the page is asked for it by name.
  ASSERT_NE(World()->CreateCharacter("Gear Merc", -1), nullptr);
  OpenPage(CLaptopWindow::kAgencyBrowser);
  Details().ShowMerc("Gear Merc");
  std::vector<int32_t> shown;
  // An empty place reports -1. In the list below, 405 comes first in the definition but lands in
  // place 3, because places 0 to 2 are kept for weapons.
  for (CPlayerInventorySlot* slot : Details().GetEquipmentSlots()) shown.push_back(slot->GetShownSlot().itemIndex);
  // Places 0-2 take weapons in item order, 3 and up the rest; the fourth
  // weapon and the unknown item are not shown.
  EXPECT_EQ(shown, (std::vector<int32_t>{401, 402, 403, 405, 406, -1}));
  // Showing someone else must clear every place; otherwise the gear of the mercenary shown before
  // would remain.
  Details().ShowMerc("Cora Lind");
  for (CPlayerInventorySlot* slot : Details().GetEquipmentSlots()) EXPECT_EQ(slot->GetShownRecord(), nullptr);
}

// The shop, quest log and personnel pages.
class LaptopPagesTest : public LaptopTest {
 protected:
  // Serves both as the item type of a record and as the number of the shop category that lists it.
  static constexpr int32_t kAttachments = 4;

  // Shows the page afresh. Tests call it after changing the stock, the cart, the quests or the
  // team behind the page.
  void Reopen(int32_t page) {
    desktop->CloseOverlay();
    OpenPage(page);
  }
  // Deliverable records of one type at `index` and up, in today's stock.
  void AddArticles(int16_t index, int32_t count, uint32_t type, int32_t price, int32_t weight) {
    Logic::KS::CCatalogue& catalogue = m_game->GetCampaignLogicSystem()->GetCatalogue();
    for (int32_t i = 0; i < count; ++i) {
      auto record = std::make_unique<Logic::KS::CItemRecord>();
      const auto n = static_cast<int16_t>(index + i);
      // Only the attachment type is treated specially. Any other value takes the InitItem branch,
      // and the tests look for those articles under category 3.
      if (type == kAttachments) record->InitAttachment(Logic::KS::CItemAttachmentData{}, n, -1);
      else record->InitItem(Logic::KS::CItemUsesData{}, n, -1);
      // Dearer first, so that the page has to sort them.
      record->SetPrice(price - i);
      record->SetWeight(weight);
      record->SetFlag(Logic::KS::kItemFlagDeliverable, true);
      ASSERT_TRUE(catalogue.RegisterItem(n, std::move(record)));
    }
    // Comes after the loop so that the records are registered when the shop draws up its stock.
    World()->GetFinances().RestockShop();
  }
  // The stock holds only indices, so the type comes from the catalogue. An index without a record
  // is not counted.
  int32_t StockOf(uint32_t type) const {
    int32_t count = 0;
    const Logic::KS::CCatalogue& catalogue = m_game->GetCampaignLogicSystem()->GetCatalogue();
    for (int16_t index : World()->GetFinances().GetShopStock()) {
      const Logic::KS::CItemRecord* record = catalogue.GetItem(index);
      count += record != nullptr && record->GetType() == type ? 1 : 0;
    }
    return count;
  }
  CLaptopBrowserWeaponShopWindow& Shop() const { return *laptop->GetShopBrowser()->GetShopPage(); }
  CLaptopBrowserShopOrderWindow& Form() const { return *laptop->GetShopBrowser()->GetOrderPage(); }
  // Fetches the cart anew on each call. Checks made after an order has been placed thus see the
  // new, empty cart and not the one that was sent off.
  Logic::KS::CShopOrder& Cart() const { return *World()->GetFinances().GetCart(0); }
  std::string ShopText(uint32_t element) const { return TextOf(Shop().GetElements().GetWindow(element)); }
  std::string FormText(uint32_t element) const { return TextOf(Form().GetElements().GetWindow(element)); }
};

TEST_F(LaptopPagesTest, the_catalogue_pages_eighteen_articles_cheapest_first) {
  const int32_t before = StockOf(kAttachments);
  // The new game may already stock some attachments, and the test tops them up to 18: with 3
  // there, it adds 15. At most 17 may be there, so that at least one is added.
  ASSERT_LE(before, 17);
  AddArticles(600, 18 - before, kAttachments, 5000, 100);
  Reopen(CLaptopWindow::kShopBrowser);
  ASSERT_TRUE(Shown(&Shop()));
  Shop().OnMessage(0, CLaptopBrowserWeaponShopWindow::kCategory, kAttachments);
  ASSERT_EQ(Shop().GetArticles().size(), 18u);
  for (size_t i = 1; i < Shop().GetArticles().size(); ++i)
    EXPECT_LE(Shop().GetArticles()[i - 1].price, Shop().GetArticles()[i].price);
  // 18 articles: one full page, and "next" has nowhere to go.
  EXPECT_EQ(ShopText(CLaptopBrowserWeaponShopWindow::kPageView), "1 / 2");
  Shop().OnMessage(0, CLaptopBrowserWeaponShopWindow::kNextPage, 0);
  EXPECT_EQ(Shop().GetPage(), 0);
  EXPECT_TRUE(Shown(Shop().GetArticleWindow(17)));
  // The 19th goes to the second page alone.
  AddArticles(650, 1, kAttachments, 9000, 100);
  // Choosing the category again makes the page gather its articles from the new stock.
  Shop().OnMessage(0, CLaptopBrowserWeaponShopWindow::kCategory, kAttachments);
  EXPECT_EQ(ShopText(CLaptopBrowserWeaponShopWindow::kPageView), "1 / 2");
  Shop().OnMessage(0, CLaptopBrowserWeaponShopWindow::kNextPage, 0);
  EXPECT_EQ(Shop().GetPage(), 1);
  EXPECT_EQ(ShopText(CLaptopBrowserWeaponShopWindow::kPageView), "2 / 2");
  EXPECT_TRUE(Shown(Shop().GetArticleWindow(0)));
  // It costs 9000 against 5000 at most for the articles added before, so it sorts to the very end.
  EXPECT_EQ(Shop().GetArticleWindow(0)->GetItemIndex(), 650) << "the dearest";
  EXPECT_FALSE(Shown(Shop().GetArticleWindow(1)));
  Shop().OnMessage(0, CLaptopBrowserWeaponShopWindow::kPreviousPage, 0);
  EXPECT_EQ(Shop().GetPage(), 0);
  // An unknown category keeps the category and starts on page 0.
  Shop().OnMessage(0, CLaptopBrowserWeaponShopWindow::kCategory, 7);
  // Category 7 does not exist, so the attachments chosen before stay in place.
  EXPECT_EQ(Shop().GetCategory(), kAttachments);
  // Showing the page again starts over.
  Reopen(CLaptopWindow::kShopBrowser);
  // The page goes back to its first category and forgets the selection; -1 means that nothing is
  // selected.
  EXPECT_EQ(Shop().GetCategory(), 0);
  EXPECT_EQ(Shop().GetSelection(), -1);
}

TEST_F(LaptopPagesTest, the_selected_article_goes_into_the_order_and_out_again) {
  AddArticles(700, 20, 3, 1000, 1200);
  Reopen(CLaptopWindow::kShopBrowser);
  // Nothing selected: add does nothing.
  Shop().OnMessage(0, CLaptopBrowserWeaponShopWindow::kAdd, 0);
  EXPECT_EQ(Cart().GetPieceCount(), 0);
  EXPECT_EQ(ShopText(CLaptopBrowserWeaponShopWindow::kItemPrice), "-");
  Shop().OnMessage(0, CLaptopBrowserWeaponShopWindow::kCategory, 3);
  // The cheapest comes first: the last one made.
  CLaptopWeaponShopItemWindow* article = Shop().GetArticleWindow(0);
  // The 20 articles cost from 1000 for number 700 down to 1000 - 19 = 981 for number 719.
  ASSERT_EQ(article->GetItemIndex(), 719);
  EXPECT_EQ(TextOf(article->GetElements().GetWindow(CLaptopWeaponShopItemWindow::kAmount)), "-");
  EXPECT_EQ(TextOf(article->GetElements().GetWindow(CLaptopWeaponShopItemWindow::kPrice)), "981");

  Shop().OnMessage(0, CLaptopBrowserWeaponShopWindow::kSelect, 719);
  EXPECT_EQ(Shop().GetSelection(), 719);
  EXPECT_EQ(ShopText(CLaptopBrowserWeaponShopWindow::kItemPrice), "981");
  // Another category, then add: still the selected article.
  Shop().OnMessage(0, CLaptopBrowserWeaponShopWindow::kCategory, 0);
  // Adding works on the selection and not on the articles listed, so it must succeed while
  // category 0 is on screen.
  Shop().OnMessage(0, CLaptopBrowserWeaponShopWindow::kAdd, 0);
  Shop().OnMessage(0, CLaptopBrowserWeaponShopWindow::kCategory, 3);
  Shop().OnMessage(0, CLaptopBrowserWeaponShopWindow::kAdd, 0);
  // Both adds went to the same article, so they make one line of two pieces.
  EXPECT_EQ(Cart().GetItemCount(719), 2);
  EXPECT_EQ(TextOf(article->GetElements().GetWindow(CLaptopWeaponShopItemWindow::kAmount)), "2");
  EXPECT_EQ(ShopText(CLaptopBrowserWeaponShopWindow::kItemAmount), "2");
  // Two pieces at 981 make 1,962, and two at 1200 g make 2.40 kg.
  EXPECT_EQ(ShopText(CLaptopBrowserWeaponShopWindow::kTotalAmount), "1,962");
  EXPECT_EQ(ShopText(CLaptopBrowserWeaponShopWindow::kTotalWeight), "2.40 kg");
  EXPECT_EQ(ShopText(CLaptopBrowserWeaponShopWindow::kTotalDifferentItems), "2");
  // Removing the last piece removes the line.
  Shop().OnMessage(0, CLaptopBrowserWeaponShopWindow::kRemove, 0);
  // The first removal leaves one piece and the line; the second takes the line away, and the
  // article shows "-" again.
  Shop().OnMessage(0, CLaptopBrowserWeaponShopWindow::kRemove, 0);
  EXPECT_TRUE(Cart().GetLines().empty());
  EXPECT_EQ(TextOf(article->GetElements().GetWindow(CLaptopWeaponShopItemWindow::kAmount)), "-");
  // An index the catalogue does not know selects nothing.
  Shop().OnMessage(0, CLaptopBrowserWeaponShopWindow::kSelect, 9999);
  // The earlier selection stays as it was instead of being cleared.
  EXPECT_EQ(Shop().GetSelection(), 719);

  // Nineteen kinds fill an order; the twentieth is refused.
  for (int16_t index = 700; index < 720; ++index) {
    // Each article must be selected before it can be added. The loop tries 20 articles, 700 to
    // 719, so 719 is the one that finds the order full.
    Shop().OnMessage(0, CLaptopBrowserWeaponShopWindow::kSelect, index);
    Shop().OnMessage(0, CLaptopBrowserWeaponShopWindow::kAdd, 0);
  }
  EXPECT_EQ(Cart().GetLines().size(), 19u);
  EXPECT_EQ(ShopText(CLaptopBrowserWeaponShopWindow::kItemAmount), "-1");
}

TEST_F(LaptopPagesTest, the_order_form_ships_by_weight_and_places_the_order_it_can_pay) {
  AddArticles(800, 1, 3, 1200, 1200);
  AddArticles(801, 1, 3, 100, 500);
  const Logic::KS::CCatalogue& catalogue = m_game->GetCampaignLogicSystem()->GetCatalogue();
  struct Case {
    int16_t item;
    int32_t pieces;
    const char* standard;
    const char* express;
  };
  // 2 x 1200 g: 204 and 1080; 500 g: the least, the rate itself.
  for (const Case& c : {Case{800, 2, "204", "1,080"}, Case{801, 1, "85", "450"}}) {
    // The cases work on the same cart, so what the last one left must go first. Delivery is also
    // set back to standard.
    Cart().ClearItems();
    for (int32_t i = 0; i < c.pieces; ++i) Cart().AddItem(*catalogue.GetItem(c.item));
    Cart().SetExpress(false);
    Reopen(CLaptopWindow::kShopBrowser);
    // The shop opens on its catalogue; the order form has to be reached from there.
    laptop->GetShopBrowser()->Navigate(CLaptopBrowserWindow::kOrderPage);
    ASSERT_TRUE(Shown(&Form()));
    // Shipping costs 85 per kilogram, or 450 by express, with one full kilogram as the least. 2.4
    // kg gives 2.4 x 85 = 204 and 2.4 x 450 = 1,080, while 0.5 kg is charged as 85 and 450.
    EXPECT_EQ(FormText(CLaptopBrowserShopOrderWindow::kShipping), c.standard);
    EXPECT_TRUE(Form().GetElements().GetWindow(CLaptopBrowserShopOrderWindow::kStandard)->HasFlag(UIW_CHECKED));
    // Value 0 chooses express and 1 standard. Ending on standard matters: the order placed below
    // is the last case with standard shipping.
    Form().OnMessage(0, CLaptopBrowserShopOrderWindow::kDelivery, 0);
    EXPECT_EQ(FormText(CLaptopBrowserShopOrderWindow::kShipping), c.express);
    EXPECT_TRUE(Form().GetElements().GetWindow(CLaptopBrowserShopOrderWindow::kExpress)->HasFlag(UIW_CHECKED));
    Form().OnMessage(0, CLaptopBrowserShopOrderWindow::kDelivery, 1);
    EXPECT_EQ(FormText(CLaptopBrowserShopOrderWindow::kShipping), c.standard);
  }
  EXPECT_TRUE(Shown(Form().GetLines()[0]));
  EXPECT_FALSE(Shown(Form().GetLines()[1]));
  EXPECT_FALSE(Shown(Form().GetElements().GetWindow(CLaptopBrowserShopOrderWindow::kWarning)));

  // 100 + 85: with 184 in the bank the order is refused and nothing changes;
  // with 185 it is paid to the last coin.
  Logic::KS::CWorldFinances& finances = World()->GetFinances();
  // Books whatever separates the balance from 184, leaving it one coin short of the order.
  ASSERT_TRUE(finances.ApplyTransaction(3, u"", -(finances.GetBalance() - 184)));
  // Counted after the booking above, so the two entries expected later are the extra coin and the
  // payment for the order.
  const size_t transactions = finances.GetTransactions().GetCount();
  Form().OnMessage(0, CLaptopBrowserShopOrderWindow::kPlace, 0);
  EXPECT_EQ(FormText(CLaptopBrowserShopOrderWindow::kWarning), MainText(1117));
  EXPECT_EQ(finances.GetBalance(), 184);
  EXPECT_EQ(Cart().GetPieceCount(), 1);
  ASSERT_TRUE(finances.ApplyTransaction(3, u"", 1));
  Form().OnMessage(0, CLaptopBrowserShopOrderWindow::kPlace, 0);
  EXPECT_EQ(FormText(CLaptopBrowserShopOrderWindow::kWarning), MainText(1116));
  EXPECT_EQ(finances.GetBalance(), 0);
  EXPECT_EQ(finances.GetTransactions().GetCount(), transactions + 2);
  // Goods and shipping are paid in one entry of kind 2.
  EXPECT_EQ(finances.GetTransactions().GetEntries().back().kind, 2);
  EXPECT_EQ(finances.GetOrdersInTransit().size(), 1u);
  EXPECT_EQ(Cart().GetPieceCount(), 0) << "a new, empty order";
  EXPECT_FALSE(Shown(Form().GetLines()[0]));
  // Emptying clears the lines.
  Cart().AddItem(*catalogue.GetItem(800));
  Form().OnMessage(0, CLaptopBrowserShopOrderWindow::kClear, 0);
  EXPECT_EQ(Cart().GetPieceCount(), 0);
  // Closing the laptop brings the shop back to its catalogue.
  desktop->CloseOverlay();
  // The order form was showing when the laptop was closed, so this proves that the page was reset.
  EXPECT_EQ(laptop->GetShopBrowser()->GetCurrentPage(), CLaptopBrowserWindow::kShopPage);
}

TEST_F(LaptopPagesTest, the_quest_log_lists_open_completed_and_failed_quests_with_their_texts) {
  Logic::KS::CWorldQuestManager& quests = World()->GetQuests();
  ASSERT_NE(quests.FindQuestById(1), nullptr);
  ASSERT_NE(quests.FindQuestById(2), nullptr);
  ASSERT_NE(quests.FindQuestById(4), nullptr);
  // Locks every quest first, so that the list depends only on the states set below and not on what
  // the new game hands out.
  for (const auto& quest : quests.GetQuests()) quest->state = Logic::KS::CQuestState::kLocked;
  quests.FindQuestById(1)->state = Logic::KS::CQuestState::kFailed;
  quests.FindQuestById(2)->state = Logic::KS::CQuestState::kActive;  // five days to go
  quests.FindQuestById(2)->daysLeft = 3;
  quests.FindQuestById(4)->state = Logic::KS::CQuestState::kActive;
  quests.FindQuestById(3)->state = Logic::KS::CQuestState::kAvailable;
  Reopen(CLaptopWindow::kQuestLogPage);
  CLaptopQuestLogWindow& log = *laptop->GetQuestLogPage();
  // Active first, then failed; available and locked quests are not listed.
  std::vector<int32_t> listed;
  // Collects the quest ids of the visible headers from top to bottom.
  for (int32_t i = 0; i < CLaptopQuestLogWindow::kHeaders; ++i)
    if (Shown(log.GetHeader(i))) listed.push_back(log.GetHeader(i)->GetQuestId());
  ASSERT_EQ(listed.size(), 3u);
  // Only the failed quest's place is checked; the order of the two active ones is left open.
  EXPECT_EQ(listed[2], 1);
  EXPECT_EQ(TextOf(log.GetElements().GetWindow(CLaptopQuestLogWindow::kPageView)), "1/1");
  for (int32_t i = 0; i < 3; ++i) {
    CElementList& header = log.GetHeader(i)->GetElements();
    const int32_t id = log.GetHeader(i)->GetQuestId();
    const std::string days = TextOf(header.GetWindow(CLaptopQuestHeaderWindow::kDaysLeft));
    EXPECT_EQ(TextOf(header.GetWindow(CLaptopQuestHeaderWindow::kStatus)), MainText(id == 1 ? 501 : 499)) << id;
    // Days are shown for quest 2 alone; the other two show a dash.
    EXPECT_EQ(days, id == 2 ? "3" : "-") << id;
  }
  // The fields for the selected quest stay hidden until one is selected.
  EXPECT_FALSE(Shown(log.GetElements().GetWindow(CLaptopQuestLogWindow::kSelName)));

  // The failed quest's description; no report.
  log.OnMessage(0, CLaptopQuestLogWindow::kSelect, 1);
  EXPECT_EQ(TextOf(log.GetElements().GetWindow(CLaptopQuestLogWindow::kSelName)), "The Hill Road");
  EXPECT_EQ(TextOf(log.GetElements().GetWindow(CLaptopQuestLogWindow::kSelDesc)), "The road block held.");
  EXPECT_TRUE(Shown(log.GetElements().GetWindow(CLaptopQuestLogWindow::kSelReportTitle)));
  // The title of the report section shows even without a report; only the button is missing. The
  // message sent next must open nothing, although it does not come from the button.
  EXPECT_FALSE(Shown(log.GetElements().GetWindow(CLaptopQuestLogWindow::kSelReportButton)));
  log.OnMessage(0, CLaptopQuestLogWindow::kOpenReport, 0);
  EXPECT_FALSE(Shown(log.GetReport()));
  // The old well has report 2: its popup disables the log until closed.
  log.OnMessage(0, CLaptopQuestLogWindow::kSelect, 4);
  EXPECT_TRUE(Shown(log.GetElements().GetWindow(CLaptopQuestLogWindow::kSelReportButton)));
  log.OnMessage(0, CLaptopQuestLogWindow::kOpenReport, 0);
  EXPECT_TRUE(Shown(log.GetReport()));
  EXPECT_TRUE(Shown(log.GetReport()->GetPage()));
  // Header 0 is checked as a sample of the log behind the popup.
  EXPECT_TRUE(log.GetHeader(0)->HasFlag(UIW_DISABLED));
  log.OnMessage(0, CLaptopQuestLogWindow::kCloseReport, 0);
  EXPECT_FALSE(Shown(log.GetReport()));
  EXPECT_FALSE(log.GetHeader(0)->HasFlag(UIW_DISABLED));
}

TEST_F(LaptopPagesTest, personnel_lists_the_hired_team) {
  Reopen(CLaptopWindow::kPersonnelPage);
  // Nobody has been hired yet, so even the first row is hidden.
  EXPECT_FALSE(Shown(laptop->GetPersonnelPage()->GetRow(0)));
  Hire({"Cora Lind", "Otto Kern"});
  Reopen(CLaptopWindow::kPersonnelPage);
  // The rows follow the order in which the names were given to Hire.
  EXPECT_EQ(laptop->GetPersonnelPage()->GetRow(0)->GetName(), "Cora Lind");
  EXPECT_EQ(laptop->GetPersonnelPage()->GetRow(1)->GetName(), "Otto Kern");
  EXPECT_FALSE(Shown(laptop->GetPersonnelPage()->GetRow(2)));
}

TEST(TraitTexts, known_traits_have_their_texts_and_others_the_fallback) {
  // The text ids cannot be worked out from the trait number: trait 0 has 746, but trait 35 has
  // 779, which is 33 further and not 35.
  EXPECT_EQ(GetTraitNameTextId(0), 746);
  EXPECT_EQ(GetTraitDescriptionTextId(22), 670);
  EXPECT_EQ(GetTraitNameTextId(35), 779);
  // -1 and 36 lie just outside the known traits 0 to 35. Names and descriptions each have a
  // fallback text of their own.
  for (int32_t unknown : {-1, 36, 1000}) {
    EXPECT_EQ(GetTraitNameTextId(unknown), 1360);
    EXPECT_EQ(GetTraitDescriptionTextId(unknown), 1296);
  }
}

}  // namespace laptop_test
