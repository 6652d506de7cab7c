/*
 * Writes the state of a running level into one binary block and rebuilds it from there. Save puts
 * out its sections in a fixed order and Load reads them back in that order, so a field added,
 * dropped or moved on one side has to change on the other. The version byte at the front tells
 * Load which sections and fields an older block lacks. Characters, brains, knowledge and vehicles
 * write their own records into the same stream, and one that read too little or too much would
 * shift everything after it. Load also depends on order: level items come before characters, and a
 * guard post is taken before its brain is made.
 */
#include "rules/ai/level_state.h"

#include <set>
#include <string>
#include <vector>

#include "code_shared/base/random.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "rules/ai/ai_army.h"
#include "rules/ai/brain.h"
#include "rules/ai/knowledge_ai_view.h"
#include "rules/ai/player_control_ai.h"
#include "rules/ai/vehicle_tank.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/finances_stream.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_item_mine.h"
#include "rules/tactical/npc_groups.h"
#include "rules/tactical/player_control_local.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

namespace level_state_detail {

// Each of these is the first version whose blocks hold the named part, and Load skips that part
// for lower versions. Save writes only the layout of CLevelState::kVersion, so a new part needs a
// higher kVersion and a constant of its own here.
constexpr uint8_t kFirstVehicleVersion = 2;
constexpr uint8_t kFirstControlVersion = 3;
constexpr uint8_t kFirstDoorVersion = 4;
constexpr uint8_t kFirstItemIdVersion = 5;
constexpr uint8_t kFirstPostKindVersion = 6;
// Constructor arguments for vehicles that Load makes; the block has no separate field for side or
// hit points in front of the vehicle's own record.
constexpr int32_t kPlainVehicleSide = 2;
constexpr int32_t kPlainVehicleHitPoints = 100;
// The role written for a computer character that has no brain and therefore no orders to copy.
constexpr int32_t kNoRoleKind = 8;

// The key of the combat group list that holds the character; -1 for none.
int32_t GroupOf(const CCombat& combat, int32_t id) {
  // A linear search through the member lists; if an id stood in two groups, the first one in the
  // map's order would win.
  for (const auto& [group, members] : combat.GetGroupMembers()) {
    for (int32_t member : members) {
      if (member == id) return group;
    }
  }
  return -1;
}

// The post the character holds: the building's group, the building's index,
// the post's kind and its place in the list of that kind.
bool FindHeldPost(const CBrainAssignment& assignment, int32_t id, int32_t& group, int32_t& building, int32_t& kind,
                  int32_t& slot) {
  const CBuildingTarget* target = assignment.Building;
  // A building without a group counts as no post, because the group's id is what Load starts from
  // when it looks the building up again.
  if (target == nullptr || target->Group == nullptr) return false;
  std::vector<CGuardPost*> posts;
  // Collects just the posts of the kind in assignment.Slot, so a post of another kind that carries
  // the same id is not found.
  target->CollectPosts(posts, assignment.Slot);
  for (const CGuardPost* post : posts) {
    if (post->AssignedId != id) continue;
    group = target->Group->Id;
    building = target->Index;
    kind = assignment.Slot;
    // The slot is the post's own ListIndex, not its position in the collected vector, as Load
    // passes it to GetPost together with the kind.
    slot = post->ListIndex;
    return true;
  }
  return false;
}

// The kind of post a computer character holds by its saved role. A building
// defender whose post has a patrol route, or stands away from its building,
// guards as an area defender; it still holds the building's guard post.
int32_t HeldPostKind(int32_t role) {
  return GetPostKindOfRole(role == Role::kAreaDefender ? Role::kBuildingDefender : role);
}

// ReadBody reads these five fields in the same order. The id goes out as unsigned and is cast back
// by I32, so a negative id survives the round trip.
void WritePlace(CRecordOut& out, int32_t id, const CTacticalCharacter& character) {
  const CMatVector3 position = character.GetPosition();
  out.U32(static_cast<uint32_t>(id)).F32(position.x).F32(position.y).F32(position.z).F32(character.GetHeading());
}

// Reads the block's plain values without reporting failure at each one. Callers read a whole group
// of fields and then ask Ok once, before they use any of them. Errors go to the string that the
// caller of Load handed in.
class CReader {
 public:
  CReader(CBaseStreamIn& stream, std::string& error) : m_stream(stream), m_error(error) {}
  uint32_t U32() {
    uint32_t value = 0;
    StreamReadU32(m_stream, value);
    return value;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32() {
    float value = 0.0f;
    StreamReadF32(m_stream, value);
    return value;
  }
  uint8_t U8() {
    uint8_t value = 0;
    StreamReadU8(m_stream, value);
    return value;
  }
  CMatVector3 Vector() {
    CMatVector3 value;
    value.x = F32();
    value.y = F32();
    value.z = F32();
    return value;
  }
  // A count no larger than the level can hold.
  bool Count(uint32_t& count, const char* what) {
    // The limit is checked before a caller loops over the count or sizes a vector by it, so a
    // damaged count cannot ask for huge memory. A count of 4096 passes, 4097 fails.
    count = U32();
    if (m_stream.HasFailed()) return Fail(std::string("the block ends before the ") + what);
    if (count > CLevelState::kMaxEntries) return Fail(std::string("too many ") + what);
    return true;
  }
  bool Fail(const std::string& what) {
    // The first message stays, since it is closest to the cause. The result is always false, which
    // lets callers write "return in.Fail(...)".
    if (m_error.empty()) m_error = "level state: " + what;
    return false;
  }
  bool Ok(const std::string& what) { return m_stream.HasFailed() ? Fail(what) : true; }
  CBaseStreamIn& Stream() { return m_stream; }

 private:
  CBaseStreamIn& m_stream;
  std::string& m_error;
};

// A remote charge that the character set is armed again on its spot.
void RearmCharges(CCombat& combat, CTacticalCharacter& character) {
  // The charges are found by item id, so the level's items must already exist under their saved
  // ids when this runs. An id that leads to no item, or to an item that is no explosives spot, is
  // skipped.
  for (uint32_t id : character.GetPlantedCharges()) {
    auto* spot = dynamic_cast<CCombatItemExplosivesSpot*>(combat.GetCombatItemById(static_cast<int32_t>(id)));
    if (spot == nullptr) continue;
    spot->SetChargeKind(CCombatItemExplosivesSpot::kChargeRemote);
    spot->SetState(CCombatItem::kStateActive, character.GetWorldCharacter().GetId());
  }
}

// The items setting the level up makes again.
bool IsSetUpKind(int32_t kind) {
  return kind == CCombatItem::kKindContainer || kind == CCombatItem::kKindMine || kind == CCombatItem::kKindDoor ||
         kind == CCombatItem::kKindLadder || kind == CCombatItem::kKindExplosivesSpot;
}

void WriteItemIds(CRecordOut& out, const CCombat& combat) {
  // The items are gathered first because their number has to stand in front of the entries.
  std::vector<const CCombatItem*> items;
  for (const auto& [id, item] : combat.GetCombatItems()) {
    if (IsSetUpKind(item->GetKind())) items.push_back(item.get());
  }
  out.I32(combat.GetNextItemId()).U32(static_cast<uint32_t>(items.size()));
  for (const CCombatItem* item : items) {
    const CMatVector3& at = item->GetPosition();
    out.I32(item->GetId()).I32(item->GetKind()).F32(at.x).F32(at.y).F32(at.z);
  }
}

// Reads what WriteItemIds wrote. A bad entry ends the load before the level is set up, so the plan
// handed to the combat holds distinct ids below the next free one.
bool ReadItemIds(CReader& in, std::vector<CCombat::CPlannedItemId>& plan, int32_t& nextId) {
  nextId = in.I32();
  uint32_t count = 0;
  if (!in.Count(count, "item ids")) return false;
  if (nextId < 0) return in.Fail("the next item id is negative");
  std::set<int32_t> ids;
  for (uint32_t i = 0; i < count; ++i) {
    CCombat::CPlannedItemId entry;
    entry.id = in.I32();
    entry.kind = in.I32();
    entry.position = in.Vector();
    if (!in.Ok("the block ends inside the item ids")) return false;
    // With nextId 12, id 11 is accepted and 12 refused, since 12 is the number the next new item
    // would take. The insert answers false for an id already listed.
    if (entry.id < 0 || entry.id >= nextId || !ids.insert(entry.id).second || !IsSetUpKind(entry.kind)) {
      return in.Fail("item id " + std::to_string(entry.id) + " is out of range, listed twice or of no level kind");
    }
    plan.push_back(entry);
  }
  return true;
}

// Reads one character's place and record and makes its body. The caller owns the returned pointer
// and must wrap it at once; null means that the error is already set, so the caller just returns
// false.
CTacticalCharacter* ReadBody(const CLevelStateParts& parts, CReader& in, int32_t& id, const char* what) {
  id = in.I32();
  const CMatVector3 position = in.Vector();
  const float heading = in.F32();
  if (!in.Ok(std::string("the block ends inside ") + what)) return nullptr;
  CWorldCharacter* character = parts.findCharacter ? parts.findCharacter(id) : nullptr;
  if (character == nullptr) {
    in.Fail(std::string(what) + " " + std::to_string(id) + " is no character of the world");
    return nullptr;
  }
  // Bodies read earlier are already in the combat, so this also finds a computer character that
  // was listed among the player's characters.
  if (parts.combat->GetPlayerById(id) != nullptr) {
    in.Fail(std::string(what) + " " + std::to_string(id) + " is listed twice");
    return nullptr;
  }
  // The callback reads the character's record from this same stream, directly behind the heading.
  // A missing callback, a null body and an unloaded body all end as an unreadable record.
  std::unique_ptr<CTacticalCharacter> body =
      parts.makeCharacter ? parts.makeCharacter(*character, position, heading, in.Stream()) : nullptr;
  if (!body || !body->IsLoaded() || in.Stream().HasFailed()) {
    in.Fail(std::string("the record of ") + what + " " + std::to_string(id) + " cannot be read");
    return nullptr;
  }
  return body.release();
}

}  // namespace level_state_detail

using namespace level_state_detail;

bool CLevelState::Save(const CLevelStateParts& parts, CBaseStreamOut& stream) {
  CCombat& combat = *parts.combat;
  CRecordOut out(stream);
  out.U8(kVersion);
  // The ids come first because Load needs them before it sets the level up, and everything else is
  // restored into that level.
  WriteItemIds(out, combat);

  // Collected before writing, as the count precedes the records. Local controls of another side,
  // or whose player is no tactical character, are left out of this section.
  std::vector<std::pair<CPlayerControlQueue*, CTacticalCharacter*>> locals;
  for (CPlayerControlQueue* control : parts.controls->GetLocalControls()) {
    auto* character = dynamic_cast<CTacticalCharacter*>(&control->GetPlayer());
    if (character != nullptr && character->GetWorldCharacter().GetSide() == kSidePlayer) {
      locals.emplace_back(control, character);
    }
  }
  out.U32(static_cast<uint32_t>(locals.size()));
  for (const auto& [control, character] : locals) {
    WritePlace(out, character->GetWorldCharacter().GetId(), *character);
    // The cast picks the Save that CFileObject declares. The record goes straight into the stream,
    // and Nested receives its result.
    out.Nested(static_cast<CFileObject&>(*character).Save(stream));
    out.U32(static_cast<uint32_t>(control->GetSquadIndex()));
  }

  std::vector<CPlayerControlAI*> ais;
  for (const auto& [id, entry] : parts.army->GetController().GetControls()) {
    if (auto* control = dynamic_cast<CPlayerControlAI*>(entry.get())) ais.push_back(control);
  }
  out.U32(static_cast<uint32_t>(ais.size()));
  for (CPlayerControlAI* control : ais) {
    CTacticalCharacter& character = control->GetCharacter();
    const int32_t id = character.GetWorldCharacter().GetId();
    WritePlace(out, id, character);
    out.Nested(static_cast<CFileObject&>(character).Save(stream));
    CBrain* brain = control->GetBrain();
    CNPCGroupOrders orders;
    // Without a brain the orders keep this role and the assignment stays empty, so the fields
    // written below are the same for every computer character.
    orders.Role = kNoRoleKind;
    if (brain != nullptr) orders = brain->GetInfo().Orders;
    const CBrainAssignment assignment = brain != nullptr ? brain->GetInfo().Assignment : CBrainAssignment();
    out.I32(orders.Role).I32(orders.Unused).I32(orders.TargetId).U32(static_cast<uint32_t>(orders.Route.size()));
    for (const CMatVector3& point : orders.Route) out.F32(point.x).F32(point.y).F32(point.z);
    // Load hands this number to AddPlayer as the character's group; -1 stands for a character in
    // no group list.
    out.I32(GroupOf(combat, id));
    out.F32(assignment.GuardPosition.x).F32(assignment.GuardPosition.y).F32(assignment.GuardPosition.z);
    out.F32(assignment.GuardHeading);
    int32_t group = -1;
    int32_t building = -1;
    int32_t kind = -1;
    int32_t slot = -1;
    if (FindHeldPost(assignment, id, group, building, kind, slot)) {
      // The flag byte tells Load whether four numbers follow: a held post takes 17 bytes, no post
      // takes one.
      out.U8(1).I32(group).I32(building).I32(kind).I32(slot);
    } else {
      out.U8(0);
    }
    out.Nested(static_cast<CPlayerControlQueue&>(*control).Save(stream));
    // Stands in for a missing brain so that a brain record is always present. Load keeps a spare
    // of its own to read it into.
    CBrainInfo spare(control, orders, assignment);
    out.Nested((brain != nullptr ? brain->GetInfo() : spare).Save(stream));
    auto* knowledge = dynamic_cast<CKnowledgeAIView*>(&control->GetKnowledge());
    // Serves the same purpose for knowledge that is no CKnowledgeAIView: an empty record keeps the
    // layout fixed.
    CKnowledge empty(character.GetWorldCharacter().GetSide(), id, &combat);
    out.Nested(knowledge != nullptr ? knowledge->GetRecord().Save(stream) : empty.Save(stream));
  }

  out.U32(static_cast<uint32_t>(combat.GetVehicles().size()));
  for (const auto& [id, vehicle] : combat.GetVehicles()) {
    const CMatVector3& position = vehicle->GetStandPosition();
    // Type, id and place stand outside the vehicle's record because Load has to construct the
    // right class before that record can be read.
    out.I32(vehicle->GetVehicleType()).I32(id).F32(position.x).F32(position.y).F32(position.z);
    out.F32(vehicle->GetHeading());
    out.Nested(vehicle->Save(stream));
  }

  std::vector<CCombatItem*> doors;
  combat.GetCombatItemsOfKindExact(doors, CCombatItem::kKindDoor);
  out.U32(static_cast<uint32_t>(doors.size()));
  // One byte per door in list order, without an id. Every state other than closed is written as 1,
  // so a door caught in motion is restored as open.
  for (const CCombatItem* door : doors) out.U8(door->GetState() != CCombatItem::kStateClosed ? 1 : 0);
  return out.Ok();
}

bool CLevelState::Load(const CLevelStateParts& parts, CBaseStreamIn& stream, std::string& error) {
  CCombat& combat = *parts.combat;
  CReader in(stream, error);
  const uint8_t version = in.U8();
  if (!in.Ok("the block is empty")) return false;
  std::vector<CCombat::CPlannedItemId> plan;
  int32_t nextId = 0;
  // Blocks before version 5 have no ids; the plan then stays empty and nextId 0.
  if (version >= kFirstItemIdVersion && !ReadItemIds(in, plan, nextId)) return false;
  if (parts.setUpLevel) {
    // The plan applies only while setUpLevel runs and is cleared right after, so items made later
    // do not meet it. Without a callback the ids are still read, which moves the stream on to the
    // characters.
    combat.SetItemIdPlan(std::move(plan), nextId);
    parts.setUpLevel();
    combat.ClearItemIdPlan();
  }

  // The loaded records replace what the rebuilding draws, so the generator
  // continues exactly where the saving program left it.
  const CBaseRandom generator = combat.GetRandom();
  // The destructor puts the generator back on every way out, the failing returns included. The
  // copy is taken after setUpLevel, so draws made during the set-up are not undone. It must be
  // declared before this object, which refers to it.
  struct CRestore {
    CCombat& combat;
    const CBaseRandom& generator;
    ~CRestore() { combat.GetRandom() = generator; }
  } restore{combat, generator};

  uint32_t count = 0;
  if (!in.Count(count, "player's characters")) return false;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t id = -1;
    std::unique_ptr<CTacticalCharacter> body(ReadBody(parts, in, id, "player's character"));
    if (!body) return false;
    const int32_t squad = in.I32();
    if (!in.Ok("the block ends inside a player's character")) return false;
    // The reference is taken before the move, since body is empty afterwards and the control and
    // the charges still need the character.
    CTacticalCharacter& stored = *body;
    combat.AddPlayer(std::move(body), squad);
    parts.controls->AddLocalControl(stored, combat, squad);
    RearmCharges(combat, stored);
  }

  if (!in.Count(count, "computer characters")) return false;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t id = -1;
    std::unique_ptr<CTacticalCharacter> body(ReadBody(parts, in, id, "computer character"));
    if (!body) return false;
    CNPCGroupOrders orders;
    orders.Role = in.I32();
    orders.Unused = in.I32();
    orders.TargetId = in.I32();
    uint32_t points = 0;
    if (!in.Count(points, "route points")) return false;
    // The points are read unchecked; a stream that ends among them is noticed by the Ok below,
    // before the route is used.
    for (uint32_t p = 0; p < points; ++p) orders.Route.push_back(in.Vector());
    const int32_t group = in.I32();
    CBrainAssignment assignment;
    assignment.GuardPosition = in.Vector();
    assignment.GuardHeading = in.F32();
    const uint8_t hasPost = in.U8();
    int32_t postGroup = -1;
    int32_t postBuilding = -1;
    // Older blocks name no kind: the one the role stands at.
    int32_t postKind = HeldPostKind(orders.Role);
    int32_t postSlot = -1;
    if (hasPost != 0) {
      postGroup = in.I32();
      postBuilding = in.I32();
      // Reading a kind from an older block would take the slot for the kind and shift all that
      // follows.
      if (version >= kFirstPostKindVersion) postKind = in.I32();
      postSlot = in.I32();
    }
    if (!in.Ok("the block ends inside a computer character")) return false;
    // The post is taken again before the army gives the brain, so that it
    // is this post the brain guards, whatever role its brain took since.
    CCombatGroup* postOwner = parts.groups != nullptr ? parts.groups->FindGroup(postGroup) : nullptr;
    // Any failed lookup, a missing group table included, leads to no post. The character is still
    // restored, with its guard position and heading.
    CBuildingTarget* building = postOwner != nullptr ? postOwner->GetBuilding(postBuilding) : nullptr;
    CGuardPost* post = building != nullptr ? building->GetPost(postKind, postSlot) : nullptr;
    // A post that someone else holds by now is not taken away; the character then goes without
    // one. Area points into the post itself, so the post must outlive the assignment.
    if (post != nullptr && (post->IsFree() || post->AssignedId == id)) {
      building->AssignPostTo(*post, id);
      assignment.Slot = postKind;
      assignment.Building = building;
      assignment.Area = &post->Route;
    }
    CTacticalCharacter& stored = *body;
    combat.AddPlayer(std::move(body), group);
    parts.army->AddControl(stored, combat, orders, assignment);
    RearmCharges(combat, stored);
    // Blocks of versions 1 and 2 end a computer character here, and it keeps the state AddControl
    // gave it.
    if (version < kFirstControlVersion) continue;
    CPlayerControlAI* control = parts.army->GetAIControl(id);
    if (control == nullptr) return in.Fail("computer character " + std::to_string(id) + " got no control");
    if (!static_cast<CPlayerControlQueue&>(*control).Load(stream)) {
      return in.Fail("the control record of computer character " + std::to_string(id) + " cannot be read");
    }
    CBrainInfo spare(control, orders, assignment);
    // Without a brain the record is read into the spare and dropped, which leaves the stream at
    // the knowledge record.
    CBrainInfo& info = control->GetBrain() != nullptr ? control->GetBrain()->GetInfo() : spare;
    if (!info.Load(stream)) {
      return in.Fail("the brain record of computer character " + std::to_string(id) + " cannot be read");
    }
    auto* knowledge = dynamic_cast<CKnowledgeAIView*>(&control->GetKnowledge());
    CKnowledge empty(stored.GetWorldCharacter().GetSide(), id, &combat);
    if (!(knowledge != nullptr ? knowledge->GetRecord().Load(stream) : empty.Load(stream))) {
      return in.Fail("the knowledge record of computer character " + std::to_string(id) + " cannot be read");
    }
    // The record was loaded directly, past the view, so the view is refreshed from it.
    if (knowledge != nullptr) knowledge->Refresh();
  }

  if (version >= kFirstVehicleVersion) {
    if (!in.Count(count, "vehicles")) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t kind = in.I32();
      const int32_t id = in.I32();
      const CMatVector3 position = in.Vector();
      const float heading = in.F32();
      if (!in.Ok("the block ends inside a vehicle")) return false;
      std::unique_ptr<CVehicle> vehicle;
      // A tank can only be made with the ordnance services. Without them, and for any type not
      // named here, a plain vehicle is made.
      if (kind == CVehicle::kTypeTank && parts.ordnance != nullptr) {
        vehicle = std::make_unique<CVehicleTank>(*parts.ordnance, id, kPlainVehicleSide, position, heading);
      } else if (kind == CVehicle::kTypeTargetDummy) {
        vehicle = std::make_unique<CVehicleTargetDummy>(id, kPlainVehicleSide, position, heading);
      } else {
        vehicle = std::make_unique<CVehicle>(id, CVehicle::kTypePlain, kPlainVehicleSide, position, heading,
                                             kPlainVehicleHitPoints, 0, 0);
      }
      if (!vehicle->Load(stream)) return in.Fail("the record of vehicle " + std::to_string(id) + " cannot be read");
      // Checked before AddVehicle, so a repeated id ends the load instead of reaching the combat a
      // second time.
      if (combat.GetVehicleById(id) != nullptr) return in.Fail("vehicle " + std::to_string(id) + " is listed twice");
      combat.AddVehicle(id, std::move(vehicle));
    }
  }

  if (version >= kFirstDoorVersion) {
    if (!in.Count(count, "doors")) return false;
    // All bytes are read before the number of doors is compared, so the section is consumed even
    // when it does not fit this level.
    std::vector<uint8_t> open(count);
    for (uint8_t& value : open) value = in.U8();
    if (!in.Ok("the block ends inside the doors")) return false;
    std::vector<CCombatItem*> doors;
    combat.GetCombatItemsOfKindExact(doors, CCombatItem::kKindDoor);
    // Doors of another level than the saved one keep their state.
    if (doors.size() == open.size()) {
      for (size_t i = 0; i < doors.size(); ++i) {
        auto* door = dynamic_cast<CCombatItemDoor*>(doors[i]);
        if (door == nullptr) continue;
        // The door stands at once as it stood in the save.
        const int32_t rest = open[i] != 0 ? CCombatItem::kStateOpen : CCombatItem::kStateClosed;
        // Ends any motion first so that GetState tells where the door rests. A door that set-up
        // left closed but was saved as 1 is then set to open, and the second FinishMotion ends the
        // motion this starts. The -1 stands where RearmCharges passes a character's id.
        door->FinishMotion();
        if (door->GetState() != rest) {
          door->SetState(rest, -1);
          door->FinishMotion();
        }
      }
    }
  }
  return true;
}

}  // namespace Logic::KS
