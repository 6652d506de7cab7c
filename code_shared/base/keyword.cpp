#include "code_shared/base/keyword.h"

#include <cstring>

#include "code_shared/base/text_util.h"

int32_t LookupKeyword(std::string_view word, const CBaseKeyword* table) {
  if (table == nullptr) return -1;
  for (const CBaseKeyword* entry = table; entry->code != -1; ++entry) {
    // The name is bounded by its field even if a table forgot the NUL.
    const std::string_view name(entry->name, strnlen(entry->name, sizeof(entry->name)));
    if (name.size() == word.size() && CompareStdStrings(name, word, false) == 0) return entry->code;
  }
  return -1;
}
