/*
 * Checks the catalogue's two searches, by ammunition calibre and by item kind with sub-type. Each
 * test registers matching items with the higher index first, so registration order cannot give the
 * right answer, and adds records of other types carrying the same numbers to show that the item
 * type is checked too.
 */
#include <gtest/gtest.h>

#include <memory>

#include "rules/campaign/catalogue.h"
#include "tests/rules/campaign/catalogue_fixture.h"

namespace catalogue_search_test {

using namespace Logic::KS;
namespace Fixture = CatalogueFixture;

TEST(CatalogueSearch, ammunition_of_a_calibre_is_the_one_with_the_lowest_index) {
  CCatalogue catalogue;
  Fixture::Register(catalogue, Fixture::Ammunition(40, 10, 10, 11));
  Fixture::Register(catalogue, Fixture::Ammunition(8, 10, 10, 11));
  Fixture::Register(catalogue, Fixture::Ammunition(3, 10, 10, 13));
  CItemWeaponData weapon;
  weapon.weaponClass = 11;  // a weapon's first value is no calibre
  // Index 1 is below both rounds of calibre 11, so the rifle would win if the search took its
  // class for a calibre.
  auto rifle = std::make_unique<CItemRecord>();
  rifle->InitWeapon(weapon, 1, 1);
  Fixture::Register(catalogue, std::move(rifle));

  EXPECT_EQ(catalogue.FindAmmunitionFor(11), catalogue.GetItem(8));
  EXPECT_EQ(catalogue.FindAmmunitionFor(13), catalogue.GetItem(3));
  EXPECT_EQ(catalogue.FindAmmunitionFor(14), nullptr);
}

TEST(CatalogueSearch, item_of_a_kind_is_found_only_among_items_with_uses) {
  CCatalogue catalogue;
  // A weapon and an attachment whose first two values read 1 and 2.
  CItemWeaponData weapon;
  weapon.weaponClass = 1;
  weapon.gunType = 2;
  auto rifle = std::make_unique<CItemRecord>();
  rifle->InitWeapon(weapon, 1, 1);
  Fixture::Register(catalogue, std::move(rifle));
  CItemAttachmentData attachment;
  attachment.weaponClass = 1;
  attachment.accuracy = 2;
  auto scope = std::make_unique<CItemRecord>();
  scope->InitAttachment(attachment, 2, 1);
  Fixture::Register(catalogue, std::move(scope));
  // Items 7 and 5 share kind 1 and sub-type 2; 5 wins though it is registered last.
  Fixture::Register(catalogue, Fixture::ItemWithUses(9, 10, 1, 1, 3));
  Fixture::Register(catalogue, Fixture::ItemWithUses(7, 10, 1, 1, 2));
  Fixture::Register(catalogue, Fixture::ItemWithUses(5, 10, 1, 1, 2));

  EXPECT_EQ(catalogue.FindItemOfKind(1, 2), catalogue.GetItem(5));
  EXPECT_EQ(catalogue.FindItemOfKind(1, 3), catalogue.GetItem(9));
  // Zeros are matched like other values and do not stand for any kind.
  EXPECT_EQ(catalogue.FindItemOfKind(0, 0), nullptr);
}

}  // namespace catalogue_search_test
