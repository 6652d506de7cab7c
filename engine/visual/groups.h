#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBaseStreamIn;

namespace PatchGround {
class CPatch;
class CWorld;
}  // namespace PatchGround

namespace Visual {

class CStaticEntity;
class CStaticEntityScene;

// One record of the level's "Groups" section, as stored.
struct CGroupRecord {
  uint32_t value = 0;
  std::string name;
  std::vector<uint32_t> entityIds;
  std::vector<uint32_t> patchIds;
  // The third list always; the fourth from version 2, the fifth from 3; the
  // sixth is never filled.
  std::array<std::vector<uint32_t>, 4> furtherLists;
};

// A named set of the level's live objects. Each member entity is held by an
// owner reference for as long as the group lives.
class CGroup {
 public:
  explicit CGroup(std::string name) : m_name(std::move(name)) {}
  ~CGroup();
  CGroup(const CGroup&) = delete;
  CGroup& operator=(const CGroup&) = delete;

  void AddEntity(CStaticEntity* entity);
  // Patches are the terrain's; the group only points at them.
  void AddPatch(PatchGround::CPatch* patch);
  bool ContainsEntity(uint32_t id) const;
  bool ContainsPatch(uint32_t id) const;
  // Hidden members offer nothing to any view: entities first, then patches.
  void SetHidden(bool on);
  // Every member's physics actor joins the collision group.
  void SetCollisionGroup(uint16_t group);

  const std::string& GetName() const { return m_name; }
  const std::vector<CStaticEntity*>& GetEntities() const { return m_entities; }
  const std::vector<PatchGround::CPatch*>& GetPatches() const { return m_patches; }

 private:
  std::string m_name;
  std::vector<CStaticEntity*> m_entities;
  std::vector<PatchGround::CPatch*> m_patches;
};

// The level's groups: records read from the last visual section, turned into
// groups of live objects on the level's first update.
class CGroups {
 public:
  // Reads the section. A section that is cut short, or whose version is not
  // 1 to 3, is refused: IsValid false, the reason in GetError (naming the
  // section), no records.
  explicit CGroups(CBaseStreamIn& stream);
  virtual ~CGroups();
  CGroups(const CGroups&) = delete;
  CGroups& operator=(const CGroups&) = delete;

  bool IsValid() const { return m_error.empty(); }
  const std::string& GetError() const { return m_error; }

  // Groups of the records' entities that the scene knows and patches that
  // the terrain knows, in record order.
  void Resolve(const CStaticEntityScene& scene, const PatchGround::CWorld* terrain = nullptr);
  bool IsResolved() const { return m_resolved; }

  // Every group named exactly as one of the names, each once, in group order.
  void CollectByName(const std::vector<std::string>& names, std::vector<CGroup*>& out) const;
  // Every group whose name begins with the text, compared without case.
  void CollectByPrefix(const std::string& prefix, std::vector<CGroup*>& out) const;

  uint32_t GetVersion() const { return m_version; }
  const std::vector<std::unique_ptr<CGroupRecord>>& GetRecords() const { return m_records; }
  const std::vector<std::unique_ptr<CGroup>>& GetGroups() const { return m_groups; }

 private:
  void Refuse(CBaseStreamIn& stream, const std::string& what);

  bool m_resolved = false;
  uint32_t m_version = 0;
  std::vector<std::unique_ptr<CGroupRecord>> m_records;
  std::vector<std::unique_ptr<CGroup>> m_groups;
  std::string m_error;
};

}  // namespace Visual
