#pragma once

#include <cstdint>
#include <memory>

#include "code_shared/display/mono_color_material.h"

class CDspView;
class CDspStdIndices;
class CDspSimpleVertices;

namespace Client {

// Covers the whole screen with one colour of varying opacity: fade to the
// colour, hold it while work is done behind it, then thin it away after a
// delay. Advanced with the frame time; drawn after the interface. The
// fader is its own single-colour material (black, depth mode 8).
class CScreenFader final : public CDspMonoColorMaterial {
 public:
  static constexpr int32_t kStateOff = 0;
  static constexpr int32_t kStateFadingOut = 1;
  static constexpr int32_t kStateCovered = 2;
  static constexpr int32_t kStateFadingIn = 3;

  // The quad reaches 1 % beyond the screen edges, so no edge pixel peeks
  // through rounding.
  static constexpr uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
  static constexpr float kPositions[4][3] = {
      {-1.01f, -1.01f, 0.0f}, {1.01f, -1.01f, 0.0f}, {-1.01f, 1.01f, 0.0f}, {1.01f, 1.01f, 0.0f}};
  // Transparency class of the colour: blended while partly covering.
  static constexpr int32_t kTransparencyOpaque = 0;
  static constexpr int32_t kTransparencyBlended = 3;
  // Drawn over everything: no culling, the depth test always passes and
  // nothing is written to depth.
  static constexpr int32_t kCullNone = 0;
  static constexpr int32_t kDepthAlwaysNoWrite = 6;

  CScreenFader();
  ~CScreenFader() override;

  // Starts to cover: the colour fades in from alpha 0 over `duration`.
  void FadeOut(float duration, const float color[3]);
  // Holds the cover for `delay`, then thins it over `duration`.
  void FadeIn(float delay, float duration);
  void Update(float timeStep);
  // Draws the quad on the screen view; nothing while off. The quad's
  // buffers are made on the first draw, once the display has a device.
  void Render(CDspView* view);

  int32_t GetState() const { return m_state; }
  float GetElapsed() const { return m_elapsed; }
  float GetAlpha() const { return Alpha; }
  int32_t GetTransparencyClass() const { return GetTransparency(); }
  const CMatColor& GetColor() const { return Color; }

 private:
  bool MakeQuad();

  std::unique_ptr<CDspStdIndices> m_indices;
  std::unique_ptr<CDspSimpleVertices> m_vertices;
  int32_t m_declaration = -1;
  int32_t m_state = kStateOff;
  float m_elapsed = 0.0f;
  float m_fadeDuration = 0.0f;
  float m_delay = 0.0f;
  float m_fadeBackDuration = 0.0f;
};

}  // namespace Client
