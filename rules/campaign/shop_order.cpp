/*
 * Models a mail-order cart whose lines hold item kinds with a count and a fixed unit price and
 * weight. A change to the lines goes through Recompute, which derives the totals and then the
 * shipping; the express flag touches the shipping alone. Placing fixes the delivery time and
 * closes the order to AddItem and RemoveItem. Loading and saving pass lines and totals through the
 * same fixed field order.
 */
#include "rules/campaign/shop_order.h"

#include <algorithm>
#include <utility>

#include "code_shared/base/stream_in.h"
#include "rules/campaign/finances_stream.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/item_slot.h"

namespace Logic::KS {

namespace shop_order_detail {

// Sums and products of stored values are taken modulo 2^32 like the 32-bit
// fields that hold them, never as signed overflow.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// The 14 bytes of one stored line: the item index, then count, unit price and unit weight. It must
// match what SaveBody writes for each line.
constexpr uint32_t kLineBytes = 2 + 4 + 4 + 4;

}  // namespace shop_order_detail

// The catalogue is kept by reference and must outlive the order.
CShopOrder::CShopOrder(const CCatalogue& catalogue, int32_t lineLimit)
    : CFileObject(FileTag::kShopOrder, FileVersion::kShopOrder), m_catalogue(catalogue), m_lineLimit(lineLimit) {}

int32_t CShopOrder::AddItem(const CItemRecord& record) {
  if (m_state != kStateOpen) return -1;
  const uint16_t index = static_cast<uint16_t>(record.GetItemIndex());
  for (CShopOrderLine& line : m_lines) {
    if (line.itemIndex != index) continue;
    // A kind already in the cart grows even when the line limit is reached, because this comes
    // before the limit test.
    line.count = shop_order_detail::Wrap(static_cast<int64_t>(line.count) + 1);
    Recompute();
    return line.count;
  }
  // The limit counts kinds, not pieces: with a limit of 2 and two lines, a third kind gives -1.
  // The cast keeps the comparison signed.
  if (static_cast<int64_t>(m_lines.size()) >= m_lineLimit) return -1;
  // One piece as the shop sells it: ammunition is one full box.
  const CItemSlot piece(record, 1);
  m_lines.push_back(CShopOrderLine{index, 1, piece.GetValue(m_catalogue), piece.GetWeight(m_catalogue)});
  Recompute();
  return 1;
}

int32_t CShopOrder::RemoveItem(int16_t itemIndex) {
  if (m_state != kStateOpen) return 0;
  const uint16_t index = static_cast<uint16_t>(itemIndex);
  auto line = std::find_if(m_lines.begin(), m_lines.end(),
                           [index](const CShopOrderLine& each) { return each.itemIndex == index; });
  if (line == m_lines.end()) return 0;
  const int32_t left = shop_order_detail::Wrap(static_cast<int64_t>(line->count) - 1);
  // A line never stays with no pieces: taking one from a count of 1 erases it, and LoadBody
  // refuses lines below 1.
  if (left <= 0) {
    m_lines.erase(line);
  } else {
    line->count = left;
  }
  Recompute();
  return left;
}

void CShopOrder::ClearItems() {
  m_lines.clear();
  Recompute();
}

void CShopOrder::SetExpress(bool express) {
  // Stored as 0 or 1 here, but LoadBody keeps any byte, so the flag is tested against 0
  // everywhere.
  m_express = express ? 1 : 0;
  RecomputeShipping();
}

int32_t CShopOrder::GetItemCount(int16_t itemIndex) const {
  const uint16_t index = static_cast<uint16_t>(itemIndex);
  for (const CShopOrderLine& line : m_lines) {
    if (line.itemIndex == index) return line.count;
  }
  return 0;
}

void CShopOrder::Place(CGameTime time) {
  // Uses the flag as it stands now: an order placed at second 100000 arrives at 186400 standard or
  // 128800 express. A later SetExpress changes the shipping cost but not this time.
  m_deliveryTime = CGameTime(time.GetSeconds() + (m_express != 0 ? kExpressDelay : kStandardDelay));
  m_state = kStatePlaced;
}

int32_t CShopOrder::GetTotalCost() const {
  return shop_order_detail::Wrap(static_cast<int64_t>(m_goodsPrice) + m_shippingCost);
}

// Rebuilds the totals from all lines instead of adjusting them, so no drift can build up. The sums
// run in 64 bits and are wrapped once at the end.
void CShopOrder::Recompute() {
  int64_t count = 0;
  int64_t weight = 0;
  int64_t price = 0;
  for (const CShopOrderLine& line : m_lines) {
    count += line.count;
    weight += static_cast<int64_t>(line.unitWeight) * line.count;
    price += static_cast<int64_t>(line.unitPrice) * line.count;
  }
  m_itemCount = shop_order_detail::Wrap(count);
  m_totalWeight = shop_order_detail::Wrap(weight);
  m_goodsPrice = shop_order_detail::Wrap(price);
  RecomputeShipping();
}

void CShopOrder::RecomputeShipping() {
  const int32_t rate = m_express != 0 ? kExpressRate : kStandardRate;
  // At the standard rate a weight of 5000 gives 5000 * 85 / 1000 = 425, while 600 gives 51 and is
  // raised to 85. The product needs 64 bits; the quotient fits 32 again, as both rates are below
  // 1000.
  const int64_t shipping = static_cast<int64_t>(m_totalWeight) * rate / 1000;
  m_shippingCost = shipping > rate ? static_cast<int32_t>(shipping) : rate;
}

bool CShopOrder::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  if (version != 1) return false;
  int32_t state = 0;
  uint8_t express = 0;
  uint32_t delivery = 0;
  int32_t itemCount = 0;
  int32_t totalWeight = 0;
  int32_t shippingCost = 0;
  int32_t goodsPrice = 0;
  StreamReadI32(stream, state);
  StreamReadU8(stream, express);
  StreamReadU32(stream, delivery);
  StreamReadI32(stream, itemCount);
  StreamReadI32(stream, totalWeight);
  StreamReadI32(stream, shippingCost);
  StreamReadI32(stream, goodsPrice);
  if (stream.HasFailed() || (state != kStateOpen && state != kStatePlaced)) return false;
  uint32_t lineCount = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, shop_order_detail::kLineBytes, lineCount)) return false;
  // Read into locals first, because a bad line further on must leave the order unchanged.
  Lines lines;
  lines.reserve(lineCount);
  for (uint32_t i = 0; i < lineCount; ++i) {
    CShopOrderLine line;
    StreamReadU16(stream, line.itemIndex);
    StreamReadI32(stream, line.count);
    StreamReadI32(stream, line.unitPrice);
    StreamReadI32(stream, line.unitWeight);
    if (stream.HasFailed() || line.count < 1 || line.count > kMaxLoadedLineCount) return false;
    lines.push_back(line);
  }
  m_state = state;
  m_express = express;
  m_deliveryTime = CGameTime(delivery);
  // The totals are taken as stored, not derived again from the lines; the next change of a line
  // recomputes them.
  m_itemCount = itemCount;
  m_totalWeight = totalWeight;
  m_shippingCost = shippingCost;
  m_goodsPrice = goodsPrice;
  m_lines = std::move(lines);
  return true;
}

// The order of fields must match LoadBody. The line limit is not stored; it comes from the
// constructor.
bool CShopOrder::SaveBody(CBaseStreamOut& stream) {
  CRecordOut out(stream);
  out.I32(m_state).U8(m_express).U32(m_deliveryTime.GetSeconds());
  out.I32(m_itemCount).I32(m_totalWeight).I32(m_shippingCost).I32(m_goodsPrice);
  out.U32(static_cast<uint32_t>(m_lines.size()));
  for (const CShopOrderLine& line : m_lines) {
    out.U16(line.itemIndex).I32(line.count).I32(line.unitPrice).I32(line.unitWeight);
  }
  return out.Ok();
}

}  // namespace Logic::KS
