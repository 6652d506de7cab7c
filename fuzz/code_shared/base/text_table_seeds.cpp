/*
 * Builds three text tables in memory and serializes them into four seeds, the launcher table twice
 * with a different flag. Only that table goes through CompleteTextTable.
 */
#include <cstdint>
#include <vector>

#include "tools/text_table/text_table_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  Kit::TextTable launcher;
  launcher.languages = {
      {"ger", {{0, u"Spiel starten"}, {1, u"Beenden"}, {3, u"Größe"}}},
      {"eng", {{0, u"Start game"}, {1, u"Quit"}}},
      {"fra", {{2, u"Résolution"}}},
      {"kor", {{0, u"\uAC8C\uC784 \uC2DC\uC791"}}},
  };
  Kit::CompleteTextTable(launcher);

  Kit::TextTable single;
  single.highestId = 9;
  // Id 9 appears twice and 12 exceeds highestId, so the writer meets both a duplicate and an
  // out-of-range id.
  single.languages = {{"eng", {{9, u"last"}, {9, u"later wins"}, {12, u"beyond the highest id"}}}};

  Kit::TextTable empty;

  return {Kit::TextTableBytes(launcher), Kit::TextTableBytes(launcher, true), Kit::TextTableBytes(single),
          Kit::TextTableBytes(empty)};
}
