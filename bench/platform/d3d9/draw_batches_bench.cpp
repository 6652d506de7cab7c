// 10,000 small indexed batches with state changes between them, through
// the device layer (ours) and through the same OpenGL calls made directly
// (base). Both end with the frame finished on the GPU, waited for by polling
// a fence.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/platform/d3d9/gl_bench_device.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/gl/gl_api.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "platform/d3d9/gl/gl_resources.h"

namespace draw_batches_bench {

// Both benchmarks build the same Scene, wrap a frame of batches in a lambda, run it five times
// untimed and then once per timed iteration. The batch number alone picks the quad, constants,
// texture, blending, culling and depth test, so the two loops are comparable only while they
// derive these in the same way. BM_Layer speaks Direct3D 9 to the device, while BM_Raw takes a
// device just for its OpenGL context and draws into a framebuffer of its own. A change to the
// batches, shaders or state on one side has to be made on the other too.
constexpr int kBatches = 10000;
// An 8 by 8 grid that the batches go round, so a quad is drawn 156 or 157 times a frame.
constexpr int kQuads = 64;
constexpr std::uint32_t kSize = 256;

// `c`, and `oC0` in kPs, are not declared in these texts: they come from the prelude put in front,
// which BM_Raw adds by hand. Each dot product applies one row of the world matrix.
const char* const kVs =
    "layout(location = 0) in vec4 inPosition;\n"
    "layout(location = 6) in vec2 inUv;\n"
    "layout(location = 1) out vec2 vUv;\n"
    "void main() {\n"
    "  gl_Position = vec4(dot(inPosition, c[0]), dot(inPosition, c[1]), dot(inPosition, c[2]), 1.0);\n"
    "  vUv = inUv;\n"
    "}\n";
const char* const kPs =
    "layout(location = 1) in vec2 vUv;\n"
    "uniform sampler2D s0;\n"
    "void main() { oC0 = texture(s0, vUv) * c[0]; }\n";

using gl_bench_device::Vertex;

// Geometry and per-batch values shared by both runs.
struct Scene {
  std::vector<Vertex> vertices;
  // Two triangles, both clockwise with y pointing up, the winding that D3DCULL_CCW keeps. All
  // batches share these six indices and reach their own quad through the base vertex.
  std::vector<std::uint16_t> indices{0, 1, 2, 1, 3, 2};
  std::vector<float> worlds;   // kQuads x 3 registers
  std::vector<float> colours;  // 8 x 1 register
  std::vector<std::uint32_t> texels[2];

  Scene() {
    for (int q = 0; q < kQuads; ++q) {
      // Cells are 0.25 wide in clip space, so eight fill the range from -1 to 1. For q = 10 the
      // cell is column 2, row 1: x = -0.5, y = -0.75.
      const float x = -1.0f + (q % 8) * 0.25f, y = -1.0f + (q / 8) * 0.25f;
      // All quads lie at depth 0.5, so a later draw over the same pixels still passes the
      // LESSEQUAL test and is not rejected.
      vertices.push_back({x, y + 0.06f, 0.5f, 1, 0, 0});
      vertices.push_back({x + 0.06f, y + 0.06f, 0.5f, 1, 1, 0});
      vertices.push_back({x, y, 0.5f, 1, 0, 1});
      vertices.push_back({x + 0.06f, y, 0.5f, 1, 1, 1});
      // Three rows of a matrix, the fourth value of the first two being a shift, since the
      // vertices have w = 1. For q = 7 the quad moves by 0.02 in x and 0.01 in y.
      const float world[12] = {1, 0, 0, 0.01f * (q % 5), 0, 1, 0, 0.01f * (q % 3), 0, 0, 1, 0};
      worlds.insert(worlds.end(), world, world + 12);
    }
    for (int c = 0; c < 8; ++c) {
      const float colour[4] = {0.5f + 0.05f * c, 1.0f, 0.25f, 0.75f};
      colours.insert(colours.end(), colour, colour + 4);
    }
    // Texels are ARGB words. Texture 0 is opaque and texture 1 has alpha 0x80; the frames blend
    // just the batches with texture 1, where the colour's alpha of 0.75 brings the source alpha to
    // about 0.38.
    texels[0].assign(16 * 16, 0xFF808080u);
    texels[1].assign(16 * 16, 0x80FF4020u);
  }
};

IDirect3DDevice9* MakeDevice(IDirect3D9** d3d) { return gl_bench_device::MakeDevice(d3d, kSize); }

void BM_Layer(benchmark::State& state) {
  Scene scene;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = MakeDevice(&d3d);
  if (device == nullptr) {
    state.SkipWithError("no OpenGL device");
    return;
  }
  IDirect3DVertexShader9* vs = nullptr;
  IDirect3DPixelShader9* ps = nullptr;
  device->CreateVertexShader(kVs, static_cast<std::uint32_t>(std::strlen(kVs)), &vs);
  device->CreatePixelShader(kPs, static_cast<std::uint32_t>(std::strlen(kPs)), &ps);
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                        D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  device->CreateVertexDeclaration(elements, &decl);
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  const std::uint32_t vbBytes = static_cast<std::uint32_t>(scene.vertices.size() * sizeof(Vertex));
  device->CreateVertexBuffer(vbBytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr);
  device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr);
  void* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, scene.vertices.data(), vbBytes);
  vb->Unlock();
  ib->Lock(0, 0, &data, 0);
  std::memcpy(data, scene.indices.data(), 12);
  ib->Unlock();
  IDirect3DTexture9* textures[2] = {};
  for (int t = 0; t < 2; ++t) {
    device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[t], nullptr);
    D3DLOCKED_RECT locked;
    textures[t]->LockRect(0, &locked, nullptr, 0);
    std::memcpy(locked.pBits, scene.texels[t].data(), 16 * 16 * 4);
    textures[t]->UnlockRect(0);
  }
  IDirect3DQuery9* query = nullptr;
  device->CreateQuery(D3DQUERYTYPE_EVENT, &query);
  // The blend factors are set once and only the blend switch changes per batch. Depth testing
  // stays at Direct3D's default, which is on for a device with an automatic depth buffer; BM_Raw
  // has to enable it itself.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

  auto frame = [&] {
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->SetVertexDeclaration(decl);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    device->SetIndices(ib);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    for (int i = 0; i < kBatches; ++i) {
      // Batch 130, for example, takes quad 130 % 64 = 2: world registers from float 24, base
      // vertex 8, colour 2, texture 0, no blending, culling on and LESSEQUAL.
      const int q = i % kQuads;
      device->SetVertexShaderConstantF(0, &scene.worlds[q * 12], 3);
      device->SetPixelShaderConstantF(0, &scene.colours[(i % 8) * 4], 1);
      device->SetTexture(0, textures[i & 1]);
      // The states are sent for every batch even when they repeat, as the cull mode does in one
      // batch out of three, so the handling of repeats is part of the layer's measured time.
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, i & 1);
      device->SetRenderState(D3DRS_CULLMODE, (i % 3) == 0 ? D3DCULL_NONE : D3DCULL_CCW);
      device->SetRenderState(D3DRS_ZFUNC, (i % 4) == 0 ? D3DCMP_ALWAYS : D3DCMP_LESSEQUAL);
      device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, q * 4, 0, 4, 0, 2);
    }
    device->EndScene();
    query->Issue(D3DISSUE_END);
    // S_FALSE means the GPU has not reached the query yet. The flush flag pushes queued commands
    // out, without which the loop could wait for work that was never submitted.
    while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {}
  };
  // Warm-up frames: the driver compiles its pipeline variants and grows its
  // buffers outside the timing.
  for (int warm = 0; warm < 5; ++warm) frame();
  for (auto _ : state) frame();
  state.SetItemsProcessed(state.iterations() * kBatches);
  // The last batch, 9999, is odd and leaves textures[1] on stage 0, so it is unbound before its
  // reference is given up. The device and then the Direct3D object go last, after everything made
  // from them.
  device->SetTexture(0, nullptr);
  query->Release();
  textures[0]->Release();
  textures[1]->Release();
  ib->Release();
  vb->Release();
  decl->Release();
  vs->Release();
  ps->Release();
  device->Release();
  d3d->Release();
}

// The same work in plain OpenGL: the same shader texts,
// same buffers, per-batch uniform uploads, texture binds, state changes.
GLuint BaseProgram(GLenum stage, const std::string& text) {
  // Compiles and links in one call and yields a separable program, the kind glUseProgramStages
  // needs.
  const char* source = text.c_str();
  return glCreateShaderProgramv(stage, 1, &source);
}

void BM_Raw(benchmark::State& state) {
  Scene scene;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = MakeDevice(&d3d);  // only for its context
  if (device == nullptr) {
    state.SkipWithError("no OpenGL device");
    return;
  }
  // Exactly the shader texts the layer compiles.
  const std::string vsText =
      std::string(d3d9_gl::gl_resources::kVertexPrelude) + kVs + d3d9_gl::gl_resources::kVertexEpilogue;
  const std::string psText =
      std::string(d3d9_gl::gl_resources::kPixelPrelude) + kPs + d3d9_gl::gl_resources::kPixelEpilogue;
  const GLuint vs = BaseProgram(GL_VERTEX_SHADER, vsText);
  const GLuint ps = BaseProgram(GL_FRAGMENT_SHADER, psText);
  const GLint vsConstants = glGetUniformLocation(vs, "c");
  const GLint psConstants = glGetUniformLocation(ps, "c");
  // Half a pixel in clip space: 256 pixels span 2 units, so one pixel is 2/256 and half of it
  // 1/256. Direct3D 9 puts pixel centres at whole coordinates, OpenGL at halves.
  const float offset[4] = {1.0f / kSize, -1.0f / kSize, 0, 0};
  glProgramUniform4fv(vs, glGetUniformLocation(vs, "kst_pixelOffset"), 1, offset);
  GLuint pipeline = 0;
  glCreateProgramPipelines(1, &pipeline);
  glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vs);
  glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, ps);
  glBindProgramPipeline(pipeline);
  GLuint buffers[2];
  glCreateBuffers(2, buffers);
  glNamedBufferData(buffers[0], static_cast<GLsizeiptr>(scene.vertices.size() * sizeof(Vertex)), scene.vertices.data(),
                    GL_STATIC_DRAW);
  glNamedBufferData(buffers[1], 12, scene.indices.data(), GL_STATIC_DRAW);
  GLuint vao = 0;
  glCreateVertexArrays(1, &vao);
  // Attributes 0 and 6 are the locations written in kVs. Both read from binding 0, the position at
  // byte 0 and the texture coordinates at byte 16, as the elements in BM_Layer describe.
  glEnableVertexArrayAttrib(vao, 0);
  glVertexArrayAttribFormat(vao, 0, 4, GL_FLOAT, GL_FALSE, 0);
  glVertexArrayAttribBinding(vao, 0, 0);
  glEnableVertexArrayAttrib(vao, 6);
  glVertexArrayAttribFormat(vao, 6, 2, GL_FLOAT, GL_FALSE, 16);
  glVertexArrayAttribBinding(vao, 6, 0);
  glVertexArrayVertexBuffer(vao, 0, buffers[0], 0, sizeof(Vertex));
  glVertexArrayElementBuffer(vao, buffers[1]);
  glBindVertexArray(vao);
  GLuint textures[2];
  glCreateTextures(GL_TEXTURE_2D, 2, textures);
  for (int t = 0; t < 2; ++t) {
    glTextureStorage2D(textures[t], 1, GL_RGBA8, 16, 16);
    // With the REV type the top byte of each word is alpha, followed by red, green and blue, which
    // is the A8R8G8B8 order: 0x80FF4020 loads as alpha 0x80, red 0xFF.
    glTextureSubImage2D(textures[t], 0, 0, 0, 16, 16, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, scene.texels[t].data());
  }
  GLuint sampler = 0;
  glCreateSamplers(1, &sampler);
  // BM_Layer sets no sampler state and so gets Direct3D's default point sampling, which nearest
  // filtering equals.
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindSampler(0, sampler);
  GLuint colour = 0, depth = 0, fbo = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &colour);
  glTextureStorage2D(colour, 1, GL_RGBA8, kSize, kSize);
  glCreateRenderbuffers(1, &depth);
  glNamedRenderbufferStorage(depth, GL_DEPTH24_STENCIL8, kSize, kSize);
  glCreateFramebuffers(1, &fbo);
  glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, colour, 0);
  glNamedFramebufferRenderbuffer(fbo, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  // State the frames count on is set explicitly, since the context comes from the device and may
  // not hold OpenGL's defaults.
  glViewport(0, 0, kSize, kSize);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);

  auto frame = [&] {
    const float black[4] = {0, 0, 0, 1};
    const float far = 1.0f;
    glClearNamedFramebufferfv(fbo, GL_COLOR, 0, black);
    glClearNamedFramebufferfv(fbo, GL_DEPTH, 0, &far);
    // Like a careful hand-written renderer, state calls are made only on change.
    int cull = -1;
    // Neither starting value is a real state, so batch 0 makes both calls whatever the previous
    // frame left. A frame ends on batch 9999 with GL_LEQUAL, while batch 0 needs GL_ALWAYS.
    GLenum func = 0;
    for (int i = 0; i < kBatches; ++i) {
      const int q = i % kQuads;
      glProgramUniform4fv(vs, vsConstants, 3, &scene.worlds[q * 12]);
      glProgramUniform4fv(ps, psConstants, 1, &scene.colours[(i % 8) * 4]);
      glBindTextureUnit(0, textures[i & 1]);
      // Blending flips with every batch, so a check for change would save no call here.
      if (i & 1) glEnable(GL_BLEND);
      else glDisable(GL_BLEND);
      const int wantCull = i % 3 != 0;
      if (wantCull != cull) {
        cull = wantCull;
        if (cull) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
      }
      const GLenum wantFunc = i % 4 == 0 ? GL_ALWAYS : GL_LEQUAL;
      if (wantFunc != func) glDepthFunc(func = wantFunc);
      glDrawElementsBaseVertex(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr, q * 4);
    }
    // Waits the way the layer's event query does, so both sides spend the
    // same polling thread while the rasteriser works.
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    for (;;) {
      // A zero timeout returns at once. The flush bit gets the fence itself submitted, without
      // which it might never signal.
      const GLenum status = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
      if (status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED) break;
    }
    glDeleteSync(fence);
  };
  // Warm-up frames: the driver compiles its pipeline variants and grows its
  // buffers outside the timing.
  for (int warm = 0; warm < 5; ++warm) frame();
  for (auto _ : state) frame();
  state.SetItemsProcessed(state.iterations() * kBatches);
  // The OpenGL objects are deleted while the device, and with it the context, is still held.
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &depth);
  glDeleteTextures(1, &colour);
  glDeleteSamplers(1, &sampler);
  glDeleteTextures(2, textures);
  glDeleteVertexArrays(1, &vao);
  glDeleteBuffers(2, buffers);
  glDeleteProgramPipelines(1, &pipeline);
  glDeleteProgram(vs);
  glDeleteProgram(ps);
  device->Release();
  d3d->Release();
}

BENCHMARK(BM_Layer)->Name("ours/draw_10000_batches")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Raw)->Name("base/draw_10000_batches")->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace draw_batches_bench
