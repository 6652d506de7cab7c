#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/campaign/file_object.h"
#include "rules/campaign/game_time.h"

namespace Logic::KS {

// One change of the player's balance as the laptop lists it.
struct CTransaction {
  int32_t kind = 0;     // transaction kind (see CWorldFinances)
  CGameTime time;       // the finances' clock when the entry was made
  int32_t amount = 0;   // signed change of the balance
  int32_t balance = 0;  // the balance after the change
  std::u16string text;  // a name, or empty

  friend bool operator==(const CTransaction&, const CTransaction&) = default;
};

// The log of every accepted transaction, oldest first; never shortened.
// Only the finances add to it.
class CTransactions : public CFileObject {
 public:
  // Money picked up in a level: entries of this kind made at one clock value
  // are merged into one.
  static constexpr int32_t kKindMoneyPickedUp = 17;

  CTransactions();

  // Records one transaction; a pickup joins the first pickup entry of the
  // same time (sum of the amounts, the later balance, the first text).
  void Add(CGameTime time, int32_t kind, int32_t amount, int32_t balance, std::u16string_view text);

  size_t GetCount() const { return m_entries.size(); }
  // Null past the end.
  const CTransaction* GetEntry(size_t position) const;
  const std::vector<CTransaction>& GetEntries() const { return m_entries; }

 protected:
  // Version 1 only; on failure the log is left as it was.
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  std::vector<CTransaction> m_entries;
};

}  // namespace Logic::KS
