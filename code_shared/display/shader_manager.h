#pragma once
// Every vertex shader, pixel shader and vertex declaration of the program,
// behind integer handles (indices of two slot tables; the two kinds of
// handle are unrelated numbers, -1 means none). Shaders and declarations
// survive device resets; the manager is replaced only with a new device.

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/display/slot_table.h"
#include "platform/d3d9/d3d9.h"

class CDspShaderObject {
 public:
  CDspShaderObject(const void* code, uint32_t size);
  ~CDspShaderObject();
  CDspShaderObject(const CDspShaderObject&) = delete;
  CDspShaderObject& operator=(const CDspShaderObject&) = delete;

  std::vector<uint32_t> code;  // size rounded down to whole words
  uint32_t size = 0;
  IDirect3DVertexShader9* vertexShader = nullptr;  // null when the device refused it
  IDirect3DPixelShader9* pixelShader = nullptr;
};

class CDspShaderManager {
 public:
  static constexpr uint32_t kMaxStoredElements = 20;

  struct ShaderEntry {
    CDspShaderObject* object = nullptr;
    int32_t kind = 0;  // 0 vertex shader, 1 pixel shader
  };
  struct DeclarationEntry {
    IDirect3DVertexDeclaration9* declaration = nullptr;
    D3DVERTEXELEMENT9 elements[kMaxStoredElements] = {};
    uint32_t elementCount = 0;
  };

  CDspShaderManager(IDirect3DDevice9* device, int32_t shaderCapacity, int32_t declarationCapacity);
  ~CDspShaderManager();
  CDspShaderManager(const CDspShaderManager&) = delete;
  CDspShaderManager& operator=(const CDspShaderManager&) = delete;

  bool CreateVertexShader(int32_t& handle, const void* code, uint32_t size);
  bool CreatePixelShader(int32_t& handle, const void* code, uint32_t size);
  // The text is GLSL of ours (no shader assembler stands behind this
  // layer); false when the device does not compile it.
  bool AssembleVertexShader(int32_t& handle, const char* text);
  bool AssemblePixelShader(int32_t& handle, const char* text);
  void ReleaseShader(int32_t handle);
  // The list ends with D3DDECL_END; false when the device refuses it or the
  // table is full.
  bool CreateDeclaration(const D3DVERTEXELEMENT9* elements, int32_t& handle);
  // Sets a used entry's shader on the device by the entry's own kind.
  void BindShader(int32_t handle);
  // Sets a used declaration on the device; nothing for other handles.
  void BindDeclaration(int32_t handle);

  const ShaderEntry* GetShader(int32_t handle) const { return m_shaders.Get(handle); }
  const DeclarationEntry* GetDeclaration(int32_t handle) const;
  IDirect3DDevice9* GetDevice() const { return m_device; }

  static CDspShaderManager* Instance;

 private:
  bool AddShader(int32_t& handle, CDspShaderObject* object, int32_t kind, bool clearHandleWhenFull);

  IDirect3DDevice9* m_device = nullptr;
  CDspSlotTable<ShaderEntry> m_shaders;
  CDspSlotTable<std::shared_ptr<DeclarationEntry>> m_declarations;
};

void CreateShaderManager(IDirect3DDevice9* device, int32_t shaderCapacity, int32_t declarationCapacity);
void DestroyShaderManager();
