/*
 * Builds four seeds for the knowledge records: a filled knowledge, one with nothing noticed, a
 * single player record and a single item record, each saved behind a selector byte.
 */
#include <algorithm>
#include <cstdint>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "rules/tactical/knowledge.h"

namespace {

// The fuzz target reads the record kind as (byte >> 1) & 3, so choice 0 means a whole knowledge, 2
// a player record and 4 an item record. These values leave bit 0 clear, which keeps the stream's
// swap flag off.
std::vector<uint8_t> Seed(uint8_t choice, Logic::KS::CFileObject& record) {
  CBaseMemoryStreamOut out;
  record.Save(out);
  std::vector<uint8_t> seed(out.GetPosition() + 1u);
  seed[0] = choice;
  std::copy(out.GetBuffer(), out.GetBuffer() + out.GetPosition(), seed.begin() + 1);
  return seed;
}

}  // namespace

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  Logic::KS::CKnowledge knowledge(0, -1, nullptr);
  for (int32_t id = 1; id <= 3; ++id) {
    Logic::KS::CKnowledgePlayer record;
    record.pose = Logic::KS::CPlayerPose(id, {10.0f * id, 0.0f, 5.0f}, id % 4, {0.0f, 0.0f, 1.0f});
    record.side = id == 2 ? 0 : 2;
    record.state = id % 2;
    record.visibility = id == 1 ? 100.0f : 40.0f;
    record.age = 1.5f * id;
    record.alertState = id;
    knowledge.NoticePlayer(record);
  }
  for (int32_t kind : {0, 1, 6, 7}) {
    Logic::KS::CKnowledgeItem item;
    item.kind = kind;
    item.itemId = 20 + kind;
    item.hidden = kind == 7;
    item.age = 0.25f * kind;
    knowledge.RecordItem(item);
  }
  knowledge.KindAges()[3] = 2.0f;
  seeds.push_back(Seed(0, knowledge));
  Logic::KS::CKnowledge empty(2, 5, nullptr);
  seeds.push_back(Seed(0, empty));
  // front() and back() need lists that are not empty, so the loops above have to run first.
  seeds.push_back(Seed(2, knowledge.Players().front()));
  seeds.push_back(Seed(4, knowledge.Items().back()));
  return seeds;
}
