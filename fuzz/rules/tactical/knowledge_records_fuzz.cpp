// Hostile 'know', 'knlp' and 'knli' records (bits 1-2 of the first byte
// choose, bit 0 sets the stream's swap flag): a refused record leaves the
// knowledge as it was; an accepted one saves, loads and saves the same
// bytes (but for the facing of the poses, which loading makes unit length
// again), and the knowledge keeps working with what it loaded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/tactical/knowledge.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

namespace knowledge_records_fuzz {

std::vector<uint8_t> Save(Logic::KS::CFileObject& record) {
  CBaseMemoryStreamOut out;
  if (!record.Save(out)) std::abort();
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// The saved bytes with the facing of every pose blanked: 'knlp' records
// start at `first` and follow each other.
std::vector<uint8_t> WithoutFacing(std::vector<uint8_t> bytes, size_t first, size_t count) {
  constexpr size_t kRecordSize = 6 + Logic::KS::CKnowledgePlayer::kBodySize;
  constexpr size_t kFacingAt = 6 + 32;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = first + i * kRecordSize + kFacingAt;
    if (at + 12 > bytes.size()) std::abort();
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 12), 0);
  }
  return bytes;
}

template <class Record>
void RoundTrip(Record& loaded, Record& copy, size_t firstPose, size_t poses) {
  const std::vector<uint8_t> first = Save(loaded);
  CBaseMemoryStreamIn again(first.data(), static_cast<uint32_t>(first.size()), false, false);
  if (!copy.Load(again)) std::abort();
  if (WithoutFacing(Save(copy), firstPose, poses) != WithoutFacing(first, firstPose, poses)) std::abort();
}

}  // namespace knowledge_records_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace knowledge_records_fuzz;
  if (size < 1) return 0;
  CBaseMemoryStreamIn in(data + 1, static_cast<uint32_t>(size - 1), false, (data[0] & 1) != 0);
  const int choice = (data[0] >> 1) & 3;
  if (choice == 1) {
    Logic::KS::CKnowledgePlayer record;
    const std::vector<uint8_t> before = Save(record);
    if (!record.Load(in)) {
      if (Save(record) != before) std::abort();
      return 0;
    }
    Logic::KS::CKnowledgePlayer copy;
    RoundTrip(record, copy, 0, 1);
    return 0;
  }
  if (choice == 2) {
    Logic::KS::CKnowledgeItem record;
    const std::vector<uint8_t> before = Save(record);
    if (!record.Load(in)) {
      if (Save(record) != before) std::abort();
      return 0;
    }
    Logic::KS::CKnowledgeItem copy;
    RoundTrip(record, copy, 0, 0);
    return 0;
  }
  tactical_test::CProbeWorld probes;
  probes.Add(1, 2, {});
  Logic::KS::CKnowledge knowledge(0, -1, probes.world.combat.get());
  Logic::KS::CKnowledgePlayer known;
  known.pose = Logic::KS::CPlayerPose(1, {}, 2, {1.0f, 0.0f, 0.0f});
  known.side = 2;
  knowledge.NoticePlayer(known);
  const std::vector<uint8_t> before = Save(knowledge);
  if (!knowledge.Load(in)) {
    if (Save(knowledge) != before) std::abort();
    return 0;
  }
  if (knowledge.Players().size() > Logic::KS::CKnowledge::kMaxSavedRecords + 1) std::abort();
  Logic::KS::CKnowledge copy(0, -1, probes.world.combat.get());
  RoundTrip(knowledge, copy, 6 + 4 + 4 * Logic::KS::CKnowledge::kKindAgeCount + 4, knowledge.Players().size());
  // What was loaded is aged, merged and noticed like anything perceived.
  Logic::KS::CKnowledge pooled(0, -1, probes.world.combat.get());
  for (int i = 0; i < 3; ++i) copy.Update(2.0f);
  pooled.MergeAndReset(knowledge, true);
  for (const Logic::KS::CKnowledgePlayer& record : copy.Players()) pooled.NoticePlayer(record);
  return 0;
}
