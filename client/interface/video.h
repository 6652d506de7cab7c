#pragma once
// One video clip of the interface: opened by name from the data root's
// "videos\" folder, started and stopped, and fitted into a rectangle with
// its aspect ratio kept.

#include <cstdint>
#include <memory>
#include <string>

#include "code_shared/ui/color.h"

class CUIDisplayVideoElement;
class CUIVideo;

namespace Client::Interface {

class CVideo {
 public:
  // The clips' frame as the player is created with.
  static constexpr int32_t kPlayerType = 2;

  explicit CVideo(std::string dataRoot);
  CVideo(std::string dataRoot, const std::string& name);
  virtual ~CVideo();
  CVideo(const CVideo&) = delete;
  CVideo& operator=(const CVideo&) = delete;

  // Replaces the clip; a clip that cannot be read is said on standard error
  // and the video then plays nothing.
  void Open(const std::string& name);
  void Play(bool loop);
  void Stop();
  bool IsPlaying() const;
  // Queues the current frame fitted into `rect` of a screen of the given
  // size (letter- or pillar-boxed, centred).
  void FitToRect(CUIDisplayVideoElement& element, const CUIRect& rect, uint8_t layer, int32_t screenWidth,
                 int32_t screenHeight);

  CUIVideo* GetPlayer() const { return m_video.get(); }
  const std::string& GetPath() const { return m_path; }

 private:
  std::string m_dataRoot;
  std::string m_path;
  std::unique_ptr<CUIVideo> m_video;
};

// The fitted size of a clip of vw x vh in a rectangle of W x H: the full
// width when the height fits, else the full height.
void FitVideoSize(int32_t vw, int32_t vh, int32_t W, int32_t H, int32_t& w, int32_t& h);

}  // namespace Client::Interface
