/*
 * Turns selected character callbacks into short text entries, in the order they arrive, so that a
 * test can compare a whole sequence with one list of strings. Callbacks with an empty body leave
 * no entry, and a derived listener can override one to record it as well. The wording is part of
 * what tests compare, so changing an entry or recording a further callback can break them.
 */
#pragma once

// A character listener that writes the calls the tests look at into a log.
#include <string>
#include <vector>

#include "rules/tactical/player_listener.h"

namespace tactical_test {

class CRecordingListener : public Logic::KS::CPlayerListener {
 public:
  void PlayIdleAnimation() override { log.push_back("idle"); }
  void SetIdleAnimation(int32_t state) override { log.push_back("state " + std::to_string(state)); }
  void OnClimb(bool) override {}
  void OnLadderAccess(bool) override {}
  void OnStanceChanged(int32_t stance, bool instant) override {
    // The suffix tells an immediate change from an animated one: stance 2 gives "stance 2 now" or
    // "stance 2".
    log.push_back("stance " + std::to_string(stance) + (instant ? " now" : ""));
  }
  void OnHideWeapon() override {}
  void OnArmamentChanged(int32_t armament, int32_t weapon, int32_t attachment, bool instant) override {
    log.push_back("armament " + std::to_string(armament) + " " + std::to_string(weapon) + " " +
                  std::to_string(attachment) + (instant ? " now" : ""));
  }
  void OnEquipmentChanged(const int32_t (&)[8]) override {}
  void OnWeaponJam() override {}
  void OnReload() override {}
  void OnMelee(int32_t) override {}
  void OnFire(int32_t) override {}
  void OnThrow(bool) override {}
  void OnCallHelp() override {}
  void OnFallDead() override { log.push_back("fall dead"); }
  void OnLadderFall(int32_t) override {}
  void PlayDeathLoop() override {}
  void OnDeath(const CMatVector3&, int32_t kind) override { log.push_back("death " + std::to_string(kind)); }
  void SetAnimationSpeed(float) override {}
  void OnPlaced(const CMatVector3&, const CMatVector3& velocity, float, float, int32_t gait) override {
    // Vertical speed is ignored and the comparison with zero is exact, so the slightest sideways
    // movement drops the word "still".
    log.push_back("placed " + std::to_string(gait) + (velocity.x == 0.0f && velocity.z == 0.0f ? " still" : ""));
  }
  void StopAnimation() override {}
  void OnDisarm(float) override {}
  void OnHeal(float, bool) override {}
  void OnRepair(float, bool) override {}
  void OnPlantExplosives(float, int32_t) override {}
  void OnHandleDoor(float, int32_t, int32_t, bool) override {}
  void OnHealed(int32_t amount, int32_t) override { log.push_back("healed " + std::to_string(amount)); }
  void OnDamaged(int32_t amount, uint32_t flags) override {
    log.push_back("damaged " + std::to_string(amount) + " " + std::to_string(flags));
  }
  void OnHealthChanged(uint32_t current, uint32_t maximum) override {
    log.push_back("health " + std::to_string(current) + "/" + std::to_string(maximum));
  }
  void OnStagger() override { log.push_back("stagger"); }
  void OnBeg() override {}
  void OnCommandEvent(const Logic::KS::CCharacterEvent*) override {}

  // Grows until a test clears it; nothing here does.
  std::vector<std::string> log;
};

}  // namespace tactical_test
