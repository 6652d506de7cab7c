#include "engine/visual/groups.h"

#include <algorithm>
#include <cctype>

#include "code_shared/base/stream_in.h"
#include "code_shared/physics/actor.h"
#include "engine/terrain/patch.h"
#include "engine/terrain/world.h"

namespace Visual {

namespace {

// A list is a 32-bit count and that many 32-bit ids; a count the stream
// cannot hold fails it.
bool ReadList(CBaseStreamIn& stream, std::vector<uint32_t>& list) {
  uint32_t count = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, 4, count)) return false;
  list.resize(count);
  for (uint32_t& id : list) StreamReadU32(stream, id);
  return !stream.HasFailed();
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

}  // namespace

CGroup::~CGroup() {
  for (CGroupMember* entity : m_entities) entity->ReleaseGroupOwner();
}

void CGroup::AddEntity(CGroupMember* entity) {
  entity->AddGroupOwner();
  m_entities.push_back(entity);
}

bool CGroup::ContainsEntity(uint32_t id) const {
  return std::any_of(m_entities.begin(), m_entities.end(),
                     [id](const CGroupMember* e) { return e->GetGroupMemberId() == id; });
}

bool CGroup::ContainsPatch(uint32_t id) const {
  return std::any_of(m_patches.begin(), m_patches.end(),
                     [id](const PatchGround::CPatch* p) { return p->GetId() == id; });
}

void CGroup::SetHidden(bool on) {
  for (CGroupMember* entity : m_entities) entity->SetGroupHidden(on);
  for (PatchGround::CPatch* patch : m_patches) patch->SetFlag(PatchGround::CPatch::kFlagShown, !on);
}

void CGroup::SetCollisionGroup(uint16_t group) {
  for (CGroupMember* entity : m_entities) {
    if (CPskActor* actor = entity->GetGroupActor()) actor->SetGroup(group);
  }
  for (PatchGround::CPatch* patch : m_patches) {
    if (CPskActor* actor = patch->GetActor()) actor->SetGroup(group);
  }
}

CGroups::CGroups(CBaseStreamIn& stream) {
  uint32_t version = 0;
  uint32_t count = 0;
  StreamReadU32(stream, version);
  // Each record holds at least its value, its name's length and three lists.
  if (!BaseStreamDetail::ReadStoredCount(stream, 5 * 4, count)) return;
  for (uint32_t i = 0; i < count; ++i) {
    auto* record = new CGroupRecord;
    StreamReadU32(stream, record->value);
    StreamReadString(stream, record->name);
    bool whole = !stream.HasFailed() && ReadList(stream, record->lists[0]) && ReadList(stream, record->lists[1]) &&
                 ReadList(stream, record->lists[2]);
    if (whole && version >= 2) whole = ReadList(stream, record->lists[3]);
    if (whole && version >= 3) whole = ReadList(stream, record->lists[4]);
    if (!whole) {
      delete record;
      return;
    }
    m_records.push_back(record);
  }
  m_valid = true;
}

CGroups::~CGroups() {
  ClearResolved();
  for (CGroupRecord* record : m_records) delete record;
}

void CGroups::ClearResolved() {
  for (CGroup* group : m_groups) delete group;
  m_groups.clear();
}

void CGroups::Resolve(CGroupEntityScene* entities, const PatchGround::CWorld* terrain) {
  ClearResolved();
  for (const CGroupRecord* record : m_records) {
    auto* group = new CGroup(record->name);
    if (entities != nullptr) {
      for (uint32_t id : record->lists[0]) {
        if (CGroupMember* entity = entities->FindGroupMember(id)) group->AddEntity(entity);
      }
    }
    if (terrain != nullptr) {
      for (uint32_t id : record->lists[1]) {
        if (PatchGround::CPatch* patch = terrain->FindPatch(id)) group->AddPatch(patch);
      }
    }
    m_groups.push_back(group);
  }
  m_resolved = true;
}

void CGroups::CollectByName(const std::vector<std::string>& names, std::vector<CGroup*>& out) const {
  for (CGroup* group : m_groups) {
    if (std::find(names.begin(), names.end(), group->GetName()) != names.end()) out.push_back(group);
  }
}

void CGroups::CollectByPrefix(const std::string& text, std::vector<CGroup*>& out) const {
  for (CGroup* group : m_groups) {
    if (StartsWithNoCase(group->GetName(), text)) out.push_back(group);
  }
}

}  // namespace Visual
