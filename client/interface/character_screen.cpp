/*
 * Lets the player rearrange a character's gear on a working copy and carries the result over to
 * the character. SetCharacter fills m_working and m_snapshot from the character's inventory. The
 * slots work on m_working through m_access, and their messages reach OnMessage, which calls
 * ApplyInventoryChanges to copy the slots to the character, note what changed and renew the
 * snapshot. The rows and the previous and next buttons pick a character through
 * SelectCharacterById. Portraits are drawn on request in PreRender. Items put on the container
 * page belong to no character until OnClose hands them back.
 */
#include "client/interface/character_screen.h"

#include <algorithm>

#include "client/interface/button_groups.h"
#include "client/interface/character_stats.h"
#include "client/interface/desktop.h"
#include "client/interface/inventory_slots.h"
#include "client/interface/item_access.h"
#include "client/interface/item_info.h"
#include "client/interface/live_portrait.h"
#include "code_shared/base/random_source.h"
#include "code_shared/base/state_report.h"
#include "code_shared/base/text_util.h"
#include "code_shared/display/texture.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/item_container.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_object_player.h"
#include "rules/campaign/world_object_player_squad.h"
#include "rules/campaign/world_troop_manager.h"

namespace character_screen {

using Logic::KS::CWorldCharacter;
using Logic::KS::CWorldCharacterInventory;

// Bounds scrolling down: with 20 entries m_firstRow stops at 4, because 4 + 16 is no longer below
// 20. The number of row windows is a separate constant, kListRows.
constexpr int32_t kVisibleRows = 16;
constexpr int32_t kSplitSound = 54;
constexpr int32_t kThrowSounds[2] = {56, 57};
constexpr int32_t kFoodSound = 72;
constexpr int32_t kConsumableSound = 73;
constexpr int32_t kCountWidth = 260;
constexpr int32_t kCountHeight = 150;
// Body slots whose change makes ApplyInventoryChanges set kChangedClothing and reload the portrait
// model. The order has no effect, as the slots are just searched for a first difference.
constexpr int32_t kClothingSlots[6] = {2, 3, 4, 5, 7, 6};
// Maps the four elements from kCamoUrban onwards to the kind passed to GetCamouflage: the first
// element shows kind 1, the second kind 0, and the last two their own number.
constexpr int32_t kCamouflageKinds[4] = {1, 0, 2, 3};
constexpr int32_t kArmourZones[3] = {2, 0, 1};  // legs, head, torso: elements 5, 4, 3

// Such a character keeps its row in the list, but the row is disabled and the previous and next
// buttons pass over it.
bool Unavailable(const CWorldCharacter& character) {
  return character.HasFlags(CWorldCharacter::kFlagDead) || character.HasFlags(CWorldCharacter::kFlagDowned);
}

// Walks the players in order and skips empty places; the result is null when no player has the id,
// which SelectCharacterById relies on.
Logic::KS::CWorldObjectPlayer* FindPlayerOfId(const Logic::KS::CWorldTroopManager& troops, int32_t id) {
  for (int32_t i = 0; i < troops.GetPlayerCount(); ++i) {
    Logic::KS::CWorldObjectPlayer* player = troops.GetPlayer(i);
    if (player != nullptr && player->GetCharacter().GetId() == id) return player;
  }
  return nullptr;
}

// The text an element of the list shows, narrowed; "-" when it has none.
std::string ElementText(const Client::Interface::CElementList& list, uint32_t index) {
  // The cast gives null both for a missing window and for one that is not a CUIWindowElement, and
  // the text then stays empty.
  const auto* element = dynamic_cast<const CUIWindowElement*>(list.GetWindow(index));
  std::string text;
  if (element != nullptr) NarrowString(element->GetText(), text);
  return text;
}

}  // namespace character_screen

namespace chs = character_screen;

namespace Client::Interface {

// --- a row of the list ---------------------------------------------------------------------

CPlayerMercItem::CPlayerMercItem(CDesktop* desktop, const CUIRect& rect, uint8_t layer)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 4, kNames), m_desktop(desktop),
      m_portrait(std::make_unique<CLivePortrait>(kPortraitSize, kPortraitSize)) {
  // The row passes itself as the visitor, so its button and elements come from the template.
  // Without templates m_button stays null, which SetCharacter allows for.
  if (const CUITemplates* templates = desktop->GetTemplates()) templates->Apply(kTemplate, *this, this, layer);
}

CPlayerMercItem::~CPlayerMercItem() = default;

// Keeps hold of the row's main button so that SetCharacter can store the character id in it, and
// enters each button in the desktop-wide tooltip groups.
void CPlayerMercItem::RegisterButton(const std::string& name, CUIWindowButtonElement* button) {
  if (CompareStdStrings(name, kNames[kButton], false) == 0) m_button = button;
  m_desktop->GetButtonGroups().AddButton(name, button);
}

// Rows are reused while the list scrolls, so the portrait is set up again just when the name
// differs from the one held. The id and location are written on each call, since they can change
// under the same name.
void CPlayerMercItem::SetCharacter(int32_t id, const Logic::KS::CWorldCharacter& character,
                                   const std::u16string& location) {
  if (character.GetName() != m_name) {
    m_portrait->SetCharacter(PortraitBodies(m_desktop), character);
    m_portraitRequested = true;
    m_name = character.GetName();
    m_elements.SetText(kName, character.GetCharacterNameWide());
  }
  // The button carries the id, which OnMessage hands to SelectCharacterById when kRowMessage
  // arrives.
  if (m_button != nullptr) m_button->Parameter = id;
  m_elements.SetText(kLocation, location);
}

// Called for each row on each PreRender, but it draws just once per request; the flag is cleared
// at the end so that an unchanged portrait costs nothing more.
void CPlayerMercItem::RenderPortrait(float time) {
  if (!m_portraitRequested) return;
  m_portrait->Render(PortraitBodies(m_desktop), time);
  m_elements.SetImage(kPortrait, m_portrait->GetTexture(),
                      CUIRect(0, 0, m_portrait->GetWidth(), m_portrait->GetHeight()));
  m_portraitRequested = false;
}

// Needed after a change of clothing: the name is still the same then, so SetCharacter would keep
// the old model.
void CPlayerMercItem::ReloadPortraitModel(const Logic::KS::CWorldCharacter& character) {
  m_portrait->LoadCharacterModel(PortraitBodies(m_desktop), character);
  m_portraitRequested = true;
}

// --- the container page --------------------------------------------------------------------

CPlayerCharacterContainer::CPlayerCharacterContainer(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem*,
                                                     uint8_t layer, CItemInfo* info)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 4, kNames), m_desktop(desktop), m_info(info) {
  Logic::KS::CSystem* logic = desktop->GetLogic();
  // Without a logic system there is no catalogue to build on; m_container and m_access stay null,
  // and the slots below get an index but no drag and drop.
  if (logic != nullptr) {
    m_container = std::make_unique<Logic::KS::CContainer>(kContainerKind, logic->GetCatalogue());
    m_access =
        std::make_unique<CPlayerItemAccessContainer>(desktop, MakeAccessTag('c', 'o', 'n', 't'), *m_container, true);
  }
  // Applying the template fills m_slots by way of CreateImageButton, so the loop that follows has
  // to come after it. The access object must exist by then too, because each drag container is
  // built on it.
  if (const CUITemplates* templates = desktop->GetTemplates()) templates->Apply(kTemplate, *this, this, layer);
  for (auto& [slot, container] : m_slots) {
    // The parameter the slot got from the template is its number inside the container.
    slot->SetIndex(slot->Parameter);
    if (m_access == nullptr) continue;
    container = std::make_unique<CPlayerInventoryDragDropContainer>(desktop, m_access.get(), slot, this, kMessage);
    slot->SetDragDropContainer(container.get());
  }
}

CPlayerCharacterContainer::~CPlayerCharacterContainer() {
  // The drag containers are owned by m_slots and go away with it after this body, so the slots
  // must let go of them first. The slots themselves must still be alive at this point.
  for (auto& entry : m_slots) entry.first->SetDragDropContainer(nullptr);
}

// Moves each held stack whole into the bag of the first receiver that can take it, so the order of
// receivers is their priority. A stack of 30 that the first cannot take whole goes to the second
// undivided; if nobody can take it, it stays in the container.
void CPlayerCharacterContainer::ReturnItems(const std::vector<Logic::KS::CWorldCharacter*>& receivers) {
  if (m_container == nullptr) return;
  // The numbers are gathered first because TakeSlot below changes the container, and the walk over
  // its slots must be finished by then.
  std::vector<int32_t> numbers;
  for (const auto& [number, slot] : m_container->GetSlots()) numbers.push_back(number);
  for (const int32_t number : numbers) {
    const Logic::KS::CItemSlot* held = m_container->FindSlot(number);
    if (held == nullptr || !held->IsOccupied()) continue;
    for (Logic::KS::CWorldCharacter* receiver : receivers) {
      Logic::KS::CWorldCharacterInventory& bag = receiver->GetInventory();
      if (!bag.CanTakeWhole(*held)) continue;
      Logic::KS::CItemSlot taken;
      if (m_container->TakeSlot(number, taken)) bag.AddSlotToBag(taken);
      break;
    }
  }
  // The slot windows are brought up to date once at the end, after the moves are done.
  for (auto& [slot, container] : m_slots)
    if (container != nullptr) container->UpdateSlot();
}

CUIWindowButtonElement* CPlayerCharacterContainer::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                                     CUIElementStyle* style, int32_t message) {
  // Bag slots become inventory slots tied to the info panel; other names get the default button.
  // The null container stored with a slot is filled in by the constructor once the template has
  // been applied.
  if (CompareStdStrings(name, kBagSlotName, false) != 0)
    return CUITemplatesVisitor::CreateImageButton(name, rect, style, message);
  auto* slot = new CPlayerInventorySlot(m_desktop, CPlayerItemAccess::kBag, rect, style, message, m_info);
  m_slots.emplace_back(slot, nullptr);
  return slot;
}

// --- the screen ----------------------------------------------------------------------------

CPlayerCharacter::CPlayerCharacter(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game)
    : COverlayWindow(desktop, rect, game, true), CUITemplatesVisitor(desktop), CPlayerBasicInfo(desktop),
      m_elements(kCount, kNames) {
  Logic::KS::CSystem* logic = desktop->GetLogic();
  if (logic != nullptr) {
    // The drag containers reach the inventory through m_access, which is bound to the working
    // copy. The character's own inventory is therefore untouched until ApplyInventoryChanges
    // copies the slots over.
    m_working = std::make_unique<Logic::KS::CWorldCharacterInventory>(logic->GetCatalogue());
    m_snapshot = std::make_unique<Logic::KS::CWorldCharacterInventory>(logic->GetCatalogue());
    m_access = std::make_unique<CPlayerItemAccessInventory>(desktop, CPlayerItemAccess::kPlayer, *m_working, logic);
  }
  // Centres the split window on the screen's rectangle: with left 0 and right 1024 it runs from
  // 382 to 642, which is the 260 of kCountWidth.
  const CUIRect countRect(
      (rect.left + rect.right - chs::kCountWidth) / 2, (rect.top + rect.bottom - chs::kCountHeight) / 2,
      (rect.left + rect.right + chs::kCountWidth) / 2, (rect.top + rect.bottom + chs::kCountHeight) / 2);
  m_countWindow = new CItemCountWindow(desktop, countRect, kCountLayer);
  m_countWindow->SetVisible(false);
  AddChild(m_countWindow);
  m_portrait = std::make_unique<CLivePortrait>(kPortraitSize, kPortraitSize);
  // Must exist before the template is applied, because CreateImageButton passes m_info to each
  // slot it makes.
  m_info = new CPlayerItemInfo(desktop, kPageLayer);
  AddChild(m_info);
  if (const CUITemplates* templates = desktop->GetTemplates()) templates->Apply(kTemplate, *this, this, kLayer);
  // The panel's position comes from a template element, so it can be read no earlier than here.
  const CUIRect infoAt = m_elements.GetRect(kItemInfo);
  m_info->Place(CUIPoint{infoAt.left, infoAt.top});
  for (size_t position = 0; position < m_slotTable.size(); ++position) {
    CPlayerInventorySlot* slot = m_slotTable[position].first;
    // The bag index has to be taken from Parameter before the end of the loop overwrites it. A bag
    // slot with parameter 7 at table position 20 ends up with index 7 and parameter 20.
    if (slot->GetArea() == kBagArea) slot->SetIndex(slot->Parameter);
    if (m_access != nullptr) {
      // m_containers owns the drag containers, while the slot table keeps plain pointers to them
      // for UpdateSlots.
      m_containers.push_back(
          std::make_unique<CPlayerInventoryDragDropContainer>(desktop, m_access.get(), slot, this, kDroppedMessage));
      m_slotTable[position].second = m_containers.back().get();
      slot->SetDragDropContainer(m_containers.back().get());
    }
    // From here on Parameter is the position in m_slotTable; OnMessage and UseSlot look the slot
    // up by it.
    slot->Parameter = static_cast<int32_t>(position);
  }
  m_info->Hide(true);
  m_stats = new CPlayerCharacterStats(desktop, rect, game, kPageLayer);
  AddChild(m_stats);
  m_statistics = new CPlayerCharacterStatistics(desktop, rect, kPageLayer);
  m_statistics->SetVisible(false);
  AddChild(m_statistics);
  m_containerPage = new CPlayerCharacterContainer(desktop, rect, game, kPageLayer, m_info);
  m_containerPage->SetVisible(false);
  AddChild(m_containerPage);
  // The rows are laid out from the corner of a template element, each kRowPitch below the one
  // before, so the template must have been applied.
  const CUIRect frame = m_elements.GetRect(kBackgroundFrame);
  for (int32_t i = 0; i < kListRows; ++i) {
    const int32_t left = frame.left + kRowInset;
    const int32_t top = frame.top + kRowInset + kRowPitch * i;
    m_rows[static_cast<size_t>(i)] =
        new CPlayerMercItem(desktop, CUIRect(left, top, left + kRowWidth, top + kRowHeight), kListLayer);
    AddChild(m_rows[static_cast<size_t>(i)]);
  }
  // While open: the character it shows, its page, the item panel, the
  // split window and the statistics.
  CBaseStateReport::Instance().Register(this, "character_screen",
                                        [this](CBaseStateReport::CLines& lines) { ReportState(lines); });
}

CPlayerCharacter::~CPlayerCharacter() {
  // The report callback captures this object, so it must be gone before the members it reads are
  // destroyed.
  CBaseStateReport::Instance().Unregister(this);
  for (auto& entry : m_slotTable) entry.first->SetDragDropContainer(nullptr);
}

// Both the screen's own element list and the basic info base are offered the element, so each can
// pick out the names it knows.
void CPlayerCharacter::RegisterElement(const std::string& name, CUIWindowElement* element) {
  m_elements.BindWindow(name, element);
  CPlayerBasicInfo::RegisterElement(name, element);
}

void CPlayerCharacter::RegisterButton(const std::string& name, CUIWindowButtonElement* button) {
  COverlayWindow::m_desktop->GetButtonGroups().AddButton(name, button);
}

// Tries the slot names first, then the drop zone, then the basic info's buttons, and last the
// default. A slot's area is the position of its name in kSlotNames, and its message is
// kSlotMessage whatever the template says.
CUIWindowButtonElement* CPlayerCharacter::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                            CUIElementStyle* style, int32_t message) {
  for (int32_t area = 0; area < kAreas; ++area) {
    if (CompareStdStrings(name, kSlotNames[area], false) != 0) continue;
    auto* slot = new CPlayerInventorySlot(COverlayWindow::m_desktop, area, rect, style, kSlotMessage, m_info);
    m_slotTable.emplace_back(slot, nullptr);
    return slot;
  }
  if (CompareStdStrings(name, kDropName, false) == 0)
    return MakeDropZone(new CPlayerInventorySlotRemove(rect, style, kThrownMessage, 0));
  if (CUIWindowButtonElement* button = CPlayerBasicInfo::CreateButton(name, rect, style, message)) return button;
  return CUITemplatesVisitor::CreateImageButton(name, rect, style, message);
}

CUIWindowButtonElement* CPlayerCharacter::CreateTextButton(const std::string& name, const CUIRect& rect,
                                                           CUIElementStyle* style, int32_t message,
                                                           const std::u16string& text) {
  // The drop zone may be a text button as well as an image button; in both cases its message is
  // replaced by kThrownMessage.
  if (CompareStdStrings(name, kDropName, false) != 0)
    return CUITemplatesVisitor::CreateTextButton(name, rect, style, message, text);
  CUIWindowButtonElement* zone = CUITemplatesVisitor::CreateTextButton(name, rect, style, kThrownMessage, text);
  return zone != nullptr ? MakeDropZone(zone) : nullptr;
}

// The container is made on first use and shared if the template has more than one zone, so thrown
// items collect in one place for ApplyInventoryChanges. m_dropZone refers to the latest zone made.
CUIWindowButtonElement* CPlayerCharacter::MakeDropZone(CUIWindowButtonElement* zone) {
  if (m_dropContainer == nullptr)
    m_dropContainer = std::make_unique<CPlayerInventoryDragDropContainerRemove>(this, kThrownMessage);
  zone->SetDragDropContainer(m_dropContainer.get());
  m_dropZone = zone;
  return zone;
}

// The index counts just for the bag; for another area the first slot of that area is the answer.
// Returns -1 when there is no match.
int32_t CPlayerCharacter::FindSlot(int32_t area, int32_t index) const {
  for (size_t position = 0; position < m_slotTable.size(); ++position) {
    const CPlayerInventorySlot& slot = *m_slotTable[position].first;
    if (slot.GetArea() == area && (area != kBagArea || slot.GetIndex() == index)) return static_cast<int32_t>(position);
  }
  return -1;
}

// Gives the area and index the inventory calls expect. Areas below kBagArea hold a single place,
// so their index is 0 whatever the slot itself carries.
std::pair<int32_t, int32_t> CPlayerCharacter::PlaceOf(const CPlayerInventorySlot& slot) const {
  return {slot.GetArea(), slot.GetArea() >= kBagArea ? slot.GetIndex() : 0};
}

void CPlayerCharacter::Open(Logic::KS::CWorldCharacter& character, const CMatVector3& dropPoint) {
  // Thrown items land on the ground of a running level; without one there is
  // no ground to throw them on, and the drop zone would only destroy them.
  if (m_dropZone != nullptr) m_dropZone->SetVisible(COverlayWindow::m_desktop->IsLevelLoaded());
  // The change flags cover one opening of the screen, so they are cleared here and not in
  // SetCharacter, which also runs when the player switches characters.
  m_changes.clear();
  m_firstRow = 0;
  // The list is filled before SetCharacter, because that marks the row whose name matches and
  // needs the rows to be current.
  FillCharacterList();
  SetCharacter(character, dropPoint);
  ShowPage(kStatsPage);
}

// Flags are kept by character name, so the changes to one character can still be asked for after
// another has been selected. A name without an entry has no flags.
bool CPlayerCharacter::HasCharacterFlag(const std::string& name, uint32_t mask) const {
  const auto it = m_changes.find(name);
  return it != m_changes.end() && (it->second & mask) != 0;
}

void CPlayerCharacter::SetCharacterFlag(uint32_t bit) {
  if (m_character != nullptr) m_changes[m_character->GetName()] |= bit;
}

// Copies the character's inventory twice: m_working is edited, and m_snapshot holds the last
// applied state for comparison. Edits still waiting in m_working are overwritten, so they must
// have been applied before a switch. Without a logic system the call does nothing.
void CPlayerCharacter::SetCharacter(Logic::KS::CWorldCharacter& character, const CMatVector3& dropPoint) {
  if (m_working == nullptr) return;
  m_dropPoint = dropPoint;
  *m_working = character.GetInventory();
  *m_snapshot = character.GetInventory();
  m_character = &character;
  m_elements.SetText(kName, character.GetCharacterNameWide());
  UpdateSlots();
  UpdateLoad();
  m_stats->SetCharacter(&character);
  m_statistics->SetStatistics(character.GetStatistics());
  m_portrait->SetCharacter(PortraitBodies(COverlayWindow::m_desktop), character);
  m_portraitRequested = true;
  // A hidden row still holds the name it last showed, so visibility is tested along with the name.
  for (CPlayerMercItem* row : m_rows)
    row->SetSelected(row->IsVisible() && row->GetCharacterName() == character.GetName());
}

// Runs through the members of the squads in order and fills the rows from m_firstRow on. The walk
// goes on after the rows are full, because m_entryCount and m_selectable must also cover members
// outside the visible part.
void CPlayerCharacter::FillCharacterList() {
  m_entryCount = 0;
  m_selectable.clear();
  int32_t skip = m_firstRow;
  int32_t used = 0;
  Logic::KS::CWorld* world = COverlayWindow::m_desktop->GetWorld();
  if (world != nullptr) {
    const Logic::KS::CWorldTroopManager& troops = world->GetTroops();
    for (int32_t s = 0; s < troops.GetPlayerSquadCount(); ++s) {
      const Logic::KS::CWorldObjectPlayerSquad* squad = troops.GetPlayerSquad(s);
      if (squad == nullptr) continue;
      std::u16string label;
      // The squad's label is built from its index and serves as the location text for its members.
      COverlayWindow::m_desktop->FormatIndexedName(label, s);
      for (Logic::KS::CWorldObjectPlayer* member : squad->GetMembers()) {
        if (member == nullptr) continue;
        ++m_entryCount;
        const Logic::KS::CWorldCharacter& character = member->GetCharacter();
        const bool available = !chs::Unavailable(character);
        // With m_firstRow at 2, the first two members use up skip and the third lands in row 0.
        if (skip > 0) {
          --skip;
        } else if (used < kListRows) {
          CPlayerMercItem* row = m_rows[static_cast<size_t>(used++)];
          row->SetCharacter(character.GetId(), character, label);
          row->SetVisible(true);
          row->SetEnabled(available, true);
        }
        if (available) m_selectable.push_back(member);
      }
    }
  }
  // Rows left over from a longer list are hidden, or they would go on showing their former
  // character.
  for (int32_t i = used; i < kListRows; ++i) m_rows[static_cast<size_t>(i)]->SetVisible(false);
  m_elements.SetEnabled(kScrollUp, m_firstRow > 0);
  m_elements.SetEnabled(kScrollDown, m_firstRow + chs::kVisibleRows < m_entryCount);
  m_elements.SetEnabled(kPrevMerc, m_entryCount > 1);
  m_elements.SetEnabled(kNextMerc, m_entryCount > 1);
}

void CPlayerCharacter::SelectCharacterById(int32_t id) {
  Logic::KS::CWorld* world = COverlayWindow::m_desktop->GetWorld();
  Logic::KS::CWorldObjectPlayer* player = world != nullptr ? chs::FindPlayerOfId(world->GetTroops(), id) : nullptr;
  // An id that no player has, or a missing world, leaves the current character on show.
  if (player == nullptr) return;
  CMatVector3 drop;
  Logic::KS::CSystem* logic = COverlayWindow::m_desktop->GetLogic();
  Logic::KS::CLevelInstance* level = logic != nullptr ? logic->GetLevelInstance() : nullptr;
  // In a running combat, thrown items are to land where the character's body stands, found by
  // name. Without combat or a matching body, drop keeps its default value.
  if (level != nullptr && level->GetCombat() != nullptr) {
    if (const Logic::KS::CPlayer* body = level->GetCombat()->FindPlayerByName(player->GetCharacter().GetName()))
      drop = body->GetPosition();
  }
  SetCharacter(player->GetCharacter(), drop);
}

// Steps through the available characters by name and wraps round at both ends, passing over the
// dead and downed. It does nothing when the list is empty.
void CPlayerCharacter::SelectAdjacentCharacter(bool forward) {
  if (m_selectable.empty()) return;
  const std::string shown = m_character != nullptr ? m_character->GetName() : std::string();
  const auto count = static_cast<int32_t>(m_selectable.size());
  int32_t at = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (m_selectable[static_cast<size_t>(i)]->GetCharacter().GetName() == shown) at = i;
  }
  int32_t next = 0;
  // The shown character can be missing from the list, being dead for instance; forward then starts
  // at the first entry and backward at the last.
  if (at == -1) next = forward ? 0 : count - 1;
  else next = forward ? (at + 1) % count : (at + count - 1) % count;
  SelectCharacterById(m_selectable[static_cast<size_t>(next)]->GetCharacter().GetId());
}

void CPlayerCharacter::UpdateSlots() {
  if (m_access == nullptr) return;
  // Stays -1 when the weapon place is empty or holds a knife, and is then passed on as the
  // ammunition slot's capacity.
  int32_t magazine = -1;
  CPlayerInventorySlot* ammunition = nullptr;
  for (const auto& [slot, container] : m_slotTable) {
    const auto [area, index] = PlaceOf(*slot);
    const Logic::KS::CItemRecord* record = m_access->GetItemRecord(area, index);
    if (area == 0 && record != nullptr) {
      if (const Logic::KS::CItemWeaponData* weapon = record->GetWeaponData();
          weapon != nullptr && weapon->weaponClass != Logic::KS::CWorldCharacterInventory::kWeaponClassKnife)
        magazine = weapon->clipSize;
    }
    // The ammunition slot may come before the weapon in the table, so it is just remembered here
    // and gets its capacity after the loop.
    if (area == kAmmunitionArea) ammunition = slot;
    // Comes before the test for a record, because a slot that has become empty must be updated
    // too.
    if (container != nullptr) container->UpdateSlot();
    if (record == nullptr) continue;
    // Items worn on the body share one hint, while in the bag the hint follows the item type. For
    // ammunition and collectibles in the bag it becomes -1, which leaves the slot's hint as it
    // was.
    int32_t hint = kBodyHint;
    if (area == kBagArea) {
      switch (record->GetType()) {
        case Logic::KS::kItemTypeAmmunition:
        case Logic::KS::kItemTypeCollectible: hint = -1; break;
        case Logic::KS::kItemTypeConsumable: {
          const Logic::KS::CItemConsumableData* data = record->GetConsumableData();
          hint = data != nullptr && data->consumableKind == 0 ? kFoodHint : kConsumableHint;
          break;
        }
        default: hint = kBagHint; break;
      }
    }
    if (hint != -1) slot->SetHint(COverlayWindow::m_desktop->GetText(CDesktop::kHelpTexts, hint));
  }
  if (ammunition != nullptr) ammunition->SetCapacity(static_cast<int16_t>(magazine));
}

// The weight is read from the character's own inventory and the armour from the working copy, so
// the two agree once ApplyInventoryChanges has run.
void CPlayerCharacter::UpdateLoad() {
  if (m_character == nullptr || m_working == nullptr) return;
  const int32_t capacity = static_cast<int32_t>(
      m_character->GetDerivedAttribute(Logic::KS::CWorldCharacter::kDerivedCarryingCapacity, nullptr));
  // The values are divided by 1000 to show kilograms; the capacity is an integer, so 45900 appears
  // as 45.
  m_elements.SetNumberPair(kLoadWeight, m_character->GetInventory().GetCarriedWeight() / 1000, capacity / 1000, " kg");
  CPlayerBasicInfo::Update(*m_character);
  for (int32_t i = 0; i < 4; ++i)
    m_elements.SetNumber(kCamoUrban + static_cast<uint32_t>(i), m_character->GetCamouflage(chs::kCamouflageKinds[i]),
                         "%");
  // The elements are counted downwards from kArmorLegs while the zones follow kArmourZones: i = 1
  // fills the element just below the legs with zone 0.
  for (int32_t i = 0; i < 3; ++i)
    m_elements.SetNumber(kArmorLegs - static_cast<uint32_t>(i), m_working->GetArmor(chs::kArmourZones[i]), "%");
}

// Carries the working copy over to the character. The order matters: ammunition is settled first,
// then the slots are copied, then the differences from the snapshot are flagged, and the snapshot
// is renewed last, because the comparisons need its old content.
void CPlayerCharacter::ApplyInventoryChanges() {
  if (m_character == nullptr || m_working == nullptr) return;
  Logic::KS::CWorldCharacterInventory& own = m_character->GetInventory();
  using Inventory = Logic::KS::CWorldCharacterInventory;
  // The loaded ammunition is checked when the weapon in the working copy differs from the one the
  // character holds.
  if (!own.IsSlotEqual(*m_working, Inventory::kSlotWeapon)) {
    m_working->CheckLoadedAmmunition();
    // The refill asks the bag for the amount the snapshot had loaded. It takes place just when the
    // working copy's weapon equals the snapshot's and that amount was not zero.
    const int16_t loaded = m_snapshot->GetSlot(Inventory::kSlotAmmunition, 0).amount;
    if (m_snapshot->IsSlotEqual(*m_working, Inventory::kSlotWeapon) && loaded != 0)
      m_working->FillFromBag(Inventory::kSlotAmmunition, loaded);
  }
  UpdateSlots();
  own.CopySlotsFrom(*m_working);
  if (!m_snapshot->IsSlotEqual(*m_working, Inventory::kSlotWeapon)) SetCharacterFlag(kChangedWeapon);
  if (!m_snapshot->IsSlotEqual(*m_working, Inventory::kSlotAttachment)) SetCharacterFlag(kChangedAttachment);
  const bool clothing = std::any_of(std::begin(chs::kClothingSlots), std::end(chs::kClothingSlots),
                                    [this](int32_t slot) { return !m_snapshot->IsSlotEqual(*m_working, slot); });
  if (clothing) {
    SetCharacterFlag(kChangedClothing);
    // The model is loaded from the character, so this has to follow CopySlotsFrom, or the portrait
    // would show the old clothes. The character's row in the list has a portrait of its own and is
    // reloaded as well.
    m_portrait->LoadCharacterModel(PortraitBodies(COverlayWindow::m_desktop), *m_character);
    m_portraitRequested = true;
    for (CPlayerMercItem* row : m_rows) {
      if (row->IsVisible() && row->GetCharacterName() == m_character->GetName()) row->ReloadPortraitModel(*m_character);
    }
  }
  if (!m_snapshot->IsSlotEqual(*m_working, Inventory::kSlotAmmunition)) SetCharacterFlag(kChangedAmmunition);
  // Items thrown on the drop zone are released here together with the other changes. Outside a
  // level the combat passed on is null.
  if (m_dropContainer != nullptr) {
    Logic::KS::CSystem* logic = COverlayWindow::m_desktop->GetLogic();
    Logic::KS::CLevelInstance* level = logic != nullptr ? logic->GetLevelInstance() : nullptr;
    m_dropContainer->DropThrownItems(level != nullptr ? level->GetCombat() : nullptr, m_dropPoint);
  }
  *m_snapshot = *m_working;
}

// Takes an item off the body into the bag, uses up one consumable, or equips an item from the bag,
// depending on where the slot lies and what it holds. A position outside the table is ignored, and
// the ammunition slot does not react.
void CPlayerCharacter::UseSlot(int32_t position) {
  if (m_character == nullptr || m_working == nullptr || position < 0 ||
      position >= static_cast<int32_t>(m_slotTable.size()))
    return;
  const auto [area, index] = PlaceOf(*m_slotTable[static_cast<size_t>(position)].first);
  if (area == kAmmunitionArea) return;
  using Inventory = Logic::KS::CWorldCharacterInventory;
  // The record is fetched before the move, because the sound afterwards needs to know which item
  // it was.
  const Logic::KS::CItemRecord* record = m_working->GetItemRecord(area, index);
  if (area < kBagArea) {
    m_working->MoveToBag(area, -1);
    if (record != nullptr) COverlayWindow::m_desktop->PlayItemSound(*record);
  } else if (record != nullptr) {
    if (const Logic::KS::CItemConsumableData* consumable = record->GetConsumableData()) {
      // Energy goes straight to the character, while the item is taken from the working copy and
      // reaches the character with ApplyInventoryChanges below.
      m_character->RestoreEnergy(consumable->efficiency);
      m_working->ConsumeOne(area, index);
      COverlayWindow::m_desktop->PlaySound(consumable->consumableKind != 0 ? chs::kConsumableSound : chs::kFoodSound);
    } else {
      const int32_t body = Inventory::GetBodySlot(*record);
      // Ammunition and items without a body slot are left in the bag. The tests stand before
      // EquipFromBag, so nothing moves unless CanEquip agrees, and the sound plays just when the
      // equipping succeeded.
      if (body != Inventory::kSlotAmmunition && body != Inventory::kNoSlot && m_working->CanEquip(*record) &&
          m_working->EquipFromBag(body, index))
        COverlayWindow::m_desktop->PlayItemSound(*record);
    }
  }
  ApplyInventoryChanges();
}

// The pages exclude one another. Their numbers double as the message numbers handled in OnMessage,
// so a button can name its page directly; a number that matches none hides all three.
void CPlayerCharacter::ShowPage(int32_t page) {
  m_stats->SetVisible(page == kStatsPage);
  m_statistics->SetVisible(page == kStatisticsPage);
  m_containerPage->SetVisible(page == kContainerPage);
}

bool CPlayerCharacter::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  switch (message) {
    case kScrollUpMessage:
      if (m_firstRow >= 1) {
        --m_firstRow;
        FillCharacterList();
      }
      return true;
    case kScrollDownMessage:
      if (m_firstRow + chs::kVisibleRows < m_entryCount) {
        ++m_firstRow;
        FillCharacterList();
      }
      return true;
    case kNextMessage: SelectAdjacentCharacter(true); return true;
    case kPreviousMessage: SelectAdjacentCharacter(false); return true;
    case kDroppedMessage:
      if (m_character == nullptr) return true;
      // Changes are applied for action 0 alone, but the message goes on to the base window for
      // other actions too.
      if (action == 0) ApplyInventoryChanges();
      return CUIWindow::OnMessage(action, message, parameter);
    // The throw is applied at once, which also releases the items held by the drop container, and
    // one of the two throw sounds is picked at random.
    case kThrownMessage:
      ApplyInventoryChanges();
      COverlayWindow::m_desktop->PlaySound(chs::kThrowSounds[BaseRand() % 2]);
      return true;
    case kSlotMessage: {
      if (m_character == nullptr || parameter < 0 || parameter >= static_cast<int32_t>(m_slotTable.size())) return true;
      // Action 1 uses the item; other actions go on to offer the split window for a stack.
      if (action == 1) {
        UseSlot(parameter);
        return true;
      }
      CPlayerInventorySlot& slot = *m_slotTable[static_cast<size_t>(parameter)].first;
      const auto [area, index] = PlaceOf(slot);
      const Logic::KS::CItemRecord* record = m_working->GetItemRecord(area, index);
      const Logic::KS::CItemSlot& value = m_working->GetSlot(area, index);
      // Splitting needs a stackable item outside the ammunition slot and at least two pieces, as a
      // single one cannot be divided.
      if (record != nullptr && Logic::KS::IsStackableItemType(record->GetType()) && area != kAmmunitionArea &&
          value.amount > 1) {
        // The split window is a child of this screen, so it is enabled after the screen has been
        // disabled; the other order could switch it off again.
        SetEnabled(false, true);
        m_countWindow->SetEnabled(true, true);
        m_countWindow->Open(value, area, index);
        m_countWindow->SetVisible(true);
      }
      return true;
    }
    case kStatisticsPage: ShowPage(kStatisticsPage); return true;
    case kStatsPage: ShowPage(kStatsPage); return true;
    case kContainerPage: ShowPage(kContainerPage); return true;
    case kCountConfirmed:
      // The area and index were stored when the window opened. If the split fails, nothing is
      // applied and no sound plays, but the window closes all the same through the case below.
      if (m_working != nullptr && m_working->SplitStack(m_countWindow->GetArea(), m_countWindow->GetIndex(),
                                                        static_cast<int16_t>(m_countWindow->GetCount()))) {
        ApplyInventoryChanges();
        COverlayWindow::m_desktop->PlaySound(chs::kSplitSound);
      }
      [[fallthrough]];
    case kCountClosed:
      // Undoes what opening the split window did: it is hidden and the screen takes input again.
      m_countWindow->SetVisible(false);
      SetEnabled(true, true);
      return true;
    case kRowMessage: SelectCharacterById(parameter); return true;
    default: return CUIWindow::OnMessage(action, message, parameter);
  }
}

// The load figures are refreshed on each mouse pass. The item panel is hidden before the pass and
// updated after it, so a slot reached by the mouse can show it again within the same call.
bool CPlayerCharacter::OnMouse(CUIControls& input, float timeStep) {
  UpdateLoad();
  m_info->Hide(false);
  const bool result = COverlayWindow::OnMouse(input, timeStep);
  m_info->Update(timeStep, GetAlpha());
  return result;
}

// Draws the portraits that were requested since the last call, first those of the rows, then the
// large one, and hands each new texture to its element.
void CPlayerCharacter::PreRender(float timeStep) {
  for (CPlayerMercItem* row : m_rows) row->RenderPortrait(timeStep);
  if (!m_portraitRequested) return;
  m_portrait->Render(PortraitBodies(COverlayWindow::m_desktop), timeStep);
  m_elements.SetImage(kPortrait, m_portrait->GetTexture(),
                      CUIRect(0, 0, m_portrait->GetWidth(), m_portrait->GetHeight()));
  m_portraitRequested = false;
}

// What the player reads on the open screen: the page shown, the item panel's
// weight line, the split window's count, the stats' values with their
// pending raises and the training points, and the statistics' values.
void CPlayerCharacter::ReportState(CBaseStateReport::CLines& lines) const {
  if (!IsVisible()) return;
  if (m_character != nullptr) lines.Add("character_screen", m_character->GetId());
  // Reads the page back from the windows' visibility, so there is no separate page variable to
  // keep in step; -1 means none is shown.
  const int32_t page = m_stats->IsVisible()           ? kStatsPage
                       : m_statistics->IsVisible()    ? kStatisticsPage
                       : m_containerPage->IsVisible() ? kContainerPage
                                                      : -1;
  lines.Add("character_page", page);
  if (!m_info->IsHidden())
    lines.Add("item_info", chs::ElementText(m_info->GetInfoElements(), CItemInfo::kName),
              chs::ElementText(m_info->GetInfoElements(), CItemInfo::kWeight));
  if (m_countWindow->IsVisible()) lines.Add("split", m_countWindow->GetCount(), m_countWindow->GetMaximum());
  if (m_stats->IsVisible()) {
    // Attributes 0-4 and skills 5-9: the value and the raise waiting for
    // confirmation (0 while none shows).
    CElementList& stats = m_stats->GetElements();
    for (uint32_t k = 0; k < 10; ++k) {
      // The ten values lie in two runs of elements: k = 7 reads kMedical + 2, and its pending
      // raise is at kSkillPending + 2.
      const uint32_t value = k < 5 ? CPlayerCharacterStats::kAgility + k : CPlayerCharacterStats::kMedical + k - 5;
      const uint32_t pending =
          k < 5 ? CPlayerCharacterStats::kAttPending + k : CPlayerCharacterStats::kSkillPending + k - 5;
      const CUIWindow* raise = stats.GetWindow(pending);
      lines.Add("stat", k, chs::ElementText(stats, value),
                raise != nullptr && raise->IsVisible() ? chs::ElementText(stats, pending) : std::string("0"));
    }
    lines.Add("training_points", chs::ElementText(stats, CPlayerCharacterStats::kTrainingPoints));
  }
  if (m_statistics->IsVisible())
    for (uint32_t row = 0; row < CPlayerCharacterStatistics::kRows; ++row)
      lines.Add("statistic", row, chs::ElementText(m_statistics->GetElements(), row));
}

// The split window is the one popup this screen has.
bool CPlayerCharacter::HasOpenPopup() { return m_countWindow->IsVisible(); }

// Hands the items on the container page back. The shown character comes first and so has the first
// claim; the others follow in squad order, and the test against m_character keeps it from being
// listed twice.
void CPlayerCharacter::OnClose() {
  std::vector<Logic::KS::CWorldCharacter*> receivers;
  if (m_character != nullptr) receivers.push_back(m_character);
  if (Logic::KS::CWorld* world = COverlayWindow::m_desktop->GetWorld()) {
    const Logic::KS::CWorldTroopManager& troops = world->GetTroops();
    for (int32_t s = 0; s < troops.GetPlayerSquadCount(); ++s) {
      const Logic::KS::CWorldObjectPlayerSquad* squad = troops.GetPlayerSquad(s);
      if (squad == nullptr) continue;
      for (Logic::KS::CWorldObjectPlayer* member : squad->GetMembers())
        if (member != nullptr && &member->GetCharacter() != m_character) receivers.push_back(&member->GetCharacter());
    }
  }
  // Items go into the characters' own inventories and not into m_working, which is brought in line
  // by the next SetCharacter.
  m_containerPage->ReturnItems(receivers);
}

// Asks for the large portrait and those of the rows to be drawn again at the next PreRender,
// without setting up the characters anew.
void CPlayerCharacter::Refresh() {
  m_portraitRequested = true;
  for (CPlayerMercItem* row : m_rows) row->RequestPortrait();
}

}  // namespace Client::Interface
