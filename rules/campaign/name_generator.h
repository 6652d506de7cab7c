#pragma once

#include <cstdint>
#include <string>

namespace Logic::KS {

inline constexpr uint32_t kMaleFirstNameCount = 35;
inline constexpr uint32_t kFemaleFirstNameCount = 35;
inline constexpr uint32_t kSurnameCount = 50;

const char* GetMaleFirstName(uint32_t index);    // index below kMaleFirstNameCount
const char* GetFemaleFirstName(uint32_t index);  // index below kFemaleFirstNameCount
const char* GetSurname(uint32_t index);          // index below kSurnameCount

// "First Surname" for gender 0 (male pool) and 1 (female pool), the surname
// alone for any other gender. Indices past a pool wrap around, so a faulty
// generator cannot read outside the pools.
std::string ComposeCharacterName(int32_t gender, uint32_t firstNameIndex, uint32_t surnameIndex);

// A display name for a character made during the campaign: the first name
// is drawn before the surname, both with `random.NextBelow` (CBaseRandom or
// any generator with that operation). The caller draws again when the name
// is taken.
template <class TRandom>
std::string GenerateCharacterName(TRandom& random, int32_t gender) {
  uint32_t first = 0;
  if (gender == 0) first = random.NextBelow(kMaleFirstNameCount);
  if (gender == 1) first = random.NextBelow(kFemaleFirstNameCount);
  const uint32_t surname = random.NextBelow(kSurnameCount);
  return ComposeCharacterName(gender, first, surname);
}

}  // namespace Logic::KS
