#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/tactical/knowledge.h"

namespace Logic::KS {

class CCombat;
class CCombatItem;
class CCombatRayCaster;
class CPerceptionAttractor;
class CPerceptionVisibility;
class CPlayer;
class CPlayerPose;
class CTacticalCharacter;
struct CPlayerSightCone;

// A character's eyes and ears: once a second it looks around its sight cone
// and listens, and writes what it noticed into its own knowledge, which the
// player side's knowledge and the AI knowledge empty. A scoped sensor (the
// guard's) selects the scoped cone and does not hear.
class CPerceptionSensor {
 public:
  static constexpr float kLookInterval = 1.0f;
  static constexpr float kCharacterSureSight = 15.0f;
  static constexpr float kHearingScale = 0.5f;
  static constexpr float kEpsilon = 1.1920929e-7f;
  static constexpr float kDegrees = 0.017453292f;
  static constexpr float kViewConeNarrowing = 0.1f;
  static constexpr float kSeen = 100.0f;
  static constexpr std::array<float, 12> kFarthestItem = {100.0f,  100.0f, 1000.0f, 1000.0f, 1000.0f, 1000.0f,
                                                          1000.0f, 100.0f, 1000.0f, 1000.0f, 1000.0f, 1000.0f};
  static constexpr std::array<float, 12> kSureSightItem = {15.0f, 30.0f, 15.0f, 15.0f, 15.0f, 15.0f,
                                                           15.0f, 15.0f, 15.0f, 15.0f, 15.0f, 15.0f};

  // The first look-around comes at a random moment of the first second.
  CPerceptionSensor(CTacticalCharacter& owner, CCombat& combat, bool scoped);

  // Lines of sight need the caster (without one nothing is seen, only
  // heard); the lights bring observed characters' visibility up to date.
  void SetSenses(CCombatRayCaster* caster, CPerceptionVisibility* lights) {
    m_caster = caster;
    m_lights = lights;
  }

  // True when a look-around ran in this call.
  bool Update(float dt, const CPlayerPose& pose, CCombat& combat);
  // A sighting handed over by another rule; kind 1 carries the owner as
  // observer, kind 0 belongs to nobody in particular.
  void NoticeCharacter(uint8_t noticeKind, const CPlayer& character);
  void LearnItem(const CCombatItem& item);

  CKnowledge& GetKnowledge() { return *m_knowledge; }
  bool IsScoped() const { return m_scoped; }
  float GetLookTimer() const { return m_lookTimer; }
  const std::array<bool, 12>& GetNoticedKinds() const { return m_noticedKinds; }

  static bool IsInSector(const CPlayerSightCone& cone, const CMatVector3& point);
  static bool IsInViewCone(const CMatVector3& point, const CPlayerSightCone& cone);
  static float Falloff(const CMatVector3& a, const CMatVector3& b, float radius);

 private:
  float SightFraction(const CPlayerSightCone& cone, const CPlayer& other, bool useViewCone);
  float CanSeeItem(const CPlayerSightCone& cone, const CMatVector3& eye, const CCombatItem& item);
  float Perceive(const CPlayerPose& pose, const CPerceptionAttractor& attractor, const CMatVector3& point,
                 const CPlayerSightCone& cone, float sight);

  bool m_scoped;
  float m_lookTimer;
  int32_t m_ownerId;
  CTacticalCharacter* m_owner;
  std::unique_ptr<CKnowledge> m_knowledge;
  std::array<bool, 12> m_noticedKinds{};
  std::vector<CPlayer*> m_foundCharacters;
  std::vector<CCombatItem*> m_foundItems;
  CCombatRayCaster* m_caster = nullptr;
  CPerceptionVisibility* m_lights = nullptr;
};

}  // namespace Logic::KS
