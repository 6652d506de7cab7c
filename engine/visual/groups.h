#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBaseStreamIn;
class CPskActor;

namespace PatchGround {
class CPatch;
class CWorld;
}  // namespace PatchGround

namespace Visual {

// What a group needs of a static entity: the static-entity scene's entities
// provide it, so that groups hold them without knowing the scene.
class CGroupMember {
 public:
  virtual uint32_t GetGroupMemberId() const = 0;
  // Sets or clears the hidden flag (2) of the entity's flag word.
  virtual void SetGroupHidden(bool hidden) = 0;
  // The actor of the entity's physics instance, or null.
  virtual CPskActor* GetGroupActor() = 0;
  // One more owner; and one fewer, which orphans the entity at 0.
  virtual void AddGroupOwner() = 0;
  virtual void ReleaseGroupOwner() = 0;

 protected:
  ~CGroupMember() = default;
};

// Finds the level's static entities by id.
class CGroupEntityScene {
 public:
  virtual CGroupMember* FindGroupMember(uint32_t id) = 0;

 protected:
  ~CGroupEntityScene() = default;
};

// One record of the "Groups" section.
struct CGroupRecord {
  uint32_t value = 0;
  std::string name;
  std::vector<uint32_t> lists[6];  // entity ids, patch ids, three kept lists, one never filled
};

// A named set of live objects of the level.
class CGroup {
 public:
  explicit CGroup(std::string name) : m_name(std::move(name)) {}
  ~CGroup();
  CGroup(const CGroup&) = delete;
  CGroup& operator=(const CGroup&) = delete;

  void AddEntity(CGroupMember* entity);
  void AddPatch(PatchGround::CPatch* patch) { m_patches.push_back(patch); }
  bool ContainsEntity(uint32_t id) const;
  bool ContainsPatch(uint32_t id) const;
  void SetHidden(bool on);
  void SetCollisionGroup(uint16_t group);

  const std::string& GetName() const { return m_name; }
  const std::vector<CGroupMember*>& GetEntities() const { return m_entities; }
  const std::vector<PatchGround::CPatch*>& GetPatches() const { return m_patches; }

 private:
  std::string m_name;
  std::vector<CGroupMember*> m_entities;
  std::vector<PatchGround::CPatch*> m_patches;
};

// The level's groups: the records as read and, once resolved, the groups
// that point to the live objects.
class CGroups {
 public:
  // Reads the section; IsValid tells whether it was whole.
  explicit CGroups(CBaseStreamIn& stream);
  virtual ~CGroups();
  CGroups(const CGroups&) = delete;
  CGroups& operator=(const CGroups&) = delete;

  void Resolve(CGroupEntityScene* entities, const PatchGround::CWorld* terrain);
  void ClearResolved();
  void CollectByName(const std::vector<std::string>& names, std::vector<CGroup*>& out) const;
  void CollectByPrefix(const std::string& text, std::vector<CGroup*>& out) const;

  bool IsValid() const { return m_valid; }
  bool IsResolved() const { return m_resolved; }
  const std::vector<CGroupRecord*>& GetRecords() const { return m_records; }
  const std::vector<CGroup*>& GetGroups() const { return m_groups; }

 private:
  bool m_resolved = false;
  std::vector<CGroupRecord*> m_records;
  std::vector<CGroup*> m_groups;
  bool m_valid = false;
};

}  // namespace Visual
