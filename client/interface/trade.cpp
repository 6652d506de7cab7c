/*
 * Keeps the deals between a player's character and a trader as one signed sum until the screen
 * closes. SetCharacters must come first: it binds both sides and clears the sum. Goods then change
 * hands by a click on a slot, where the code here moves the item itself, or through the item
 * accesses, for which CanAccept judges a move and OnItemMoved books it. Both ways end in Sell or
 * Buy, which change the sum, and the checks count it with the stored money. OnClose pays it and
 * commits stock and inventory.
 */
#include "client/interface/trade.h"

#include <algorithm>
#include <string>

#include "client/interface/desktop.h"
#include "client/interface/inventory_panel.h"
#include "client/interface/inventory_slots.h"
#include "client/interface/item_info.h"
#include "client/interface/wide_format.h"
#include "code_shared/base/state_report.h"
#include "code_shared/base/text_util.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/item_container.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/system.h"
#include "rules/campaign/trader.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"

namespace trade {

constexpr int32_t kRightClick = 1;
constexpr int32_t kWorkingKind = 1;
constexpr uint8_t kPortraitOptions = 4 | 16;
constexpr size_t kDialogUnits = 256;

std::u16string Grouped(int32_t n) {
  std::string text;
  FormatGroupedNumber(n, text, 0);
  return std::u16string(text.begin(), text.end());
}

}  // namespace trade

namespace Client::Interface {

namespace {

// The values fill CLayout by position, so their order must follow its fields. The 7 is the length
// of kNames and has to change with it.
constexpr CPlayerContainerScreen::CLayout kTradeLayout{CPlayerTrade::kTemplate,
                                                       7,
                                                       CPlayerTrade::kNames,
                                                       CPlayerTrade::kBackgroundFrame,
                                                       CPlayerTrade::kBagSlotName,
                                                       CPlayerTrade::kTraderSlotName,
                                                       CPlayerItemAccess::kTrader,
                                                       true,
                                                       true,
                                                       CPlayerInventorySlot::kPriceValue};

}  // namespace

// Both item accesses get this screen as their observer, so moves in either direction meet the same
// checks and prices. The report callback captures this, which is why the destructor has to
// unregister it.
CPlayerTrade::CPlayerTrade(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game)
    : CPlayerContainerScreen(desktop, rect, game, kTradeLayout), m_portrait(desktop) {
  m_traderMoney.Reset();
  m_playerMoney.Reset();
  m_panel->GetAccess().SetCallbacks(this);
  m_access->SetCallbacks(this);
  m_elements.SetButtonOption(kPortrait, trade::kPortraitOptions, true);
  CBaseStateReport::Instance().Register(this, "trade", [this](CBaseStateReport::CLines& lines) {
    if (IsVisible() && m_memberId != -1) lines.Add("trade_member", m_memberId);
  });
}

CPlayerTrade::~CPlayerTrade() { CBaseStateReport::Instance().Unregister(this); }

int32_t CPlayerTrade::Balance() const {
  const Logic::KS::CWorld* world = m_desktop != nullptr ? m_desktop->GetWorld() : nullptr;
  return world != nullptr ? world->GetFinances().GetBalance() : 0;
}

int32_t CPlayerTrade::Value(const Logic::KS::CItemSlot& slot) const {
  return slot.GetValue(GetItemCatalogue(m_desktop));
}

int32_t CPlayerTrade::SellPrice(const Logic::KS::CItemSlot& slot) const {
  return slot.GetSellPrice(GetItemCatalogue(m_desktop));
}

// Leaves at least two places free beyond the stored slots: with 12 windows, 10 stored slots give
// 11 / 12 + 1 = 1 page and 11 give 12 / 12 + 1 = 2. Having no windows gives one page and avoids a
// division by zero.
int32_t CPlayerTrade::PageCount() const {
  const int32_t windows = m_slots.GetCount();
  return windows > 0 ? (GetStoredSlotCount() + 1) / windows + 1 : 1;
}

void CPlayerTrade::SetCharacters(Logic::KS::CWorldCharacter& character, Logic::KS::CWorldCharacter& traderCharacter,
                                 Logic::KS::CWorldTrader& trader) {
  m_panel->SetCharacter(character);
  m_memberId = character.GetId();
  m_portrait.SetCharacter(traderCharacter);
  m_traderCharacter = &traderCharacter;
  m_trader = &trader;
  m_elements.SetTextAnsi(kName, traderCharacter.GetName());
  OpenOn(trader.GetStock());
  m_pending = 0;
  m_traderMoney.SetTarget(trader.GetMoney(), true);
  m_playerMoney.SetTarget(Balance(), true);
  // A textIndex of 5 gives text 3774 + 5 = 3779; a negative one falls back to 3774 itself.
  if (m_desktop != nullptr)
    ShowDialog(m_desktop->GetText(CDesktop::kCharacterTexts,
                                  kGreetingText + std::max(traderCharacter.GetDefinition().textIndex, 0)));
}

void CPlayerTrade::ShowDialog(const std::u16string& text) {
  m_dialogText = text;
  m_elements.SetText(kDialog, text);
}

void CPlayerTrade::Tell(int32_t text, const Logic::KS::CItemSlot& slot, int32_t price) {
  if (m_desktop == nullptr) return;
  const std::u16string price16 = trade::Grouped(price);
  ShowDialog(FormatWide(m_desktop->GetText(CDesktop::kMainTexts, text),
                        {std::u16string_view(m_desktop->GetItemText(slot.itemIndex)), std::u16string_view(price16)},
                        trade::kDialogUnits));
}

void CPlayerTrade::Refuse(int32_t text) {
  if (m_desktop == nullptr) return;
  ShowDialog(m_desktop->GetText(CDesktop::kMainTexts, text));
  m_desktop->PlaySound(kRefusedSound);
}

// The pending sum counts as money the trader already has: with 100 stored and 50 pending, a price
// of 150 passes and 151 does not. Adding in 64 bits keeps two large amounts from overflowing.
bool CPlayerTrade::CanSell(const Logic::KS::CItemSlot& slot) const {
  return m_trader != nullptr && static_cast<int64_t>(m_trader->GetMoney()) + m_pending >= SellPrice(slot);
}

// Here the pending sum is already spent: a balance of 100 with 80 pending leaves 20, while -80
// pending raises the limit to 180.
bool CPlayerTrade::CanBuy(const Logic::KS::CItemSlot& slot) const {
  return static_cast<int64_t>(Balance()) - m_pending >= Value(slot);
}

// Only books the price. The caller moves the item, checks first that it can be paid, and calls
// once per move, or the sum no longer matches the goods.
void CPlayerTrade::Sell(const Logic::KS::CItemSlot& slot) {
  if (!slot.IsOccupied()) return;
  const int32_t price = SellPrice(slot);
  m_pending -= price;
  Tell(kSold, slot, price);
  if (m_desktop != nullptr) m_desktop->PlaySound(kSellSound);
}

void CPlayerTrade::Buy(const Logic::KS::CItemSlot& slot) {
  if (!slot.IsOccupied()) return;
  const int32_t price = Value(slot);
  m_pending += price;
  Tell(kBought, slot, price);
  if (m_desktop != nullptr) m_desktop->PlaySound(kBuySound);
}

// The tag names the receiving side. The incoming item must be payable on its own, even where a
// swap would even out the prices.
bool CPlayerTrade::CanAccept(uint32_t tag, const Logic::KS::CItemSlot& slot, int32_t area, int32_t index) {
  if (tag == CPlayerItemAccess::kTrader) {
    if (!CanSell(slot)) return false;
    // A swap hands the trader's item at the place to the player as well:
    // the player must be able to pay for it after the sale.
    const Logic::KS::CItemSlot* there = m_access->GetSlot(area, index);
    // With a balance of 20, nothing pending and an item that sells for 30, the limit is 20 - (0 -
    // 30) = 50: a trader's item worth 50 may be swapped in, one worth 51 may not.
    return there == nullptr || !there->IsOccupied() ||
           static_cast<int64_t>(Balance()) - (m_pending - SellPrice(slot)) >= Value(*there);
  }
  if (tag == CPlayerItemAccess::kPlayer) {
    if (!CanBuy(slot)) return false;
    // A swap hands the player's item at the place to the trader as well:
    // the trader must be able to pay for it after the purchase.
    const Logic::KS::CItemSlot* there = m_panel->GetAccess().GetSlot(area, index);
    // The purchase is added before the return sale is weighed: a trader with 10 and nothing
    // pending, selling for 40, can take an item priced up to 50.
    return there == nullptr || !there->IsOccupied() || m_trader == nullptr ||
           static_cast<int64_t>(m_trader->GetMoney()) + m_pending + Value(slot) >= SellPrice(*there);
  }
  return true;
}

void CPlayerTrade::OnItemMoved(uint32_t fromTag, uint32_t toTag, const Logic::KS::CItemSlot& slot) {
  // Rearranging items within one side costs nothing.
  if (fromTag == toTag) return;
  if (toTag == CPlayerItemAccess::kTrader) {
    Sell(slot);
    m_slots.SetPageCount(PageCount());
  } else if (toTag == CPlayerItemAccess::kPlayer) {
    Buy(slot);
  }
}

void CPlayerTrade::OnBagSlotClicked(int32_t position) {
  const auto& bag = m_panel->GetBagSlots();
  if (position < 0 || position >= static_cast<int32_t>(bag.size())) return;
  const int32_t bagIndex = bag[static_cast<size_t>(position)].first->GetIndex();
  const Logic::KS::CItemSlot value = m_panel->PeekBagSlot(bagIndex);
  if (!value.IsOccupied()) return;
  // Checked before anything moves, so a refused sale leaves the item where
  // it lay and a sale the stock cannot hold loses nothing.
  if (!CanSell(value) || !m_working->AddItem(value)) {
    Refuse(kTraderCannotPay);
    return;
  }
  Logic::KS::CItemSlot taken;
  m_panel->TakeBagSlot(bagIndex, taken);
  Sell(taken);
  m_slots.SetPageCount(PageCount());
}

void CPlayerTrade::OnContainerSlotClicked(int32_t position) {
  const int32_t place = m_slots.GetPlace(position);
  if (place < 0) return;
  const int32_t number = place + m_access->GetOffset();
  const Logic::KS::CItemSlot* found = m_working->FindSlot(number);
  if (found == nullptr || !found->IsOccupied()) return;
  // Copied because found points into the stock, and RemoveSlot takes that slot away before Buy
  // prices the item.
  const Logic::KS::CItemSlot value = *found;
  if (!CanBuy(value)) {
    Refuse(kPlayerCannotPay);
    return;
  }
  // Only what the bag takes whole is bought, so no unit is paid for and lost.
  if (!m_panel->GetWorkingInventory().CanTakeWhole(value)) {
    Refuse(kBagFull);
    return;
  }
  m_panel->GetWorkingInventory().AddSlotToBag(value);
  m_working->RemoveSlot(number);
  Buy(value);
}

// ShowMoney receives no time step, so the step is stored before the base class handles the frame.
bool CPlayerTrade::OnMouse(CUIControls& input, float timeStep) {
  m_frameStep = timeStep;
  return CPlayerContainerScreen::OnMouse(input, timeStep);
}

// The targets are what each side would hold if the screen closed now: 500 and 200 stored with 30
// pending give 530 and 170.
void CPlayerTrade::ShowMoney() {
  if (m_trader == nullptr) return;
  m_traderMoney.SetTarget(m_trader->GetMoney() + m_pending, false);
  m_elements.SetGroupedNumber(kTraderWealth, m_traderMoney.Step(m_frameStep), nullptr);
  m_playerMoney.SetTarget(Balance() - m_pending, false);
  m_elements.SetGroupedNumber(kPlayerWealth, m_playerMoney.Step(m_frameStep), nullptr);
}

void CPlayerTrade::PreRender(float) {
  m_portrait.Render(m_elements, kPortrait);
  m_panel->RenderPortrait();
}

void CPlayerTrade::Refresh() {
  m_portrait.Request();
  m_panel->RequestPortrait();
}

// The sum is cleared only after settling, and clearing it keeps a second close from paying again.
// An even trade with a sum of 0 moves no money, yet its goods are still committed.
void CPlayerTrade::OnClose() {
  Logic::KS::CWorld* world = m_desktop != nullptr ? m_desktop->GetWorld() : nullptr;
  if (m_pending != 0 && m_trader != nullptr && world != nullptr) {
    const std::string name = m_traderCharacter != nullptr ? m_traderCharacter->GetName() : std::string();
    // The screen's checks keep both sides able to pay; were the sum refused
    // anyway, neither side's money would change.
    m_trader->SettleTrade(world->GetFinances(), name, m_pending);
  }
  m_pending = 0;
  CommitContainer();
  m_panel->Commit();
}

}  // namespace Client::Interface
