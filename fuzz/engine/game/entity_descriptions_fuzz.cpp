// Feeds arbitrary bytes to the campaign's entity-description reader: a file
// it refuses leaves the table as it was.
#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "engine/game/entity.h"
#include "engine/visual/template_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Visual::CTemplateManager templates(false);
  Game::CEntityDescriptionTable table(templates);
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  const bool read = table.Load(stream);
  if (!read && (table.GetDescriptionCount() != 0 || !table.GetNames().empty() || table.GetError().empty()))
    __builtin_trap();
  for (const auto& [id, name] : table.GetNames()) (void)name;
  return 0;
}
