/*
 * Implements the parts of the display that need no back end. GetStreamsDeclaration and
 * GetElementsDeclaration share one pattern: build a probe entry, search the cache linearly, and
 * only on a miss ask the back end to create the declaration and append the probe with the new
 * handle. Format masks and element lists live in the same vector, told apart by the entry's kind.
 * Registered objects stay in the handle table until they are released or DestroyHandleObjects
 * empties it.
 */
#include "code_shared/display/main.h"

#include <algorithm>

#include "code_shared/base/checksum32.h"
#include "platform/d3d9/d3d9.h"

CDspMain* CDspMain::Instance = nullptr;

void CDspMain::SetWindowDrawsDiscarded(bool discarded) { SetWindowPixelWorkDiscarded(discarded); }

bool CDspMain::AreWindowDrawsDiscarded() { return IsWindowPixelWorkDiscarded(); }

CDspMain::CDspMain() = default;

CDspMain::~CDspMain() = default;

bool CDspMain::AllocateHandle(CDspHandleObject* object, int32_t& index) {
  index = m_handles.Add(object);
  return index >= 0;
}

void CDspMain::ReleaseHandle(int32_t index) { m_handles.Remove(index); }

CDspHandleObject* CDspMain::GetHandleObject(int32_t index) const {
  CDspHandleObject* const* entry = m_handles.Get(index);
  return entry != nullptr ? *entry : nullptr;
}

void CDspMain::AddMaterialCallbacks(CDspMaterialCallbacks* callbacks) {
  if (std::find(m_materialCallbacks.begin(), m_materialCallbacks.end(), callbacks) == m_materialCallbacks.end())
    m_materialCallbacks.push_back(callbacks);
}

void CDspMain::RemoveMaterialCallbacks(CDspMaterialCallbacks* callbacks) {
  auto it = std::find(m_materialCallbacks.begin(), m_materialCallbacks.end(), callbacks);
  if (it != m_materialCallbacks.end()) m_materialCallbacks.erase(it);
}

bool CDspMain::GetVertexDeclaration(uint32_t mask, int32_t& handle) {
  // One mask serves as both selection and layout, so the whole format is declared from a single
  // stream.
  return GetStreamsDeclaration(&mask, &mask, 1, handle);
}

bool CDspMain::GetStreamsDeclaration(const uint32_t* selected, const uint32_t* layout, uint32_t streamCount,
                                     int32_t& handle) {
  if (streamCount < 1 || streamCount > 4 || selected == nullptr || layout == nullptr) return false;
  DeclarationEntry probe;
  // Slots past streamCount stay zero, so the comparison below can cover all four: a one-stream
  // request for mask 1 is keyed as {1, 0, 0, 0}, whatever the caller's arrays hold further on.
  for (uint32_t i = 0; i < streamCount; ++i) {
    probe.selected[i] = selected[i];
    probe.layout[i] = layout[i];
  }
  for (const DeclarationEntry& entry : m_declarationCache) {
    if (entry.kind == 0 && std::equal(entry.selected, entry.selected + 4, probe.selected) &&
        std::equal(entry.layout, entry.layout + 4, probe.layout)) {
      handle = entry.handle;
      return true;
    }
  }
  int32_t created = -1;
  // The caller's handle is written only on success; a failed creation leaves it as it was.
  if (!CreateDeclarationFromFormats(probe.selected, probe.layout, streamCount, created)) return false;
  probe.handle = created;
  m_declarationCache.push_back(probe);
  handle = created;
  return true;
}

bool CDspMain::GetElementsDeclaration(const CDspVertexElement* elements, uint32_t count, int32_t& handle) {
  if (elements == nullptr && count != 0) return false;
  DeclarationEntry probe;
  probe.kind = 1;
  // Element lists are told apart by their checksum alone.
  probe.checksum = CBaseChecksum32::Update(0, elements, count * static_cast<uint32_t>(sizeof(CDspVertexElement)));
  for (const DeclarationEntry& entry : m_declarationCache) {
    if (entry.kind == 1 && entry.checksum == probe.checksum) {
      handle = entry.handle;
      return true;
    }
  }
  int32_t created = -1;
  if (!CreateDeclarationFromElements(elements, count, created)) return false;
  probe.handle = created;
  m_declarationCache.push_back(probe);
  handle = created;
  return true;
}

void CDspMain::DestroyHandleObjects() {
  while (m_handles.GetUsedCount() > 0) {
    // Destroy can remove entries, so each round starts again from the first one instead of
    // stepping on with Next.
    const int32_t index = m_handles.First();
    if (index < 0) break;
    CDspHandleObject* object = *m_handles.Get(index);
    if (object != nullptr) object->Destroy();
    // An object that did not give its handle back would keep this loop
    // going forever.
    m_handles.Remove(index);
  }
}

void CDspMain::NotifyHandleObjectsOfReset() {
  // Next takes no argument: the position is kept in the table, so an OnDeviceReset that walked the
  // table itself would upset this loop.
  for (int32_t i = m_handles.First(); i >= 0; i = m_handles.Next()) {
    CDspHandleObject* object = *m_handles.Get(i);
    if (object != nullptr) object->OnDeviceReset();
  }
}
