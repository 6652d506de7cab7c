/*
 * Checks how AI templates are read from text and found by name. The first test builds entries with
 * the writer tool, puts the result in an in-memory map of files and lets the table load it, so
 * writer and reader have to agree on the format. The other tests pass literal text straight to
 * ReadText and compare the list that results. No test reads from disk.
 */
#include "rules/ai/ai_template.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "rules/campaign/catalogue.h"
#include "tools/ai_templates/ai_templates_writer.h"

namespace Logic::KS {
namespace {

// Looks paths up by exact text. A path that is absent counts as a failed read and leaves the
// caller's string as it was.
class MapFiles : public CCatalogueFileSource {
 public:
  bool ReadWholeFile(const std::string& path, std::string& text) const override {
    const auto found = files.find(path);
    if (found == files.end()) return false;
    text = found->second;
    return true;
  }
  std::map<std::string, std::string> files;
};

TEST(AITemplateTable, reads_the_file_below_the_data_folder_and_defaults_the_values_left_out) {
  Kit::AITemplateEntry only;
  only.name = "Sniper";
  only.attack = 70;
  Kit::AITemplateEntry full;
  full.name = "Brute";
  full.attack = -5;
  full.berserk = 90;
  full.grenade = 3;
  full.callHelp = 0;
  full.coverOverTime = 2.5f;
  full.extraLines = {"Path \"ai\\brute\"", "Unknown 12"};
  MapFiles files;
  // The key must match the path the table builds: the folder it is given, ending in its own
  // backslash, followed by the fixed rest.
  files.files["data\\configs\\templatesAIdescription.txt"] = Kit::WriteAITemplates({only, full});

  const AITemplateTable table("data\\", files);
  ASSERT_EQ(table.GetTemplates().size(), 2u);
  const AITemplate& sniper = table.GetTemplates()[0];
  EXPECT_EQ(sniper.Name, "Sniper");
  EXPECT_EQ(sniper.Attack(), 70);
  EXPECT_EQ(sniper.Berserk(), 10);
  EXPECT_EQ(sniper.Grenade(), 10);
  EXPECT_EQ(sniper.CallHelp(), 10);
  EXPECT_FLOAT_EQ(sniper.CoverOverTime, 1.0f);
  const AITemplate& brute = table.GetTemplates()[1];
  EXPECT_EQ(brute.Attack(), -5);
  EXPECT_EQ(brute.Berserk(), 90);
  EXPECT_EQ(brute.Grenade(), 3);
  // A written 0 must stay 0 and not turn into the default of 10.
  EXPECT_EQ(brute.CallHelp(), 0);
  EXPECT_FLOAT_EQ(brute.CoverOverTime, 2.5f);

  EXPECT_TRUE(AITemplateTable("elsewhere\\", files).GetTemplates().empty());
}

TEST(AITemplateTable, repeated_names_keep_both_and_lookup_is_exact_and_first) {
  AITemplateTable table;
  table.ReadText("TEMPLATE('Guard') { attack 20 }\ntemplate(\"Guard\") { ATTACK 30 }\n");
  ASSERT_EQ(table.GetTemplates().size(), 2u);
  ASSERT_NE(table.FindTemplate("Guard"), nullptr);
  EXPECT_EQ(table.FindTemplate("Guard")->Attack(), 20);
  EXPECT_EQ(table.FindTemplate("guard"), nullptr);
  EXPECT_EQ(table.FindTemplate("Guar"), nullptr);
}

TEST(AITemplateTable, broken_entries_and_values_are_passed_over) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
    int32_t lastAttack;
  };
  const Case cases[] = {
      {"", {}, 0},
      {"// nothing\n/* at all */", {}, 0},
      {"Other line\nTemplate(\"A\") { Attack 7 }", {"A"}, 7},
      {"Template \"NoParen\") { Attack 1 }\nTemplate(\"B\") { Attack 2 }", {"B"}, 2},
      {"Template(\"NoClose\" { Attack 1 }\nTemplate(\"C\") { Attack 3 }", {"C"}, 3},
      {"Template(\"NoBlock\")\nTemplate(\"D\") { Attack 4 }", {"D"}, 4},
      {"Template(\"E\") { Attack x }", {"E"}, 50},
      {"Template(\"F\") { Attack - }", {"F"}, 50},
      {"Template(\"G\") { Attack +12 Berserk 1 }", {"G"}, 12},
      {"Template(\"H\") { Attack 5 /* } */ Extra { Attack 9 } }\nTemplate(\"I\") { }", {"H", "I"}, 50},
      {"Template(\"J\") { Attack 6", {"J"}, 6},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.text);
    AITemplateTable table;
    table.ReadText(entry.text);
    std::vector<std::string> names;
    for (const AITemplate& read : table.GetTemplates()) names.push_back(read.Name);
    EXPECT_EQ(names, entry.names);
    if (!table.GetTemplates().empty()) {
      EXPECT_EQ(table.GetTemplates().back().Attack(), entry.lastAttack);
    }
  }
}

}  // namespace
}  // namespace Logic::KS
