/*
 * Drives the render state, sampler, shader and constant setters against a recording device and
 * compares the calls that reach it, as text, with the expected sequence. A setter remembers what
 * it last sent, so the tests look both at what is written and at what is skipped on a repeat. The
 * second group of tests works on the shader and declaration tables behind the handles: capacity,
 * reuse of freed handles, and what is stored when the device refuses a shader. The log has to be
 * emptied between steps, or an expectation would also see earlier calls.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/shader_manager.h"
#include "code_shared/display/statistics.h"
#include "code_shared/display/vertex_state_cache.h"
#include "code_shared/math/plane.h"
#include "recorder_display.h"

using dsp_test::RecorderDisplay;

namespace {

// Builds the text the recorder logs for a successful call. The tests compare whole strings, so
// spacing and the decimal form of the state number must match the recorder's exactly.
std::string RS(D3DRENDERSTATETYPE state, uint32_t value) {
  return "SetRenderState(" + std::to_string(state) + ", " + std::to_string(value) + ")";
}

std::string SS(uint32_t stage, D3DSAMPLERSTATETYPE type, uint32_t value) {
  return "SetSamplerState(" + std::to_string(stage) + ", " + std::to_string(type) + ", " + std::to_string(value) + ")";
}

// Opens a windowed display with anisotropy 8, begins a frame and then clears the log, so that a
// test sees only the calls it causes itself.
class StateCache : public RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    CDspDisplaySettings settings = Windowed();
    // The filter test expects this 8 back as the maximum anisotropy.
    settings.anisotropy = 8;
    ASSERT_TRUE(Open(settings));
    ASSERT_TRUE(Main()->BeginFrame());
    cache = CDspRenderStateCache::Instance;
    vertex = CDspVertexStateCache::Instance;
    Device()->ClearLog();
  }
  // Returns the log and empties it, so consecutive expectations cover only the calls made since
  // the previous Take.
  std::vector<std::string> Take() {
    std::vector<std::string> log = Device()->Log();
    Device()->ClearLog();
    return log;
  }
  CDspRenderStateCache* cache = nullptr;
  CDspVertexStateCache* vertex = nullptr;
};

TEST_F(StateCache, an_unchanged_blend_and_alpha_test_is_skipped_until_the_cache_is_invalidated) {
  cache->SetBlendAndAlphaTest(5, 0, 0.5f);
  const std::vector<std::string> first = {RS(D3DRS_ALPHABLENDENABLE, 1), RS(D3DRS_BLENDOP, D3DBLENDOP_ADD),
                                          RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
                                          RS(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), RS(D3DRS_ALPHATESTENABLE, 0)};
  EXPECT_EQ(Take(), first);
  cache->SetBlendAndAlphaTest(5, 0, 0.5f);
  EXPECT_TRUE(Take().empty());
  // Invalidate writes nothing by itself: the log afterwards equals the first one exactly. It only
  // makes the next call send everything again.
  cache->Invalidate();
  cache->SetBlendAndAlphaTest(5, 0, 0.5f);
  EXPECT_EQ(Take(), first);
  // Only the part that changed reaches the device.
  cache->SetBlendAndAlphaTest(5, 1, 0.5f);
  // The blend mode is still 5, so no blend state appears. The reference is scaled to a byte and
  // truncated: 0.5 x 255 = 127.5 gives 127.
  EXPECT_EQ(Take(), (std::vector<std::string>{RS(D3DRS_ALPHATESTENABLE, 1), RS(D3DRS_ALPHAFUNC, D3DCMP_GREATER),
                                              RS(D3DRS_ALPHAREF, 127)}));
  cache->SetBlendAndAlphaTest(1, 1, 0.5f);
  // Now only the blend half differs, so the alpha test states are absent. Mode 1 also switches
  // separate alpha blending off before it sets its own factors.
  EXPECT_EQ(Take(), (std::vector<std::string>{RS(D3DRS_SEPARATEALPHABLENDENABLE, 0), RS(D3DRS_ALPHABLENDENABLE, 1),
                                              RS(D3DRS_BLENDOP, D3DBLENDOP_ADD), RS(D3DRS_SRCBLEND, D3DBLEND_ONE),
                                              RS(D3DRS_DESTBLEND, D3DBLEND_ONE)}));
}

TEST_F(StateCache, each_blend_mode_sets_its_operation_and_factors) {
  struct Case {
    int32_t mode;
    D3DBLENDOP op;
    D3DBLEND source, destination;
  } cases[] = {{2, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR},
               {3, D3DBLENDOP_REVSUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
               {4, D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},
               {6, D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR},
               {7, D3DBLENDOP_ADD, D3DBLEND_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR}};
  cache->SetBlendAndAlphaTest(0, 0, 0.0f);
  // Mode 0 just disables blending; the operation and factors are left as they were, since the
  // device ignores them while blending is off.
  EXPECT_EQ(Take(), (std::vector<std::string>{RS(D3DRS_ALPHABLENDENABLE, 0), RS(D3DRS_ALPHATESTENABLE, 0)}));
  // The alpha test arguments stay at 0 throughout, so the four blend writes are all that a mode
  // change may log.
  for (const Case& c : cases) {
    cache->SetBlendAndAlphaTest(c.mode, 0, 0.0f);
    EXPECT_EQ(Take(), (std::vector<std::string>{RS(D3DRS_ALPHABLENDENABLE, 1), RS(D3DRS_BLENDOP, c.op),
                                                RS(D3DRS_SRCBLEND, c.source), RS(D3DRS_DESTBLEND, c.destination)}))
        << c.mode;
  }
  // Unknown codes are remembered and set nothing, so a repeat is skipped too.
  cache->SetBlendAndAlphaTest(8, 3, 0.0f);
  EXPECT_TRUE(Take().empty());
}

TEST_F(StateCache, depth_modes_set_write_and_compare_and_skip_repeats) {
  cache->SetDepthMode(9);
  EXPECT_EQ(Take(), (std::vector<std::string>{RS(D3DRS_ZWRITEENABLE, 0), RS(D3DRS_ZFUNC, D3DCMP_LESS)}));
  cache->SetDepthMode(9);
  EXPECT_TRUE(Take().empty());
  cache->SetDepthMode(0);
  EXPECT_EQ(Take(), (std::vector<std::string>{RS(D3DRS_ZWRITEENABLE, 1), RS(D3DRS_ZFUNC, D3DCMP_ALWAYS)}));
  // Mode 12 sends neither a write flag nor a compare function.
  cache->SetDepthMode(12);
  EXPECT_TRUE(Take().empty());
}

TEST_F(StateCache, colour_mask_blend_factor_cull_fill_and_stencil_translate_their_codes) {
  // The mask bits are ordered differently from Direct3D's, where alpha is 8: code 1 gives alpha
  // alone, and 14, with bits 1 to 3 set, gives 7, which is red, green and blue.
  cache->SetColorWriteMask(1);
  cache->SetColorWriteMask(14);
  // The level is clamped to one before it is spread over all four bytes: 1.5 gives 0xFF in each,
  // 0.5 gives 127, that is 0x7F.
  cache->SetBlendFactor(1.5f);
  cache->SetBlendFactor(0.5f);
  // The cull, fill and stencil codes used here are one below the Direct3D value: cull 2 gives
  // D3DCULL_CCW, which is 3. The repeated call must leave a single entry in the log.
  cache->SetCullMode(2);
  cache->SetCullMode(2);
  cache->SetFillMode(1);
  cache->SetStencilEnable(true);
  cache->SetStencilOps(6, 3, 7);
  cache->SetStencilFunc(5, 128);
  // SetRenderState takes an integer, so both biases travel as the raw bits of the float and not as
  // converted numbers.
  cache->SetDepthBias(-0.5f, 2.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        RS(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_ALPHA),
                        RS(D3DRS_COLORWRITEENABLE, 7),
                        RS(D3DRS_BLENDFACTOR, 0xFFFFFFFFu),
                        RS(D3DRS_BLENDFACTOR, 0x7F7F7F7Fu),
                        RS(D3DRS_CULLMODE, D3DCULL_CCW),
                        RS(D3DRS_FILLMODE, D3DFILL_WIREFRAME),
                        RS(D3DRS_STENCILENABLE, 1),
                        RS(D3DRS_STENCILPASS, D3DSTENCILOP_INCR),
                        RS(D3DRS_STENCILFAIL, D3DSTENCILOP_INCRSAT),
                        RS(D3DRS_STENCILZFAIL, D3DSTENCILOP_DECR),
                        RS(D3DRS_STENCILREF, 128),
                        RS(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL),
                        RS(D3DRS_DEPTHBIAS, D3DFloatBits(-0.5f)),
                        RS(D3DRS_SLOPESCALEDEPTHBIAS, D3DFloatBits(2.0f)),
                    }));
  // Codes past the tables set nothing instead of reading past them.
  cache->SetFillMode(7);
  // Stencil code 7 above maps to D3DSTENCILOP_DECR, the last operation, so 8 is the first code
  // past the end. The -1 probes the other side, where a check of the upper bound alone would let a
  // negative index through.
  cache->SetStencilOps(8, -1, 99);
  EXPECT_TRUE(Take().empty());
}

TEST_F(StateCache, sampler_address_modes_compare_u_and_v) {
  cache->SetAddressModeUV(3, 1, 0);
  EXPECT_EQ(Take(), (std::vector<std::string>{SS(3, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP),
                                              SS(3, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP)}));
  // U is already clamped, yet it is written again: once SetAddressMode does not skip the call it
  // sends all three axes.
  cache->SetAddressMode(3, 1);
  EXPECT_EQ(Take(), (std::vector<std::string>{SS(3, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP),
                                              SS(3, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP),
                                              SS(3, D3DSAMP_ADDRESSW, D3DTADDRESS_CLAMP)}));
  cache->SetAddressMode(3, 1);
  cache->SetAddressModeUV(3, 1, 1);
  EXPECT_TRUE(Take().empty());
  // Here the axes are compared one by one: U keeps its clamp and is not sent, and only V changes
  // to mirror.
  cache->SetAddressModeUV(3, 1, 3);
  EXPECT_EQ(Take(), (std::vector<std::string>{SS(3, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR)}));
}

TEST_F(StateCache, filters_set_their_trio_and_anisotropy_is_capped_by_the_settings) {
  // Filter 2 asks for anisotropic minification and therefore sends a maximum too, taken from the
  // display settings. Filter 1 below uses points throughout and sends no maximum.
  cache->SetFilter(0, 2);
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        SS(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR), SS(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR),
                        SS(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC), SS(0, D3DSAMP_MAXANISOTROPY, 8)}));
  cache->SetFilter(1, 1);
  EXPECT_EQ(Take(),
            (std::vector<std::string>{SS(1, D3DSAMP_MIPFILTER, D3DTEXF_POINT), SS(1, D3DSAMP_MAGFILTER, D3DTEXF_POINT),
                                      SS(1, D3DSAMP_MINFILTER, D3DTEXF_POINT)}));
  cache->SetFilter(2, 7);
  cache->SetFilter(2, 7);
  // Direct3D 9 has sixteen pixel samplers, 0 to 15, so stage 16 is the first one out of range and
  // is ignored.
  cache->SetFilter(16, 0);
  EXPECT_TRUE(Take().empty());
}

TEST_F(StateCache, the_default_gamma_ramp_is_straight) {
  cache->SetGamma(0.0f, 1.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"SetGammaRamp(0, 1)"}));
  const D3DGAMMARAMP& ramp = Device()->GammaRamp();
  // An entry is its index / 256 x 65535, truncated: 128 gives 32767.5 and so 32767. Because the
  // divisor is 256, the last entry, 255, stays a little below 65535.
  EXPECT_EQ(ramp.red[128], 32767);
  EXPECT_EQ(ramp.green[128], 32767);
  EXPECT_EQ(ramp.blue[128], 32767);
  EXPECT_EQ(ramp.red[0], 0);
  EXPECT_EQ(ramp.red[255], static_cast<uint16_t>(255.0f / 256.0f * 65535.0f));
  cache->SetGamma(1.0f, 2.0f);
  EXPECT_EQ(Device()->GammaRamp().red[255], 65535);  // clamped
}

// Converting a float to an integer is undefined in C++ when the value does not fit or is not a
// number, so the setters have to bring it into range first. Negative values and NaN end at 0,
// values above one at 255.
TEST_F(StateCache, references_and_levels_outside_zero_to_one_give_bytes_the_device_takes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float reference;
    uint32_t written;
  } cases[] = {{-0.5f, 0}, {2.0f, 255}, {1e30f, 255}, {nan, 0}};
  for (const Case& c : cases) {
    // Makes the cache forget the previous case. Without this a write could be skipped, for
    // instance between 2 and 1e30, which both end as 255.
    cache->Invalidate();
    cache->SetBlendAndAlphaTest(0, 1, c.reference);
    // The comma in the prefix keeps the state's number from matching a longer number that starts
    // with the same digits. The log is not cleared inside the loop, so back() picks the write of
    // the current case.
    EXPECT_EQ(Device()->LogEntries("SetRenderState(" + std::to_string(D3DRS_ALPHAREF) + ",").back(),
              RS(D3DRS_ALPHAREF, c.written))
        << c.reference;
  }
  Device()->ClearLog();
  cache->SetBlendFactor(nan);
  EXPECT_EQ(Take(), (std::vector<std::string>{RS(D3DRS_BLENDFACTOR, 0)}));
  cache->SetGamma(nan, 1.0f);
  EXPECT_EQ(Device()->GammaRamp().red[200], 0);
  EXPECT_EQ(Device()->GammaRamp().blue[255], 0);
}

TEST_F(StateCache, shaders_bind_by_the_kind_of_their_entry_and_count_switches) {
  const char text[] = "void main() {}";
  int32_t vs = -1, ps = -1;
  ASSERT_TRUE(Main()->CreateVertexShader(text, sizeof text, vs));
  ASSERT_TRUE(Main()->CreatePixelShader(text, sizeof text, ps));
  Device()->ClearLog();
  vertex->SetVertexShader(ps);  // a pixel-shader entry binds as a pixel shader
  EXPECT_NE(Device()->BoundPixelShader(), nullptr);
  EXPECT_EQ(Device()->BoundVertexShader(), nullptr);
  // Skipped: the vertex setter compares handles with the one it last received, whatever kind of
  // shader that handle named.
  vertex->SetVertexShader(ps);
  vertex->SetVertexShader(vs);
  cache->SetPixelShader(ps);
  cache->SetPixelShader(ps);
  // One pixel bind comes from the vertex setter and one from the pixel setter, which keeps its own
  // remembered handle and so does not know of the first.
  EXPECT_EQ(Count("SetPixelShader("), 2u);
  EXPECT_EQ(Count("SetVertexShader("), 1u);
  // Switches are counted by the setter that was called, not by the kind bound: ps and then vs
  // through the vertex setter make two, although the device saw one vertex shader.
  EXPECT_EQ(CDspStatistics::Instance->VertexShaderSwitches, 2u);
  EXPECT_EQ(CDspStatistics::Instance->PixelShaderSwitches, 1u);
  // A handle naming no entry sets nothing but stays remembered.
  Device()->ClearLog();
  cache->SetPixelShader(250);
  cache->SetPixelShader(250);
  EXPECT_TRUE(Take().empty());
  // Clearing reaches the device even though the remembered handle, 250, had bound nothing.
  cache->ClearPixelShader();
  EXPECT_EQ(Take(), (std::vector<std::string>{"SetPixelShader(null) = D3D_OK"}));
}

TEST_F(StateCache, a_released_shader_handle_reused_by_a_new_shader_is_bound_again) {
  const char text[] = "void main() {}";
  int32_t first = -1, second = -1;
  ASSERT_TRUE(Main()->CreatePixelShader(text, sizeof text, first));
  cache->SetPixelShader(first);
  Main()->ReleaseShader(first);
  ASSERT_TRUE(Main()->CreatePixelShader(text, sizeof text, second));
  // The lowest free handle is reused, so both shaders carry the same number. If releasing did not
  // make the cache forget it, the comparison would skip the bind and the device would keep the old
  // shader.
  ASSERT_EQ(first, second);
  Device()->ClearLog();
  cache->SetPixelShader(second);
  EXPECT_EQ(Count("SetPixelShader("), 1u);
}

TEST_F(StateCache, constants_and_clip_planes_go_to_the_device) {
  const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  vertex->SetVertexShaderConstants(values, 11, 2);
  cache->SetPixelShaderConstants(values, 3, 1);
  // The plane goes to the device as its normal followed by 2.5. The enable state is a bit mask, so
  // 1 switches on plane 0 alone.
  vertex->SetClipPlane(CMatPlane(CMatVector3(0, 1, 0), 2.5f));
  vertex->DisableClipPlanes();
  EXPECT_EQ(Take(), (std::vector<std::string>{"SetVertexShaderConstantF(11, 2)", "SetPixelShaderConstantF(3, 1)",
                                              "SetClipPlane(0, 0, 1, 0, 2.5)", RS(D3DRS_CLIPPLANEENABLE, 1),
                                              RS(D3DRS_CLIPPLANEENABLE, 0)}));
  // A register holds four floats, so register 11 starts at float 44. Five further is the second
  // float of register 12, which is values[5], or 6.
  EXPECT_EQ(Device()->VertexConstants()[11 * 4 + 5], 6.0f);
}

TEST_F(StateCache, textures_compare_objects_and_clearing_always_reaches_the_device) {
  // Clearing writes without comparing, and it also makes the cache remember null, which is why the
  // SetTexture after it is skipped.
  cache->ClearTexture(2);
  cache->SetTexture(2, nullptr);  // already believed clear
  EXPECT_EQ(Take(), (std::vector<std::string>{"SetTexture(2, null)"}));
}

class ShaderTable : public RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open());
  }
};

TEST_F(ShaderTable, the_table_holds_300_shaders_and_reuses_the_lowest_free_handle) {
  const char text[] = "void main() {}";
  int32_t handle = -1;
  // Vertex and pixel shaders share this one table, so 300 vertex shaders leave no room for a pixel
  // shader either.
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(Main()->CreateVertexShader(text, sizeof text, handle));
  EXPECT_EQ(handle, 299);
  EXPECT_FALSE(Main()->CreateVertexShader(text, sizeof text, handle));
  EXPECT_EQ(handle, -1);
  // A recognisable value: the two create calls fail differently, the vertex one setting its handle
  // to -1 and the pixel one not touching it.
  handle = 77;
  EXPECT_FALSE(Main()->CreatePixelShader(text, sizeof text, handle));
  EXPECT_EQ(handle, 77);  // a full table leaves a pixel shader's handle alone
  Main()->ReleaseShader(7);
  // Releasing a free handle, or one just outside 0 to 299, has to be harmless.
  Main()->ReleaseShader(7);
  Main()->ReleaseShader(300);
  Main()->ReleaseShader(-1);
  ASSERT_TRUE(Main()->CreatePixelShader(text, sizeof text, handle));
  EXPECT_EQ(handle, 7);
  // The statistic counts successful creations, 300 + 1, and neither the failed attempts nor the
  // release changes it.
  EXPECT_EQ(CDspStatistics::Instance->ShaderCount, 301u);
}

TEST_F(ShaderTable, a_refused_shader_is_still_stored_and_binds_nothing) {
  Device()->FailNext("CreateVertexShader", E_FAIL);
  const char text[] = "broken";
  int32_t handle = -1;
  // Creation still reports success, so a caller cannot learn of the refusal from the return value;
  // only the null device object shows it.
  ASSERT_TRUE(Main()->CreateVertexShader(text, sizeof text, handle));
  const CDspShaderManager::ShaderEntry* entry = CDspShaderManager::Instance->GetShader(handle);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->object->vertexShader, nullptr);
  // The code is kept in whole 32-bit words: the text is 7 bytes with its terminator, and 7 / 4
  // gives one word, while size keeps the full 7.
  EXPECT_EQ(entry->object->code.size(), sizeof text / 4);
  EXPECT_EQ(entry->object->size, sizeof text);
}

// Assembly text is GLSL of ours: it reaches the device as the shader's code,
// terminator included, without a message.
TEST_F(ShaderTable, assembly_hands_its_text_to_the_device_quietly) {
  const char text[] = "void main() { gl_Position = vec4(0.0); }";
  int32_t vertex = -1;
  int32_t pixel = -1;
  ASSERT_TRUE(Main()->AssembleVertexShader(text, vertex));
  ASSERT_TRUE(Main()->AssemblePixelShader("void main() { oC0 = vec4(1.0); }", pixel));
  EXPECT_NE(vertex, pixel);
  const CDspShaderManager::ShaderEntry* entry = CDspShaderManager::Instance->GetShader(vertex);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->kind, 0);
  EXPECT_EQ(entry->object->size, sizeof text);
  // The kind, 0 for vertex and 1 for pixel, decides which device call a handle leads to when it is
  // bound.
  EXPECT_EQ(CDspShaderManager::Instance->GetShader(pixel)->kind, 1);
  EXPECT_TRUE(dsp_test::Boxes().empty());
}

TEST_F(ShaderTable, a_declaration_entry_keeps_its_first_twenty_records) {
  // 25 records and the end marker. The offsets step by 4 because a FLOAT1 element takes four
  // bytes.
  std::vector<D3DVERTEXELEMENT9> list(26);
  for (size_t i = 0; i < 25; ++i)
    list[i] = {0, static_cast<uint16_t>(4 * i), D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_TEXCOORD, static_cast<uint8_t>(i)};
  list[25] = D3DDECL_END();
  int32_t handle = -1;
  ASSERT_TRUE(CDspShaderManager::Instance->CreateDeclaration(list.data(), handle));
  const CDspShaderManager::DeclarationEntry* entry = CDspShaderManager::Instance->GetDeclaration(handle);
  ASSERT_NE(entry, nullptr);
  // Only the entry's own copy is cut to 20 records. The list passed to the device stays whole, so
  // the declaration object knows more elements than the entry does.
  EXPECT_EQ(entry->elementCount, 20u);
  EXPECT_EQ(entry->elements[19].UsageIndex, 19);
  uint32_t count = 0;
  // Room for the longest declaration Direct3D 9 allows plus its end marker, since GetDeclaration
  // writes the full list.
  D3DVERTEXELEMENT9 stored[D3DMAXDECLLENGTH + 1];
  entry->declaration->GetDeclaration(stored, &count);
  EXPECT_EQ(count, 26u);  // the device got the whole list
  EXPECT_EQ(CDspStatistics::Instance->DeclarationCount, 1u);
}

}  // namespace
