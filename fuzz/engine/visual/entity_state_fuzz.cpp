// Feeds arbitrary bytes to a static entity's saved-state reader.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "engine/visual/entity.h"
#include "engine/visual/resource.h"
#include "engine/visual/template_manager.h"
#include "engine/visual/template_set.h"
#include "tools/template_pack/template_pack_writer.h"

namespace {

// A pack of one resource template with a "default" and a "damaged" part.
const std::vector<uint8_t>& Pack() {
  // Built on first use and kept, so the streams of later runs can read the same buffer.
  static const std::vector<uint8_t> pack = [] {
    Kit::TemplatePack::Template crate;
    crate.id = 1;
    crate.name = "crate";
    crate.parts = {{"default", 0, {"crate.fknc"}}, {"damaged", 0, {"crate.fknc"}}};
    return Kit::TemplatePack::WritePack({{0, {crate}}});
  }();
  return pack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CBaseMemoryStreamIn packStream(Pack().data(), static_cast<uint32_t>(Pack().size()), false, false);
  CBaseProgress progress;
  Visual::CTemplateManager manager(false);
  // The pack is fixed and does not depend on the input, so a refusal here means the setup is
  // broken.
  if (!manager.ReadPack(packStream, progress)) __builtin_trap();
  // The first slot names the crate, id 1; the other four hold an id that the pack does not
  // contain.
  const uint32_t ids[5] = {1, ~0u, ~0u, ~0u, ~0u};
  CBaseMemoryStreamIn idStream(ids, sizeof(ids), false, false);
  Visual::CTemplateSet set;
  set.Read(manager, idStream);
  auto* entity = new Visual::CStaticEntity(set, kMatIdentityTransform, 1, 0, true);
  if (entity->GetResource() == nullptr) __builtin_trap();
  // The state is read into an entity that already has a part, not into a bare one.
  entity->GetResource()->AddPart("default");
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  const bool read = entity->ReadState(stream);
  // The result and the stream's failure flag must be opposites: success on a failed stream is an
  // error, and so is a refusal on a good one.
  if (read == stream.HasFailed()) __builtin_trap();
  // The entity is reference counted, so it is given up this way and not with delete.
  entity->ReleaseReference();
  return 0;
}
