/*
 * Assembles character texts for the catalogue's reader: an empty one, three entries put out by the
 * writer, the same entry twice in a row, entries with broken heads or an unclosed block, and a
 * last one with single quotes, a nested block and a brace inside a comment.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "tools/characters_file/characters_file_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  // Ordinary settings are mixed with odd ones: 70000 does not fit 16 bits, "Level many" has no
  // number and "= 4" has no key.
  std::vector<Kit::CharacterFileEntry> people = {
      {"Beryl",
       0,
       {"Agility 70", "Marksmanship 85", "HiringFee 3000", "Trait SniperRifleAdept", "Trait Loner", "Trait Scout",
        "Trait Tough", "Likes 0 \"Corwin\"", "Hates 1 'Ash'", "AddItem 12", "AddItem 13", "AddItem 70000",
        "RecruitAchievement 3", "Path \"people/beryl\""}},
      {"Corwin", 3, {"UnlockTrader", "TraderMoney 9000", "AddTradeItem 12", "Attachment 4", "Level many"}},
      {"Ash", -2, {"Cap 1 Head 2 Glasses 3 Torso 4 Vest 5 Legs 6 Feet 7", "Dislikes 2 \"x\"", "= 4"}},
  };
  std::vector<std::string> texts = {
      "",
      Kit::WriteCharactersFile(people),
      Kit::WriteCharacterEntry(people[0]) + Kit::WriteCharacterEntry(people[0]),
      "/* people */ Version 2\nCharacter \"NoParen\", 0) { Level 2 }\nCharacter(\"NoClose\", 0 { Level 3 }\n"
      "Character(NoQuote, 0) { Level 4 }\nCharacter(\"Open\", 0) { Level 8 { \n",
      "Character('A', 0) { Level 2 /* } */ Extra { Level 9 } } // end\nCharacter(\"B\", 0) { agility - 5 }",
  };
  std::vector<std::vector<uint8_t>> seeds;
  for (const std::string& text : texts) seeds.emplace_back(text.begin(), text.end());
  return seeds;
}
