/*
 * Keeps the list of money transactions in the order they were added and stores it as a counted
 * record. Money picked up at the same game time is gathered into one entry, while other kinds get
 * an entry for each call.
 */
#include "rules/campaign/transactions.h"

#include <utility>

#include "code_shared/base/stream_in.h"
#include "rules/campaign/finances_stream.h"

namespace Logic::KS {

namespace transactions_detail {

// kind, time, amount, balance and the text's unit count.
constexpr uint32_t kSmallestEntryBytes = 20;

}  // namespace transactions_detail

CTransactions::CTransactions() : CFileObject(FileTag::kTransactions, FileVersion::kTransactions) {
  m_entries.reserve(500);
}

// Pickups of 50 and then 30 at one time become a single entry of 80 with the later balance; the
// first entry's text stays and the new text is dropped.
void CTransactions::Add(CGameTime time, int32_t kind, int32_t amount, int32_t balance, std::u16string_view text) {
  if (kind == kKindMoneyPickedUp) {
    for (CTransaction& entry : m_entries) {
      if (entry.kind != kKindMoneyPickedUp || entry.time != time) continue;
      const int64_t sum = static_cast<int64_t>(entry.amount) + amount;
      // A sum that 32 bits cannot hold gets an entry of its own instead of
      // a wrapped amount.
      if (sum < INT32_MIN || sum > INT32_MAX) break;
      entry.amount = static_cast<int32_t>(sum);
      entry.balance = balance;
      return;
    }
  }
  m_entries.push_back(CTransaction{kind, time, amount, balance, std::u16string(text)});
}

// Null past the end. The pointer goes stale once a later Add makes the vector grow or a load
// replaces it.
const CTransaction* CTransactions::GetEntry(size_t position) const {
  return position < m_entries.size() ? &m_entries[position] : nullptr;
}

bool CTransactions::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  if (version != 1) return false;
  uint32_t count = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, transactions_detail::kSmallestEntryBytes, count)) return false;
  std::vector<CTransaction> entries;
  entries.reserve(count > 500 ? count : 500);
  for (uint32_t i = 0; i < count; ++i) {
    CTransaction entry;
    uint32_t seconds = 0;
    StreamReadI32(stream, entry.kind);
    StreamReadU32(stream, seconds);
    StreamReadI32(stream, entry.amount);
    StreamReadI32(stream, entry.balance);
    StreamReadWideString(stream, entry.text);
    // Checked for each entry, so a stream that ends early stops the loop; the entries read so far
    // are dropped and the old list stays.
    if (stream.HasFailed()) return false;
    entry.time = CGameTime(seconds);
    entries.push_back(std::move(entry));
  }
  m_entries = std::move(entries);
  return true;
}

// Fields go out in the order LoadBody reads them, with the time as whole seconds.
bool CTransactions::SaveBody(CBaseStreamOut& stream) {
  CRecordOut out(stream);
  out.U32(static_cast<uint32_t>(m_entries.size()));
  for (const CTransaction& entry : m_entries) {
    out.I32(entry.kind).U32(entry.time.GetSeconds()).I32(entry.amount).I32(entry.balance).Wide(entry.text);
  }
  return out.Ok();
}

}  // namespace Logic::KS
