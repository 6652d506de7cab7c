/*
 * Plays clips as textured quads. Open connects the decoder to a file input and creates three
 * textures, Play rewinds and starts the clock, and each Draw decodes up to the present, uploads
 * the frame and adds the quad to the display element. Frames are chosen by comparing their times
 * with the clock, so slow drawing skips frames and fast drawing repeats them. Open must succeed
 * before Play can.
 */
#include "code_shared/ui/video.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "code_shared/display/texture.h"
#include "code_shared/fs/file_input.h"
#include "platform/video/video_decoder.h"

namespace ui_video {

constexpr int32_t kReadSeverity = 1;  // a missing clip is reported, not fatal

// A steady clock keeps playback from jumping when the system time is changed.
int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace ui_video

std::function<int64_t()> CUIVideo::Clock = ui_video::SteadyMilliseconds;

// Any other type gives null, which callers must expect.
std::unique_ptr<CUIVideo> CUIVideo::Create(int32_t type, const CUIRect& rect, uint8_t layerOffset) {
  if (type == 1) return std::make_unique<CUIVideoXMVWin32>(rect, layerOffset);
  if (type == 2) return std::make_unique<CUIVideoAVIWin32>(rect, layerOffset);
  return nullptr;
}

// The corners run top left, top right, bottom left, bottom right. SetCorners replaces positions
// only, so its points must come in the same order.
CUIVideo::CUIVideo(const CUIRect& r, uint8_t layerOffset) : LayerOffset(layerOffset) {
  const float l = r.left, t = r.top, ri = r.right, b = r.bottom;
  Corners[0] = {l, t, 1.0f, 0.0f, 1.0f};
  Corners[1] = {ri, t, 1.0f, 1.0f, 1.0f};
  Corners[2] = {l, b, 1.0f, 0.0f, 0.0f};
  Corners[3] = {ri, b, 1.0f, 1.0f, 0.0f};
}

CUIVideo::~CUIVideo() = default;

void CUIVideo::SetCorners(const float (*points)[3]) {
  for (int i = 0; i < 4; ++i) {
    Corners[i].x = points[i][0];
    Corners[i].y = points[i][1];
    Corners[i].z = points[i][2];
  }
}

CUIVideoPlayer::CUIVideoPlayer(const CUIRect& rect, uint8_t layerOffset, bool showPrevious)
    : CUIVideo(rect, layerOffset), m_showPrevious(showPrevious), m_decoder(std::make_unique<CVideoDecoder>()) {}

CUIVideoPlayer::~CUIVideoPlayer() { Close(); }

// The decoder closes before the input that its callbacks read from. The element last drawn into
// must still exist here, as it is told to forget each texture before that texture is destroyed.
void CUIVideoPlayer::Close() {
  m_decoder->Close();
  m_input.reset();
  for (auto& texture : m_textures) {
    if (m_drawnInto != nullptr) m_drawnInto->ForgetTexture(texture.get());
    texture.reset();
  }
  m_drawnInto = nullptr;
  m_frame.clear();
  m_next.clear();
  Playing = false;
  FrameWidth = FrameHeight = 0;
}

CDspTexture* CUIVideoPlayer::GetTexture(int32_t index) const {
  return index >= 0 && index < 3 ? m_textures[static_cast<size_t>(index)].get() : nullptr;
}

bool CUIVideoPlayer::Open(const std::string& path) {
  Close();
  m_error.clear();
  auto input = std::make_unique<CFsFileInput>(path, ui_video::kReadSeverity);
  const uint64_t size = input->Remaining();
  // An unknown length is refused as well, because the callbacks below limit every read and seek by
  // it.
  if (input->IsEnd() || size == 0 || size == CBaseStreamIn::kUnknownRemaining) {
    m_error = path + ": no such clip, or it is empty";
    std::fprintf(stderr, "Video \"%s\" cannot be played: %s.\n", path.c_str(), "no such clip, or it is empty");
    return false;
  }
  m_input = std::move(input);
  m_size = size;
  m_position = 0;
  CVideoDecoder::Io io;
  io.size = static_cast<int64_t>(size);
  // Never read past the end: a short read closes a file input.
  io.read = [this](uint8_t* buffer, int32_t want) -> int32_t {
    if (m_input == nullptr || m_position >= m_size || want <= 0) return 0;
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(want), m_size - m_position));
    if (!m_input->Read(buffer, n)) return 0;
    m_position += n;
    return static_cast<int32_t>(n);
  };
  // Seeking exactly to the end is allowed; the next read then answers 0.
  io.seek = [this](int64_t position) {
    if (m_input == nullptr || position < 0 || static_cast<uint64_t>(position) > m_size) return false;
    m_input->Seek(static_cast<uint32_t>(position));
    m_position = static_cast<uint64_t>(position);
    return true;
  };
  if (!m_decoder->Open(std::move(io))) {
    m_error = path + ": " + m_decoder->GetError();
    std::fprintf(stderr, "Video \"%s\" cannot be played: %s.\n", path.c_str(), m_decoder->GetError().c_str());
    Close();
    return false;
  }
  FrameWidth = m_decoder->GetWidth();
  FrameHeight = m_decoder->GetHeight();
  m_frame.assign(static_cast<size_t>(FrameWidth) * FrameHeight * 4, 0);
  for (auto& texture : m_textures) {
    texture = std::make_unique<CDspStdTexture>(FrameWidth, FrameHeight, 0, 1u);
    Upload(texture.get());  // cleared to black
  }
  m_firstFrame = true;
  m_index = 0;
  return true;
}

// Starts from the beginning, also after Pause. A next time of -1 means that no decoded frame is
// waiting, so the first Draw fetches one.
bool CUIVideoPlayer::Play(bool loop) {
  Playing = false;
  if (!m_decoder->IsOpen()) return false;
  Loop = loop;
  if (!m_decoder->Rewind()) return false;
  m_nextTime = -1;
  m_next.clear();
  m_ended = false;
  m_start = Clock();
  m_shown = 0;
  Playing = true;
  return true;
}

void CUIVideoPlayer::Stop() { Playing = false; }

void CUIVideoPlayer::Pause() { Playing = false; }

int32_t CUIVideoPlayer::GetPosition() { return static_cast<int32_t>(m_shown); }

int32_t CUIVideoPlayer::GetDuration() { return static_cast<int32_t>(m_decoder->GetDuration()); }

// Decodes until a frame lies in the future and keeps that one waiting. With frames at 0, 40, 80
// and 120 and now at 100, the frame of 80 is shown and 120 stays in m_next. False means the
// decoder gave no further frame; m_frame then still holds the last one due.
bool CUIVideoPlayer::Advance() {
  const int64_t now = Clock() - m_start;
  for (;;) {
    if (m_nextTime < 0) {
      int64_t time = 0;
      if (!m_decoder->NextFrame(m_next, time)) return false;
      m_nextTime = time;
    }
    if (m_nextTime > now) return true;
    // Swapping hands the old buffer back for the next decode instead of copying pixels.
    m_frame.swap(m_next);
    m_shown = m_nextTime;
    m_nextTime = -1;
  }
}

void CUIVideoPlayer::Upload(CDspTexture* texture) {
  if (texture == nullptr || m_frame.empty()) return;
  CDspTextureLock lock;
  if (!texture->Lock(lock, false)) return;
  // Rows are four bytes per pixel without padding in the buffer, while the texture steps by its
  // own pitch. The loop and copy limits keep within both when the sizes differ.
  const size_t row = static_cast<size_t>(FrameWidth) * 4;
  // Texture row i takes buffer row height - 1 - i: frames arrive bottom row first.
  for (uint32_t i = 0; i < FrameHeight && i < lock.height; ++i)
    std::memcpy(static_cast<uint8_t*>(lock.data) + static_cast<size_t>(i) * lock.pitch,
                m_frame.data() + static_cast<size_t>(FrameHeight - 1 - i) * row, std::min<size_t>(row, lock.pitch));
  texture->Unlock();
}

// With m_showPrevious the new frame goes into the next texture while the current one is drawn, so
// the picture lags one Draw behind: index 0 is drawn while 1 is filled, then 1 while 2 is filled.
// Otherwise the index moves first and the fresh texture is drawn at once.
void CUIVideoPlayer::Draw(CUIDisplayVideoElement& element, CDspTexture* second, const float* firstFactor,
                          const float* secondFactor, int32_t blend) {
  if (!Playing) return;
  const bool more = Advance();
  if (m_showPrevious) {
    Upload(GetTexture((m_index + 1) % 3));
    // Nothing was uploaded by an earlier Draw yet, so the first frame also fills the texture about
    // to be drawn.
    if (m_firstFrame) {
      Upload(GetTexture(m_index));
      m_firstFrame = false;
    }
  } else {
    m_index = (m_index + 1) % 3;
    Upload(GetTexture(m_index));
  }
  // The end is handled after the upload, so the last frame is still drawn below; stopping takes
  // effect at the next Draw.
  if (!more) {
    if (m_decoder->HasFailed()) {
      // A broken clip ends its playback; the screen goes on without it.
      std::fprintf(stderr, "Video stopped: %s.\n", m_decoder->GetError().c_str());
      Stop();
    } else if (Loop) {
      Play(true);
    } else {
      Stop();
    }
  }
  // Remembered so that Close can make the element drop its texture pointers.
  m_drawnInto = &element;
  element.AddRGBQuad(GetTexture(m_index), second, Corners, firstFactor, secondFactor, blend, LayerOffset, CUIPoint{});
  if (m_showPrevious) m_index = (m_index + 1) % 3;
}
