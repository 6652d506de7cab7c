// Reads a text table from arbitrary bytes in several languages and both byte
// orders, and checks the answers of GetString against the table's count.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  static const char* const kLanguages[] = {"ger", "ENG", "kor", ""};
  for (const char* language : kLanguages) {
    for (const bool swap : {false, true}) {
      CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, swap);
      const CBaseText text(stream, language);
      for (uint32_t id : {0u, 1u, 2u, 7u, text.GetCount() - 1, text.GetCount(), 0xFFFFFFFFu}) {
        const std::u16string& entry = text.GetString(id);
        if (id >= text.GetCount() && entry != u"<invalid text>") std::abort();
        // A real entry came out of the input, two bytes a unit.
        if (entry != u"<invalid text>" && entry.size() * 2 > size) std::abort();
      }
    }
  }
  return 0;
}
