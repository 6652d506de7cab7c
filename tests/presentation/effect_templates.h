#pragma once
// Effect templates of the given ids, all named "effect" and pointing at an
// effect file that is not there: their instances exist and play nothing,
// which is all the presentation's bookkeeping needs to be tested.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "engine/visual/template_manager.h"
#include "tools/template_pack/template_pack_writer.h"

namespace presentation_test {

inline void ReadEffectTemplates(Visual::CTemplateManager& templates, std::initializer_list<uint32_t> ids) {
  Kit::TemplatePack::Group effects;
  effects.kind = 2;
  for (uint32_t id : ids)
    effects.templates.push_back({id, 0, "effect", {{"default", 0, {"effects\\none.eft"}}}, {}, 0, {}});
  const std::vector<uint8_t> pack = Kit::TemplatePack::WritePack({effects});
  CBaseMemoryStreamIn stream(pack.data(), static_cast<uint32_t>(pack.size()), false, false);
  CBaseProgress progress;
  EXPECT_TRUE(templates.ReadPack(stream, progress)) << templates.GetError();
}

}  // namespace presentation_test
