// The militia screen over the demo's templates and a campaign: arming a
// militia member by drag and drop, the change flags for the combat view, the
// armour shown as stored, and no item made or lost on the way.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "client/interface/desktop.h"
#include "client/interface/inventory_panel.h"
#include "client/interface/militia.h"
#include "rules/campaign/item_units.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "tests/client/interface/item_screens_fixture.h"

namespace militia_test {

using namespace item_screens_test;

// Serves as both the catalogue key and the index given to the record in SetUp, and the tests put
// the same number in inventory slots, so it must not collide with an item the fixture already
// registers.
constexpr int16_t kHeavyVest = 600;

// The text an element of the screen shows.
std::u16string Shown(const CPlayerMilitia& militia, uint32_t element) {
  // The cast gives null both for a missing element and for one of another window type. Either way
  // the text comes out empty, so a comparison with "0%" fails cleanly instead of crashing.
  const auto* window = dynamic_cast<const CUIWindowElement*>(militia.GetElements().GetWindow(element));
  return window != nullptr ? window->GetText() : u"";
}

// Holds one player and one villager with the militia screen between them. The tests fill the
// characters' inventories first, then open the screen, drag, and close it to see what was written
// back.
class MilitiaTest : public ItemScreensTest {
 protected:
  // The heavy vest is registered before the screens are built and before any test puts it in a
  // slot. Its armour of 35 is what the torso reading of "35%" comes from.
  void SetUp() override {
    ItemScreensTest::SetUp();
    Logic::KS::CItemClothingData vest;
    vest.clothingKind = 4;
    vest.armor = 35;
    auto record = std::make_unique<Logic::KS::CItemRecord>();
    record->InitClothing(vest, kHeavyVest, -1);
    ASSERT_TRUE(Logic().GetCatalogue().RegisterItem(kHeavyVest, std::move(record)));
    m_desktop = &MakeScreens();
    m_player = World()->FindCharacter("Brann Tolle");
    m_member = World()->CreateCharacter("Villager", -1);
    ASSERT_NE(m_player, nullptr);
    ASSERT_NE(m_member, nullptr);
    m_militia = dynamic_cast<CPlayerMilitia*>(m_desktop->GetOverlay(CDesktop::kMilitia));
    ASSERT_NE(m_militia, nullptr);
  }
  // A failed assertion here leaves only this helper, not the test that called it.
  void Open() {
    m_desktop->OpenMilitia(*m_player, *m_member, CMatVector3{});
    ASSERT_EQ(m_desktop->GetOpenOverlayKind(), CDesktop::kMilitia);
  }
  // Position n is the slot that the tests fill with SetSlot(10, n), so BagSlot(4) holds what was
  // stored at area 10, index 4.
  CPlayerInventoryDragDropContainer& BagSlot(int32_t position) const {
    return *m_militia->GetPanel().GetBagSlots()[static_cast<size_t>(position)].second;
  }
  // The militia place of the area.
  CPlayerInventoryDragDropContainer& Place(int32_t area) const {
    for (const auto& [slot, container] : m_militia->GetMilitiaSlots())
      if (slot->GetArea() == area) return *container;
    // A reference has to be returned even when the area is unknown, so the failure is recorded and
    // the first place stands in.
    ADD_FAILURE() << "no place for area " << area;
    return *m_militia->GetMilitiaSlots().front().second;
  }
  // Counts the characters' own inventories. While the screen is open the dragged items are in its
  // working inventories, which the last test counts separately.
  int32_t Pieces() const {
    return Logic::KS::CountItemUnits(Catalogue(), m_player->GetInventory()) +
           Logic::KS::CountItemUnits(Catalogue(), m_member->GetInventory());
  }

  CDesktop* m_desktop = nullptr;
  Logic::KS::CWorldCharacter* m_player = nullptr;
  Logic::KS::CWorldCharacter* m_member = nullptr;
  CPlayerMilitia* m_militia = nullptr;
};

}  // namespace militia_test

using militia_test::MilitiaTest;

TEST_F(MilitiaTest, the_change_flags_tell_a_new_weapon_from_new_armour) {
  m_member->GetInventory().SetSlot(0, 0, Slot(item_screens_test::kRifle, 1));
  m_player->GetInventory().SetSlot(10, 0, Slot(item_screens_test::kPistol, 1));
  m_player->GetInventory().SetSlot(10, 4, Slot(militia_test::kHeavyVest, 1));
  // Nothing changed: no flags, and the flags of an earlier closing are gone.
  Open();
  m_desktop->CloseOverlay();
  EXPECT_EQ(m_militia->GetChangeFlags(), 0u);
  EXPECT_EQ(m_militia->GetMilitiaName(), "Villager");
  // The pistol for the rifle: the weapon only.
  Open();
  ASSERT_TRUE(item_screens_test::Drag(BagSlot(0), Place(0)));
  EXPECT_EQ(m_militia->GetPanel().PeekBagSlot(0).itemIndex, item_screens_test::kRifle) << "the two swap";
  m_desktop->CloseOverlay();
  // Equality, not a bit test: the armour flag must be absent as well.
  EXPECT_EQ(m_militia->GetChangeFlags(), CPlayerMilitia::kWeaponChanged);
  EXPECT_EQ(m_member->GetInventory().GetSlot(0, 0).itemIndex, item_screens_test::kPistol);
  EXPECT_EQ(m_player->GetInventory().GetSlot(10, 0).itemIndex, item_screens_test::kRifle);
  // The vest: the armour only.
  Open();
  ASSERT_TRUE(item_screens_test::Drag(BagSlot(4), Place(5)));
  m_desktop->CloseOverlay();
  // The weapon flag of the previous closing must be gone, although the pistol is still in the
  // member's hands.
  EXPECT_EQ(m_militia->GetChangeFlags(), CPlayerMilitia::kArmourChanged);
  EXPECT_EQ(m_member->GetInventory().GetSlot(5, 0).itemIndex, militia_test::kHeavyVest);
}

TEST_F(MilitiaTest, the_armour_shown_is_the_stored_one_until_the_screen_is_opened_again) {
  m_player->GetInventory().SetSlot(10, 4, Slot(militia_test::kHeavyVest, 1));
  Open();
  CUIControls controls{};
  m_militia->OnMouse(controls, 1.0f / 60.0f);
  EXPECT_EQ(militia_test::Shown(*m_militia, CPlayerMilitia::kArmourTorso), u"0%");
  ASSERT_TRUE(item_screens_test::Drag(BagSlot(4), Place(5)));
  m_militia->OnMouse(controls, 1.0f / 60.0f);
  // The vest already lies in the torso place, but the reading still comes from what the member had
  // when the screen opened. Closing stores the vest, and the next opening reads 35.
  EXPECT_EQ(militia_test::Shown(*m_militia, CPlayerMilitia::kArmourTorso), u"0%");
  m_desktop->CloseOverlay();
  Open();
  m_militia->OnMouse(controls, 1.0f / 60.0f);
  EXPECT_EQ(militia_test::Shown(*m_militia, CPlayerMilitia::kArmourTorso), u"35%");
  EXPECT_EQ(militia_test::Shown(*m_militia, CPlayerMilitia::kArmourHead), u"0%");
}

TEST_F(MilitiaTest, arming_makes_or_loses_no_item_and_offers_no_drop_place_without_a_level) {
  m_member->GetInventory().SetSlot(0, 0, Slot(item_screens_test::kRifle, 1));
  m_member->GetInventory().SetSlot(2, 0, Slot(item_screens_test::kHelmet, 1));
  m_player->GetInventory().SetSlot(10, 0, Slot(item_screens_test::kPistol, 1));
  m_player->GetInventory().SetSlot(10, 3, Slot(item_screens_test::kVest, 1));
  m_player->GetInventory().SetSlot(10, 5, Slot(item_screens_test::kRounds, 20));
  m_player->GetInventory().SetSlot(10, 7, Slot(militia_test::kHeavyVest, 1));
  // Taken before the screen opens, as the figure both later counts must equal.
  const int32_t pieces = Pieces();
  Open();
  ASSERT_NE(m_militia->GetDropSlot(), nullptr);
  EXPECT_FALSE(m_militia->GetDropSlot()->IsVisible());
  // Every bag position is tried against every militia place and back. Since 7 and 18 share no
  // factor, the return positions cover the whole bag: 1 goes to 7, 2 to 14, 3 to 3. The results of
  // the drags are ignored, because a refused drag must keep the count just as an accepted one
  // does.
  for (int32_t position = 0; position < 18; ++position)
    for (const auto& [slot, container] : m_militia->GetMilitiaSlots()) {
      item_screens_test::Drag(BagSlot(position), *container);
      item_screens_test::Drag(*container, BagSlot((position * 7) % 18));
    }
  EXPECT_EQ(Logic::KS::CountItemUnits(Catalogue(), m_militia->GetPanel().GetWorkingInventory()) +
                Logic::KS::CountItemUnits(Catalogue(), m_militia->GetWorkingInventory()),
            pieces);
  // Closing moves the working inventories back to the characters, so the same total is checked
  // again on the stored side.
  m_desktop->CloseOverlay();
  EXPECT_EQ(Pieces(), pieces);
  EXPECT_TRUE(m_militia->GetDropContainer() == nullptr || m_militia->GetDropContainer()->GetThrown().empty());
}
