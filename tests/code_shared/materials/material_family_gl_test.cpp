// The scene's material kinds on the headless GL device: every shader
// variant compiles, each kind's lit quad matches the shading formulas
// computed here per pixel, and the handlers live as long as the display.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
#include "code_shared/display/material_description.h"
#include "code_shared/display/material_dynamic_data.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/vertex_state_cache.h"
#include "code_shared/display/vertices.h"
#include "code_shared/display/view.h"
#include "code_shared/materials/diffuse_specular.h"
#include "code_shared/materials/ghostly.h"
#include "code_shared/materials/material_callbacks.h"
#include "code_shared/materials/mp_diffuse.h"
#include "code_shared/materials/multi_functional.h"
#include "code_shared/materials/object_normal.h"
#include "code_shared/materials/translucent.h"
#include "code_shared/materials/transparent_mono_color.h"
#include "code_shared/materials/transparent_normal_env.h"
#include "code_shared/materials/skin_layered.h"
#include "code_shared/materials/specular_tangent_normal.h"
#include "code_shared/materials/tangent_normal_layered.h"
#include "code_shared/scene/node.h"
#include "code_shared/scene/texture_set.h"
#include "platform/d3d9/gl/gl_device.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "tools/material_record/material_record_writer.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "tests/code_shared/display/golden.h"
#include "tests/code_shared/display/shader_variants_compile.h"

namespace {

// Draws a quad through a material, reads the back buffer back and compares it, pixel by pixel,
// with a colour function evaluated at the world point under the pixel. The constants below serve
// both sides: the fixture uploads them in a CDspContext and the formulas compute with them, so
// changing one moves both together. A draw helper fills a vertex buffer in the layout the material
// reads and passes it to DrawTwoTriangles, which prepares the material, binds the buffers and
// draws. The usual course of a test is to read a material from a record built in memory, give it
// uniform textures, clear, draw, and call CountWrong.
constexpr uint32_t kSize = 32;
// The quads lie in this plane. SetViewBlock makes the clip transform an identity, so it is at once
// the world z used in the formulas and the depth written, and it must stay between 0 and 1.
constexpr float kQuadZ = 0.5f;

// XYZ, Normal, Tex1, Tex2.
class QuadVertices final : public CDspFixedVertices<0x60801u, 40> {
 public:
  using CDspFixedVertices::CDspFixedVertices;
};

// The packed tangent-frame vertices with a third, light-map coordinate set.
class LightMappedVertices final : public CDspFixedVertices<0xC098021u, 40> {
 public:
  using CDspFixedVertices::CDspFixedVertices;
};

// Serves for positions, directions and colours alike, and it stays an aggregate so that the
// formulas can write values as brace lists.
struct Vec3 {
  float x, y, z;
};
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
// The product is taken component by component, as a texture colour scales a light. Dot is the one
// to use for angles.
Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The argument must not be zero: its length would divide by zero and the components would become
// NaN, which spreads through a whole formula.
Vec3 Normalize(Vec3 a) { return a * (1.0f / std::sqrt(Dot(a, a))); }
float Saturate(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Colours run from 0 to 1 per channel. In a KindCase a negative alpha is no colour at all but
// marks a slot without a texture.
struct Rgba {
  float r, g, b, a;
  Vec3 rgb() const { return {r, g, b}; }
};

// One uniform 2 x 2 texture.
std::unique_ptr<CDspStdTexture> Uniform(Rgba c) {
  // A uniform texture returns the same texel wherever it is sampled, so filtering, wrapping and
  // small errors in the coordinates cannot affect the comparison with the formulas.
  auto texture = std::make_unique<CDspStdTexture>(2, 2, 0, 0);
  CDspTextureLock lock;
  // If the lock fails the texture is still returned, with its texels unwritten; the failure then
  // appears as wrong pixels in the test that draws it.
  if (texture->Lock(lock, false)) {
    // The value is clamped and rounded to the nearest byte, halves upward, so 0.5 becomes 128.
    // Quantised must round in the same way, or the formulas would work from another colour than
    // the one sampled.
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(Saturate(v) * 255.0f)); };
    // The bytes are packed as alpha, red, green, blue from the top down: kDiffuse (0.8, 0.6, 0.4,
    // 1) gives 204, 153, 102 and 255, hence 0xFFCC9966.
    const uint32_t texel = (byte(c.a) << 24) | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
    for (uint32_t y = 0; y < 2; ++y) {
      // Rows are stepped by the pitch in bytes, because a row in locked memory may be longer than
      // the 8 bytes its two texels need.
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lock.data) + y * lock.pitch);
      row[0] = row[1] = texel;
    }
    texture->Unlock();
  }
  return texture;
}

// The texture colours the formulas see, as the 8-bit texels hold them.
Rgba Quantised(Rgba c) {
  // Going to a byte and back shifts a colour slightly: 0.25 is stored as 64 and comes back as
  // 0.251, and 0.5 comes back as 0.502. Products of several maps would add such errors up if the
  // formulas used the unrounded values.
  auto q = [](float v) { return std::round(Saturate(v) * 255.0f) / 255.0f; };
  return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

// The three channels differ in each of the colour maps here, so a shader that swaps channels or
// samples the wrong map gives a visibly different result.
const Rgba kDiffuse = {0.8f, 0.6f, 0.4f, 1.0f};
const Rgba kSecond = {0.2f, 0.4f, 0.6f, 1.0f};
const Rgba kSpecular = {0.5f, 0.75f, 0.25f, 1.0f};
// The colour of this map and of the next is black, so a kind that took colour from them instead of
// alpha would lose its picture.
const Rgba kAlpha = {0.0f, 0.0f, 0.0f, 0.5f};
const Rgba kFade = {0.0f, 0.0f, 0.0f, 0.25f};
const Rgba kLayer = {0.25f, 0.5f, 0.375f, 1.0f};

// The pass's lighting: one point light in front of the quad, off centre,
// and a hemisphere ambient.
const Vec3 kLightPosition = {0.3f, 0.2f, -0.5f};
// The reciprocal of a squared range of about 2.25. With the formula in LightAt the light keeps
// full strength up to a squared distance of about 1.13 and is gone at 2.25, so the quad holds both
// lit and unlit pixels.
const float kInverseRangeSquared = 0.444f;
const Vec3 kLightColor = {0.5f, 0.4f, 0.3f};
const Vec3 kAmbientFirst = {0.1f, 0.2f, 0.3f};
const Vec3 kAmbientSecond = {0.05f, 0.0f, 0.1f};
// The eye is far from the quad compared with its size, so the view direction varies only a little
// over it, though enough that it has to be computed per pixel.
const Vec3 kEye = {0, 0, -10};
// Points toward the eye. Its y is 0, so the hemisphere ambient in A() is exactly the midpoint of
// the two ambient colours.
const Vec3 kNormal = {0, 0, -1};
const Vec3 kSpecularColor = {0.5f, 1.0f, 0.25f};
// Read() writes this into the record and Highlight() uses it. PointAndSpotAt and the formulas of
// other kinds use 32 instead.
constexpr float kExponent = 8.0f;

// The light terms at one point: l points from the surface to the light, while V points from the
// eye to the surface. The half vector is therefore l - V, not l + V.
struct Lighting {
  Vec3 C;  // colour x attenuation
  Vec3 l;
  Vec3 V;
};

Lighting LightAt(Vec3 P) {
  const Vec3 L = kLightPosition - P;
  // The doubled falloff is clamped at 1, which gives a flat core and then a fall to zero. At the
  // quad's centre the squared distance is 0.09 + 0.04 + 1 = 1.13, so the factor is 2 * (1 -
  // 0.502), about 0.997; at the corner (-1, 1) it is 3.33 and the factor is 0.
  const float a = Saturate(2.0f * std::max(1.0f - Dot(L, L) * kInverseRangeSquared, 0.0f));
  return {kLightColor * a, Normalize(L), Normalize(P - kEye)};
}
// The factor 2 is part of the shading formula. The colour C must not carry it already, because
// Highlight is multiplied by the plain C.
Vec3 D(const Lighting& t) { return t.C * (2.0f * Saturate(Dot(kNormal, t.l))); }
// Blends from the second colour for a normal pointing down to the first for one pointing up. With
// kNormal.y at 0 the result is (0.075, 0.1, 0.2).
Vec3 A() { return kAmbientSecond + (kAmbientFirst - kAmbientSecond) * (0.5f * kNormal.y + 0.5f); }
// Blinn's form: the cosine between normal and half vector, raised to kExponent. It is a bare
// factor, and the caller supplies light colour, map and specular colour.
float Highlight(const Lighting& t) { return std::pow(Saturate(Dot(kNormal, Normalize(t.l - t.V))), kExponent); }

// The weight is not clamped, so t = 0 gives a and t = 1 gives b, and a t outside that range would
// go past them.
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

// The pass's point light plus a spot light below left of it, aimed at the
// quad, and their sums D (diffuse) and S (highlight, exponent 32) at P.
const Vec3 kSpotPosition = {-0.4f, -0.3f, -0.6f};
// A different range from the point light's, so a shader that reads the wrong record attenuates the
// spot wrongly. At the quad's centre the squared distance is 1.46 and the factor 2 * (1 - 0.73) =
// 0.54.
const float kSpotInverseRangeSquared = 0.5f;
const Vec3 kSpotColor = {0.3f, 0.5f, 0.2f};
const Vec3 kSpotDirection = {0, 0, 1};
// Inside this cosine the spot is at full strength. Beyond it the strength falls by kConeScale per
// unit of cosine, so it reaches zero at 0.9 - 1/3, about 0.567.
const float kConeCosine = 0.9f;
const float kConeScale = 3.0f;

// Overwrites both outputs with sums over the two lights. Diffuse and highlight stay apart because
// callers scale them by different maps. The diffuse sum already contains the factor 2.
void PointAndSpotAt(Vec3 P, Vec3& diffuseLight, Vec3& highlight) {
  struct Light {
    Vec3 position;
    float inverseRangeSquared;
    Vec3 color;
    bool spot;
  };
  const Light lights[2] = {{kLightPosition, kInverseRangeSquared, kLightColor, false},
                           {kSpotPosition, kSpotInverseRangeSquared, kSpotColor, true}};
  diffuseLight = {0, 0, 0};
  highlight = {0, 0, 0};
  for (const Light& light : lights) {
    const Vec3 L = light.position - P;
    const Vec3 l = Normalize(L);
    float factor = Saturate(2.0f * std::max(1.0f - Dot(L, L) * light.inverseRangeSquared, 0.0f));
    // The direction from light to point is -l. A cosine of 0.8 against the limit 0.9 gives 1 - 0.1
    // * 3 = 0.7, while any cosine above 0.9 leaves the factor alone, since the max keeps the
    // shortfall from going negative.
    if (light.spot)
      factor *= Saturate(1.0f - std::max(kConeCosine - Dot(kSpotDirection, l * -1.0f), 0.0f) * kConeScale);
    // Distance and cone attenuation both enter here, so they dim the diffuse part and the
    // highlight equally.
    const Vec3 C = light.color * factor;
    diffuseLight = diffuseLight + C * (2.0f * Saturate(Dot(kNormal, l)));
    const Vec3 V = Normalize(P - kEye);
    highlight = highlight + C * std::pow(Saturate(Dot(kNormal, Normalize(l - V))), 32.0f);
  }
}

// One row of the table behind each_diffuse_kind_draws_its_formula: the kind to read, the maps to
// give it, and the function that predicts its picture.
struct KindCase {
  // The kind's code is two ASCII letters in one number: 0x6D64 is 'md' and 0x6D73 is 'ms'.
  uint16_t code;
  // Texture per record slot (diffuse, cst1, spcl, cst2); alpha < 0: none.
  Rgba textures[MtlMPSlotCount];
  // Expected colour and alpha at a world point; the background is black.
  std::function<Rgba(Vec3 P)> expected;
};

// Marks a slot to leave empty. The test looks at the sign of alpha alone, so a black map with
// alpha 0 is still a real texture.
const Rgba kNone = {0, 0, 0, -1};

// The lambdas capture their colours by value, because they are called after this function has
// returned and its locals are gone.
std::vector<KindCase> Kinds() {
  const Vec3 d = Quantised(kDiffuse).rgb();
  const Vec3 s = Quantised(kSpecular).rgb();
  const Vec3 layer = Quantised(kLayer).rgb();
  const float alpha = Quantised(kAlpha).a;
  const float fade = Quantised(kFade).a;
  // Alpha blending over black: the background adds nothing, so the result is the colour times its
  // alpha. This holds only while the test clears to black before drawing.
  auto blended = [](Vec3 c, float a) { return Rgba{c.x * a, c.y * a, c.z * a, 1}; };
  auto opaque = [](Vec3 c) { return Rgba{c.x, c.y, c.z, 1}; };
  return {
      {0x6D64, {kDiffuse, kNone, kNone, kNone}, [=](Vec3 P) { return opaque(d * (D(LightAt(P)) + A())); }},
      {0x6D75, {kDiffuse, kNone, kNone, kNone}, [=](Vec3) { return opaque(d); }},
      {0x6D62, {kDiffuse, kAlpha, kNone, kNone}, [=](Vec3 P) { return blended(d * (D(LightAt(P)) + A()), alpha); }},
      {0x6D73,
       {kDiffuse, kNone, kSpecular, kNone},
       [=](Vec3 P) {
         const Lighting t = LightAt(P);
         // Only the red channel of the specular map counts for this kind, as a mask of about 0.5
         // on the highlight. The highlight's tint comes from kSpecularColor in the record.
         return opaque(d * (D(t) + A()) + kSpecularColor * (t.C * (s.x * Highlight(t))));
       }},
      {0x6D61,
       {kDiffuse, kAlpha, kSpecular, kNone},
       [=](Vec3 P) {
         // The alpha map's 0.5 plus the highlight passes the alpha test;
         // no blending.
         const Lighting t = LightAt(P);
         return opaque(d * (D(t) + A()) + kSpecularColor * (t.C * (s.x * Highlight(t))));
       }},
      {0x6D66,
       {kDiffuse, kSecond, kSpecular, kFade},
       [=](Vec3 P) {
         const Lighting t = LightAt(P);
         // The fade map's alpha is the share of the second map: 64/255 moves red from 0.8 toward
         // 0.2 by 0.251, to about 0.65. Light and highlight are applied after this mix.
         const Vec3 base = Lerp(d, Quantised(kSecond).rgb(), fade);
         return opaque(base * (D(t) + A()) + kSpecularColor * (t.C * (s.x * Highlight(t))));
       }},
      {0x6D6C, {kDiffuse, kLayer, kNone, kNone}, [=](Vec3) { return opaque(d * layer * 2.0f); }},
      {0x6D78,
       {kDiffuse, kLayer, kSpecular, kNone},
       [=](Vec3 P) {
         const Lighting t = LightAt(P);
         // Here the full colour of the specular map tints the highlight and kSpecularColor plays
         // no part. The layer replaces diffuse light and ambient, and the whole sum is multiplied
         // by the diffuse texture.
         return opaque(d * (layer * 2.0f + t.C * s * (2.0f * Highlight(t))));
       }},
      {0x6D23, {kDiffuse, kLayer, kNone, kAlpha}, [=](Vec3) { return blended(d * layer * 2.0f, alpha); }},
  };
}

// Gives a test its own display, device and material callbacks. Members hold the last buffers
// drawn, and TearDown takes everything apart in nearly the reverse order of SetUp.
class GlMaterialFamily : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory has to be in place before the display creates its device, so that the device
    // comes from the GL implementation. TearDown puts null back once the display is gone.
    SetDirect3DFactory(GlDirect3DCreate9);
    ASSERT_TRUE(CreateDspMain(0, nullptr, nullptr, false));
    CDspDisplaySettings settings;
    settings.width = kSize;
    settings.height = kSize;
    // A failed ASSERT leaves SetUp at once. GoogleTest then skips the test body but still runs
    // TearDown, which must therefore cope with a display that is only partly set up.
    ASSERT_TRUE(Main()->CreateDevice(settings)) << "no GL device";
    ASSERT_TRUE(Main()->BeginFrame());
    m_view = Main()->CreateScreenView(0, 0xFFFFFFFFu);
    ASSERT_NE(m_view, nullptr);
    // The callbacks object is created first, because Register is called through the Instance
    // pointer it provides.
    CreateMaterialCallbacks();
    CMtlMaterialCallbacks::Instance->Register();
  }
  void TearDown() override {
    // Instance is null when SetUp stopped before creating the callbacks, for example because there
    // was no device.
    if (CMtlMaterialCallbacks::Instance != nullptr) CMtlMaterialCallbacks::Instance->Unregister();
    DestroyMaterialCallbacks();
    // The buffers belong to the display's device, so they are released while it still exists; the
    // fixture's own destructor would run after DestroyDspMain.
    m_vertices.reset();
    m_packed.reset();
    m_compact.reset();
    m_indices.reset();
    // Null after an early failure in SetUp and after the last test, which deletes the view itself;
    // deleting null does nothing.
    delete m_view;
    // After kinds_share_one_handler_until_the_display_goes this is the second call in a row, so it
    // has to work with the display already destroyed.
    DestroyDspMain();
    SetDirect3DFactory(nullptr);
  }

  // The cast is unchecked, and the pointer is valid only between CreateDspMain and DestroyDspMain.
  static CDspMainDX9* Main() { return static_cast<CDspMainDX9*>(CDspMain::Instance); }
  static IDirect3DDevice9* Device() { return Main()->GetDeviceObject(); }

  // Identity world and clip transforms, the eye at kEye, fog that leaves
  // everything visible.
  static void SetViewBlock() {
    // Three rows of world matrix, four of clip matrix, then the eye in the eighth. With both
    // matrices an identity, vertex positions are clip coordinates, so corners at -1 and 1 cover
    // the whole viewport and CountWrong can derive a world point from a pixel.
    const float block[11][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0},
                                {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {kEye.x, kEye.y, kEye.z, 0},
                                {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    // Writes 11 registers of four floats from register 0 on. The count must match the rows of the
    // block, since only a pointer to the first float is passed.
    CDspVertexStateCache::Instance->SetVertexShaderConstants(&block[0][0], 0, 11);
  }

  // LitContext plus the spot light as the second record. PointLightCount stays 1 while
  // LocalLightCount becomes 2: the point light comes first, and the difference is the spot.
  static CDspContext PointAndSpotContext() {
    CDspContext context = LitContext();
    context.LocalLightCount = 2;
    // A light record is position, inverse squared range, colour and a fourth component. That last
    // value is the baked or dynamic weight which the light-map tests set to 0 or 1.
    const float spot[8] = {kSpotPosition.x, kSpotPosition.y, kSpotPosition.z, kSpotInverseRangeSquared,
                           kSpotColor.x,    kSpotColor.y,    kSpotColor.z,    0};
    // The cone record holds the direction, then the cosine limit and the scale used in
    // PointAndSpotAt. The values must sit in these places, or the shader's cone and the formula's
    // part.
    const float cone[8] = {kSpotDirection.x, kSpotDirection.y, kSpotDirection.z, 0, kConeCosine, kConeScale, 1, 0};
    std::memcpy(context.LightRecords[1], spot, sizeof spot);
    std::memcpy(context.ConeRecords[1], cone, sizeof cone);
    return context;
  }

  // Returns a fresh context by value, so a test can alter flags, lights or light maps without
  // affecting the next case.
  static CDspContext LitContext() {
    CDspContext context;
    context.LocalLightCount = 1;
    context.PointLightCount = 1;
    const float light[8] = {kLightPosition.x, kLightPosition.y, kLightPosition.z, kInverseRangeSquared,
                            kLightColor.x,    kLightColor.y,    kLightColor.z,    0};
    // A cone that lets everything through: with limit -1 and scale 0 the cone formula gives 1 in
    // every direction, so a point light can go through the same arithmetic as a spot.
    const float cone[8] = {0, 0, 0, 0, -1, 0, 1, 0};
    std::memcpy(context.LightRecords[0], light, sizeof light);
    std::memcpy(context.ConeRecords[0], cone, sizeof cone);
    // The first row is the colour for normals pointing up and the second for those pointing down,
    // the order A() assumes.
    const float ambient[2][4] = {{kAmbientFirst.x, kAmbientFirst.y, kAmbientFirst.z, 0},
                                 {kAmbientSecond.x, kAmbientSecond.y, kAmbientSecond.z, 0}};
    std::memcpy(context.AmbientColors, ambient, sizeof ambient);
    return context;
  }

  // Depth is reset to 1 together with the colour. Several tests draw the same plane repeatedly,
  // and depth left by one draw must not decide what the next one shows.
  void Clear(uint32_t colour) { Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0); }

  // Draws the four vertices as two triangles with the material.
  void DrawTwoTriangles(CDspMaterial& material, CDspContext& context, const CDspVertices& vertices) {
    // The common end of the quad helpers. A failed ASSERT here returns from this function only;
    // the calling test goes on and compares whatever the target holds.
    void* data = nullptr;
    // Kept in a member so that the index buffer outlives the call. The next draw replaces it.
    m_indices = std::make_unique<CDspStdIndices>(6, 0);
    ASSERT_TRUE(m_indices->LockAll(data));
    // With corners ordered bottom left, top left, bottom right, top right, both triangles run
    // clockwise on the screen, so culling treats the two halves of the quad alike.
    const uint16_t order[6] = {0, 1, 2, 1, 3, 2};
    std::memcpy(data, order, sizeof order);
    m_indices->Unlock();
    SetViewBlock();
    // Prepare sets the material up for this context and returns the vertex elements it reads.
    // m_data is null unless DrawCompactQuad was given dynamic data.
    const uint32_t mask = material.Prepare(*m_view, context, m_data);
    // Any bit in the mask that the format lacks fails: a mask of 0x5 against a format of 0x1
    // leaves 0x4. Elements the quad has but the material ignores are fine.
    ASSERT_EQ(mask & ~vertices.GetFormat(), 0u) << "the quad lacks elements the material reads";
    // The declaration describes the buffer's own format rather than the material's mask, because
    // element offsets depend on what the vertices really contain.
    int32_t declaration = -1;
    ASSERT_TRUE(Main()->GetVertexDeclaration(vertices.GetFormat(), declaration));
    Main()->SetVertexDeclaration(declaration);
    ASSERT_TRUE(CDspBuffer::GetInstance()->SetVertexStream(static_cast<uint32_t>(vertices.GetBufferHandle()), 0, 0, 0));
    ASSERT_TRUE(CDspBuffer::GetInstance()->SetIndexBuffer(static_cast<uint32_t>(m_indices->GetBufferHandle())));
    // Four vertices and two triangles, that is the six indices written above.
    Main()->DrawIndexed(4, 2, 0, 0, 0, DspTriangleList);
    // Closes what Prepare opened, so that the next material starts from a finished one.
    material.EndPasses(1, false);
  }

  // A full-target quad facing the eye; both coordinate sets run 0..1.
  void DrawQuad(CDspMaterial& material, CDspContext& context) {
    // The buffer is held in a member until the next call or TearDown, so it is still there when
    // the test reads the target back.
    m_vertices = std::make_unique<QuadVertices>(4, 0);
    void* data = nullptr;
    ASSERT_TRUE(m_vertices->LockAll(data));
    // Ten floats, 40 bytes: position, normal, then two identical coordinate pairs. v is 0 at the
    // top edge (y = 1) and 1 at the bottom, since textures run downward and clip space upward.
    const float corners[4][10] = {{-1, -1, kQuadZ, 0, 0, -1, 0, 1, 0, 1},
                                  {-1, 1, kQuadZ, 0, 0, -1, 0, 0, 0, 0},
                                  {1, -1, kQuadZ, 0, 0, -1, 1, 1, 1, 1},
                                  {1, 1, kQuadZ, 0, 0, -1, 1, 0, 1, 0}};
    std::memcpy(data, corners, sizeof corners);
    m_vertices->Unlock();
    DrawTwoTriangles(material, context, *m_vertices);
  }

  // A full-target quad of packed vertices: normal (0, 0, -1) in the Diffuse
  // element, occlusion in the fourth byte of Specular, 16-bit coordinates.
  void DrawPackedQuad(CDspMaterial& material, CDspContext& context, uint8_t occlusion) {
    m_packed = std::make_unique<CDspCompressed32ByteVertices>(4, 0);
    void* data = nullptr;
    ASSERT_TRUE(m_packed->LockAll(data));
    // Mirrors the packed format byte for byte, because the array is copied into the buffer as it
    // is. A field added or moved here shifts what the shader reads.
    struct Packed {
      float x, y, z;
      uint8_t normal[4];
      uint8_t specular[4];
      int16_t tex1[2];
      int16_t tex2[2];
      uint8_t weights[4];
    };
    // 12 bytes of position and five elements of 4 bytes each. The check catches padding, which
    // would throw off every vertex after the first.
    static_assert(sizeof(Packed) == 32);
    // The ends are -32767 and 32767 rather than the type's minimum of -32768, so the range is
    // symmetric around zero.
    const int16_t lo = -32767;
    const int16_t hi = 32767;
    // A normal byte b stands for b / 255 * 2 - 1, so 128 is about 0.004 and 0 is -1. Zero has no
    // exact byte, hence the slight tilt.
    const Packed corners[4] = {{-1, -1, kQuadZ, {128, 128, 0, 0}, {0, 0, 0, occlusion}, {lo, hi}, {lo, hi}, {}},
                               {-1, 1, kQuadZ, {128, 128, 0, 0}, {0, 0, 0, occlusion}, {lo, lo}, {lo, lo}, {}},
                               {1, -1, kQuadZ, {128, 128, 0, 0}, {0, 0, 0, occlusion}, {hi, hi}, {hi, hi}, {}},
                               {1, 1, kQuadZ, {128, 128, 0, 0}, {0, 0, 0, occlusion}, {hi, lo}, {hi, lo}, {}}};
    std::memcpy(data, corners, sizeof corners);
    m_packed->Unlock();
    DrawTwoTriangles(material, context, *m_packed);
  }

  // A full-target quad of packed tangent-frame vertices: normal in Diffuse,
  // tangent in Specular, binormal in the second blend weights, as bytes
  // (x, y, z); with `lightMapped` a third, float coordinate set too.
  void DrawTangentQuad(CDspMaterial& material, CDspContext& context, const uint8_t (&frame)[3][3], bool lightMapped) {
    // The light-mapped layout is 8 bytes longer by the two floats of the third coordinate set. The
    // value must agree with the class chosen below, since the vertices are written by hand at this
    // distance.
    const uint32_t stride = lightMapped ? 40 : 32;
    // A local, unlike the buffers of the other quads: it is released on return, after the draw has
    // been issued.
    std::unique_ptr<CDspVertices> vertices;
    if (lightMapped) vertices = std::make_unique<LightMappedVertices>(4, 0);
    else vertices = std::make_unique<CDspCompressed32ByteVertices>(4, 0);
    void* data = nullptr;
    ASSERT_TRUE(vertices->LockAll(data));
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    // Writes a vertex front to back with a moving pointer: position, normal, tangent, the
    // light-map pair if wanted, two 16-bit pairs, binormal. That makes 32 or 40 bytes, and the
    // order has to follow the vertex format.
    for (uint32_t v = 0; v < 4; ++v) {
      uint8_t* at = static_cast<uint8_t*>(data) + v * stride;
      const float position[3] = {corners[v][0], corners[v][1], kQuadZ};
      std::memcpy(at, position, sizeof position);
      at += sizeof position;
      // Entry 0 of the frame is the normal and entry 1 the tangent. Entry 2, the binormal, follows
      // after the coordinates.
      for (int e = 0; e < 2; ++e, at += 4) {
        std::memcpy(at, frame[e], 3);
        at[3] = 0;
      }
      if (lightMapped) {
        // Maps corners from -1..1 to 0..1 and flips y, so the top edge gets 0.
        const float third[2] = {corners[v][0] * 0.5f + 0.5f, 0.5f - corners[v][1] * 0.5f};
        std::memcpy(at, third, sizeof third);
        at += sizeof third;
      }
      // The same corner expressed in 16 bits: y = 1 becomes -32767, the top of the texture. Both
      // sets get equal values.
      const int16_t tex[4] = {static_cast<int16_t>(corners[v][0] * 32767), static_cast<int16_t>(-corners[v][1] * 32767),
                              static_cast<int16_t>(corners[v][0] * 32767),
                              static_cast<int16_t>(-corners[v][1] * 32767)};
      std::memcpy(at, tex, sizeof tex);
      at += sizeof tex;
      std::memcpy(at, frame[2], 3);
      at[3] = 0;
    }
    vertices->Unlock();
    DrawTwoTriangles(material, context, *vertices);
  }

  // A full-target quad of positions and 16-bit coordinates only.
  void DrawCompactQuad(CDspMaterial& material, CDspContext& context, CDspMaterialDynamicData* data = nullptr) {
    // For materials that take their normals from a map and so need no normal in the vertex.
    m_compact = std::make_unique<CDspCompressed16ByteVertices>(4, 0);
    void* bytes = nullptr;
    ASSERT_TRUE(m_compact->LockAll(bytes));
    struct Compact {
      float x, y, z;
      int16_t tex[2];
    };
    static_assert(sizeof(Compact) == 16);
    const Compact corners[4] = {{-1, -1, kQuadZ, {-32767, 32767}},
                                {-1, 1, kQuadZ, {-32767, -32767}},
                                {1, -1, kQuadZ, {32767, 32767}},
                                {1, 1, kQuadZ, {32767, -32767}}};
    std::memcpy(bytes, corners, sizeof corners);
    m_compact->Unlock();
    // The dynamic data is lent for this one draw, and the caller keeps it alive. It is taken back
    // right after, so that a later draw through another helper does not see a pointer to a
    // finished test case.
    m_data = data;
    DrawTwoTriangles(material, context, *m_compact);
    m_data = nullptr;
  }

  // The material the display's reader makes of a bare record of the kind.
  static std::unique_ptr<CMtlMPMaterial> Read(uint16_t code) {
    // The record carries the exponent and the specular colour but no textures; tests put those
    // into the slots afterwards. The same tag 'spcl' is used twice, once for a float and once for
    // a colour.
    const std::vector<uint8_t> record =
        Kit::MaterialRecord::CMaterialRecordWriter(code, 1)
            .Float(Kit::MaterialRecord::Code("spcl"), kExponent)
            .Color(Kit::MaterialRecord::Code("spcl"), kSpecularColor.x, kSpecularColor.y, kSpecularColor.z)
            .Build();
    // The stream reads from the record's own bytes, so the vector has to stay in scope until
    // ReadMaterial returns.
    CBaseMemoryStreamIn stream(record.data(), static_cast<uint32_t>(record.size()), false, false);
    // Yields null when the reader produces nothing or a material of another class, so callers
    // assert on the result before using it.
    return std::unique_ptr<CMtlMPMaterial>(dynamic_cast<CMtlMPMaterial*>(ReadMaterial(stream)));
  }

  // Pixels unlike the expected colour of their point by more than
  // `tolerance` in a channel.
  static int CountWrong(const std::vector<uint32_t>& pixels, const std::function<Rgba(Vec3)>& expected, int tolerance,
                        std::string& sample) {
    // Counts channels, not pixels: a pixel wrong in red, green and blue adds three. Alpha is not
    // compared.
    int wrong = 0;
    for (uint32_t y = 0; y < kSize; ++y) {
      for (uint32_t x = 0; x < kSize; ++x) {
        // The device keeps Direct3D 9's pixel centres: pixel (x, y) samples
        // the whole-numbered screen point.
        const Vec3 P = {static_cast<float>(x) * 2.0f / kSize - 1.0f, 1.0f - static_cast<float>(y) * 2.0f / kSize,
                        kQuadZ};
        // Pixel (0, 0) stands for the point (-1, 1) and pixel (16, 16) for the centre (0, 0). The
        // last column is at 0.9375, not at 1. A half-pixel shift here would make the lit kinds
        // fail near the highlight.
        const Rgba want = expected(P);
        const uint32_t got = pixels[y * kSize + x];
        const float channels[3] = {want.r, want.g, want.b};
        for (int k = 0; k < 3; ++k) {
          // Shifts of 16, 8 and 0 pick red, green and blue from the 0xAARRGGBB pixel.
          const int g = static_cast<int>((got >> (16 - 8 * k)) & 0xFF);
          // Formulas may exceed 1, for instance in a highlight. They are clamped as an 8-bit
          // target clamps them.
          const int w = static_cast<int>(std::lround(Saturate(channels[k]) * 255.0f));
          if (std::abs(g - w) > tolerance) {
            // The first mismatch is kept as the failure message; later ones only raise the count.
            // With no mismatch the caller's string stays as it was.
            if (wrong++ == 0)
              sample = "pixel " + std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(k) +
                       ": got " + std::to_string(g) + ", want " + std::to_string(w);
          }
        }
      }
    }
    return wrong;
  }

  // Owned by the fixture through a raw pointer, so a test that deletes it must also set it to
  // null, as the last one does.
  CDspView* m_view = nullptr;
  std::unique_ptr<QuadVertices> m_vertices;
  std::unique_ptr<CDspCompressed32ByteVertices> m_packed;
  std::unique_ptr<CDspCompressed16ByteVertices> m_compact;
  // Borrowed, not owned, and set only while DrawCompactQuad is drawing.
  CDspMaterialDynamicData* m_data = nullptr;
  std::unique_ptr<CDspStdIndices> m_indices;
};

TEST_F(GlMaterialFamily, every_variant_of_the_family_shaders_compiles) {
  // Factories rather than objects, so that a shader is created only when its turn comes and the
  // device is ready. The list is kept by hand: a new shader class is covered only once it is added
  // here.
  const std::vector<std::function<CDspGeneratedShader*()>> classes = {
      [] { return new CShdVS_MPDiffuseSpecular; },
      [] { return new CShdVS_Translucent; },
      [] { return new CShdVS_WaterMask; },
      [] { return new CShdPS_WaterMask; },
      [] { return new CShdVS_WaterSpecularNormalReflection; },
      [] { return new CShdPS_WaterSpecularNormalReflection; },
      [] { return new CShdVS_TranslucentTN; },
      [] { return new CShdPS_TranslucentReflCubeRefr2D; },
      [] { return new CShdPS_TranslucentReflCubeRefr2DTN; },
      [] { return new CShdPS_TranslucentCube; },
      [] { return new CShdPS_TranslucentCubeTN; },
      [] { return new CShdPS_Translucent2D; },
      [] { return new CShdPS_Translucent2DTN; },
      [] { return new CShdVS_ShadowVolume; },
      [] { return new CShdVS_ShadowVolumeClipNear; },
      [] { return new CShdPS_ShadowVolume; },
      [] { return new CShdVS_ShadowScreenQuad; },
      [] { return new CShdPS_ShadowScreenQuad; },
      [] { return new CShdVS_MPDiffuseUnshaded; },
      [] { return new CShdVS_MPDiffuseUnshadedLayered; },
      [] { return new CShdVS_MPDiffuseUnshadedSpecularLayered; },
      [] { return new CShdPS_MPDiffuse; },
      [] { return new CShdPS_MPDiffuseUnshaded; },
      [] { return new CShdPS_MPDiffuseBlended; },
      [] { return new CShdPS_MPDiffuseSpecular; },
      [] { return new CShdPS_MPDiffuseSpecularAlpha; },
      [] { return new CShdPS_MPDiffuseSpecularFade; },
      [] { return new CShdPS_MPDiffuseUnshadedLayered; },
      [] { return new CShdPS_MPDiffuseUnshadedSpecularLayered; },
      [] { return new CShdPS_MPDiffuseUnshadedLayeredBlended; },
      [] { return new CShdVS_SpecularTangentNormals; },
      [] { return new CShdPS_SpecularTangentNormalsAO; },
      [] { return new CShdVS_DiffuseSpecular; },
      [] { return new CShdPS_DiffuseSpecular; },
      [] { return new CShdPS_DiffuseSpecularOverlay; },
      [] { return new CShdPS_DiffuseSpecularReflection; },
      [] { return new CShdPS_DiffuseSpecularReflectionOverlay; },
      [] { return new CShdVS_SpecularObjectNormal; },
      [] { return new CShdPS_SpecularObjectNormalAO; },
      [] { return new CShdPS_SpecularObjectNormalAOLacquer; },
      [] { return new CShdVS_TransparentDiffuseMonoColor; },
      [] { return new CShdPS_TransparentDiffuseMonoColor; },
      [] { return new CShdVS_MultiFunctional; },
      [] { return new CShdPS_MultiFunctional; },
      [] { return new CShdVS_TransparentNormal; },
      [] { return new CShdPS_TransparentNormal; },
      [] { return new CShdVS_TangentNormalLayered; },
      [] { return new CShdPS_TangentNormal; },
      [] { return new CShdPS_TangentNormalLayered; },
      [] { return new CShdPS_TangentNormalSpecular; },
      [] { return new CShdPS_TangentNormalSpecularLayered; },
      [] { return new CShdVS_Skin; },
      [] { return new CShdPS_Skin; },
      [] { return new CShdPS_SkinTinted; },
      [] { return new CShdVS_Ghostly; },
      [] { return new CShdPS_Ghostly; },
  };
  ExpectEveryVariantCompiles(Device(), classes);
  // Shader models 2.0 and 3.0 for the MP classes, 3.0 only otherwise.
  EXPECT_EQ(CShdVS_MPDiffuseSpecular::kVariantCount, 24u);
  // The counts are pinned because compiling what is there would not reveal a variant that had
  // dropped out of the generated set.
  EXPECT_EQ(CShdPS_MPDiffuseSpecular::kVariantCount, 4u);
  EXPECT_EQ(CShdVS_SpecularTangentNormals::kVariantCount, 12u);
  EXPECT_EQ(CShdPS_SpecularTangentNormalsAO::kVariantCount, 40u);
}

TEST_F(GlMaterialFamily, each_diffuse_kind_draws_its_formula) {
  for (const KindCase& kind : Kinds()) {
    SCOPED_TRACE(testing::Message() << "kind 0x" << std::hex << kind.code);
    // A new material per kind, so textures from one row cannot leak into the next.
    std::unique_ptr<CMtlMPMaterial> material = Read(kind.code);
    ASSERT_NE(material, nullptr);
    for (uint32_t slot = 0; slot < MtlMPSlotCount; ++slot)
      if (kind.textures[slot].a >= 0) material->Textures[slot] = Uniform(kind.textures[slot]);
    Clear(0xFF000000u);
    CDspContext context = LitContext();
    DrawQuad(*material, context);
    std::string sample;
    // A difference of 3 in 255 allows for rounding in the target and for shader precision in the
    // power function, yet is far below the effect of a missing term.
    EXPECT_EQ(CountWrong(ReadDeviceBackBuffer(Device()), kind.expected, 3, sample), 0) << sample;
  }
}

TEST_F(GlMaterialFamily, the_shadow_variant_draws_as_the_plain_one) {
  std::unique_ptr<CMtlMPMaterial> material = Read(0x6D73);
  material->Textures[MtlMPDiffuseSlot] = Uniform(kDiffuse);
  material->Textures[MtlMPSpecularSlot] = Uniform(kSpecular);
  CDspContext context = LitContext();
  Clear(0xFF000000u);
  DrawQuad(*material, context);
  const std::vector<uint32_t> plain = ReadDeviceBackBuffer(Device());
  // The flag bit is the only thing changed between the two draws. Material, textures and lights
  // are the same objects.
  context.Flags |= 0x1;
  Clear(0xFF000000u);
  DrawQuad(*material, context);
  // Compared exactly, with no tolerance: the two variants must agree to the last bit, alpha
  // included.
  EXPECT_EQ(ReadDeviceBackBuffer(Device()), plain);
}

TEST_F(GlMaterialFamily, the_layer_map_comes_from_the_context_light_map_when_there_is_one) {
  CScnTextureSet textures;
  CMatMatrix44 identity = kMatIdentityMatrix44;
  // Three candidate layer maps are in play: this one in slot 1 of the set, the held light map, and
  // kLayer in the material itself. Their colours differ, so the picture tells which one was used.
  std::unique_ptr<CDspStdTexture> slot1 = Uniform({0.5f, 0.25f, 0.125f, 1.0f});
  std::unique_ptr<CDspStdTexture> held = Uniform({0.125f, 0.5f, 0.25f, 1.0f});
  textures.SetTexture(1, slot1.get(), identity);
  // Only id 7 is registered. The case with id 9 finds no light map and is expected to fall back to
  // the texture in slot 1; in neither case does the material's own kLayer show.
  textures.SetLightMap(7, held.get());
  const Vec3 d = Quantised(kDiffuse).rgb();
  struct Case {
    int32_t id;
    Rgba layer;
  } cases[] = {{7, {0.125f, 0.5f, 0.25f, 1}}, {9, {0.5f, 0.25f, 0.125f, 1}}};
  for (uint16_t code : {uint16_t{0x6D6C}, uint16_t{0x6D23}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "kind 0x" << std::hex << code << " id " << std::dec << c.id);
      std::unique_ptr<CMtlMPMaterial> material = Read(code);
      material->Textures[MtlMPDiffuseSlot] = Uniform(kDiffuse);
      material->Textures[MtlMPCustom1Slot] = Uniform(kLayer);
      // Full alpha for the blended kind 0x6D23, so both kinds have the same expected colour. The
      // opaque kind makes no use of this map.
      material->Textures[MtlMPCustom2Slot] = Uniform({0, 0, 0, 1});
      CScnPartLightMap lightMap;
      lightMap.handleA = c.id;
      CDspContext context = LitContext();
      context.LightMapRecord = &lightMap;
      context.LightMapSource = &textures;
      Clear(0xFF000000u);
      DrawQuad(*material, context);
      // For id 7 the red channel is 0.8 * 0.125 * 2, about 0.2; for id 9 it is 0.8, so a mix-up is
      // far outside the tolerance.
      const Vec3 want = d * Quantised(c.layer).rgb() * 2.0f;
      std::string sample;
      EXPECT_EQ(CountWrong(
                    ReadDeviceBackBuffer(Device()),
                    [&](Vec3) {
                      return Rgba{want.x, want.y, want.z, 1};
                    },
                    2, sample),
                0)
          << sample;
    }
  }
  // slot1 is declared after the set and is therefore destroyed before it, so the set gives up the
  // pointer first.
  textures.SetTexture(1, nullptr, identity);
}

TEST_F(GlMaterialFamily, blended_kinds_discard_only_fully_transparent_texels) {
  // 'mb' alpha-tests at 0: a zero alpha leaves the background, any other
  // blends; 'md' alpha-tests at 0.5.
  struct Case {
    uint16_t code;
    float alpha;
    bool drawn;
  } cases[] = {{0x6D62, 0.0f, false}, {0x6D62, 0.1f, true}, {0x6D64, 0.4f, false}, {0x6D64, 0.6f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind 0x" << std::hex << c.code << " alpha " << c.alpha);
    std::unique_ptr<CMtlMPMaterial> material = Read(c.code);
    const Rgba white = {1, 1, 1, c.alpha};
    material->Textures[MtlMPDiffuseSlot] = Uniform(white);
    // The same texture goes into both slots, so the test holds whichever one the kind takes its
    // alpha from: the diffuse map for 0x6D64, the separate alpha map for 0x6D62.
    material->Textures[MtlMPCustom1Slot] = Uniform(white);
    // A default context has no lights, which leaves the ambient as the sole source of brightness.
    CDspContext context;
    // Ambient 0.5 only: the lit colour is 0.5 grey.
    const float ambient[2][4] = {{0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}};
    std::memcpy(context.AmbientColors, ambient, sizeof ambient);
    Clear(0xFF0000FFu);
    DrawQuad(*material, context);
    // One pixel is enough, because textures and lighting are uniform over the quad.
    const uint32_t centre = ReadDeviceBackBuffer(Device())[16 * kSize + 16];
    // Equal to the clear colour means discarded. Even at alpha 0.1 the blend adds about 0.05 of
    // red and green, 13 steps of 255, so a drawn pixel cannot be mistaken for the background.
    EXPECT_EQ(centre == 0xFF0000FFu, !c.drawn) << std::hex << centre;
  }
}

TEST_F(GlMaterialFamily, tangent_normal_kind_shows_its_surface_under_the_first_ambient_colour_whatever_the_lights) {
  // diffuse x first ambient x specific alpha x vertex occlusion, with the
  // overlay blended over the diffuse texture by its alpha when present; the
  // lights of the pass (none, or a spot light too) change nothing.
  const Rgba specific = {0.3f, 0.9f, 0.1f, 0.75f};
  const Rgba overlay = {0.0f, 1.0f, 0.0f, 0.5f};
  const float ambient[4] = {0.9f, 0.7f, 0.5f, 0};
  const uint8_t occlusion = 200;
  for (bool withOverlay : {false, true}) {
    for (int lights : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "overlay " << withOverlay << " lights " << lights);
      const std::vector<uint8_t> record =
          Kit::MaterialRecord::CMaterialRecordWriter(CMtlSpecularTangentNormalAO::kTypeCode, 1).Choice(4).Build();
      CBaseMemoryStreamIn stream(record.data(), static_cast<uint32_t>(record.size()), false, false);
      std::unique_ptr<CDspMaterial> read(ReadMaterial(stream));
      auto* material = dynamic_cast<CMtlSpecularTangentNormalAO*>(read.get());
      ASSERT_NE(material, nullptr);
      // The choice value 4 in the record becomes the pass mask. A record without a choice gives 1,
      // as the next test shows.
      EXPECT_EQ(material->GetPassMask(), 4u);
      material->Diffuse = Uniform(kDiffuse);
      material->Normals = Uniform({0.5f, 0.5f, 1.0f, 1.0f});
      material->Specific = Uniform(specific);
      if (withOverlay) material->Overlay = Uniform(overlay);
      CDspContext context = lights == 0 ? CDspContext() : LitContext();
      if (lights == 2) {
        context.LocalLightCount = 2;
        const float spot[8] = {0, 0, 1, 0, 0.8f, 2.0f, 1, 0};
        // The second light repeats the first one's position and colour with a cone of its own. It
        // would brighten the quad clearly if this kind took lights into account.
        std::memcpy(context.LightRecords[1], context.LightRecords[0], sizeof spot);
        std::memcpy(context.ConeRecords[1], spot, sizeof spot);
      }
      // Replaces only the first ambient colour. In the lit cases the second keeps its value from
      // LitContext, so a hemisphere blend in the shader would miss the expected result.
      std::memcpy(context.AmbientColors[0], ambient, sizeof ambient);
      Clear(0xFF000000u);
      DrawPackedQuad(*material, context, occlusion);
      Vec3 base = Quantised(kDiffuse).rgb();
      if (withOverlay) base = Lerp(base, Quantised(overlay).rgb(), Quantised(overlay).a);
      // Without the overlay, red is 0.8 * 0.9 * 0.749 * 200/255, about 0.42. The specific map
      // contributes its alpha alone; its colours are set to unlike values so that using them would
      // show.
      const Vec3 want = base * Vec3{ambient[0], ambient[1], ambient[2]} *
                        (Quantised(specific).a * static_cast<float>(occlusion) / 255.0f);
      std::string sample;
      EXPECT_EQ(CountWrong(
                    ReadDeviceBackBuffer(Device()),
                    [&](Vec3) {
                      return Rgba{want.x, want.y, want.z, 1};
                    },
                    2, sample),
                0)
          << sample;
    }
  }
}

TEST_F(GlMaterialFamily, tangent_normal_kind_loads_its_overlay_only_with_use_overlay) {
  // Both values contain bit 0x2, which turns wrapping on; they differ in bit 0x1, which admits the
  // overlay. The record names the overlay texture in both cases.
  for (uint32_t options : {0x2u, 0x3u}) {
    const std::vector<uint8_t> record =
        Kit::MaterialRecord::CMaterialRecordWriter(CMtlSpecularTangentNormalAO::kTypeCode, 1)
            .Texture(Kit::MaterialRecord::Code("cst1"), "overlay.dds", 0)
            .Options(options)
            .Build();
    CBaseMemoryStreamIn stream(record.data(), static_cast<uint32_t>(record.size()), false, false);
    std::unique_ptr<CDspMaterial> read(ReadMaterial(stream));
    auto* material = dynamic_cast<CMtlSpecularTangentNormalAO*>(read.get());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->Overlay != nullptr, (options & 0x1) != 0);
    EXPECT_TRUE(material->Wrap);
    EXPECT_EQ(material->GetPassMask(), 1u);
  }
}

TEST_F(GlMaterialFamily, diffuse_specular_kind_draws_its_formula_with_a_point_and_a_spot_light) {
  // Green and blue are 0, so a shader that masks the highlight with anything but red would lose
  // it.
  const Rgba specularMap = {0.6f, 0.0f, 0.0f, 1.0f};
  const Rgba overlay = {0.1f, 0.9f, 0.3f, 0.4f};
  const uint8_t occlusion = 160;
  for (bool withOverlay : {false, true}) {
    SCOPED_TRACE(testing::Message() << "overlay " << withOverlay);
    const std::vector<uint8_t> record =
        Kit::MaterialRecord::CMaterialRecordWriter(CMtlDiffuseSpecular::kTypeCode, 1)
            .Color(Kit::MaterialRecord::Code("spcl"), kSpecularColor.x, kSpecularColor.y, kSpecularColor.z)
            .Build();
    CBaseMemoryStreamIn stream(record.data(), static_cast<uint32_t>(record.size()), false, false);
    std::unique_ptr<CDspMaterial> read(ReadMaterial(stream));
    auto* material = dynamic_cast<CMtlDiffuseSpecular*>(read.get());
    ASSERT_NE(material, nullptr);
    material->Diffuse = Uniform(kDiffuse);
    material->Specular = Uniform(specularMap);
    if (withOverlay) material->Overlay = Uniform(overlay);
    CDspContext context = PointAndSpotContext();
    Clear(0xFF000000u);
    DrawPackedQuad(*material, context, occlusion);

    Vec3 base = Quantised(kDiffuse).rgb();
    if (withOverlay) base = Lerp(base, Quantised(overlay).rgb(), Quantised(overlay).a);
    // Occlusion 160/255, about 0.63, dims the ambient part only; the two lights reach the surface
    // at full strength.
    const float o = static_cast<float>(occlusion) / 255.0f;
    const float mask = Quantised(specularMap).r;
    auto expected = [&](Vec3 P) {
      Vec3 diffuseLight;
      Vec3 highlight;
      PointAndSpotAt(P, diffuseLight, highlight);
      const Vec3 c = base * (A() * o + diffuseLight) + kSpecularColor * highlight * mask;
      return Rgba{c.x, c.y, c.z, 1};
    };
    std::string sample;
    EXPECT_EQ(CountWrong(ReadDeviceBackBuffer(Device()), expected, 3, sample), 0) << sample;
  }
}

TEST_F(GlMaterialFamily, object_normal_kinds_light_the_normal_map_with_highlights_and_lacquer_paint) {
  // A normal map facing the eye; 'sa' shows diffuse x (A + D) + S, 'sl' the
  // same with its paint where the specific map's red says (the node's paint
  // vector when the node gives one).
  const Rgba normalMap = {0.5f, 0.5f, 0.0f, 1.0f};
  const Rgba specific = {1.0f, 0.0f, 0.0f, 1.0f};
  const Vec3 paint = {0.5f, 1.0f, 0.25f};
  // Maps texels from 0..1 back to -1..1. The 0.5 is stored as 128, so x and y become 0.004 and not
  // 0, and z is -1, toward the eye.
  const Vec3 q = Quantised(normalMap).rgb() * 2.0f - Vec3{1, 1, 1};
  const Vec3 n = Normalize(q);
  // Shared by the three cases, which differ only in the base colour. The highlight has no tint
  // beyond the light's colour and is not multiplied by the base.
  auto lit = [&](Vec3 base, Vec3 P) {
    const Lighting t = LightAt(P);
    const Vec3 h = Normalize(t.l - t.V);
    const Vec3 diffuseLight = t.C * (2.0f * Saturate(Dot(n, t.l)));
    const Vec3 ambient = kAmbientSecond + (kAmbientFirst - kAmbientSecond) * (0.5f * n.y + 0.5f);
    const Vec3 c = base * (ambient + diffuseLight) + t.C * std::pow(Saturate(Dot(n, h)), 32.0f);
    return Rgba{Saturate(c.x), Saturate(c.y), Saturate(c.z), 1};
  };
  const Vec3 d = Quantised(kDiffuse).rgb();
  struct Case {
    uint16_t code;
    bool withData;
    Vec3 base;
  } cases[] = {{CMtlSpecularObjectNormalAO::kTypeCode, false, d},
               {CMtlSpecularObjectNormalLacquer::kTypeCode, false, d * paint},
               // Dynamic data without vectors: a black paint.
               {CMtlSpecularObjectNormalLacquer::kTypeCode, true, {0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind 0x" << std::hex << c.code << " data " << c.withData);
    const std::vector<uint8_t> record = Kit::MaterialRecord::CMaterialRecordWriter(c.code, 1)
                                            .Color(Kit::MaterialRecord::Code("cst1"), paint.x, paint.y, paint.z)
                                            .Build();
    CBaseMemoryStreamIn stream(record.data(), static_cast<uint32_t>(record.size()), false, false);
    std::unique_ptr<CDspMaterial> material(ReadMaterial(stream));
    ASSERT_NE(material, nullptr);
    // The cases mix two classes with separate members. The class found decides which maps are set,
    // and only the lacquer kind has a specific map here.
    if (auto* sa = dynamic_cast<CMtlSpecularObjectNormalAO*>(material.get())) {
      sa->Diffuse = Uniform(kDiffuse);
      sa->Normals = Uniform(normalMap);
    } else if (auto* sl = dynamic_cast<CMtlSpecularObjectNormalLacquer*>(material.get())) {
      sl->Diffuse = Uniform(kDiffuse);
      sl->Normals = Uniform(normalMap);
      sl->Specific = Uniform(specific);
    }
    // Built with zeros, so it offers no paint vector. Passing it at all is what overrides the
    // paint from the record.
    CDspMaterialDynamicData data(0, 0, 0, 0);
    CDspContext context = LitContext();
    Clear(0xFF000000u);
    DrawCompactQuad(*material, context, c.withData ? &data : nullptr);
    std::string sample;
    EXPECT_EQ(CountWrong(
                  ReadDeviceBackBuffer(Device()), [&](Vec3 P) { return lit(c.base, P); }, 3, sample),
              0)
        << sample;
  }
}

TEST_F(GlMaterialFamily, lacquer_draws_one_extra_additive_pass_per_pair_of_point_lights) {
  const std::vector<uint8_t> record =
      Kit::MaterialRecord::CMaterialRecordWriter(CMtlSpecularObjectNormalLacquer::kTypeCode, 1).Build();
  CBaseMemoryStreamIn stream(record.data(), static_cast<uint32_t>(record.size()), false, false);
  std::unique_ptr<CDspMaterial> material(ReadMaterial(stream));
  ASSERT_NE(material, nullptr);
  for (uint8_t points : {0, 1, 2, 5}) {
    CDspContext context;
    context.LocalLightCount = points;
    context.PointLightCount = points;
    // Counting starts at 1 because pass 0 is the base pass. The loop advances until SetupPass
    // refuses, so the final value is the first pass number that does not exist.
    int32_t pass = 1;
    while (material->SetupPass(*m_view, context, pass)) ++pass;
    // Integer division: 0 or 1 point light gives no extra pass, 2 give one, and 5 give two, with
    // the odd light getting no pass of its own.
    EXPECT_EQ(pass, 1 + points / 2) << static_cast<int>(points) << " point lights";
  }
}

TEST_F(GlMaterialFamily, mono_colour_kind_tints_its_texture_and_blends_by_its_choice) {
  // Alpha 1.0 always: alpha blending covers the background whatever the
  // texture's alpha; additive blending adds to it.
  const Rgba texel = {0.5f, 0.75f, 0.25f, 0.2f};
  const Vec3 color = {0.5f, 1.0f, 0.5f};
  struct Case {
    // No choice means alpha blending with alpha 1, which hides the blue background; choice 1 means
    // additive blending, which keeps it. The expected background is therefore black in the first
    // case although the target is cleared to blue.
    std::vector<uint32_t> choices;
    Vec3 background;
  } cases[] = {{{}, {0, 0, 0}}, {{1}, {0, 0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "choices " << c.choices.size());
    Kit::MaterialRecord::CMaterialRecordWriter writer(CMtlTransparentDiffuseMonoColor::kTypeCode, 1);
    writer.Color(Kit::MaterialRecord::Code("cst1"), color.x, color.y, color.z);
    for (uint32_t choice : c.choices) writer.Choice(choice);
    const std::vector<uint8_t> record = writer.Build();
    CBaseMemoryStreamIn stream(record.data(), static_cast<uint32_t>(record.size()), false, false);
    std::unique_ptr<CDspMaterial> read(ReadMaterial(stream));
    auto* material = dynamic_cast<CMtlTransparentDiffuseMonoColor*>(read.get());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetTransparency(), 3);
    material->Diffuse = Uniform(texel);
    Clear(0xFF0000FFu);
    CDspContext context = LitContext();
    DrawQuad(*material, context);
    // The texel's own alpha of 0.2 does not enter, nor do the context's lights. In the additive
    // case blue exceeds 1 and CountWrong clamps it.
    const Vec3 want = c.background + Quantised(texel).rgb() * color;
    std::string sample;
    EXPECT_EQ(CountWrong(
                  ReadDeviceBackBuffer(Device()),
                  [&](Vec3) {
                    return Rgba{want.x, want.y, want.z, 1};
                  },
                  2, sample),
              0)
        << sample;
  }
}

TEST_F(GlMaterialFamily, multi_functional_kind_draws_its_formula) {
  const Rgba specific = {0.5f, 0.25f, 0.75f, 1.0f};
  const Vec3 specular = {0.5f, 0.25f, 1.0f};
  const Vec3 dark = {0.1f, 0.2f, 0.0f};
  const Vec3 bright = {0.9f, 0.3f, 0.6f};
  const Vec3 self = {0.2f, 0.1f, 0.3f};
  using Kit::MaterialRecord::Code;
  // The tags decide the roles: 'spcl' tints the highlight, 'cst1' and 'cst2' are the dark and
  // bright ends of the tint, and 'dffs' is the self-illumination.
  const std::vector<uint8_t> record = Kit::MaterialRecord::CMaterialRecordWriter(CMtlMultiFunctional::kTypeCode, 1)
                                          .Color(Code("spcl"), specular.x, specular.y, specular.z)
                                          .Color(Code("cst1"), dark.x, dark.y, dark.z)
                                          .Color(Code("cst2"), bright.x, bright.y, bright.z)
                                          .Color(Code("dffs"), self.x, self.y, self.z)
                                          .Build();
  CBaseMemoryStreamIn stream(record.data(), static_cast<uint32_t>(record.size()), false, false);
  std::unique_ptr<CDspMaterial> read(ReadMaterial(stream));
  auto* material = dynamic_cast<CMtlMultiFunctional*>(read.get());
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetRenderFlags() & DspMaterialLightMapCapable, 0u);
  material->Diffuse = Uniform(kDiffuse);
  material->Specific = Uniform(specific);
  CDspContext context = PointAndSpotContext();
  Clear(0xFF000000u);
  DrawQuad(*material, context);

  const Vec3 d = Quantised(kDiffuse).rgb();
  const Rgba s = Quantised(specific);
  auto ambientAt = [](Vec3 x) { return kAmbientSecond + (kAmbientFirst - kAmbientSecond) * (0.5f * x.y + 0.5f); };
  auto expected = [&](Vec3 P) {
    Vec3 diffuseLight;
    Vec3 highlight;
    PointAndSpotAt(P, diffuseLight, highlight);
    const Vec3 V = Normalize(P - kEye);
    // The view direction mirrored at the surface. At the centre V is (0, 0, 1) and R is (0, 0,
    // -1), back toward the eye.
    const Vec3 R = V - kNormal * (2.0f * Dot(V, kNormal));
    // The diffuse texture's red selects a point between dark and bright: for the red channel 0.1 +
    // 0.8 * 0.8 = 0.74. The specific map's red then decides how far this tint replaces the diffuse
    // colour.
    const Vec3 tint = Lerp(dark, bright, d.x);
    const Vec3 base = Lerp(d, tint, s.r);
    // Half the ambient at the normal is taken off the ambient in the mirrored direction. At the
    // centre both directions have y = 0, leaving (0.0375, 0.05, 0.1). The clamp that follows keeps
    // channels from going negative.
    const Vec3 sheenRaw = ambientAt(R) - ambientAt(kNormal) * 0.5f;
    const Vec3 sheen = {Saturate(sheenRaw.x), Saturate(sheenRaw.y), Saturate(sheenRaw.z)};
    // Each channel of the specific map drives one thing: red the tint, green the
    // self-illumination, blue both highlight and sheen.
    const Vec3 c = base * (diffuseLight + ambientAt(kNormal)) + self * s.g + highlight * specular * s.b + sheen * s.b;
    return Rgba{c.x, c.y, c.z, 1};
  };
  std::string sample;
  EXPECT_EQ(CountWrong(ReadDeviceBackBuffer(Device()), expected, 3, sample), 0) << sample;
}

// The frame of the tangent-normal quads: normal toward the eye, tangent
// along x, binormal along y, as bytes; and what the vertex stage decodes.
const uint8_t kFrameBytes[3][3] = {{128, 128, 0}, {255, 128, 128}, {128, 255, 128}};
// Returns the axis as the bytes encode it, without normalising: 255 is 1, 0 is -1 and 128 is
// 0.004. The small remainders are kept because the formulas have to match what the shader
// computes.
Vec3 FrameVector(int e) {
  auto f = [](uint8_t b) { return static_cast<float>(b) / 255.0f * 2.0f - 1.0f; };
  return {f(kFrameBytes[e][0]), f(kFrameBytes[e][1]), f(kFrameBytes[e][2])};
}

// The 'mt' material read from a record with its uniform textures.
std::unique_ptr<CMtlTransparentNormalEnv> ReadNormalEnv(Rgba diffuse, Rgba normal, Rgba specular) {
  // The two choices are the wrap modes for u and v in that order; a test below expects 4 and 1.
  const std::vector<uint8_t> record =
      Kit::MaterialRecord::CMaterialRecordWriter(CMtlTransparentNormalEnv::kTypeCode, 1).Choice(4).Choice(1).Build();
  CBaseMemoryStreamIn stream(record.data(), static_cast<uint32_t>(record.size()), false, false);
  std::unique_ptr<CDspMaterial> read(ReadMaterial(stream));
  // The cast result gets its own owner while `read` still holds the same object, so one of the two
  // must let go. On success `read` is released below; on failure the cast is null and `read`
  // deletes the object as usual.
  std::unique_ptr<CMtlTransparentNormalEnv> material(dynamic_cast<CMtlTransparentNormalEnv*>(read.get()));
  if (material == nullptr) return nullptr;
  read.release();
  material->Diffuse = Uniform(diffuse);
  material->Normals = Uniform(normal);
  material->Specular = Uniform(specular);
  return material;
}

// Per light at P with the normal map's normal N: d = C sat(N.l) and
// s = C spec pow(sat(N.normalize(l - V)), 32) for the pass's point light.
void NormalEnvLightAt(Vec3 P, Vec3 N, Vec3 spec, Vec3& d, Vec3& s) {
  // Unlike D(), the diffuse part here lacks the factor 2. Callers apply it themselves, because a
  // light-map limit has to be taken before doubling.
  const Lighting t = LightAt(P);
  d = t.C * Saturate(Dot(N, t.l));
  s = t.C * spec * std::pow(Saturate(Dot(N, Normalize(t.l - t.V))), 32.0f);
}

// x is stored in alpha and y in green; z is rebuilt from unit length. An alpha of 0.3 gives x of
// about -0.4 and z of about 0.92 along the frame's normal. x and y must lie within the unit
// circle, or the root is NaN.
Vec3 TangentNormal(const Rgba& normal) {
  const float x = normal.a * 2.0f - 1.0f;
  const float y = normal.g * 2.0f - 1.0f;
  return FrameVector(1) * x + FrameVector(2) * y + FrameVector(0) * std::sqrt(1.0f - x * x - y * y);
}

// Two uniform light maps held by a texture set under ids 3 and 5, a record
// naming them, and their texels times their alpha as the shaders read them.
struct TwoLightMaps {
  TwoLightMaps() {
    // The constructor body runs once the members below are initialised, so both textures exist
    // when the set receives them.
    textures.SetLightMap(3, first.get());
    textures.SetLightMap(5, second.get());
    record.handleA = 3;
    record.handleB = 5;
  }
  // A context with the pass's point light, its colour's fourth component
  // `weight`, and the light maps.
  CDspContext Context(CDspContext context, float weight) {
    // The context is taken and returned by value, but it points into this object for the record
    // and the set. The TwoLightMaps must outlive the draw.
    context.LightRecords[0][7] = weight;
    context.LightMapRecord = &record;
    context.LightMapSource = &textures;
    return context;
  }
  // A minimum per channel, so a baked light can be cut in one channel and pass in another.
  Vec3 Limit(Vec3 v) const { return {std::min(L1.x, v.x), std::min(L1.y, v.y), std::min(L1.z, v.z)}; }

  // The texels must stay declared above the textures and the L1 and L2 values, since members are
  // initialised in order of declaration and those are computed from them.
  const Rgba firstTexel = {0.1f, 0.6f, 0.02f, 0.5f};
  const Rgba secondTexel = {0.2f, 0.1f, 0.0f, 1.0f};
  std::unique_ptr<CDspStdTexture> first = Uniform(firstTexel);
  std::unique_ptr<CDspStdTexture> second = Uniform(secondTexel);
  CScnTextureSet textures;
  CScnPartLightMap record;
  // The alpha acts as a multiplier on the colour: green is 0.6 * 0.502, about 0.3. The low red and
  // blue make the limit bite there first.
  const Vec3 L1 = Quantised(firstTexel).rgb() * Quantised(firstTexel).a;
  const Vec3 L2 = Quantised(secondTexel).rgb() * Quantised(secondTexel).a;
};

TEST_F(GlMaterialFamily, transparent_env_kind_lights_its_tangent_normals_and_blends_by_the_larger_alpha) {
  // The normal map leans the normal toward +x; the specular alpha is 0, so
  // no environment enters; a blue background shows through by the alpha.
  const Rgba diffuse = {0.6f, 0.4f, 0.2f, 0.25f};
  const Rgba normal = {0.0f, 0.5f, 0.0f, 0.3f};
  const Rgba specular = {1.0f, 0.75f, 0.5f, 0.0f};
  std::unique_ptr<CMtlTransparentNormalEnv> material = ReadNormalEnv(diffuse, normal, specular);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetTransparency(), 3);
  EXPECT_EQ(material->WrapU, 4);
  EXPECT_EQ(material->WrapV, 1);
  CDspContext context = LitContext();
  Clear(0xFF0000FFu);
  DrawTangentQuad(*material, context, kFrameBytes, false);
  const Rgba dq = Quantised(diffuse);
  const Vec3 N = TangentNormal(Quantised(normal));
  const Vec3 spec = Quantised(specular).rgb();
  // Blending happens after the colour is clamped, so the clamp must come before the multiplication
  // by alpha; otherwise a bright highlight would be counted too strongly.
  auto expected = [&](Vec3 P) {
    Vec3 d, s;
    NormalEnvLightAt(P, N, spec, d, s);
    const Vec3 ambient = kAmbientSecond + (kAmbientFirst - kAmbientSecond) * (0.5f * N.y + 0.5f);
    const Vec3 highlight = s * 2.0f;
    const Vec3 raw = dq.rgb() * (d * 2.0f + ambient) + highlight;
    // Highlights make the surface more opaque: with none, alpha is 0.25 and three quarters of the
    // blue shows; under a highlight of 0.8 it rises to 0.8.
    const float alpha = std::max(dq.a, std::max({highlight.x, highlight.y, highlight.z}));
    const Vec3 c = Vec3{Saturate(raw.x), Saturate(raw.y), Saturate(raw.z)} * alpha + Vec3{0, 0, 1} * (1.0f - alpha);
    return Rgba{c.x, c.y, c.z, 1};
  };
  std::string sample;
  EXPECT_EQ(CountWrong(ReadDeviceBackBuffer(Device()), expected, 3, sample), 0) << sample;
}

TEST_F(GlMaterialFamily, transparent_env_kind_limits_baked_lights_by_the_first_light_map) {
  // The light's fourth colour component marks it: 0 baked (limited by the
  // first light map), 1 dynamic (unlimited). No hemisphere ambient.
  TwoLightMaps maps;
  const Rgba diffuse = {0.8f, 0.6f, 0.4f, 1.0f};
  const Rgba normal = {0.0f, 0.5f, 0.0f, 0.5f};
  const Rgba specular = {1.0f, 1.0f, 1.0f, 0.0f};
  for (float weight : {0.0f, 1.0f}) {
    SCOPED_TRACE(testing::Message() << "light weight " << weight);
    std::unique_ptr<CMtlTransparentNormalEnv> material = ReadNormalEnv(diffuse, normal, specular);
    ASSERT_NE(material, nullptr);
    CDspContext context = maps.Context(LitContext(), weight);
    Clear(0xFF000000u);
    DrawTangentQuad(*material, context, kFrameBytes, true);
    const Vec3 d0 = Quantised(diffuse).rgb();
    const Vec3 N = TangentNormal(Quantised(normal));
    auto expected = [&](Vec3 P) {
      Vec3 d, s;
      NormalEnvLightAt(P, N, Quantised(specular).rgb(), d, s);
      // With weight 0 the whole light passes through the limit, and with weight 1 the limited part
      // is zero and the light enters uncut. The second light map is added in both cases, and the
      // highlights are limited by the first map as well.
      const Vec3 c = d0 * 2.0f * (d * weight + maps.Limit(d * (1.0f - weight)) + maps.L2) +
                     (s * weight + maps.Limit(s * (1.0f - weight))) * 2.0f;
      return Rgba{c.x, c.y, c.z, 1};
    };
    std::string sample;
    EXPECT_EQ(CountWrong(ReadDeviceBackBuffer(Device()), expected, 3, sample), 0) << sample;
  }
  // A first id of -1 is no light map: the plain vertex format.
  std::unique_ptr<CMtlTransparentNormalEnv> material = ReadNormalEnv(diffuse, normal, specular);
  ASSERT_NE(material, nullptr);
  // Left at its defaults, so it names no light map. The set is still attached below, which shows
  // that the id alone decides.
  CScnPartLightMap none;
  CDspContext context = LitContext();
  context.LightMapRecord = &none;
  context.LightMapSource = &maps.textures;
  // The mask keeps the elements the light-mapped format would have. That the result equals the
  // plain format means no light-map coordinates are asked for.
  EXPECT_EQ(material->Bind(*m_view, context, nullptr) & CMtlTransparentNormalEnv::kLightMapVertexFormat,
            CMtlTransparentNormalEnv::kVertexFormat);
}

TEST_F(GlMaterialFamily, layered_tangent_normal_kind_draws_each_class_formula) {
  // Overlay and specular map choose the class; the specular map replaces
  // the specular vector and scales the self-illumination by its alpha.
  const Rgba diffuse = {0.6f, 0.4f, 0.2f, 1.0f};
  const Rgba normal = {0.0f, 0.5f, 0.0f, 0.3f};
  const Rgba overlay = {0.2f, 0.8f, 0.4f, 0.5f};
  const Rgba specularMap = {0.5f, 1.0f, 0.25f, 0.75f};
  const Vec3 specularColor = {1.0f, 0.5f, 0.25f};
  const Vec3 self = {0.2f, 0.1f, 0.3f};
  const float selfScale = 0.5f;
  // The material gets plain pointers to these textures. They live outside the loops, so one set
  // serves the four combinations and outlasts each material.
  std::unique_ptr<CDspStdTexture> diffuseTexture = Uniform(diffuse);
  std::unique_ptr<CDspStdTexture> normalTexture = Uniform(normal);
  std::unique_ptr<CDspStdTexture> overlayTexture = Uniform(overlay);
  std::unique_ptr<CDspStdTexture> specularTexture = Uniform(specularMap);
  const Vec3 N = TangentNormal(Quantised(normal));
  for (bool withOverlay : {false, true}) {
    for (bool withSpecularMap : {false, true}) {
      SCOPED_TRACE(testing::Message() << "overlay " << withOverlay << " specular map " << withSpecularMap);
      CMtlTangentNormalLayered material(diffuseTexture.get(), normalTexture.get(),
                                        withSpecularMap ? specularTexture.get() : nullptr);
      if (withOverlay) material.SetTexture(CMtlTangentNormalLayered::OverlaySlot, overlayTexture.get());
      material.SetSpecularColor(CMatColor(specularColor.x, specularColor.y, specularColor.z));
      const float selfVector[4] = {self.x, self.y, self.z, 0};
      std::memcpy(material.SelfIllumination, selfVector, sizeof selfVector);
      // Set in the runs with a specular map too, where the map's alpha of 0.75 must take its
      // place. With the map, self-illumination adds 0.15 in red before the base colour, without it
      // 0.1.
      material.SpecularVector[3] = selfScale;
      CDspContext context = LitContext();
      Clear(0xFF000000u);
      DrawTangentQuad(material, context, kFrameBytes, false);
      Vec3 base = Quantised(diffuse).rgb();
      if (withOverlay) base = Lerp(base, Quantised(overlay).rgb(), Quantised(overlay).a);
      const Vec3 spec = withSpecularMap ? Quantised(specularMap).rgb() : specularColor;
      const float scale = withSpecularMap ? Quantised(specularMap).a : selfScale;
      auto expected = [&](Vec3 P) {
        Vec3 d, s;
        NormalEnvLightAt(P, N, spec, d, s);
        const Vec3 ambient = kAmbientSecond + (kAmbientFirst - kAmbientSecond) * (0.5f * N.y + 0.5f);
        const Vec3 c = base * (d * 2.0f + ambient + self * scale) + s * 2.0f;
        return Rgba{c.x, c.y, c.z, 1};
      };
      std::string sample;
      EXPECT_EQ(CountWrong(ReadDeviceBackBuffer(Device()), expected, 3, sample), 0) << sample;
    }
  }
}

TEST_F(GlMaterialFamily, layered_tangent_normal_kind_caps_baked_lights_by_the_first_light_map_and_adds_the_second) {
  TwoLightMaps maps;
  const Rgba diffuse = {0.8f, 0.6f, 0.4f, 1.0f};
  const Rgba normal = {0.0f, 0.5f, 0.0f, 0.5f};
  std::unique_ptr<CDspStdTexture> diffuseTexture = Uniform(diffuse);
  std::unique_ptr<CDspStdTexture> normalTexture = Uniform(normal);
  const Vec3 self = {0.1f, 0.2f, 0.0f};
  for (float weight : {0.0f, 1.0f}) {
    SCOPED_TRACE(testing::Message() << "light weight " << weight);
    CMtlTangentNormalLayered material(diffuseTexture.get(), normalTexture.get(), nullptr);
    // The third component is left at its default, and the formula counts on that being 0, as
    // `self` says.
    material.SelfIllumination[0] = self.x;
    material.SelfIllumination[1] = self.y;
    material.SpecularVector[3] = 1.0f;
    CDspContext context = maps.Context(LitContext(), weight);
    Clear(0xFF000000u);
    DrawTangentQuad(material, context, kFrameBytes, true);
    const Vec3 d0 = Quantised(diffuse).rgb();
    const Vec3 N = TangentNormal(Quantised(normal));
    auto expected = [&](Vec3 P) {
      Vec3 d, s;
      // The light grey 0.4 is the specular colour of a material on which none was set.
      NormalEnvLightAt(P, N, {0.4f, 0.4f, 0.4f}, d, s);
      // Limited part, second map and dynamic part are summed before doubling. There is no
      // hemisphere ambient once light maps are in use.
      const Vec3 c = d0 * ((maps.Limit(d * (1.0f - weight)) + maps.L2 + d * weight) * 2.0f + self) +
                     (maps.Limit(s * (1.0f - weight)) + s * weight) * 2.0f;
      return Rgba{c.x, c.y, c.z, 1};
    };
    std::string sample;
    EXPECT_EQ(CountWrong(ReadDeviceBackBuffer(Device()), expected, 3, sample), 0) << sample;
  }
}

TEST_F(GlMaterialFamily, skin_kind_shades_toward_its_translucency_colours_under_its_overlays) {
  const Rgba diffuse = {0.7f, 0.5f, 0.4f, 1.0f};
  const Rgba normal = {0.0f, 0.5f, 0.0f, 0.4f};
  const Rgba translucency = {0.4f, 0.5f, 0.0f, 1.0f};
  const Rgba overlayA = {0.2f, 0.6f, 0.8f, 0.5f};
  const Rgba overlayB = {1.0f, 0.2f, 0.0f, 0.25f};
  std::unique_ptr<CDspStdTexture> diffuseTexture = Uniform(diffuse);
  std::unique_ptr<CDspStdTexture> normalTexture = Uniform(normal);
  std::unique_ptr<CDspStdTexture> translucencyTexture = Uniform(translucency);
  std::unique_ptr<CDspStdTexture> overlayATexture = Uniform(overlayA);
  std::unique_ptr<CDspStdTexture> overlayBTexture = Uniform(overlayB);
  const Vec3 N = TangentNormal(Quantised(normal));
  const Vec3 hemoglobin = {0.58f, 0.2f, 0.24f};
  const Vec3 melanin = {1.0f, 0.71f, 0.32f};
  const Vec3 neutral = {0.87f, 0.91f, 0.96f};
  // Overlay B alone is not drawn. A light behind the quad (z 1) lights
  // nothing directly but gives the sheen toward the eye.
  const struct Case {
    // Which overlays are set on the material, not which are expected to show: the case with b
    // alone must look like the one with neither.
    bool a, b;
    float lightZ;
  } cases[] = {{false, false, kLightPosition.z},
               {true, false, kLightPosition.z},
               {true, true, kLightPosition.z},
               {false, true, kLightPosition.z},
               {false, false, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "overlay A " << c.a << " overlay B " << c.b << " light z " << c.lightZ);
    CMtlSkinLayered material(diffuseTexture.get(), normalTexture.get(), translucencyTexture.get());
    if (c.a) material.SetTexture(CMtlSkinLayered::OverlayASlot, overlayATexture.get());
    if (c.b) material.SetTexture(CMtlSkinLayered::OverlayBSlot, overlayBTexture.get());
    CDspContext context = LitContext();
    // Moves the light in z only. The formula below has to follow by hand, since LightAt is tied to
    // kLightPosition.
    context.LightRecords[0][2] = c.lightZ;
    Clear(0xFF000000u);
    DrawTangentQuad(material, context, kFrameBytes, false);
    Vec3 texel = Quantised(diffuse).rgb();
    if (c.a) texel = Lerp(texel, Quantised(overlayA).rgb(), Quantised(overlayA).a);
    if (c.a && c.b) texel = Lerp(texel, Quantised(overlayB).rgb(), Quantised(overlayB).a);
    const Rgba map = Quantised(translucency);
    auto expected = [&](Vec3 P) {
      const Vec3 L = Vec3{kLightPosition.x, kLightPosition.y, c.lightZ} - P;
      const float attenuation = Saturate(2.0f * std::max(1.0f - Dot(L, L) * kInverseRangeSquared, 0.0f));
      const Lighting t = {kLightColor * attenuation, Normalize(L), Normalize(P - kEye)};
      const float nl = Saturate(Dot(N, t.l));
      // Wrapped lighting: the map's red of 0.4 carries light past the terminator. With nl = 0 the
      // result is 0.6 / 1.6 = 0.375 rather than 0, and the smoothing below turns that into about
      // 0.32.
      const float w = Saturate((nl + 1.5f * map.r) / (1.0f + 1.5f * map.r));
      const float smoothed = w * w * (3.0f - 2.0f * w);
      // Runs from the hemoglobin tint in shadow through melanin to the neutral tint in full light,
      // and is then dimmed by the same smoothed factor.
      const Vec3 cc = Lerp(hemoglobin, Lerp(melanin, neutral, nl), smoothed) * smoothed;
      // A soft-light blend: between multiply and screen, weighted by the base value x itself. For
      // x = 0.5, a k of 1 gives 0.75 and a k of 0 gives 0.25.
      auto blend = [](float x, float k) { return x * k + ((1.0f - (1.0f - x) * (1.0f - k)) - x * k) * x; };
      const Vec3 o = {blend(texel.x, cc.x), blend(texel.y, cc.y), blend(texel.z, cc.z)};
      // V points away from the eye, so the dot product is negative on this quad and `facing` is 0.
      // That fixes the strength at 0.2 * 16 = 3.2 and the exponent at 15 times the map's green.
      const float facing = Saturate(3.0f * Dot(N, t.V));
      const float exponent = 15.0f * (1.0f + 0.1f * facing) * map.g;
      const float strength = 0.2f * (1.0f + 15.0f * (1.0f - facing));
      const Vec3 R = N * (2.0f * Dot(N, t.l)) - t.l;
      // R is the light direction mirrored at the normal. With the light in front it points back to
      // the eye, against V, and the term is 0; with the light behind the quad it follows V and the
      // highlight appears.
      const float highlight = std::pow(Saturate(Dot(R, t.V)), exponent) * strength * map.g;
      const Vec3 ambient = kAmbientSecond + (kAmbientFirst - kAmbientSecond) * (0.5f * N.y + 0.5f);
      const Vec3 col = ambient * texel + t.C * cc * o + t.C * highlight;
      return Rgba{col.x, col.y, col.z, 1};
    };
    std::string sample;
    EXPECT_EQ(CountWrong(ReadDeviceBackBuffer(Device()), expected, 3, sample), 0) << sample;
  }
}

TEST_F(GlMaterialFamily, ghost_adds_its_layers_depth_gradient_and_velvet_rim) {
  // Uniform textures: the colour is the same everywhere whatever the
  // coordinates; "Solid" leaves the blend state as it was (none here).
  const Rgba layerA = {0.5f, 0.25f, 1.0f, 0.5f};
  const Rgba layerB = {0.25f, 0.5f, 0.0f, 0.5f};
  const Rgba depth = {0.5f, 0.5f, 0.25f, 0.5f};
  const Rgba velvet = {1.0f, 0.5f, 0.5f, 0.25f};
  const Vec3 layerColor = {0.5f, 1.0f, 0.5f};
  const Vec3 depthColor = {1.0f, 0.5f, 0.25f};
  const Vec3 velvetColor = {0.25f, 0.5f, 1.0f};
  for (bool withLayerB : {false, true}) {
    SCOPED_TRACE(testing::Message() << "layer B " << withLayerB);
    const std::vector<uint8_t> record =
        Kit::MaterialRecord::CMaterialRecordWriter(CMtlGhostly::kTypeCode, 1).Choice(3).Build();
    CBaseMemoryStreamIn stream(record.data(), static_cast<uint32_t>(record.size()), false, false);
    std::unique_ptr<CDspMaterial> read(ReadMaterial(stream));
    auto* ghost = dynamic_cast<CMtlGhostly*>(read.get());
    ASSERT_NE(ghost, nullptr);
    ghost->LayerA = Uniform(layerA);
    if (withLayerB) ghost->LayerB = Uniform(layerB);
    ghost->DepthGradient = Uniform(depth);
    ghost->VelvetGradient = Uniform(velvet);
    // Index 0 is the depth colour, 1 the colour of the layers and 2 the velvet colour. Three
    // unlike colours reveal a wrong index.
    ghost->SetColor(0, CMatColor(depthColor.x, depthColor.y, depthColor.z), 1.0f);
    ghost->SetColor(1, CMatColor(layerColor.x, layerColor.y, layerColor.z), 1.0f);
    ghost->SetColor(2, CMatColor(velvetColor.x, velvetColor.y, velvetColor.z), 1.0f);
    // Since this kind leaves the blend state alone, a known state is set first; otherwise the
    // result would depend on what was drawn before.
    CDspRenderStateCache::Instance->SetBlendAndAlphaTest(0, 0, 0.5f);
    CDspContext context;
    // A non-zero time moves texture coordinates at most, which uniform textures make invisible.
    context.TimeValues[1] = 10.0f;
    Clear(0xFF000000u);
    DrawPackedQuad(*ghost, context, 255);
    const Rgba a = Quantised(layerA);
    const Rgba b = Quantised(layerB);
    const Rgba d = Quantised(depth);
    const Rgba v = Quantised(velvet);
    Vec3 layer = a.rgb() * a.a;
    if (withLayerB) layer = layer + b.rgb() * b.a;
    // Each map is weighted by its own alpha and its own colour, and the terms add up. Red comes to
    // 0.126 + 0.252 + 0.063, about 0.44, and to about 0.50 with layer B.
    const Vec3 want = layer * layerColor + d.rgb() * depthColor * d.a + v.rgb() * velvetColor * v.a;
    std::string sample;
    EXPECT_EQ(CountWrong(
                  ReadDeviceBackBuffer(Device()),
                  [&](Vec3) {
                    return Rgba{want.x, want.y, want.z, 1};
                  },
                  2, sample),
              0)
        << sample;
  }
}

TEST_F(GlMaterialFamily, translucent_kind_draws_its_formula_over_the_2d_background) {
  // Object normals facing the eye, a uniform 2D background standing for the
  // scene behind: translucency, glow, highlights, Fresnel reflection and
  // refraction of the background all enter.
  const Rgba diffuse = {0.6f, 0.4f, 0.2f, 1.0f};
  const Rgba normalMap = {0.5f, 0.5f, 0.0f, 1.0f};
  const Rgba specific = {0.0f, 0.5f, 0.75f, 0.25f};
  const Rgba background = {0.2f, 0.6f, 0.9f, 1.0f};
  const Vec3 glow = {0.05f, 0.1f, 0.0f};
  const Vec3 specularColor = {0.5f, 0.5f, 1.0f};
  using Kit::MaterialRecord::Code;
  const std::vector<uint8_t> record = Kit::MaterialRecord::CMaterialRecordWriter(CMtlTranslucent::kTypeCode, 1)
                                          .Choice(0)
                                          .Choice(1)
                                          .Choice(2)
                                          .Choice(0)
                                          .Color(Code("spcl"), specularColor.x, specularColor.y, specularColor.z)
                                          .Color(Code("cst1"), glow.x, glow.y, glow.z)
                                          .Float(Code("cst2"), 0.8f)
                                          .Float(Code("cst3"), 0.3f)
                                          .Float(Code("cst4"), 0.5f)
                                          .Float(Code("cst5"), 2.0f)
                                          .Build();
  CBaseMemoryStreamIn stream(record.data(), static_cast<uint32_t>(record.size()), false, false);
  std::unique_ptr<CDspMaterial> read(ReadMaterial(stream));
  auto* material = dynamic_cast<CMtlTranslucent*>(read.get());
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->Model, 2);
  // The record's 'cst5' value of 2 does not end up here. The exponent is 5, and the formula below
  // raises to that power.
  EXPECT_EQ(material->FresnelExponent, 5.0f);
  EXPECT_EQ(material->GetPassMask(), 1u);
  material->Diffuse = Uniform(diffuse);
  material->Normals = Uniform(normalMap);
  material->Specific = Uniform(specific);
  std::unique_ptr<CDspStdTexture> backgroundTexture = Uniform(background);

  CScnTextureSet set;
  CDspContext context = LitContext();
  // Without a 2D background the cube model stands in.
  context.LightMapSource = &set;
  // Bind alone is enough to make the handler choose a model, so the fallback is checked without
  // drawing.
  material->Bind(*m_view, context, nullptr);
  EXPECT_EQ(CMtlTranslucentHandler::Peek()->LastModel, 1);
  set.SetTexture(CMtlTranslucent::kBackgroundSlot, backgroundTexture.get(), kMatIdentityMatrix44);
  Clear(0xFF000000u);
  DrawTangentQuad(*material, context, kFrameBytes, false);
  EXPECT_EQ(CMtlTranslucentHandler::Peek()->LastModel, 2);
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  // These are the cached states after the draw has ended its passes, so they also show what the
  // next material will find.
  EXPECT_EQ(cache->GetBlendMode(), 0);
  EXPECT_EQ(cache->GetCullMode(), 2);
  EXPECT_EQ(cache->GetDepthMode(), 3);

  const Vec3 d = Quantised(diffuse).rgb();
  const Rgba sp = Quantised(specific);
  const Vec3 bg = Quantised(background).rgb();
  const Vec3 N = Normalize(Quantised(normalMap).rgb() * 2.0f - Vec3{1, 1, 1});
  const CDspViewMatrices& matrices = m_view->GetMatrices();
  const Vec3 forward = {matrices.Camera.axisZ.x, matrices.Camera.axisZ.y, matrices.Camera.axisZ.z};
  auto expected = [&](Vec3 P) {
    const Lighting t = LightAt(P);
    // The projection's m33 blends two eye directions: with 0, as in a perspective projection, it
    // is the direction to the point; with 1, as in a parallel one, the camera's forward axis
    // everywhere.
    const Vec3 E = Normalize(Lerp(t.V, forward, matrices.Projection.m33));
    const float c = Dot(E, N);
    const Vec3 D = t.C * (2.0f * Saturate(Dot(N, t.l)));
    // The highlight carries the specular colour here and is multiplied by it once more in the sum
    // below, after the clamp.
    const Vec3 raw = t.C * specularColor * std::pow(Saturate(Dot(N, Normalize(t.l - E))), 32.0f);
    const Vec3 S = {Saturate(raw.x), Saturate(raw.y), Saturate(raw.z)};
    // Transmission is strongest where the surface faces the eye: at the centre about 0.75 * 0.8 =
    // 0.6. The absolute value is needed because E points away from the eye and c is negative.
    const float tau = Saturate(std::abs(c) * sp.b * 0.8f);
    // The factors 0.3 and 0.5 are the record's 'cst3' and 'cst4'. Facing the eye, the reflection
    // is 0.3, and it grows toward grazing angles.
    const float F = Saturate(0.3f + 0.5f * std::pow(1.0f - std::abs(c), 5.0f));
    const Vec3 colour = d * D * (1.0f - tau) + d * sp.a + glow + specularColor * S + bg * (sp.g * F);
    // What is not reflected is transmitted: at the centre 0.6 * 0.7, about 0.42 of the background,
    // comes through on top of the surface colour.
    const Vec3 out = bg * (tau * (1.0f - F)) + colour;
    return Rgba{Saturate(out.x), Saturate(out.y), Saturate(out.z), 1};
  };
  // Mid-range values, so that a wrong term shows.
  const Rgba centre = expected({0, 0, kQuadZ});
  // A channel clipped at 0 or 1 would match even with a wrong term, so the formula itself must
  // first stay well inside the range.
  for (float channel : {centre.r, centre.g, centre.b}) {
    EXPECT_GT(channel, 0.1f);
    EXPECT_LT(channel, 0.95f);
  }
  std::string sample;
  EXPECT_EQ(CountWrong(ReadDeviceBackBuffer(Device()), expected, 3, sample), 0) << sample;
}

TEST_F(GlMaterialFamily, four_kinds_side_by_side_match_the_reviewed_golden_image) {
  // Specular diffuse ('ms'), object normals ('sa'), lacquer ('sl') and the
  // translucent kind over a 2D background ('tl'), one per quadrant, under
  // the pass's point light.
  using Kit::MaterialRecord::CMaterialRecordWriter;
  using Kit::MaterialRecord::Code;
  // Returns the owner. The typed pointers taken from it below are borrowed, so sa, sl and tl have
  // to live until the drawing is done.
  auto read = [](const std::vector<uint8_t>& record) {
    CBaseMemoryStreamIn stream(record.data(), static_cast<uint32_t>(record.size()), false, false);
    return std::unique_ptr<CDspMaterial>(ReadMaterial(stream));
  };
  std::unique_ptr<CMtlMPMaterial> specular = Read(0x6D73);
  ASSERT_NE(specular, nullptr);
  specular->Textures[MtlMPDiffuseSlot] = Uniform(kDiffuse);
  specular->Textures[MtlMPSpecularSlot] = Uniform(kSpecular);
  std::unique_ptr<CDspMaterial> sa = read(CMaterialRecordWriter(CMtlSpecularObjectNormalAO::kTypeCode, 1).Build());
  auto* normals = dynamic_cast<CMtlSpecularObjectNormalAO*>(sa.get());
  ASSERT_NE(normals, nullptr);
  normals->Diffuse = Uniform({0.3f, 0.7f, 0.4f, 1.0f});
  normals->Normals = Uniform({0.7f, 0.6f, 0.1f, 1.0f});
  std::unique_ptr<CDspMaterial> sl = read(CMaterialRecordWriter(CMtlSpecularObjectNormalLacquer::kTypeCode, 1)
                                              .Color(Code("cst1"), 0.9f, 0.2f, 0.2f)
                                              .Build());
  auto* lacquer = dynamic_cast<CMtlSpecularObjectNormalLacquer*>(sl.get());
  ASSERT_NE(lacquer, nullptr);
  lacquer->Diffuse = Uniform({0.9f, 0.9f, 0.8f, 1.0f});
  lacquer->Normals = Uniform({0.4f, 0.55f, 0.1f, 1.0f});
  lacquer->Specific = Uniform({0.8f, 0.0f, 0.0f, 1.0f});
  std::unique_ptr<CDspMaterial> tl = read(CMaterialRecordWriter(CMtlTranslucent::kTypeCode, 1)
                                              .Choice(0)
                                              .Choice(1)
                                              .Choice(2)
                                              .Choice(0)
                                              .Color(Code("spcl"), 0.6f, 0.6f, 1.0f)
                                              .Float(Code("cst3"), 0.2f)
                                              .Float(Code("cst4"), 0.6f)
                                              .Build());
  auto* glass = dynamic_cast<CMtlTranslucent*>(tl.get());
  ASSERT_NE(glass, nullptr);
  glass->Diffuse = Uniform({0.5f, 0.6f, 0.7f, 1.0f});
  glass->Normals = Uniform({0.55f, 0.45f, 0.0f, 1.0f});
  glass->Specific = Uniform({0.0f, 0.6f, 0.8f, 0.1f});
  std::unique_ptr<CDspStdTexture> background = Uniform({0.9f, 0.5f, 0.1f, 1.0f});
  CScnTextureSet set;
  set.SetTexture(CMtlTranslucent::kBackgroundSlot, background.get(), kMatIdentityMatrix44);

  // Comes before the first viewport change, because a Direct3D clear without rectangles covers
  // only the current viewport.
  Clear(0xFF202020u);
  const uint32_t half = kSize / 2;
  auto quadrant = [&](uint32_t x, uint32_t y) {
    // The quads fill the clip space, so a viewport of 16 by 16 pixels shrinks a whole quad into
    // its quarter.
    D3DVIEWPORT9 viewport{x, y, half, half, 0.0f, 1.0f};
    Device()->SetViewport(&viewport);
  };
  CDspContext context = LitContext();
  quadrant(0, 0);
  DrawQuad(*specular, context);
  quadrant(half, 0);
  DrawCompactQuad(*normals, context);
  quadrant(0, half);
  DrawCompactQuad(*lacquer, context);
  quadrant(half, half);
  // Attached only for the last quadrant, since the translucent kind is the one that needs the
  // background.
  context.LightMapSource = &set;
  DrawTangentQuad(*glass, context, kFrameBytes, false);
  const std::vector<uint32_t> pixels = ReadDeviceBackBuffer(Device());
  // Stops the test before the comparison when the readback does not hold the 1024 pixels that the
  // given width and height promise.
  ASSERT_EQ(pixels.size(), kSize * kSize);
  golden_test::ExpectGolden("material_kinds", pixels, kSize, kSize, 3);
}

TEST_F(GlMaterialFamily, kinds_share_one_handler_until_the_display_goes) {
  std::unique_ptr<CMtlMPMaterial> first = Read(0x6D64);
  std::unique_ptr<CMtlMPMaterial> second = Read(0x6D64);
  std::unique_ptr<CMtlMPMaterial> unshaded = Read(0x6D75);
  CDspContext context;
  // No handler exists until a material of the kind is bound; reading the materials above does not
  // create one. This also shows that nothing is left over from a display used by an earlier test.
  EXPECT_EQ(CMtlMPDiffuseHandler::Peek(), nullptr);
  first->Bind(*m_view, context, nullptr);
  CMtlMPDiffuseHandler* handler = CMtlMPDiffuseHandler::Peek();
  ASSERT_NE(handler, nullptr);
  second->Bind(*m_view, context, nullptr);
  EXPECT_EQ(CMtlMPDiffuseHandler::Peek(), handler);
  unshaded->Bind(*m_view, context, nullptr);
  ASSERT_NE(CMtlMPDiffuseUnshadedHandler::Peek(), nullptr);
  // The two handlers are of different classes, so their addresses are compared as void pointers.
  // They are separate objects although they report the same name.
  EXPECT_NE(static_cast<void*>(CMtlMPDiffuseUnshadedHandler::Peek()), static_cast<void*>(handler));
  EXPECT_EQ(CMtlMPDiffuseUnshadedHandler::Peek()->GetName(), "MP Diffuse");
  EXPECT_EQ(handler->GetName(), "MP Diffuse");

  // Follows the order of TearDown: callbacks, then view, then display.
  CMtlMaterialCallbacks::Instance->Unregister();
  delete m_view;
  m_view = nullptr;
  DestroyDspMain();
  // The three materials are still alive at this point, so it is the end of the display and not of
  // the materials that removes the handlers. They are destroyed afterwards and must not need the
  // display for it.
  EXPECT_EQ(CMtlMPDiffuseHandler::Peek(), nullptr);
  EXPECT_EQ(CMtlMPDiffuseUnshadedHandler::Peek(), nullptr);
}

}  // namespace
