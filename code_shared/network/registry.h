#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "code_shared/network/variable_value.h"

namespace Network {

// Definitions of the game's achievements by id, slot and name (the name is
// the one the online service knows). Registering an id again overwrites it.
class CAchievementRegistry {
 public:
  struct CDefinition {
    std::string name;
    int32_t slot = -1;
  };

  void Register(int32_t id, int32_t slot, const std::string& name);
  // A copy of the definition; an id never registered gives an empty name
  // and slot -1.
  CDefinition Find(int32_t id) const;
  bool IsRegistered(int32_t id) const { return m_byId.count(id) != 0; }
  // -1 when the name was never registered.
  int32_t FindIdByName(const std::string& name) const;

  const std::map<int32_t, CDefinition>& GetById() const { return m_byId; }
  const std::map<int32_t, int32_t>& GetBySlot() const { return m_bySlot; }

 private:
  std::map<int32_t, CDefinition> m_byId;
  std::map<int32_t, int32_t> m_bySlot;
  std::map<std::string, int32_t> m_byName;
};

// Definitions of the game's statistics, with their default values.
class CVariableRegistry {
 public:
  struct CDefinition {
    std::string name;
    int32_t slot = -1;
    CVariableValue defaultValue;  // kind 6 (no value) when never registered
  };

  void Register(int32_t id, int32_t slot, const std::string& name, const CVariableValue& defaultValue);
  CDefinition Find(int32_t id) const;
  bool IsRegistered(int32_t id) const { return m_byId.count(id) != 0; }
  int32_t FindIdByName(const std::string& name) const;

  const std::map<int32_t, CDefinition>& GetById() const { return m_byId; }
  const std::map<int32_t, int32_t>& GetBySlot() const { return m_bySlot; }

 private:
  std::map<int32_t, CDefinition> m_byId;
  std::map<int32_t, int32_t> m_bySlot;
  std::map<std::string, int32_t> m_byName;
};

inline void CAchievementRegistry::Register(int32_t id, int32_t slot, const std::string& name) {
  m_byId[id] = CDefinition{name, slot};
  m_bySlot[slot] = id;
  m_byName[name] = id;
}

inline CAchievementRegistry::CDefinition CAchievementRegistry::Find(int32_t id) const {
  auto found = m_byId.find(id);
  return found != m_byId.end() ? found->second : CDefinition{};
}

inline int32_t CAchievementRegistry::FindIdByName(const std::string& name) const {
  auto found = m_byName.find(name);
  return found != m_byName.end() ? found->second : -1;
}

inline void CVariableRegistry::Register(int32_t id, int32_t slot, const std::string& name,
                                        const CVariableValue& defaultValue) {
  m_byId[id] = CDefinition{name, slot, defaultValue};
  m_bySlot[slot] = id;
  m_byName[name] = id;
}

inline CVariableRegistry::CDefinition CVariableRegistry::Find(int32_t id) const {
  auto found = m_byId.find(id);
  return found != m_byId.end() ? found->second : CDefinition{};
}

inline int32_t CVariableRegistry::FindIdByName(const std::string& name) const {
  auto found = m_byName.find(name);
  return found != m_byName.end() ? found->second : -1;
}

}  // namespace Network
