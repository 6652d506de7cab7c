/*
 * Builds the laptop screen: six pages behind tabs, two of them browsers with pages of their own.
 * The laptop creates its pages hidden, and a tab's message makes one visible. Most contents are
 * read from the campaign world at the moment a page becomes visible, so showing a page is also
 * what refreshes it. Windows get their elements from numbered templates applied in their
 * constructors, which call back to bind elements by name. The laptop also registers a state report
 * that describes the campaign and the visible pages as lines of text.
 */
#include "client/interface/laptop.h"

#include <cstdio>

#include "client/interface/desktop.h"
#include "client/interface/laptop_agency.h"
#include "client/interface/laptop_files.h"
#include "client/interface/laptop_shop.h"
#include "client/interface/wide_format.h"
#include "code_shared/base/state_report.h"
#include "code_shared/ui/font_output.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/transactions.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_object_player.h"

namespace laptop_detail {

constexpr size_t kDateBuffer = 500;
constexpr size_t kItemBuffer = 500;
// Rows of the e-mail list and the money log, from the screen's centre.
constexpr int32_t kHeaderLeft = -275, kHeaderRight = 485, kHeaderTop = -290, kHeaderHeight = 24, kHeaderStep = 25;
constexpr int32_t kPopupLeft = -275, kPopupTop = -320, kPopupRight = 485, kPopupBottom = 448;
constexpr int32_t kItemLeft = -280, kItemRight = 480, kItemTop = -225, kItemHeight = 26;
constexpr uint8_t kPopupDepth = 5;
constexpr uint8_t kBrowserPageDepth = 3;

// Offsets count from the middle of the screen. On 1024 x 768 the centre is 512, 384, so the first
// e-mail row (-275, -290, 485, -266) becomes 237, 94, 997, 118.
CUIRect FromCentre(const CUIRect& screen, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const int32_t cx = (screen.left + screen.right) / 2, cy = (screen.top + screen.bottom) / 2;
  return CUIRect(cx + left, cy + top, cx + right, cy + bottom);
}

}  // namespace laptop_detail

namespace ld = laptop_detail;

namespace Client::Interface {

// Without a desktop or templates nothing is applied, and the calling window simply stays without
// those elements.
void ApplyLaptopTemplate(CDesktop* desktop, int32_t id, CUITemplatesVisitor& visitor, CUIWindow* parent,
                         uint8_t depth) {
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Apply(id, visitor, parent, depth);
}

// ---- browser pages ----

CLaptopBrowserURLWindow::CLaptopBrowserURLWindow(CDesktop* desktop, const CUIRect& rect, int32_t templateId,
                                                 uint8_t depth)
    : CUIWindow(rect, UIW_TRANSPARENT), CUITemplatesVisitor(desktop), m_desktop(desktop), m_depth(depth) {
  // With -1 the page starts blank; the browser's plain page is made this way and gets its template
  // in Navigate.
  if (templateId != -1) LoadTemplate(templateId);
}

// Replaces the whole page, so pointers to its earlier children must not be used afterwards. The
// result is false when the template has no elements, and the page is then blank.
bool CLaptopBrowserURLWindow::LoadTemplate(int32_t templateId) {
  DeleteAllChildren();
  ApplyLaptopTemplate(m_desktop, templateId, *this, this, m_depth);
  return m_desktop != nullptr && m_desktop->GetTemplates() != nullptr &&
         m_desktop->GetTemplates()->GetElementCount(templateId) != 0;
}

CLaptopBrowserWindow::CLaptopBrowserWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game,
                                           uint8_t depth, int32_t firstPage)
    : CUIWindow(rect, UIW_TRANSPARENT), CUITemplatesVisitor(desktop), m_desktop(desktop), m_page(firstPage) {
  ApplyLaptopTemplate(desktop, kFrameTemplate, *this, this, depth);
  ApplyLaptopTemplate(desktop, kBarTemplate, *this, this, depth);
  const auto pageDepth = static_cast<uint8_t>(depth + ld::kBrowserPageDepth);
  m_plain = new CLaptopBrowserURLWindow(desktop, rect, -1, pageDepth);
  m_agency = new CLaptopBrowserKVRWindow(desktop, rect, game, pageDepth);
  // The details page is given the agency page, which therefore has to be created first.
  m_details = new CLaptopBrowserKVRMercDetailsWindow(desktop, rect, game, pageDepth, m_agency);
  m_shop = new CLaptopBrowserWeaponShopWindow(desktop, rect, game, pageDepth);
  m_order = new CLaptopBrowserShopOrderWindow(desktop, rect, game, 0, pageDepth);
  for (CUIWindow* page :
       {static_cast<CUIWindow*>(m_plain), static_cast<CUIWindow*>(m_agency), static_cast<CUIWindow*>(m_details),
        static_cast<CUIWindow*>(m_shop), static_cast<CUIWindow*>(m_order)}) {
    AddChild(page);
    // Pages start hidden; OnVisibilityChanged opens the remembered one through Navigate.
    page->SetVisible(false);
  }
}

// Four page numbers have windows of their own. Other numbers are taken as template numbers and
// loaded into the plain page.
void CLaptopBrowserWindow::Navigate(int32_t page) {
  CUIWindow* pages[5] = {m_plain, m_shop, m_order, m_agency, m_details};
  CUIWindow* lastVisible = nullptr;
  for (CUIWindow* window : pages) {
    // The visible page has to be noted before it is hidden, because the details page takes its
    // address from it.
    if (window->IsVisible()) lastVisible = window;
    window->SetVisible(false);
  }
  switch (page) {
    case kAgencyPage: m_agency->SetVisible(true); break;
    case kShopPage: m_shop->SetVisible(true); break;
    case kOrderPage: m_order->SetVisible(true); break;
    case kDetailsPage:
      // The cast gives null when no page was visible or the page has no address; the details page
      // then keeps the address it had.
      if (auto* address = dynamic_cast<CLaptopBrowserURLWindow*>(lastVisible)) m_details->SetURL(address->GetURL());
      m_details->SetVisible(true);
      break;
    default:
      // A template without elements ends the call with no page visible. m_page still holds the
      // last good page, which returns the next time the browser is shown.
      if (!m_plain->LoadTemplate(page)) return;
      m_plain->SetVisible(true);
      break;
  }
  m_page = page;
}

bool CLaptopBrowserWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  if (message == kNavigate) {
    Navigate(parameter);
    return true;
  }
  return CUIWindow::OnMessage(action, message, parameter);
}

void CLaptopBrowserWindow::OnVisibilityChanged(bool visible) {
  CUIWindow::OnVisibilityChanged(visible);
  if (visible) {
    Navigate(m_page);
  } else if (m_page == kOrderPage) {
    m_page = kShopPage;
  }
}

// ---- e-mail ----

CLaptopEmailHeaderWindow::CLaptopEmailHeaderWindow(CDesktop* desktop, const CUIRect& rect, uint8_t depth)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 4, kNames), m_desktop(desktop) {
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, depth);
}

// Called while the constructor applies the template. The button is kept so that SetEmail can give
// it the number of the message it opens.
void CLaptopEmailHeaderWindow::RegisterButton(const std::string& name, CUIWindowButtonElement* button) {
  if (name == kButtonName) m_button = button;
}

// Two different numbers arrive here. The first identifies the message and travels in the button's
// parameter to kOpen; emailId is the message's kind, which selects the texts.
void CLaptopEmailHeaderWindow::SetEmail(int32_t number, int32_t emailId, const std::u16string& subject, uint32_t time) {
  m_elements.SetText(kSender, m_desktop->GetText(CDesktop::kMailTexts, emailId + CLaptopEmailsWindow::kSenderBase));
  m_elements.SetText(kSubject, subject);
  m_elements.SetDuration(kDay, time);
  m_emailId = emailId;
  if (m_button != nullptr) m_button->Parameter = number;
}

void CLaptopEmailHeaderWindow::SetRead(bool read) {
  // The flag is stored before the early exit, so it is right even when there are no templates to
  // take an icon from.
  m_read = read;
  if (m_desktop->GetTemplates() == nullptr) return;
  if (const auto* image = m_desktop->GetTemplates()->FindImage(read ? kReadImage : kUnreadImage))
    m_elements.SetImage(kIcon, image->texture, image->source);
}

CLaptopEmailPopupWindow::CLaptopEmailPopupWindow(CDesktop* desktop, const CUIRect& rect, uint8_t depth)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 4, kNames), m_desktop(desktop) {
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, depth);
  if (auto* text = dynamic_cast<CUIWindowElement*>(m_elements.GetWindow(kText))) text->VerticalAlignment = 1;
}

void CLaptopEmailPopupWindow::SetEmail(int32_t emailId, const std::u16string& subject, const std::u16string& body,
                                       uint32_t time) {
  m_elements.SetText(kSender, m_desktop->GetText(CDesktop::kMailTexts, emailId + CLaptopEmailsWindow::kSenderBase));
  m_elements.SetText(kSubject, subject);
  m_elements.SetDuration(kDay, time);
  m_elements.SetText(kText, body);
}

CLaptopEmailsWindow::CLaptopEmailsWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem*, uint8_t depth)
    : CUIWindow(rect, UIW_TRANSPARENT), CUITemplatesVisitor(desktop), m_desktop(desktop) {
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, depth);
  for (int32_t i = 0; i < kHeaders; ++i) {
    // Rows are 24 high and start every 25, which leaves a gap of one: row 2 runs from -240 to -216
    // and row 3 starts at -215.
    const int32_t top = ld::kHeaderTop + ld::kHeaderStep * i;
    m_headers[i] = new CLaptopEmailHeaderWindow(
        desktop, ld::FromCentre(rect, ld::kHeaderLeft, top, ld::kHeaderRight, top + ld::kHeaderHeight), depth);
    AddChild(m_headers[i]);
  }
  m_popup = new CLaptopEmailPopupWindow(
      desktop, ld::FromCentre(rect, ld::kPopupLeft, ld::kPopupTop, ld::kPopupRight, ld::kPopupBottom),
      static_cast<uint8_t>(depth + ld::kPopupDepth));
  AddChild(m_popup);
  m_popup->SetVisible(false);
}

// Prepares the values that Expand puts into mail texts: number 0 is the message's text, number 1
// its value in digits. They stay until the next call, so this must run before Expand for each
// message.
void CLaptopEmailsWindow::SetPlaceholders(const Logic::KS::CMessage& email) {
  m_placeholders.clear();
  m_placeholders[0] = email.text;
  std::u16string value;
  for (char c : std::to_string(email.value)) value.push_back(static_cast<char16_t>(c));
  m_placeholders[1] = value;
}

// Uses whatever SetPlaceholders stored last; the message itself is not known here.
std::u16string CLaptopEmailsWindow::Expand(int32_t mailText) const {
  std::u16string out;
  ExpandPlaceholders(m_desktop->GetText(CDesktop::kMailTexts, mailText), m_placeholders, out);
  return out;
}

void CLaptopEmailsWindow::OnVisibilityChanged(bool visible) {
  CUIWindow::OnVisibilityChanged(visible);
  if (!visible) return;
  // Opening a message disables this window. If it was hidden with the popup still open, this makes
  // the list usable again.
  SetEnabled(true, true);
  int32_t shown = 0;
  if (Logic::KS::CWorld* world = m_desktop->GetWorld()) {
    const std::vector<Logic::KS::CMessage>& emails = world->GetMessages().GetMessages();
    // Runs from the end of the log, so the last message stands in the first row. When there are
    // more messages than rows, the earliest ones are not listed.
    for (auto email = emails.rbegin(); email != emails.rend() && shown < kHeaders; ++email, ++shown) {
      SetPlaceholders(*email);
      m_headers[shown]->SetEmail(static_cast<int32_t>(email->id), email->kind, Expand(email->kind + kSubjectBase),
                                 email->time.GetSeconds());
      m_headers[shown]->SetRead(email->read == 1);
      m_headers[shown]->SetVisible(true);
    }
  }
  // Rows keep their earlier contents, so those beyond the last message have to be hidden.
  for (int32_t i = shown; i < kHeaders; ++i) m_headers[i]->SetVisible(false);
  m_popup->SetVisible(false);
}

bool CLaptopEmailsWindow::OnMessage(int32_t, int32_t message, int32_t parameter) {
  if (message == kOpen) {
    Logic::KS::CWorld* world = m_desktop->GetWorld();
    // Message numbers are unsigned; the test keeps a negative parameter from turning into a huge
    // number in the cast.
    const Logic::KS::CMessage* email =
        world != nullptr && parameter > 0 ? world->GetMessages().MarkRead(static_cast<uint32_t>(parameter)) : nullptr;
    if (email != nullptr) {
      // The list is disabled before the popup is enabled further down, so that the popup, a child
      // of this window, ends up as the part that takes input.
      SetEnabled(false, true);
      SetPlaceholders(*email);
      m_popup->SetEmail(email->kind, Expand(email->kind + kSubjectBase), Expand(email->kind + kBodyBase),
                        email->time.GetSeconds());
      for (CLaptopEmailHeaderWindow* header : m_headers) {
        if (header->IsVisible() && header->GetEmailId() == email->kind) {
          header->SetRead(true);
          break;
        }
      }
    }
    m_popup->SetVisible(true);
    m_popup->SetEnabled(true, true);
  } else if (message == kClose) {
    SetEnabled(true, true);
    m_popup->SetVisible(false);
  }
  return true;
}

// ---- transactions ----

CLaptopTransactionsItemWindow::CLaptopTransactionsItemWindow(CDesktop* desktop, const CUIRect& rect, uint8_t depth)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 7, kNames), m_desktop(desktop) {
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, depth);
  // The colours are set once here; SetTransaction afterwards only switches between the credit and
  // the debit elements.
  if (CUITemplates* templates = desktop != nullptr ? desktop->GetTemplates() : nullptr) {
    const CUIColorGradient credit = templates->GetColorGradient(kCreditColor);
    const CUIColorGradient debit = templates->GetColorGradient(kDebitColor);
    m_elements.SetStateColor(kCredit, 1, credit);
    m_elements.SetStateColor(kCreditTitle, 1, credit);
    m_elements.SetStateColor(kDebit, 1, debit);
    m_elements.SetStateColor(kDebitTitle, 1, debit);
  }
}

void CLaptopTransactionsItemWindow::SetTransaction(const Logic::KS::CTransaction& transaction) {
  const uint32_t time = transaction.time.GetSeconds();
  const std::u16string& day = m_desktop->GetText(CDesktop::kMainTexts, kDayText);
  char clock[16];
  // A time of 93784 seconds gives " 1 02:03": one full day, two hours and three minutes, with the
  // seconds dropped. Even the largest 32-bit time needs only 12 characters and the terminator.
  std::snprintf(clock, sizeof(clock), " %d %2.2d:%2.2d", static_cast<int32_t>(time / 86400),
                static_cast<int32_t>(time / 3600 % 24), static_cast<int32_t>(time / 60 % 60));
  std::u16string date = day;
  for (const char* c = clock; *c != 0; ++c) date.push_back(static_cast<char16_t>(*c));
  // Cuts the text to 499 characters, one less than the limit, as if a terminator had to fit.
  if (date.size() >= ld::kDateBuffer) date.resize(ld::kDateBuffer - 1);
  m_elements.SetText(kDate, date);
  // The kind picks the sentence, and the transaction's own text is inserted into it.
  m_elements.SetText(kItem, FormatWide(m_desktop->GetText(CDesktop::kMainTexts, kKindTextBase + transaction.kind),
                                       {std::u16string_view(transaction.text)}, ld::kItemBuffer));
  // An amount of zero counts as a debit. Rows are reused, so both columns are switched each time,
  // or a former credit would stay beside a new debit.
  const bool credit = transaction.amount >= 1;
  m_elements.SetGroupedNumber(credit ? kCredit : kDebit, transaction.amount, "");
  m_elements.SetVisible(kCredit, credit);
  m_elements.SetVisible(kCreditTitle, credit);
  m_elements.SetVisible(kDebit, !credit);
  m_elements.SetVisible(kDebitTitle, !credit);
  m_elements.SetGroupedNumber(kBalance, transaction.balance, "");
  // Kept as plain numbers for the state report, which reads them back from the visible rows.
  m_amount = transaction.amount;
  m_balance = transaction.balance;
}

CLaptopTransactionsWindow::CLaptopTransactionsWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem*,
                                                     uint8_t depth)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 3, kNames), m_desktop(desktop) {
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, depth);
  for (int32_t i = 0; i < kItems; ++i) {
    // The step equals the height, so the rows touch: row 0 starts at -225 and row 1 at -199.
    const int32_t top = ld::kItemTop + ld::kItemHeight * i;
    m_items[i] = new CLaptopTransactionsItemWindow(
        desktop, ld::FromCentre(rect, ld::kItemLeft, top, ld::kItemRight, top + ld::kItemHeight), depth);
    AddChild(m_items[i]);
    m_items[i]->SetVisible(false);
  }
}

void CLaptopTransactionsWindow::OnVisibilityChanged(bool visible) {
  CUIWindow::OnVisibilityChanged(visible);
  if (!visible) return;
  for (CLaptopTransactionsItemWindow* item : m_items) item->SetVisible(false);
  const Logic::KS::CWorld* world = m_desktop->GetWorld();
  const auto count = static_cast<int32_t>(world != nullptr ? world->GetFinances().GetTransactions().GetCount() : 0);
  m_pageCount = LaptopPageCount(count, kItems);
  // Opens at the end of the log, on the page with the latest entries.
  m_page = m_pageCount - 1;
  Refresh();
}

// Fills the rows from entry m_page * kItems onwards and hides those that find no entry, as happens
// on a last page that is not full. It relies on m_page and m_pageCount, which OnVisibilityChanged
// sets.
void CLaptopTransactionsWindow::Refresh() {
  int32_t filled = 0;
  if (const Logic::KS::CWorld* world = m_desktop->GetWorld()) {
    const std::vector<Logic::KS::CTransaction>& entries = world->GetFinances().GetTransactions().GetEntries();
    for (size_t i = static_cast<size_t>(m_page) * kItems; i < entries.size() && filled < kItems; ++i, ++filled) {
      m_items[filled]->SetTransaction(entries[i]);
      m_items[filled]->SetVisible(true);
    }
  }
  for (int32_t i = filled; i < kItems; ++i) m_items[i]->SetVisible(false);
  char view[32];
  // Pages are counted from 0 inside and from 1 on the screen: the first of three reads "1 (3)".
  std::snprintf(view, sizeof(view), "%d (%d)", m_page + 1, m_pageCount);
  m_elements.SetTextAnsi(kPageView, view);
  m_elements.SetEnabled(kPreviousPage, m_page > 0);
  m_elements.SetEnabled(kNextPage, m_page + 1 < m_pageCount);
}

bool CLaptopTransactionsWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  if (message == kPreviousPageMessage || message == kNextPageMessage) {
    // The same limits that grey out the buttons are tested again, so a message at either end
    // leaves the page number alone and just redraws.
    if (message == kPreviousPageMessage && m_page > 0) --m_page;
    if (message == kNextPageMessage && m_page + 1 < m_pageCount) ++m_page;
    Refresh();
    return true;
  }
  return CUIWindow::OnMessage(action, message, parameter);
}

// ---- the laptop ----

CLaptopWindow::CLaptopWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game)
    : COverlayWindow(desktop, rect, game, true), CUITemplatesVisitor(desktop), m_tabs(kPages, kTabNames),
      m_balance(desktop) {
  // Applying the template calls RegisterElement, which uses m_tabs and m_balance; both are members
  // and so already constructed at this point.
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, kDepth);
  m_emails = new CLaptopEmailsWindow(desktop, rect, game, kDepth);
  m_agency = new CLaptopBrowserWindow(desktop, rect, game, kDepth, CLaptopBrowserWindow::kAgencyPage);
  m_shop = new CLaptopBrowserWindow(desktop, rect, game, kDepth, CLaptopBrowserWindow::kShopPage);
  m_transactions = new CLaptopTransactionsWindow(desktop, rect, game, kDepth);
  // A page's position here must match its tab in kTabNames and its message in kPageMessages, as
  // one index serves all three.
  m_pages[kEmailPage] = m_emails;
  m_pages[kAgencyBrowser] = m_agency;
  m_pages[kShopBrowser] = m_shop;
  m_pages[kTransactionsPage] = m_transactions;
  m_questLog = new CLaptopQuestLogWindow(desktop, rect, game, kDepth);
  m_personnel = new CLaptopPersonnelManagerWindow(desktop, rect, game, kDepth);
  m_pages[kQuestLogPage] = m_questLog;
  m_pages[kPersonnelPage] = m_personnel;
  // Each entry of m_pages has to be filled before this loop, since it uses the pointers without a
  // test.
  for (CUIWindow* page : m_pages) {
    AddChild(page);
    page->SetVisible(false);
  }
  // The campaign lines are written even while the laptop is closed; the page lines need it to be
  // visible. The callback holds this pointer, so the destructor has to remove it.
  CBaseStateReport::Instance().Register(this, "laptop", [this](CBaseStateReport::CLines& lines) {
    if (Logic::KS::CWorld* world = m_desktop->GetWorld()) ReportCampaign(*world, lines);
    if (!IsVisible()) return;
    lines.Add("laptop_page", GetShownPage());
    ReportPages(lines);
    // The shop browser reports its own lines in ReportPages; what follows applies to the agency
    // browser.
    if (GetShownPage() != kAgencyBrowser) return;
    lines.Add("browser_page", m_agency->GetCurrentPage());
    if (m_agency->GetAgencyPage()->IsVisible()) {
      for (const CLaptopBrowserKVRWindow::COffer& offer : m_agency->GetAgencyPage()->GetOffers())
        lines.Add("agency_offer", offer.name, offer.totalCost);
    }
    if (m_agency->GetDetailsPage()->IsVisible())
      lines.Add("agency_selected", m_agency->GetDetailsPage()->GetSelectedName());
  });
}

CLaptopWindow::~CLaptopWindow() { CBaseStateReport::Instance().Unregister(this); }

void CLaptopWindow::ReportCampaign(Logic::KS::CWorld& world, CBaseStateReport::CLines& lines) {
  int32_t unread = 0;
  for (const Logic::KS::CMessage& email : world.GetMessages().GetMessages()) unread += email.read == 0 ? 1 : 0;
  lines.Add("unread_mail", unread);
  const Logic::KS::CWorldFinances& finances = world.GetFinances();
  lines.Add("transactions", static_cast<int64_t>(finances.GetTransactions().GetCount()));
  // Taking the last entry of an empty list would be undefined behaviour, so a campaign without
  // transactions gets no such line.
  if (!finances.GetTransactions().GetEntries().empty()) {
    const Logic::KS::CTransaction& last = finances.GetTransactions().GetEntries().back();
    lines.Add("last_transaction", last.kind, last.amount);
  }
  // The open cart of the laptop's shop, the parcels on their way and the
  // goods waiting at the base for the next air-mail drop.
  if (const Logic::KS::CShopOrder* cart = world.GetFinances().GetCart(0))
    lines.Add("shop_cart", cart->GetPieceCount(), cart->GetGoodsPrice(), cart->GetShippingCost());
  lines.Add("player_base", world.HasPlayerBase());
  lines.Add("orders_in_transit", static_cast<int64_t>(finances.GetOrdersInTransit().size()));
  lines.Add("delivered_items", static_cast<int64_t>(finances.GetDeliveredItems().size()));
  const Logic::KS::CWorldTroopManager& troops = world.GetTroops();
  for (int32_t i = 0; i < troops.GetPlayerCount(); ++i) {
    // A place in the troop list may have no player, and such places are skipped.
    if (const Logic::KS::CWorldObjectPlayer* player = troops.GetPlayer(i))
      lines.Add("hired_name", player->GetCharacter().GetName());
  }
}

// Describes what the player can see: a page that is not visible adds no lines, and within a page
// hidden rows are left out.
void CLaptopWindow::ReportPages(CBaseStateReport::CLines& lines) const {
  if (m_transactions->IsVisible()) {
    // Counted from 1, to agree with the number shown on the page itself.
    lines.Add("transactions_page", m_transactions->GetPage() + 1, m_transactions->GetPageCount());
    for (int32_t i = 0; i < CLaptopTransactionsWindow::kItems; ++i) {
      if (const CLaptopTransactionsItemWindow* row = m_transactions->GetItem(i); row->IsVisible())
        lines.Add("transaction_row", row->GetAmount(), row->GetBalance());
    }
  }
  if (m_shop->IsVisible()) {
    lines.Add("browser_page", m_shop->GetCurrentPage());
    if (const CLaptopBrowserWeaponShopWindow* shop = m_shop->GetShopPage(); shop->IsVisible()) {
      lines.Add("shop_category", shop->GetCategory());
      for (const CLaptopBrowserWeaponShopWindow::CArticle& article : shop->GetArticles())
        lines.Add("shop_article", article.itemIndex, article.price);
      lines.Add("shop_selected", shop->GetSelection());
    }
    if (const CLaptopBrowserShopOrderWindow* order = m_shop->GetOrderPage(); order->IsVisible()) {
      int32_t shown = 0;
      // The order window keeps a fixed set of line windows, so the visible ones are counted and
      // not the entries in the list.
      for (const CLaptopShopOrderItemWindow* line : order->GetLines()) shown += line->IsVisible() ? 1 : 0;
      lines.Add("order_lines_shown", shown);
    }
  }
  if (m_questLog->IsVisible()) {
    for (int32_t i = 0; i < CLaptopQuestLogWindow::kHeaders; ++i) {
      if (m_questLog->GetHeader(i)->IsVisible()) lines.Add("quest_listed", m_questLog->GetHeader(i)->GetQuestId());
    }
    lines.Add("quest_selected", m_questLog->GetSelectedQuest());
  }
  if (m_personnel->IsVisible()) {
    for (int32_t i = 0; i < CLaptopPersonnelManagerWindow::kRows; ++i) {
      if (m_personnel->GetRow(i)->IsVisible()) lines.Add("personnel", m_personnel->GetRow(i)->GetName());
    }
  }
}

// One template feeds two lists, so each element is offered to the tabs and to the balance display
// by its name.
void CLaptopWindow::RegisterElement(const std::string& name, CUIWindowElement* element) {
  m_tabs.BindWindow(name, element);
  m_balance.GetElements().BindWindow(name, element);
}

// Other pages are hidden before the chosen one is shown, so their visibility handlers run first.
// The chosen page is skipped in the loop, and choosing the open tab again does not hide it in
// between.
void CLaptopWindow::ShowPage(int32_t page) {
  for (int32_t i = 0; i < kPages; ++i) {
    if (i == page) continue;
    m_pages[i]->SetVisible(false);
    m_tabs.SetChecked(static_cast<uint32_t>(i), false);
  }
  // A number outside the range is allowed and closes the pages without opening another.
  if (page < 0 || page >= kPages) return;
  m_pages[page]->SetVisible(true);
  m_tabs.SetChecked(static_cast<uint32_t>(page), true);
}

// Reads the state from the windows themselves, so there is no separate page number to keep in
// step; -1 means that no page is open.
int32_t CLaptopWindow::GetShownPage() const {
  for (int32_t i = 0; i < kPages; ++i)
    if (m_pages[i]->IsVisible()) return i;
  return -1;
}

bool CLaptopWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  for (int32_t i = 0; i < kPages; ++i) {
    // The position of the message in the table is the page's index.
    if (message == kPageMessages[i]) {
      ShowPage(i);
      return true;
    }
  }
  return CUIWindow::OnMessage(action, message, parameter);
}

void CLaptopWindow::OnVisibilityChanged(bool visible) {
  COverlayWindow::OnVisibilityChanged(visible);
  // Runs on showing and on hiding alike, so the laptop opens with no page chosen, and pages are
  // filled anew when their tab is picked.
  for (int32_t i = 0; i < kPages; ++i) {
    m_pages[i]->SetVisible(false);
    m_tabs.SetChecked(static_cast<uint32_t>(i), false);
  }
  // The shop's tab depends on the player having a base. It is checked when the laptop is shown or
  // hidden, so a base gained while it is open does not change the tab at once.
  if (const Logic::KS::CWorld* world = m_desktop->GetWorld()) m_tabs.SetEnabled(kShopBrowser, world->HasPlayerBase());
}

bool CLaptopWindow::OnMouse(CUIControls& input, float timeStep) {
  // The balance is refreshed as part of mouse handling, before the base window takes the input, so
  // a purchase shows without reopening the laptop.
  if (const Logic::KS::CWorld* world = m_desktop->GetWorld()) m_balance.Update(*world);
  return COverlayWindow::OnMouse(input, timeStep);
}

}  // namespace Client::Interface
