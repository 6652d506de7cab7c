#include "engine/terrain/cache_page.h"

#include <algorithm>

#include "code_shared/display/main.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/view.h"

namespace PatchGround {

namespace {

// The bake copies each rectangle with a 3-pixel border. The border before a
// rectangle falls into the blocks before it, so every rectangle keeps 3
// pixels of its own last blocks free for the border after it; otherwise a
// neighbour's border would overwrite its edge texels.
constexpr int32_t kBorderPixels = 3;
// The largest rectangle a page gives out: 26 blocks less the border.
constexpr int32_t kLargestPixels = CCachePage::kBlocks * CCachePage::kBlockPixels - kBorderPixels;

}  // namespace

CCachePage::CCachePage() {
  m_colourTarget = std::make_unique<CDspRendertargetTexture>(kPagePixels, kPagePixels, 2, true, false);
  m_normalTarget = std::make_unique<CDspRendertargetTexture>(kPagePixels, kPagePixels, 0, true, false);
  if (m_colourTarget->HasLoadFailed() || m_normalTarget->HasLoadFailed()) {
    m_freeBlocks = 0;
    return;
  }
  if (CDspMain::Instance != nullptr) {
    m_colourView = CDspMain::Instance->CreateTextureView(m_colourTarget.get(), 64, nullptr, 1);
    m_normalView = CDspMain::Instance->CreateTextureView(m_normalTarget.get(), 64, nullptr, 1);
    if (m_colourView != nullptr) m_colourView->SetClipRange(0.0f, 10.0f);
    if (m_normalView != nullptr) m_normalView->SetClipRange(0.0f, 10.0f);
  }
  m_slots.reserve(50);
  Reset();
}

CCachePage::~CCachePage() {
  if (m_colourView != nullptr) m_colourView->Release();
  if (m_normalView != nullptr) m_normalView->Release();
}

void CCachePage::Reset() {
  m_occupancy.fill(0);
  m_freeBlocks = kBlocks * kBlocks;
  for (Slot& slot : m_slots) slot.inUse = 0;
}

int32_t CCachePage::Allocate(int32_t blocksX, int32_t blocksY, int32_t pixelsX, int32_t pixelsY) {
  if (blocksX < 1 || blocksY < 1 || blocksX > kBlocks || blocksY > kBlocks) return -1;
  for (int32_t y = 0; y <= kBlocks - blocksY; ++y) {
    for (int32_t x = 0; x <= kBlocks - blocksX; ++x) {
      bool free = true;
      for (int32_t j = 0; j < blocksY && free; ++j)
        for (int32_t i = 0; i < blocksX && free; ++i)
          free = m_occupancy[static_cast<size_t>((y + j) * kBlocks + x + i)] == 0;
      if (!free) continue;
      for (int32_t j = 0; j < blocksY; ++j)
        for (int32_t i = 0; i < blocksX; ++i) m_occupancy[static_cast<size_t>((y + j) * kBlocks + x + i)] = 255;
      m_freeBlocks -= blocksX * blocksY;
      const Slot record{1,
                        static_cast<uint16_t>(x),
                        static_cast<uint16_t>(y),
                        static_cast<uint16_t>(blocksX),
                        static_cast<uint16_t>(blocksY),
                        static_cast<uint16_t>(pixelsX),
                        static_cast<uint16_t>(pixelsY)};
      auto unused = std::find_if(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.inUse == 0; });
      if (unused != m_slots.end()) {
        *unused = record;
        return static_cast<int32_t>(unused - m_slots.begin());
      }
      m_slots.push_back(record);
      return static_cast<int32_t>(m_slots.size() - 1);
    }
  }
  return -1;
}

void CCachePage::Free(int32_t slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= m_slots.size() || m_slots[static_cast<size_t>(slot)].inUse == 0) return;
  Slot& s = m_slots[static_cast<size_t>(slot)];
  for (int32_t j = 0; j < s.blocksY; ++j)
    for (int32_t i = 0; i < s.blocksX; ++i) m_occupancy[static_cast<size_t>((s.y + j) * kBlocks + s.x + i)] = 0;
  m_freeBlocks += s.blocksX * s.blocksY;
  s.inUse = 0;
}

std::array<float, 4> CCachePage::GetRect(int32_t slot, bool halfTexel, bool border) const {
  if (slot < 0 || static_cast<size_t>(slot) >= m_slots.size()) return {0.0f, 0.0f, 0.0f, 0.0f};
  const Slot& s = m_slots[static_cast<size_t>(slot)];
  const float c = border ? 3.0f : 0.0f;
  const float o = halfTexel ? 1.0f / 2048.0f : 0.0f;
  const float page = static_cast<float>(kPagePixels);
  return {(static_cast<float>(s.x * kBlockPixels) - c) / page + o,
          (static_cast<float>(s.y * kBlockPixels) - c) / page + o, (static_cast<float>(s.pixelsX) + 2.0f * c) / page,
          (static_cast<float>(s.pixelsY) + 2.0f * c) / page};
}

CCachePagePool::~CCachePagePool() = default;

void CCachePagePool::Rebuild(int32_t count) {
  Promise(count);
  while (MakePromisedPage()) {}
}

void CCachePagePool::Promise(int32_t count) {
  m_pages.clear();
  m_promised = std::max(0, count);
}

bool CCachePagePool::MakePromisedPage() {
  if (m_promised <= 0) return false;
  --m_promised;
  auto page = std::make_unique<CCachePage>();
  if (page->GetFreeBlocks() != 0) m_pages.push_back(std::move(page));
  return true;
}

void CCachePagePool::ResetAll() {
  for (auto& page : m_pages) page->Reset();
}

int32_t CCachePagePool::Allocate(int32_t width, int32_t height) {
  width = std::min(width, kLargestPixels);
  height = std::min(height, kLargestPixels);
  const int32_t bx = (width + kBorderPixels + 37) / 38, by = (height + kBorderPixels + 37) / 38;
  for (size_t i = 0;; ++i) {
    // Every page made so far is full: the next promised one is made.
    while (i == m_pages.size() && MakePromisedPage()) {}
    if (i == m_pages.size()) return -1;
    if (m_pages[i]->GetFreeBlocks() < bx * by) continue;
    const int32_t slot = m_pages[i]->Allocate(bx, by, width, height);
    if (slot >= 0) return static_cast<int32_t>(i << 16) | slot;
  }
}

CCachePage* CCachePagePool::GetPage(int32_t handle) const {
  if (handle < 0) return nullptr;
  const size_t page = static_cast<uint32_t>(handle) >> 16;
  return page < m_pages.size() ? m_pages[page].get() : nullptr;
}

void CCachePagePool::Free(int32_t handle) {
  if (CCachePage* page = GetPage(handle)) page->Free(handle & 0xFFFF);
}

std::array<float, 4> CCachePagePool::GetRect(int32_t handle, bool halfTexel, bool border) const {
  const CCachePage* page = GetPage(handle);
  return page != nullptr ? page->GetRect(handle & 0xFFFF, halfTexel, border) : std::array<float, 4>{0, 0, 0, 0};
}

}  // namespace PatchGround
