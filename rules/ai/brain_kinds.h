/*
 * Declares the brain classes that CreateBrain chooses between, each overriding the alert-state
 * handlers of CBrain. Most derive from CBrain directly, while two defender kinds go through
 * CBrainDefenderBase and inherit its update and unalerted offers. The classes add no data of their
 * own, so whatever a handler needs comes from the base.
 */
#pragma once

#include "rules/ai/brain.h"

namespace Logic::KS {

// The brain kinds: one per role's temperament, each a fixed table of offers
// per alert state.

class CBrainChild : public CBrain {
 public:
  using CBrain::CBrain;
  void OnUnalerted() override;
  void OnHeardSth() override;
  void OnNoticedSth() override;
  void OnSeenMerc() override;
  void OnNearCombat() override;
  void OnKnowsEnemyOutRange() override;
  void OnKnowsEnemyInRange() override;
  void OnEnemyContact() override;
};

class CBrainCivilian : public CBrain {
 public:
  using CBrain::CBrain;
  void OnUnalerted() override;
  void OnHeardSth() override;
  void OnNoticedSth() override;
  // The empty body means that seeing a merc brings a civilian no offer; the child is the one kind
  // that reacts.
  void OnSeenMerc() override {}
  void OnNearCombat() override;
  void OnKnowsEnemyOutRange() override;
  void OnKnowsEnemyInRange() override;
  void OnEnemyContact() override;
};

class CBrainWanderer : public CBrain {
 public:
  using CBrain::CBrain;
  void OnUnalerted() override;
  void OnHeardSth() override;
  void OnNoticedSth() override;
  void OnSeenMerc() override {}
  void OnNearCombat() override;
  void OnKnowsEnemyOutRange() override;
  void OnKnowsEnemyInRange() override;
  void OnEnemyContact() override;
};

// What the building and default defenders share: the check that sends them
// back to a building that is threatened, and the unalerted offers.
class CBrainDefenderBase : public CBrain {
 public:
  using CBrain::CBrain;
  // Runs the building check and then CBrain::Update, for both derived kinds.
  void Update(float seconds) override;
  void OnUnalerted() override;
  void OnSeenMerc() override {}
};

// Leaves OnUnalerted and OnSeenMerc to the base, so the route, post and cover-spot offers are
// changed there and not here.
class CBrainBuildingDefender : public CBrainDefenderBase {
 public:
  using CBrainDefenderBase::CBrainDefenderBase;
  void OnHeardSth() override;
  void OnNoticedSth() override;
  void OnNearCombat() override;
  void OnKnowsEnemyOutRange() override;
  void OnKnowsEnemyInRange() override;
  void OnEnemyContact() override;
};

// Differs from the building defender only in its alerted handlers; it has the same building check,
// which does nothing when no building is assigned.
class CBrainDefaultDefender : public CBrainDefenderBase {
 public:
  using CBrainDefenderBase::CBrainDefenderBase;
  void OnHeardSth() override;
  void OnNoticedSth() override;
  void OnNearCombat() override;
  void OnKnowsEnemyOutRange() override;
  void OnKnowsEnemyInRange() override;
  void OnEnemyContact() override;
};

// Not a CBrainDefenderBase in spite of its role: it is never sent back to a building by its
// update.
class CBrainSelfDefender : public CBrain {
 public:
  using CBrain::CBrain;
  void OnUnalerted() override;
  void OnHeardSth() override;
  void OnNoticedSth() override;
  void OnSeenMerc() override {}
  void OnNearCombat() override;
  void OnKnowsEnemyOutRange() override;
  void OnKnowsEnemyInRange() override;
  void OnEnemyContact() override;
};

class CBrainBuildingAttacker : public CBrain {
 public:
  using CBrain::CBrain;
  void OnUnalerted() override;
  void OnHeardSth() override;
  void OnNoticedSth() override;
  void OnSeenMerc() override {}
  void OnNearCombat() override;
  void OnKnowsEnemyOutRange() override;
  void OnKnowsEnemyInRange() override;
  void OnEnemyContact() override;

 private:
  // Shared by the heard and noticed states, so both make the same offers.
  void OfferAdvance();
  // Shared by the near-combat state and both known-enemy states; the argument is the radius of the
  // move's search.
  void OfferEngage(float searchRadius);
};

}  // namespace Logic::KS
