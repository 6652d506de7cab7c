#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "code_shared/math/vector3.h"
#include "rules/campaign/file_object.h"

namespace Logic::KS {

class CCombat;
class CPlayerPose;

// Command kinds; the numbers are stored in saves.
namespace CommandKind {
inline constexpr int32_t kStanceUp = 0;
inline constexpr int32_t kStanceDown = 1;
inline constexpr int32_t kTakeStance = 2;
inline constexpr int32_t kGuard = 3;
inline constexpr int32_t kChangeArmament = 4;
inline constexpr int32_t kChangeOutfit = 5;
inline constexpr int32_t kCallHelp = 6;
inline constexpr int32_t kGoto = 7;
inline constexpr int32_t kIntercept = 8;
inline constexpr int32_t kHeal = 9;
inline constexpr int32_t kRepair = 10;
inline constexpr int32_t kDisarm = 11;
inline constexpr int32_t kAccessContainer = 12;
inline constexpr int32_t kTrade = 13;
inline constexpr int32_t kCommunicate = 14;
inline constexpr int32_t kHandleDoor = 15;
inline constexpr int32_t kUseLadder = 16;
inline constexpr int32_t kRotateTo = 17;
inline constexpr int32_t kAttack = 18;
inline constexpr int32_t kAttackPlayer = 19;
inline constexpr int32_t kAttackRepeated = 20;
inline constexpr int32_t kReload = 21;
inline constexpr int32_t kThrowGrenade = 22;
inline constexpr int32_t kMeleeAttack = 23;
inline constexpr int32_t kPlantExplosives = 24;
inline constexpr int32_t kTriggerRemote = 25;
inline constexpr int32_t kPlantMine = 26;
inline constexpr int32_t kDie = 27;
inline constexpr int32_t kWait = 28;
inline constexpr int32_t kBeg = 29;
inline constexpr int32_t kSetFireMode = 30;
inline constexpr int32_t kNone = 31;
}  // namespace CommandKind

// One order for one tactical character, copied by value between the queue,
// the current-command slot and the dispatcher. A 67-byte 'pcmd' body.
class CPlayerCommand : public CFileObject {
 public:
  static constexpr uint32_t kBodySize = 67;

  // Sequence 0, no command; loads from the stream when one is given.
  explicit CPlayerCommand(CBaseStreamIn* stream = nullptr);
  CPlayerCommand(int32_t sequence, int32_t kind);
  CPlayerCommand(const CPlayerCommand&) = default;
  CPlayerCommand& operator=(const CPlayerCommand&) = default;

  static CPlayerCommand MakeStanceUp();
  static CPlayerCommand MakeStanceDown();
  static CPlayerCommand MakeTakeStance(int32_t stance);
  static CPlayerCommand MakeChangeArmament();
  static CPlayerCommand MakeChangeOutfit();
  static CPlayerCommand MakeGoto(const CMatVector3& point, int32_t mode, float radius);
  static CPlayerCommand MakeIntercept(int32_t targetId, int32_t mode, float radius);
  static CPlayerCommand MakeHeal(int32_t id);
  static CPlayerCommand MakeRepair(int32_t id);
  static CPlayerCommand MakeDisarm(int32_t itemId);
  static CPlayerCommand MakeAccessContainer(int32_t itemId);
  static CPlayerCommand MakeTrade(int32_t id);
  static CPlayerCommand MakeCommunicate(int32_t id);
  static CPlayerCommand MakeHandleDoor(int32_t doorId, int32_t operation);
  static CPlayerCommand MakeUseLadder(int32_t ladderId);
  static CPlayerCommand MakeRotateTo(const CMatVector3& facePoint, const CMatVector3& standPoint);
  static CPlayerCommand MakeAttack(const CMatVector3& point);
  static CPlayerCommand MakeAttackPlayer(int32_t targetId, int32_t zone);
  static CPlayerCommand MakeAttackRepeated(int32_t targetId, int32_t zone);
  static CPlayerCommand MakeReload();
  static CPlayerCommand MakeThrowGrenade(const CMatVector3& fromPoint, const CMatVector3& targetPoint, float value);
  static CPlayerCommand MakeMeleeAttack(int32_t targetId, int32_t value);
  static CPlayerCommand MakePlantExplosives(int32_t itemId, int32_t value);
  static CPlayerCommand MakeTriggerRemote();
  static CPlayerCommand MakePlantMine(const CMatVector3& point);
  static CPlayerCommand MakeWait(float seconds);
  static CPlayerCommand MakeBeg(float seconds);
  static CPlayerCommand MakeSetFireMode(int32_t mode);

  // Sequence -1, no command: what the queue's current slot holds when idle.
  static const CPlayerCommand& EmptyPlayerCommand();

  int32_t GetSequence() const { return m_sequence; }
  void SetSequence(int32_t sequence) { m_sequence = sequence; }
  int32_t GetKind() const { return m_kind; }
  int32_t GetIntParam(int32_t index) const { return m_intParams[static_cast<std::size_t>(index)]; }
  float GetFloatParam(int32_t index) const { return m_floatParams[static_cast<std::size_t>(index)]; }
  const CMatVector3& GetPointParam(int32_t index) const { return m_points[static_cast<std::size_t>(index)]; }
  // Indexes: 0-3 for integers, 0-1 for floats, 0-2 for points.
  void SetIntParam(int32_t index, int32_t value) { m_intParams[static_cast<std::size_t>(index)] = value; }
  void SetFloatParam(int32_t index, float value) { m_floatParams[static_cast<std::size_t>(index)] = value; }
  void SetPointParam(int32_t index, const CMatVector3& point) { m_points[static_cast<std::size_t>(index)] = point; }
  bool IsLinked() const { return m_linked; }
  void SetLinked(bool linked) { m_linked = linked; }

  // A change of armament or outfit is never dropped or interrupted.
  bool IsCancellable() const;
  // Repeated attacks on one target count as one queue entry.
  bool IsSameAttack(const CPlayerCommand& other) const;
  // Moves the pose to where the command would leave its character; true
  // when the position moved. Never touches the character.
  bool PredictPose(CPlayerPose& pose, const CCombat& combat) const;

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  bool PredictApproach(CPlayerPose& pose, const CCombat& combat) const;
  // The nearest reachable access point of the item.
  bool PredictAccessPoint(CPlayerPose& pose, const CCombat& combat) const;
  bool PredictLadderEnd(CPlayerPose& pose, const CCombat& combat) const;

  int32_t m_sequence = 0;
  int32_t m_kind = CommandKind::kNone;
  std::array<uint8_t, 2> m_reserved{};
  std::array<int32_t, 4> m_intParams{};
  std::array<float, 2> m_floatParams{};
  std::array<CMatVector3, 3> m_points{};
  bool m_linked = false;
};

}  // namespace Logic::KS
