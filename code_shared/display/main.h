#pragma once
// The abstract display device: one object per process, reached through
// CDspMain::Instance. Back ends implement the virtual operations; the base
// keeps the registered-object table, the material-callback list and the
// vertex-declaration cache. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/display/slot_table.h"
#include "code_shared/display/vertex_format.h"

class CDspView;
class CDspTexture;
class CDspShadowMap;
class CDspMeshTool;
class CDspVertices;
class CDspIndices;
class CDspMaterialCallbacks;

// The record the application shell hands to CreateDevice.
struct CDspDisplaySettings {
  int32_t colorFormat = 1;  // texture format code: 1 X8R8G8B8, 2 R5G6B5
  bool fullScreen = false;
  int32_t width = 1280;
  int32_t height = 720;
  int32_t multisampling = 0;  // 0 none, 1 two samples, 2 four samples
  int32_t anisotropy = 0;     // 0 is taken as 1
  int32_t refreshRate = 60;
  uint16_t vertexShaderVersion = 0x0300;  // highest to use, major in the high byte
  uint16_t pixelShaderVersion = 0x0300;
  bool verticalSync = false;
};

// A rectangle of the back buffer in device pixels, y from the top.
struct CDspRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Objects registered in the handle table (the material handlers): the device
// destroys them at its teardown and tells them when it was reset.
class CDspHandleObject {
 public:
  // Releases the object's handle and the object.
  virtual void Destroy() = 0;
  virtual void OnDeviceReset() = 0;

 protected:
  ~CDspHandleObject() = default;
};

// Primitive kinds of Draw and DrawIndexed.
enum CDspPrimitiveKind : int32_t {
  DspTriangleList = 0,
  DspTriangleStrip = 1,
  DspLineList = 2,
  DspPointList = 3,
};

class CDspMain {
 public:
  // The one display object; null before CreateDspMain and after DestroyDspMain.
  static CDspMain* Instance;

  static constexpr int32_t kHandleCapacity = 200;

 private:
  static inline bool s_frameUndrawn = false;

 public:
  // For tests that step the game without looking at it: while set, frames
  // are drawn as ever except into the window, whose pixels stay as they
  // were (the device's own switch, SetWindowPixelWorkDiscarded).
  static void SetWindowDrawsDiscarded(bool discarded);
  static bool AreWindowDrawsDiscarded();
  // Set for the whole of such a frame, its update included: work whose only
  // use is the frame's picture may wait for the next frame that is drawn.
  static void SetFrameUndrawn(bool undrawn) { s_frameUndrawn = undrawn; }
  static bool IsFrameUndrawn() { return s_frameUndrawn; }

  virtual int32_t GetAdapterCount() = 0;
  virtual void GetAdapterName(std::string& name, int32_t index) = 0;
  virtual bool SelectAdapter(int32_t index) = 0;
  virtual bool CreateDevice(const CDspDisplaySettings& settings) = 0;
  virtual CDspView* CreateTextureViewSharedDepth(CDspTexture* color, CDspView* depthSource, uint32_t flags,
                                                 uint32_t passMask) = 0;
  virtual CDspView* CreateTextureView(CDspTexture* color, uint32_t flags, CDspTexture* depth, uint32_t passMask) = 0;
  virtual CDspView* CreateRectView(const CDspRect& rect, uint32_t flags, uint32_t passMask) = 0;
  virtual CDspView* CreateScreenView(uint32_t flags, uint32_t passMask) = 0;
  virtual CDspShadowMap* CreateShadowMap(int32_t width, int32_t height) = 0;
  virtual bool CreateVertexShader(const void* code, uint32_t size, int32_t& handle) = 0;
  virtual bool AssembleVertexShader(const char* text, int32_t& handle) = 0;
  virtual void ClearVertexShader() = 0;
  virtual bool CreatePixelShader(const void* code, uint32_t size, int32_t& handle) = 0;
  virtual bool AssemblePixelShader(const char* text, int32_t& handle) = 0;
  virtual void ClearPixelShader() = 0;
  virtual void ReleaseShader(int32_t handle) = 0;
  virtual void SetVertexDeclaration(int32_t handle) = 0;
  virtual int32_t GetVertexSize(uint32_t mask) = 0;
  virtual CDspMeshTool* CreateMeshTool(CDspIndices* indices, CDspVertices* vertices) = 0;
  virtual void SetCursorTexture(CDspTexture* texture, int32_t hotX, int32_t hotY) = 0;
  virtual void SetCursorPosition(int32_t x, int32_t y) = 0;
  virtual void ShowCursor(bool show) = 0;
  // Capability queries nothing asks today; the Direct3D 9 back end answers true.
  virtual bool HasHardwareCursor() = 0;
  virtual bool HasStreamOffsets() = 0;
  virtual bool IsDeviceReady() = 0;
  // Submits queued commands without waiting for them.
  virtual void FlushCommands() = 0;
  virtual bool BeginFrame() = 0;
  virtual void DrawIndexed(uint32_t vertexCount, uint32_t primitiveCount, int32_t baseVertex, uint32_t minIndex,
                           uint32_t startIndex, int32_t kind) = 0;
  virtual void Draw(uint32_t primitiveCount, uint32_t startVertex, int32_t kind) = 0;
  virtual bool EndFrame() = 0;
  // Index 0 vertex shader, 1 pixel shader; major version in the high byte.
  virtual uint16_t GetShaderVersion(int32_t index) = 0;
  virtual void GetScreenSize(int32_t& width, int32_t& height) = 0;
  virtual bool ToggleFullScreen() = 0;
  virtual void ApplyWindowSize() = 0;
  virtual void FloatToHalf(uint16_t* destination, const float* source, uint32_t count) = 0;
  virtual void HalfToFloat(float* destination, const uint16_t* source, uint32_t count) = 0;
  // Nothing supports a format pair unless a back end says so.
  virtual bool IsFormatPairSupported(uint32_t /*first*/, uint32_t /*second*/) { return false; }
  virtual bool GetVideoMemory(uint32_t& total, uint32_t& available) = 0;
  virtual ~CDspMain();
  // Tears the back end down and deletes it.
  virtual void Destroy() = 0;
  virtual bool CreateDeclarationFromElements(const CDspVertexElement* elements, uint32_t count, int32_t& handle) = 0;
  virtual bool CreateDeclarationFromFormats(const uint32_t* selected, const uint32_t* layout, uint32_t streamCount,
                                            int32_t& handle) = 0;

  // Registered objects. False and index -1 when all 200 entries are used.
  bool AllocateHandle(CDspHandleObject* object, int32_t& index);
  void ReleaseHandle(int32_t index);
  CDspHandleObject* GetHandleObject(int32_t index) const;

  // Material callbacks, asked in insertion order; no duplicates.
  void AddMaterialCallbacks(CDspMaterialCallbacks* callbacks);
  void RemoveMaterialCallbacks(CDspMaterialCallbacks* callbacks);
  const std::vector<CDspMaterialCallbacks*>& GetMaterialCallbacks() const { return m_materialCallbacks; }

  // Declaration cache: repeated requests are answered without the back end.
  // A failed creation caches nothing, so the next request tries again.
  bool GetVertexDeclaration(uint32_t mask, int32_t& handle);
  // streamCount 1-4; masks beyond the count are ignored.
  bool GetStreamsDeclaration(const uint32_t* selected, const uint32_t* layout, uint32_t streamCount, int32_t& handle);
  bool GetElementsDeclaration(const CDspVertexElement* elements, uint32_t count, int32_t& handle);
  size_t GetDeclarationCacheSize() const { return m_declarationCache.size(); }

  // 0 normal, 1 the device is lost, 2 the device has just been reset.
  int32_t DeviceState = 0;

 protected:
  CDspMain();
  // Destroys every registered object (back ends call this before they drop
  // their device) and tells every registered object about a reset.
  void DestroyHandleObjects();
  void NotifyHandleObjectsOfReset();
  // Forgets every cached declaration (their table went with the old device).
  void ClearDeclarationCache() { m_declarationCache.clear(); }

 private:
  struct DeclarationEntry {
    uint32_t selected[4] = {};
    uint32_t layout[4] = {};
    int32_t handle = -1;
    uint8_t kind = 0;  // 0 from format masks, 1 from an element list
    uint32_t checksum = 0;
  };

  std::vector<DeclarationEntry> m_declarationCache;
  CDspSlotTable<CDspHandleObject*> m_handles{kHandleCapacity};
  std::vector<CDspMaterialCallbacks*> m_materialCallbacks;
};

// kind 0 makes the Direct3D 9 back end; false when an instance exists or the
// kind is unknown. The device itself comes later through CreateDevice.
bool CreateDspMain(int32_t kind, void* window, void* instance, bool multithreaded);
void DestroyDspMain();
