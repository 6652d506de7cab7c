/*
 * Reads a level's stored groups into records of object ids, then turns the records into groups
 * that point at live entities and terrain patches. The constructor does the reading and keeps no
 * records on failure. Resolve does the lookup later, and until it has run the two Collect methods
 * find nothing. A group holds a reference to each entity it lists but only borrows its patches, so
 * the patches must outlive its use.
 */
#include "engine/visual/groups.h"

#include <algorithm>
#include <cctype>

#include "code_shared/base/stream_in.h"
#include "code_shared/physics/actor.h"
#include "engine/terrain/patch.h"
#include "engine/terrain/world.h"
#include "engine/visual/physic.h"
#include "engine/visual/entity.h"
#include "engine/visual/static_entity_scene.h"
#include "engine/visual/stream_offset.h"

namespace Visual {

namespace {

bool ReadList(CBaseStreamIn& stream, std::vector<uint32_t>& list) {
  uint32_t count = 0;
  // Checked at 4 bytes an id before the resize, so a refused count never sizes the vector.
  if (!BaseStreamDetail::ReadStoredCount(stream, 4, count)) return false;
  list.resize(count);
  for (uint32_t& value : list) StreamReadU32(stream, value);
  return !stream.HasFailed();
}

}  // namespace

CGroup::~CGroup() {
  for (CStaticEntity* entity : m_entities) entity->ReleaseReference();
}

void CGroup::AddEntity(CStaticEntity* entity) {
  // One reference per list entry: an entity added twice is held twice, and the destructor releases
  // it twice.
  entity->AddReference();
  m_entities.push_back(entity);
}

void CGroup::AddPatch(PatchGround::CPatch* patch) { m_patches.push_back(patch); }

bool CGroup::ContainsPatch(uint32_t id) const {
  return std::any_of(m_patches.begin(), m_patches.end(),
                     [id](const PatchGround::CPatch* patch) { return patch->GetId() == id; });
}

void CGroup::SetCollisionGroup(uint16_t group) {
  for (CStaticEntity* entity : m_entities) {
    CPhysic* physic = entity->GetPhysic();
    if (physic != nullptr && physic->GetActor() != nullptr) physic->GetActor()->SetGroup(group);
  }
  for (PatchGround::CPatch* patch : m_patches) {
    if (CPskActor* actor = patch->GetActor()) actor->SetGroup(group);
  }
}

bool CGroup::ContainsEntity(uint32_t id) const {
  return std::any_of(m_entities.begin(), m_entities.end(),
                     [id](const CStaticEntity* entity) { return entity->GetId() == id; });
}

void CGroup::SetHidden(bool on) {
  for (CStaticEntity* entity : m_entities) entity->SetFlags(CEntity::kHidden, on);
  for (PatchGround::CPatch* patch : m_patches) patch->SetFlag(PatchGround::CPatch::kFlagShown, !on);
}

CGroups::CGroups(CBaseStreamIn& stream) {
  uint32_t count = 0;
  StreamReadU32(stream, m_version);
  if (stream.HasFailed()) {
    Refuse(stream, "the header is cut short");
    return;
  }
  if (m_version < 1 || m_version > 3) {
    Refuse(stream, "version " + std::to_string(m_version) + " is unknown");
    return;
  }
  // A record is at least its value, an empty name and three empty lists.
  if (!BaseStreamDetail::ReadStoredCount(stream, 16, count)) {
    {
      Refuse(stream, std::to_string(count) + " records exceed the stream");
      return;
    }
  }
  const uint32_t lists = 1 + (m_version >= 2 ? 1 : 0) + (m_version >= 3 ? 1 : 0);
  for (uint32_t r = 0; r < count; ++r) {
    auto record = std::make_unique<CGroupRecord>();
    StreamReadU32(stream, record->value);
    StreamReadString(stream, record->name);
    // The chain stops at the first failure, so no later list is read from a broken position.
    bool complete = !stream.HasFailed() && ReadList(stream, record->entityIds) && ReadList(stream, record->patchIds);
    for (uint32_t l = 0; l < lists && complete; ++l) complete = ReadList(stream, record->furtherLists[l]);
    if (!complete) {
      Refuse(stream, "record " + std::to_string(r) + " is cut short");
      return;
    }
    m_records.push_back(std::move(record));
  }
}

CGroups::~CGroups() {
  m_groups.clear();
  m_records.clear();
}

// The non-empty error is what makes IsValid false. Complete records go too: a refusal at record 5
// also drops records 0 to 4.
void CGroups::Refuse(CBaseStreamIn& stream, const std::string& what) {
  m_error = "Groups: " + what + StreamOffsetText(stream);
  m_records.clear();
}

// Makes one group per record, even when none of its ids are found, so group i belongs to record i;
// KS::CSystem indexes the records by group position and relies on this. Running it again destroys
// the old groups, and CGroup pointers collected earlier then dangle.
void CGroups::Resolve(const CStaticEntityScene& scene, const PatchGround::CWorld* terrain) {
  m_groups.clear();
  for (const auto& record : m_records) {
    auto group = std::make_unique<CGroup>(record->name);
    for (uint32_t id : record->entityIds) {
      if (CStaticEntity* entity = scene.FindEntity(id)) group->AddEntity(entity);
    }
    for (uint32_t id : record->patchIds) {
      if (PatchGround::CPatch* patch = terrain != nullptr ? terrain->FindPatch(id) : nullptr) group->AddPatch(patch);
    }
    m_groups.push_back(std::move(group));
  }
  m_resolved = true;
}

void CGroups::CollectByName(const std::vector<std::string>& names, std::vector<CGroup*>& out) const {
  // Looping over groups, not names, adds a group once even if its name is listed twice. Results
  // are appended to what out already holds.
  for (const auto& group : m_groups) {
    if (std::find(names.begin(), names.end(), group->GetName()) != names.end()) out.push_back(group.get());
  }
}

void CGroups::CollectByPrefix(const std::string& prefix, std::vector<CGroup*>& out) const {
  for (const auto& group : m_groups) {
    const std::string& name = group->GetName();
    // std::equal reads prefix.size() characters of the name, so shorter names must be skipped
    // first. An empty prefix matches every group.
    if (name.size() < prefix.size()) continue;
    const bool match = std::equal(prefix.begin(), prefix.end(), name.begin(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    if (match) out.push_back(group.get());
  }
}

}  // namespace Visual
