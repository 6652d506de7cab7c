#pragma once

#include <cstdint>
#include <string_view>

// One entry of a keyword table: a constant array of entries that ends with an
// entry whose code is -1 (named "end" by convention; that name is never
// compared). A code of -1 therefore can never be found.
struct CBaseKeyword {
  char name[128];  // NUL-terminated, NUL-padded
  int32_t code;
};

// The code of the first entry whose name equals `word` without regard to
// case, or -1. Earlier entries win over later ones with the same name.
int32_t LookupKeyword(std::string_view word, const CBaseKeyword* table);
