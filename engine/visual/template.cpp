/*
 * Reads template descriptions from a stream and fills their slots with loaded assets. The base
 * constructor reads the common head and the parts; a derived constructor then reads its own tail
 * from the same stream and makes one empty slot for each asset name. The instance count drives the
 * listener, which hears of the first instance and of the last one leaving. RequestAssets may be
 * called again and again, filling what is still empty, until it returns true; ReleaseAssets
 * empties the slots. Instances pick from the slots by part index, mode and variant.
 */
#include "engine/visual/template.h"

#include "code_shared/base/stream_in.h"
#include "code_shared/math/matrix33.h"
#include "code_shared/math/matrix33_stream.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/main.h"
#include "engine/visual/asset_manager.h"

namespace Visual {

namespace {

CMatTransform TransformOf(const CMatMatrix33& axes, const CMatVector3& position) {
  return CMatTransform(axes.GetRow(0), axes.GetRow(1), axes.GetRow(2), position);
}

CBaseStreamIn& StreamReadVector3(CBaseStreamIn& stream, CMatVector3& v) {
  StreamReadF32(stream, v.x);
  StreamReadF32(stream, v.y);
  return StreamReadF32(stream, v.z);
}

// Slot k of a part chosen by the instance's variant number.
template <class T>
bool PickSlot(const std::vector<T*>& slots, uint32_t variant, std::vector<T*>& out) {
  // An empty list has to stop here, as the modulo below would divide by zero.
  if (slots.empty()) return false;
  // Variants wrap around: variant 7 with 3 slots takes slot 1.
  out.push_back(slots[variant % slots.size()]);
  return true;
}

// Appends to out and returns how many were added. Mode 0 gives the filled slots of the part, modes
// 1 and 2 a single slot chosen by the variant, other modes nothing.
template <class T>
uint32_t CollectSlots(uint32_t mode, const std::vector<T*>& slots, uint32_t variant, std::vector<T*>& out) {
  if (mode == 0) {
    uint32_t count = 0;
    for (T* slot : slots) {
      if (slot == nullptr) continue;
      out.push_back(slot);
      ++count;
    }
    return count;
  }
  // The picked slot counts as one even when it is still null, unlike in mode 0.
  if (mode == 1 || mode == 2) return PickSlot(slots, variant, out) ? 1u : 0u;
  return 0;
}

// Fills every empty slot of every part from `request`; true when none stays
// empty.
template <class T, class Request>
bool RequestSlots(const std::map<uint16_t, CTemplate::Part>& parts, std::map<uint16_t, std::vector<T*>>& slots,
                  const Request& request) {
  bool all = true;
  for (auto& [index, list] : slots) {
    const auto part = parts.find(index);
    if (part == parts.end()) continue;
    for (size_t i = 0; i < list.size() && i < part->second.names.size(); ++i) {
      if (list[i] == nullptr) list[i] = request(part->second.names[i]);
      // The loop goes on after a miss, so one pass asks for the other missing assets too.
      all = all && list[i] != nullptr;
    }
  }
  return all;
}

template <class T, class Release>
void ReleaseSlots(const std::map<uint16_t, CTemplate::Part>& parts, std::map<uint16_t, std::vector<T*>>& slots,
                  const Release& release) {
  for (auto& [index, list] : slots) {
    const auto part = parts.find(index);
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i] == nullptr) continue;
      if (part != parts.end() && i < part->second.names.size()) release(part->second.names[i]);
      // Null marks the slot as free, so a later RequestSlots asks for it again.
      list[i] = nullptr;
    }
  }
}

// Sets up the rule the other helpers rely on: slot i of a part belongs to names[i].
template <class T>
void MakeSlots(const std::map<uint16_t, CTemplate::Part>& parts, std::map<uint16_t, std::vector<T*>>& slots) {
  for (const auto& [index, part] : parts) slots[index].assign(part.names.size(), nullptr);
}

}  // namespace

CBaseStreamIn& StreamReadTransform(CBaseStreamIn& stream, CMatTransform& transform) {
  CMatVector3 position;
  CMatMatrix33 axes;
  StreamReadVector3(stream, position);
  StreamReadMatrix33(stream, axes);
  // A failed read leaves the caller's transform as it was.
  if (!stream.HasFailed()) transform = TransformOf(axes, position);
  return stream;
}

CBaseStreamIn& StreamReadBoundingBox(CBaseStreamIn& stream, CMatBoundingBox& box) {
  StreamReadVector3(stream, box.min);
  return StreamReadVector3(stream, box.max);
}

// Reads version, flag, name and part count, then the name, mode and asset names of each part.
// Failure is not reported here; the caller has to ask the stream.
CTemplate::CTemplate(CTemplateListener* listener, uint32_t kind, CBaseStreamIn& stream)
    : m_listener(listener), m_kind(kind) {
  uint8_t version = 0;
  uint8_t partCount = 0;
  StreamReadU8(stream, version);
  StreamReadU8(stream, m_flag);
  StreamReadString(stream, m_name);
  StreamReadU8(stream, partCount);
  for (uint8_t p = 0; p < partCount && !stream.HasFailed(); ++p) {
    std::string partName;
    uint8_t mode = 0;
    uint8_t count = 0;
    StreamReadString(stream, partName);
    StreamReadU8(stream, mode);
    StreamReadU8(stream, count);
    Part part;
    part.mode = mode;
    for (uint8_t i = 0; i < count && !stream.HasFailed(); ++i) {
      std::string name;
      StreamReadString(stream, name);
      part.names.push_back(std::move(name));
    }
    // A half-read part is dropped, while those read before stay.
    if (stream.HasFailed()) break;
    auto found = m_partNames.find(partName);
    // A name seen before keeps its index: with parts a, b, a the third reuses the first one's
    // index and replaces its entry in m_parts.
    if (found == m_partNames.end() || found->second == kNoPart) {
      // Overwrites a stored kNoPart, which a plain insert would leave in place.
      found = m_partNames.insert_or_assign(partName, m_nextPart++).first;
    }
    part.index = found->second;
    m_parts[part.index] = std::move(part);
  }
}

uint16_t CTemplate::FindPartId(const std::string& name) const {
  const auto found = m_partNames.find(name);
  return found != m_partNames.end() ? found->second : kNoPart;
}

const CTemplate::Part* CTemplate::FindPart(uint16_t index) const {
  const auto found = m_parts.find(index);
  return found != m_parts.end() ? &found->second : nullptr;
}

void CTemplate::AddInstance() {
  if (++m_instanceCount == 1 && m_listener != nullptr) m_listener->RequestTemplate(this);
}

// Going from 3 instances to 1 does nothing, reaching 0 cancels the request; calls have to pair
// with AddInstance.
void CTemplate::RemoveInstance() {
  if (--m_instanceCount <= 0 && m_listener != nullptr) m_listener->CancelRequest(this);
}

CEffectTemplate::CEffectTemplate(CTemplateListener* listener, CBaseStreamIn& stream)
    : CTemplate(listener, kKindEffect, stream) {
  uint8_t ignored = 0;
  // Read to move the stream past this byte, which the template does not keep.
  StreamReadU8(stream, ignored);
  MakeSlots(m_parts, m_slots);
}

bool CEffectTemplate::RequestAssets(CAssetManager& assets) {
  return RequestSlots(m_parts, m_slots, [&](const std::string& name) { return assets.RequestEffect(name); });
}

void CEffectTemplate::ReleaseAssets(CAssetManager& assets) {
  ReleaseSlots(m_parts, m_slots, [&](const std::string& name) { assets.ReleaseEffect(name); });
}

uint32_t CEffectTemplate::CollectPart(uint16_t part, std::vector<CEftEffectTemplate*>& out, uint32_t variant) const {
  const Part* entry = FindPart(part);
  const auto slots = m_slots.find(part);
  if (entry == nullptr || slots == m_slots.end()) return 0;
  return CollectSlots(entry->mode, slots->second, variant, out);
}

CAnimationTemplate::CAnimationTemplate(CTemplateListener* listener, CBaseStreamIn& stream)
    : CTemplate(listener, kKindAnimation, stream) {
  uint8_t ignored = 0;
  StreamReadU8(stream, ignored);
  MakeSlots(m_parts, m_slots);
}

bool CAnimationTemplate::RequestAssets(CAssetManager& assets) {
  return RequestSlots(m_parts, m_slots, [&](const std::string& name) { return assets.RequestAnimation(name); });
}

void CAnimationTemplate::ReleaseAssets(CAssetManager& assets) {
  ReleaseSlots(m_parts, m_slots, [&](const std::string& name) { assets.ReleaseAnimation(name); });
}

bool CAnimationTemplate::PickAnimation(uint16_t part, std::vector<CAniAnimation*>& out, uint32_t variant) const {
  const Part* entry = FindPart(part);
  const auto slots = m_slots.find(part);
  // Modes 0 to 2 are treated alike here: one animation is picked even for mode 0, where
  // CollectSlots would give the whole part.
  if (entry == nullptr || slots == m_slots.end() || entry->mode > 2) return false;
  return PickSlot(slots->second, variant, out);
}

CResourceTemplate::CResourceTemplate(CTemplateListener* listener, CBaseStreamIn& stream, bool shadow)
    : CTemplate(listener, shadow ? kKindShadow : kKindResource, stream) {
  uint8_t ignored = 0;
  uint8_t transforms = 0;
  StreamReadU8(stream, ignored);
  StreamReadU8(stream, transforms);
  // Made before the transforms are read, since those are matched against these entries by part
  // name.
  for (const auto& [index, part] : m_parts) m_resourceParts[index].slots.assign(part.names.size(), nullptr);
  for (uint8_t t = 0; t < transforms && !stream.HasFailed(); ++t) {
    std::string partName;
    CMatTransform transform = kMatIdentityTransform;
    StreamReadString(stream, partName);
    Visual::StreamReadTransform(stream, transform);
    const uint16_t index = FindPartId(partName);
    const auto found = m_resourceParts.find(index);
    // A transform for a part this template lacks is read and dropped, which keeps the stream in
    // step.
    if (!stream.HasFailed() && index != kNoPart && found != m_resourceParts.end()) found->second.transform = transform;
  }
}

bool CResourceTemplate::RequestAssets(CAssetManager& assets) {
  bool all = true;
  for (auto& [index, resourcePart] : m_resourceParts) {
    const Part* part = FindPart(index);
    for (size_t i = 0; part != nullptr && i < resourcePart.slots.size() && i < part->names.size(); ++i) {
      CScnResource*& slot = resourcePart.slots[i];
      if (slot == nullptr) {
        slot = assets.RequestResource(part->names[i]);
        // Asked once for a slot, at the moment it is filled; later passes find it taken and skip
        // it.
        if (slot != nullptr && m_kind == kKindShadow) assets.RequestCpuGeometry(slot);
      }
      all = all && slot != nullptr;
    }
  }
  return all;
}

void CResourceTemplate::ReleaseAssets(CAssetManager& assets) {
  for (auto& [index, resourcePart] : m_resourceParts) {
    const Part* part = FindPart(index);
    for (size_t i = 0; i < resourcePart.slots.size(); ++i) {
      if (resourcePart.slots[i] == nullptr) continue;
      if (part != nullptr && i < part->names.size()) assets.ReleaseResource(part->names[i]);
      resourcePart.slots[i] = nullptr;
    }
  }
}

uint32_t CResourceTemplate::CollectPart(uint16_t part, std::vector<CScnResource*>& out, uint32_t variant) const {
  const Part* entry = FindPart(part);
  const auto found = m_resourceParts.find(part);
  if (entry == nullptr || found == m_resourceParts.end()) return 0;
  return CollectSlots(entry->mode, found->second.slots, variant, out);
}

CPhysicTemplate::CPhysicTemplate(CTemplateListener* listener, CBaseStreamIn& stream)
    : CTemplate(listener, kKindPhysic, stream) {
  uint8_t ignored = 0;
  uint8_t shapes = 0;
  uint8_t actorKind = 0;
  StreamReadU8(stream, ignored);
  StreamReadU8(stream, shapes);
  StreamReadU8(stream, actorKind);
  m_actorKind = actorKind;
  CPskMain* physics = CPskMain::Instance;
  if (physics != nullptr && !stream.HasFailed()) {
    m_layout = physics->CreateActorLayout(m_name, actorKind == 0, actorKind == 2, 0);
  }
  for (uint8_t s = 0; s < shapes && !stream.HasFailed(); ++s) {
    uint8_t type = 0;
    std::string materialName;
    CMatVector3 position;
    CMatVector3 size;
    CMatVector3 angles;
    StreamReadU8(stream, type);
    StreamReadString(stream, materialName);
    StreamReadVector3(stream, position);
    StreamReadVector3(stream, size);
    StreamReadVector3(stream, angles);
    // Tested after the whole shape has been read, so a skipped shape does not shift the next one.
    // A layout exists only when the physics system does, which is why physics is used unchecked
    // below.
    if (stream.HasFailed() || m_layout == nullptr || type > 2) continue;
    CPskMaterial* material = physics->FindMaterial(materialName);
    if (material == nullptr) material = physics->GetMaterial(materialName);
    CMatMatrix33 rotation;
    rotation.RotationEuler(angles);
    // The transpose turns the columns of the Euler rotation into the rows that TransformOf takes
    // as axes.
    const CMatTransform pose = TransformOf(rotation.GetTransposed(), position);
    if (type == 0) {
      m_layout->AddBox(material, size, pose);
    } else if (type == 1) {
      // A sphere looks the same in any rotation, so the angles are left out; of the size just y
      // counts.
      m_layout->AddSphere(material, size.y, TransformOf(kMatIdentityMatrix33, position));
    } else {
      // The z size is doubled: 1.5 is handed over as 3.0.
      m_layout->AddCapsule(material, size.y, 2.0f * size.z, pose);
    }
  }
  size_t names = 0;
  for (const auto& [index, part] : m_parts) names += part.names.size();
  m_meshes.assign(names, nullptr);
}

CPhysicTemplate::~CPhysicTemplate() {
  if (m_layout != nullptr) m_layout->Release();
}

// Numbers the names across the parts in index order, which ties each name to its entry in
// m_meshes. With 2 names in the first part, the second part begins at slot 2.
template <class Visit>
void CPhysicTemplate::ForEachName(const Visit& visit) const {
  size_t slot = 0;
  for (const auto& [index, part] : m_parts) {
    for (const std::string& name : part.names) visit(name, slot++);
  }
}

bool CPhysicTemplate::RequestAssets(CAssetManager& assets) {
  bool all = true;
  ForEachName([&](const std::string& name, size_t slot) {
    // Returns from the lambda, so the walk goes on; a mesh already here must not be added to the
    // layout twice.
    if (m_meshes[slot] != nullptr) return;
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    // The last dot counts, so a.b.cpx passes. A name with another ending, without a dot or in
    // mixed case such as .Cpx keeps the result false on each call.
    if (extension != ".cpx" && extension != ".CPX") {
      all = false;
      return;
    }
    m_meshes[slot] = assets.RequestPhysicMesh(name);
    if (m_meshes[slot] == nullptr) {
      all = false;
    } else if (m_layout != nullptr) {
      m_layout->AddTriangleMesh(m_meshes[slot]);
    }
  });
  return all;
}

void CPhysicTemplate::ReleaseAssets(CAssetManager& assets) {
  ForEachName([&](const std::string& name, size_t slot) {
    if (m_meshes[slot] == nullptr) return;
    assets.ReleasePhysicMesh(name);
    if (m_layout != nullptr) m_layout->RemoveTriangleMesh(m_meshes[slot]);
    m_meshes[slot] = nullptr;
  });
}

CPskActor* CPhysicTemplate::CreateActor(const CMatTransform& pose) const {
  CPskMain* physics = CPskMain::Instance;
  // Without a physics system, or with a layout that is absent or not valid, the result is null, so
  // callers have to expect it.
  if (physics == nullptr || m_layout == nullptr || !m_layout->IsValid()) return nullptr;
  return physics->CreateActor(m_layout, pose);
}

}  // namespace Visual
