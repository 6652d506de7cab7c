/*
 * Returns the fixture font, the same font with a single size, and an empty one.
 */
#include <cstdint>
#include <vector>

#include "tests/code_shared/ui/font_fixture.h"
#include "tools/jff/jff_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  Kit::JffFont empty;
  Kit::JffFont one = ui_test::SmallFont();
  one.sizes.resize(1);
  return {Kit::WriteJff(ui_test::SmallFont()), Kit::WriteJff(one), Kit::WriteJff(empty)};
}
