/*
 * Turns the objects of a loaded level into the items, vehicles and watched areas of a combat. Run
 * lays out mines, explosives spots, doors, containers, ladders and areas in that order, taking
 * saved state from the world map setting where there is one. Areas come last because they look up
 * items made by the earlier steps. MarkSeedPolygons and PlaceVehicles are separate entry points
 * that Run does not call; both work on the combat's navigation mesh.
 */
#include "rules/ai/level_setup.h"

#include <cctype>
#include <limits>
#include <memory>

#include "code_shared/math/matrix33.h"
#include "code_shared/navigation/mesh.h"
#include "engine/logic/level.h"
#include "engine/logic/object.h"
#include "rules/ai/combat_area_watch.h"
#include "rules/ai/vehicle_tank.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/item_container.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_map_setting.h"
#include "rules/tactical/combat_item_ladder.h"
#include "rules/tactical/combat_item_mine.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/ordnance_item.h"

namespace Logic::KS {

namespace level_setup_detail {

constexpr int32_t kSegmentKind = 1;
constexpr int32_t kFixtureContainer = 1;
constexpr int32_t kHeapContainer = 0;
// Read from a container object's type: with this value its subtype is the capacity, with the next
// one the object is skipped, and with others no capacity is set.
constexpr int16_t kContainerSizedByObject = 1;
constexpr int16_t kContainerNotPlaced = 2;
constexpr int32_t kAreaLinkList = 5;
constexpr int32_t kVehicleSnapPreset = 0;
constexpr int32_t kVehicleExtents = 2;
constexpr int32_t kHeapSnapPreset = 4;
constexpr int32_t kHeapSnapExtents = 9;
constexpr float kHeapRaise = 5.0f;
constexpr float kHeapDrop = 100.0f;
constexpr float kDummyDepth = -3.0f;

}  // namespace level_setup_detail

using namespace level_setup_detail;

// The position is a corner of the box and the extents are half sizes, so adding the rotated
// extents gives the middle. Unrotated, position (10, 0, 10) with extents (2, 1, 3) gives (12, 1,
// 13).
CMatVector3 GetObjectCentre(const Logic::CObject& object) {
  return object.position + TransformVectorByMatrix3(object.extents, object.orientation);
}

// Skips leading blanks, takes one sign and stops at the first character that is no digit: "12b"
// gives 12, and a text without digits gives 0. Doors and containers use the result as their key
// into the saved state.
int32_t ReadObjectNumber(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int64_t value = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0; ++at) {
    value = value * 10 + (text[at] - '0');
    // Holding the value at 2147483648, one above the largest int32, keeps a long digit string from
    // overflowing 64 bits and still lets a negated value reach the smallest int32 exactly. A
    // positive one is cut back to 2147483647 below.
    if (value > std::numeric_limits<int32_t>::max()) value = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

std::vector<Logic::CObject*> CLevelSetup::ObjectsOf(int16_t layer, int16_t type) const {
  std::vector<Logic::CObject*> objects;
  m_parts.level->GetObjectsOfLayerByType(layer, type, objects);
  return objects;
}

void CLevelSetup::LearnItem(CCombatItem& item) const { m_parts.combat->GetKnowledge().LearnItem(-1, item, 0.0f); }

// PrepareContainers has to come before the steps that read the setting. Its result decides just
// where the mines come from; the other steps that take the setting get it on a first visit too.
// Without a setting the visit counts as first.
bool CLevelSetup::Run() {
  CWorldMapSetting* setting = m_parts.setting;
  const bool first = setting == nullptr || setting->PrepareContainers(m_parts.combat->GetCatalogue());
  PlaceMines(first ? nullptr : setting);
  PlaceExplosivesSpots(setting);
  PlaceDoors(setting);
  PlaceContainers(setting);
  PlaceLadders();
  RegisterAreas();
  return first;
}

// With a setting the saved list replaces the level's own mine objects, so a mine missing from the
// list is not laid again.
void CLevelSetup::PlaceMines(const CWorldMapSetting* setting) {
  if (setting == nullptr) {
    for (const Logic::CObject* object : ObjectsOf(kLayerMines, 0)) {
      CreateMine(*m_parts.ordnance, kLevelMineSide, -1, kMineItem, object->position);
    }
    return;
  }
  for (const CWorldMapSetting::CMineState& entry : setting->GetMines()) {
    CCombatItemMine& mine = CreateMine(*m_parts.ordnance, entry.side, -1, kMineItem, entry.position);
    if (entry.known) LearnItem(mine);
  }
}

// Spots are numbered from 1 in the order the level lists them, and the saved used flag is looked
// up by that count. The order must stay the same between visits, or the flag would land on another
// spot.
void CLevelSetup::PlaceExplosivesSpots(CWorldMapSetting* setting) {
  int32_t number = 0;
  for (const Logic::CObject* object : ObjectsOf(kLayerFixtures, kTypeExplosivesSpot)) {
    ++number;
    const CMatVector3& e = object->extents;
    // The two points are the middles of the box's opposite faces along its local z axis, and the
    // ray runs from the first to the second.
    const CMatVector3 a = object->position + TransformVectorByMatrix3(CMatVector3(e.x, e.y, 0.0f), object->orientation);
    const CMatVector3 b =
        object->position + TransformVectorByMatrix3(CMatVector3(e.x, e.y, 2.0f * e.z), object->orientation);
    // Preset to the far face, which stands if the cast writes no hit.
    CMatVector3 spot = b;
    m_parts.ordnance->caster.CastCombatSegmentPoint(kSegmentKind, 0, CCombatRayCaster::kNoExclusion, a, b, spot);
    const CMatVector3 across = b - a;
    const float length = across.Length();
    // A box without depth has no direction to step back along.
    if (length > 0.0f) spot = spot - across * (kSpotInset / length);
    CCombatItemExplosivesSpot& created =
        CreateExplosivesSpot(*m_parts.ordnance, number, spot, object->orientation, object);
    // A used spot is still created and then taken through active to removed, in that order.
    if (setting != nullptr && setting->GetSpotUsed(number)) {
      created.SetState(CCombatItem::kStateActive, -1);
      created.SetState(CCombatItem::kStateRemoved, -1);
    }
  }
}

// The record is found by the number in the object's name, so doors with the same number share one
// saved state. A number of 0 is not skipped here, unlike for containers.
void CLevelSetup::PlaceDoors(CWorldMapSetting* setting) {
  for (const Logic::CObject* object : ObjectsOf(kLayerFixtures, kTypeDoor)) {
    const int32_t number = ReadObjectNumber(object->name);
    const CWorldMapSetting::CDoorState record =
        setting != nullptr ? setting->GetDoorState(number) : CWorldMapSetting::CDoorState{};
    CCombatItemDoor& door =
        CCombatItemDoor::CreateDoor(object->subtype, *m_parts.combat, GetObjectCentre(*object), object, number,
                                    record.open, record.lock, record.lockDifficulty);
    if (record.known) LearnItem(door);
  }
}

// A heap is dropped to the ground and moved onto the mesh, while other kinds stay at the position
// given. A negative capacity leaves the container's access value as it was built.
CCombatItemContainer& CLevelSetup::CreateContainer(int32_t kind, const std::vector<CItemSlot>& items, bool known,
                                                   int32_t state, int32_t number, int32_t capacity,
                                                   CMatVector3 position, const Logic::CObject* source) {
  CCombat& combat = *m_parts.combat;
  if (kind == kHeapContainer) {
    const CMatVector3 up(0.0f, 1.0f, 0.0f);
    // The ray starts 5 above the position so that a heap lying on the floor does not start its ray
    // at the surface itself. For a height of 12 it runs from 17 down to -88, and the lower end is
    // the preset result.
    CMatVector3 ground = position - up * kHeapDrop;
    m_parts.ordnance->caster.CastCombatSegmentPoint(kSegmentKind, 0, CCombatRayCaster::kNoExclusion,
                                                    position + up * kHeapRaise, position - up * kHeapDrop, ground);
    position = ground;
    if (CNavMesh* mesh = combat.GetNavMesh()) mesh->SnapPointBySize(position, kHeapSnapPreset, kHeapSnapExtents);
  }
  auto container = std::make_unique<CCombatItemContainer>(combat, position, source, number, kind, items);
  if (capacity >= 0) container->GetContainer().SetAccessValue(capacity);
  // Ownership passes to the combat here, so the code below works through the returned reference
  // and no longer through the moved pointer.
  auto& stored = static_cast<CCombatItemContainer&>(combat.RegisterCombatItem(std::move(container)));
  if (known) LearnItem(stored);
  stored.SetState(state, -1);
  return stored;
}

// The whole layer is fetched because the type is not a filter here but tells how the capacity is
// set. An object named "14" with type 1 and subtype 30 becomes container 14 with capacity 30.
// Objects whose name gives no positive number are left out.
void CLevelSetup::PlaceContainers(CWorldMapSetting* setting) {
  std::vector<Logic::CObject*> objects;
  m_parts.level->GetObjectsOfLayer(kLayerContainers, objects);
  for (const Logic::CObject* object : objects) {
    const bool airMail = object->name == kAirMailName;
    const int32_t number = airMail ? kAirMailNumber : ReadObjectNumber(object->name);
    if (number <= 0) continue;
    int32_t capacity = -1;
    if (object->type == kContainerNotPlaced) continue;
    if (object->type == kContainerSizedByObject) capacity = object->subtype;
    CWorldMapSetting::CContainerState record;
    if (setting != nullptr) record = setting->GetContainerState(number);
    std::vector<CItemSlot> items = record.items;
    bool known = record.known;
    // The delivery step works on the copied list after the saved items are in it, and an air mail
    // container is known from the start whatever the record says.
    if (airMail) {
      if (m_parts.finances != nullptr) m_parts.finances->TakeDeliveredItems(items);
      known = true;
    }
    CreateContainer(kFixtureContainer, items, known, record.state, number, capacity, GetObjectCentre(*object), object);
  }
  // Loose heaps exist only in the saved setting. They have no level object, number or capacity,
  // hence the null source and the two -1 values.
  if (setting == nullptr) return;
  for (const CWorldMapSetting::CLooseContainerState& entry : setting->GetLooseContainers()) {
    CreateContainer(kHeapContainer, entry.items, entry.known, entry.state, -1, -1, entry.position, nullptr);
  }
}

void CLevelSetup::PlaceLadders() {
  for (const Logic::CObject* object : ObjectsOf(kLayerLadders, 0)) {
    CCombatItemLadder::CreateLadder(*m_parts.combat, GetObjectCentre(*object), object);
  }
}

// The first entry of the link list names the level object the area belongs to. The id stays -1
// when there is no link or no item was made from that object, and the area is still added.
void CLevelSetup::RegisterAreas() {
  if (m_parts.areaWatch == nullptr) return;
  for (const Logic::CObject* object : ObjectsOf(kLayerAreas, 0)) {
    int32_t id = -1;
    const std::vector<uint32_t>& links = object->lists[kAreaLinkList];
    if (!links.empty()) {
      if (const CCombatItem* item = m_parts.combat->FindItemBySourceObject(links.front())) id = item->GetId();
    }
    m_parts.areaWatch->AddArea(object, id);
  }
}

// Character placement snaps to ground connected to these seeds, so the marks have to be set before
// it looks for free ground or clips routes.
void CLevelSetup::MarkSeedPolygons() {
  CNavMesh* mesh = m_parts.combat->GetNavMesh();
  if (mesh == nullptr) return;
  for (const Logic::CObject* object : ObjectsOf(kLayerPosts, kTypeSeed)) {
    mesh->MarkConnectedPolys(object->position, kSeedPreset, kSeedFlags);
  }
}

// Tanks need a building to decide their side, target dummies do not. Centres are snapped to the
// mesh when there is one and otherwise used as they are.
void CLevelSetup::PlaceVehicles() {
  CCombat& combat = *m_parts.combat;
  CNavMesh* mesh = combat.GetNavMesh();
  for (const Logic::CObject* object : ObjectsOf(kLayerFixtures, kTypeTank)) {
    CMatVector3 centre = GetObjectCentre(*object);
    if (mesh != nullptr) mesh->SnapPointBySize(centre, kVehicleSnapPreset, kVehicleExtents);
    int32_t owner = 6;
    // A tank takes its side from the nearest building; without any building
    // there is nothing to decide it by, so the tank is left out.
    if (!m_parts.nearestBuildingSide || !m_parts.nearestBuildingSide(centre, owner)) continue;
    // The owner only decides whether the tank becomes a vehicle; the vehicle itself gets
    // kVehicleSide. For other owners no vehicle is made, and the object's outline just changes the
    // flags of the mesh polygons under it.
    if (GetSideRelation(0, owner) == 2) {
      const int32_t id = combat.TakeNextItemId();
      combat.AddVehicle(
          id, std::make_unique<CVehicleTank>(*m_parts.ordnance, id, kVehicleSide, centre, object->GetHeading()));
    } else if (mesh != nullptr) {
      mesh->ToggleFlagsInObjectShape(MakeNavObjectShape(*object), kFootprintFlags, kFootprintPolys, true);
    }
  }
  for (const Logic::CObject* object : ObjectsOf(kLayerFixtures, kTypeTargetDummy)) {
    // The dummy stands 3 units along the object's negative local z axis from the box's middle, and
    // the offset turns with the object.
    CMatVector3 centre =
        GetObjectCentre(*object) + TransformVectorByMatrix3(CMatVector3(0.0f, 0.0f, kDummyDepth), object->orientation);
    if (mesh != nullptr) mesh->SnapPointBySize(centre, kVehicleSnapPreset, kVehicleExtents);
    // A dummy keeps the id of its level object, whereas a tank takes the next item id from the
    // combat.
    const auto id = static_cast<int32_t>(object->id);
    combat.AddVehicle(id, std::make_unique<CVehicleTargetDummy>(id, kVehicleSide, centre, object->GetHeading()));
  }
}

}  // namespace Logic::KS
