/*
 * Declares two laptop pages and the small windows they are made of. Each page owns an element list
 * bound by name while its template loads, and writes its labels through enum indices into that
 * list. Player input arrives as numbered messages in OnMessage, and the Refresh methods bring the
 * windows back in line with the order. The small windows take finished values through SetArticle,
 * SetAmount or SetLine and never reach for the order themselves.
 */
#pragma once
// The mail-order shop's web site in the laptop: the catalogue page lists
// today's assortment of one category, cheapest first, 18 articles a page,
// and puts pieces into the open order; the order form lists the order's
// lines with their totals, chooses the delivery and places the order. The
// order itself is the campaign's (it is kept and saved with the world); the
// pages only show it and pass the player's requests on.

#include <cstdint>
#include <string>
#include <vector>

#include "client/interface/element_list_visitor.h"
#include "client/interface/item_info.h"
#include "client/interface/laptop.h"

namespace Logic::KS {
class CItemRecord;
class CShopOrder;
}  // namespace Logic::KS

namespace Client::Interface {

// One article of the catalogue page (248 x 50).
class CLaptopWeaponShopItemWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 107;
  // Indices into kNames, so both must keep the same order and length; the constructor also passes
  // the count 5.
  enum : uint32_t { kIcon, kName, kPrice, kAmount, kBoxSize };
  static constexpr const char* kNames[5] = {"SITEM_Icon", "SITEM_Name", "SITEM_Price", "SITEM_Amount", "SITEM_BoxSize"};

  CLaptopWeaponShopItemWindow(CDesktop* desktop, const CUIRect& rect, uint8_t depth);

  void SetArticle(const Logic::KS::CItemRecord& record, int32_t amount);
  void SetAmount(int32_t amount);
  void RegisterButton(const std::string& name, CUIWindowButtonElement* button) override;

  // The item last set by SetArticle, or -1 before the first; a hidden window keeps its old index,
  // so test visibility too.
  int32_t GetItemIndex() const { return m_itemIndex; }
  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
  // Stays null if no button with the icon's name is registered, which SetArticle allows for.
  CUIWindowButtonElement* m_button = nullptr;
  int32_t m_itemIndex = -1;
};

// Keeps the sorted list of one category and a window for each place on a page. Selection, page and
// category change through OnMessage and are reset whenever the page becomes visible.
class CLaptopBrowserWeaponShopWindow : public CLaptopBrowserURLWindow {
 public:
  static constexpr int32_t kTemplate = 104;
  // Must be a multiple of kRows to fill whole columns: 18 / 6 gives three.
  static constexpr int32_t kArticles = 18;
  static constexpr int32_t kRows = 6;
  static constexpr int32_t kCategories = 5;
  // kSelect carries an item index and kCategory a category number in the parameter; the other four
  // ignore it and act on the selection or the page.
  enum : int32_t {
    kAdd = 2002,
    kRemove = 2003,
    kPreviousPage = 2004,
    kNextPage = 2005,
    kSelect = 2006,
    kCategory = 2007
  };
  enum : uint32_t { kItemPrice, kItemAmount, kTotalAmount, kTotalWeight, kTotalDifferentItems, kPageView };
  static constexpr const char* kNames[6] = {"SHOP_ItemPrice",   "SHOP_ItemAmount",          "SHOP_TotalAmount",
                                            "SHOP_TotalWeight", "SHOP_TotalDifferentItems", "SHOP_PageView"};

  // A snapshot taken by RefreshArticles. The record is borrowed from the catalogue, and the amount
  // is not updated by kAdd or kRemove, so ask the order for a current count.
  struct CArticle {
    uint16_t itemIndex = 0;
    uint16_t amount = 0;
    int32_t price = 0;
    const Logic::KS::CItemRecord* record = nullptr;
  };

  CLaptopBrowserWeaponShopWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, uint8_t depth);

  void OnVisibilityChanged(bool visible) override;
  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  void RegisterElement(const std::string& name, CUIWindowElement* element) override;
  void RefreshArticles();
  void RefreshSummary();
  void UpdateAmount(int32_t itemIndex, int32_t amount);

  int32_t GetCategory() const { return m_category; }
  int32_t GetPage() const { return m_page; }
  int32_t GetSelection() const { return m_selection; }
  const std::vector<CArticle>& GetArticles() const { return m_articles; }
  // The index is a place on the current page, not in GetArticles: on page 2 window 0 shows article
  // 36. Outside 0 to 17 the result is null.
  CLaptopWeaponShopItemWindow* GetArticleWindow(int32_t i) const {
    return i >= 0 && i < kArticles ? m_items[i] : nullptr;
  }
  CElementList& GetElements() { return m_elements; }

 private:
  // Null without a world.
  Logic::KS::CShopOrder* GetOrder() const;
  const Logic::KS::CItemRecord* FindRecord(int32_t itemIndex) const;

  CItemInfo m_info;
  CElementList m_elements;
  // An item index, not a place in the list, so it stays valid when pages or categories change; -1
  // means none.
  int32_t m_selection = -1;
  // Counted from 0; the page label adds 1.
  int32_t m_page = 0;
  int32_t m_category = 0;
  std::vector<CArticle> m_articles;
  CLaptopWeaponShopItemWindow* m_items[kArticles] = {};
};

// One line of the order form (484 x 24).
class CLaptopShopOrderItemWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 137;
  // Indices into kNames below, so a new element has to go into both at the same place.
  enum : uint32_t { kName, kPrice, kAmount, kTotalPrice, kTotalWeight };
  static constexpr const char* kNames[5] = {"SOITEM_Name", "SOITEM_Price", "SOITEM_Amount", "SOITEM_TotalPrice",
                                            "SOITEM_TotalWeight"};

  CLaptopShopOrderItemWindow(CDesktop* desktop, const CUIRect& rect, int32_t templateId, uint8_t depth);

  // Takes the price of one piece but the weight of the whole line, in grams; the total price is
  // worked out inside.
  void SetLine(const std::u16string& name, int32_t unitPrice, int32_t amount, int32_t weight);
  CElementList& GetElements() { return m_elements; }

 private:
};

// Shows one shop's order and passes on the requests to place it, clear it or change its delivery.
// Its line windows are created once and then shown or hidden.
class CLaptopBrowserShopOrderWindow : public CLaptopBrowserURLWindow {
 public:
  static constexpr int32_t kTemplate = 105;
  // The number of lines visible at once, not a limit on the order.
  static constexpr int32_t kLines = 19;
  // kDelivery takes 0 for express and any other parameter for standard; the other two ignore
  // theirs.
  enum : int32_t { kPlace = 2008, kClear = 2009, kDelivery = 2010 };
  enum : uint32_t { kSubTotal, kShipping, kTotal, kWarning, kStandard, kExpress };
  static constexpr const char* kNames[6] = {"SOFORM_SubTotal", "SOFORM_Shipping", "SOFORM_Total",
                                            "SOFORM_Warning",  "SOFORM_Standard", "SOFORM_Express"};
  static constexpr int32_t kPlacedText = 1116;
  static constexpr int32_t kRefusedText = 1117;
  static constexpr int32_t kPlacedColor = 26;
  static constexpr int32_t kRefusedColor = 27;

  CLaptopBrowserShopOrderWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, int32_t shop,
                                uint8_t depth);

  void OnVisibilityChanged(bool visible) override;
  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  void RegisterElement(const std::string& name, CUIWindowElement* element) override;
  void RefreshLines();
  void RefreshTotals();

  // Empty for any shop but 0, since the constructor then returns before making the windows.
  const std::vector<CLaptopShopOrderItemWindow*>& GetLines() const { return m_lines; }
  CElementList& GetElements() { return m_elements; }

 private:
  Logic::KS::CShopOrder* GetOrder() const;

  int32_t m_shop;
  CElementList m_elements;
  std::vector<CLaptopShopOrderItemWindow*> m_lines;
};

}  // namespace Client::Interface
