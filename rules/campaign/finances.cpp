/*
 * Moves money, orders and goods through the shops. PlaceOrder books the payment through
 * ApplyTransaction and passes the cart to the orders in transit; Update turns each due order into
 * delivered item slots, which stay here until TakeDeliveredItems collects them. Everything booked
 * or posted between updates carries the time kept by the last Update, so the clock is the shared
 * state behind the log, the orders and the daily restock. LoadBody and SaveBody must keep the same
 * field order.
 */
#include "rules/campaign/finances.h"

#include <utility>

#include "code_shared/base/random.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/base/text_util.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/network.h"
#include "rules/campaign/finances_stream.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/world_event_log.h"

namespace Logic::KS {

namespace finances_detail {

constexpr std::u16string_view kNoText = u"none";
// Capacity reserved up front, not a limit: a larger stock still fits, at the cost of a
// reallocation.
constexpr size_t kStockRoom = 300;
// Chance draws above this keep a weapon, clothing, consumable or collectible
// in the day's stock; the other types are always offered. The draw is
// compared with 0.6 itself, so a draw of 0.6f (0.6000000238) is above it.
constexpr double kStockChance = 0.6;
// Line limit, then at least the 'sodr' header and fixed fields.
constexpr uint32_t kSmallestOrderBytes = 4 + 6 + 4 + 1 + 4 + 4 + 4 + 4 + 4 + 4;
constexpr uint32_t kSlotBytes = 8;

bool IsOfferedEveryDay(uint32_t type) {
  return type == kItemTypeAmmunition || type == kItemTypeItem || type == kItemTypeAttachment;
}

}  // namespace finances_detail

CWorldFinances::CWorldFinances(const CCatalogue& catalogue, CBaseRandom& random, CNetwork& statistics,
                               CWorldCommunication& messages)
    : CFileObject(FileTag::kWorldFinances, FileVersion::kWorldFinances), m_catalogue(catalogue), m_messages(messages),
      m_random(random), m_statistics(statistics) {
  // Each shop gets a cart here, and PlaceOrder and LoadBody put a fresh one in place, so the other
  // methods dereference m_carts without a null check.
  for (int32_t shop = 0; shop < kShopCount; ++shop) {
    m_carts[shop] = std::make_unique<CShopOrder>(m_catalogue, kShopLineLimit[shop]);
  }
  m_stock.reserve(finances_detail::kStockRoom);
  RestockShop();
}

CWorldFinances::~CWorldFinances() = default;

bool CWorldFinances::ApplyTransaction(int32_t kind, std::u16string_view text, int32_t amount) {
  // The sum is taken in 64 bits, so the range tests below see the true value and not a wrapped
  // one.
  const int64_t balance = static_cast<int64_t>(m_balance) + amount;
  // Only payments are held to the zero floor. With a balance of -500, adding 200 is accepted and
  // gives -300, while an amount of 0 is refused.
  if (balance < 0 && amount <= 0) return false;
  if (balance > INT32_MAX || balance < INT32_MIN) return false;
  m_balance = static_cast<int32_t>(balance);
  // A refused payment never gets here, so -amount of an accepted negative
  // amount cannot overflow (it is at most the old balance).
  if (kind >= 0 && kind <= 2 && amount < 0) m_statistics.AddStatInt(kStatisticMoneySpentShop, -amount);
  if (kind == kKindMoneyPickedUp) m_statistics.AddStatInt(kStatisticMoneyLooted, amount);
  // Logged after the balance is stored, so the entry shows the balance that results: 40000 with a
  // payment of 1500 is logged as -1500 and 38500.
  m_transactions.Add(m_clock, kind, amount, m_balance, text);
  return true;
}

bool CWorldFinances::ChangeBalance(int32_t kind, std::string_view text, int32_t amount) {
  std::u16string wide;
  wide.reserve(text.size());
  // The cast to uint8_t comes first because char may be signed; without it a byte above 127 would
  // reach WidenByte as a negative number converted to a huge one.
  for (char byte : text) wide.push_back(WidenByte(static_cast<uint8_t>(byte)));
  return ApplyTransaction(kind, wide, amount);
}

void CWorldFinances::Deliver(const CShopOrder& order) {
  for (const CShopOrderLine& line : order.GetLines()) {
    // A line with a count of 3 becomes three slots of one piece each, not one slot of three.
    for (int32_t piece = 0; piece < line.count; ++piece) AddDeliveredItem(static_cast<int16_t>(line.itemIndex));
  }
}

void CWorldFinances::Update(CGameTime now, CWorldEventLog& events) {
  for (auto order = m_orders.begin(); order != m_orders.end();) {
    // An order due exactly at `now` is delivered; later ones stay in the list for a following
    // call.
    if ((*order)->GetState() != CShopOrder::kStatePlaced ||
        (*order)->GetDeliveryTime().GetSeconds() > now.GetSeconds()) {
      ++order;
      continue;
    }
    events.Post(CWorldEventLog::kKindShopDelivery, -1);
    m_messages.PostMessage(kMessageDelivered, now, finances_detail::kNoText, (*order)->GetTotalCost());
    // Must run before the erase, which destroys the order and the lines read here.
    Deliver(**order);
    // erase answers the element after the removed one, so this path must not advance the iterator
    // as well or it would skip an order.
    order = m_orders.erase(order);
  }
  // Compares the day of the previous update with the new one, so a jump over several days restocks
  // once.
  if (m_clock.GetDay() != now.GetDay()) {
    RestockShop();
    // m_clock still holds the previous update's time: the change from day 3 to day 4 is the first
    // one announced, and its message is stamped with day 3.
    if (m_clock.GetDay() > 2) m_messages.PostMessage(kMessageNewStock, m_clock, finances_detail::kNoText, 1);
  }
  // Kept last, since the day comparison above needs the old value.
  m_clock = now;
}

void CWorldFinances::RestockShop() {
  m_stock.clear();
  for (const auto& [index, record] : m_catalogue.GetItems()) {
    // A price of -1 keeps an item out of the shops even when it is flagged deliverable.
    if ((record->GetFlags() & kItemFlagDeliverable) == 0 || record->GetPrice() == -1) continue;
    // The short circuit means that only items subject to chance consume a random number.
    // Reordering these tests would change how many draws a restock takes, and with it every later
    // result of the shared generator.
    if (!finances_detail::IsOfferedEveryDay(record->GetType()) &&
        !(static_cast<double>(m_random.NextFloat()) > finances_detail::kStockChance)) {
      continue;
    }
    m_stock.push_back(record->GetItemIndex());
  }
}

bool CWorldFinances::PlaceOrder(int32_t shop) {
  if (shop < 0 || shop >= kShopCount) return false;
  CShopOrder& cart = *m_carts[shop];
  if (cart.GetPieceCount() == 0) return false;
  const int32_t cost = cart.GetTotalCost();
  // A total that wrapped past 32 bits is no payment; booking its negation
  // would pay the player.
  if (cost <= 0 || !ApplyTransaction(kShopTransactionKind[shop], std::u16string_view(), -cost)) return false;
  // The payment is already booked at this point, so nothing from here on may refuse the order.
  cart.Place(m_clock);
  m_messages.PostMessage(kMessageOrderPlaced, m_clock, finances_detail::kNoText, cost);
  // Only ownership moves; the order object stays at its address. A pointer obtained earlier from
  // GetCart now refers to the order in transit, so callers have to ask for the cart again.
  m_orders.push_back(std::move(m_carts[shop]));
  // Replaces the null pointer left by the move, which the next GetCart or PlaceOrder would
  // otherwise meet.
  m_carts[shop] = std::make_unique<CShopOrder>(m_catalogue, kShopLineLimit[shop]);
  return true;
}

void CWorldFinances::AddDeliveredItem(int16_t itemIndex) {
  CItemSlot slot;
  slot.SetFromCatalogue(m_catalogue, itemIndex, 1);
  if (slot.IsOccupied()) m_delivered.push_back(slot);
}

void CWorldFinances::TakeDeliveredItems(std::vector<CItemSlot>& out) {
  // Copies behind whatever `out` already holds; after the clear, a second call adds nothing until
  // more goods arrive.
  out.insert(out.end(), m_delivered.begin(), m_delivered.end());
  m_delivered.clear();
}

CShopOrder* CWorldFinances::GetCart(int32_t shop) {
  return shop >= 0 && shop < kShopCount ? m_carts[shop].get() : nullptr;
}

// Everything is read into locals first and moved into the members only after the last check, which
// is what keeps a failed load from leaving a half-changed state.
bool CWorldFinances::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  if (version != 1) return false;
  uint32_t clock = 0;
  int32_t balance = 0;
  StreamReadU32(stream, clock);
  StreamReadI32(stream, balance);
  if (stream.HasFailed()) return false;
  CTransactions transactions;
  if (!transactions.Load(stream)) return false;

  uint32_t orderCount = 0;
  // The smallest record size lets the count be checked against the stream before memory is
  // reserved for it, so a damaged count fails here.
  if (!BaseStreamDetail::ReadStoredCount(stream, finances_detail::kSmallestOrderBytes, orderCount)) return false;
  std::vector<std::unique_ptr<CShopOrder>> orders;
  orders.reserve(orderCount);
  for (uint32_t i = 0; i < orderCount; ++i) {
    // The limit precedes each order in the stream because the order's constructor needs it before
    // Load can run.
    uint32_t lineLimit = 0;
    StreamReadU32(stream, lineLimit);
    if (stream.HasFailed()) return false;
    auto order = std::make_unique<CShopOrder>(m_catalogue, static_cast<int32_t>(lineLimit));
    if (!order->Load(stream)) return false;
    orders.push_back(std::move(order));
  }

  uint32_t deliveredCount = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, finances_detail::kSlotBytes, deliveredCount)) return false;
  std::vector<CItemSlot> delivered(deliveredCount);
  for (CItemSlot& slot : delivered) {
    if (!slot.Load(stream)) return false;
  }

  uint32_t stockCount = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, 2, stockCount)) return false;
  std::vector<int16_t> stock(stockCount);
  for (int16_t& index : stock) StreamReadI16(stream, index);
  if (stream.HasFailed()) return false;

  m_clock = CGameTime(clock);
  m_balance = balance;
  m_transactions = std::move(transactions);
  m_orders = std::move(orders);
  m_delivered = std::move(delivered);
  m_stock = std::move(stock);
  // The move replaced the vector along with its reserved capacity, so the room for later restocks
  // is requested again.
  if (m_stock.capacity() < finances_detail::kStockRoom) m_stock.reserve(finances_detail::kStockRoom);
  for (int32_t shop = 0; shop < kShopCount; ++shop) {
    m_carts[shop] = std::make_unique<CShopOrder>(m_catalogue, kShopLineLimit[shop]);
  }
  return true;
}

bool CWorldFinances::SaveBody(CBaseStreamOut& stream) {
  CRecordOut out(stream);
  // Writes go on after a failure; the record remembers it and the final Ok reports it, so no step
  // is tested on its own.
  out.U32(m_clock.GetSeconds()).I32(m_balance);
  out.Nested(m_transactions.Save(stream));
  out.U32(static_cast<uint32_t>(m_orders.size()));
  for (const auto& order : m_orders) {
    out.U32(static_cast<uint32_t>(order->GetLineLimit()));
    out.Nested(order->Save(stream));
  }
  out.U32(static_cast<uint32_t>(m_delivered.size()));
  for (const CItemSlot& slot : m_delivered) out.Nested(slot.Save(stream));
  out.U32(static_cast<uint32_t>(m_stock.size()));
  // The cast keeps the 16 bits unchanged, so the signed read in LoadBody restores the same index.
  for (int16_t index : m_stock) out.U16(static_cast<uint16_t>(index));
  return out.Ok();
}

}  // namespace Logic::KS
