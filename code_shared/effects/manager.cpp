/*
 * Serves the effects runtime's requests for buffers, shaders and textures from the display layer
 * and hands back table positions as handles. A released position is refilled by a later request,
 * so a handle must not be used after its release. Each frame runs in a fixed order: Update passes
 * on the camera and opens the vertex stack, the effects write their quads into it, and
 * FlipDynamicBuffers closes it. ReopenDynamicBuffers can follow that to fill the stack afresh for
 * another drawing of the same state.
 */
#include "code_shared/effects/manager.h"

#include <cstring>
#include <new>

#include "code_shared/base/file_path.h"
#include "code_shared/display/indices.h"
#include "code_shared/display/main.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/vertices.h"
#include "code_shared/display/view_matrices.h"
#include "code_shared/effects/effect_template.h"
#include "code_shared/effects/vertex_stack.h"
#include "code_shared/fs/file_system.h"

CEftManager* CEftManager::Instance = nullptr;

namespace {

// The first free entry (null or -1), else a new one at the end.
template <class T>
size_t FreeSlot(std::vector<T>& table, const T& freeValue) {
  // The lowest free position wins. The texture table starts with ten null entries, so the first
  // texture gets handle 0, and an eleventh live one makes the table grow to 11.
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i] == freeValue) return i;
  }
  table.push_back(freeValue);
  return table.size() - 1;
}

// The handle is taken as int64_t so that signed and unsigned callers share one test. A signed -1
// fails the first comparison; the same bits passed as uint32_t arrive as 4294967295 and fail
// against the table size.
template <class T>
T* Entry(const std::vector<T*>& table, int64_t handle) {
  return handle >= 0 && static_cast<uint64_t>(handle) < table.size() ? table[static_cast<size_t>(handle)] : nullptr;
}

}  // namespace

// The added values share no bits, so each sum acts as a bitwise or. With both shader versions at
// 0x200 and the option on, the result is 0x01 + 0x16 + 0x20 + 0x80000 = 0x80037. Without a display
// both versions count as 0, which gives 0x13, plus the option's bit.
uint32_t EftRuntimeFlags(bool option) {
  uint32_t flags = 0x01;
  CDspMain* display = CDspMain::Instance;
  const uint16_t vertex = display != nullptr ? display->GetShaderVersion(0) : 0;
  const uint16_t pixel = display != nullptr ? display->GetShaderVersion(1) : 0;
  flags += vertex >= 0x200 ? 0x16 : 0x12;
  if (pixel >= 0x200) flags += 0x20;
  if (option) flags += 0x80000;
  return flags;
}

CEftManager::CEftManager(bool option, float distanceScale) : m_distanceScale(distanceScale), m_option(option) {
  Instance = this;
}

// The manager is complete, with its tables and Instance in place, before the runtime is created,
// because the runtime receives it as its system layer and may ask for resources from then on.
void CEftManager::Create(bool option, float distanceScale) {
  if (Instance != nullptr) return;
  auto* manager = new (std::nothrow) CEftManager(option, distanceScale);
  if (manager == nullptr) return;
  manager->CreateDynamicBuffer(kStackBytes);
  manager->m_runtime = SMxManager::Create(manager, EftRuntimeFlags(option), 1.0f);
}

// The destructor clears Instance, so Create may be called again afterwards. Without an instance
// this does nothing.
void CEftManager::Destroy() { delete Instance; }

CEftManager::~CEftManager() {
  m_stack.reset();
  // The runtime hands back what it holds through the system layer.
  if (m_runtime != nullptr) m_runtime->Destroy();
  m_runtime = nullptr;
  if (Instance == this) Instance = nullptr;
  // These loops must come after the runtime's end, since its release calls look entries up in the
  // same tables. What it released is null by now and deleting null has no effect; only leftovers
  // are freed.
  for (CDspStdTexture* texture : m_textures) delete texture;
  for (CDspStdIndices* indices : m_indexBuffers) delete indices;
  for (CDspCustomVertices* vertices : m_vertexBuffers) delete vertices;
  // Shaders are plain display handles rather than objects, so they can be given back only while
  // the display exists.
  if (CDspMain::Instance != nullptr) {
    for (int32_t shader : m_shaders) {
      if (shader != -1) CDspMain::Instance->ReleaseShader(shader);
    }
  }
}

int32_t CEftManager::CreateVertexBuffer(uint32_t vertexCount, const SMxVertexElement* elements, uint32_t elementCount,
                                        bool dynamic) {
  // A declaration holds at most 29 elements besides its end.
  if ((elements == nullptr && elementCount != 0) || elementCount > CDspCustomVertices::kMaxElements) return -1;
  // Translates the runtime's elements into the display's form. Types above 4 all become 5 and
  // usages above 7 all become 8, while offsets are copied as given. The stride is the sum of the
  // sizes: elements of 12, 4 and 8 bytes make 24.
  std::vector<CDspVertexElement> list(elementCount);
  uint32_t stride = 0;
  for (uint32_t i = 0; i < elementCount; ++i) {
    const SMxVertexElement& e = elements[i];
    list[i] = CDspVertexElement{0,
                                static_cast<int32_t>(e.offset),
                                static_cast<int32_t>(e.size),
                                e.type <= 4 ? static_cast<int32_t>(e.type) : 5,
                                e.usage <= 7 ? static_cast<int32_t>(e.usage) : 8,
                                static_cast<int32_t>(e.usageIndex)};
    stride += e.size;
  }
  auto* vertices =
      new (std::nothrow) CDspCustomVertices(vertexCount, stride, elementCount, list.data(), dynamic ? 9u : 0u, 0);
  if (vertices == nullptr) return -1;
  // The slot is taken only once the array exists, so a failed creation leaves the table as it was.
  const size_t slot = FreeSlot<CDspCustomVertices*>(m_vertexBuffers, nullptr);
  m_vertexBuffers[slot] = vertices;
  return static_cast<int32_t>(slot);
}

void CEftManager::ReleaseVertexBuffer(int32_t handle) {
  CDspCustomVertices* vertices = Entry(m_vertexBuffers, handle);
  if (vertices == nullptr) return;
  delete vertices;
  m_vertexBuffers[static_cast<size_t>(handle)] = nullptr;
}

void CEftManager::FillVertexBuffer(int32_t handle, const void* data, uint32_t byteCount) {
  CDspCustomVertices* vertices = Entry(m_vertexBuffers, handle);
  if (vertices == nullptr || data == nullptr) return;
  // Never more than the array holds.
  const uint64_t capacity = static_cast<uint64_t>(vertices->GetCount()) * vertices->GetStride();
  // The cast loses nothing, as capacity is below byteCount here. An array of 100 vertices of 24
  // bytes holds 2400, so a request for 3000 bytes copies 2400.
  if (byteCount > capacity) byteCount = static_cast<uint32_t>(capacity);
  void* target = nullptr;
  if (!vertices->LockAll(target) || target == nullptr) return;
  std::memcpy(target, data, byteCount);
  vertices->Unlock();
}

int32_t CEftManager::CreateIndexBuffer(uint32_t indexCount, bool dynamic) {
  auto* indices = new (std::nothrow) CDspStdIndices(indexCount, dynamic ? 11u : 0u);
  if (indices == nullptr) return -1;
  const size_t slot = FreeSlot<CDspStdIndices*>(m_indexBuffers, nullptr);
  m_indexBuffers[slot] = indices;
  return static_cast<int32_t>(slot);
}

void CEftManager::ReleaseIndexBuffer(int32_t handle) {
  CDspStdIndices* indices = Entry(m_indexBuffers, handle);
  if (indices == nullptr) return;
  delete indices;
  m_indexBuffers[static_cast<size_t>(handle)] = nullptr;
}

void CEftManager::FillIndexBuffer(int32_t handle, const uint16_t* data, uint16_t indexCount) {
  CDspStdIndices* indices = Entry(m_indexBuffers, handle);
  if (indices == nullptr || data == nullptr) return;
  // Counts are in indices, not bytes: a longer list is cut to the buffer's length, and the copy
  // below takes two bytes for each index.
  const uint32_t count = indexCount < indices->GetCount() ? indexCount : indices->GetCount();
  void* target = nullptr;
  if (!indices->LockAll(target) || target == nullptr) return;
  std::memcpy(target, data, count * 2u);
  indices->Unlock();
}

// Shader handles have two levels: the runtime sees the position in m_shaders, and the entry there
// is the display's own handle, which GetShader looks up. A failed assembly takes no slot and
// answers -1.
int32_t CEftManager::StoreShader(bool assembled, int32_t displayHandle) {
  if (!assembled) return -1;
  const size_t slot = FreeSlot<int32_t>(m_shaders, -1);
  m_shaders[slot] = displayHandle;
  return static_cast<int32_t>(slot);
}

int32_t CEftManager::CreateVertexShaderFromAssembly(int32_t /*unused*/, const char* text, int32_t /*unused2*/) {
  int32_t handle = -1;
  const bool assembled =
      text != nullptr && CDspMain::Instance != nullptr && CDspMain::Instance->AssembleVertexShader(text, handle);
  return StoreShader(assembled, handle);
}

int32_t CEftManager::CreatePixelShaderFromAssembly(int32_t /*unused*/, const char* text, int32_t /*unused2*/) {
  int32_t handle = -1;
  const bool assembled =
      text != nullptr && CDspMain::Instance != nullptr && CDspMain::Instance->AssemblePixelShader(text, handle);
  return StoreShader(assembled, handle);
}

// Vertex and pixel shaders share one table, so both release calls end here. Setting the entry to
// -1 frees the slot and makes a second release of the same handle harmless.
void CEftManager::FreeShader(int32_t handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= m_shaders.size()) return;
  int32_t& entry = m_shaders[static_cast<size_t>(handle)];
  if (entry != -1 && CDspMain::Instance != nullptr) CDspMain::Instance->ReleaseShader(entry);
  entry = -1;
}

void CEftManager::ReleaseShader(int32_t handle) { FreeShader(handle); }

void CEftManager::ReleasePixelShader(int32_t handle) { FreeShader(handle); }

int32_t CEftManager::LoadTexture(const char* fileName, int32_t /*unused*/) {
  if (fileName == nullptr) return -1;
  const CBaseFilePath path(fileName);
  auto* texture = new (std::nothrow) CDspStdTexture(path.GetName(), 0, 0, kDspTextureFormatNone);
  if (texture == nullptr) return -1;
  const size_t slot = FreeSlot<CDspStdTexture*>(m_textures, nullptr);
  m_textures[slot] = texture;
  return static_cast<int32_t>(slot);
}

void CEftManager::ReleaseTexture(int32_t handle) {
  CDspStdTexture* texture = Entry(m_textures, handle);
  if (texture == nullptr) return;
  delete texture;
  m_textures[static_cast<size_t>(handle)] = nullptr;
}

// The old stack goes before the new one is allocated, so the two never exist together. A
// CDspVertexStackVertices keeps a reference to its stack, so none made on the old stack may
// allocate after this. The new stack stays unlocked until its next Begin.
void CEftManager::CreateDynamicBuffer(uint32_t byteCount) {
  m_stack.reset();
  m_stack = std::make_unique<CEftDynamicVertexStack>(byteCount, false);
}

void CEftManager::AddSearchPath(const std::string& directory) {
  std::string path = directory;
  if (path.empty() || path.back() != '\\') path += '\\';
  m_searchPaths.push_back(path);
}

// Directories are tried in the order they were added and the first hit wins. Each added directory
// already ends in '\', so the name is simply appended. On failure path is left untouched.
bool CEftManager::FindFile(const std::string& fileName, std::string& path) const {
  CFsFileSystem* files = CFsFileSystem::Instance();
  if (files == nullptr) return false;
  for (const std::string& directory : m_searchPaths) {
    if (files->FileExists(directory + fileName)) {
      path = directory + fileName;
      return true;
    }
  }
  return false;
}

CEftEffectTemplate* CEftManager::LoadTemplate(const std::string& fileName) {
  std::string path;
  // The search only decides whether the file exists; the template is given the name as passed in,
  // not the path found.
  if (!FindFile(fileName, path)) return nullptr;
  return new (std::nothrow) CEftEffectTemplate(*this, fileName);
}

void CEftManager::Update(const CDspViewMatrices& matrices) {
  if (m_runtime != nullptr) {
    const CMatTransform& view = matrices.View;
    const float position[3] = {view.position.x, view.position.y, view.position.z};
    // The three view axes are laid out one after another, x, y, z within each, and the projection
    // below goes row by row. Both orders are what the runtime receives, so they must not be
    // transposed.
    const float orientation[9] = {view.axisX.x, view.axisX.y, view.axisX.z, view.axisY.x, view.axisY.y,
                                  view.axisY.z, view.axisZ.x, view.axisZ.y, view.axisZ.z};
    const CMatMatrix44& p = matrices.Projection;
    const float projection[16] = {p.m00, p.m01, p.m02, p.m03, p.m10, p.m11, p.m12, p.m13,
                                  p.m20, p.m21, p.m22, p.m23, p.m30, p.m31, p.m32, p.m33};
    m_runtime->Update(position, orientation, projection);
  }
  // Runs even without a runtime. Begin does nothing on a stack that is still locked, so the space
  // is reclaimed only if FlipDynamicBuffers closed the previous frame.
  if (m_stack != nullptr) m_stack->Begin();
}

void CEftManager::FlipDynamicBuffers() {
  if (m_stack != nullptr) m_stack->Flip();
}

void CEftManager::ReopenDynamicBuffers() {
  if (m_stack != nullptr) m_stack->Begin();
}

CDspCustomVertices* CEftManager::GetVertexBuffer(uint32_t handle) const { return Entry(m_vertexBuffers, handle); }

CDspStdIndices* CEftManager::GetIndexBuffer(uint32_t handle) const { return Entry(m_indexBuffers, handle); }

CDspStdTexture* CEftManager::GetTexture(int32_t handle) const { return Entry(m_textures, handle); }

int32_t CEftManager::GetShader(int32_t handle) const {
  return handle >= 0 && static_cast<size_t>(handle) < m_shaders.size() ? m_shaders[static_cast<size_t>(handle)] : -1;
}
