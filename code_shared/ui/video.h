#pragma once
// Video clips on the interface: a player decodes a clip from the file layer
// (packages included, no temporary files) into three rotating frame
// textures and queues the current one as an RGB quad on the display's video
// element. Frames follow a steady clock from Play on; a clip's sound is not
// played (the interface plays its music and voices through the sound
// system). Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/ui/color.h"
#include "code_shared/ui/display_elements.h"

class CDspTexture;
class CVideoDecoder;
class CFsFileInput;

class CUIVideo {
 public:
  // Type 1 and type 2 give the two players; any other type null.
  static std::unique_ptr<CUIVideo> Create(int32_t type, const CUIRect& rect, uint8_t layerOffset);
  // The player's clock in milliseconds (a steady clock unless a test sets one).
  static std::function<int64_t()> Clock;

  virtual ~CUIVideo();

  virtual bool Play(bool loop) = 0;
  virtual void Stop() = 0;
  virtual void Pause() = 0;
  virtual int32_t GetPosition() = 0;  // milliseconds
  virtual int32_t GetDuration() = 0;  // milliseconds
  virtual bool Open(const std::string& path) = 0;
  // Uploads the frame due and queues the current texture; nothing while
  // not playing.
  virtual void Draw(CUIDisplayVideoElement& element, CDspTexture* second, const float* firstFactor,
                    const float* secondFactor, int32_t blend) = 0;

  // New corner positions (x, y, z each); the texture coordinates stay.
  void SetCorners(const float (*points)[3]);

  uint8_t LayerOffset = 0;
  bool Playing = false;
  bool Loop = false;
  CUIVideoVertex Corners[4];
  uint32_t FrameWidth = 0;
  uint32_t FrameHeight = 0;

 protected:
  CUIVideo(const CUIRect& rect, uint8_t layerOffset);
};

// The players over the decoder. `showPrevious` shows, in each frame, the
// texture filled during the frame before (so an upload is never drawn in
// the frame that made it); otherwise the texture just filled is drawn.
// Closing a player (Open, or its end) takes its quads out of the element it
// last drew into, which must outlive it: a clip replaced after its quad was
// queued leaves nothing behind that the frame's render would draw.
class CUIVideoPlayer : public CUIVideo {
 public:
  CUIVideoPlayer(const CUIRect& rect, uint8_t layerOffset, bool showPrevious);
  ~CUIVideoPlayer() override;

  bool Play(bool loop) override;
  void Stop() override;
  void Pause() override;
  int32_t GetPosition() override;
  int32_t GetDuration() override;
  bool Open(const std::string& path) override;
  void Draw(CUIDisplayVideoElement& element, CDspTexture* second, const float* firstFactor, const float* secondFactor,
            int32_t blend) override;

  const std::string& GetError() const { return m_error; }
  CDspTexture* GetTexture(int32_t index) const;
  int32_t GetTextureIndex() const { return m_index; }

 private:
  void Close();
  // Decodes up to the clock; false at the end of the clip.
  bool Advance();
  void Upload(CDspTexture* texture);

  bool m_showPrevious;
  std::unique_ptr<CFsFileInput> m_input;
  uint64_t m_position = 0;
  uint64_t m_size = 0;
  std::unique_ptr<CVideoDecoder> m_decoder;
  std::array<std::unique_ptr<CDspTexture>, 3> m_textures;
  std::vector<uint8_t> m_frame;
  std::vector<uint8_t> m_next;
  int64_t m_nextTime = -1;
  bool m_ended = false;
  int64_t m_start = 0;
  int64_t m_shown = 0;
  int32_t m_index = 0;
  bool m_firstFrame = false;
  std::string m_error;
  CUIDisplayVideoElement* m_drawnInto = nullptr;
};

// Type 2: shows the frame uploaded one frame earlier.
class CUIVideoAVIWin32 : public CUIVideoPlayer {
 public:
  CUIVideoAVIWin32(const CUIRect& rect, uint8_t layerOffset) : CUIVideoPlayer(rect, layerOffset, true) {}
};

// Type 1: shows the frame it has just uploaded.
class CUIVideoXMVWin32 : public CUIVideoPlayer {
 public:
  CUIVideoXMVWin32(const CUIRect& rect, uint8_t layerOffset) : CUIVideoPlayer(rect, layerOffset, false) {}
};
