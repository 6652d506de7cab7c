/*
 * Builds the starting inputs for the AI template text reader: an empty text, one put out by the
 * template writer, and hand-written ones with broken heads, nested braces and braces inside
 * comments. Each text becomes one seed, byte for byte.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "tools/ai_templates/ai_templates_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<Kit::AITemplateEntry> entries(3);
  entries[0].name = "Sniper";
  entries[0].attack = 70;
  entries[0].coverOverTime = 2.5f;
  entries[1].name = "Brute";
  entries[1].berserk = 90;
  entries[1].grenade = -4;
  entries[1].callHelp = 0;
  entries[1].extraLines = {"Path \"ai/brute\"", "Unknown 5", "// note"};
  // Repeats the name of entry 0, so a lookup by name has two candidates to choose from.
  entries[2].name = "Sniper";
  std::vector<std::string> texts = {
      "",
      Kit::WriteAITemplates(entries),
      "/* head */ Version 3\nTemplate \"NoParen\") { Attack 1 }\nTemplate(\"NoClose\" { Attack 2 }\n"
      "template('low') { attack 3 berserk x callhelp +7 }\nTemplate(\"Open\") { Attack 8 { \n",
      "Template('A') { Attack 2 /* } */ Extra { Grenade 9 } } // end\nTemplate(\"B\") { CoverOverTime 1e3 }",
  };
  std::vector<std::vector<uint8_t>> seeds;
  for (const std::string& text : texts) seeds.emplace_back(text.begin(), text.end());
  return seeds;
}
