// The four water shader classes on the headless GL device against their
// reference functions: a water grid is drawn through the material in the
// mask pass and in the colour pass, the reference runs the vertex classes
// on every grid vertex, rasterises the triangles and runs the pixel classes
// at each pixel centre, and the two images must agree away from the
// surface's outline.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/light.h"
#include "code_shared/display/mesh_grid.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/view.h"
#include "code_shared/materials/water.h"
#include "code_shared/materials/water_mesh_node.h"
#include "code_shared/scene/texture_set.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "tests/code_shared/display/gl_display.h"
#include "tests/code_shared/materials/water_reference.h"
#include "tools/dds/dds_writer.h"
#include "tools/water/water_text_writer.h"

namespace {

using namespace water_reference;

constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 96;
constexpr uint8_t kColumns = 24;
constexpr uint8_t kRows = 24;
constexpr float kCell = 0.5f;

// A grid vertex on the target: window x and y in pixels, depth, clip w.
struct OnTarget {
  float x, y, z, w;
};

OnTarget ToTarget(const F4& clip) {
  const float iw = 1.0f / clip.w;
  return {(clip.x * iw * 0.5f + 0.5f) * kWidth, (0.5f - clip.y * iw * 0.5f) * kHeight, clip.z * iw, clip.w};
}

// The grid's triangles as the shared index lists give them: the diagonal
// alternates from cell to cell.
std::vector<std::array<uint32_t, 3>> GridTriangles() {
  std::vector<std::array<uint32_t, 3>> triangles;
  for (uint32_t k = 0; k < kRows; ++k) {
    for (uint32_t j = 0; j < kColumns; ++j) {
      const uint32_t v = k * (kColumns + 1u) + j;
      const uint32_t b = v + kColumns + 1u;
      if (((j + k) & 1) == 0) {
        triangles.push_back({v, v + 1, b});
        triangles.push_back({v + 1, b + 1, b});
      } else {
        triangles.push_back({v, v + 1, b + 1});
        triangles.push_back({v, b + 1, b});
      }
    }
  }
  return triangles;
}

// Screen-space weights of a point in a triangle; false outside it.
bool Weights(const OnTarget& a, const OnTarget& b, const OnTarget& c, float px, float py, float (&l)[3]) {
  const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (std::fabs(area) < 1e-9f) return false;
  l[0] = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
  l[1] = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
  l[2] = 1.0f - l[0] - l[1];
  return l[0] >= 0.0f && l[1] >= 0.0f && l[2] >= 0.0f;
}

// The reference water drawn by a rasteriser of our own.
class ReferenceGrid {
 public:
  explicit ReferenceGrid(const Inputs& in) : m_triangles(GridTriangles()) {
    const uint32_t count = (kColumns + 1u) * (kRows + 1u);
    for (uint32_t i = 0; i < count; ++i) {
      Vertex vertex;
      vertex.gridIndex = static_cast<float>(i) + 0.05f;
      SurfaceVaryings varyings{};
      const F4 clip = SurfaceVertex(in, vertex, varyings);
      const F4 mask = MaskVertex(in, vertex);
      EXPECT_NEAR(mask.x, clip.x, 1e-4f);
      EXPECT_NEAR(mask.w, clip.w, 1e-4f);
      m_points.push_back(ToTarget(clip));
      m_varyings.push_back(varyings);
    }
  }

  bool Covers(float px, float py) const {
    float l[3];
    for (const auto& t : m_triangles)
      if (Weights(m_points[t[0]], m_points[t[1]], m_points[t[2]], px, py, l)) return true;
    return false;
  }

  // Covered the same way at the pixel's centre and its four corners.
  bool Settled(uint32_t x, uint32_t y, bool& covered) const {
    covered = Covers(CentreX(x), CentreY(y));
    for (float dy : {-0.5f, 0.5f})
      for (float dx : {-0.5f, 0.5f})
        if (Covers(CentreX(x) + dx, CentreY(y) + dy) != covered) return false;
    return true;
  }

  // The device keeps Direct3D's pixel centres on integer coordinates (it
  // moves the picture half a pixel, 1/256 pixel less downwards).
  static float CentreX(uint32_t x) { return static_cast<float>(x); }
  static float CentreY(uint32_t y) { return static_cast<float>(y) + 1.0f / 256.0f; }

  // The front surface's outputs at a point, interpolated with perspective.
  bool Interpolate(float px, float py, SurfaceVaryings& out) const {
    float nearest = 2.0f;
    for (const auto& t : m_triangles) {
      const OnTarget& a = m_points[t[0]];
      const OnTarget& b = m_points[t[1]];
      const OnTarget& c = m_points[t[2]];
      float l[3];
      if (!Weights(a, b, c, px, py, l)) continue;
      const float z = l[0] * a.z + l[1] * b.z + l[2] * c.z;
      if (z >= nearest) continue;
      nearest = z;
      const float p[3] = {l[0] / a.w, l[1] / b.w, l[2] / c.w};
      const float sum = p[0] + p[1] + p[2];
      const auto* va = reinterpret_cast<const float*>(&m_varyings[t[0]]);
      const auto* vb = reinterpret_cast<const float*>(&m_varyings[t[1]]);
      const auto* vc = reinterpret_cast<const float*>(&m_varyings[t[2]]);
      auto* o = reinterpret_cast<float*>(&out);
      for (int i = 0; i < kVaryingFloats; ++i) o[i] = (p[0] * va[i] + p[1] * vb[i] + p[2] * vc[i]) / sum;
    }
    return nearest < 2.0f;
  }

 private:
  std::vector<std::array<uint32_t, 3>> m_triangles;
  std::vector<OnTarget> m_points;
  std::vector<SurfaceVaryings> m_varyings;
};

int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

// An image sampled as the device does: linear, clamped to the edge or
// wrapped.
F4 SampleLinear(const std::vector<uint32_t>& image, uint32_t width, uint32_t height, float u, float v,
                bool wrap = false) {
  const float fx = u * static_cast<float>(width) - 0.5f;
  const float fy = v * static_cast<float>(height) - 0.5f;
  const float x0 = std::floor(fx);
  const float y0 = std::floor(fy);
  const float ax = fx - x0;
  const float ay = fy - y0;
  auto index = [wrap](float i, uint32_t size) {
    if (wrap) {
      const float n = static_cast<float>(size);
      return static_cast<uint32_t>(i - n * std::floor(i / n));
    }
    return static_cast<uint32_t>(std::clamp(i, 0.0f, static_cast<float>(size - 1)));
  };
  auto texel = [&](float x, float y, int shift) {
    return Channel(image[index(y, height) * width + index(x, width)], shift) / 255.0f;
  };
  auto channel = [&](int shift) {
    const float top = texel(x0, y0, shift) * (1 - ax) + texel(x0 + 1, y0, shift) * ax;
    const float bottom = texel(x0, y0 + 1, shift) * (1 - ax) + texel(x0 + 1, y0 + 1, shift) * ax;
    return top * (1 - ay) + bottom * ay;
  };
  return {channel(16), channel(8), channel(0), 1.0f};
}

// A small pattern of distinct colours.
std::vector<uint32_t> Pattern(uint32_t count, uint32_t step) {
  std::vector<uint32_t> colours(count);
  for (uint32_t i = 0; i < count; ++i) colours[i] = 0xFF000000u | ((i + 1) * step & 0xFFFFFFu);
  return colours;
}

// A DDS file of 32-bit texels (B, G, R, A in memory), one face or six.
void WriteDdsFile(const std::filesystem::path& path, uint32_t side, const std::vector<uint32_t>& texels, bool cube) {
  Kit::Dds::Texture texture;
  texture.width = texture.height = side;
  texture.cube = cube;
  const uint32_t faceTexels = side * side;
  for (uint32_t face = 0; face < (cube ? 6u : 1u); ++face) {
    std::vector<uint8_t> bytes(4 * faceTexels);
    std::memcpy(bytes.data(), &texels[face * faceTexels], bytes.size());
    texture.levels.push_back({bytes});
  }
  const std::vector<uint8_t> file = Kit::Dds::WriteDds(texture);
  ASSERT_FALSE(file.empty());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// The face a direction reads from a cube of one texel per face (faces
// +x, -x, +y, -y, +z, -z); `close` when two axes nearly tie, where the device
// may take either face.
uint32_t CubeFace(float x, float y, float z, bool& close) {
  const float a[3] = {std::fabs(x), std::fabs(y), std::fabs(z)};
  const int major = a[0] >= a[1] && a[0] >= a[2] ? 0 : a[1] >= a[2] ? 1 : 2;
  const float second = std::max(a[(major + 1) % 3], a[(major + 2) % 3]);
  close = a[major] - second < 0.02f * a[major];
  const float value = major == 0 ? x : major == 1 ? y : z;
  return static_cast<uint32_t>(2 * major + (value < 0.0f ? 1 : 0));
}

class WaterShadersGl : public ::testing::Test {
 protected:
  void SetUp() override {
    m_view = dsp_test::OpenGlDisplay(kWidth, kHeight);
    ASSERT_NE(m_view, nullptr);
    m_context.SetAmbientLight(CDspAmbientLight(CMatColor(0.5f, 0.45f, 0.4f)), 0);
    m_context.SetDirectionalLight(
        CDspDirectionalLight(CMatVector3(-0.2f, -0.5f, 0.85f).GetNormalized(), CMatColor(0.9f, 0.8f, 0.6f)));
    m_context.TimeValues[0] = 1.3f;
  }
  void TearDown() override {
    if (!m_folder.empty()) {
      std::filesystem::current_path(m_previous);
      std::filesystem::remove_all(m_folder);
    }
    m_node.reset();
    m_grid.reset();
    m_grids.reset();
    m_material.reset();
    m_water.reset();
    if (m_view != nullptr) dsp_test::CloseGlDisplay(m_view);
  }

  void MakeWater(const Kit::Water::Template& text) {
    const std::string body = Kit::Water::WriteTemplate(text);
    CBaseMemoryStreamIn stream(reinterpret_cast<const uint8_t*>(body.data()), static_cast<uint32_t>(body.size()), false,
                               false);
    m_water = std::make_unique<CMtlWaterTemplate>(stream);
    m_material = std::make_unique<CMtlWater>(m_water.get(), 0.0f);
    m_grids = std::make_unique<CDspMeshGrids>((kColumns + 1u) * (kRows + 1u), 1);
    m_grid = std::make_unique<CDspMeshGrid>(*m_grids, kColumns, kRows, kCell);
    m_at.SetIdentity();
    m_at.position = CMatVector3(-6, 0.5f, 6);
    m_node = std::make_unique<CScnWaterMeshNode>(m_at, m_material.get(), m_grid.get());
    m_node->SetGrid(kCell, kColumns, kRows);
  }

  // With fog, the far part of the view fades to grey.
  void Look(const CMatVector3& eye, const CMatVector3& target, bool fog = false) {
    CMatTransform camera;
    camera.SetLookAt(eye, target, CMatVector3(0, 1, 0));
    m_view->SetClipRange(0.5f, 100.0f);
    if (fog) m_view->SetFog(10.0f, 17.0f, 3.0f, -4.0f, CMatColor(0.55f, 0.6f, 0.65f));
    else m_view->DisableFog();
    m_view->SetPerspective(camera, 1.6f);
    m_view->UpdateFrustum();
  }

  // Draws the grid in the pass kind (with the colour writes the pass sets
  // or those given); keeps the view's registers as drawn.
  void Draw(int32_t pass, int32_t colourWrites = -1) {
    m_view->SetPass(pass, true);
    if (colourWrites >= 0) CDspRenderStateCache::Instance->SetColorWriteMask(colourWrites);
    m_grid->RenderTransformed(*m_view, m_at, m_context, *m_material, &m_node->GetDrawBlock());
    const float* constants = m_view->GetConstants();
    m_constants.assign(constants, constants + 44);
  }

  // A fresh working folder, where the texture files are found.
  void UseFolder() {
    char name[] = "/tmp/kst_water_shaders_XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    m_folder = name;
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_folder);
  }

  // Without a scene texture set the reflection scales are 0.
  Inputs ReferenceInputs(const F4& reflection = F4{0.0f, 0.0f, 0.5f, -0.5f}) const {
    return MakeInputs(m_constants.data(), *m_water, m_context, m_node->GetDrawBlock(), reflection);
  }

  CDspView* m_view = nullptr;
  CDspContext m_context;
  CMatTransform m_at;
  std::unique_ptr<CMtlWaterTemplate> m_water;
  std::unique_ptr<CMtlWater> m_material;
  std::unique_ptr<CDspMeshGrids> m_grids;
  std::unique_ptr<CDspMeshGrid> m_grid;
  std::unique_ptr<CScnWaterMeshNode> m_node;
  std::vector<float> m_constants;
  std::filesystem::path m_folder;
  std::filesystem::path m_previous;
};

TEST_F(WaterShadersGl, TheMaskClassesCoverWhatTheReferenceWavesCover) {
  // Tall short waves seen from low down, so their crests shape the outline.
  Kit::Water::Template text;
  text.lines = {{"Wave", {0.6f, 5, 10, 3}},
                {"Wave", {0.4f, 3, 100, 2}},
                {"Wave", {0.2f, 2, 45, 2}},
                {"Wave", {0.1f, 1.5f, 160, 1}},
                {"YOffset", {0.3f}}};
  MakeWater(text);
  Look(CMatVector3(0, 2.5f, -11), CMatVector3(0, -0.5f, 0));
  ASSERT_TRUE(m_view->Begin(1, true, true));
  m_view->Clear(3, 0xFF000000u);
  // The mask pass writes alpha alone; the target keeps none, so this draw
  // writes every channel.
  Draw(5, 15);
  const std::vector<uint32_t> pixels = ReadDeviceBackBuffer(dsp_test::GlDevice());
  m_view->End(nullptr, true);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth) * kHeight);

  const Inputs in = ReferenceInputs();
  // The same grid left flat: the outline must tell the two apart.
  Inputs flat = in;
  flat.block[4] = F4{};
  flat.timeBlock.y = -m_water->YOffset;
  const ReferenceGrid waves(in);
  const ReferenceGrid still(flat);
  const F4 white = MaskPixel(0);
  int compared = 0, covered = 0, wrong = 0, flatWrong = 0;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint32_t pixel = pixels[y * kWidth + x];
      const bool drawn = Channel(pixel, 16) > 128;
      bool inside = false;
      bool flatInside = false;
      if (still.Settled(x, y, flatInside) && flatInside != drawn) ++flatWrong;
      if (!waves.Settled(x, y, inside)) continue;
      ++compared;
      bool agrees = inside == drawn;
      if (inside) {
        ++covered;
        for (int shift : {0, 8, 16})
          agrees = agrees && std::abs(Channel(pixel, shift) - static_cast<int>(white.x * 255.0f)) <= 2;
      }
      if (!agrees && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << std::hex << ": 0x" << pixel << (inside ? " inside" : " outside");
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(covered, 1000);
  EXPECT_GT(compared - covered, 1000);
  EXPECT_GT(flatWrong, 100) << "the waves hardly move the outline";
}

TEST_F(WaterShadersGl, TheSurfaceClassesDrawWhatTheReferenceDraws) {
  // Lively ripples, a strong highlight, tinted and foaming water seen from
  // above over a patchwork the surface refracts, mirroring a pattern and a
  // cube of six colours, its normal bent by two patterned detail maps.
  ASSERT_NO_FATAL_FAILURE(UseFolder());
  constexpr uint32_t kDetail = 4;
  const std::vector<uint32_t> detail0 = Pattern(kDetail * kDetail, 0x2B1F47u);
  const std::vector<uint32_t> detail1 = Pattern(kDetail * kDetail, 0x51339Du);
  const std::vector<uint32_t> sky = {0xFFE04040u, 0xFF40E040u, 0xFF4040E0u, 0xFFE0E040u, 0xFF40E0E0u, 0xFFE040E0u};
  ASSERT_NO_FATAL_FAILURE(WriteDdsFile(m_folder / "ripples_a.dds", kDetail, detail0, false));
  ASSERT_NO_FATAL_FAILURE(WriteDdsFile(m_folder / "ripples_b.dds", kDetail, detail1, false));
  ASSERT_NO_FATAL_FAILURE(WriteDdsFile(m_folder / "sky.dds", 1, sky, true));
  Kit::Water::Template text;
  text.textures = {"ripples_a.dds", "ripples_b.dds"};
  text.lines = {{"Wave", {0.3f, 6, 341, 4}},          {"Wave", {0.2f, 4, 288, 3}},
                {"Wave", {0.15f, 3, 108, 2}},         {"Wave", {0.1f, 2, 149, 2}},
                {"Ripple", {0.4f, 2, 90, 1}},         {"Ripple", {0.3f, 1.5f, 44, 2}},
                {"Ripple", {0.2f, 1.2f, 122, 1.5f}},  {"Ripple", {0.3f, 1, 66, 2}},
                {"Specular", {0.8f, 24, 0.6f}},       {"Fresnel", {0.05f, 0.9f, 2}},
                {"Color", {0.05f, 0.2f, 0.3f, 0.5f}}, {"Color", {0.1f, 0.45f, 0.5f, 0.7f}},
                {"Color", {0.95f, 0.95f, 0.9f, 1}},   {"Foam", {-0.3f, 2, 0.8f, 0.75f, 0.75f}},
                {"NormalOffset", {0.3f, 0, -0.2f}},   {"Distortion", {0.04f, 0.3f}},
                {"Environment", {0.3f, 0.5f}},        {"WaveTransparencyFoamScale", {0.6f, 0.8f}}};
  MakeWater(text);
  Look(CMatVector3(1, 11, -7), CMatVector3(0, -0.5f, 0.5f), true);
  ASSERT_TRUE(m_view->Begin(1, true, true));
  m_view->Clear(3, 0xFF202020u);
  const uint32_t patches[4] = {0xFFE03020u, 0xFF20C040u, 0xFF3050F0u, 0xFFF0E060u};
  for (uint32_t k = 0; k < 12; ++k) {
    const auto left = static_cast<int32_t>((k % 4) * kWidth / 4);
    const auto top = static_cast<int32_t>((k / 4) * kHeight / 3);
    const D3DRECT rect{left, top, left + static_cast<int32_t>(kWidth / 4), top + static_cast<int32_t>(kHeight / 3)};
    dsp_test::GlDevice()->Clear(1, &rect, D3DCLEAR_TARGET, patches[(k + k / 4) % 4], 1.0f, 0);
  }
  // A reflection in slot 3 of the scene's texture set, seen with the view's
  // own projection: a small patterned image.
  constexpr uint32_t kMirror = 4;
  std::vector<uint32_t> mirrored(kMirror * kMirror);
  for (uint32_t i = 0; i < mirrored.size(); ++i) mirrored[i] = 0xFF000000u | (i * 0x3F1D57u & 0xFFFFFFu);
  CDspStdTexture reflection(kMirror, kMirror, 0, 0);
  CDspTextureLock lock;
  ASSERT_TRUE(reflection.Lock(lock, false));
  for (uint32_t y = 0; y < kMirror; ++y)
    std::memcpy(static_cast<uint8_t*>(lock.data) + y * lock.pitch, &mirrored[y * kMirror], 4 * kMirror);
  reflection.Unlock();
  CScnTextureSet set;
  set.SetTexture(3, &reflection, kMatIdentityMatrix44);
  set.LoadTexture(4, "sky.dds", kMatIdentityMatrix44);
  ASSERT_NE(set.GetTexture(4), nullptr);
  ASSERT_EQ(m_context.RenderMode, 4);
  const CMatMatrix44& projection = m_view->GetMatrices().Projection;
  set.SetupReflection(3, m_view->GetMatrices().Camera, projection, 0.0f, 0.0f);
  m_context.LightMapSource = &set;

  // The mask marks the water in pass kind 3; leaving pass kind 5 captures
  // the target: what lies behind the water.
  Draw(3);
  m_view->SetPass(5, true);
  const std::vector<uint32_t> behind = ReadDeviceBackBuffer(dsp_test::GlDevice());
  Draw(6);
  const std::vector<uint32_t> pixels = ReadDeviceBackBuffer(dsp_test::GlDevice());
  m_view->End(nullptr, true);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth) * kHeight);
  ASSERT_EQ(behind.size(), pixels.size());

  const Inputs in = ReferenceInputs(F4{0.5f * set.GetProjectionScaleX(3) / projection.m00,
                                       0.5f * set.GetProjectionScaleY(3) / projection.m11, 0.5f, -0.5f});
  m_context.LightMapSource = nullptr;
  const ReferenceGrid surface(in);
  Textures textures;
  textures.detail0 = [&detail0](float u, float v) { return SampleLinear(detail0, kDetail, kDetail, u, v, true); };
  textures.detail1 = [&detail1](float u, float v) { return SampleLinear(detail1, kDetail, kDetail, u, v, true); };
  bool faceTie = false;
  textures.environment = [&sky, &faceTie](float x, float y, float z) {
    bool close = false;
    const uint32_t face = CubeFace(x, y, z, close);
    faceTie = faceTie || close;
    return F4{Channel(sky[face], 16) / 255.0f, Channel(sky[face], 8) / 255.0f, Channel(sky[face], 0) / 255.0f, 1.0f};
  };
  textures.refraction = [&behind](float u, float v) { return SampleLinear(behind, kWidth, kHeight, u, v); };
  textures.reflection = [&mirrored](float u, float v) { return SampleLinear(mirrored, kMirror, kMirror, u, v); };
  int compared = 0, wrong = 0, worst = 0, ties = 0, fogged = 0;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      bool inside = false;
      if (!surface.Settled(x, y, inside) || !inside) continue;
      SurfaceVaryings varyings{};
      ASSERT_TRUE(surface.Interpolate(ReferenceGrid::CentreX(x), ReferenceGrid::CentreY(y), varyings));
      faceTie = false;
      const F4 want = SurfacePixel(in, varyings, textures);
      if (varyings.fog[3] < 0.9f) ++fogged;
      if (faceTie) {
        ++ties;
        continue;
      }
      const uint32_t got = pixels[y * kWidth + x];
      ++compared;
      const int shifts[3] = {16, 8, 0};
      int off = 0;
      for (int i = 0; i < 3; ++i)
        off = std::max(off, std::abs(Channel(got, shifts[i]) - static_cast<int>(std::lround(want[i] * 255.0f))));
      worst = std::max(worst, off);
      if (off > 3 && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << std::hex << ": 0x" << got << std::dec << " for (" << want.x
                      << ", " << want.y << ", " << want.z << ")";
    }
  }
  EXPECT_EQ(wrong, 0) << "worst channel difference " << worst;
  EXPECT_GT(compared, 3000);
  EXPECT_LT(ties, compared / 10);
  EXPECT_GT(fogged, 300);
}

}  // namespace
