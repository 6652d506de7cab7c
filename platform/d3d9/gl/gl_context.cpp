/*
 * Makes OpenGL 4.5 core contexts and hides from the device whether a window is behind them.
 * CreateGlContext chooses by the window pointer: an SDL context when there is one, a surfaceless
 * EGL context when it is null. Both classes are built in two steps, a constructor that cannot fail
 * and then Create, which must succeed before the other methods are used and leaves the context
 * current. When Create fails the half-made object is destroyed, so both destructors accept a
 * missing context.
 */
#include "platform/d3d9/gl/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

namespace d3d9_gl {

namespace gl_context {

// The display is initialised once and kept for the life of the process:
// terminating it unloads the driver, and a later device would load it again.
EGLDisplay SharedDisplay() {
  // The static runs once, so a failure is remembered too: if the first attempt finds no display,
  // later calls return EGL_NO_DISPLAY without trying again.
  static const EGLDisplay display = [] {
    EGLDisplay made = EGL_NO_DISPLAY;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr)
      made = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // Falls back to the default display when the extension function is missing or the surfaceless
    // platform gives none.
    if (made == EGL_NO_DISPLAY) made = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (made == EGL_NO_DISPLAY || !eglInitialize(made, nullptr, nullptr)) return EGL_NO_DISPLAY;
    return made;
  }();
  return display;
}

class EglContext final : public GlContext {
 public:
  // EGL puts off destroying a context that is still current, so it is unbound first. The display
  // is shared and therefore left initialised.
  ~EglContext() override {
    if (display_ != EGL_NO_DISPLAY) {
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    }
  }

  bool Create(std::string* error) {
    display_ = SharedDisplay();
    if (display_ == EGL_NO_DISPLAY) {
      *error = "no EGL display";
      return false;
    }
    // eglCreateContext makes a context for the API bound on this thread, which is OpenGL ES by
    // default, so this has to come first.
    if (!eglBindAPI(EGL_OPENGL_API)) {
      *error = "EGL cannot bind OpenGL";
      return false;
    }
    // Robust buffer access first: a bad index from content data then reads
    // zeros instead of memory outside the buffer.
    const EGLint robust[] = {EGL_CONTEXT_MAJOR_VERSION,
                             4,
                             EGL_CONTEXT_MINOR_VERSION,
                             5,
                             EGL_CONTEXT_OPENGL_PROFILE_MASK,
                             EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                             EGL_CONTEXT_OPENGL_ROBUST_ACCESS,
                             EGL_TRUE,
                             EGL_NONE};
    const EGLint plain[] = {
        EGL_CONTEXT_MAJOR_VERSION,           4,       EGL_CONTEXT_MINOR_VERSION, 5, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // Surfaceless: no config is needed (EGL_KHR_no_config_context).
    context_ = eglCreateContext(display_, static_cast<EGLConfig>(nullptr), EGL_NO_CONTEXT, robust);
    // A driver that refuses the robust access attribute gets a second try with the same version
    // and profile without it.
    if (context_ == EGL_NO_CONTEXT)
      context_ = eglCreateContext(display_, static_cast<EGLConfig>(nullptr), EGL_NO_CONTEXT, plain);
    if (context_ == EGL_NO_CONTEXT) {
      *error = "EGL cannot create an OpenGL 4.5 core context";
      return false;
    }
    if (!MakeCurrent()) {
      *error = "EGL cannot make the context current";
      return false;
    }
    return true;
  }

  bool MakeCurrent() override { return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE; }
  void Swap() override {}
  bool HasWindow() const override { return false; }
  // Callers must cope with a size of zero; GlDevice::BuildSwapChain turns it into 1.
  void DrawableSize(int* width, int* height) override { *width = *height = 0; }
  void SetSwapInterval(int) override {}
  void* Window() const override { return nullptr; }

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
};

class SdlContext final : public GlContext {
 public:
  explicit SdlContext(SDL_Window* window) : window_(window) {}
  // The window belongs to the caller and is left alone; it must outlive this object, which keeps
  // using the raw pointer.
  ~SdlContext() override {
    if (context_ != nullptr) SDL_GL_DeleteContext(context_);
  }

  bool Create(std::string* error) {
    // SDL reads these attributes when it creates a context, so they must be set before
    // SDL_GL_CreateContext.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG);
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) {
      // The attributes persist between calls, so clearing the flags is enough to retry without
      // robust access.
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
      context_ = SDL_GL_CreateContext(window_);
    }
    if (context_ == nullptr) {
      *error = std::string("SDL cannot create an OpenGL 4.5 core context: ") + SDL_GetError();
      return false;
    }
    return MakeCurrent();
  }

  // SDL returns 0 for success, the reverse of the bool wanted here.
  bool MakeCurrent() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }
  void Swap() override { SDL_GL_SwapWindow(window_); }
  bool HasWindow() const override { return true; }
  void DrawableSize(int* width, int* height) override { SDL_GL_GetDrawableSize(window_, width, height); }
  void SetSwapInterval(int interval) override { SDL_GL_SetSwapInterval(interval); }
  void* Window() const override { return window_; }

 private:
  SDL_Window* window_;
  SDL_GLContext context_ = nullptr;
};

}  // namespace gl_context

std::unique_ptr<GlContext> CreateGlContext(void* sdlWindow, std::string* error) {
  if (sdlWindow != nullptr) {
    auto context = std::make_unique<gl_context::SdlContext>(static_cast<SDL_Window*>(sdlWindow));
    if (!context->Create(error)) return nullptr;
    return context;
  }
  auto context = std::make_unique<gl_context::EglContext>();
  if (!context->Create(error)) return nullptr;
  return context;
}

}  // namespace d3d9_gl
