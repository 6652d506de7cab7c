/*
 * Fills the catalogue page and the order form from the campaign's world and turns their messages
 * into changes of the open order. The article and line windows only display: the pages push texts
 * and numbers into them. On the catalogue page OnMessage changes the order and passes the count it
 * returns to UpdateAmount; the order form changes the order and then rereads it through
 * RefreshLines and RefreshTotals. Both pages look the order up afresh through OrderOf and must
 * cope with null, which shows as zeros. Becoming visible rereads the order, so each page picks up
 * what was changed on the other.
 */
#include "client/interface/laptop_shop.h"

#include <algorithm>
#include <cstdio>

#include "client/interface/desktop.h"
#include "client/interface/inventory_slots.h"
#include "code_shared/base/text_util.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/shop_order.h"
#include "rules/campaign/world.h"

namespace laptop_shop {

constexpr float kGramsPerKilogram = 1000.0f;
constexpr const char* kKilograms = " kg";
// The catalogue page's articles: three columns of six, from the screen's
// centre.
constexpr int32_t kArticleLeft = -271, kArticleTop = -200, kArticleRight = -23, kArticleBottom = -150;
// The steps exceed an article's 248 x 50 by 8 across and 4 down, which leaves gaps between
// neighbours.
constexpr int32_t kColumnStep = 256, kRowStep = 54;
// The order form's lines, one under the other.
constexpr int32_t kLineLeft = -276, kLineTop = -128, kLineRight = 208, kLineHeight = 24;
// Room reserved in advance, not a limit: the article list may grow beyond it.
constexpr int32_t kReservedArticles = 100;

float Kilograms(int32_t grams) { return static_cast<float>(grams) / kGramsPerKilogram; }

// Null when there is no desktop or no world, so callers test the result before each use.
Logic::KS::CShopOrder* OrderOf(Client::Interface::CDesktop* desktop, int32_t shop) {
  Logic::KS::CWorld* world = desktop != nullptr ? desktop->GetWorld() : nullptr;
  return world != nullptr ? world->GetFinances().GetCart(shop) : nullptr;
}

}  // namespace laptop_shop

namespace ls = laptop_shop;

namespace Client::Interface {

// ---- one article ----

CLaptopWeaponShopItemWindow::CLaptopWeaponShopItemWindow(CDesktop* desktop, const CUIRect& rect, uint8_t depth)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 5, kNames), m_desktop(desktop) {
  // Runs in the constructor's body, after the members have their initial values, so a button
  // registered while the template is applied is not reset to null afterwards.
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, depth);
}

// Keeps the button whose name matches the icon element, because SetArticle later writes the item
// index into it; buttons with other names are ignored.
void CLaptopWeaponShopItemWindow::RegisterButton(const std::string& name, CUIWindowButtonElement* button) {
  if (CompareStdStrings(name, kNames[kIcon], false) == 0) m_button = button;
}

// Windows are reused from page to page, so each element is written again here. The item index also
// goes into the button's parameter, which is what the page's kSelect message expects to receive.
void CLaptopWeaponShopItemWindow::SetArticle(const Logic::KS::CItemRecord& record, int32_t amount) {
  m_itemIndex = record.GetItemIndex();
  if (m_button != nullptr) m_button->Parameter = m_itemIndex;
  m_elements.SetAllVisible(true);
  m_elements.SetText(kName, m_desktop->GetItemText(m_itemIndex));
  const Logic::KS::CItemAmmunitionData* ammunition =
      record.GetType() == Logic::KS::kItemTypeAmmunition ? record.GetAmmunitionData() : nullptr;
  // Only ammunition has a box size. For other articles the text is emptied, or the number of the
  // article shown here before would remain.
  if (ammunition != nullptr) {
    m_elements.SetNumber(kBoxSize, ammunition->boxSize, "");
  } else {
    m_elements.SetTextAnsi(kBoxSize, "");
  }
  char texture[32];
  // The icon's index gives the texture's name and its four numbers the part of that texture to
  // show.
  std::snprintf(texture, sizeof(texture), CPlayerInventorySlot::kIconTexture, record.GetIcon().index);
  const int16_t* r = record.GetIcon().rect;
  if (CDspTexture* icons = m_desktop->FindTexture(texture))
    m_elements.SetImage(kIcon, icons, CUIRect(r[0], r[1], r[2], r[3]));
  SetAmount(amount);
  const Logic::KS::CWorld* world = m_desktop->GetWorld();
  // The price is the value of a slot holding one piece, worked out as for the selected item's
  // price in kSelect, so that list and details agree. Without a world it is 0.
  m_elements.SetGroupedNumber(
      kPrice, world != nullptr ? Logic::KS::CItemSlot(record, 1).GetValue(world->GetCatalogue()) : 0, "");
}

// An amount of zero or less shows as a dash, so articles that are not in the order stand out from
// ordered ones.
void CLaptopWeaponShopItemWindow::SetAmount(int32_t amount) {
  if (amount > 0) {
    m_elements.SetNumber(kAmount, amount, "");
  } else {
    m_elements.SetTextAnsi(kAmount, "-");
  }
}

// ---- the catalogue page ----

CLaptopBrowserWeaponShopWindow::CLaptopBrowserWeaponShopWindow(CDesktop* desktop, const CUIRect& rect,
                                                               Game::KS::CSystem*, uint8_t depth)
    : CLaptopBrowserURLWindow(desktop, rect, -1, depth), m_info(desktop), m_elements(6, kNames) {
  LoadTemplate(kTemplate);
  m_articles.reserve(ls::kReservedArticles);
  // The layout constants are offsets from this centre, so the articles stay centred whatever the
  // size of the rectangle.
  const int32_t cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
  for (int32_t i = 0; i < kArticles; ++i) {
    // Fills column by column: article 13 has 13 / 6 = 2 and 13 % 6 = 1, so it lies 512 to the
    // right of and 54 below the first.
    const int32_t dx = ls::kColumnStep * (i / kRows), dy = ls::kRowStep * (i % kRows);
    m_items[i] = new CLaptopWeaponShopItemWindow(desktop,
                                                 CUIRect(cx + ls::kArticleLeft + dx, cy + ls::kArticleTop + dy,
                                                         cx + ls::kArticleRight + dx, cy + ls::kArticleBottom + dy),
                                                 depth);
    AddChild(m_items[i]);
    m_items[i]->SetVisible(false);
  }
}

// Each element is offered to both lists, since the one template holds the page's own fields and
// those of the item details.
void CLaptopBrowserWeaponShopWindow::RegisterElement(const std::string& name, CUIWindowElement* element) {
  m_elements.BindWindow(name, element);
  m_info.BindElement(name, element);
}

Logic::KS::CShopOrder* CLaptopBrowserWeaponShopWindow::GetOrder() const { return ls::OrderOf(m_desktop, 0); }

const Logic::KS::CItemRecord* CLaptopBrowserWeaponShopWindow::FindRecord(int32_t itemIndex) const {
  const Logic::KS::CWorld* world = m_desktop->GetWorld();
  return world != nullptr ? world->GetCatalogue().GetItem(itemIndex) : nullptr;
}

// Each opening starts at the first category and page with nothing selected. The selection and its
// labels are cleared together, so that kAdd cannot act on an item whose details are hidden.
void CLaptopBrowserWeaponShopWindow::OnVisibilityChanged(bool visible) {
  CLaptopBrowserURLWindow::OnVisibilityChanged(visible);
  if (!visible) return;
  m_category = 0;
  m_page = 0;
  m_selection = -1;
  m_info.Hide(true);
  m_elements.SetGroupedNumber(kItemPrice, 0, "");
  m_elements.SetNumber(kItemAmount, 0, "");
  RefreshArticles();
  RefreshSummary();
}

// Rebuilds the sorted list from the shop's stock and then fills the windows of the current page.
// All windows are hidden first, so a page with fewer than 18 articles leaves the rest invisible.
void CLaptopBrowserWeaponShopWindow::RefreshArticles() {
  for (CLaptopWeaponShopItemWindow* item : m_items) item->SetVisible(false);
  m_articles.clear();
  Logic::KS::CWorld* world = m_desktop->GetWorld();
  const Logic::KS::CShopOrder* order = GetOrder();
  if (world != nullptr) {
    for (int16_t index : world->GetFinances().GetShopStock()) {
      const Logic::KS::CItemRecord* record = world->GetCatalogue().GetItem(index);
      // The category number is compared directly with the record's type. Stock without a catalogue
      // record is skipped, so every listed article has a record to show.
      if (record == nullptr || record->GetType() != static_cast<uint32_t>(m_category)) continue;
      const int32_t amount = order != nullptr ? order->GetItemCount(index) : 0;
      m_articles.push_back({static_cast<uint16_t>(index), static_cast<uint16_t>(amount), record->GetPrice(), record});
    }
  }
  // The stable sort keeps articles of equal price in the order of the stock, so they do not change
  // places when the list is rebuilt.
  std::stable_sort(m_articles.begin(), m_articles.end(),
                   [](const CArticle& a, const CArticle& b) { return a.price < b.price; });
  int32_t shown = 0;
  // Page 1 begins at index 18 and ends at 35 or at the list's end; a start beyond the list shows
  // nothing.
  for (size_t i = static_cast<size_t>(m_page) * kArticles; i < m_articles.size() && shown < kArticles; ++i, ++shown) {
    m_items[shown]->SetArticle(*m_articles[i].record, m_articles[i].amount);
    m_items[shown]->SetVisible(true);
  }
  char view[32];
  std::snprintf(view, sizeof(view), "%d / %d", m_page + 1, static_cast<int32_t>(m_articles.size()) / kArticles + 1);
  m_elements.SetTextAnsi(kPageView, view);
}

void CLaptopBrowserWeaponShopWindow::RefreshSummary() {
  const Logic::KS::CShopOrder* order = GetOrder();
  m_elements.SetGroupedNumber(kTotalAmount, order != nullptr ? order->GetGoodsPrice() : 0, "");
  m_elements.SetFloat(kTotalWeight, ls::Kilograms(order != nullptr ? order->GetTotalWeight() : 0), ls::kKilograms);
  m_elements.SetNumber(kTotalDifferentItems, order != nullptr ? order->GetPieceCount() : 0, "");
}

// The article's window is updated only if it is on the current page, while the selected item's
// amount is always written. After a page change RefreshArticles reads the amounts from the order
// again.
void CLaptopBrowserWeaponShopWindow::UpdateAmount(int32_t itemIndex, int32_t amount) {
  for (CLaptopWeaponShopItemWindow* item : m_items) {
    if (item->IsVisible() && item->GetItemIndex() == itemIndex) item->SetAmount(amount);
  }
  m_elements.SetNumber(kItemAmount, amount, "");
}

bool CLaptopBrowserWeaponShopWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  Logic::KS::CShopOrder* order = GetOrder();
  switch (message) {
    case kAdd:
      if (const Logic::KS::CItemRecord* record = FindRecord(m_selection); record != nullptr && order != nullptr) {
        // The count returned by the order is what gets shown, so the label follows the order even
        // if the piece was not added. The selection may belong to another page or category, as
        // turning pages keeps it.
        UpdateAmount(m_selection, order->AddItem(*record));
        RefreshSummary();
      }
      return true;
    case kRemove:
      if (FindRecord(m_selection) != nullptr && order != nullptr) {
        UpdateAmount(m_selection, order->RemoveItem(static_cast<int16_t>(m_selection)));
        RefreshSummary();
      }
      return true;
    case kPreviousPage:
      if (m_page > 0) {
        --m_page;
        RefreshArticles();
      }
      return true;
    case kNextPage:
      // With 40 articles page 1 gives 18 + 18 = 36 < 40 and moves on; page 2 gives 36 + 18 = 54
      // and stays.
      if (m_page * kArticles + kArticles < static_cast<int32_t>(m_articles.size())) {
        ++m_page;
        RefreshArticles();
      }
      return true;
    case kSelect:
      if (const Logic::KS::CItemRecord* record = FindRecord(parameter)) {
        const Logic::KS::CItemSlot slot(*record, 1);
        // The world needs no test here: FindRecord returns a record only when there is one.
        const Logic::KS::CCatalogue& catalogue = m_desktop->GetWorld()->GetCatalogue();
        m_info.Show(slot, catalogue, true);
        UpdateAmount(parameter, order != nullptr ? order->GetItemCount(static_cast<int16_t>(parameter)) : 0);
        m_elements.SetGroupedNumber(kItemPrice, slot.GetValue(catalogue), "");
        m_selection = parameter;
      }
      return true;
    case kCategory:
      // A number outside 0 to 4 keeps the category, but the list still goes back to its first
      // page.
      if (parameter >= 0 && parameter < kCategories) m_category = parameter;
      m_page = 0;
      RefreshArticles();
      return true;
    default: return CUIWindow::OnMessage(action, message, parameter);
  }
}

// ---- the order form ----

CLaptopShopOrderItemWindow::CLaptopShopOrderItemWindow(CDesktop* desktop, const CUIRect& rect, int32_t templateId,
                                                       uint8_t depth)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 5, kNames) {
  ApplyLaptopTemplate(desktop, templateId, *this, this, depth);
}

// The weight is that of the whole line in grams, not of one piece: 2500 is shown as 2.5 kg.
void CLaptopShopOrderItemWindow::SetLine(const std::u16string& name, int32_t unitPrice, int32_t amount,
                                         int32_t weight) {
  m_elements.SetText(kName, name);
  m_elements.SetGroupedNumber(kPrice, unitPrice, "");
  // Multiplied in 64 bits so that the product itself cannot overflow, then narrowed for the label;
  // 1200 for each of 3 pieces gives 3600.
  m_elements.SetGroupedNumber(kTotalPrice, static_cast<int32_t>(static_cast<int64_t>(unitPrice) * amount), "");
  m_elements.SetNumber(kAmount, amount, "");
  m_elements.SetFloat(kTotalWeight, ls::Kilograms(weight), ls::kKilograms);
}

CLaptopBrowserShopOrderWindow::CLaptopBrowserShopOrderWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem*,
                                                             int32_t shop, uint8_t depth)
    : CLaptopBrowserURLWindow(desktop, rect, -1, depth), m_shop(shop), m_elements(6, kNames) {
  // Only the first shop has a form; the others' carts are never shown.
  if (shop != 0) return;
  LoadTemplate(kTemplate);
  const int32_t cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
  for (int32_t i = 0; i < kLines; ++i) {
    // The last line, 18, runs from -128 + 432 = 304 to 328 below the centre.
    const int32_t top = cy + ls::kLineTop + ls::kLineHeight * i;
    auto* line = new CLaptopShopOrderItemWindow(
        desktop, CUIRect(cx + ls::kLineLeft, top, cx + ls::kLineRight, top + ls::kLineHeight),
        CLaptopShopOrderItemWindow::kTemplate, depth);
    AddChild(line);
    line->SetVisible(false);
    m_lines.push_back(line);
  }
}

void CLaptopBrowserShopOrderWindow::RegisterElement(const std::string& name, CUIWindowElement* element) {
  m_elements.BindWindow(name, element);
}

Logic::KS::CShopOrder* CLaptopBrowserShopOrderWindow::GetOrder() const { return ls::OrderOf(m_desktop, m_shop); }

void CLaptopBrowserShopOrderWindow::OnVisibilityChanged(bool visible) {
  CLaptopBrowserURLWindow::OnVisibilityChanged(visible);
  if (!visible) return;
  RefreshLines();
  RefreshTotals();
  // Hides the answer to an earlier attempt, which would otherwise greet the player when the form
  // is opened again.
  m_elements.SetVisible(kWarning, false);
}

// Shows the order's lines from the top, as many as there are windows; lines beyond that are not
// shown but still count in the totals, which come from the order. With no windows, as for the
// other shops, the loop stops at once.
void CLaptopBrowserShopOrderWindow::RefreshLines() {
  const Logic::KS::CShopOrder* order = GetOrder();
  size_t shown = 0;
  if (order != nullptr) {
    for (const Logic::KS::CShopOrderLine& line : order->GetLines()) {
      if (shown >= m_lines.size()) break;
      m_lines[shown]->SetLine(m_desktop->GetItemText(line.itemIndex), line.unitPrice, line.count,
                              static_cast<int32_t>(static_cast<int64_t>(line.count) * line.unitWeight));
      m_lines[shown]->SetVisible(true);
      ++shown;
    }
  }
  // Hides the windows left over, which may still hold lines removed since the last refresh.
  for (size_t i = shown; i < m_lines.size(); ++i) m_lines[i]->SetVisible(false);
}

// Standard and express are set as a pair from one flag, so exactly one is asked to be checked;
// without an order it is standard.
void CLaptopBrowserShopOrderWindow::RefreshTotals() {
  const Logic::KS::CShopOrder* order = GetOrder();
  m_elements.SetGroupedNumber(kSubTotal, order != nullptr ? order->GetGoodsPrice() : 0, "");
  m_elements.SetGroupedNumber(kShipping, order != nullptr ? order->GetShippingCost() : 0, "");
  m_elements.SetGroupedNumber(kTotal, order != nullptr ? order->GetTotalCost() : 0, "");
  const bool express = order != nullptr && order->IsExpress();
  m_elements.SetChecked(kStandard, !express);
  m_elements.SetChecked(kExpress, express);
}

bool CLaptopBrowserShopOrderWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  Logic::KS::CWorld* world = m_desktop->GetWorld();
  Logic::KS::CShopOrder* order = GetOrder();
  switch (message) {
    case kPlace: {
      m_elements.SetVisible(kWarning, true);
      // A missing world counts as a refusal, so the player gets an answer in either case.
      const bool placed = world != nullptr && world->GetFinances().PlaceOrder(m_shop);
      m_elements.SetText(kWarning, m_desktop->GetText(CDesktop::kMainTexts, placed ? kPlacedText : kRefusedText));
      if (CUITemplates* templates = m_desktop->GetTemplates())
        m_elements.SetStateColor(kWarning, 1, templates->GetColorGradient(placed ? kPlacedColor : kRefusedColor));
      // After a refusal the lines and totals are left as they stand; only a placed order calls for
      // reading them again.
      if (placed) {
        RefreshLines();
        RefreshTotals();
      }
      return true;
    }
    case kClear:
      if (order != nullptr) order->ClearItems();
      RefreshLines();
      RefreshTotals();
      return true;
    case kDelivery:
      // Parameter 0 means express, anything else standard. The lines do not depend on the
      // delivery, so only the totals are refreshed.
      if (order != nullptr) order->SetExpress(parameter == 0);
      RefreshTotals();
      return true;
    default: return CUIWindow::OnMessage(action, message, parameter);
  }
}

}  // namespace Client::Interface
