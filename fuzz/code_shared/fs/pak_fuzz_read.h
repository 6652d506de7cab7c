#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/text_util.h"

#include "code_shared/fs/pak.h"
#include "code_shared/fs/pak_entry_reader.h"

// Stored names in look-up form (lower case, backslashes) must be found again;
// others cannot be, since look-ups fold the key and compare byte for byte.
inline bool FuzzIsLookUpForm(const std::string& name) {
  std::string folded = name;
  MakeLowerCase(folded);
  ToBackslashes(folded);
  return folded == name;
}

// Reads every entry of a loaded package in uneven steps and looks each name
// up again, so that every recorded offset and size is exercised.
inline void FuzzReadEveryEntry(const CFsPak& package) {
  std::vector<uint8_t> buffer(4096);
  for (const auto& [key, directory] : package.GetDirectories()) {
    if (FuzzIsLookUpForm(key) && package.FindDirectory(key) != directory.get()) __builtin_trap();
    for (const auto& [name, entry] : directory->GetFiles()) {
      if (FuzzIsLookUpForm(name) && directory->FindFile(name) != entry) __builtin_trap();
      CFsPakEntryReader reader(entry);
      uint64_t total = 0;
      for (uint64_t step = 1;; step = step * 3 + 1) {
        uint64_t got = reader.Read(buffer.data(), step < buffer.size() ? step : buffer.size());
        if (got == 0 || got == CFsPak::kFailed) break;
        total += got;
      }
      if (total != entry->GetSize()) __builtin_trap();
    }
  }
}
