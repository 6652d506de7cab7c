#pragma once
// An OpenGL 4.5 core context: headless through EGL (surfaceless Mesa), or
// on an SDL window.

#include <memory>
#include <string>

namespace d3d9_gl {

class GlContext {
 public:
  virtual ~GlContext() = default;
  virtual bool MakeCurrent() = 0;
  // Shows the window's default framebuffer (does nothing headless).
  virtual void Swap() = 0;
  virtual bool HasWindow() const = 0;
  // Size of the window's drawable (0 headless).
  virtual void DrawableSize(int* width, int* height) = 0;
  virtual void SetSwapInterval(int interval) = 0;
  // The SDL_Window* drawn into (null headless).
  virtual void* Window() const = 0;
};

// Null with `error` filled when no context can be made.
std::unique_ptr<GlContext> CreateGlContext(void* sdlWindow, std::string* error);

}  // namespace d3d9_gl
