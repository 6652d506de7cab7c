#pragma once
// The program's side of the effects runtime: the system layer through which
// the runtime gets vertex and index buffers, shaders and textures (answered
// with positions in the manager's own tables), the runtime's manager, the
// directories where effect files are looked for, and the dynamic vertex
// stack into which effects write their quads each frame. One instance,
// reached through Instance. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/smx/smx.h"

class CDspCustomVertices;
class CDspStdIndices;
class CDspStdTexture;
class CDspViewMatrices;
class CEftDynamicVertexStack;
class CEftEffectTemplate;

class CEftManager : public SMxSystemLayer {
 public:
  static constexpr uint32_t kStackBytes = 0x100000;

  static CEftManager* Instance;

  // Nothing when an instance exists. A runtime that cannot start leaves the
  // manager without one: templates still load, and their effects end at
  // their first update.
  static void Create(bool option, float distanceScale);
  static void Destroy();

  ~CEftManager() override;

  int32_t CreateVertexBuffer(uint32_t vertexCount, const SMxVertexElement* elements, uint32_t elementCount,
                             bool dynamic) override;
  void ReleaseVertexBuffer(int32_t handle) override;
  void FillVertexBuffer(int32_t handle, const void* data, uint32_t byteCount) override;
  int32_t CreateIndexBuffer(uint32_t indexCount, bool dynamic) override;
  void ReleaseIndexBuffer(int32_t handle) override;
  void FillIndexBuffer(int32_t handle, const uint16_t* data, uint16_t indexCount) override;
  int32_t CreateVertexShaderFromAssembly(int32_t unused, const char* text, int32_t unused2) override;
  void ReleaseShader(int32_t handle) override;
  int32_t CreatePixelShaderFromAssembly(int32_t unused, const char* text, int32_t unused2) override;
  void ReleasePixelShader(int32_t handle) override;
  int32_t LoadTexture(const char* fileName, int32_t unused) override;
  void ReleaseTexture(int32_t handle) override;

  // Replaces the dynamic vertex stack with a single-buffered one of byteCount bytes.
  virtual void CreateDynamicBuffer(uint32_t byteCount);

  // A '\' is added when the directory does not end in one.
  void AddSearchPath(const std::string& directory);
  // Null when no search directory holds the file.
  CEftEffectTemplate* LoadTemplate(const std::string& fileName);
  bool FindFile(const std::string& fileName, std::string& path) const;
  // Once per frame before effects update: the runtime's camera, and the
  // stack locked for the frame.
  void Update(const CDspViewMatrices& matrices);
  // Once per frame after the world was drawn.
  void FlipDynamicBuffers();
  // The stack locked again for the present state drawn once more without an
  // update: the effects write their quads anew as the world is drawn.
  void ReopenDynamicBuffers();

  SMxManager* GetRuntime() const { return m_runtime; }
  float GetDistanceScale() const { return m_distanceScale; }
  bool GetOption() const { return m_option; }
  CEftDynamicVertexStack* GetDynamicStack() const { return m_stack.get(); }
  // Null for a handle naming no entry.
  CDspCustomVertices* GetVertexBuffer(uint32_t handle) const;
  CDspStdIndices* GetIndexBuffer(uint32_t handle) const;
  CDspStdTexture* GetTexture(int32_t handle) const;
  // -1 for a handle naming no entry.
  int32_t GetShader(int32_t handle) const;
  const std::vector<std::string>& GetSearchPaths() const { return m_searchPaths; }

 protected:
  CEftManager(bool option, float distanceScale);

 private:
  int32_t StoreShader(bool assembled, int32_t displayHandle);
  void FreeShader(int32_t handle);

  float m_distanceScale;
  bool m_option;
  std::vector<std::string> m_searchPaths{std::string()};
  SMxManager* m_runtime = nullptr;
  std::vector<CDspStdTexture*> m_textures = std::vector<CDspStdTexture*>(10, nullptr);
  std::vector<CDspStdIndices*> m_indexBuffers;
  std::vector<CDspCustomVertices*> m_vertexBuffers;
  std::unique_ptr<CEftDynamicVertexStack> m_stack;
  std::vector<int32_t> m_shaders;
};

// The runtime's creation flags for the display's shader versions.
uint32_t EftRuntimeFlags(bool option);
