#pragma once

#include <cstdint>
#include <memory>

namespace Logic::KS {

class CBrainInfo;
struct CAIKnownItem;
struct CAIKnownPlayer;

namespace AlertState {
inline constexpr int32_t kInvalid = 0;
inline constexpr int32_t kUnalerted = 1;
inline constexpr int32_t kHeardSth = 2;
inline constexpr int32_t kNoticedSth = 3;
inline constexpr int32_t kSeenMerc = 4;
inline constexpr int32_t kNearCombat = 5;
inline constexpr int32_t kKnowsEnemyInRange = 6;
inline constexpr int32_t kKnowsEnemyOutRange = 7;
inline constexpr int32_t kEnemyContact = 8;
inline constexpr int32_t kCount = 9;
}  // namespace AlertState

// How long a state holds without evidence, and where it falls then.
struct CAlertRule {
  int32_t Fallback;
  float Hold;
};

// The alert state of one computer character: raised at once to what its
// knowledge justifies, lowered step by step after each state's hold time.
// The state is written into the character, and entering some states posts
// a character event (71 to 74).
class CAlertManager {
 public:
  static constexpr int32_t kNoEvent = 76;
  static constexpr float kRecentEvidence = 1.5f;

  CAlertManager() = default;
  virtual ~CAlertManager() = default;

  // Returns true when the state rose.
  virtual bool Update(CBrainInfo& info, float dt);
  virtual int32_t EvaluateKnownPlayer(CBrainInfo& info, const CAIKnownPlayer& record);
  virtual const CAlertRule& GetRule(int32_t state) const = 0;

  int32_t Evaluate(CBrainInfo& info);
  int32_t EvaluateKnownItem(CBrainInfo& info, const CAIKnownItem& record);
  bool SetState(CBrainInfo& info, int32_t state);
  float EngagementRange(CBrainInfo& info) const;

  // The event posted on entering a state, or kNoEvent.
  static int32_t GetStateEvent(int32_t state);
  // The level a recent piece of evidence of a knowledge slot gives.
  static int32_t GetKindAgeLevel(int32_t slot);

  int32_t GetState() const { return m_state; }
  float GetTimer() const { return m_timer; }

 private:
  int32_t m_state = AlertState::kUnalerted;
  float m_timer = 0.0f;
};

class CAlertManagerChild : public CAlertManager {
 public:
  int32_t EvaluateKnownPlayer(CBrainInfo& info, const CAIKnownPlayer& record) override;
  const CAlertRule& GetRule(int32_t state) const override;
};

class CAlertManagerCivilian : public CAlertManager {
 public:
  const CAlertRule& GetRule(int32_t state) const override;
};

class CAlertManagerWanderer : public CAlertManager {
 public:
  const CAlertRule& GetRule(int32_t state) const override;
};

class CAlertManagerBuildingDefender : public CAlertManager {
 public:
  const CAlertRule& GetRule(int32_t state) const override;
};

class CAlertManagerBuildingAttacker : public CAlertManager {
 public:
  const CAlertRule& GetRule(int32_t state) const override;
};

// The alert manager of a role; null above role 7.
std::unique_ptr<CAlertManager> CreateAlertManager(int32_t role);

}  // namespace Logic::KS
