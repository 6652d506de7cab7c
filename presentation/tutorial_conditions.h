#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "presentation/tutorial_step.h"

namespace Game::KS {

// Combat-item kinds the lessons name.
enum : int32_t { kTutorialItemMine = 7, kTutorialItemDoor = 9, kTutorialItemExplosivesSpot = 11 };
inline constexpr int32_t kTutorialItemGrenade = 6;

// A condition on a kind of combat item.
class CTutorialConditionCombatItem : public CTutorialCondition {
 public:
  CTutorialConditionCombatItem(int32_t mode, int32_t value) : CTutorialCondition(mode), m_value(value) {}
  int32_t GetValue() const { return m_value; }

 protected:
  int32_t m_value;
};

// Done once no combat item of the kind is left.
class CTutorialConditionCombatItemAllGone final : public CTutorialConditionCombatItem {
 public:
  using CTutorialConditionCombatItem::CTutorialConditionCombatItem;
  int32_t Test(CTutorialWorld& world) override;
  void CollectMarkerPositions(CTutorialWorld& world, std::vector<CMatVector3>& out) const override;
};

// Done when the item (a door, an explosives spot) is in the wanted state. An
// item the level lacks keeps the lesson pending.
class CTutorialConditionCombatItemStatus final : public CTutorialConditionCombatItem {
 public:
  CTutorialConditionCombatItemStatus(int32_t mode, const CTutorialItem* item, int32_t state)
      : CTutorialConditionCombatItem(mode, item != nullptr ? item->kind : -1),
        m_itemId(item != nullptr ? item->id : -1), m_state(state) {}
  int32_t Test(CTutorialWorld& world) override;
  void CollectMarkerPositions(CTutorialWorld& world, std::vector<CMatVector3>& out) const override;

 private:
  int32_t m_itemId;
  int32_t m_state;
};

// Done when a grenade lies in the box.
class CTutorialConditionCombatItemInBox final : public CTutorialConditionCombatItem {
 public:
  CTutorialConditionCombatItemInBox(int32_t mode, std::string box)
      : CTutorialConditionCombatItem(mode, kTutorialItemGrenade), m_box(std::move(box)) {}
  int32_t Test(CTutorialWorld& world) override;
  void CollectMarkerPositions(CTutorialWorld& world, std::vector<CMatVector3>& out) const override;

 private:
  std::string m_box;
};

// Done when the named character is selected and the mouse points at a
// target of the wanted kind.
class CTutorialConditionTargetContext final : public CTutorialCondition {
 public:
  CTutorialConditionTargetContext(int32_t mode, int32_t kind, std::string name)
      : CTutorialCondition(mode), m_kind(kind), m_name(std::move(name)) {}
  int32_t Test(CTutorialWorld& world) override;

 private:
  int32_t m_kind;
  std::string m_name;
};

// The plan-mode lessons: 0 plan mode on, 1 and 2 a planned move and attack
// of one character, 3 two linked attacks, 4 plan mode off.
class CTutorialConditionPlanMode final : public CTutorialCondition {
 public:
  CTutorialConditionPlanMode(int32_t mode, int32_t lesson) : CTutorialCondition(mode), m_lesson(lesson) {}
  int32_t Test(CTutorialWorld& world) override;
  void CollectMarkerPositions(CTutorialWorld& world, std::vector<CMatVector3>& out) const override;

 private:
  int32_t m_lesson;
};

// Done when exactly the listed characters are selected; selecting someone
// else fails the lesson after two seconds.
class CTutorialConditionSelectPlayer final : public CTutorialCondition {
 public:
  using CTutorialCondition::CTutorialCondition;
  void AddName(const std::string& name) { m_names.push_back(name); }
  void Start(CTutorialWorld& world) override;
  int32_t Test(CTutorialWorld& world) override;

 private:
  std::vector<std::string> m_names;
};

// The camera lessons: 0 pan, 1 rotate, 2 zoom (seconds of use), 3 resets,
// 4 following the named character.
class CTutorialConditionCamera final : public CTutorialCondition {
 public:
  enum : int32_t { kPan = 0, kRotate = 1, kZoom = 2, kReset = 3, kFollow = 4 };

  CTutorialConditionCamera(int32_t mode, int32_t type, std::string name = {})
      : CTutorialCondition(mode), m_type(type), m_name(std::move(name)) {}
  void Start(CTutorialWorld& world) override;
  int32_t Test(CTutorialWorld& world) override;

 private:
  int32_t m_type;
  std::string m_name;
};

// A condition on a character: the named one (who 0), any (1) or all (2) of
// the player's active characters.
class CTutorialConditionMerc : public CTutorialCondition {
 public:
  enum : int32_t { kNamed = 0, kAny = 1, kAll = 2 };

  CTutorialConditionMerc(int32_t mode, int32_t who, std::string name)
      : CTutorialCondition(mode), m_who(who), m_name(std::move(name)) {}
  int32_t Test(CTutorialWorld& world) final;
  virtual bool TestMerc(const CTutorialCharacter& character, CTutorialWorld& world) = 0;

 protected:
  int32_t m_who;
  std::string m_name;
};

// 0 the item in a body slot, 1 carried at all, 2 at its maximum condition.
class CTutorialConditionMercInventory final : public CTutorialConditionMerc {
 public:
  CTutorialConditionMercInventory(int32_t mode, int32_t who, std::string name, int32_t check, int32_t item)
      : CTutorialConditionMerc(mode, who, std::move(name)), m_check(check), m_item(item) {}
  bool TestMerc(const CTutorialCharacter& character, CTutorialWorld& world) override;

 private:
  int32_t m_check;
  int32_t m_item;
};

// 0 a full magazine, 1 and 2 fire mode 0 and 1, 3 pool 0 at its maximum.
class CTutorialConditionMercStatus final : public CTutorialConditionMerc {
 public:
  CTutorialConditionMercStatus(int32_t mode, int32_t who, std::string name, int32_t type)
      : CTutorialConditionMerc(mode, who, std::move(name)), m_type(type) {}
  bool TestMerc(const CTutorialCharacter& character, CTutorialWorld& world) override;

 private:
  int32_t m_type;
};

// The character hit the target dummy since the last test.
class CTutorialConditionMercDamageVehicle final : public CTutorialConditionMerc {
 public:
  CTutorialConditionMercDamageVehicle(int32_t mode, int32_t who, std::string name, std::string vehicle)
      : CTutorialConditionMerc(mode, who, std::move(name)), m_vehicle(std::move(vehicle)) {}
  bool TestMerc(const CTutorialCharacter& character, CTutorialWorld& world) override;
  void CollectMarkerPositions(CTutorialWorld& world, std::vector<CMatVector3>& out) const override;

 private:
  std::string m_vehicle;
};

class CTutorialConditionMercStance final : public CTutorialConditionMerc {
 public:
  CTutorialConditionMercStance(int32_t mode, int32_t who, std::string name, int32_t stance)
      : CTutorialConditionMerc(mode, who, std::move(name)), m_stance(stance) {}
  bool TestMerc(const CTutorialCharacter& character, CTutorialWorld& world) override;

 private:
  int32_t m_stance;
};

class CTutorialConditionMercInBox final : public CTutorialConditionMerc {
 public:
  CTutorialConditionMercInBox(int32_t mode, int32_t who, std::string name, std::string box)
      : CTutorialConditionMerc(mode, who, std::move(name)), m_box(std::move(box)) {}
  bool TestMerc(const CTutorialCharacter& character, CTutorialWorld& world) override;
  void CollectMarkerPositions(CTutorialWorld& world, std::vector<CMatVector3>& out) const override;

 private:
  std::string m_box;
};

}  // namespace Game::KS
