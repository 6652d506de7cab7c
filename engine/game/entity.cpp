/*
 * Reads entity descriptions from a binary stream into tables keyed by id and builds the level's
 * entities from them. The manager looks up a description, creates the entity with its visual,
 * files it in one of two lists and registers the visual with the scene. The lists own the
 * entities, while visuals are reference counted. Entities keep a plain pointer to their
 * description, so the table has to outlive them.
 */
#include "engine/game/entity.h"

#include <algorithm>

#include "code_shared/base/stream_in.h"
#include "code_shared/math/transform.h"
#include "engine/visual/entity.h"
#include "engine/visual/static_entity_scene.h"
#include "engine/visual/template_instance.h"

namespace Game {

namespace {

// The smallest description record (an id and a kind) and a whole static
// one without its name's bytes.
constexpr uint64_t kRecordBytes = 5;
// Four bytes of id, one of flag and four counted for the name.
constexpr uint64_t kNameRecordBytes = 9;

// Out of line: the compiler would otherwise check the pooled entity's
// deletion against the wrong base.
[[gnu::noinline]] void DropReference(CBaseReferenceable* shared) { shared->ReleaseReference(); }

// Rejects an impossible count before its records are read: 100 name records need at least 900
// bytes. The 64-bit product cannot overflow for a 32-bit count. A stream of unknown length passes,
// so the read loops test HasFailed as well.
bool Fits(CBaseStreamIn& stream, uint64_t count, uint64_t unitBytes) {
  const uint64_t remaining = stream.Remaining();
  return remaining == CBaseStreamIn::kUnknownRemaining || count * unitBytes <= remaining;
}

}  // namespace

// Both sections are read into locals and merged into the members after the last failure check, so
// a return of false leaves the tables alone.
bool CEntityDescriptionTable::Load(CBaseStreamIn& stream) {
  m_error.clear();
  std::map<uint32_t, NameRecord> names;
  std::vector<std::unique_ptr<CEntityDescription>> read;
  uint8_t version = 0;
  uint32_t nameCount = 0;
  StreamReadU8(stream, version);
  StreamReadU32(stream, nameCount);
  if (stream.HasFailed() || !Fits(stream, nameCount, kNameRecordBytes)) {
    m_error = "the name records are cut short";
    return false;
  }
  for (uint32_t i = 0; i < nameCount && !stream.HasFailed(); ++i) {
    uint32_t id = 0;
    NameRecord record;
    StreamReadU32(stream, id);
    StreamReadU8(stream, record.flag);
    StreamReadString(stream, record.name);
    if (!stream.HasFailed()) names[id] = std::move(record);
  }
  uint8_t second = 0;
  uint32_t count = 0;
  StreamReadU8(stream, second);
  StreamReadU32(stream, count);
  if (stream.HasFailed() || !Fits(stream, count, kRecordBytes)) {
    m_error = "the description records are cut short";
    return false;
  }
  for (uint32_t i = 0; i < count && !stream.HasFailed(); ++i) {
    uint32_t id = 0;
    uint8_t kind = 0;
    StreamReadU32(stream, id);
    StreamReadU8(stream, kind);
    // Other kinds are skipped after their id and kind, so such a record takes up just the five
    // bytes of kRecordBytes.
    if (stream.HasFailed() || kind != CEntityDescription::kKindStatic) continue;
    auto description = std::make_unique<CEntityStaticDescription>();
    uint8_t unused = 0;
    description->id = id;
    StreamReadU8(stream, unused);
    StreamReadU8(stream, description->flag);
    StreamReadString(stream, description->name);
    StreamReadU32(stream, description->value);
    if (stream.HasFailed() || !description->templates.Read(m_templates, stream)) break;
    read.push_back(std::move(description));
  }
  if (stream.HasFailed()) {
    m_error = "description " + std::to_string(read.size() + 1) + " is cut short";
    return false;
  }
  for (auto& [id, record] : names) m_names[id] = std::move(record);
  for (auto& description : read) {
    const uint32_t id = description->id;
    // m_all owns the description and m_static points at the same object. The assignment to m_all
    // destroys an earlier description of that id, which m_static no longer refers to by then.
    m_static[id] = static_cast<CEntityStaticDescription*>(description.get());
    m_all[id] = std::move(description);
  }
  return true;
}

CEntityDescription* CEntityDescriptionTable::FindDescription(uint32_t id) const {
  const auto found = m_all.find(id);
  return found != m_all.end() ? found->second.get() : nullptr;
}

CEntityStaticDescription* CEntityDescriptionTable::FindStaticDescription(uint32_t id) const {
  const auto found = m_static.find(id);
  return found != m_static.end() ? found->second : nullptr;
}

// The description is dereferenced here, so it must not be null. The visual's last argument is the
// inverse of shown.
CStaticEntity::CStaticEntity(const CEntityDescription* description, const CMatTransform& transform, uint32_t entityId,
                             uint32_t variant, bool shown)
    : CEntity(description),
      m_visual(new Visual::CStaticEntity(description->templates, transform, entityId, variant, !shown)) {}

CStaticEntity::~CStaticEntity() { ReleaseVisualEntity(); }

void CStaticEntity::ReleaseVisualEntity() {
  // Makes a repeated call harmless: RemoveEntity and Update release the visual themselves, and the
  // destructor then comes through here again.
  if (m_visual == nullptr) return;
  // Set before the reference is dropped, because the visual may not survive the drop; remaining
  // holders can still see the flag.
  m_visual->SetFlags(Visual::CEntity::kFinished, true);
  Visual::CStaticEntity* visual = m_visual;
  m_visual = nullptr;
  DropReference(visual);
}

void CStaticEntity::ShowOnlyPart(const char* name) {
  if (m_visual == nullptr) return;
  for (Visual::CTemplateInstance* instance : m_visual->GetInstances()) {
    if (instance != nullptr) instance->ShowOnlyPart(name);
  }
}

CEntityManager::~CEntityManager() {
  for (CStaticEntity* entity : m_updated) delete entity;
  for (CStaticEntity* entity : m_static) delete entity;
}

CStaticEntity* CEntityManager::CreateStaticEntity(uint32_t descriptionId, const CMatTransform& transform,
                                                  uint32_t entityId, uint32_t variant, bool shown) {
  const CEntityStaticDescription* description = m_descriptions.FindStaticDescription(descriptionId);
  if (description == nullptr) return nullptr;
  auto* entity = new CStaticEntity(description, transform, entityId, variant, shown);
  Visual::CStaticEntity* visual = entity->GetVisualEntity();
  // The choice of list decides upkeep: Update looks for dead entities in m_updated alone, so one
  // in m_static stays until RemoveEntity or the manager's end.
  if (description->updatedList != 0) {
    m_updated.push_back(entity);
  } else {
    m_static.push_back(entity);
    visual->SetFlags(Visual::CEntity::kStatic, true);
  }
  m_scene.Add(visual);
  return entity;
}

// Searches linearly, updated list first, so that list wins when an id occurs in both. An entity
// whose visual was released does not match.
CStaticEntity* CEntityManager::FindEntity(uint32_t id, bool searchUpdated, bool searchStatic) const {
  const auto match = [id](const CStaticEntity* entity) {
    return entity->GetVisualEntity() != nullptr && entity->GetVisualEntity()->GetId() == id;
  };
  if (searchUpdated) {
    const auto found = std::find_if(m_updated.begin(), m_updated.end(), match);
    if (found != m_updated.end()) return *found;
  }
  if (searchStatic) {
    const auto found = std::find_if(m_static.begin(), m_static.end(), match);
    if (found != m_static.end()) return *found;
  }
  return nullptr;
}

void CEntityManager::RemoveEntity(CEntity* entity) {
  if (entity == nullptr) return;
  for (std::vector<CStaticEntity*>* list : {&m_updated, &m_static}) {
    const auto found = std::find(list->begin(), list->end(), entity);
    if (found == list->end()) continue;
    list->erase(found);
    // Has to precede ReleaseVisualEntity, after which GetVisualEntity returns null.
    if (Visual::CStaticEntity* visual = entity->GetVisualEntity()) m_scene.Remove(visual);
    entity->ReleaseVisualEntity();
    delete entity;
    return;
  }
}

void CEntityManager::Update(float /*timeStep*/) {
  for (size_t i = 0; i < m_updated.size();) {
    CStaticEntity* entity = m_updated[i];
    if (entity->IsAlive()) {
      ++i;
      continue;
    }
    entity->ReleaseVisualEntity();
    delete entity;
    // The next entity slides into index i, so i stays put: if the second of three is dead, the
    // third is checked at index 1.
    m_updated.erase(m_updated.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace Game
