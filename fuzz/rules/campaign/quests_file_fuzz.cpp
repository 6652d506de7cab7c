// Hostile "quests.txt" texts: the reader never fails, so every input must
// come back as definitions whose states start, count and save without
// trouble.
#include <cstdint>
#include <string>

#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/quest_definition.h"
#include "rules/campaign/quest_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Logic::KS::CQuestDefinitionMap definitions;
  Logic::KS::ReadQuestDefinitions(std::string(reinterpret_cast<const char*>(data), size), definitions);
  for (const auto& [number, definition] : definitions) {
    Logic::KS::CQuestState state(*definition);
    CBaseMemoryStreamOut out;
    state.SaveBody(out);
    for (const Logic::KS::CQuestReward& reward : definition->rewards) reward.SaveBody(out);
  }
  return 0;
}
