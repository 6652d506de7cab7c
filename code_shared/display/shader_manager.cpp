/*
 * Keeps shaders and vertex declarations in two slot tables and hands out the slot indices as
 * handles. Creating a shader wraps its code in an object, lets the device compile it and stores
 * the object, which owns the device interface; binding looks the handle up and passes that
 * interface on. Releasing a shader also clears its handle from the pixel and vertex state caches,
 * because indices are reused.
 */
#include "code_shared/display/shader_manager.h"

#include <cstring>
#include <new>

#include "code_shared/display/fatal_error.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/vertex_state_cache.h"
#include "code_shared/display/statistics.h"

CDspShaderManager* CDspShaderManager::Instance = nullptr;

// The vector holds whole words while size keeps the byte count as given: 10 bytes make 2 words,
// and the last 2 bytes are not copied. A null source leaves the words zero.
CDspShaderObject::CDspShaderObject(const void* source, uint32_t bytes) : code(bytes / 4), size(bytes) {
  if (source != nullptr && !code.empty()) std::memcpy(code.data(), source, code.size() * 4);
}

CDspShaderObject::~CDspShaderObject() {
  if (vertexShader != nullptr) vertexShader->Release();
  if (pixelShader != nullptr) pixelShader->Release();
}

CDspShaderManager::CDspShaderManager(IDirect3DDevice9* device, int32_t shaderCapacity, int32_t declarationCapacity)
    : m_device(device), m_shaders(shaderCapacity), m_declarations(declarationCapacity) {}

CDspShaderManager::~CDspShaderManager() {
  for (int32_t i = m_shaders.First(); i >= 0; i = m_shaders.Next()) delete m_shaders.Get(i)->object;
  // DeclarationEntry has no destructor, so its device reference is released by hand; shader
  // objects release theirs when deleted.
  for (int32_t i = m_declarations.First(); i >= 0; i = m_declarations.Next()) {
    const auto& entry = *m_declarations.Get(i);
    if (entry && entry->declaration != nullptr) entry->declaration->Release();
  }
}

// Takes ownership of the object: when the table is full it is deleted here, together with the
// interface the device made for it, so callers must not touch it after a failure.
bool CDspShaderManager::AddShader(int32_t& handle, CDspShaderObject* object, int32_t kind, bool clearHandleWhenFull) {
  const int32_t index = m_shaders.Add(ShaderEntry{object, kind});
  if (index < 0) {
    delete object;
    if (clearHandleWhenFull) handle = -1;
    return false;
  }
  handle = index;
  if (CDspStatistics::Instance != nullptr) ++CDspStatistics::Instance->ShaderCount;
  return true;
}

bool CDspShaderManager::CreateVertexShader(int32_t& handle, const void* code, uint32_t size) {
  handle = -1;
  auto* object = new (std::nothrow) CDspShaderObject(code, size);
  if (object == nullptr) return false;
  // The result is not tested: a refused shader still gets a handle, with a null interface in its
  // entry. The Assemble methods look for that null to tell whether the text compiled.
  if (m_device != nullptr) m_device->CreateVertexShader(code, size, &object->vertexShader);
  return AddShader(handle, object, 0, true);
}

bool CDspShaderManager::CreatePixelShader(int32_t& handle, const void* code, uint32_t size) {
  auto* object = new (std::nothrow) CDspShaderObject(code, size);
  if (object == nullptr) return false;
  if (m_device != nullptr) m_device->CreatePixelShader(code, size, &object->pixelShader);
  // A full table leaves the caller's handle as it was.
  return AddShader(handle, object, 1, false);
}

// Shader text arrives as GLSL of ours, the form the device compiles for
// every shader; the terminating zero goes with it.
bool CDspShaderManager::AssembleVertexShader(int32_t& handle, const char* text) {
  if (text == nullptr || m_device == nullptr) return false;
  if (!CreateVertexShader(handle, text, static_cast<uint32_t>(std::strlen(text) + 1))) return false;
  if (m_shaders.Get(handle)->object->vertexShader != nullptr) return true;
  // The entry exists although the compile failed, so its slot is given back before the handle is
  // cleared.
  ReleaseShader(handle);
  handle = -1;
  return false;
}

bool CDspShaderManager::AssemblePixelShader(int32_t& handle, const char* text) {
  if (text == nullptr || m_device == nullptr) return false;
  // When the table is full the caller's handle keeps its old value, whereas a failed compile
  // further down sets it to -1.
  if (!CreatePixelShader(handle, text, static_cast<uint32_t>(std::strlen(text) + 1))) return false;
  if (m_shaders.Get(handle)->object->pixelShader != nullptr) return true;
  ReleaseShader(handle);
  handle = -1;
  return false;
}

void CDspShaderManager::ReleaseShader(int32_t handle) {
  ShaderEntry* entry = m_shaders.Get(handle);
  if (entry == nullptr) return;
  // The table stores a plain pointer, so removing the slot would not free the object. It is
  // deleted first, while entry still refers to a used slot.
  delete entry->object;
  m_shaders.Remove(handle);
  // The handle will be reused: a cache that still remembered it would skip
  // binding the next shader that gets it.
  if (CDspRenderStateCache::Instance != nullptr) CDspRenderStateCache::Instance->ForgetShader(handle);
  if (CDspVertexStateCache::Instance != nullptr) CDspVertexStateCache::Instance->ForgetShader(handle);
}

bool CDspShaderManager::CreateDeclaration(const D3DVERTEXELEMENT9* elements, int32_t& handle) {
  if (m_device == nullptr || elements == nullptr) return false;
  IDirect3DVertexDeclaration9* declaration = nullptr;
  const HRESULT hr = m_device->CreateVertexDeclaration(elements, &declaration);
  if (D3DFailed(hr) || declaration == nullptr) {
    DspReportFatalError(hr, "CreateVertexDeclaration");
    return false;
  }
  auto entry = std::make_shared<DeclarationEntry>();
  entry->declaration = declaration;
  // The end marker is copied and counted too: three elements and D3DDECL_END give an elementCount
  // of 4. At most 20 elements are kept for later queries, while the device has already read the
  // list itself.
  for (uint32_t i = 0; i < kMaxStoredElements; ++i) {
    entry->elements[i] = elements[i];
    entry->elementCount = i + 1;
    if (elements[i].Type == D3DDECLTYPE_UNUSED || elements[i].Stream == 0xFF) break;
  }
  const int32_t index = m_declarations.Add(entry);
  if (index < 0) {
    // Dropping the shared entry does not release the interface, so a full table needs this call.
    // The caller's handle is written only on success.
    declaration->Release();
    return false;
  }
  if (CDspStatistics::Instance != nullptr) ++CDspStatistics::Instance->DeclarationCount;
  handle = index;
  return true;
}

const CDspShaderManager::DeclarationEntry* CDspShaderManager::GetDeclaration(int32_t handle) const {
  const auto* entry = m_declarations.Get(handle);
  return entry != nullptr ? entry->get() : nullptr;
}

// Goes straight to the device without comparing against the shader bound before. An unused handle
// changes nothing, so the previous shader stays bound.
void CDspShaderManager::BindShader(int32_t handle) {
  const ShaderEntry* entry = m_shaders.Get(handle);
  if (entry == nullptr || entry->object == nullptr || m_device == nullptr) return;
  if (entry->kind == 0) {
    const HRESULT hr = m_device->SetVertexShader(entry->object->vertexShader);
    if (D3DFailed(hr)) DspReportFatalError(hr, "Failed to set vertex shader to device");
  } else {
    const HRESULT hr = m_device->SetPixelShader(entry->object->pixelShader);
    if (D3DFailed(hr)) DspReportFatalError(hr, "Failed to set pixel shader to device");
  }
}

void CDspShaderManager::BindDeclaration(int32_t handle) {
  const DeclarationEntry* entry = GetDeclaration(handle);
  if (entry != nullptr && m_device != nullptr) m_device->SetVertexDeclaration(entry->declaration);
}

// A second call keeps the existing manager and ignores the arguments, so a new device needs
// DestroyShaderManager first.
void CreateShaderManager(IDirect3DDevice9* device, int32_t shaderCapacity, int32_t declarationCapacity) {
  if (CDspShaderManager::Instance == nullptr)
    CDspShaderManager::Instance = new (std::nothrow) CDspShaderManager(device, shaderCapacity, declarationCapacity);
}

void DestroyShaderManager() {
  delete CDspShaderManager::Instance;
  CDspShaderManager::Instance = nullptr;
}
