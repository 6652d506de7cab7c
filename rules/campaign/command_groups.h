#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace Logic::KS {

class CPlayerControl;

// Links queued commands of different characters so that they start
// together. A key is a character id, a value the sequence number of one of
// its queued commands. A character belongs to at most one group; a group of
// one is dissolved. Grouped commands carry a waiting mark until the whole
// group is ready.
class CCommandGroups {
 public:
  // Controls are not owned; they must stay registered while they live.
  void Register(CPlayerControl* control);
  int32_t GetGroupIndex(int32_t key) const;
  // The value stored for the key in its group, -1 when none.
  int32_t Find(int32_t key) const;
  void Join(int32_t group, int32_t key, int32_t value);
  void Remove(int32_t key);
  void Link(int32_t keyA, int32_t valueA, int32_t keyB, int32_t valueB);
  void Update();

  const std::vector<std::map<int32_t, int32_t>>& GetGroups() const { return m_groups; }

 private:
  CPlayerControl* GetControl(int32_t key) const;
  bool KeepsCommand(int32_t key, int32_t value) const;

  std::map<int32_t, CPlayerControl*> m_controls;
  std::map<int32_t, int32_t> m_membership;
  std::vector<std::map<int32_t, int32_t>> m_groups;
};

}  // namespace Logic::KS
