#pragma once
// The intro: six videos one after another, in a small frame loop of its own
// with its own desktop, while physics starts on its worker thread. Escape
// skips a video once it has run for its minimum time.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "code_shared/display/post_render.h"

class CDspView;
class CUIDesktop;
class CUIDisplayVideoElement;

namespace Client::Interface {
class CVideo;
}  // namespace Client::Interface

namespace Client {

class CIntroScreen final : public CDspPostRender {
 public:
  static constexpr int32_t kVideoCount = 6;
  static constexpr const char* kVideos[kVideoCount] = {"quorvane_intro", "sandrell_intro", "velbrook_intro", "amd",
                                                       "kestrano_logo",  "story_intro"};
  // Seconds a video plays before Escape may skip it.
  static constexpr float kMinimumTimes[kVideoCount] = {2.0f, 2.0f, 4.0f, 1.5f, 0.5f, 0.5f};
  static constexpr int32_t kEscapeKey = 48;
  static constexpr int32_t kNoVideo = 6;

  explicit CIntroScreen(const std::string& dataRoot);
  ~CIntroScreen() override;
  CIntroScreen(const CIntroScreen&) = delete;
  CIntroScreen& operator=(const CIntroScreen&) = delete;

  // Plays all six; returns when the last has ended or was skipped.
  void Play();
  void Render(float width, float height) override;

  // The seconds the loop reads (the frame timer's time unless a test sets
  // its own), and a hook called once per pass (tests press keys there).
  std::function<double()> Clock;
  std::function<void(int32_t index, float elapsed)> OnPass;
  // Called after each pass's picture is shown (the program's frame end:
  // its state report, a stop between frames under a test).
  std::function<void()> AfterFrame;

  int32_t GetIndex() const { return m_index; }
  // How long each video ran before it ended or was skipped.
  const std::array<float, kVideoCount>& GetPlayedTimes() const { return m_played; }

 private:
  std::unique_ptr<CUIDesktop> m_desktop;
  CDspView* m_view = nullptr;
  int32_t m_index = kNoVideo;
  std::unique_ptr<CUIDisplayVideoElement> m_element;
  std::array<std::unique_ptr<Interface::CVideo>, kVideoCount> m_videos;
  std::array<float, kVideoCount> m_played{};
};

}  // namespace Client
