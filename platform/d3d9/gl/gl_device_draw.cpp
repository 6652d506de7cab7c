// The GL device: states, shaders, constants and drawing.

#include <algorithm>
#include <cstring>

#include "platform/d3d9/d3d9_format.h"
#include "platform/d3d9/device_rules.h"
#include "platform/d3d9/gl/gl_device.h"
#include "platform/d3d9/gl/gl_device_state.h"
#include "platform/d3d9/gl/gl_formats.h"
#include "platform/d3d9/gl/gl_resources.h"

namespace d3d9_gl {

// ===========================================================================
// States

HRESULT GlDevice::SetClipPlane(std::uint32_t index, const float* plane) {
  // Only clip plane 0 exists in this device. Any other index is refused rather than ignored.
  if (index != 0 || plane == nullptr) return D3DERR_INVALIDCALL;
  // Raising fixedSerial makes each vertex program fetch the plane again when it is next used, so
  // an unchanged plane must not raise it.
  if (std::memcmp(s_->clipPlane, plane, sizeof s_->clipPlane) != 0) {
    std::memcpy(s_->clipPlane, plane, sizeof s_->clipPlane);
    ++s_->fixedSerial;
  }
  return D3D_OK;
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) {
  if (state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
  // Games often set the same value again. Leaving early keeps the group unmarked and spares the
  // next draw the work.
  if (s_->rs[state] == value) return D3D_OK;
  s_->rs[state] = value;
  // Groups add up here until ApplyStates takes them all and clears the mask.
  s_->dirty |= gl_device::GroupOf(state);
  return D3D_OK;
}

// Answers from the recorded values, so a state reads back correctly even before a draw has sent it
// to GL.
HRESULT GlDevice::GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) {
  if (state >= D3DRS_COUNT || value == nullptr) return D3DERR_INVALIDCALL;
  *value = s_->rs[state];
  return D3D_OK;
}

HRESULT GlDevice::SetTexture(std::uint32_t stage, IDirect3DBaseTexture9* texture) {
  Activate();
  if (stage >= D3D9_MAX_SAMPLERS) return D3DERR_INVALIDCALL;
  // The same texture again, or null on an empty stage, needs neither a new reference nor a GL
  // call.
  if (s_->textures[stage] == texture) return D3D_OK;
  // The check comes before SetRef, so a refused texture leaves the stage and its GL binding in
  // step.
  const GlTexCore* core = gl_device::CoreOf(texture);
  if (texture != nullptr && core == nullptr) return D3DERR_INVALIDCALL;
  d3d9_rules::SetRef(s_->textures[stage], texture);
  // Name 0 unbinds whatever the unit held.
  glBindTextureUnit(stage, core != nullptr ? core->name : 0);
  return D3D_OK;
}

// Each stage has its own GL sampler object, and the value is written to it at once. Nothing is
// left for ApplyStates, so no dirty group is marked.
HRESULT GlDevice::SetSamplerState(std::uint32_t stage, D3DSAMPLERSTATETYPE type, std::uint32_t value) {
  Activate();
  if (stage >= D3D9_MAX_SAMPLERS || type >= D3DSAMP_COUNT) return D3DERR_INVALIDCALL;
  std::uint32_t* samp = s_->samp[stage];
  if (samp[type] == value) return D3D_OK;
  // Stored before the switch, because the filter case reads its three values back from this array
  // and must find the new one there.
  samp[type] = value;
  const GLuint sampler = s_->samplers[stage];
  // Wrap and unknown modes both end up as GL_REPEAT.
  auto address = [](std::uint32_t mode) -> GLint {
    switch (mode) {
      case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
      case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
      case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
      case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
      default: return GL_REPEAT;
    }
  };
  switch (type) {
    case D3DSAMP_ADDRESSU: glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, address(value)); break;
    case D3DSAMP_ADDRESSV: glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, address(value)); break;
    case D3DSAMP_ADDRESSW: glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, address(value)); break;
    case D3DSAMP_BORDERCOLOR: {
      // The colour is packed as ARGB with alpha in the top byte, while GL wants red first.
      // 0x80FF0000 becomes {1, 0, 0, 0.502}.
      const float rgba[4] = {((value >> 16) & 0xFF) / 255.0f, ((value >> 8) & 0xFF) / 255.0f, (value & 0xFF) / 255.0f,
                             ((value >> 24) & 0xFF) / 255.0f};
      glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, rgba);
      break;
    }
    case D3DSAMP_MAGFILTER:
      // GL has just two magnification filters, so everything except point, anisotropic included,
      // becomes linear.
      glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, value == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
      break;
    case D3DSAMP_MINFILTER:
    case D3DSAMP_MIPFILTER:
    case D3DSAMP_MAXANISOTROPY: {
      // GL folds the minification and mip filters into one setting, and anisotropy depends on the
      // minification filter too. A change to one of the three therefore works them all out again.
      // Linear with a point mip filter gives GL_LINEAR_MIPMAP_NEAREST.
      const std::uint32_t minFilter = samp[D3DSAMP_MINFILTER];
      const std::uint32_t mipFilter = samp[D3DSAMP_MIPFILTER];
      const bool linear = minFilter == D3DTEXF_LINEAR || minFilter == D3DTEXF_ANISOTROPIC;
      // This plain filter stays when the mip filter is none, and GL then samples the base level
      // only.
      GLint filter = linear ? GL_LINEAR : GL_NEAREST;
      if (mipFilter == D3DTEXF_POINT) filter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
      else if (mipFilter == D3DTEXF_LINEAR || mipFilter == D3DTEXF_ANISOTROPIC)
        filter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
      glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter);
      const std::uint32_t anisotropy = samp[D3DSAMP_MAXANISOTROPY];
      // The request is held to 1 to 16 and then to the driver's limit: 16 asked with a limit of 8
      // gives 8, and 0 gives 1. Without the anisotropic filter the amount goes back to 1, which
      // switches the effect off.
      const float amount =
          minFilter == D3DTEXF_ANISOTROPIC
              ? std::min(static_cast<float>(std::clamp<std::uint32_t>(anisotropy, 1, 16)), s_->maxAnisotropy)
              : 1.0f;
      glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, amount);
      break;
    }
    // The caller passes the bits of a float in the integer, so they are reinterpreted and not
    // converted.
    case D3DSAMP_MIPMAPLODBIAS: glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, D3DBitsFloat(value)); break;
    // Direct3D names the most detailed level allowed, which is GL's lowest LOD. A value of 2 keeps
    // levels 0 and 1 from being used. Unlike the bias, this is a true integer.
    case D3DSAMP_MAXMIPLEVEL: glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(value)); break;
    // Other types have no effect in GL but stay recorded, so GetSamplerState returns them.
    default: break;
  }
  return D3D_OK;
}

HRESULT GlDevice::GetSamplerState(std::uint32_t stage, D3DSAMPLERSTATETYPE type, std::uint32_t* value) {
  if (stage >= D3D9_MAX_SAMPLERS || type >= D3DSAMP_COUNT || value == nullptr) return D3DERR_INVALIDCALL;
  *value = s_->samp[stage][type];
  return D3D_OK;
}

HRESULT GlDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) {
  auto* rec = static_cast<GlDeclaration*>(decl);
  // No dirty flag is needed, because PrepareDraw compares the declaration's vertex array with the
  // bound one.
  if (s_->decl == rec) return D3D_OK;
  d3d9_rules::SetRef(s_->decl, rec);
  return D3D_OK;
}

HRESULT GlDevice::SetStreamSource(std::uint32_t stream, IDirect3DVertexBuffer9* buffer, std::uint32_t offset,
                                  std::uint32_t stride) {
  if (stream >= D3D9_MAX_STREAMS) return D3DERR_INVALIDCALL;
  auto* rec = static_cast<GlVertexBuffer*>(buffer);
  // Buffer, offset and stride form one GL binding, so a change to just one of them has to send it
  // again.
  if (s_->streams[stream] == rec && s_->offsets[stream] == offset && s_->strides[stream] == stride) return D3D_OK;
  d3d9_rules::SetRef(s_->streams[stream], rec);
  s_->offsets[stream] = offset;
  s_->strides[stream] = stride;
  // One bit per stream: stream 2 sets 0x4. PrepareDraw clears the bit once the binding is made.
  s_->streamsDirty |= 1u << stream;
  return D3D_OK;
}

HRESULT GlDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
  auto* rec = static_cast<GlIndexBuffer*>(buffer);
  if (s_->indices == rec) return D3D_OK;
  d3d9_rules::SetRef(s_->indices, rec);
  // The buffer is attached in DrawIndexedPrimitive, since it belongs to the vertex array bound at
  // that time.
  s_->indicesDirty = true;
  return D3D_OK;
}

// Only the reference changes here, and SyncPrograms stages the program later. Null is accepted,
// and draws are refused until a shader is set again. Constants belong to the device and not to the
// shader, so they survive the change.
HRESULT GlDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
  d3d9_rules::SetRef(s_->vs, static_cast<GlVertexShader*>(shader));
  return D3D_OK;
}

HRESULT GlDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
  d3d9_rules::SetRef(s_->ps, static_cast<GlPixelShader*>(shader));
  return D3D_OK;
}

namespace gl_device {

// Writes constants into a register file and marks the registers changed
// with a new serial, so that programs send them again.
HRESULT StoreConstants(GlDevice::State& s, float* file, std::uint64_t* serials, std::uint64_t& latest,
                       std::uint32_t registers, std::uint32_t start, const float* data, std::uint32_t count) {
  // Guards the copy and the serial loop below, which both index by start and count without further
  // checks.
  if (!d3d9_rules::ConstantRangeValid(data, start, count, registers)) return D3DERR_INVALIDCALL;
  // An empty write must not use up a serial, or programs would search for changes that do not
  // exist.
  if (count == 0) return D3D_OK;
  // A register is four floats, so start 10 with count 2 fills floats 40 to 47.
  std::memcpy(file + start * 4, data, sizeof(float) * 4 * count);
  // The counter only grows, and all registers of one call share its new value. The data is not
  // compared with the old, so writing equal values also counts as a change.
  const std::uint64_t serial = ++s.serialCounter;
  for (std::uint32_t i = 0; i < count; ++i) serials[start + i] = serial;
  // Keeps the newest serial of the whole file, which lets SyncConstants skip its scan with one
  // comparison.
  latest = serial;
  return D3D_OK;
}

}  // namespace gl_device

// Vertex and pixel constants have separate files and latest serials but draw on the same counter.
HRESULT GlDevice::SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) {
  return gl_device::StoreConstants(*s_, s_->vsc, s_->vsSerial, s_->vsLatest, D3D9_VS_CONSTANT_COUNT, start, data,
                                   count);
}

HRESULT GlDevice::SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) {
  return gl_device::StoreConstants(*s_, s_->psc, s_->psSerial, s_->psLatest, D3D9_PS_CONSTANT_COUNT, start, data,
                                   count);
}

// ===========================================================================
// Drawing

void GlDevice::ApplyStates() {
  // Each group marked dirty is translated from the recorded values. Most single settings are also
  // compared with the GL shadow, so whatever changes these GL states elsewhere must keep the
  // shadow true.
  State& s = *s_;
  const std::uint32_t* rs = s.rs;
  const std::uint32_t dirty = s.dirty;
  s.dirty = 0;
  State::GlShadow& g = s.gl;
  if (dirty & gl_device::kBlend) {
    const bool on = rs[D3DRS_ALPHABLENDENABLE] != 0;
    gl_device::SetCapability(GL_BLEND, g.blend, on);
    // While blending is off the factors have no effect, so they are not sent. The shadow still
    // holds what GL has, and the comparisons stay right when blending returns.
    if (on) {
      const bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
      // The order is source colour, destination colour, source alpha, destination alpha. Unless
      // separate alpha is on, the alpha pair repeats the colour pair.
      const GLenum func[4] = {gl_device::BlendFactor(rs[D3DRS_SRCBLEND]), gl_device::BlendFactor(rs[D3DRS_DESTBLEND]),
                              gl_device::BlendFactor(separate ? rs[D3DRS_SRCBLENDALPHA] : rs[D3DRS_SRCBLEND]),
                              gl_device::BlendFactor(separate ? rs[D3DRS_DESTBLENDALPHA] : rs[D3DRS_DESTBLEND])};
      if (std::memcmp(func, g.blendFunc, sizeof func) != 0) {
        std::memcpy(g.blendFunc, func, sizeof func);
        glBlendFuncSeparate(func[0], func[1], func[2], func[3]);
      }
      const GLenum equation[2] = {gl_device::BlendOp(rs[D3DRS_BLENDOP]),
                                  gl_device::BlendOp(separate ? rs[D3DRS_BLENDOPALPHA] : rs[D3DRS_BLENDOP])};
      if (equation[0] != g.blendEquation[0] || equation[1] != g.blendEquation[1]) {
        g.blendEquation[0] = equation[0];
        g.blendEquation[1] = equation[1];
        glBlendEquationSeparate(equation[0], equation[1]);
      }
      const std::uint32_t f = rs[D3DRS_BLENDFACTOR];
      if (g.blendColor != f) {
        g.blendColor = f;
        glBlendColor(((f >> 16) & 0xFF) / 255.0f, ((f >> 8) & 0xFF) / 255.0f, (f & 0xFF) / 255.0f,
                     ((f >> 24) & 0xFF) / 255.0f);
      }
    }
  }
  if (dirty & gl_device::kDepth) {
    gl_device::SetCapability(GL_DEPTH_TEST, g.depthTest, rs[D3DRS_ZENABLE] != 0);
    const int mask = rs[D3DRS_ZWRITEENABLE] ? 1 : 0;
    if (g.depthMask != mask) {
      g.depthMask = mask;
      glDepthMask(mask ? GL_TRUE : GL_FALSE);
    }
    const GLenum func = gl_device::Compare(rs[D3DRS_ZFUNC]);
    if (g.depthFunc != func) {
      g.depthFunc = func;
      glDepthFunc(func);
    }
  }
  if (dirty & gl_device::kStencil) {
    gl_device::SetCapability(GL_STENCIL_TEST, g.stencilTest, rs[D3DRS_STENCILENABLE] != 0);
    if (rs[D3DRS_STENCILENABLE]) {
      // The reference is cut to eight bits, so 0x1FF is used as 0xFF.
      const GLint ref = static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF);
      // With two-sided mode off, back faces must get the front settings, because GL always keeps a
      // state for each side. The reference and both masks are shared by the two sides in either
      // mode.
      const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
      // GL front faces are Direct3D's clockwise faces.
      glStencilFuncSeparate(GL_FRONT, gl_device::Compare(rs[D3DRS_STENCILFUNC]), ref, rs[D3DRS_STENCILMASK]);
      glStencilOpSeparate(GL_FRONT, gl_device::StencilOp(rs[D3DRS_STENCILFAIL]),
                          gl_device::StencilOp(rs[D3DRS_STENCILZFAIL]), gl_device::StencilOp(rs[D3DRS_STENCILPASS]));
      glStencilFuncSeparate(GL_BACK, gl_device::Compare(rs[twoSided ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]), ref,
                            rs[D3DRS_STENCILMASK]);
      glStencilOpSeparate(GL_BACK, gl_device::StencilOp(rs[twoSided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                          gl_device::StencilOp(rs[twoSided ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                          gl_device::StencilOp(rs[twoSided ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
      glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    }
  }
  if (dirty & gl_device::kRaster) {
    const std::uint32_t cull = rs[D3DRS_CULLMODE];
    gl_device::SetCapability(GL_CULL_FACE, g.cull, cull == D3DCULL_CW || cull == D3DCULL_CCW);
    // Clockwise faces are GL's front faces here, so culling them means GL_FRONT. With no culling
    // the face is left alone and only the capability is off.
    const GLenum face = cull == D3DCULL_CW ? GL_FRONT : GL_BACK;
    if ((cull == D3DCULL_CW || cull == D3DCULL_CCW) && g.cullFace != face) {
      g.cullFace = face;
      glCullFace(face);
    }
    const std::uint32_t fill = rs[D3DRS_FILLMODE];
    const GLenum mode = fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL;
    if (g.polygonMode != mode) {
      g.polygonMode = mode;
      glPolygonMode(GL_FRONT_AND_BACK, mode);
    }
  }
  if (dirty & gl_device::kBias) {
    const float bias = D3DBitsFloat(rs[D3DRS_DEPTHBIAS]);
    const float slope = D3DBitsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
    // GL has one offset switch for each polygon mode, so all three change together and the bias
    // also holds for wireframe and points. With 24 depth bits a bias of 0.0001 becomes about 1678
    // steps.
    if (bias != 0.0f || slope != 0.0f) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glEnable(GL_POLYGON_OFFSET_LINE);
      glEnable(GL_POLYGON_OFFSET_POINT);
      // Direct3D's bias is in depth units; GL counts steps of the depth format.
      glPolygonOffset(slope, bias * static_cast<float>(1u << s.depthBits));
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
      glDisable(GL_POLYGON_OFFSET_LINE);
      glDisable(GL_POLYGON_OFFSET_POINT);
    }
  }
  if (dirty & gl_device::kColorMask) {
    // Position i in this list is the mask of draw buffer i.
    const D3DRENDERSTATETYPE masks[4] = {D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1, D3DRS_COLORWRITEENABLE2,
                                         D3DRS_COLORWRITEENABLE3};
    for (std::uint32_t i = 0; i < 4; ++i) {
      const std::uint32_t m = rs[masks[i]];
      glColorMaski(i, (m & D3DCOLORWRITEENABLE_RED) != 0, (m & D3DCOLORWRITEENABLE_GREEN) != 0,
                   (m & D3DCOLORWRITEENABLE_BLUE) != 0, (m & D3DCOLORWRITEENABLE_ALPHA) != 0);
    }
  }
  if (dirty & gl_device::kScissor) {
    // The rectangle is sent only while the test is on. GL takes a size instead of right and
    // bottom, so left 10 and right 50 give width 40, and a reversed rectangle becomes empty
    // because GL rejects negative sizes. The top is used as GL's y without a flip, like the
    // viewport's Y.
    gl_device::SetCapability(GL_SCISSOR_TEST, g.scissorTest, rs[D3DRS_SCISSORTESTENABLE] != 0);
    if (rs[D3DRS_SCISSORTESTENABLE])
      glScissor(s.scissor.left, s.scissor.top, std::max(0, s.scissor.right - s.scissor.left),
                std::max(0, s.scissor.bottom - s.scissor.top));
  }
  if (dirty & gl_device::kViewport) {
    const D3DVIEWPORT9& v = s.viewport;
    glViewport(static_cast<GLint>(v.X), static_cast<GLint>(v.Y), static_cast<GLsizei>(v.Width),
               static_cast<GLsizei>(v.Height));
    glDepthRangef(v.MinZ, v.MaxZ);
    // Direct3D 9 puts pixel centres on integer coordinates: move the
    // picture half a pixel right and down. Downwards it moves 1/256 pixel
    // less (one step of the rasteriser's grid): GL's edge rule counts the
    // flipped rows from the other side, and an edge through a pixel centre
    // must take the top row as Direct3D's top-left rule does.
    const float px = v.Width > 0 ? 1.0f / static_cast<float>(v.Width) : 0.0f;
    // Clip space is 2 units wide, so half a pixel is 1 / size. At 800 by 600 the offsets are
    // 0.00125 and about -0.001654. An empty viewport gets 0 instead of a division by zero.
    const float py = v.Height > 0 ? -(1.0f - 1.0f / 128.0f) / static_cast<float>(v.Height) : 0.0f;
    if (px != s.pixelOffset[0] || py != s.pixelOffset[1]) {
      s.pixelOffset[0] = px;
      s.pixelOffset[1] = py;
      ++s.fixedSerial;
    }
  }
  if (dirty & gl_device::kClip) {
    // The shader's distance is zero (never clipped) while the plane is off:
    // some drivers clip by a written distance whatever the enable says.
    if (rs[D3DRS_CLIPPLANEENABLE] & D3DCLIPPLANE0) glEnable(GL_CLIP_DISTANCE0);
    else glDisable(GL_CLIP_DISTANCE0);
    // SyncPrograms chooses between the real plane and a zero one by the enable bit, so switching
    // it has to reach the programs as well.
    ++s.fixedSerial;
  }
  if (dirty & gl_device::kAlpha) {
    // The alpha test is done with a uniform of the pixel program. The reference stays on the 0 to
    // 255 scale: 0x80 with the test on and function value 7 gives {128, 1, 7, 0}.
    const float test[4] = {static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF), rs[D3DRS_ALPHATESTENABLE] ? 1.0f : 0.0f,
                           static_cast<float>(rs[D3DRS_ALPHAFUNC]), 0.0f};
    if (std::memcmp(test, s.alphaTest, sizeof test) != 0) {
      std::memcpy(s.alphaTest, test, sizeof test);
      ++s.fixedSerial;
    }
  }
}

namespace gl_device {

// Sends the registers changed since the program last saw them.
void SyncConstants(GlProgram& program, const float* file, const std::uint64_t* serials, std::uint64_t latest) {
  // Each program remembers the serial it was last brought up to, since uniform values are kept per
  // program and another program may have been in use meanwhile.
  if (program.constantsSynced >= latest) return;
  const std::uint64_t since = program.constantsSynced;
  // Noted even if nothing is sent below, so a program without constants leaves at the first test
  // next time.
  program.constantsSynced = latest;
  if (program.constantsLocation < 0) return;
  GLint first = -1, last = -1;
  // Only registers the program declares are looked at. Changes above constantsCount do not concern
  // it.
  for (GLint i = 0; i < program.constantsCount; ++i) {
    if (serials[i] > since) {
      if (first < 0) first = i;
      last = i;
    }
  }
  if (first < 0) return;
  // Sends one span from the first to the last changed register, with the unchanged ones between.
  // If 3 and 7 changed, five registers go out, starting at float 12. This relies on array elements
  // having consecutive locations.
  glProgramUniform4fv(program.program, program.constantsLocation + first, last - first + 1, file + first * 4);
}

}  // namespace gl_device

void GlDevice::SyncPrograms() {
  State& s = *s_;
  GlProgram* vs = s.vs;
  GlProgram* ps = s.ps;
  // Restaging is skipped while the pipeline already holds this program.
  if (vs->program != s.stagedVs) {
    glUseProgramStages(s.pipeline, GL_VERTEX_SHADER_BIT, vs->program);
    s.stagedVs = vs->program;
  }
  if (ps->program != s.stagedPs) {
    glUseProgramStages(s.pipeline, GL_FRAGMENT_SHADER_BIT, ps->program);
    s.stagedPs = ps->program;
  }
  gl_device::SyncConstants(*vs, s.vsc, s.vsSerial, s.vsLatest);
  gl_device::SyncConstants(*ps, s.psc, s.psSerial, s.psLatest);
  // Clip plane, pixel offset and alpha test share one serial, so a change to one resends them all.
  // Each program keeps its own copy of the serial, as with the constants.
  if (vs->fixedSynced != s.fixedSerial) {
    vs->fixedSynced = s.fixedSerial;
    // Sent in place of the plane while it is off. The caller's plane stays in State for when it is
    // enabled again.
    static const float kNoPlane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (vs->clipPlaneLocation >= 0)
      glProgramUniform4fv(vs->program, vs->clipPlaneLocation, 1,
                          (s.rs[D3DRS_CLIPPLANEENABLE] & D3DCLIPPLANE0) ? s.clipPlane : kNoPlane);
    if (vs->pixelOffsetLocation >= 0) glProgramUniform4fv(vs->program, vs->pixelOffsetLocation, 1, s.pixelOffset);
  }
  if (ps->fixedSynced != s.fixedSerial) {
    ps->fixedSynced = s.fixedSerial;
    if (ps->alphaTestLocation >= 0) glProgramUniform4fv(ps->program, ps->alphaTestLocation, 1, s.alphaTest);
  }
}

// Only drawing to the back buffer is dropped. Work for other render targets goes on, as later
// passes may read it.
bool GlDevice::WindowWorkDiscarded() const { return IsWindowPixelWorkDiscarded() && s_->targets[0] == s_->backBuffer; }

bool GlDevice::PrepareDraw() {
  State& s = *s_;
  // Tested first, because the steps below read all three without asking again.
  if (s.decl == nullptr || s.vs == nullptr || s.ps == nullptr) return false;
  if (s.targetsDirty) ApplyTargets();
  if (s.dirty != 0) ApplyStates();
  // Must follow ApplyStates, which fills in the pixel offset and alpha test values sent here.
  SyncPrograms();
  if (s.boundVao != s.decl->vao) {
    glBindVertexArray(s.decl->vao);
    s.boundVao = s.decl->vao;
    // Buffer bindings are stored in the vertex array, and the new one may still hold those of an
    // earlier draw. All streams and the index buffer are therefore marked for binding again.
    s.streamsDirty = 0xF;
    s.indicesDirty = true;
  }
  // Changed streams that this declaration does not read stay marked for later. With a stream mask
  // of 0b0011 and dirty bits 0b0101, stream 0 is bound now and stream 2 waits.
  const std::uint32_t used = s.decl->streamMask & s.streamsDirty;
  if (used != 0) {
    for (std::uint32_t i = 0; i < D3D9_MAX_STREAMS; ++i) {
      if (!(used & (1u << i))) continue;
      GlVertexBuffer* buffer = s.streams[i];
      glVertexArrayVertexBuffer(s.decl->vao, i, buffer != nullptr ? buffer->name : 0, s.offsets[i],
                                static_cast<GLsizei>(s.strides[i]));
    }
    s.streamsDirty &= ~used;
  }
  return true;
}

namespace gl_device {

// The vertices [first, first + count) lie inside every stream the
// declaration reads, up to the last byte of each element (a draw past the
// end of a buffer is refused).
bool StreamsHold(const GlDeclaration& decl, GlVertexBuffer* const* streams, const std::uint32_t* offsets,
                 const std::uint32_t* strides, std::uint64_t first, std::uint64_t count) {
  // Also keeps first + count - 1 below from wrapping around when both are 0.
  if (count == 0) return true;
  for (const D3DVERTEXELEMENT9& e : decl.elements) {
    // Stream 0xFF marks the end of a declaration.
    if (e.Stream == 0xFF) break;
    const GlVertexBuffer* buffer = streams[e.Stream];
    if (buffer == nullptr) return false;
    // The last vertex needs only the bytes its elements use, not a whole stride. Three vertices
    // with stride 20 and an 8-byte element at offset 12 end at 2 * 20 + 12 + 8 = 60. The sum is
    // done in 64 bits so that large arguments cannot wrap.
    const std::uint64_t end =
        (first + count - 1) * strides[e.Stream] + offsets[e.Stream] + e.Offset + d3d9_rules::ElementBytes(e.Type);
    if (end > buffer->length) return false;
  }
  return true;
}

}  // namespace gl_device

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t startVertex, std::uint32_t primitiveCount) {
  Activate();
  // The order matters: StreamsHold reads the declaration, and PrepareDraw comes last so that a
  // draw refused for its range leaves the pending changes pending.
  if (s_->decl == nullptr ||
      !gl_device::StreamsHold(*s_->decl, s_->streams, s_->offsets, s_->strides, startVertex,
                              d3d9_rules::VertexCount(type, primitiveCount)) ||
      !PrepareDraw())
    return D3DERR_INVALIDCALL;
  // Tested after PrepareDraw, so the recorded state still reaches GL when the pixels are dropped.
  if (WindowWorkDiscarded()) return D3D_OK;
  glDrawArrays(gl_device::PrimitiveMode(type), static_cast<GLint>(startVertex),
               static_cast<GLsizei>(d3d9_rules::VertexCount(type, primitiveCount)));
  return D3D_OK;
}

HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t baseVertex, std::uint32_t, std::uint32_t,
                                       std::uint32_t startIndex, std::uint32_t primitiveCount) {
  Activate();
  if (s_->indices == nullptr) return D3DERR_INVALIDCALL;
  const std::uint64_t indexBytes = s_->indices->format == D3DFMT_INDEX32 ? 4 : 2;
  // For 2 listed triangles from index 6 with 16-bit indices, (6 + 6) * 2 = 24 bytes must exist.
  // Widening startIndex first keeps the sum from wrapping.
  if ((static_cast<std::uint64_t>(startIndex) + d3d9_rules::VertexCount(type, primitiveCount)) * indexBytes >
          s_->indices->length ||
      !PrepareDraw())
    return D3DERR_INVALIDCALL;
  // Has to come after PrepareDraw, which raises this flag when it switches vertex arrays and has
  // made sure that the declaration is set.
  if (s_->indicesDirty) {
    glVertexArrayElementBuffer(s_->decl->vao, s_->indices->name);
    s_->indicesDirty = false;
  }
  if (WindowWorkDiscarded()) return D3D_OK;
  const bool wide = s_->indices->format == D3DFMT_INDEX32;
  // GL wants a byte offset into the attached index buffer, passed as a pointer. Index 6 is byte 24
  // with 32-bit indices and byte 12 with 16-bit ones.
  const std::uintptr_t offset = static_cast<std::uintptr_t>(startIndex) * (wide ? 4u : 2u);
  // GL adds baseVertex to each index after reading it, so it may be negative as long as the sums
  // are not.
  glDrawElementsBaseVertex(
      gl_device::PrimitiveMode(type), static_cast<GLsizei>(d3d9_rules::VertexCount(type, primitiveCount)),
      wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset), baseVertex);
  return D3D_OK;
}

}  // namespace d3d9_gl
