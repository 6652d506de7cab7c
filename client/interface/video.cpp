#include "client/interface/video.h"

#include <cstdio>

#include "code_shared/fs/file_system.h"
#include "code_shared/ui/display_elements.h"
#include "code_shared/ui/video.h"

namespace interface_video {

// The frame the toolkit's player is made with; FitToRect places the quad.
const CUIRect kPlayerFrame(0, 0, 1280, 1024);
// Untinted: no colour offset, full mask scale.
constexpr float kNoOffset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kFullScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace interface_video

namespace Client::Interface {

void FitVideoSize(int32_t vw, int32_t vh, int32_t W, int32_t H, int32_t& w, int32_t& h) {
  w = W;
  h = H;
  if (vw <= 0 || vh <= 0) return;
  h = static_cast<int32_t>(static_cast<int64_t>(W) * vh / vw);
  if (h > H) {
    h = H;
    w = static_cast<int32_t>(static_cast<int64_t>(H) * vw / vh);
  }
}

CVideo::CVideo(std::string dataRoot) : m_dataRoot(std::move(dataRoot)) {}

CVideo::CVideo(std::string dataRoot, const std::string& name) : m_dataRoot(std::move(dataRoot)) { Open(name); }

CVideo::~CVideo() = default;

void CVideo::Open(const std::string& name) {
  m_path = m_dataRoot + "videos\\" + name + ".wmv";
  auto video = CUIVideo::Create(kPlayerType, interface_video::kPlayerFrame, 0);
  m_video = std::move(video);
  if (m_video == nullptr) return;
  // A missing clip is said here, before the file layer would report it as
  // a failed read, which ends the game; the screen goes on without it. The
  // player says why a clip that exists cannot be read.
  if (!CFsFileSystem::Instance()->FileExists(m_path)) {
    std::string shown = m_path;
    for (char& c : shown) c = c == '\\' ? '/' : c;
    std::fprintf(stderr, "Video \"%s\" cannot be played: there is no such clip.\n", shown.c_str());
    return;
  }
  m_video->Open(m_path);
}

void CVideo::Play(bool loop) {
  if (m_video != nullptr) m_video->Play(loop);
}

void CVideo::Stop() {
  if (m_video != nullptr) m_video->Stop();
}

bool CVideo::IsPlaying() const { return m_video != nullptr && m_video->Playing; }

void CVideo::FitToRect(CUIDisplayVideoElement& element, const CUIRect& rect, uint8_t layer, int32_t screenWidth,
                       int32_t screenHeight) {
  if (m_video == nullptr || screenWidth <= 0 || screenHeight <= 0) return;
  int32_t w = 0, h = 0;
  FitVideoSize(static_cast<int32_t>(m_video->FrameWidth), static_cast<int32_t>(m_video->FrameHeight), rect.Width(),
               rect.Height(), w, h);
  // Centred in the rectangle, as fractions of the screen (for a rectangle
  // that covers the screen: 0.5 -+ w / 2W and 0.5 -+ h / 2H). The first two
  // corners carry the frame's last row: they go to the bottom, since the
  // display's fractions run downwards.
  const float sw = static_cast<float>(screenWidth);
  const float sh = static_cast<float>(screenHeight);
  const float cx = (static_cast<float>(rect.left) + static_cast<float>(rect.Width()) * 0.5f) / sw;
  const float cy = (static_cast<float>(rect.top) + static_cast<float>(rect.Height()) * 0.5f) / sh;
  const float hx = static_cast<float>(w) / (2.0f * sw);
  const float hy = static_cast<float>(h) / (2.0f * sh);
  const float corners[4][3] = {
      {cx - hx, cy + hy, 1.0f}, {cx + hx, cy + hy, 1.0f}, {cx - hx, cy - hy, 1.0f}, {cx + hx, cy - hy, 1.0f}};
  m_video->SetCorners(corners);
  m_video->LayerOffset = layer;
  m_video->Draw(element, nullptr, interface_video::kNoOffset, interface_video::kFullScale, 5);
}

}  // namespace Client::Interface
