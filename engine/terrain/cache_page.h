#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CDspRendertargetTexture;
class CDspView;

namespace PatchGround {

// One 1024 x 1024 atlas page (a colour and a normal target) cut into 26 x 26
// blocks of 38 pixels, which baked patches claim as rectangles.
class CCachePage {
 public:
  static constexpr int32_t kBlocks = 26;
  static constexpr int32_t kBlockPixels = 38;
  static constexpr int32_t kPagePixels = 1024;

  struct Slot {
    uint8_t inUse = 0;
    uint16_t x = 0, y = 0, blocksX = 0, blocksY = 0, pixelsX = 0, pixelsY = 0;
  };

  CCachePage();
  ~CCachePage();
  CCachePage(const CCachePage&) = delete;
  CCachePage& operator=(const CCachePage&) = delete;

  void Reset();
  int32_t Allocate(int32_t blocksX, int32_t blocksY, int32_t pixelsX, int32_t pixelsY);
  void Free(int32_t slot);
  // (u, v, width, height) in page units.
  std::array<float, 4> GetRect(int32_t slot, bool halfTexel, bool border) const;

  int32_t GetFreeBlocks() const { return m_freeBlocks; }
  CDspView* GetColourView() const { return m_colourView; }
  CDspView* GetNormalView() const { return m_normalView; }
  CDspRendertargetTexture* GetColourTarget() const { return m_colourTarget.get(); }
  CDspRendertargetTexture* GetNormalTarget() const { return m_normalTarget.get(); }
  const std::vector<Slot>& GetSlots() const { return m_slots; }

 private:
  int32_t m_freeBlocks = kBlocks * kBlocks;
  std::array<uint8_t, kBlocks * kBlocks> m_occupancy{};
  CDspView* m_colourView = nullptr;
  CDspView* m_normalView = nullptr;
  std::unique_ptr<CDspRendertargetTexture> m_colourTarget;
  std::unique_ptr<CDspRendertargetTexture> m_normalTarget;
  std::vector<Slot> m_slots;
};

// The atlas pages the terrain keeps. A handle names a slot: the page's
// index in bits 16-31, the slot in bits 0-15; -1 is none.
class CCachePagePool {
 public:
  CCachePagePool() = default;
  explicit CCachePagePool(int32_t count) { Rebuild(count); }
  ~CCachePagePool();
  CCachePagePool(const CCachePagePool&) = delete;
  CCachePagePool& operator=(const CCachePagePool&) = delete;

  // Pages whose targets cannot be made are dropped, so the pool may hold
  // fewer than asked for.
  void Rebuild(int32_t count);
  // As Rebuild, but each page is made only when a slot first needs it: a
  // level whose ground is never drawn (a fight run without a window) makes
  // none, and one that is drawn as many as its visible patches fill.
  void Promise(int32_t count);
  void ResetAll();
  int32_t Allocate(int32_t width, int32_t height);
  void Free(int32_t handle);
  std::array<float, 4> GetRect(int32_t handle, bool halfTexel, bool border) const;
  // The page a handle names, or null.
  CCachePage* GetPage(int32_t handle) const;
  // The pages made so far.
  int32_t GetPageCount() const { return static_cast<int32_t>(m_pages.size()); }

 private:
  // Makes the next promised page; false when none is left to make.
  bool MakePromisedPage();

  std::vector<std::unique_ptr<CCachePage>> m_pages;
  // Pages promised and not yet made.
  int32_t m_promised = 0;
};

}  // namespace PatchGround
