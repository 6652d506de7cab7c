#pragma once
// The laptop overlay: six tabs over six pages (e-mail, the agency's and the
// shop's browsers, the transactions, the quest log and the personnel page)
// and the money display. Every page reads the campaign world when it is
// shown; nothing is cached between showings but the agency's offer list and
// each page's own position.

#include <cstdint>
#include <map>
#include <string>

#include "client/interface/element_list_visitor.h"
#include "client/interface/overlay_window.h"
#include "client/interface/widgets.h"
#include "code_shared/base/state_report.h"
#include "code_shared/ui/element.h"

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Logic::KS {
class CWorld;
struct CMessage;
struct CTransaction;
}  // namespace Logic::KS

namespace Client::Interface {

class CLaptopBrowserKVRMercDetailsWindow;
class CLaptopBrowserKVRWindow;
class CLaptopBrowserShopOrderWindow;
class CLaptopBrowserWeaponShopWindow;
class CLaptopPersonnelManagerWindow;
class CLaptopQuestLogWindow;

// Applies a template of the desktop's, when it has templates.
void ApplyLaptopTemplate(CDesktop* desktop, int32_t id, CUITemplatesVisitor& visitor, CUIWindow* parent, uint8_t depth);

// The plain page of a browser: a template shown as it is. The address
// carries the selected mercenary's name from one agency page to the next.
class CLaptopBrowserURLWindow : public CUIWindow, public CUITemplatesVisitor {
 public:
  CLaptopBrowserURLWindow(CDesktop* desktop, const CUIRect& rect, int32_t templateId, uint8_t depth);

  // Replaces the page's content by the template; false when the template has
  // no element.
  bool LoadTemplate(int32_t templateId);
  void SetURL(const std::string& address) { m_address = address; }
  const std::string& GetURL() const { return m_address; }

 protected:
  CDesktop* m_desktop;
  std::string m_address = "<uninitialized>";
  uint8_t m_depth;
};

// The frame of a web site with its five pages; shows one at a time.
class CLaptopBrowserWindow : public CUIWindow, public CUITemplatesVisitor {
 public:
  static constexpr int32_t kFrameTemplate = 45;
  static constexpr int32_t kBarTemplate = 44;
  static constexpr int32_t kNavigate = 2000;
  enum : int32_t { kAgencyPage = 22, kDetailsPage = 24, kShopPage = 104, kOrderPage = 105 };

  CLaptopBrowserWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, uint8_t depth,
                       int32_t firstPage);

  void Navigate(int32_t page);
  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  void OnVisibilityChanged(bool visible) override;

  int32_t GetCurrentPage() const { return m_page; }
  CLaptopBrowserURLWindow* GetPlainPage() const { return m_plain; }
  CLaptopBrowserKVRWindow* GetAgencyPage() const { return m_agency; }
  CLaptopBrowserKVRMercDetailsWindow* GetDetailsPage() const { return m_details; }
  CLaptopBrowserWeaponShopWindow* GetShopPage() const { return m_shop; }
  CLaptopBrowserShopOrderWindow* GetOrderPage() const { return m_order; }

 private:
  CDesktop* m_desktop;
  int32_t m_page;
  CLaptopBrowserURLWindow* m_plain;
  CLaptopBrowserWeaponShopWindow* m_shop;
  CLaptopBrowserShopOrderWindow* m_order;
  CLaptopBrowserKVRWindow* m_agency;
  CLaptopBrowserKVRMercDetailsWindow* m_details;
};

class CLaptopEmailHeaderWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 19;
  enum : uint32_t { kSender, kSubject, kDay, kIcon };
  static constexpr const char* kNames[4] = {"EMAIL_Header_Sender", "EMAIL_Header_Subject", "EMAIL_Header_Day",
                                            "EMAIL_Header_Icon"};
  static constexpr const char* kButtonName = "EMAIL_Header_Button";
  static constexpr int32_t kReadImage = 450;
  static constexpr int32_t kUnreadImage = 449;

  CLaptopEmailHeaderWindow(CDesktop* desktop, const CUIRect& rect, uint8_t depth);

  void SetEmail(int32_t number, int32_t emailId, const std::u16string& subject, uint32_t time);
  void SetRead(bool read);
  void RegisterButton(const std::string& name, CUIWindowButtonElement* button) override;

  int32_t GetEmailId() const { return m_emailId; }
  bool IsShownRead() const { return m_read; }
  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
  CUIWindowButtonElement* m_button = nullptr;
  int32_t m_emailId = -1;
  bool m_read = false;
};

class CLaptopEmailPopupWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 18;
  enum : uint32_t { kSubject, kSender, kDay, kText };
  static constexpr const char* kNames[4] = {"EMAIL_Popup_Subject", "EMAIL_Popup_Sender", "EMAIL_Popup_Day",
                                            "EMAIL_Popup_Text"};

  CLaptopEmailPopupWindow(CDesktop* desktop, const CUIRect& rect, uint8_t depth);

  void SetEmail(int32_t emailId, const std::u16string& subject, const std::u16string& body, uint32_t time);
  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
};

// The newest 25 e-mails, newest first; a click opens one and marks it read.
class CLaptopEmailsWindow : public CUIWindow, public CUITemplatesVisitor {
 public:
  static constexpr int32_t kTemplate = 17;
  static constexpr int32_t kHeaders = 25;
  static constexpr int32_t kOpen = 3007;
  static constexpr int32_t kClose = 3008;
  // Mail text ids of an e-mail id n: sender n + 4, subject n + 105, body n + 206.
  static constexpr int32_t kSenderBase = 4;
  static constexpr int32_t kSubjectBase = 105;
  static constexpr int32_t kBodyBase = 206;

  CLaptopEmailsWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, uint8_t depth);

  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  void OnVisibilityChanged(bool visible) override;
  void SetPlaceholders(const Logic::KS::CMessage& email);

  CLaptopEmailHeaderWindow* GetHeader(int32_t i) const { return i >= 0 && i < kHeaders ? m_headers[i] : nullptr; }
  CLaptopEmailPopupWindow* GetPopup() const { return m_popup; }

 private:
  std::u16string Expand(int32_t mailText) const;

  CDesktop* m_desktop;
  CLaptopEmailHeaderWindow* m_headers[kHeaders] = {};
  CLaptopEmailPopupWindow* m_popup;
  std::map<int32_t, std::u16string> m_placeholders;
};

class CLaptopTransactionsItemWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 136;
  enum : uint32_t { kDate, kItem, kCredit, kCreditTitle, kDebit, kDebitTitle, kBalance };
  static constexpr const char* kNames[7] = {"TRITEM_Date",         "TRITEM_Item",  "TRITEM_Credit",
                                            "TRITEM_Credit_Title", "TRITEM_Debit", "TRITEM_Debit_Title",
                                            "TRITEM_Balance"};
  static constexpr int32_t kDayText = 449;
  static constexpr int32_t kKindTextBase = 1164;
  static constexpr int32_t kCreditColor = 26;
  static constexpr int32_t kDebitColor = 27;

  CLaptopTransactionsItemWindow(CDesktop* desktop, const CUIRect& rect, uint8_t depth);

  void SetTransaction(const Logic::KS::CTransaction& transaction);
  CElementList& GetElements() { return m_elements; }
  // The amount and the balance after it that the row shows.
  int32_t GetAmount() const { return m_amount; }
  int32_t GetBalance() const { return m_balance; }

 private:
  CDesktop* m_desktop;
  int32_t m_amount = 0;
  int32_t m_balance = 0;
};

// The money log, 19 entries a page, opening on the last page.
// The pages a laptop list needs for `count` rows, `perPage` to a page: one empty
// page for an empty list, and no empty page after a full last one.
constexpr int32_t LaptopPageCount(int32_t count, int32_t perPage) {
  return count <= 0 ? 1 : (count + perPage - 1) / perPage;
}

class CLaptopTransactionsWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 134;
  static constexpr int32_t kItems = 19;
  static constexpr int32_t kPreviousPageMessage = 3009;
  static constexpr int32_t kNextPageMessage = 3010;
  enum : uint32_t { kPreviousPage, kNextPage, kPageView };
  static constexpr const char* kNames[3] = {"FINANCIAL_PreviousPage", "FINANCIAL_NextPage", "FINANCIAL_PageView"};

  CLaptopTransactionsWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, uint8_t depth);

  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  void OnVisibilityChanged(bool visible) override;
  void Refresh();

  int32_t GetPage() const { return m_page; }
  int32_t GetPageCount() const { return m_pageCount; }
  CLaptopTransactionsItemWindow* GetItem(int32_t i) const { return i >= 0 && i < kItems ? m_items[i] : nullptr; }
  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
  int32_t m_page = 0;
  int32_t m_pageCount = 1;
  CLaptopTransactionsItemWindow* m_items[kItems] = {};
};

class CLaptopWindow : public COverlayWindow, public CUITemplatesVisitor {
 public:
  static constexpr int32_t kTemplate = 8;
  static constexpr uint8_t kDepth = 60;
  static constexpr int32_t kPages = 6;
  enum : int32_t { kEmailPage, kAgencyBrowser, kShopBrowser, kTransactionsPage, kQuestLogPage, kPersonnelPage };
  static constexpr const char* kTabNames[kPages] = {"LT_EMails",    "LT_KVR",   "LT_Shop",
                                                    "LT_Financial", "LT_Files", "LT_Personnel"};
  // The message that shows each page, by page index.
  static constexpr int32_t kPageMessages[kPages] = {3000, 3006, 3005, 3003, 3002, 3004};

  CLaptopWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);
  ~CLaptopWindow() override;

  void ShowPage(int32_t page);
  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  bool OnMouse(CUIControls& input, float timeStep) override;
  void OnVisibilityChanged(bool visible) override;
  void PreRender(float) override {}
  void RegisterElement(const std::string& name, CUIWindowElement* element) override;

  // The page shown, or -1.
  int32_t GetShownPage() const;
  CUIWindow* GetPage(int32_t page) const { return page >= 0 && page < kPages ? m_pages[page] : nullptr; }
  CLaptopEmailsWindow* GetEmailPage() const { return m_emails; }
  CLaptopBrowserWindow* GetAgencyBrowser() const { return m_agency; }
  CLaptopTransactionsWindow* GetTransactionsPage() const { return m_transactions; }
  CLaptopBrowserWindow* GetShopBrowser() const { return m_shop; }
  CLaptopQuestLogWindow* GetQuestLogPage() const { return m_questLog; }
  CLaptopPersonnelManagerWindow* GetPersonnelPage() const { return m_personnel; }
  CElementList& GetTabs() { return m_tabs; }

 private:
  // What a player of the campaign would notice: unread mail, the money
  // log's length, the mercenaries hired.
  static void ReportCampaign(Logic::KS::CWorld& world, CBaseStateReport::CLines& lines);
  // What the shown page lists: the money log's page and rows, the shop's
  // articles and the order's lines, the quests, the team.
  void ReportPages(CBaseStateReport::CLines& lines) const;

  CElementList m_tabs;
  CBalancePanel m_balance;
  CUIWindow* m_pages[kPages] = {};
  CLaptopEmailsWindow* m_emails;
  CLaptopBrowserWindow* m_agency;
  CLaptopBrowserWindow* m_shop;
  CLaptopTransactionsWindow* m_transactions;
  CLaptopQuestLogWindow* m_questLog;
  CLaptopPersonnelManagerWindow* m_personnel;
};

}  // namespace Client::Interface
