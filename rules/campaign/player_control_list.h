#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Logic::KS {

class CPlayer;
class CPlayerControl;

// A squad's members or current selection: at most six controls, no
// duplicates, never a control whose body is inactive or whose character is
// dead. Controls are not owned.
class CPlayerControlList {
 public:
  static constexpr size_t kMaxControls = 6;

  void Add(CPlayerControl* control, bool atFront);
  void Toggle(CPlayerControl* control);
  void Remove(CPlayerControl* control);
  void Clear() { m_controls.clear(); }
  // Drops the controls of dead or downed characters.
  void RemoveDisabled();
  CPlayerControl* Front() const;
  // The first control whose body is active and whose character is neither
  // downed nor dead.
  CPlayerControl* FirstAble() const;
  void CollectAble(std::vector<CPlayerControl*>& out) const;
  bool ContainsCharacter(const CPlayer& body) const;
  bool ContainsCharacterId(int32_t id) const;

  const std::vector<CPlayerControl*>& GetControls() const { return m_controls; }

 private:
  std::vector<CPlayerControl*> m_controls;
};

}  // namespace Logic::KS
