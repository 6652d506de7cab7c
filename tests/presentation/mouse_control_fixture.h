#pragma once
// What the mouse control's tests share: the input system's values as a
// player's hands make them frame by frame, a cursor and markers that
// remember what they were told, and the screen point of a world point.

#include <array>
#include <cstdint>
#include <vector>

#include "code_shared/display/view_matrices.h"
#include "code_shared/math/matrix44.h"
#include "presentation/cursor.h"
#include "presentation/player_control_mouse.h"

namespace mouse_test {

// Keys and buttons held or not, and the cursor; Next gives the values of the
// coming frame: 1 in the frame a key goes down, counting up while it stays
// down, -1 in the frame it is let go, 0 while up.
class InputScript {
 public:
  static constexpr int32_t kValues = 217;

  void Hold(int32_t code, bool down) { m_held[static_cast<size_t>(code)] = down; }
  void Point(float x, float y) {
    m_x = static_cast<int32_t>(x);
    m_y = static_cast<int32_t>(y);
  }
  const int32_t* Next() {
    for (int32_t code = 0; code < Game::KS::PlayerControlInput::kCursorX; ++code) {
      int32_t& value = m_values[static_cast<size_t>(code)];
      if (m_held[static_cast<size_t>(code)])
        value = value > 0 ? value + 1 : 1;
      else
        value = value > 0 ? -1 : 0;
    }
    m_values[Game::KS::PlayerControlInput::kCursorX] = m_x;
    m_values[Game::KS::PlayerControlInput::kCursorY] = m_y;
    return m_values.data();
  }

 private:
  std::array<int32_t, kValues> m_values{};
  std::array<bool, kValues> m_held{};
  int32_t m_x = 0;
  int32_t m_y = 0;
};

class RecordingCursor : public Game::KS::CCursor {
 public:
  void ApplyShape(int32_t shape) override { shapes.push_back(shape); }
  void ApplyFrozen(bool) override {}
  void ApplyHidden(bool) override {}
  std::vector<int32_t> shapes;
};

class RecordingMarker : public Game::KS::CSelectionMarker {
 public:
  explicit RecordingMarker(int32_t kind_) : kind(kind_) {}
  void Show(const CMatTransform& transform) override {
    shown = true;
    at = transform;
    ++shows;
  }
  void Hide() override { shown = false; }
  bool IsShown() const override { return shown; }
  void Advance(float, float) override { ++advances; }
  int32_t kind;
  bool shown = false;
  CMatTransform at;
  int32_t shows = 0;
  int32_t advances = 0;
};

// The pixel of a world point in the view.
inline void Project(const CDspViewMatrices& view, const CMatVector3& point, float& x, float& y) {
  const CMatVector4 clip = TransformVector4ByMatrix4(CMatVector4(point, 1.0f), view.ViewProjection);
  x = (clip.x / clip.w + 1.0f) / view.PixelScaleX;
  y = (1.0f - clip.y / clip.w) / view.PixelScaleY;
}

// A camera over the ground looking at the point, 640 x 480.
inline CDspViewMatrices LookDownAt(const CMatVector3& target) {
  CDspViewMatrices view;
  view.SetViewportSize(640.0f, 480.0f);
  CMatTransform camera;
  camera.SetLookAt(target + CMatVector3(0.0f, 180.0f, -140.0f), target, CMatVector3(0.0f, 1.0f, 0.0f));
  view.SetPosition(camera);
  CMatMatrix44 projection;
  projection.SetPerspectiveFov(2.0f, 640.0f / 480.0f, 5.0f, 2000.0f);
  view.SetProjection(projection);
  return view;
}

}  // namespace mouse_test
