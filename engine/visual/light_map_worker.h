#pragma once
// A background thread that turns light-map images into DXT5 blocks. Its owner
// (the light maps) hands it jobs and collects the finished blocks on the main
// thread; the worker touches only the bytes handed to it, its own codec and
// its own compressor.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "code_shared/base/critical_section.h"
#include "code_shared/base/event.h"
#include "code_shared/base/thread.h"

class CICmCreateDXT;
class CLightMapImage;

namespace Visual {

struct CLightMapJob {
  int32_t id = 0;
  // The light-map entry's image bytes; they stay the entry's.
  const uint8_t* image = nullptr;
  uint32_t size = 0;
};

// Null blocks (and 0 x 0) when the image could not be turned into blocks: a
// damaged image, or one that is not 4 channels of 8 bits with sides that are
// multiples of 4. Such a result still ends its job, so nobody waits for it.
struct CLightMapResult {
  int32_t id = 0;
  std::unique_ptr<uint8_t[]> blocks;  // width x height bytes of DXT5 blocks
  uint32_t width = 0;
  uint32_t height = 0;
};

class CLightMapWorker : public CBaseThread {
 public:
  // The thread waits for work in steps of this many milliseconds.
  static constexpr uint32_t kWaitStep = 100;

  CLightMapWorker();
  // Stops the thread and waits for it to end; the image bytes of jobs never
  // taken are not touched.
  ~CLightMapWorker() override;

  void AddJob(int32_t id, const uint8_t* image, uint32_t size);
  // Jobs added and not yet finished (queued plus the one in progress).
  uint32_t GetPendingCount();
  // Appends the finished results in the order they were finished; the caller
  // owns their blocks.
  void TakeResults(std::vector<CLightMapResult>& out);
  // Wakes the thread, which ends at once or after the job in progress; jobs
  // still queued are dropped. A level unload so need not sit out a wait step.
  void Stop();

  // One pixel (B, G, R, A) as the worker hands it to the compressor: the
  // colour scaled so that its largest byte is 255, and that largest byte
  // (the brightness it had) in A.
  static void NormalizePixel(uint8_t* pixel);

 protected:
  void Run() override;

 private:
  // Decodes and compresses one image; a result with null blocks when it cannot.
  CLightMapResult Convert(const CLightMapJob& job);

  std::atomic<bool> m_stop{false};
  CBaseCriticalSection m_lock;
  uint32_t m_pending = 0;
  std::deque<CLightMapJob> m_jobs;
  std::vector<CLightMapResult> m_results;
  std::unique_ptr<CICmCreateDXT> m_compressor;
  std::unique_ptr<CLightMapImage> m_codec;
  std::vector<uint8_t> m_pixels;
  CBaseEvent m_work{true, false};
};

}  // namespace Visual
