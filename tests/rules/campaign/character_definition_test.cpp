/*
 * Feeds short character texts to the reader and checks the definitions, the number of entries read
 * and the line numbers of the reported issues. Most tests go through Read, which gathers all three
 * in one result; the catalogue tests reach the same data through a file source held in memory or
 * by passing the text to the catalogue. Together they fix the defaults, the keys, how the reader
 * recovers from bad input, and how fee and starting items make the hiring price.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_definition.h"
#include "tests/rules/campaign/catalogue_fixture.h"

namespace character_definition_test {

using namespace Logic::KS;

// Reads one text; the definitions and what the reader reported.
struct CReadResult {
  // Keyed by name, so it can hold fewer definitions than count says when a name occurs twice.
  CCharacterDefinitionMap definitions;
  std::vector<CCharacterFileIssue> issues;
  int32_t count = 0;
  // A missing name throws from at(), which fails the test instead of adding an empty entry. The
  // reference is valid as long as the result lives.
  const CCharacterDefinition& Get(const std::string& name) const { return *definitions.at(name); }
};

CReadResult Read(const std::string& text) {
  CReadResult result;
  result.count = ReadCharacterDefinitions(text, result.definitions, &result.issues);
  return result;
}

TEST(CharacterDefinitionFile, an_entry_without_keys_holds_the_defaults) {
  const CReadResult result = Read("Character(\"Plain\", 3) {}\n");
  // Stops the test here if the entry was not read, since Get would throw.
  ASSERT_EQ(result.count, 1);
  const CCharacterDefinition& d = result.Get("Plain");
  for (int32_t stat : d.stats) EXPECT_EQ(stat, 55);
  for (int32_t look : d.appearance) EXPECT_EQ(look, -1);
  EXPECT_EQ(d.name, "Plain");
  EXPECT_EQ(d.side, 3);
  EXPECT_EQ(d.level, 1);
  EXPECT_EQ(d.xpForKilling, 100);
  // -1 marks no achievement because 0 is a real value: the file counts from one, and the key test
  // below reads 3 as 2.
  EXPECT_EQ(d.recruitAchievement, -1);
  EXPECT_EQ(d.voiceType, -1);
  EXPECT_EQ(d.portrait, -1);
  EXPECT_EQ(d.textIndex, -1);
  EXPECT_EQ(d.rejectAnswer, -1);
  EXPECT_EQ(d.hiringFee, 0);
  EXPECT_EQ(d.hiringDeathRate, 0);
  EXPECT_EQ(d.hiringReputation, 0);
  EXPECT_EQ(d.facialAnimType, 0);
  EXPECT_EQ(d.eyeColor, 0);
  EXPECT_EQ(d.unlockTrader, 0);
  EXPECT_EQ(d.traderMoney, 0);
  EXPECT_EQ(d.npcType, 0);
  EXPECT_EQ(d.gender, 0);
  EXPECT_EQ(d.skinColor, 0);
  EXPECT_EQ(d.hiringPrice, 0);
  EXPECT_EQ(d.equipmentValue, 0);
  for (const std::string& person : d.relatedPersons) EXPECT_TRUE(person.empty());
  EXPECT_TRUE(d.traits.empty());
  EXPECT_TRUE(d.startingItems.empty());
  EXPECT_TRUE(d.attachments.empty());
  EXPECT_TRUE(d.traderGoods.empty());
  EXPECT_TRUE(result.issues.empty());
}

TEST(CharacterDefinitionFile, every_key_sets_its_field) {
  using Field = std::function<int32_t(const CCharacterDefinition&)>;
  // Each line is read in an entry of its own, so one key cannot hide a mistake in another. Some
  // values change on the way: AddItem keeps 16 bits, so 70000 becomes 70000 - 65536 = 4464, while
  // Attachment keeps 70000 whole. UnlockTrader takes no value and sets 1. The Path case shows that
  // an accepted key and its text are passed over and that a second key may follow on the same
  // line.
  const struct {
    const char* line;
    // Name checks return a bool, which converts to 0 or 1, so those cases expect 1.
    Field field;
    int32_t expected;
  } cases[] = {
      {"Agility 11", [](const auto& d) { return d.stats[0]; }, 11},
      {"Dexterity 12", [](const auto& d) { return d.stats[1]; }, 12},
      {"Strength 13", [](const auto& d) { return d.stats[2]; }, 13},
      {"Wisdom 14", [](const auto& d) { return d.stats[3]; }, 14},
      {"Perception 15", [](const auto& d) { return d.stats[4]; }, 15},
      {"Medical 16", [](const auto& d) { return d.stats[5]; }, 16},
      {"Explosives 17", [](const auto& d) { return d.stats[6]; }, 17},
      {"Marksmanship 18", [](const auto& d) { return d.stats[7]; }, 18},
      {"Sneak 19", [](const auto& d) { return d.stats[8]; }, 19},
      {"Mechanics 20", [](const auto& d) { return d.stats[9]; }, 20},
      {"Detect 21", [](const auto& d) { return d.stats[kDefinitionStatDetect]; }, 21},
      {"HiringFee 3000", [](const auto& d) { return d.hiringFee; }, 3000},
      {"HiringDeathRate 7", [](const auto& d) { return d.hiringDeathRate; }, 7},
      {"HiringReputation -2", [](const auto& d) { return d.hiringReputation; }, -2},
      {"VoiceType 4", [](const auto& d) { return d.voiceType; }, 4},
      {"EyeColor 2", [](const auto& d) { return d.eyeColor; }, 2},
      {"FacialAnimType 3", [](const auto& d) { return d.facialAnimType; }, 3},
      {"Portrait 31", [](const auto& d) { return d.portrait; }, 31},
      {"TextIndex 402", [](const auto& d) { return d.textIndex; }, 402},
      {"RejectAnswer 9", [](const auto& d) { return d.rejectAnswer; }, 9},
      {"Cap 1", [](const auto& d) { return d.appearance[0]; }, 1},
      {"Head 2", [](const auto& d) { return d.appearance[1]; }, 2},
      {"Glasses 3", [](const auto& d) { return d.appearance[2]; }, 3},
      {"Torso 4", [](const auto& d) { return d.appearance[3]; }, 4},
      {"Vest 5", [](const auto& d) { return d.appearance[4]; }, 5},
      {"Legs 6", [](const auto& d) { return d.appearance[5]; }, 6},
      {"Feet 7", [](const auto& d) { return d.appearance[6]; }, 7},
      {"XPForKilling 250", [](const auto& d) { return d.xpForKilling; }, 250},
      {"Level 4", [](const auto& d) { return d.level; }, 4},
      {"TraderMoney 9000", [](const auto& d) { return d.traderMoney; }, 9000},
      {"RecruitAchievement 3", [](const auto& d) { return d.recruitAchievement; }, 2},
      {"NPCType 5", [](const auto& d) { return d.npcType; }, 5},
      {"Gender 2", [](const auto& d) { return d.gender; }, 2},
      {"SkinColor 1", [](const auto& d) { return d.skinColor; }, 1},
      {"UnlockTrader", [](const auto& d) { return d.unlockTrader; }, 1},
      {"AddItem 70000", [](const auto& d) { return d.startingItems.at(0); }, 4464},
      {"AddTradeItem -1", [](const auto& d) { return d.traderGoods.at(0); }, -1},
      {"Attachment 70000", [](const auto& d) { return d.attachments.at(0); }, 70000},
      {"Trait sniperrifleadept", [](const auto& d) { return d.traits.at(0); }, 6},
      {"Trait Pathfinder", [](const auto& d) { return d.traits.at(0); }, 35},
      {"Path \"models/x.msh\" Level 3", [](const auto& d) { return d.level; }, 3},
      {"Hates 1 \"Corwin\"", [](const auto& d) { return d.relatedPersons[kRelatedHated1] == "Corwin"; }, 1},
      {"Dislikes 0 \"Ash\"", [](const auto& d) { return d.relatedPersons[kRelatedDisliked0] == "Ash"; }, 1},
      {"Likes 1 'Beryl'", [](const auto& d) { return d.relatedPersons[kRelatedLiked1] == "Beryl"; }, 1},
      {"agility - 5", [](const auto& d) { return d.stats[0]; }, -5},  // keys in any case; blanks after a sign
  };
  for (const auto& c : cases) {
    // The name is in single quotes here, which the reader accepts like double ones.
    const CReadResult result = Read(std::string("Character('X', 0)\n{\n  ") + c.line + "\n}\n");
    ASSERT_EQ(result.definitions.count("X"), 1u) << c.line;
    EXPECT_EQ(c.field(result.Get("X")), c.expected) << c.line;
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(result.issues.empty()) << c.line << ": " << result.issues.front().message;
  }
}

TEST(CharacterDefinitionFile, lists_grow_in_file_order_and_traits_stop_at_three) {
  const CReadResult result = Read(
      "Character(\"Beryl\", 0)\n"
      "{\n"
      "  Agility 70\n"
      "  Trait SniperRifleAdept\n"
      "  Trait Unheard\n"
      "  Trait Loner\n"
      "  Trait Scout\n"
      "  AddItem 12\n"
      "  AddItem 3\n"
      "  AddTradeItem 8\n"
      "  AddTradeItem 9\n"
      "  Agility 72 // a later value\n"
      "}\n");
  const CCharacterDefinition& d = result.Get("Beryl");
  // Scout is the fourth trait and is dropped, because the unknown word already used the second of
  // three places.
  EXPECT_EQ(d.traits, (std::vector<int32_t>{6, -1, 16}));  // an unknown word takes a place
  EXPECT_EQ(d.startingItems, (std::vector<int16_t>{12, 3}));
  EXPECT_EQ(d.traderGoods, (std::vector<int16_t>{8, 9}));
  EXPECT_EQ(d.stats[0], 72);  // a later value replaces an earlier one
  ASSERT_EQ(result.issues.size(), 1u);
  EXPECT_EQ(result.issues[0].line, 5);
}

TEST(CharacterDefinitionFile, bad_values_leave_fields_unchanged_and_are_reported) {
  const CReadResult result = Read(
      "Character(\"Ash\", 1) {\n"
      "  Likes 2 \"Nobody\"\n"
      "  Hates 0\n"
      "  Level many\n"
      "  Strength\n"
      "  Dexterity 60\n"
      "  Colour 5\n"
      "  = 4\n"
      "}\n");
  const CCharacterDefinition& d = result.Get("Ash");
  // Likes 2 names a slot that is not accepted, and Hates 0 has no name after it, so neither stores
  // anything.
  for (const std::string& person : d.relatedPersons) EXPECT_TRUE(person.empty());
  EXPECT_EQ(d.level, 1);
  // Strength is followed by the word Dexterity instead of a number, so it keeps the default of 55.
  EXPECT_EQ(d.stats[2], 55);
  EXPECT_EQ(d.stats[1], 60);  // the key after a missing value is still read
  std::vector<int32_t> lines;
  for (const CCharacterFileIssue& issue : result.issues) lines.push_back(issue.line);
  // Likes, Hates, Level and its stray word, Strength, Colour, '='.
  EXPECT_EQ(lines, (std::vector<int32_t>{2, 3, 4, 4, 5, 7, 8}));
}

TEST(CharacterDefinitionFile, malformed_entries_are_skipped_and_the_rest_is_read) {
  const CReadResult result = Read(
      "/* people */ Version 2\n"
      "Character \"NoParen\", 0) { Level 2 }\n"
      "Character(\"NoClose\", 0 { Level 3 }\n"
      "Character(NoQuote, 0) { Level 4 }\n"
      "Character(\"NoBody\", 0) Level 5\n"
      "Character(\"Good\", -2) { Level 6 }\n"
      "Character(\"Good\", 4) { Level 7 }\n"
      "Character(\"Open\", 0) { Level 8 \n");
  // Both entries named Good are counted, though the map keeps one. Open reaches the end of the
  // text without its closing brace and is neither counted nor stored.
  EXPECT_EQ(result.count, 2);
  ASSERT_EQ(result.definitions.size(), 1u);
  const CCharacterDefinition& good = result.Get("Good");  // the later entry of a name wins
  EXPECT_EQ(good.level, 7);
  EXPECT_EQ(good.side, 4);
  std::vector<int32_t> lines;
  for (const CCharacterFileIssue& issue : result.issues) lines.push_back(issue.line);
  EXPECT_EQ(lines, (std::vector<int32_t>{1, 2, 3, 4, 5, 8}));
}

// The brace in the comment and the inner pair must not end the first body early; the check is that
// the second entry is still found and read.
TEST(CharacterDefinitionFile, nested_braces_and_comments_stay_inside_the_body) {
  const CReadResult result = Read(
      "Character(\"A\", 0) { Level 2 /* } */ Extra { Level 9 } }\n"
      "Character(\"B\", 0) { Level 3 }\n");
  ASSERT_EQ(result.count, 2);
  EXPECT_EQ(result.Get("B").level, 3);
}

// Stands in for the disk. Paths are compared exactly, backslashes and case included, and the text
// is left untouched when a path is not found.
class CMemoryFiles : public CCatalogueFileSource {
 public:
  bool ReadWholeFile(const std::string& path, std::string& text) const override {
    const auto found = files.find(path);
    if (found == files.end()) return false;
    text = found->second;
    return true;
  }
  std::map<std::string, std::string> files;
};

TEST(CharacterDefinitionFile, the_catalogue_reads_it_from_the_configs_folder) {
  CMemoryFiles files;
  files.files["data\\configs\\characters.txt"] = "Character(\"Corwin\", 0) { HiringFee 10 }";
  // The folder is joined directly with "configs\\characters.txt", so it has to end in a backslash.
  // The file is put in the map first so that the catalogue can find it.
  const CCatalogue catalogue("data\\", files);
  ASSERT_NE(catalogue.FindByName("Corwin"), nullptr);
  EXPECT_EQ(catalogue.FindByName("corwin"), nullptr);  // names are exact
  EXPECT_TRUE(catalogue.FindByName("Corwin")->IsHireable());

  // A file that cannot be read leaves an empty but usable catalogue with one issue.
  const CCatalogue missing("elsewhere\\", files);
  EXPECT_TRUE(missing.GetCharacterDefinitions().empty());
  EXPECT_EQ(missing.GetCharacterFileIssues().size(), 1u);
}

// Both conditions are needed: Free has the right side but the default fee of 0, and Enemy has a
// fee but side 3.
TEST(CharacterDefinitionFile, only_side_zero_with_a_fee_is_hireable) {
  const CReadResult result = Read(
      "Character(\"Merc\", 0) { HiringFee 1 }\n"
      "Character(\"Free\", 0) { }\n"
      "Character(\"Enemy\", 3) { HiringFee 500 }\n");
  EXPECT_TRUE(result.Get("Merc").IsHireable());
  EXPECT_FALSE(result.Get("Free").IsHireable());
  EXPECT_FALSE(result.Get("Enemy").IsHireable());
}

TEST(CharacterDefinitionFile, hiring_price_adds_the_value_of_the_starting_items_to_the_fee) {
  CCatalogue catalogue;
  CItemWeaponData weapon;
  weapon.bestRange = 4.0f;
  weapon.quality = 100;
  weapon.damage = 30;
  weapon.burst = 3;
  weapon.clipSize = 30;
  auto rifle = std::make_unique<CItemRecord>();
  rifle->InitWeapon(weapon, 12, 1);  // 755 at full condition
  CatalogueFixture::Register(catalogue, std::move(rifle));
  CatalogueFixture::Register(catalogue, CatalogueFixture::Ammunition(13, 50, 10));   // a full box: 10 of 50 units
  CatalogueFixture::Register(catalogue, CatalogueFixture::Ammunition(14, 250, 10));  // one box worth 50
  // Item 99 is not registered and adds nothing. For Beryl the rifle's 755 and the 50 for item 14
  // make 805, and the fee of 3000 brings the price to 3805.
  catalogue.ReadCharacters(
      "Character(\"Beryl\", 0) { HiringFee 3000 AddItem 12 AddItem 14 AddItem 99 }\n"
      "Character(\"Corwin\", 0) { HiringFee 5 }\n");
  // Runs after the items are registered and the characters are read, because the sums need both.
  catalogue.ComputeEquipmentValues();
  const CCharacterDefinition* beryl = catalogue.FindByName("Beryl");
  ASSERT_NE(beryl, nullptr);
  EXPECT_EQ(beryl->equipmentValue, 805);
  EXPECT_EQ(beryl->hiringPrice, 3805);
  // Without starting items the price is the fee alone.
  EXPECT_EQ(catalogue.FindByName("Corwin")->hiringPrice, 5);
}

}  // namespace character_definition_test
