/*
 * Checks how equipment texts turn into typed descriptions and how the same entries appear as
 * records in an item catalogue. Each text is stored under a name in an in-memory file set. A
 * registry or table then reads it by that name, is handed the catalogue to fill, and answers
 * lookups by id. The text must be in place before the reader is built or told to load. Most tests
 * use short invented texts for values, defaults and damaged input, while the last one runs the
 * demo's own files from disk through the full loader.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "engine/visual/template_manager.h"
#include "presentation/equipment_table.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/item_record.h"
#include "tools/template_pack/template_pack_writer.h"
#include "tools/world_texts/world_demo_files.h"

namespace {

using namespace Game::KS;
using Logic::KS::CCatalogue;
using Logic::KS::CItemRecord;

using CTexts = WorldMapFixture::CFiles;

// The weapons file alone, read into a fresh catalogue.
struct CWeapons {
  // Without templates the registry has nothing to resolve model or effect ids against, so
  // descriptions keep the bare ids.
  explicit CWeapons(const std::string& text, const Visual::CTemplateManager* templates = nullptr) {
    // The text goes in before the registry is made, because the registry reads "w" while it is
    // constructed. That is also why the registry is a pointer filled in here and not a plain
    // member.
    texts.files["w"] = text;
    registry = std::make_unique<CEquipmentRegistry>("w", texts, templates, &catalogue);
  }
  // The order of these members matters: the registry comes last and so is destroyed first, while
  // the texts and the catalogue it was given still exist.
  CTexts texts;
  CCatalogue catalogue;
  std::unique_ptr<CEquipmentRegistry> registry;
};

// One entry carries both weapon keywords and the fields shared by all equipment. The weapon values
// are read back from the description and the shared ones from the catalogue record, which shows
// that a single parse feeds both.
TEST(EquipmentBody, keywords_values_and_shared_fields_reach_the_record) {
  CWeapons file(R"(Weapon(7, HandGun)
{
    Damage 25 BestRange 6.5
    StanceFactor 2 0.5   // 0.3 x 0.5
    StanceFactor 1 0.5
    StanceFactor 1 2.0   /* twice: 0.9 x 0.5 x 2 */
    StanceFactor 4 9.0
    GunType Laser
    Ammunition 9_mm
    Picture 0 2 1 3
    Icon 4 10 20
    Weight 900 Price 450 Deliverable
    ResourceId 33 DisableAttachments
})");
  const CWeaponDescription* pistol = file.registry->FindWeapon(7);
  ASSERT_NE(pistol, nullptr);
  const Logic::KS::CItemWeaponData& data = pistol->GetData();
  EXPECT_EQ(data.weaponClass, 2);
  EXPECT_EQ(data.damage, 25);
  EXPECT_FLOAT_EQ(data.bestRange, 6.5f);
  // Factors start from defaults and each StanceFactor multiplies the one it names. Index 0 is
  // never named and stays 1.0, index 1 gives 0.9 x 0.5 x 2.0 = 0.9, and index 2 gives 0.3 x 0.5 =
  // 0.15. Index 4 changes none of the four, so the last keeps 0.8.
  EXPECT_FLOAT_EQ(data.stanceFactor[0], 1.0f);
  EXPECT_FLOAT_EQ(data.stanceFactor[1], 0.9f);
  EXPECT_FLOAT_EQ(data.stanceFactor[2], 0.15f);
  EXPECT_FLOAT_EQ(data.stanceFactor[3], 0.8f);
  // Laser is not a known gun type, which gives -1 and does not reject the entry.
  EXPECT_EQ(data.gunType, -1);
  EXPECT_EQ(data.calibre, 13);
  // The text gives no rate, so 600 is the default.
  EXPECT_EQ(data.rpm, 600);
  EXPECT_EQ(data.disableAttachments, 1);
  EXPECT_EQ(pistol->GetModelId(), 33);
  EXPECT_EQ(pistol->GetModelTemplate(), nullptr);

  const CItemRecord* record = file.catalogue.GetItem(7);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetType(), Logic::KS::kItemTypeWeapon);
  EXPECT_EQ(record->GetItemIndex(), 7);
  EXPECT_EQ(record->GetResourceId(), 33);
  EXPECT_EQ(record->GetWeight(), 900);
  EXPECT_EQ(record->GetPrice(), 450);
  EXPECT_EQ(record->GetFlags() & Logic::KS::kItemFlagDeliverable, Logic::KS::kItemFlagDeliverable);
  // Pictures sit on 96-pixel cells; an icon short of numbers reads 0.
  EXPECT_EQ(record->GetPicture().rect[0], 192);
  // The picture's numbers 0 2 1 3 are index, column, row and width in cells. The left edge is 2 x
  // 96 = 192, the top 1 x 96 = 96, the right (2 + 3) x 96 = 480, and the bottom (1 + 1) x 96 =
  // 192, one cell high.
  EXPECT_EQ(record->GetPicture().rect[1], 96);
  EXPECT_EQ(record->GetPicture().rect[2], 480);
  EXPECT_EQ(record->GetPicture().rect[3], 192);
  EXPECT_EQ(record->GetIcon().index, 4);
  // With the missing width and height read as 0, the right and bottom edges fall on the start
  // point: 10 + 0 and 20 + 0.
  EXPECT_EQ(record->GetIcon().rect[2], 10);
  EXPECT_EQ(record->GetIcon().rect[3], 20);
}

// Five tables fill one catalogue, so the ids in these texts must differ from file to file. Fields
// the texts leave out show the defaults of each kind.
TEST(EquipmentBody, each_file_builds_its_kind_with_its_defaults) {
  CTexts texts;
  texts.files["c"] = "Clothing(40, Vest, 12) { Armor 20 Property }\nClothing(41, Cap 77) { }";
  texts.files["i"] = "Item(20, Grenade 2003) { SubType 3 Range 40.0 }\nItem(21, Spoon 5) { }";
  texts.files["a"] = "Ammunition(10) { Ammunition 5_56mm Damage Physical }";
  texts.files["n"] = "Consumable(50, Drink) { StackSize 5 }";
  texts.files["l"] = "Collectible(809) { ConvertToMoney StackSize 1000 }";
  CCatalogue catalogue;
  CEquipmentTable clothings, items, ammunition, consumables, collectibles;
  ASSERT_TRUE(clothings.LoadClothings("c", texts, &catalogue));
  ASSERT_TRUE(items.LoadItems("i", texts, &catalogue));
  ASSERT_TRUE(ammunition.LoadAmmunition("a", texts, &catalogue));
  ASSERT_TRUE(consumables.LoadConsumables("n", texts, &catalogue));
  ASSERT_TRUE(collectibles.LoadCollectibles("l", texts, &catalogue));
  EXPECT_FALSE(collectibles.LoadCollectibles("missing", texts, &catalogue));

  // A comma between the kind word and the model id reads the model as 0.
  const auto* vest = dynamic_cast<const CClothingDescription*>(clothings.Find(40));
  ASSERT_NE(vest, nullptr);
  EXPECT_EQ(vest->GetData().clothingKind, 4);
  EXPECT_EQ(vest->GetData().armor, 20);
  // Property with no word after it ends as -1. The cap below never mentions the keyword and keeps
  // the default 2, so an empty keyword differs from an absent one.
  EXPECT_EQ(vest->GetData().property, -1);
  EXPECT_EQ(catalogue.GetItem(40)->GetResourceId(), 0);
  const auto* cap = dynamic_cast<const CClothingDescription*>(clothings.Find(41));
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(cap->GetData().property, 2);
  EXPECT_EQ(catalogue.GetItem(41)->GetResourceId(), 77);

  const auto* grenade = dynamic_cast<const CItemDescription*>(items.Find(20));
  ASSERT_NE(grenade, nullptr);
  EXPECT_EQ(grenade->GetData().itemKind, 1);
  EXPECT_EQ(grenade->GetData().subType, 3);
  EXPECT_EQ(grenade->GetData().charges, 1);
  EXPECT_EQ(grenade->GetData().requirement, -50);
  EXPECT_FLOAT_EQ(grenade->GetData().range, 40.0f);
  EXPECT_EQ(catalogue.GetItem(20)->GetType(), Logic::KS::kItemTypeItem);
  EXPECT_EQ(catalogue.GetItem(20)->GetResourceId(), 2003);
  // An unknown kind word such as Spoon still makes an item, with kind -1. It therefore counts
  // towards the two items expected at the end of the test.
  EXPECT_EQ(dynamic_cast<const CItemDescription*>(items.Find(21))->GetData().itemKind, -1);

  const auto* rounds = dynamic_cast<const CAmmunitionDescription*>(ammunition.Find(10));
  ASSERT_NE(rounds, nullptr);
  EXPECT_EQ(rounds->GetData().calibre, 9);
  EXPECT_EQ(rounds->GetData().projectiles, 1u);
  EXPECT_EQ(rounds->GetData().boxSize, 10);
  EXPECT_FLOAT_EQ(rounds->GetData().armorFactor, 1.0f);
  // An entry head without a model id gives -1, unlike the comma case above, which gives 0.
  EXPECT_EQ(catalogue.GetItem(10)->GetResourceId(), -1);
  EXPECT_EQ(catalogue.GetItem(50)->GetType(), Logic::KS::kItemTypeConsumable);
  EXPECT_EQ(dynamic_cast<const CConsumableDescription*>(consumables.Find(50))->GetData().consumableKind, 1);
  const auto* money = dynamic_cast<const CCollectibleDescription*>(collectibles.Find(809));
  ASSERT_NE(money, nullptr);
  EXPECT_EQ(money->GetData().convertToMoney, 1);
  EXPECT_EQ(catalogue.GetItem(809)->GetStackSize(), 1000);
  EXPECT_EQ(catalogue.GetItemCount(Logic::KS::kItemTypeItem), 2);
}

// What the top level of a file passes over, and what it does with entries
// it cannot use.
TEST(EquipmentFile, passes_over_comments_strangers_and_broken_entries) {
  CWeapons file(
      "// the armoury\n"
      "Shield(1, Rifle) { Damage 99 }\n"
      "Weapon(2 Rifle) { Damage 20 }\n"
      "Weapon 3 { Damage 30 }\n"
      "Attachment(4, Rifle) { Silencing 80 Accuracy 10 }\n"
      "Weapon(40000, Rifle) { }\n"
      "Weapon(5, Knife)\n"
      "{ Damage 50 . - ; Damage 51 { nested } }\n"
      "Weapon(2, Rifle) { Damage 22 }\n"
      "Weapon(6, Rifle) { Damage 60 }\n"
      "* the rest is not read\n"
      "Weapon(7, Rifle) { }\n");
  CEquipmentRegistry& registry = *file.registry;
  EXPECT_EQ(registry.FindWeapon(1), nullptr);
  ASSERT_NE(registry.FindWeapon(2), nullptr);
  // The first entry of an id stays, in the table as in the catalogue.
  EXPECT_EQ(registry.FindWeapon(2)->GetData().damage, 20);
  // The catalogue is checked apart from the table because each keeps its own entry for the id. If
  // the later duplicate won in only one of them, the two would disagree about the damage.
  EXPECT_EQ(file.catalogue.GetItem(2)->GetWeaponData()->damage, 20);
  EXPECT_EQ(registry.FindWeapon(3), nullptr);
  ASSERT_NE(registry.FindAttachment(4), nullptr);
  EXPECT_EQ(registry.FindAttachment(4)->GetData().silencing, 80);
  EXPECT_EQ(file.catalogue.GetItem(4)->GetResourceId(), -1);
  // The id 40000 is refused, and the entry reaches neither the catalogue nor the count below.
  EXPECT_EQ(file.catalogue.GetItem(40000), nullptr);
  ASSERT_NE(registry.FindWeapon(5), nullptr);
  // Stray signs and the nested braces are passed over inside the body, and a repeated Damage
  // replaces the earlier 50, unlike StanceFactor, which multiplies.
  EXPECT_EQ(registry.FindWeapon(5)->GetData().damage, 51);
  EXPECT_NE(registry.FindWeapon(6), nullptr);
  EXPECT_EQ(registry.FindWeapon(7), nullptr);
  EXPECT_EQ(file.catalogue.GetItems().size(), 4u);

  std::vector<int32_t> lines;
  for (const CEquipmentFileIssue& issue : registry.GetIssues()) lines.push_back(issue.line);
  // Line 4 twice: no '(' after its keyword, then "3" is no entry keyword.
  EXPECT_EQ(lines, (std::vector<int32_t>{2, 4, 4, 6, 9, 11}));
}

// Bodies that never close, numbers that are not there, text cut by a zero
// byte: each is read to an end with what it holds.
TEST(EquipmentFile, reads_damaged_texts_to_an_end) {
  // A body cut off before its closing brace makes no weapon, whereas a keyword lacking its numbers
  // still does, as long as the brace is there.
  const struct {
    std::string text;
    size_t weapons;
  } cases[] = {
      {"Weapon(1, Rifle) { Damage 10", 0},
      {"Weapon(1, Rifle) { Damage }", 1},
      {"Weapon(1, Rifle) { StanceFactor }", 1},
      {std::string("Weapon(1, Rifle) { }\0Weapon(2, Rifle) { }", 40), 1},
      {"Weapon(", 0},
      {"Weapon(1, Rifle) {} Weapon(-5, Rifle) {}", 1},
      {"Weapon(1, Rifle) { AnchorPoint 1 2 }", 1},
      {"Weapon(1, Rifle) { /* never closed }", 1},
      {"Weapon(1, Rifle) { Icon - - - - - }", 1},
  };
  for (const auto& c : cases) {
    CWeapons file(c.text);
    EXPECT_EQ(file.registry->GetWeapons().size(), c.weapons) << c.text;
    // The same count is expected here as in the registry, so an entry must land in both places or
    // in neither.
    EXPECT_EQ(file.catalogue.GetItems().size(), c.weapons) << c.text;
  }
}

TEST(EquipmentFile, weapons_find_their_model_and_shot_effect_templates) {
  using namespace Kit::TemplatePack;
  Template model;
  model.id = 500;
  model.name = "rifle";
  Template flash;
  flash.id = 600;
  flash.name = "flash";
  // The group kind decides which lookup finds a template: kind 0 holds the model for
  // FindResourceTemplate, kind 2 the flash for FindEffectTemplate.
  const std::vector<uint8_t> pack = WritePack({{0, {model}}, {2, {flash}}});
  CBaseMemoryStreamIn stream(pack.data(), static_cast<uint32_t>(pack.size()), false, false);
  CBaseProgress progress;
  Visual::CTemplateManager templates(true);
  ASSERT_TRUE(templates.ReadPack(stream, progress)) << templates.GetError();

  CWeapons file(
      "Weapon(1, Rifle) { ResourceId 500 ShotEffectId 600 AnchorPoint 1 2.5 -3 }\n"
      "Attachment(2, Rifle) { ResourceId 501 ShotEffectId 600 }",
      &templates);
  const CWeaponDescription* rifle = file.registry->FindWeapon(1);
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(rifle->GetModelTemplate(), templates.FindResourceTemplate(500));
  // Two failed lookups would also compare equal, so this line is what proves the model was really
  // found.
  EXPECT_NE(rifle->GetModelTemplate(), nullptr);
  EXPECT_EQ(rifle->GetShotEffectTemplate(), templates.FindEffectTemplate(600));
  EXPECT_FLOAT_EQ(rifle->GetAnchorPoint().y, 2.5f);
  EXPECT_FLOAT_EQ(rifle->GetAnchorPoint().z, -3.0f);
  const CWeaponAttachmentDescription* silencer = file.registry->FindAttachment(2);
  ASSERT_NE(silencer, nullptr);
  // The pack has no template 501. The attachment keeps the id it was given but gets no model
  // template, while its effect 600 resolves on its own.
  EXPECT_EQ(silencer->GetModelTemplate(), nullptr);
  EXPECT_EQ(silencer->GetModelId(), 501);
  EXPECT_NE(silencer->GetShotEffectTemplate(), nullptr);
}

// Reads in binary mode so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string and no error here.
std::string ReadDemoFile(const std::string& name) {
  std::ifstream in(std::string(KST_DEMO_DIR) + "/packages/configs/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The demo's six files as the campaign reads them: nothing passed over,
// and the items the fights use as the rules need them.
TEST(EquipmentFile, the_demo_equipment_fills_the_catalogue) {
  CTexts texts;
  for (const char* name : CEquipment::kFileNames) {
    const std::string file = std::string(name).substr(std::string("configs/").size());
    // The key must equal the root and the listed name joined as they stand, mixed separators
    // included. For example, "configs/items.txt" is read from disk as "items.txt" and stored as
    // "data\configs/items.txt".
    texts.files[std::string("data\\") + name] = ReadDemoFile(file);
  }
  CCatalogue catalogue;
  CEquipment equipment;
  std::string error;
  ASSERT_TRUE(equipment.Load("data\\", texts, nullptr, catalogue, error)) << error;
  // Comparing with an empty list, and not just testing for emptiness, makes a failure print the
  // issues themselves.
  EXPECT_EQ(equipment.DescribeIssues(), std::vector<std::string>());
  EXPECT_EQ(equipment.GetWeapons()->GetWeapons().size(), 6u);
  // Item kind 1 is what the word Grenade gives, and the second number is the SubType, so each of
  // the subtypes 1 to 4 needs an item.
  for (int32_t kind = 1; kind <= 4; ++kind) {
    const CItemRecord* grenade = catalogue.FindItemOfKind(1, kind);
    ASSERT_NE(grenade, nullptr) << kind;
  }
  ASSERT_NE(catalogue.FindItemOfKind(2, 0), nullptr);
  ASSERT_NE(catalogue.FindItemOfKind(0, 1), nullptr);
  for (int32_t id : {1, 2, 3}) {
    const Logic::KS::CItemWeaponData* weapon = catalogue.GetItem(id)->GetWeaponData();
    ASSERT_NE(weapon, nullptr);
    for (float factor : weapon->stanceFactor) EXPECT_GT(factor, 0.1f) << id;
    // Links two files: the calibre named by a weapon must have a matching entry in the ammunition.
    EXPECT_NE(catalogue.FindAmmunitionFor(weapon->calibre), nullptr) << id;
  }
  EXPECT_EQ(catalogue.GetItem(4)->GetWeaponData()->weaponClass, 3);
  EXPECT_NE(catalogue.GetItem(809), nullptr);

  // A fresh loader and catalogue keep the entries of the first load from hiding the absent file.
  // The load must fail as a whole and name that file in its message.
  CEquipment missing;
  texts.files.erase("data\\configs/items.txt");
  CCatalogue other;
  EXPECT_FALSE(missing.Load("data\\", texts, nullptr, other, error));
  EXPECT_NE(error.find("configs/items.txt"), std::string::npos);
}

}  // namespace
