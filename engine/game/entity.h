#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/visual/template_set.h"

class CBaseStreamIn;
struct CMatTransform;

namespace Visual {
class CStaticEntity;
class CStaticEntityScene;
class CTemplateManager;
}  // namespace Visual

namespace Game {

// What a kind of placed object looks like: its template set and what the
// description file stores beside it.
class CEntityDescription {
 public:
  static constexpr uint32_t kKindStatic = 0;

  explicit CEntityDescription(uint32_t kind) : kind(kind) {}
  virtual ~CEntityDescription() = default;
  CEntityDescription(const CEntityDescription&) = delete;
  CEntityDescription& operator=(const CEntityDescription&) = delete;

  uint32_t kind;
  uint32_t id = 0;
  uint8_t flag = 0;
  std::string name;
  uint32_t value = 0;
  Visual::CTemplateSet templates;
  // Not part of the file: descriptions read from one never set it, so their
  // entities land in the manager's static list.
  uint8_t updatedList = 0;
};

class CEntityStaticDescription : public CEntityDescription {
 public:
  CEntityStaticDescription() : CEntityDescription(kKindStatic) {}
};

// The campaign's entity descriptions, read from its ".dsc" file: name
// records and descriptions by id. A later record of an id replaces the
// earlier one.
class CEntityDescriptionTable {
 public:
  struct NameRecord {
    std::string name;
    uint8_t flag = 0;
  };

  explicit CEntityDescriptionTable(const Visual::CTemplateManager& templates) : m_templates(templates) {}
  CEntityDescriptionTable(const CEntityDescriptionTable&) = delete;
  CEntityDescriptionTable& operator=(const CEntityDescriptionTable&) = delete;

  // Reads a whole ".dsc" stream. A file cut short or holding a count beyond
  // its bytes is refused whole: false, the reason in GetError, the table as
  // it was.
  bool Load(CBaseStreamIn& stream);
  const std::string& GetError() const { return m_error; }

  CEntityDescription* FindDescription(uint32_t id) const;
  CEntityStaticDescription* FindStaticDescription(uint32_t id) const;
  const std::map<uint32_t, NameRecord>& GetNames() const { return m_names; }
  size_t GetDescriptionCount() const { return m_all.size(); }

 private:
  const Visual::CTemplateManager& m_templates;
  std::map<uint32_t, NameRecord> m_names;
  std::map<uint32_t, std::unique_ptr<CEntityDescription>> m_all;
  std::map<uint32_t, CEntityStaticDescription*> m_static;
  std::string m_error;
};

// A placed object of the level on the game's side.
class CEntity {
 public:
  static constexpr uint32_t kFlagDead = 2;

  explicit CEntity(const CEntityDescription* description) : m_description(description) {}
  virtual ~CEntity() = default;
  CEntity(const CEntity&) = delete;
  CEntity& operator=(const CEntity&) = delete;

  virtual Visual::CStaticEntity* GetVisualEntity() const { return nullptr; }
  virtual bool IsAlive() const { return (m_flags & kFlagDead) == 0; }
  virtual void ReleaseVisualEntity() {}

  const CEntityDescription* GetDescription() const { return m_description; }
  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }

 private:
  const CEntityDescription* m_description;
  uint32_t m_flags = 0;
};

// A static entity: it holds one reference of its visual entity.
class CStaticEntity : public CEntity {
 public:
  CStaticEntity(const CEntityDescription* description, const CMatTransform& transform, uint32_t entityId,
                uint32_t variant, bool shown);
  ~CStaticEntity() override;

  Visual::CStaticEntity* GetVisualEntity() const override { return m_visual; }
  void ReleaseVisualEntity() override;
  // Shows only the named part on each of the visual entity's instances.
  void ShowOnlyPart(const char* name);

 private:
  Visual::CStaticEntity* m_visual = nullptr;
};

// The level's static entities: created from the descriptions, registered in
// the visual level's static-entity scene, found by the visual entity's id.
class CEntityManager {
 public:
  CEntityManager(const CEntityDescriptionTable& descriptions, Visual::CStaticEntityScene& scene)
      : m_descriptions(descriptions), m_scene(scene) {}
  ~CEntityManager();
  CEntityManager(const CEntityManager&) = delete;
  CEntityManager& operator=(const CEntityManager&) = delete;

  // Null when the id is no static description.
  CStaticEntity* CreateStaticEntity(uint32_t descriptionId, const CMatTransform& transform, uint32_t entityId,
                                    uint32_t variant, bool shown);
  CStaticEntity* FindEntity(uint32_t id, bool searchUpdated, bool searchStatic) const;
  // Takes the entity out of its list and the scene and deletes it.
  void RemoveEntity(CEntity* entity);
  // Entities of the updated list that died leave it.
  void Update(float timeStep);

  const std::vector<CStaticEntity*>& GetUpdatedEntities() const { return m_updated; }
  const std::vector<CStaticEntity*>& GetStaticEntities() const { return m_static; }

 private:
  const CEntityDescriptionTable& m_descriptions;
  Visual::CStaticEntityScene& m_scene;
  std::vector<CStaticEntity*> m_updated;
  std::vector<CStaticEntity*> m_static;
};

}  // namespace Game
