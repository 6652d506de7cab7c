// The GL device: creation, the swap chain, presentation and resource creation.

#include "platform/d3d9/gl/gl_device.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_format.h"
#include "platform/d3d9/device_rules.h"
#include "platform/d3d9/gl/gl_device_state.h"
#include "platform/d3d9/gl/gl_formats.h"
#include "platform/d3d9/gl/gl_resources.h"

namespace d3d9_gl {

// ===========================================================================
// Creation

GlDevice::GlDevice(IDirect3D9* parent, std::unique_ptr<GlContext> context, const D3DPRESENT_PARAMETERS& parameters,
                   std::uint32_t flags)
    : shared(std::make_shared<GlShared>()), s_(std::make_unique<State>()) {
  shared->device = this;
  s_->parent = parent;
  // This reference keeps the parent alive for GetDeviceCaps; the destructor gives it back as its
  // last step.
  parent->AddRef();
  s_->context = std::move(context);
  s_->parameters = parameters;
  s_->creationFlags = flags;
}

namespace gl_device {
// Drops notifications, which drivers can send in great number, unless their type is an error.
void APIENTRY PrintGlMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message,
                             const void*) {
  if (severity != GL_DEBUG_SEVERITY_NOTIFICATION || type == GL_DEBUG_TYPE_ERROR)
    std::fprintf(stderr, "GL: %s\n", message);
}

float MaxAnisotropy(const char* renderer) {
  // Mesa's llvmpipe samples anisotropically at a cost that grows with the
  // texture footprint without bound: one small mesh under a steep gradient
  // kept a frame drawing for minutes. There samplers filter trilinearly.
  if (renderer != nullptr && std::strstr(renderer, "llvmpipe") != nullptr) return 1.0f;
  // Starts at 1 so that a failed query, which leaves the variable untouched, means no anisotropy.
  // The result is held between 1 and 16.
  GLfloat most = 1.0f;
  glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &most);
  return std::clamp(most, 1.0f, 16.0f);
}
}  // namespace gl_device

// The context of the device last used; another device's calls make theirs
// current first.
void GlDevice::Activate() {
  // Comparing pointers spares a context switch on every call. Each public method that issues GL
  // calls has to come through here first, or it could act on another device's context.
  if (gl_device::g_currentContext != s_->context.get()) {
    s_->context->MakeCurrent();
    gl_device::g_currentContext = s_->context.get();
  }
}

HRESULT GlDevice::Init() {
  // No MakeCurrent is needed, because a successful Create has left this context current; recording
  // it here keeps Activate in step.
  gl_device::g_currentContext = s_->context.get();
  ApplyWindowMode();
  // KST_GL_DEBUG=1 prints the driver's messages while developing.
  if (const char* debug = std::getenv("KST_GL_DEBUG"); debug != nullptr && debug[0] == '1') {
    glEnable(GL_DEBUG_OUTPUT);
    // Synchronous output delivers each message inside the GL call that caused it, so a breakpoint
    // in the callback shows the culprit.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(gl_device::PrintGlMessage, nullptr);
  }
  // Puts the origin at the top left and clip depth in 0 to 1, as in Direct3D. Images are therefore
  // stored top row first, and Present has to flip them for the window.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  // Direct3D's clockwise front faces as seen on the target (row 0 on top).
  glFrontFace(GL_CW);
  // GL's default alignment of 4 would expect padded rows: three 16-bit pixels take 6 bytes but
  // would be read as 8. With 1, rows are taken as tightly packed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Lets the vertex shader set the point size; otherwise GL uses the fixed glPointSize value.
  glEnable(GL_PROGRAM_POINT_SIZE);
  glCreateFramebuffers(1, &s_->fbo);
  // Copies get framebuffers of their own, so attaching a surface for a copy leaves the attachments
  // of the drawing framebuffer alone.
  glCreateFramebuffers(1, &copyReadFbo);
  glCreateFramebuffers(1, &copyDrawFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s_->fbo);
  // A pipeline object lets vertex and pixel programs be exchanged separately, as Direct3D sets
  // them, without linking each pair.
  glCreateProgramPipelines(1, &s_->pipeline);
  glBindProgramPipeline(s_->pipeline);
  s_->maxAnisotropy = gl_device::MaxAnisotropy(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  glCreateSamplers(D3D9_MAX_SAMPLERS, s_->samplers);
  // Sampler i stays on texture unit i. A bound sampler object overrides the parameters stored in
  // the texture, so one texture can be filtered differently on two units.
  for (std::uint32_t i = 0; i < D3D9_MAX_SAMPLERS; ++i) glBindSampler(i, s_->samplers[i]);
  // This comes last because it sets sampler states and clears the pipeline's stages, so those
  // objects must exist by now.
  return BuildSwapChain();
}

GlDevice::~GlDevice() {
  // The deletions below act on whichever context is current, so it must be this device's.
  Activate();
  // Bindings go while the context and shared->device are both still in place, since dropping the
  // last reference destroys the resource here.
  for (auto*& t : s_->textures) d3d9_rules::SetRef<IDirect3DBaseTexture9>(t, nullptr);
  for (auto*& t : s_->targets) d3d9_rules::SetRef<GlSurface>(t, nullptr);
  for (auto*& b : s_->streams) d3d9_rules::SetRef<GlVertexBuffer>(b, nullptr);
  d3d9_rules::SetRef<GlSurface>(s_->depth, nullptr);
  d3d9_rules::SetRef<GlDeclaration>(s_->decl, nullptr);
  d3d9_rules::SetRef<GlVertexShader>(s_->vs, nullptr);
  d3d9_rules::SetRef<GlPixelShader>(s_->ps, nullptr);
  d3d9_rules::SetRef<GlIndexBuffer>(s_->indices, nullptr);
  // These are the references from creation, separate from the ones the target and depth slots
  // held. Either pointer can be null after a failed BuildSwapChain.
  if (s_->backBuffer != nullptr) s_->backBuffer->Release();
  if (s_->autoDepth != nullptr) s_->autoDepth->Release();
  glDeleteSamplers(D3D9_MAX_SAMPLERS, s_->samplers);
  glDeleteProgramPipelines(1, &s_->pipeline);
  glDeleteFramebuffers(1, &s_->fbo);
  glDeleteFramebuffers(1, &copyReadFbo);
  glDeleteFramebuffers(1, &copyDrawFbo);
  if (s_->cursor != nullptr) SDL_FreeCursor(s_->cursor);
  // Resources still held by the program stay valid objects without GL names.
  shared->device = nullptr;
  // The context goes only after the GL objects above have been deleted through it.
  s_->context.reset();
  // A later context might be allocated at the same address; a stale pointer here would make
  // Activate take it for current and skip the switch.
  gl_device::g_currentContext = nullptr;
  s_->parent->Release();
}

// Makes the back buffer and automatic depth surface and the initial state,
// as a new or reset device has them.
HRESULT GlDevice::BuildSwapChain() {
  // Runs from Init, when the slots are still empty, and from Reset, when they may be filled.
  // SetRef accepts null on either side, so the same clearing serves both.
  Activate();
  State& s = *s_;
  for (auto*& t : s.textures) d3d9_rules::SetRef<IDirect3DBaseTexture9>(t, nullptr);
  for (auto*& t : s.targets) d3d9_rules::SetRef<GlSurface>(t, nullptr);
  for (auto*& b : s.streams) d3d9_rules::SetRef<GlVertexBuffer>(b, nullptr);
  d3d9_rules::SetRef<GlSurface>(s.depth, nullptr);
  d3d9_rules::SetRef<GlDeclaration>(s.decl, nullptr);
  d3d9_rules::SetRef<GlVertexShader>(s.vs, nullptr);
  d3d9_rules::SetRef<GlPixelShader>(s.ps, nullptr);
  d3d9_rules::SetRef<GlIndexBuffer>(s.indices, nullptr);
  if (s.backBuffer != nullptr) s.backBuffer->Release();
  if (s.autoDepth != nullptr) s.autoDepth->Release();
  // Any return below can leave these unset, and the destructor, the next rebuild and GetBackBuffer
  // all test them for null.
  s.backBuffer = s.autoDepth = nullptr;

  // A zero size means that of the window's drawable, for each side on its own: 0 by 600 on an 800
  // by 700 window gives 800 by 600. Headless, a zero side becomes 1. The result is stored in the
  // parameters, which Reset hands back.
  if (s.parameters.BackBufferWidth == 0 || s.parameters.BackBufferHeight == 0) {
    int w = 0, h = 0;
    s.context->DrawableSize(&w, &h);
    if (s.parameters.BackBufferWidth == 0) s.parameters.BackBufferWidth = w > 0 ? static_cast<std::uint32_t>(w) : 1;
    if (s.parameters.BackBufferHeight == 0) s.parameters.BackBufferHeight = h > 0 ? static_cast<std::uint32_t>(h) : 1;
  }
  if (s.parameters.BackBufferFormat == D3DFMT_UNKNOWN) s.parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
  D3DSURFACE_DESC desc;
  desc.Format = s.parameters.BackBufferFormat;
  desc.Usage = D3DUSAGE_RENDERTARGET;
  desc.Pool = D3DPOOL_DEFAULT;
  desc.MultiSampleType = s.parameters.MultiSampleType;
  desc.Width = s.parameters.BackBufferWidth;
  desc.Height = s.parameters.BackBufferHeight;
  // A multisampled back buffer is never made lockable, even when the flag asks for it.
  s.backBuffer = new (std::nothrow) GlSurface(
      this, GlSurfaceKind::BackBuffer, desc,
      (s.parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0 && desc.MultiSampleType == D3DMULTISAMPLE_NONE,
      true);
  if (s.backBuffer == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = s.backBuffer->Init();
  // The failed surface stays in s.backBuffer; the next rebuild or the destructor releases it. The
  // same holds for the depth surface below.
  if (D3DFailed(hr)) return hr;
  if (s.parameters.EnableAutoDepthStencil) {
    // Reusing the description gives the depth surface the size and multisample type of the back
    // buffer, which GL needs to attach both to one framebuffer.
    desc.Format = s.parameters.AutoDepthStencilFormat;
    desc.Usage = D3DUSAGE_DEPTHSTENCIL;
    s.autoDepth = new (std::nothrow) GlSurface(this, GlSurfaceKind::DepthStencil, desc, false, true);
    if (s.autoDepth == nullptr) return E_OUTOFMEMORY;
    hr = s.autoDepth->Init();
    if (D3DFailed(hr)) return hr;
  }
  // The slot takes a second reference, so binding another target later does not destroy the back
  // buffer.
  d3d9_rules::SetRef(s.targets[0], s.backBuffer);
  // Without an automatic depth surface this leaves the slot empty, and the next line turns depth
  // testing off to match.
  d3d9_rules::SetRef(s.depth, s.autoDepth);
  d3d9_rules::DefaultRenderStates(s.rs, s.autoDepth != nullptr);
  for (std::uint32_t i = 0; i < D3D9_MAX_SAMPLERS; ++i) {
    std::memset(s.samp[i], 0, sizeof s.samp[i]);
    const std::uint32_t defaults[][2] = {{D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
                                         {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
                                         {D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP},
                                         {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
                                         {D3DSAMP_MINFILTER, D3DTEXF_POINT},
                                         {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
                                         {D3DSAMP_MAXANISOTROPY, 1}};
    // Force every sampler parameter to be written once.
    for (std::uint32_t k = 0; k < D3DSAMP_COUNT; ++k) s.samp[i][k] = 0xFFFFFFFFu;
    for (const auto& d : defaults) SetSamplerState(i, static_cast<D3DSAMPLERSTATETYPE>(d[0]), d[1]);
    SetSamplerState(i, D3DSAMP_BORDERCOLOR, 0);
    SetSamplerState(i, D3DSAMP_MIPMAPLODBIAS, 0);
    SetSamplerState(i, D3DSAMP_MAXMIPLEVEL, 0);
    glBindTextureUnit(i, 0);
  }
  std::memset(s.vsc, 0, sizeof s.vsc);
  std::memset(s.psc, 0, sizeof s.psc);
  // All constant registers get one new serial, higher than any given out before, so a serial
  // remembered from before the rebuild can no longer match the zeroed constants.
  ++s.serialCounter;
  std::fill(std::begin(s.vsSerial), std::end(s.vsSerial), s.serialCounter);
  std::fill(std::begin(s.psSerial), std::end(s.psSerial), s.serialCounter);
  s.vsLatest = s.psLatest = s.serialCounter;
  std::memset(s.clipPlane, 0, sizeof s.clipPlane);
  // The size in `desc` is still the back buffer's, since the depth branch changed only format and
  // usage; viewport and scissor start out covering the whole target.
  s.viewport = D3DVIEWPORT9{0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
  s.scissor = D3D9Rect{0, 0, static_cast<std::int32_t>(desc.Width), static_cast<std::int32_t>(desc.Height)};
  s.targetsDirty = true;
  // A reset keeps the GL context and whatever state it holds, so everything is marked as changed
  // instead of relying on what was applied before.
  s.dirty = gl_device::kAll;
  s.gl = State::GlShadow{};
  s.streamsDirty = 0xF;
  s.indicesDirty = true;
  s.boundVao = 0;
  // The GL bindings are cleared together with the fields that record them. If one changed without
  // the other, a comparison against the record could skip a bind that is needed.
  glBindVertexArray(0);
  s.stagedVs = s.stagedPs = 0;
  glUseProgramStages(s.pipeline, GL_ALL_SHADER_BITS, 0);
  // Every interval other than immediate, the default one included, waits for one refresh.
  s.context->SetSwapInterval(s.parameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  return D3D_OK;
}

// Full screen takes the display mode of the back buffer, as Direct3D's
// full-screen swap chain does; windowed leaves the window's size alone.
void GlDevice::ApplyWindowMode() {
  // Init and Reset call this before BuildSwapChain, so a back buffer size left at zero is taken
  // from the window in its new mode.
  auto* window = static_cast<SDL_Window*>(s_->context->Window());
  if (window == nullptr) return;
  if (s_->parameters.Windowed) {
    SDL_SetWindowFullscreen(window, 0);
    return;
  }
  SDL_DisplayMode mode{};
  mode.format = SDL_PIXELFORMAT_RGB888;
  mode.w = static_cast<int>(s_->parameters.BackBufferWidth);
  mode.h = static_cast<int>(s_->parameters.BackBufferHeight);
  // A rate of 0 leaves the choice to SDL.
  mode.refresh_rate = static_cast<int>(s_->parameters.FullScreen_RefreshRateInHz);
  // The mode is set before entering full screen because SDL uses the window's stored mode for the
  // switch.
  SDL_SetWindowDisplayMode(window, &mode);
  SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
}

// ===========================================================================
// Test controls, lifetime, presentation

const D3DPRESENT_PARAMETERS& GlDevice::Parameters() const { return s_->parameters; }

// Simulates a lost device: Present fails until a Reset succeeds, and Reset itself is refused until
// `lostChecks` calls of TestCooperativeLevel have been made. An open scene is abandoned.
void GlDevice::InjectLoss(std::uint32_t lostChecks) {
  d3d9_rules::InjectLoss(s_->lossPhase, s_->lostChecksLeft, lostChecks);
  s_->inScene = false;
}

std::uint32_t GlDevice::AddRef() { return ++s_->refs; }

std::uint32_t GlDevice::Release() {
  // The count is copied first because the members are gone after the delete.
  const std::uint32_t left = --s_->refs;
  if (left == 0) delete this;
  return left;
}

HRESULT GlDevice::TestCooperativeLevel() { return d3d9_rules::TestCooperation(s_->lossPhase, s_->lostChecksLeft); }

// A fixed figure of 512 MiB, or 536,870,912 bytes, not a measurement.
std::uint32_t GlDevice::GetAvailableTextureMem() { return 512u << 20; }

HRESULT GlDevice::GetDeviceCaps(D3DCAPS9* caps) { return s_->parent->GetDeviceCaps(0, D3DDEVTYPE_HAL, caps); }

HRESULT GlDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
  Activate();
  if (parameters == nullptr) return D3DERR_INVALIDCALL;
  // Phase 1 still has checks to count down. Phase 0 goes through as well, so a working device can
  // be reset to change its mode.
  if (s_->lossPhase == 1) return D3DERR_DEVICELOST;
  s_->context->MakeCurrent();
  // Direct3D refuses while default-pool resources are alive (the device's
  // own bindings are dropped first).
  for (auto*& t : s_->textures) d3d9_rules::SetRef<IDirect3DBaseTexture9>(t, nullptr);
  for (std::uint32_t i = 1; i < D3D9_MAX_RENDER_TARGETS; ++i) d3d9_rules::SetRef<GlSurface>(s_->targets[i], nullptr);
  // The first target and the depth slot return to the device's own surfaces, which drops any
  // surface of the program's bound there.
  d3d9_rules::SetRef<GlSurface>(s_->targets[0], s_->backBuffer);
  d3d9_rules::SetRef<GlSurface>(s_->depth, s_->autoDepth);
  for (auto*& b : s_->streams) d3d9_rules::SetRef<GlVertexBuffer>(b, nullptr);
  d3d9_rules::SetRef<GlIndexBuffer>(s_->indices, nullptr);
  // A refusal leaves the old parameters and swap chain in place, but the bindings are already gone
  // and the device is in phase 2. Present then reports a lost device until a later Reset succeeds.
  if (shared->liveDefault != 0) {
    s_->lossPhase = 2;
    return D3DERR_INVALIDCALL;
  }
  // Copied before the next two calls, since both read the stored parameters and not the argument.
  s_->parameters = *parameters;
  ApplyWindowMode();
  const HRESULT hr = BuildSwapChain();
  // The old surfaces are gone by now, so the device stays in phase 2 and the program has to call
  // Reset again.
  if (D3DFailed(hr)) {
    s_->lossPhase = 2;
    return hr;
  }
  *parameters = s_->parameters;
  // Only a complete rebuild ends the loss. By now the caller's parameters hold the size and format
  // chosen for fields left at zero or unknown.
  s_->lossPhase = 0;
  s_->inScene = false;
  return D3D_OK;
}

HRESULT GlDevice::Present(const D3D9Rect* source, const D3D9Rect* dest, void* window, const void* dirtyRegion) {
  Activate();
  // Only the whole back buffer to the device's own window is supported; partial rectangles and
  // other windows are refused.
  if (source != nullptr || dest != nullptr || window != nullptr || dirtyRegion != nullptr) return D3DERR_INVALIDCALL;
  // Both loss phases report lost here; TestCooperativeLevel is what tells them apart.
  if (s_->lossPhase != 0) return D3DERR_DEVICELOST;
  if (IsWindowPixelWorkDiscarded()) return D3D_OK;
  if (!s_->context->HasWindow()) {
    // There is nothing to show headless, but the flush sends the frame's commands to the driver so
    // that they do not pile up.
    glFlush();
    return D3D_OK;
  }
  // The only flip: targets keep row 0 on top, the window's framebuffer
  // counts rows from the bottom.
  int w = 0, h = 0;
  s_->context->DrawableSize(&w, &h);
  if (!AttachForCopy(copyReadFbo, s_->backBuffer)) return D3DERR_INVALIDCALL;
  // The scissor test clips blits too, so one left on by the last draw would cut the picture. The
  // dirty bit has the program's setting applied again.
  gl_device::SetCapability(GL_SCISSOR_TEST, s_->gl.scissorTest, false);
  s_->dirty |= gl_device::kScissor;
  const GLint bw = static_cast<GLint>(s_->parameters.BackBufferWidth);
  const GLint bh = static_cast<GLint>(s_->parameters.BackBufferHeight);
  // A multisampled back buffer resolves only at its own size.
  if (s_->parameters.MultiSampleType != D3DMULTISAMPLE_NONE) {
    w = bw;
    h = bh;
  }
  // The destination runs from h down to 0, which turns the image over: with 600 rows, row 0 of the
  // back buffer lands in GL row 599, the top of the window. Linear filtering is used only when the
  // sizes differ.
  glBlitNamedFramebuffer(copyReadFbo, 0, 0, 0, bw, bh, 0, h, w, 0, GL_COLOR_BUFFER_BIT,
                         (bw == w && bh == h) ? GL_NEAREST : GL_LINEAR);
  s_->context->Swap();
  // The cursor shows as the frame left it (the display hides it at every
  // frame start and shows it again when the interface sets one).
  if (s_->cursorVisible != s_->cursorShown) {
    s_->cursorShown = s_->cursorVisible;
    SDL_ShowCursor(s_->cursorShown ? SDL_ENABLE : SDL_DISABLE);
  }
  return D3D_OK;
}

HRESULT GlDevice::GetBackBuffer(std::uint32_t swapChain, std::uint32_t index, D3DBACKBUFFER_TYPE,
                                IDirect3DSurface9** surface) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // The device has one swap chain with one buffer. The buffer can be missing after a failed
  // rebuild.
  if (swapChain != 0 || index != 0 || s_->backBuffer == nullptr) return D3DERR_INVALIDCALL;
  // The caller owns this reference and must release it, or the surface outlives the next reset.
  s_->backBuffer->AddRef();
  *surface = s_->backBuffer;
  return D3D_OK;
}

// As with Direct3D, the ramp reaches the display in full screen only.
void GlDevice::SetGammaRamp(std::uint32_t, std::uint32_t, const D3DGAMMARAMP* ramp) {
  if (ramp == nullptr) return;
  // Stored in windowed mode as well, so GetGammaRamp returns the last ramp set even if it never
  // reached the display.
  s_->gamma = *ramp;
  auto* window = static_cast<SDL_Window*>(s_->context->Window());
  if (window != nullptr && !s_->parameters.Windowed)
    SDL_SetWindowGammaRamp(window, s_->gamma.red, s_->gamma.green, s_->gamma.blue);
}

void GlDevice::GetGammaRamp(std::uint32_t, D3DGAMMARAMP* ramp) {
  if (ramp != nullptr) *ramp = s_->gamma;
}

// The cursor image becomes the window's colour cursor (A8R8G8B8 only, as
// Direct3D asks).
HRESULT GlDevice::SetCursorProperties(std::uint32_t hotX, std::uint32_t hotY, IDirect3DSurface9* image) {
  Activate();
  GlSurface* surface = gl_device::AsSurface(image);
  if (surface == nullptr || surface->Desc().Format != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC& desc = surface->Desc();
  if (hotX >= desc.Width || hotY >= desc.Height) return D3DERR_INVALIDCALL;
  // Headless there is no cursor to change, but bad arguments have already been refused above, so
  // errors are the same with and without a window.
  if (s_->context->Window() == nullptr) return D3D_OK;
  // Four bytes per pixel, so a 32 by 32 image takes 4096. The buffer starts zeroed, which leaves
  // any pixel not filled below transparent.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(desc.Width) * desc.Height * 4);
  // A CPU copy is preferred because reading the texture back makes the program wait for the GPU.
  // The smaller of the two sizes bounds the copy.
  if (const D3D9Level* data = surface->CpuData()) {
    std::memcpy(pixels.data(), data->bytes.data(), std::min(pixels.size(), data->bytes.size()));
  } else if (surface->Texture() != 0) {
    // BGRA with the reversed packed type gives 32-bit words with alpha in the top byte, which is
    // both A8R8G8B8 and SDL's ARGB8888. A negative layer is read as 0.
    glGetTextureSubImage(surface->Texture(), surface->Level(), 0, 0, std::max(surface->Layer(), 0),
                         static_cast<GLsizei>(desc.Width), static_cast<GLsizei>(desc.Height), 1, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV, static_cast<GLsizei>(pixels.size()), pixels.data());
  } else {
    return D3DERR_INVALIDCALL;
  }
  // SDL does not copy the pixels for this kind of surface, so the vector must live until
  // SDL_FreeSurface.
  SDL_Surface* sdlSurface =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), static_cast<int>(desc.Width), static_cast<int>(desc.Height), 32,
                                         static_cast<int>(desc.Width * 4), SDL_PIXELFORMAT_ARGB8888);
  if (sdlSurface == nullptr) return E_OUTOFMEMORY;
  SDL_Cursor* cursor = SDL_CreateColorCursor(sdlSurface, static_cast<int>(hotX), static_cast<int>(hotY));
  SDL_FreeSurface(sdlSurface);
  // A video driver without colour cursors keeps the system arrow.
  if (cursor == nullptr) return D3D_OK;
  // The new cursor is set before the old one is freed, so the one in use is never destroyed.
  SDL_SetCursor(cursor);
  if (s_->cursor != nullptr) SDL_FreeCursor(s_->cursor);
  s_->cursor = cursor;
  return D3D_OK;
}

// The window's cursor already follows the mouse.
void GlDevice::SetCursorPosition(std::int32_t, std::int32_t, std::uint32_t) {}

bool GlDevice::ShowCursor(bool show) {
  const bool was = s_->cursorVisible;
  // Only recorded here; Present passes it on to SDL. The return value is the previous setting, not
  // a display count.
  s_->cursorVisible = show;
  return was;
}

// ===========================================================================
// Resources

namespace gl_device {

// Creates a texture of the kind with its GL storage (and CPU copy when
// lockable); the caller has checked what is particular to the kind.
template <class Texture, class Interface>
HRESULT MakeGlTexture(GlDevice* device, D3DPOOL pool, D3DFORMAT format, std::uint32_t usage, std::uint32_t width,
                      std::uint32_t height, std::uint32_t depth, std::uint32_t levels, std::uint32_t faces,
                      GLenum target, Interface** texture) {
  auto* created = new (std::nothrow) Texture(device, pool);
  if (created == nullptr) return E_OUTOFMEMORY;
  // Format and usage are not arguments of Create, so they must be in place before it runs.
  created->core.format = format;
  created->core.usage = usage;
  const HRESULT hr = created->core.Create(width, height, depth, levels, faces, target);
  if (D3DFailed(hr)) {
    // Drops the creation reference, so a failed texture does not leak and the caller's pointer
    // stays null.
    created->Release();
    return hr;
  }
  *texture = created;
  return D3D_OK;
}

}  // namespace gl_device

HRESULT GlDevice::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                                D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture, void* sharedHandle) {
  Activate();
  // Sharing resources between devices is not supported, so a non-null handle is refused here and
  // in the other creation methods that take one.
  if (texture == nullptr || sharedHandle != nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  return gl_device::MakeGlTexture<GlTexture>(this, pool, format, usage, width, height, 1, levels, 1, GL_TEXTURE_2D,
                                             texture);
}

HRESULT GlDevice::CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                      std::uint32_t levels, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DVolumeTexture9** texture, void* sharedHandle) {
  Activate();
  if (texture == nullptr || sharedHandle != nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  const D3D9FormatInfo info = D3D9GetFormatInfo(format);
  // Volumes cannot be block-compressed, hold depth or serve as targets here; these are refused
  // before anything is allocated.
  if (info.compressed || info.depth || (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
    return D3DERR_INVALIDCALL;
  return gl_device::MakeGlTexture<GlVolumeTexture>(this, pool, format, usage, width, height, depth, levels, 1,
                                                   GL_TEXTURE_3D, texture);
}

HRESULT GlDevice::CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage, D3DFORMAT format,
                                    D3DPOOL pool, IDirect3DCubeTexture9** texture, void* sharedHandle) {
  Activate();
  if (texture == nullptr || sharedHandle != nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (usage & D3DUSAGE_DEPTHSTENCIL) return D3DERR_INVALIDCALL;
  // Six square faces of `edge` by `edge`, each one slice deep.
  return gl_device::MakeGlTexture<GlCubeTexture>(this, pool, format, usage, edge, edge, 1, levels, 6,
                                                 GL_TEXTURE_CUBE_MAP, texture);
}

HRESULT GlDevice::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** buffer, void* sharedHandle) {
  Activate();
  if (buffer == nullptr || sharedHandle != nullptr) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // Lengths run from 1 byte to 1 GiB. Dynamic usage cannot go with the managed pool, as in
  // Direct3D.
  if (length == 0 || length > (1u << 30) || pool == D3DPOOL_SCRATCH ||
      ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
    return D3DERR_INVALIDCALL;
  // A failed allocation arrives as null and comes back as E_OUTOFMEMORY; otherwise the object's
  // first reference passes to the caller.
  return d3d9_rules::InitAndHandOut(new (std::nothrow) GlVertexBuffer(this, length, usage, pool), buffer);
}

HRESULT GlDevice::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** buffer, void* sharedHandle) {
  Activate();
  if (buffer == nullptr || sharedHandle != nullptr) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (length == 0 || length > (1u << 30) || pool == D3DPOOL_SCRATCH ||
      ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  return d3d9_rules::InitAndHandOut(new (std::nothrow) GlIndexBuffer(this, length, usage, format, pool), buffer);
}

namespace gl_device {

HRESULT MakeGlSurface(GlDevice* device, GlSurfaceKind kind, const D3DSURFACE_DESC& desc, bool lockable,
                      IDirect3DSurface9** surface) {
  *surface = nullptr;
  return d3d9_rules::InitAndHandOut(new (std::nothrow) GlSurface(device, kind, desc, lockable, false), surface);
}

}  // namespace gl_device

HRESULT GlDevice::CreateRenderTarget(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                     D3DMULTISAMPLE_TYPE multiSample, std::uint32_t multiSampleQuality, bool lockable,
                                     IDirect3DSurface9** surface, void* sharedHandle) {
  Activate();
  if (surface == nullptr || sharedHandle != nullptr) return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC desc =
      d3d9_rules::TargetDesc(format, D3DUSAGE_RENDERTARGET, multiSample, multiSampleQuality, width, height);
  // Asking for a lockable multisampled target is not an error; the surface is simply made without
  // locking.
  return gl_device::MakeGlSurface(this, GlSurfaceKind::RenderTarget, desc,
                                  lockable && multiSample == D3DMULTISAMPLE_NONE, surface);
}

HRESULT GlDevice::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE multiSample, std::uint32_t multiSampleQuality, bool,
                                            IDirect3DSurface9** surface, void* sharedHandle) {
  Activate();
  if (surface == nullptr || sharedHandle != nullptr) return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC desc =
      d3d9_rules::TargetDesc(format, D3DUSAGE_DEPTHSTENCIL, multiSample, multiSampleQuality, width, height);
  // The unnamed lockable argument is ignored: depth surfaces are never lockable.
  return gl_device::MakeGlSurface(this, GlSurfaceKind::DepthStencil, desc, false, surface);
}

HRESULT GlDevice::CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DSurface9** surface, void* sharedHandle) {
  Activate();
  if (surface == nullptr || sharedHandle != nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC desc;
  desc.Format = format;
  desc.Usage = 0;
  desc.Pool = pool;
  desc.Width = width;
  desc.Height = height;
  // Plain surfaces are always lockable, since the program fills and reads them through locks.
  return gl_device::MakeGlSurface(this, GlSurfaceKind::Plain, desc, true, surface);
}

HRESULT GlDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) {
  Activate();
  if (elements == nullptr || decl == nullptr) return D3DERR_INVALIDCALL;
  *decl = nullptr;
  std::vector<D3DVERTEXELEMENT9> list;
  for (std::uint32_t i = 0;; ++i) {
    // The end marker may stand at index D3DMAXDECLLENGTH at the latest: with a limit of 64, that
    // allows 64 elements and the marker. The check stops the loop from reading on through an array
    // without one.
    if (i > D3DMAXDECLLENGTH) return D3DERR_INVALIDCALL;
    // Added before the test for the marker, so the list includes it, as CopyDeclaration expects.
    list.push_back(elements[i]);
    if (elements[i].Stream == 0xFF) break;
    // Must follow the marker test, because the marker's own stream number, 0xFF, and unused type
    // would fail here.
    if (elements[i].Stream >= D3D9_MAX_STREAMS || elements[i].Type >= D3DDECLTYPE_UNUSED) return D3DERR_INVALIDCALL;
  }
  return d3d9_rules::InitAndHandOut(new (std::nothrow) GlDeclaration(this, std::move(list)), decl);
}

namespace gl_device {

// Creates and compiles a vertex or pixel shader; the compiler's log goes to `log`.
template <class Shader, class Interface>
HRESULT MakeGlShader(GlDevice* device, const void* code, std::uint32_t size, std::string* log, Interface** shader) {
  if (code == nullptr || size == 0 || shader == nullptr) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  auto* created = new (std::nothrow) Shader(device);
  if (created == nullptr) return E_OUTOFMEMORY;
  // The log goes to a string outside the shader, so it can still be read after a failed shader is
  // released.
  const HRESULT hr = created->Compile(static_cast<const char*>(code), size, log);
  if (D3DFailed(hr)) {
    created->Release();
    return hr;
  }
  *shader = created;
  return D3D_OK;
}

}  // namespace gl_device

HRESULT GlDevice::CreateVertexShader(const void* code, std::uint32_t size, IDirect3DVertexShader9** shader) {
  Activate();
  // Vertex and pixel shaders share `lastShaderError`, so it should be read before the next shader
  // is created.
  return gl_device::MakeGlShader<GlVertexShader>(this, code, size, &lastShaderError, shader);
}

HRESULT GlDevice::CreatePixelShader(const void* code, std::uint32_t size, IDirect3DPixelShader9** shader) {
  Activate();
  return gl_device::MakeGlShader<GlPixelShader>(this, code, size, &lastShaderError, shader);
}

HRESULT GlDevice::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) {
  Activate();
  if (query == nullptr) return D3DERR_INVALIDCALL;
  *query = nullptr;
  // Other query types get their own error code, so a program can tell an unsupported query from a
  // wrong argument.
  if (type != D3DQUERYTYPE_EVENT && type != D3DQUERYTYPE_OCCLUSION) return D3DERR_NOTAVAILABLE;
  // A query has no Init step that could fail, so it is handed out as soon as it is allocated.
  auto* created = new (std::nothrow) GlQuery(this, type);
  if (created == nullptr) return E_OUTOFMEMORY;
  *query = created;
  return D3D_OK;
}

}  // namespace d3d9_gl
