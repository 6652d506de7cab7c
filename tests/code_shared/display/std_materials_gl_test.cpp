// The generated shaders and the display's material kinds on the headless GL
// device: every variant compiles, and a few kinds draw the expected pixels.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/buffer.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/generated_shader.h"
#include "code_shared/display/indices.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/display/std_materials.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/texture_registry.h"
#include "code_shared/display/vertex_state_cache.h"
#include "code_shared/display/vertices.h"
#include "code_shared/display/view.h"
#include "platform/d3d9/gl/gl_device.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "tools/material_record/material_record_writer.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "tests/code_shared/display/shader_variants_compile.h"

namespace {

// Side of the square target in pixels. The pixel count in ExpectAll and the centre index 16 *
// kSize + 16 both depend on it.
constexpr uint32_t kSize = 32;

// Mirrors the vertex layout of the CDspStdVertices made in DrawQuad: position, normal and one
// texture coordinate, eight floats in all. The corners are copied in as raw bytes, so order and
// size must agree with that buffer.
struct StdVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
static_assert(sizeof(StdVertex) == 32);

class GlMaterials : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory has to be in place before the device is created, or the display would not open
    // on the GL implementation.
    SetDirect3DFactory(GlDirect3DCreate9);
    ASSERT_TRUE(CreateDspMain(0, nullptr, nullptr, false));
    CDspDisplaySettings settings;
    settings.width = kSize;
    settings.height = kSize;
    ASSERT_TRUE(Main()->CreateDevice(settings)) << "no GL device";
    ASSERT_TRUE(Main()->BeginFrame());
    m_view = Main()->CreateScreenView(0, 0xFFFFFFFFu);
    ASSERT_NE(m_view, nullptr);
  }
  void TearDown() override {
    // The buffers and the view go while the display still exists, since they were made from it.
    // The factory is reset last, so later tests do not inherit the GL device.
    m_vertices.reset();
    m_indices.reset();
    delete m_view;
    DestroyDspMain();
    SetDirect3DFactory(nullptr);
  }

  // An unchecked downcast: it holds only as long as CreateDspMain creates a CDspMainDX9.
  static CDspMainDX9* Main() { return static_cast<CDspMainDX9*>(CDspMain::Instance); }
  static IDirect3DDevice9* Device() { return Main()->GetDeviceObject(); }

  // Identity world and clip transforms, fog that leaves everything visible,
  // the eye in front of the quad.
  static void SetViewBlock() {
    // One row is one shader register. Rows 0 to 2 are the world transform, rows 3 to 6 the clip
    // transform, and row 7 puts the eye at z = -10, the side the quad's normals point to.
    const float block[11][4] = {{1, 0, 0, 0}, {0, 1, 0, 0},   {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                                {0, 0, 0, 1}, {0, 0, -10, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    CDspVertexStateCache::Instance->SetVertexShaderConstants(&block[0][0], 0, 11);
  }

  // Depth is reset to the far value 1 together with the colour, so a quad at any smaller z passes
  // a less-than test.
  void Clear(uint32_t colour) { Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0); }

  // A full-target quad at depth z facing the eye, drawn with the material.
  void DrawQuad(CDspMaterial& material, CDspContext& context, float z) {
    // The buffers are members, not locals, so they outlive the draw; the next DrawQuad or TearDown
    // releases them.
    m_vertices = std::make_unique<CDspStdVertices>(4, 0);
    void* data = nullptr;
    ASSERT_TRUE(m_vertices->LockAll(data));
    const StdVertex corners[4] = {
        {-1, -1, z, 0, 0, -1, 0, 1}, {-1, 1, z, 0, 0, -1, 0, 0}, {1, -1, z, 0, 0, -1, 1, 1}, {1, 1, z, 0, 0, -1, 1, 0}};
    std::memcpy(data, corners, sizeof corners);
    m_vertices->Unlock();
    m_indices = std::make_unique<CDspStdIndices>(6, 0);
    ASSERT_TRUE(m_indices->LockAll(data));
    // Both triangles run clockwise as seen from the eye, so culling treats the two halves of the
    // quad alike.
    const uint16_t order[6] = {0, 1, 2, 1, 3, 2};
    std::memcpy(data, order, sizeof order);
    m_indices->Unlock();
    SetViewBlock();
    // Prepare sets up the material's states and returns the vertex elements it reads. A bit in the
    // mask that the buffer's format lacks would mean drawing with undefined input, so the draw
    // stops there.
    const uint32_t mask = material.Prepare(*m_view, context, nullptr);
    ASSERT_EQ(mask & ~m_vertices->GetFormat(), 0u) << "the quad lacks elements the material reads";
    int32_t declaration = -1;
    ASSERT_TRUE(Main()->GetVertexDeclaration(m_vertices->GetFormat(), declaration));
    Main()->SetVertexDeclaration(declaration);
    ASSERT_TRUE(
        CDspBuffer::GetInstance()->SetVertexStream(static_cast<uint32_t>(m_vertices->GetBufferHandle()), 0, 0, 0));
    ASSERT_TRUE(CDspBuffer::GetInstance()->SetIndexBuffer(static_cast<uint32_t>(m_indices->GetBufferHandle())));
    Main()->DrawIndexed(4, 2, 0, 0, 0, DspTriangleList);
    material.EndPasses(1, false);
  }

  std::vector<uint32_t> ReadBack() { return ReadDeviceBackBuffer(Device()); }

  // Every pixel within `tolerance` of the colour in each of red, green, blue.
  static void ExpectAll(const std::vector<uint32_t>& pixels, uint32_t rgb, int tolerance) {
    // A failed ASSERT leaves only this helper, not the test that called it; the same goes for
    // those in DrawQuad.
    ASSERT_EQ(pixels.size(), kSize * kSize);
    int wrong = 0;
    uint32_t sample = 0;
    for (uint32_t p : pixels) {
      bool ok = true;
      // Covers blue, green and red; the alpha byte is not compared.
      for (int shift : {0, 8, 16})
        ok = ok &&
             std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) <= tolerance;
      if (!ok) {
        // Counts the wrong pixels and keeps the last as a sample, so a bad image gives one message
        // instead of up to 1024.
        ++wrong;
        sample = p;
      }
    }
    EXPECT_EQ(wrong, 0) << std::hex << "e.g. 0x" << sample << " for 0x" << rgb;
  }

  CDspView* m_view = nullptr;
  std::unique_ptr<CDspStdVertices> m_vertices;
  std::unique_ptr<CDspStdIndices> m_indices;
};

TEST_F(GlMaterials, every_variant_of_the_generated_shaders_compiles) {
  // Functions rather than objects, so that a fresh shader can be made whenever one is needed. The
  // list is kept by hand: a generated class missing from it is not compiled by this test.
  const std::vector<std::function<CDspGeneratedShader*()>> classes = {
      [] { return new CShdVS_Standard; },
      [] { return new CShdPS_Standard; },
      [] { return new CShdVS_SingleColor; },
      [] { return new CShdPS_SingleColor; },
      [] { return new CShdVS_MonoColor; },
      [] { return new CShdPS_MonoColor; },
      [] { return new CShdVS_VertexColor; },
      [] { return new CShdPS_VertexColor; },
      [] { return new CShdVS_Textured; },
      [] { return new CShdPS_Textured; },
      [] { return new CShdVS_ShadowCaster; },
      [] { return new CShdPS_ShadowCaster; },
      [] { return new CShdVS_HeatHaze; },
      [] { return new CShdPS_Perturpation; },
      // The interface's classes.
      [] { return new CShdVS_Line; },
      [] { return new CShdPS_Line; },
      [] { return new CShdVS_Font; },
      [] { return new CShdPS_Font; },
      [] { return new CShdVS_TextureQuad_Standard; },
      [] { return new CShdPS_TextureQuad_Standard; },
      [] { return new CShdVS_TextureQuad_MonoColor; },
      [] { return new CShdPS_TextureQuad_MonoColor; },
      [] { return new CShdVS_RGBQuad; },
      [] { return new CShdPS_RGBQuad; },
      [] { return new CShdVS_YUVQuad; },
      [] { return new CShdPS_YUVQuad; },
      [] { return new CShdVS_VideoQuad; },
      [] { return new CShdPS_VideoQuad; },
      [] { return new CShdVS_TextureQuad3D_Standard; },
      [] { return new CShdPS_TextureQuad3D_Standard; },
      [] { return new CShdPS_TextureQuad3D_Trans; },
      [] { return new CShdVS_TextureQuad3D_MonoColor; },
      [] { return new CShdPS_TextureQuad3D_MonoColor; },
  };
  ExpectEveryVariantCompiles(Device(), classes);
}

TEST_F(GlMaterials, a_mono_colour_quad_fills_the_target_with_its_colour) {
  // Blue, a colour the material does not use, so a quad that fails to cover some pixel shows up.
  Clear(0xFF0000FFu);
  CDspContext context;
  CDspMonoColorMaterial material(CMatColor(0, 1, 0), 1.0f, 2);
  DrawQuad(material, context, 0.5f);
  ExpectAll(ReadBack(), 0x00FF00u, 1);
}

TEST_F(GlMaterials, a_textured_quad_shows_its_texels) {
  Clear(0xFF000000u);
  CDspStdTexture texture(2, 2, 0, 0);
  CDspTextureLock lock;
  ASSERT_TRUE(texture.Lock(lock, false));
  for (uint32_t y = 0; y < 2; ++y) {
    // Rows are lock.pitch bytes apart, which may be more than the 8 bytes of two texels, so the
    // step is made in bytes before the cast.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lock.data) + y * lock.pitch);
    // All four texels are equal, so the result depends neither on filtering nor on which way up
    // the texture lies.
    row[0] = row[1] = 0xFF4080C0u;
  }
  texture.Unlock();
  CDspContext context;
  CDspTexturedMaterial material(&texture, 2, 0);
  DrawQuad(material, context, 0.5f);
  ExpectAll(ReadBack(), 0x4080C0u, 1);
}

// A single-colour material with the given diffuse colour, black specular.
std::unique_ptr<CDspSingleColorMaterial> SingleColor(float r, float g, float b) {
  using Kit::MaterialRecord::Code;
  const std::vector<uint8_t> record = Kit::MaterialRecord::CMaterialRecordWriter(0xF8F0, 0)
                                          .Color(Code("dffs"), r, g, b)
                                          .Color(Code("spcl"), 0, 0, 0)
                                          .Float(Code("cst1"), 1.0f)
                                          .Build();
  // The stream starts two bytes into the record, so the material's constructor reads only what
  // follows them.
  CBaseMemoryStreamIn stream(record.data() + 2, static_cast<uint32_t>(record.size() - 2), false, false);
  return std::make_unique<CDspSingleColorMaterial>(stream);
}

TEST_F(GlMaterials, a_single_colour_quad_under_one_light_is_colour_times_twice_the_light) {
  Clear(0xFF000000u);
  // One directional light shining straight at the quad; no ambient, no
  // highlight: diffuse x 2 x light.
  CDspContext context;
  context.DirectionalPresent = 1;
  // The light travels along +z against a normal of -z, so it strikes head on with a factor of 1.
  // Red is then 0.25 x 2 x 1 = 0.5 and blue 0.5 x 2 x 0.5 = 0.5.
  const float direction[4] = {0, 0, 1, 0};
  const float colour[4] = {1, 1, 0.5f, 0};
  std::memcpy(context.DirectionalDirection, direction, sizeof direction);
  std::memcpy(context.DirectionalColor, colour, sizeof colour);
  std::unique_ptr<CDspSingleColorMaterial> material = SingleColor(0.25f, 0.125f, 0.5f);
  DrawQuad(*material, context, 0.5f);
  // (0.5, 0.25, 0.5) in bytes.
  ExpectAll(ReadBack(), 0x804080u, 2);
}

TEST_F(GlMaterials, local_lights_fall_off_with_distance_and_outside_their_cone) {
  // The light sits one unit in front of the quad's centre; 1 / range² = 0.75
  // gives attenuation saturate(2 x (1 - 0.75)) = 0.5.
  struct Case {
    const char* name;
    // Floats 0 to 2 hold the direction, 4 the cosine of the cone's edge and 5 the slope of the
    // falloff. The point light uses -1 and 0, which makes the cone factor 1 in every direction.
    float cone[8];
    uint8_t points;
    float factor;  // attenuation x cone factor
  } cases[] = {
      {"point light", {0, 0, 0, 0, -1, 0, 1, 0}, 1, 0.5f},
      {"spot aimed at the quad", {0, 0, 1, 0, 0.8f, 2.0f, 1, 0}, 0, 0.5f},
      // dot(direction, -L) = 0.6 against cosine 0.8: 1 - 0.2 x 2 = 0.6.
      {"spot aimed aside", {0.8f, 0, 0.6f, 0, 0.8f, 2.0f, 1, 0}, 0, 0.3f},
  };
  const float light[8] = {0, 0, -0.5f, 0.75f, 1, 0.5f, 0.25f, 0};
  std::unique_ptr<CDspSingleColorMaterial> material = SingleColor(0.5f, 0.5f, 0.5f);
  for (const Case& c : cases) {
    Clear(0xFF000000u);
    CDspContext context;
    context.LocalLightCount = 1;
    // A spot light is counted in LocalLightCount only; a point light is counted in both.
    context.PointLightCount = c.points;
    std::memcpy(context.LightRecords[0], light, sizeof light);
    std::memcpy(context.ConeRecords[0], c.cone, sizeof c.cone);
    DrawQuad(*material, context, 0.5f);
    // Only near the centre is the distance to the light one unit, so one pixel is checked. Its
    // middle lies half a pixel off the axis, which the tolerance of 3 absorbs.
    const uint32_t centre = ReadBack()[16 * kSize + 16];
    // diffuse colour x 2 x light colour x factor.
    const float expected[3] = {0.5f * 2 * 1 * c.factor, 0.5f * 2 * 0.5f * c.factor, 0.5f * 2 * 0.25f * c.factor};
    const int channels[3] = {static_cast<int>((centre >> 16) & 0xFF), static_cast<int>((centre >> 8) & 0xFF),
                             static_cast<int>(centre & 0xFF)};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(channels[k], expected[k] * 255.0f, 3.0f) << c.name << " channel " << k;
  }
}

TEST_F(GlMaterials, a_depth_only_quad_hides_what_lies_behind_it_and_draws_no_colour) {
  Clear(0xFF0000FFu);
  CDspContext context;
  CDspDepthOnlyMaterial depth(2, 2);
  // Leaves 0.25 in the depth buffer. There is no clear between the three draws, since the later
  // two are tested against this depth.
  DrawQuad(depth, context, 0.25f);
  ExpectAll(ReadBack(), 0x0000FFu, 0);
  CDspMonoColorMaterial behind(CMatColor(0, 1, 0), 1.0f, 2);
  // 0.5 is farther than the stored 0.25, so the green quad is rejected everywhere and the blue of
  // the clear remains.
  DrawQuad(behind, context, 0.5f);
  ExpectAll(ReadBack(), 0x0000FFu, 0);
  CDspMonoColorMaterial before(CMatColor(1, 0, 0), 1.0f, 2);
  // 0.125 is nearer than 0.25 and passes. This shows that the green quad was lost to the depth
  // test and not because drawing had stopped working.
  DrawQuad(before, context, 0.125f);
  ExpectAll(ReadBack(), 0xFF0000u, 0);
}

}  // namespace
