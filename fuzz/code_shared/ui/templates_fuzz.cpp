// Reads interface templates from arbitrary bytes and asks every table the
// questions the interface asks, so that a hostile file's counts, nesting and
// references are all walked.
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/ui/templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  CUITemplates templates(stream);
  if (!templates.GetLoadError().empty() && !templates.GetLayouts().empty()) std::abort();
  for (const auto& name : templates.GetNames()) templates.FindTemplateId(name.second.first);
  std::function<void(const CUIWindowTemplate&)> walk = [&](const CUIWindowTemplate& e) {
    templates.GetColorGradient(e.styleId);
    for (const auto& child : e.children) walk(*child);
  };
  for (const auto& layout : templates.GetLayouts()) {
    templates.GetElementCount(layout.first);
    templates.GetMaxLayer(layout.first);
    for (const auto& element : layout.second.elements) walk(*element);
  }
  return 0;
}
