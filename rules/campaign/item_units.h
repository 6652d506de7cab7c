#pragma once
// How many pieces an item store holds, as a player counts them: every unit
// of a stack, one for any other item (a loaded weapon is one piece).

#include <cstdint>

namespace Logic::KS {

class CCatalogue;
class CContainer;
class CItemSlot;
class CWorldCharacterInventory;

int32_t CountItemUnits(const CCatalogue& catalogue, const CItemSlot& slot);
int32_t CountItemUnits(const CCatalogue& catalogue, const CWorldCharacterInventory& inventory);
int32_t CountItemUnits(const CCatalogue& catalogue, const CContainer& container);

}  // namespace Logic::KS
