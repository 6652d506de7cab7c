/*
 * Builds the orders a tactical character can be given, predicts the pose each would leave it in,
 * and stores them in saves. The factories fill numbered integer, float and point slots whose
 * meaning depends on the kind, and the prediction code reads the same slots back, so the two must
 * change together. PredictPose works on a pose passed in by the caller and looks up characters and
 * items in the combat by id, so predictions can be chained from one command to the next. Loading
 * and saving share one fixed field order.
 */
#include "rules/tactical/player_command.h"

#include <vector>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "code_shared/navigation/path.h"
#include "rules/tactical/access_point.h"
#include "rules/tactical/combat_item_ladder.h"
#include "rules/tactical/player_pose.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

// Measured along the path, not in a straight line: a path of 35 ends the predicted walk at 25.
constexpr float kApproachShortfall = 10.0f;

// Factory commands carry sequence -1 until SetSequence gives them a number.
CPlayerCommand MakeFactoryCommand(int32_t kind) { return CPlayerCommand(-1, kind); }

CPlayerCommand MakeWithInt(int32_t kind, int32_t first) {
  CPlayerCommand command = MakeFactoryCommand(kind);
  command.SetIntParam(0, first);
  return command;
}

// An id always goes in slot 0 and its qualifier in slot 1; PredictPose and IsSameAttack rely on
// this.
CPlayerCommand MakeWithInts(int32_t kind, int32_t first, int32_t second) {
  CPlayerCommand command = MakeWithInt(kind, first);
  command.SetIntParam(1, second);
  return command;
}

CPlayerCommand MakeWithFloat(int32_t kind, float value) {
  CPlayerCommand command = MakeFactoryCommand(kind);
  command.SetFloatParam(0, value);
  return command;
}

CPlayerCommand MakeWithPoint(int32_t kind, const CMatVector3& point) {
  CPlayerCommand command = MakeFactoryCommand(kind);
  command.SetPointParam(0, point);
  return command;
}

}  // namespace

// Without a stream, or when the body cannot be read, the member defaults stand: sequence 0 and
// kNone. A Load from here reaches this class's LoadBody, not an override in a derived class,
// because the derived part does not exist yet.
CPlayerCommand::CPlayerCommand(CBaseStreamIn* stream)
    : CFileObject(FileTag::kPlayerCommand, FileVersion::kPlayerCommand) {
  if (stream != nullptr) Load(*stream);
}

CPlayerCommand::CPlayerCommand(int32_t sequence, int32_t kind)
    : CFileObject(FileTag::kPlayerCommand, FileVersion::kPlayerCommand), m_sequence(sequence), m_kind(kind) {}

CPlayerCommand CPlayerCommand::MakeStanceUp() { return MakeFactoryCommand(CommandKind::kStanceUp); }
CPlayerCommand CPlayerCommand::MakeStanceDown() { return MakeFactoryCommand(CommandKind::kStanceDown); }
CPlayerCommand CPlayerCommand::MakeTakeStance(int32_t stance) { return MakeWithInt(CommandKind::kTakeStance, stance); }
CPlayerCommand CPlayerCommand::MakeChangeArmament() { return MakeFactoryCommand(CommandKind::kChangeArmament); }
CPlayerCommand CPlayerCommand::MakeChangeOutfit() { return MakeFactoryCommand(CommandKind::kChangeOutfit); }

CPlayerCommand CPlayerCommand::MakeGoto(const CMatVector3& point, int32_t mode, float radius) {
  CPlayerCommand command = MakeWithPoint(CommandKind::kGoto, point);
  command.SetIntParam(0, mode);
  command.SetFloatParam(0, radius);
  return command;
}

// The mode sits in integer slot 1 because the target id takes slot 0, while MakeGoto keeps its
// mode in slot 0. Code that reads the mode has to check the kind first.
CPlayerCommand CPlayerCommand::MakeIntercept(int32_t targetId, int32_t mode, float radius) {
  CPlayerCommand command = MakeWithInts(CommandKind::kIntercept, targetId, mode);
  command.SetFloatParam(0, radius);
  return command;
}

CPlayerCommand CPlayerCommand::MakeHeal(int32_t id) { return MakeWithInt(CommandKind::kHeal, id); }
CPlayerCommand CPlayerCommand::MakeRepair(int32_t id) { return MakeWithInt(CommandKind::kRepair, id); }
CPlayerCommand CPlayerCommand::MakeDisarm(int32_t itemId) { return MakeWithInt(CommandKind::kDisarm, itemId); }
CPlayerCommand CPlayerCommand::MakeAccessContainer(int32_t itemId) {
  return MakeWithInt(CommandKind::kAccessContainer, itemId);
}
CPlayerCommand CPlayerCommand::MakeTrade(int32_t id) { return MakeWithInt(CommandKind::kTrade, id); }
CPlayerCommand CPlayerCommand::MakeCommunicate(int32_t id) { return MakeWithInt(CommandKind::kCommunicate, id); }
CPlayerCommand CPlayerCommand::MakeHandleDoor(int32_t doorId, int32_t operation) {
  return MakeWithInts(CommandKind::kHandleDoor, doorId, operation);
}
CPlayerCommand CPlayerCommand::MakeUseLadder(int32_t ladderId) {
  return MakeWithInt(CommandKind::kUseLadder, ladderId);
}

// Point slot 0 is what to face and slot 1 where to stand. MakeThrowGrenade has them the other way
// round: it stands at slot 0 and aims at slot 1.
CPlayerCommand CPlayerCommand::MakeRotateTo(const CMatVector3& facePoint, const CMatVector3& standPoint) {
  CPlayerCommand command = MakeWithPoint(CommandKind::kRotateTo, facePoint);
  command.SetPointParam(1, standPoint);
  return command;
}

CPlayerCommand CPlayerCommand::MakeAttack(const CMatVector3& point) {
  return MakeWithPoint(CommandKind::kAttack, point);
}
CPlayerCommand CPlayerCommand::MakeAttackPlayer(int32_t targetId, int32_t zone) {
  return MakeWithInts(CommandKind::kAttackPlayer, targetId, zone);
}
CPlayerCommand CPlayerCommand::MakeAttackRepeated(int32_t targetId, int32_t zone) {
  return MakeWithInts(CommandKind::kAttackRepeated, targetId, zone);
}
CPlayerCommand CPlayerCommand::MakeReload() { return MakeFactoryCommand(CommandKind::kReload); }

CPlayerCommand CPlayerCommand::MakeThrowGrenade(const CMatVector3& fromPoint, const CMatVector3& targetPoint,
                                                float value) {
  CPlayerCommand command = MakeWithPoint(CommandKind::kThrowGrenade, fromPoint);
  command.SetPointParam(1, targetPoint);
  command.SetFloatParam(0, value);
  return command;
}

CPlayerCommand CPlayerCommand::MakeMeleeAttack(int32_t targetId, int32_t value) {
  return MakeWithInts(CommandKind::kMeleeAttack, targetId, value);
}
CPlayerCommand CPlayerCommand::MakePlantExplosives(int32_t itemId, int32_t value) {
  return MakeWithInts(CommandKind::kPlantExplosives, itemId, value);
}
CPlayerCommand CPlayerCommand::MakeTriggerRemote() { return MakeFactoryCommand(CommandKind::kTriggerRemote); }
CPlayerCommand CPlayerCommand::MakePlantMine(const CMatVector3& point) {
  return MakeWithPoint(CommandKind::kPlantMine, point);
}
CPlayerCommand CPlayerCommand::MakeWait(float seconds) { return MakeWithFloat(CommandKind::kWait, seconds); }
CPlayerCommand CPlayerCommand::MakeBeg(float seconds) { return MakeWithFloat(CommandKind::kBeg, seconds); }
CPlayerCommand CPlayerCommand::MakeSetFireMode(int32_t mode) { return MakeWithInt(CommandKind::kSetFireMode, mode); }

// One shared instance, built on the first call, so the returned reference stays valid while the
// program runs.
const CPlayerCommand& CPlayerCommand::EmptyPlayerCommand() {
  static const CPlayerCommand empty(-1, CommandKind::kNone);
  return empty;
}

bool CPlayerCommand::IsCancellable() const {
  return m_kind != CommandKind::kChangeArmament && m_kind != CommandKind::kChangeOutfit;
}

// Attacks with kAttackPlayer must agree in target and zone: target 7 in zones 1 and 2 makes two
// different attacks. For kMeleeAttack the target alone decides and the second value is ignored.
// Other kinds never match, not even two equal kAttackRepeated commands.
bool CPlayerCommand::IsSameAttack(const CPlayerCommand& other) const {
  if (m_kind != other.m_kind) return false;
  if (m_kind == CommandKind::kAttackPlayer) {
    return m_intParams[0] == other.m_intParams[0] && m_intParams[1] == other.m_intParams[1];
  }
  if (m_kind == CommandKind::kMeleeAttack) return m_intParams[0] == other.m_intParams[0];
  return false;
}

// The path starts at the pose's position, not the character's present one, so a prediction
// continues from where the previous command left off. The character itself is needed only to
// search the path. On any failure the pose stays unchanged.
bool CPlayerCommand::PredictApproach(CPlayerPose& pose, const CCombat& combat) const {
  const CPlayer* target = combat.GetPlayerById(m_intParams[0]);
  const auto* walker = dynamic_cast<const CTacticalPlayer*>(combat.GetPlayerById(pose.GetCharacterId()));
  if (target == nullptr || walker == nullptr) return false;
  CNavPath path(pose.GetPosition(), target->GetPosition());
  if (!walker->FindPath(path)) return false;
  // The walk stops this much path short of the target.
  CMatVector3 point;
  if (!path.GetPointAtDistance(path.GetLength() - kApproachShortfall, point)) return false;
  pose.SetPosition(point);
  return true;
}

// The result speaks of the position only: changes of stance or facing still return false, so a
// caller must not take false to mean an untouched pose. Stances run from 0 to 3 for the two step
// kinds, which do nothing at their end of the range; kTakeStance uses the stored stance as given
// and clears the table points even if the stance stays the same.
bool CPlayerCommand::PredictPose(CPlayerPose& pose, const CCombat& combat) const {
  switch (m_kind) {
    case CommandKind::kStanceUp:
      if (pose.GetStance() != 3) {
        pose.SetStance(pose.GetStance() + 1);
        pose.ClearTablePoints();
      }
      return false;
    case CommandKind::kStanceDown:
      if (pose.GetStance() != 0) {
        pose.SetStance(pose.GetStance() - 1);
        pose.ClearTablePoints();
      }
      return false;
    case CommandKind::kTakeStance:
      pose.ClearTablePoints();
      pose.SetStance(m_intParams[0]);
      return false;
    // The point is taken as reached: no path is searched and the radius of a kGoto is not
    // considered.
    case CommandKind::kGoto:
    case CommandKind::kPlantMine: pose.SetPosition(m_points[0]); return true;
    // These kinds all hold a character's id in integer slot 0, which PredictApproach reads.
    case CommandKind::kIntercept:
    case CommandKind::kHeal:
    case CommandKind::kRepair:
    case CommandKind::kTrade:
    case CommandKind::kCommunicate:
    case CommandKind::kMeleeAttack: return PredictApproach(pose, combat);
    // Uses the item's own position with no path search, unlike containers and doors, which go
    // through an access point.
    case CommandKind::kDisarm: {
      const CCombatItem* item = combat.GetCombatItemByIdConst(m_intParams[0]);
      if (item == nullptr) return false;
      pose.SetPosition(item->GetPosition());
      return true;
    }
    case CommandKind::kRotateTo:
      pose.LookAt(m_points[0]);
      pose.SetPosition(m_points[1]);
      return true;
    case CommandKind::kAttack: pose.LookAt(m_points[0]); return false;
    case CommandKind::kAttackPlayer:
    case CommandKind::kAttackRepeated: {
      const CPlayer* target = combat.GetPlayerById(m_intParams[0]);
      // A target that is no longer found leaves the facing as it was.
      if (target != nullptr) pose.LookAt(target->GetPosition());
      return false;
    }
    case CommandKind::kThrowGrenade:
      pose.SetPosition(m_points[0]);
      pose.LookAt(m_points[1]);
      return true;
    case CommandKind::kAccessContainer:
    case CommandKind::kHandleDoor:
    case CommandKind::kPlantExplosives: return PredictAccessPoint(pose, combat);
    case CommandKind::kUseLadder: return PredictLadderEnd(pose, combat);
    default: return false;
  }
}

// Only the origin of the chosen ray is used, so the pose keeps its old facing. A missing item, a
// character that is not a CTacticalPlayer or no usable point leaves the pose unchanged.
bool CPlayerCommand::PredictAccessPoint(CPlayerPose& pose, const CCombat& combat) const {
  const CCombatItem* item = combat.GetCombatItemByIdConst(m_intParams[0]);
  const auto* walker = dynamic_cast<const CTacticalPlayer*>(combat.GetPlayerById(pose.GetCharacterId()));
  if (item == nullptr || walker == nullptr) return false;
  std::vector<CMatRay> points;
  item->GetAccessPoints(points);
  CMatRay chosen;
  if (!ChooseAccessPoint(*walker, pose.GetPosition(), points, chosen)) return false;
  pose.SetPosition(chosen.origin);
  return true;
}

// Path length stands in for which end the character is at: with the foot 2 away and the top 9
// away, the climb is predicted to end at the top. If just one end can be reached, that one is
// taken, and equal lengths keep the foot, which is tried first. An item that is not a ladder fails
// the cast and predicts nothing.
bool CPlayerCommand::PredictLadderEnd(CPlayerPose& pose, const CCombat& combat) const {
  const auto* ladder = dynamic_cast<const CCombatItemLadder*>(combat.GetCombatItemByIdConst(m_intParams[0]));
  const auto* walker = dynamic_cast<const CTacticalPlayer*>(combat.GetPlayerById(pose.GetCharacterId()));
  if (ladder == nullptr || walker == nullptr) return false;
  // The climb ends at the farther of the ends the walker can reach.
  float best = 0.0f;
  CMatVector3 end;
  for (const CMatVector3& candidate : {ladder->GetFootPoint(), ladder->GetTopPoint()}) {
    CNavPath path(pose.GetPosition(), candidate);
    if (walker->FindPath(path) && path.GetLength() > best) {
      best = path.GetLength();
      end = candidate;
    }
  }
  // Still 0 when neither end gave a path longer than 0; no end was chosen then, so the pose must
  // not be moved.
  if (!(best > 0.0f)) return false;
  pose.SetPosition(end);
  return true;
}

// Everything is read into locals and copied to the members only after the whole body has arrived.
// The order is fixed: sequence 4 bytes, kind 1, points 36, integers 16, reserved 2, floats 8,
// together the 67 of kBodySize. The version is not consulted, and m_linked is not part of the
// body, so it keeps its value.
bool CPlayerCommand::LoadBody(CBaseStreamIn& stream, uint16_t /*version*/) {
  int32_t sequence = 0;
  uint8_t kind = 0;
  std::array<CMatVector3, 3> points{};
  std::array<int32_t, 4> intParams{};
  std::array<uint8_t, 2> reserved{};
  std::array<float, 2> floatParams{};
  StreamReadI32(stream, sequence);
  StreamReadU8(stream, kind);
  for (CMatVector3& point : points) {
    StreamReadF32(stream, point.x);
    StreamReadF32(stream, point.y);
    StreamReadF32(stream, point.z);
  }
  for (int32_t& value : intParams) StreamReadI32(stream, value);
  for (uint8_t& value : reserved) StreamReadU8(stream, value);
  for (float& value : floatParams) StreamReadF32(stream, value);
  // A short record leaves the command as it was.
  if (stream.HasFailed()) return false;
  m_sequence = sequence;
  m_kind = kind;
  m_points = points;
  m_intParams = intParams;
  m_reserved = reserved;
  m_floatParams = floatParams;
  return true;
}

// Must write the fields in exactly the order LoadBody reads them. The kind is narrowed to one
// byte, which holds the present kinds 0 to 31; a kind above 255 would come back as another. The
// reserved bytes go out as they were loaded, so loading and saving again preserves them.
bool CPlayerCommand::SaveBody(CBaseStreamOut& stream) {
  StreamWriteI32(stream, m_sequence);
  StreamWriteU8(stream, static_cast<uint8_t>(m_kind));
  for (const CMatVector3& point : m_points) {
    StreamWriteF32(stream, point.x);
    StreamWriteF32(stream, point.y);
    StreamWriteF32(stream, point.z);
  }
  for (int32_t value : m_intParams) StreamWriteI32(stream, value);
  for (uint8_t value : m_reserved) StreamWriteU8(stream, value);
  for (float value : m_floatParams) StreamWriteF32(stream, value);
  return true;
}

}  // namespace Logic::KS
