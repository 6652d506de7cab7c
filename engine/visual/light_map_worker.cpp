/*
 * Turns encoded light maps into DXT blocks on a thread of its own. AddJob queues an image and sets
 * the event, Run takes the jobs in order and converts each without holding the lock, and
 * TakeResults moves the finished ones out. The lock guards the queue, the results and the pending
 * count.
 */
#include "engine/visual/light_map_worker.h"

#include <cstring>
#include <new>

#include "code_shared/display/create_dxt.h"
#include "code_shared/math/color.h"
#include "engine/visual/light_map_codec.h"

namespace Visual {

CLightMapWorker::CLightMapWorker()
    : CBaseThread(false), m_compressor(CICmCreateDXT::Create(true, true)), m_codec(std::make_unique<CLightMapImage>()) {
  m_results.reserve(10);
}

CLightMapWorker::~CLightMapWorker() {
  Stop();
  // Run uses the members below: the thread must have ended before they go.
  Join();
  CBaseCriticalSectionLock guard(m_lock);
  m_results.clear();
  m_jobs.clear();
}

void CLightMapWorker::AddJob(int32_t id, const uint8_t* image, uint32_t size) {
  CBaseCriticalSectionLock guard(m_lock);
  m_jobs.push_back(CLightMapJob{id, image, size});
  // Counts a job until its result is stored, so one being converted still counts although it has
  // left the queue.
  ++m_pending;
  m_work.Set();
}

uint32_t CLightMapWorker::GetPendingCount() {
  CBaseCriticalSectionLock guard(m_lock);
  return m_pending;
}

void CLightMapWorker::TakeResults(std::vector<CLightMapResult>& out) {
  CBaseCriticalSectionLock guard(m_lock);
  for (CLightMapResult& result : m_results) out.push_back(std::move(result));
  m_results.clear();
}

void CLightMapWorker::Stop() {
  CBaseCriticalSectionLock guard(m_lock);
  m_stop.store(true);
  m_work.Set();
}

void CLightMapWorker::NormalizePixel(uint8_t* pixel) { pixel[3] = NormalizeColorBytes(pixel, false); }

void CLightMapWorker::Run() {
  do {
    // In a do loop, continue goes on to the condition at the end, so after Stop the thread leaves
    // without taking another job.
    if (!m_work.Wait(kWaitStep) || m_stop.load()) continue;
    CLightMapJob job;
    {
      CBaseCriticalSectionLock guard(m_lock);
      if (m_jobs.empty()) {
        // Reset under the lock: a job added meanwhile has set it again.
        m_work.Reset();
        continue;
      }
      job = m_jobs.front();
      m_jobs.pop_front();
    }
    CLightMapResult result = Convert(job);
    CBaseCriticalSectionLock guard(m_lock);
    m_results.push_back(std::move(result));
    --m_pending;
  } while (!m_stop.load());
}

CLightMapResult CLightMapWorker::Convert(const CLightMapJob& job) {
  CLightMapResult result;
  result.id = job.id;
  // An image that fails still gives a result with its id but without blocks, so the pending count
  // falls for it too.
  if (!m_codec->Decode(job.image, job.size)) return result;
  const uint32_t w = m_codec->GetWidth();
  const uint32_t h = m_codec->GetHeight();
  // DXT blocks cover whole 4 x 4 squares of 4-byte pixels.
  if (m_codec->GetChannels() != 4 || w % 4 != 0 || h % 4 != 0) return result;
  const size_t bytes = size_t{w} * h * 4;
  try {
    // The blocks take one byte per pixel, 16 for each 4 x 4 square: 64 x 32 pixels are 8192 bytes
    // going in and 2048 coming out.
    auto blocks = std::make_unique<uint8_t[]>(size_t{w} * h);
    m_pixels.assign(m_codec->GetBuffer(), m_codec->GetBuffer() + bytes);
    for (size_t i = 0; i < bytes; i += 4) NormalizePixel(&m_pixels[i]);
    m_compressor->Compress(m_pixels.data(), blocks.get(), w, h, true);
    result.blocks = std::move(blocks);
    result.width = w;
    result.height = h;
  } catch (const std::bad_alloc&) {
    // Counts as an image that could not be converted.
  }
  return result;
}

}  // namespace Visual
