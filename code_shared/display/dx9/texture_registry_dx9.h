#pragma once
// The Direct3D 9 texture registry: a fixed table of texture records behind
// the handles, the name map that shares loaded files, the opacity cache and
// the missing-texture placeholder. It drops and re-creates its video-memory
// textures around a device reset. Render thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "code_shared/display/dx9/texture_record_dx9.h"
#include "code_shared/display/slot_table.h"
#include "code_shared/display/texture_registry.h"
#include "platform/d3d9/d3d9.h"

class CDspTexture;

class CDspTexturesDX9 final : public CDspTextures {
 public:
  static constexpr uint32_t kPlaceholderSize = 64;

  CDspTexturesDX9(IDirect3DDevice9* device, int32_t capacity);
  ~CDspTexturesDX9() override;

  bool AcquireTextureInfo(int32_t handle, CDspTextureInfo& info) override;
  bool IsMissingTexture(int32_t handle) override;
  bool IsOpaque(int32_t handle) override;
  void ReleaseTexture(int32_t handle) override;
  bool LockTexture(int32_t handle, CDspTextureLock& lock, bool readOnly, int32_t unused) override;
  void UnlockTexture(int32_t handle) override;
  bool CopyTexture(int32_t source, int32_t destination, int32_t x, int32_t y, uint32_t sourceLevel) override;
  bool CopySurface(int32_t source, int32_t destination) override;
  void SetRenderTarget(int32_t handle, uint32_t index) override;
  void BindTexture(uint32_t stage, int32_t handle) override;
  bool SaveTexture(int32_t handle, CDspImageFileFormat fileFormat, CBaseStreamOut& stream, bool sizePrefix,
                   CDspTextureFormat format, bool wholeTexture, uint32_t level) override;
  bool GetTextureInfo(int32_t handle, CDspTextureInfo& info) override;
  bool GetTextureName(int32_t handle, std::string& name) override;
  uint32_t GetTextureCount() override;
  void EnumerateTextures(std::vector<CDspTextureListing>& list) override;
  bool LoadTexture(const std::string& name, uint32_t flags, int32_t& handle, int32_t levelSkip, int32_t type,
                   float* uvRect, CDspTextureFormat format) override;
  bool LoadTextureFromStream(CBaseStreamIn& stream, uint32_t byteCount, uint32_t flags, int32_t& handle,
                             int32_t levelSkip, int32_t type, CDspTextureFormat format) override;
  bool CreateTexture(CDspTextureFormat format, uint32_t width, uint32_t height, uint32_t flags, int32_t& handle,
                     int32_t type, uint32_t depth) override;

  // An extra reference the caller releases, or null.
  IDirect3DSurface9* GetSurface(int32_t handle, uint32_t level, uint32_t face);
  // Stretches a surface over level 0 of a 2D or depth texture or over a
  // surface record (linear filter); a failure is reported ("StretchRect").
  bool StretchSurfaceToTexture(IDirect3DSurface9* surface, int32_t destination);
  void OnDeviceLost();
  void OnDeviceReset(IDirect3DDevice9* device);

  // For tests and diagnostics: the record behind a handle, or null.
  const CDspTextureRecord* GetRecord(int32_t handle) const { return m_records.Get(handle); }
  uint32_t GetReferenceCount(int32_t handle) const;

 private:
  // Adds a finished record to the table and the counters; a full table
  // releases the object and answers -1.
  int32_t AddRecord(CDspTextureRecord&& record);
  void UpdateMaxArea();
  int32_t MissingTexture();
  HRESULT LoadFromMemory(const uint8_t* data, uint32_t size, uint32_t flags, int32_t& handle, int32_t levelSkip,
                         int32_t type, CDspTextureFormat format);

  IDirect3DDevice9* m_device = nullptr;
  CDspSlotTable<CDspTextureRecord> m_records;
  std::unordered_map<std::string, int32_t> m_names;
  std::unordered_map<int32_t, bool> m_opaque;
  std::unique_ptr<CDspTexture> m_placeholder;
};

// The single instance for the current device (nothing when one exists).
void CreateDspTextures(IDirect3DDevice9* device, int32_t capacity);
void DestroyDspTextures();
// Fills CDspTextureHooks with the registry's entries unless a creator is
// already set there.
void DspInstallTextureHooks();
