#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/small_object_allocator.h"
#include "code_shared/base/small_object_stl_allocator.h"
#include "rules/campaign/file_object.h"
#include "rules/campaign/game_time.h"

namespace Logic::KS {

class CCatalogue;
class CItemRecord;

// One item kind of an order. Price and weight are fixed when the line is
// made; later pieces of the kind reuse them.
struct CShopOrderLine {
  uint16_t itemIndex = 0;
  int32_t count = 0;
  int32_t unitPrice = 0;
  int32_t unitWeight = 0;

  friend bool operator==(const CShopOrderLine&, const CShopOrderLine&) = default;
};

// An order from a mail-order shop: an open cart that the laptop fills, then,
// once the finances have paid and placed it, a parcel on its way. The totals
// are derived from the lines after every change of them (and saved too).
class CShopOrder : public CFileObject, public CBaseSmallObject<> {
 public:
  static constexpr int32_t kStateOpen = 0;
  static constexpr int32_t kStatePlaced = 1;
  // Shipping per 1000 weight units, and the least shipping of an order.
  static constexpr int32_t kStandardRate = 85;
  static constexpr int32_t kExpressRate = 450;
  static constexpr uint32_t kStandardDelay = 86400;  // 24 hours
  static constexpr uint32_t kExpressDelay = 28800;   // 8 hours
  // Most pieces one loaded line may ask for; a delivery makes one slot per
  // piece, so a corrupt save must not ask for billions of them.
  static constexpr int32_t kMaxLoadedLineCount = 32767;

  using Lines = std::vector<CShopOrderLine, CBaseSmallObjectStlAllocator<CShopOrderLine>>;

  // An open, empty cart that may hold `lineLimit` different item kinds.
  CShopOrder(const CCatalogue& catalogue, int32_t lineLimit);

  // Adds one piece of the record's kind: the new count of its line, or -1
  // when the order is placed or a new line would pass the line limit.
  int32_t AddItem(const CItemRecord& record);
  // Removes one piece: the count left on the line; 0 when the line went,
  // was not there, or the order is placed.
  int32_t RemoveItem(int16_t itemIndex);
  void ClearItems();
  // Stores the flag and recomputes the shipping from the stored weight.
  void SetExpress(bool express);
  // Pieces of one kind; 0 without a line for it.
  int32_t GetItemCount(int16_t itemIndex) const;

  // Delivery after 8 hours express, 24 hours standard; the order becomes
  // placed. Nothing is recomputed or checked here.
  void Place(CGameTime time);

  int32_t GetLineLimit() const { return m_lineLimit; }
  int32_t GetState() const { return m_state; }
  bool IsExpress() const { return m_express != 0; }
  int32_t GetPieceCount() const { return m_itemCount; }  // all pieces of all lines
  int32_t GetTotalWeight() const { return m_totalWeight; }
  int32_t GetShippingCost() const { return m_shippingCost; }
  int32_t GetGoodsPrice() const { return m_goodsPrice; }
  // Goods plus shipping.
  int32_t GetTotalCost() const;
  CGameTime GetDeliveryTime() const { return m_deliveryTime; }
  const Lines& GetLines() const { return m_lines; }

 protected:
  // Version 1 only. A state other than open or placed, or a line count
  // outside 1 to kMaxLoadedLineCount, refuses the record; on failure the
  // order is left as it was.
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  void Recompute();
  void RecomputeShipping();

  const CCatalogue& m_catalogue;
  int32_t m_lineLimit;
  int32_t m_state = kStateOpen;
  int32_t m_itemCount = 0;
  int32_t m_totalWeight = 0;
  int32_t m_shippingCost = 0;
  int32_t m_goodsPrice = 0;
  uint8_t m_express = 0;
  CGameTime m_deliveryTime;
  Lines m_lines;
};

}  // namespace Logic::KS
