#pragma once
// The Direct3D 9 back end of the display: adapters and modes, the device and
// its presentation, the frame, recovery from device loss, vertex
// declarations from format masks, the hardware cursor, and the fatal-error
// box. It makes the shader manager, the buffer manager, the texture
// registry (through CDspTextureHooks) and both state caches with each new
// device. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/display/main.h"
#include "code_shared/display/slot_table.h"
#include "platform/d3d9/d3d9.h"

class CDspDeviceObjectDX9;

struct CDspDisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t bitsPerPixel = 0;
  uint16_t refreshRate = 0;
  int32_t depthFormat = 26;  // texture format code; 26 when none fits
};

struct CDspAdapterInfo {
  int32_t index = 0;
  D3DADAPTER_IDENTIFIER9 identifier;
  // Modes per format code: [0] X8R8G8B8 (code 1), [1] R5G6B5 (code 2).
  std::vector<CDspDisplayMode> modes[2];
};

class CDspMainDX9 final : public CDspMain {
 public:
  static constexpr int32_t kViewCapacity = 2000;

  CDspMainDX9(void* window, void* instance, bool multithreaded);

  int32_t GetAdapterCount() override;
  void GetAdapterName(std::string& name, int32_t index) override;
  bool SelectAdapter(int32_t index) override;
  bool CreateDevice(const CDspDisplaySettings& settings) override;
  CDspView* CreateTextureViewSharedDepth(CDspTexture* color, CDspView* depthSource, uint32_t flags,
                                         uint32_t passMask) override;
  CDspView* CreateTextureView(CDspTexture* color, uint32_t flags, CDspTexture* depth, uint32_t passMask) override;
  CDspView* CreateRectView(const CDspRect& rect, uint32_t flags, uint32_t passMask) override;
  CDspView* CreateScreenView(uint32_t flags, uint32_t passMask) override;
  CDspShadowMap* CreateShadowMap(int32_t width, int32_t height) override;
  bool CreateVertexShader(const void* code, uint32_t size, int32_t& handle) override;
  bool AssembleVertexShader(const char* text, int32_t& handle) override;
  void ClearVertexShader() override;
  bool CreatePixelShader(const void* code, uint32_t size, int32_t& handle) override;
  bool AssemblePixelShader(const char* text, int32_t& handle) override;
  void ClearPixelShader() override;
  void ReleaseShader(int32_t handle) override;
  void SetVertexDeclaration(int32_t handle) override;
  int32_t GetVertexSize(uint32_t mask) override;
  CDspMeshTool* CreateMeshTool(CDspIndices* indices, CDspVertices* vertices) override;
  void SetCursorTexture(CDspTexture* texture, int32_t hotX, int32_t hotY) override;
  void SetCursorPosition(int32_t x, int32_t y) override;
  void ShowCursor(bool show) override;
  bool HasHardwareCursor() override { return true; }
  bool HasStreamOffsets() override { return true; }
  bool IsDeviceReady() override;
  void FlushCommands() override;
  bool BeginFrame() override;
  void DrawIndexed(uint32_t vertexCount, uint32_t primitiveCount, int32_t baseVertex, uint32_t minIndex,
                   uint32_t startIndex, int32_t kind) override;
  void Draw(uint32_t primitiveCount, uint32_t startVertex, int32_t kind) override;
  bool EndFrame() override;
  uint16_t GetShaderVersion(int32_t index) override;
  void GetScreenSize(int32_t& width, int32_t& height) override;
  bool ToggleFullScreen() override;
  void ApplyWindowSize() override;
  void FloatToHalf(uint16_t* destination, const float* source, uint32_t count) override;
  void HalfToFloat(float* destination, const uint16_t* source, uint32_t count) override;
  bool GetVideoMemory(uint32_t& total, uint32_t& available) override;
  ~CDspMainDX9() override;
  void Destroy() override;
  bool CreateDeclarationFromElements(const CDspVertexElement* elements, uint32_t count, int32_t& handle) override;
  bool CreateDeclarationFromFormats(const uint32_t* selected, const uint32_t* layout, uint32_t streamCount,
                                    int32_t& handle) override;

  // Stores the device and answers whether it is ready to draw.
  bool GetDevice(IDirect3DDevice9*& device);
  IDirect3DDevice9* GetDeviceObject() const { return m_device; }
  IDirect3DSurface9* GetDepthStencilSurface() const { return m_depthStencil; }
  const D3DCAPS9& GetCaps() const { return m_caps; }
  const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_presentParameters; }
  const CDspDisplaySettings& GetSettings() const { return m_settings; }
  const CDspDisplayMode& GetMode() const { return m_mode; }
  bool IsReady() const { return m_ready; }

  // The view table: views register themselves and give their entry back.
  int32_t RegisterView(CDspDeviceObjectDX9* view);
  void ReleaseViewHandle(int32_t index);

  // The adapters with the full-screen modes of adapter 0.
  const std::vector<CDspAdapterInfo>& GetAdapters() const { return m_adapters; }
  // The mode CreateDevice would take for these settings on adapter 0.
  bool FindMode(const CDspDisplaySettings& settings, CDspDisplayMode& mode) const;

  // Shows "Fatal DX9 Error" with "(<error name>) '<text>'" and writes it to
  // standard error; the caller returns its failure and the program goes on.
  void ReportError(HRESULT result, const char* text);

  // How the box is shown: by default an SDL message box over the game's
  // window, none when there is no window (headless runs).
  using MessageBoxFunction = void (*)(void* window, const char* title, const char* text);
  static MessageBoxFunction ShowMessageBox;

  static CDspMainDX9* Self;
  // Texture format code of the best depth-stencil format; 26 = none.
  static int32_t DefaultDepthFormat;

 private:
  void EnumerateModes(CDspAdapterInfo& adapter);
  void BuildPresentParameters();
  bool Reset();
  void ReleaseDeviceObjects();
  void DestroyManagers();

  void* m_window = nullptr;
  void* m_instance = nullptr;
  IDirect3D9* m_direct3D = nullptr;
  IDirect3DDevice9* m_device = nullptr;
  D3DCAPS9 m_caps;
  D3DPRESENT_PARAMETERS m_presentParameters;
  IDirect3DSurface9* m_depthStencil = nullptr;
  std::vector<CDspAdapterInfo> m_adapters;
  int32_t m_adapter = 0;
  D3DDEVTYPE m_deviceType = D3DDEVTYPE_HAL;
  bool m_ready = false;
  CDspDisplayMode m_mode;
  int32_t m_backBufferFormat = 0;
  CDspSlotTable<CDspDeviceObjectDX9*> m_views{kViewCapacity};
  CDspDisplaySettings m_settings;
  bool m_multithreaded = false;
  IDirect3DQuery9* m_eventQuery = nullptr;
};

// The Direct3D elements (with the end marker) that feed the selected flags
// of each stream laid out by its format; false when the list would be too
// long or the arguments are not valid.
bool DspBuildFormatElements(const uint32_t* selected, const uint32_t* layout, uint32_t streamCount,
                            std::vector<D3DVERTEXELEMENT9>& elements);
