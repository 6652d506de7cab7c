#pragma once
// Texts of a character's traits, shared by the character's stats panel and
// the agency's details page.

#include <cstdint>

namespace Client::Interface {

// Main text of the trait's name; 1360 for a trait the table lacks.
int32_t GetTraitNameTextId(int32_t trait);
// Help text of the trait's description; 1296 for a trait the table lacks.
int32_t GetTraitDescriptionTextId(int32_t trait);

}  // namespace Client::Interface
