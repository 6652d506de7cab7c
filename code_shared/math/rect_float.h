#pragma once

// A rectangle of floats: left, top, right, bottom (in screen space y grows
// downwards, so top < bottom).
struct CMatRectFloat {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
};
