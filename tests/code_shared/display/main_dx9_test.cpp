/*
 * Drives the display's main object on a recording device, which logs its calls and can be told to
 * fail or to be lost. Tests set up the device's abilities, open it with chosen settings, and then
 * check the returned values, the log and the captured message boxes. The order of calls matters
 * throughout: a main object comes first, then a device, then frames. Many tests clear the log
 * after opening, so that only the calls under test are counted. Fixtures that need other abilities
 * override MakeSetup.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "code_shared/display/dx9/device_object_dx9.h"
#include "code_shared/display/statistics.h"
#include "code_shared/display/texture_hooks.h"
#include "code_shared/display/vertex_format.h"
#include "recorder_display.h"

using dsp_test::Boxes;
using dsp_test::RecorderDisplay;

namespace {

// Leaves the device unopened, as several tests examine the main object without one or open it with
// settings of their own.
class DisplayMain : public RecorderDisplay {};

TEST_F(DisplayMain, a_second_creation_and_an_unknown_kind_are_refused) {
  CDspMain* first = CDspMain::Instance;
  // There can be one main object at a time. The refusal must leave the existing one in place,
  // which the next line checks by its address.
  EXPECT_FALSE(CreateDspMain(0, nullptr, nullptr, false));
  EXPECT_EQ(CDspMain::Instance, first);
  DestroyDspMain();
  EXPECT_EQ(CDspMain::Instance, nullptr);
  // Asked for with no object present, so this refusal can only come from the kind.
  EXPECT_FALSE(CreateDspMain(1, nullptr, nullptr, false));
  EXPECT_EQ(CDspMain::Instance, nullptr);
  // Ends the test with a main object in place again for the fixture's teardown.
  ASSERT_TRUE(CreateDspMain(0, nullptr, nullptr, false));
}

TEST_F(DisplayMain, adapter_names_come_from_the_identifiers_and_past_the_end_are_invalid) {
  std::string name;
  Main()->GetAdapterName(name, 0);
  EXPECT_EQ(name, "Recorder adapter");
  // Adapters are numbered from 0, so the count itself is the first index past the end.
  Main()->GetAdapterName(name, Main()->GetAdapterCount());
  EXPECT_EQ(name, "<Invalid adapter>");
  // SelectAdapter answers false even for adapter 0, which exists.
  EXPECT_FALSE(Main()->SelectAdapter(0));
}

TEST_F(DisplayMain, vertex_sizes_count_rows_whose_bits_are_all_still_present) {
  struct Case {
    uint32_t mask;
    int32_t size;
  } cases[] = {{0x1 | 0x800 | 0x20000, 32}, {0x3, 28}, {0x0C018021, 32}, {0x0000C002, 32}, {0, 0}, {0x40, 0}};
  for (const Case& c : cases) EXPECT_EQ(Main()->GetVertexSize(c.mask), c.size) << std::hex << c.mask;
}

// A mode that cannot be found is an ordinary refusal: no device is created and no error box is
// shown.
TEST_F(DisplayMain, colour_code_zero_finds_no_mode_and_no_device_is_made) {
  CDspDisplaySettings settings = Windowed();
  settings.colorFormat = 0;
  EXPECT_FALSE(Open(settings));
  EXPECT_EQ(Device(), nullptr);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(DisplayMain, windowed_devices_take_the_depth_format_but_not_the_refresh_of_the_mode) {
  ASSERT_TRUE(Open(Windowed(320, 200)));
  const D3DPRESENT_PARAMETERS& pp = Device()->PresentParameters();
  EXPECT_TRUE(pp.Windowed);
  EXPECT_EQ(pp.BackBufferWidth, 320u);
  EXPECT_EQ(pp.BackBufferHeight, 200u);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_A8R8G8B8);
  // Direct3D 9 requires a refresh rate of 0 for a windowed device, so the rate of the chosen mode
  // must not be passed on.
  EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 0u);
  EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D24S8);
  EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
  EXPECT_EQ(CDspMainDX9::DefaultDepthFormat, 24);
  // Shader versions hold the major number in the high byte and the minor in the low one, so model
  // 3.0 is 0x0300.
  EXPECT_EQ(Main()->GetShaderVersion(0), 0x0300);
  EXPECT_EQ(Main()->GetShaderVersion(1), 0x0300);
}

// Zero and negative sizes are both raised to 4, so the device never gets an empty back buffer.
TEST_F(DisplayMain, windowed_sizes_of_zero_become_four) {
  ASSERT_TRUE(Open(Windowed(0, -3)));
  int32_t width = 0, height = 0;
  Main()->GetScreenSize(width, height);
  EXPECT_EQ(width, 4);
  EXPECT_EQ(height, 4);
}

class RefreshChoice : public RecorderDisplay {
 protected:
  RecorderSetup MakeSetup() override {
    RecorderSetup setup;
    // The order is part of the test: the search begins with the first mode that fits, so 75 has to
    // come before 60 and 50.
    setup.modes = {{800, 600, 85, D3DFMT_X8R8G8B8},
                   {1024, 768, 75, D3DFMT_X8R8G8B8},
                   {1024, 768, 60, D3DFMT_X8R8G8B8},
                   {1024, 768, 50, D3DFMT_X8R8G8B8}};
    return setup;
  }
};

TEST_F(RefreshChoice, the_first_candidate_is_replaced_only_by_a_strictly_closer_rate_not_above_the_request) {
  struct Case {
    int32_t refresh;
    bool fullScreen;
    uint32_t width;
    uint16_t chosen;
  } cases[] = {
      {60, true, 1024, 60},   // 75 first, 60 replaces it, 50 does not
      {55, true, 1024, 50},   // 75 first; 60 is above the request; 50 is closer
      {100, true, 1024, 75},  // 75 first and nothing is closer from below
      {60, false, 800, 60},   // windowed: every mode is a candidate, 85 first
  };
  // FindMode only searches, so no device is opened here. With a request of 55, 75 is taken first,
  // 60 is skipped as too high, and 50 replaces 75 because it is 5 away and not 20.
  for (const Case& c : cases) {
    CDspDisplaySettings settings;
    settings.fullScreen = c.fullScreen;
    settings.width = 1024;
    settings.height = 768;
    settings.refreshRate = c.refresh;
    CDspDisplayMode mode;
    ASSERT_TRUE(Main()->FindMode(settings, mode));
    EXPECT_EQ(mode.refreshRate, c.chosen) << c.refresh << (c.fullScreen ? " full screen" : " windowed");
  }
  // No listed mode is 640 by 480, and full screen accepts only modes of the requested size.
  CDspDisplaySettings missing;
  missing.fullScreen = true;
  missing.width = 640;
  missing.height = 480;
  CDspDisplayMode mode;
  EXPECT_FALSE(Main()->FindMode(missing, mode));
}

TEST_F(RefreshChoice, full_screen_devices_present_at_the_chosen_mode) {
  CDspDisplaySettings settings;
  settings.fullScreen = true;
  settings.width = 1024;
  settings.height = 768;
  settings.refreshRate = 60;
  settings.verticalSync = true;
  ASSERT_TRUE(Open(settings));
  const D3DPRESENT_PARAMETERS& pp = Device()->PresentParameters();
  EXPECT_FALSE(pp.Windowed);
  // Unlike a windowed device, this one passes on the refresh rate of the chosen mode. Vertical
  // sync turns the presentation interval from immediate to one.
  EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 60u);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_A8R8G8B8);
  EXPECT_EQ(pp.Flags, D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL);
  EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_ONE);
}

class TwoSamplesOnly : public RecorderDisplay {
 protected:
  RecorderSetup MakeSetup() override {
    RecorderSetup setup;
    setup.multiSampleTypes = {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES};
    return setup;
  }
};

// Index 1 asks for two samples and gets them. Index 2 asks for a type this device lacks and falls
// back to none, not to the two samples it could have had.
TEST_F(TwoSamplesOnly, the_multisample_index_is_used_only_when_that_exact_type_is_supported) {
  struct Case {
    int32_t index;
    D3DMULTISAMPLE_TYPE type;
  } cases[] = {{0, D3DMULTISAMPLE_NONE}, {1, D3DMULTISAMPLE_2_SAMPLES}, {2, D3DMULTISAMPLE_NONE}};
  for (const Case& c : cases) {
    CDspDisplaySettings settings = Windowed();
    settings.multisampling = c.index;
    ASSERT_TRUE(Open(settings));
    EXPECT_EQ(Device()->PresentParameters().MultiSampleType, c.type) << c.index;
  }
}

class OldPixelShaders : public RecorderDisplay {
 protected:
  RecorderSetup MakeSetup() override {
    RecorderSetup setup;
    setup.pixelShaderVersion = D3DPS_VERSION(1, 4);
    return setup;
  }
};

// The device itself is created, and only then is its pixel shader version found too low. Opening
// must therefore undo what it has made. The refusal shows no error box, and the version 1.4 can
// still be read afterwards.
TEST_F(OldPixelShaders, a_device_below_shader_model_two_is_released_with_everything_made_for_it) {
  EXPECT_FALSE(Open());
  EXPECT_EQ(Main()->GetDeviceObject(), nullptr);
  // The recorder forgets its device only when the last reference is gone.
  EXPECT_EQ(Device(), nullptr);
  EXPECT_FALSE(Main()->BeginFrame());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Main()->GetShaderVersion(1), 0x0104);
}

class RefusedDevice : public RecorderDisplay {
 protected:
  RecorderSetup MakeSetup() override {
    RecorderSetup setup;
    setup.createDeviceResult = D3DERR_NOTAVAILABLE;
    return setup;
  }
};

TEST_F(RefusedDevice, a_refused_device_shows_the_fatal_error_box_with_the_error_name) {
  EXPECT_FALSE(Open());
  ASSERT_EQ(Boxes().size(), 1u);
  // The text holds the symbolic name of the error and the name of the failed step, so a change to
  // either changes this string.
  EXPECT_EQ(Boxes()[0], "Fatal DX9 Error: (D3DERR_NOTAVAILABLE) 'Create D3D Device'\n");
  EXPECT_FALSE(Main()->IsReady());
}

// Does not call the base SetUp, because the factory must already be null when the main object is
// created. It therefore has to redirect the message box itself.
class NoDirect3D : public RecorderDisplay {
 protected:
  void SetUp() override {
    SetDirect3DFactory(nullptr);
    CDspMainDX9::ShowMessageBox = dsp_test::CaptureBox;
    ASSERT_TRUE(CreateDspMain(0, nullptr, nullptr, false));
  }
};

// Creating the main object still succeeds without Direct3D. The lack shows later, as zero adapters
// and a refused device.
TEST_F(NoDirect3D, an_object_without_direct3d_has_no_adapters_and_makes_no_device) {
  EXPECT_EQ(Main()->GetAdapterCount(), 0);
  EXPECT_FALSE(Open());
  EXPECT_FALSE(Main()->BeginFrame());
}

TEST_F(DisplayMain, declarations_from_formats_keep_layout_offsets_of_unselected_rows) {
  ASSERT_TRUE(Open());
  Device()->ClearLog();
  // Only the last of three rows is selected, but its offset comes from the full layout: 12 bytes
  // for 0x1 and 12 for 0x800 put it at 24. Offsets taken from the selection alone would give 0 and
  // read the wrong data.
  const uint32_t selected = 0x20000;
  const uint32_t layout = 0x1 | 0x800 | 0x20000;
  int32_t handle = -1;
  ASSERT_TRUE(Main()->GetStreamsDeclaration(&selected, &layout, 1, handle));
  const auto created = Device()->LogEntries("CreateVertexDeclaration(");
  ASSERT_EQ(created.size(), 1u);
  // stream 0, offset 24, FLOAT2, TEXCOORD 0
  EXPECT_EQ(created[0].rfind("CreateVertexDeclaration({0,24,1,5,0}) = D3D_OK", 0), 0u) << created[0];
}

TEST_F(DisplayMain, the_declaration_cache_asks_the_back_end_once_per_distinct_request) {
  ASSERT_TRUE(Open());
  Device()->ClearLog();
  int32_t a = -1, b = -1;
  ASSERT_TRUE(Main()->GetVertexDeclaration(0x20801, a));
  // The second request is answered from the cache with the same handle, and the log shows a single
  // creation.
  ASSERT_TRUE(Main()->GetVertexDeclaration(0x20801, b));
  EXPECT_EQ(a, b);
  EXPECT_EQ(Count("CreateVertexDeclaration("), 1u);

  // Masks beyond the stream count do not take part.
  const uint32_t selected1[4] = {0x1, 0x20000, 0x800, 0x4};
  const uint32_t selected2[4] = {0x1, 0x20000, 0x2, 0x8};
  int32_t c = -1, d = -1;
  ASSERT_TRUE(Main()->GetStreamsDeclaration(selected1, selected1, 2, c));
  ASSERT_TRUE(Main()->GetStreamsDeclaration(selected2, selected2, 2, d));
  EXPECT_EQ(c, d);
  EXPECT_NE(a, c);
  EXPECT_EQ(Count("CreateVertexDeclaration("), 2u);
  // Stream counts of 5 and 0 are refused. The arrays hold four masks, so a count of 5 must be
  // turned down before the masks are read.
  EXPECT_FALSE(Main()->GetStreamsDeclaration(selected1, selected1, 5, d));
  EXPECT_FALSE(Main()->GetStreamsDeclaration(selected1, selected1, 0, d));
}

TEST_F(DisplayMain, element_lists_are_shared_by_their_bytes) {
  ASSERT_TRUE(Open());
  Device()->ClearLog();
  CDspVertexElement list[2] = {{0, 0, 0, 2, 0, 0}, {0, 12, 0, 1, 5, 0}};
  // A copy at another address with equal contents must find the same declaration, while one
  // changed usage index makes a new one.
  CDspVertexElement same[2] = {list[0], list[1]};
  CDspVertexElement other[2] = {list[0], list[1]};
  other[1].usageIndex = 1;
  int32_t a = -1, b = -1, c = -1;
  ASSERT_TRUE(Main()->GetElementsDeclaration(list, 2, a));
  ASSERT_TRUE(Main()->GetElementsDeclaration(same, 2, b));
  ASSERT_TRUE(Main()->GetElementsDeclaration(other, 2, c));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  const auto created = Device()->LogEntries("CreateVertexDeclaration(");
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[0].rfind("CreateVertexDeclaration({0,0,2,0,0} {0,12,1,5,0})", 0), 0u) << created[0];
  EXPECT_EQ(created[1].rfind("CreateVertexDeclaration({0,0,2,0,0} {0,12,1,5,1})", 0), 0u) << created[1];
}

TEST_F(DisplayMain, element_codes_outside_the_tables_become_unused_and_position) {
  ASSERT_TRUE(Open());
  Device()->ClearLog();
  // Type code 9 and usage code 42 lie outside the tables. They turn into 17, the Direct3D code for
  // an unused element, and 0, position. Stream 1, offset 4 and usage index 3 pass through
  // unchanged.
  CDspVertexElement element{1, 4, 0, 9, 42, 3};
  int32_t handle = -1;
  // An UNUSED element is refused by the device: the box shows and nothing is cached.
  EXPECT_FALSE(Main()->CreateDeclarationFromElements(&element, 1, handle));
  const auto created = Device()->LogEntries("CreateVertexDeclaration(");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].rfind("CreateVertexDeclaration({1,4,17,0,3})", 0), 0u) << created[0];
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("'CreateVertexDeclaration'"), std::string::npos);
}

// The limit is checked from both sides: 30 elements are refused before the device is asked, and 29
// are accepted.
TEST_F(DisplayMain, an_element_list_longer_than_the_declaration_holds_is_refused) {
  ASSERT_TRUE(Open());
  Device()->ClearLog();
  std::vector<CDspVertexElement> elements(30);
  for (size_t i = 0; i < elements.size(); ++i) elements[i] = {0, static_cast<int32_t>(4 * i), 0, 0, 5, 0};
  int32_t handle = -1;
  EXPECT_FALSE(Main()->GetElementsDeclaration(elements.data(), 30, handle));
  EXPECT_EQ(Count("CreateVertexDeclaration("), 0u);
  EXPECT_TRUE(Main()->GetElementsDeclaration(elements.data(), 29, handle));
}

TEST_F(DisplayMain, a_failed_declaration_is_not_cached_and_the_next_request_tries_again) {
  ASSERT_TRUE(Open());
  Device()->FailNext("CreateVertexDeclaration", E_OUTOFMEMORY);
  int32_t handle = -1;
  EXPECT_FALSE(Main()->GetVertexDeclaration(0x1, handle));
  // If the failure were cached, the second request would get an unusable handle without asking the
  // device again.
  EXPECT_EQ(Main()->GetDeclarationCacheSize(), 0u);
  EXPECT_TRUE(Main()->GetVertexDeclaration(0x1, handle));
  EXPECT_EQ(Main()->GetDeclarationCacheSize(), 1u);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Fatal DX9 Error: (E_OUTOFMEMORY) 'CreateVertexDeclaration'\n");
}

TEST_F(DisplayMain, a_second_device_starts_with_an_empty_declaration_cache) {
  ASSERT_TRUE(Open());
  int32_t handle = -1;
  ASSERT_TRUE(Main()->GetVertexDeclaration(0x1, handle));
  // Opening again replaces the device. The old declarations belonged to the former one, so the
  // same mask has to be created anew.
  ASSERT_TRUE(Open());
  Device()->ClearLog();
  ASSERT_TRUE(Main()->GetVertexDeclaration(0x1, handle));
  EXPECT_EQ(Count("CreateVertexDeclaration("), 1u);
  Main()->SetVertexDeclaration(handle);
  EXPECT_NE(Device()->BoundDeclaration(), nullptr);
}

TEST_F(DisplayMain, a_frame_begins_and_ends_with_the_scene_and_a_present) {
  ASSERT_TRUE(Open());
  Device()->ClearLog();
  ASSERT_TRUE(Main()->BeginFrame());
  EXPECT_TRUE(Device()->InScene());
  EXPECT_FALSE(Device()->CursorVisible());
  ASSERT_TRUE(Main()->EndFrame());
  EXPECT_EQ(Main()->DeviceState, 0);
  // The whole log is compared, so an added, missing or reordered call fails. The scene must begin
  // before the viewport is set and end before the present.
  const std::vector<std::string> expected = {
      "TestCooperativeLevel() = D3D_OK",   "ShowCursor(0)",       "BeginScene() = D3D_OK",
      "SetViewport(0, 0, 320, 240, 0, 1)", "EndScene() = D3D_OK", "Present() = D3D_OK"};
  EXPECT_EQ(Device()->Log(), expected);
}

// The loss is met at the present, so EndFrame fails but resets the device at once. State 2 then
// lasts through the whole next frame, giving callers one frame in which to notice the reset, and
// the end of that frame returns it to 0.
TEST_F(DisplayMain, a_loss_that_can_be_reset_at_once_gives_device_state_two_on_the_next_frame) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(Main()->BeginFrame());
  Device()->InjectDeviceLoss(0);
  EXPECT_FALSE(Main()->EndFrame());
  EXPECT_EQ(Count("Reset("), 1u);
  EXPECT_EQ(Main()->DeviceState, 2);
  ASSERT_TRUE(Main()->BeginFrame());
  EXPECT_EQ(Main()->DeviceState, 2);
  ASSERT_TRUE(Main()->EndFrame());
  EXPECT_EQ(Main()->DeviceState, 0);
}

TEST_F(DisplayMain, a_lasting_loss_gives_state_one_and_no_frames_until_the_reset) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(Main()->BeginFrame());
  // The number is how many checks still report the device as lost. EndFrame uses up the first and
  // BeginFrame the second, so the next BeginFrame can reset.
  Device()->InjectDeviceLoss(2);
  EXPECT_FALSE(Main()->EndFrame());  // first check: still lost
  EXPECT_EQ(Main()->DeviceState, 1);
  EXPECT_FALSE(Main()->IsReady());
  EXPECT_FALSE(Main()->BeginFrame());  // second check: still lost
  EXPECT_FALSE(Main()->IsReady());
  Device()->ClearLog();
  ASSERT_TRUE(Main()->BeginFrame());  // now it can be reset
  EXPECT_EQ(Main()->DeviceState, 2);
  EXPECT_EQ(Device()->LogEntries("Reset(")[0], "Reset(320x240, D3DFMT_A8R8G8B8, windowed 1) = D3D_OK");
  ASSERT_TRUE(Main()->EndFrame());
  EXPECT_EQ(Main()->DeviceState, 0);
}

TEST_F(DisplayMain, a_failed_reset_leaves_the_device_not_ready) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(Main()->BeginFrame());
  Device()->InjectDeviceLoss(0);
  // The loss could be ended at once, but the reset itself fails, and only this one time. The next
  // BeginFrame tries again and succeeds.
  Device()->FailNext("Reset", D3DERR_DEVICELOST);
  EXPECT_FALSE(Main()->EndFrame());
  EXPECT_FALSE(Main()->IsReady());
  ASSERT_TRUE(Main()->BeginFrame());  // the next reset works
  EXPECT_EQ(Main()->DeviceState, 2);
}

// Counts what the display tells a registered object. Destroy gives back the handle but does not
// delete the object, since the test keeps it on the stack and reads its counters after the display
// is gone.
class ResetCounter final : public CDspHandleObject {
 public:
  void Destroy() override {
    ++destroyed;
    CDspMain::Instance->ReleaseHandle(handle);
  }
  void OnDeviceReset() override { ++resets; }
  int32_t handle = -1;
  int destroyed = 0;
  int resets = 0;
};

TEST_F(DisplayMain, registered_objects_hear_of_resets_and_are_destroyed_with_the_display) {
  ASSERT_TRUE(Open());
  ResetCounter objects[3];
  for (ResetCounter& o : objects) ASSERT_TRUE(CDspMain::Instance->AllocateHandle(&o, o.handle));
  // The loss comes outside a frame, so BeginFrame finds it and does the reset that the objects
  // hear of.
  Device()->InjectDeviceLoss(0);
  ASSERT_TRUE(Main()->BeginFrame());
  for (ResetCounter& o : objects) EXPECT_EQ(o.resets, 1);
  DestroyDspMain();
  for (ResetCounter& o : objects) EXPECT_EQ(o.destroyed, 1);
  ASSERT_TRUE(CreateDspMain(0, nullptr, nullptr, false));
}

TEST_F(DisplayMain, draws_are_counted_per_frame) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(Main()->BeginFrame());
  Main()->DrawIndexed(0, 4, 0, 0, 0, DspTriangleList);
  Main()->DrawIndexed(10, 2, 0, 0, 0, DspTriangleStrip);
  Main()->Draw(5, 0, DspLineList);
  const CDspStatistics& stats = *CDspStatistics::Instance;
  // Primitives are 4 + 2 + 5 = 11. A given vertex count is used as it is, 10 for the strip. Where
  // there is none, three per primitive are counted: 12 for the list, and 15 for the five lines as
  // well, although they are lines.
  EXPECT_EQ(stats.PrimitiveCount, 11u);
  EXPECT_EQ(stats.VertexCount, 12u + 10u + 15u);
  EXPECT_EQ(stats.DrawCallCount, 3u);
  // The first argument is the Direct3D primitive type: 5 is a triangle strip and, on the next
  // line, 2 is a line list.
  EXPECT_EQ(Device()->LogEntries("DrawIndexedPrimitive(")[1].rfind("DrawIndexedPrimitive(5, 0, 0, 10, 0, 2)", 0), 0u);
  EXPECT_EQ(Device()->LogEntries("DrawPrimitive(")[0].rfind("DrawPrimitive(2, 0, 5)", 0), 0u);
  ASSERT_TRUE(Main()->EndFrame());
  // The counters are cleared by BeginFrame and not by EndFrame, so a frame's totals can still be
  // read after it has ended.
  ASSERT_TRUE(Main()->BeginFrame());
  EXPECT_EQ(stats.PrimitiveCount, 0u);
  EXPECT_EQ(stats.DrawCallCount, 0u);
}

TEST_F(DisplayMain, flushing_issues_the_event_query_without_waiting) {
  ASSERT_TRUE(Open());
  Device()->ClearLog();
  Main()->FlushCommands();
  ASSERT_EQ(Device()->Log().size(), 2u);
  EXPECT_EQ(Device()->Log()[0].rfind("Query.Issue(", 0), 0u);
  // Issue flag 1 ends the query. GetData then asks for 0 bytes with the flush flag 1, and a single
  // call shows that nothing waits for the result.
  EXPECT_TRUE(Device()->Log()[0].ends_with(", 1)")) << Device()->Log()[0];
  EXPECT_EQ(Device()->Log()[1].rfind("Query.GetData(", 0), 0u);
  EXPECT_TRUE(Device()->Log()[1].ends_with(", 0, 1)")) << Device()->Log()[1];
}

TEST_F(DisplayMain, cursor_position_half_floats_and_video_memory_pass_through) {
  ASSERT_TRUE(Open());
  Device()->ClearLog();
  Main()->SetCursorPosition(12, 34);
  Main()->ShowCursor(true);
  EXPECT_EQ(Device()->Log()[0], "SetCursorPosition(12, 34, 1)");
  EXPECT_TRUE(Device()->CursorVisible());
  // All three values fit a half float exactly, 65504 being the largest finite one. The round trip
  // can therefore be compared byte for byte.
  const float in[3] = {1.0f, -2.0f, 65504.0f};
  uint16_t half[3] = {};
  float out[3] = {};
  Main()->FloatToHalf(half, in, 3);
  Main()->HalfToFloat(out, half, 3);
  EXPECT_EQ(half[0], 0x3C00);
  EXPECT_EQ(std::memcmp(in, out, sizeof in), 0);
  // The total starts at 1, so that reading 0 proves it was written.
  uint32_t total = 1, available = 0;
  EXPECT_TRUE(Main()->GetVideoMemory(total, available));
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(available, 256u << 20);
}

TEST_F(DisplayMain, toggling_full_screen_resets_at_the_mode_size) {
  ASSERT_TRUE(Open(Windowed(640, 480)));
  ASSERT_TRUE(Main()->ToggleFullScreen());
  EXPECT_FALSE(Device()->PresentParameters().Windowed);
  EXPECT_EQ(Device()->PresentParameters().BackBufferWidth, 640u);
  // The switch goes through a device reset, so callers see the same state 2 as after a loss.
  EXPECT_EQ(Main()->DeviceState, 2);
}

}  // namespace

namespace {

// Replaces the texture hooks with ones that write to an event list, so that their order can be
// compared with that of the views. The hooks capture nothing, so the list and the cursor surface
// are static and outlive a test. SetUp empties the list, and TearDown releases the surface.
class HookedDisplay : public RecorderDisplay {
 protected:
  void SetUp() override {
    events().clear();
    CDspTextureHooks::Instance = CDspTextureHooks{};
    CDspTextureHooks::Instance.create = [](IDirect3DDevice9*, uint32_t capacity) {
      events().push_back("create " + std::to_string(capacity));
    };
    CDspTextureHooks::Instance.destroy = [] { events().push_back("destroy"); };
    CDspTextureHooks::Instance.onDeviceLost = [] { events().push_back("textures lost"); };
    CDspTextureHooks::Instance.onDeviceReset = [](IDirect3DDevice9*) { events().push_back("textures reset"); };
    CDspTextureHooks::Instance.getSurface = [](const CDspTexture*, uint32_t) {
      IDirect3DSurface9* surface = cursor();
      // The caller releases the surface it is given, so the hook adds a reference and the fixture
      // keeps its own.
      if (surface != nullptr) surface->AddRef();
      return surface;
    };
    RecorderDisplay::SetUp();
  }
  void TearDown() override {
    // The surface belongs to the device, so it is released before the base teardown ends the
    // display.
    if (cursor() != nullptr) cursor()->Release();
    cursor() = nullptr;
    RecorderDisplay::TearDown();
    CDspTextureHooks::Instance = CDspTextureHooks{};
  }
  static std::vector<std::string>& events() {
    static std::vector<std::string> list;
    return list;
  }
  static IDirect3DSurface9*& cursor() {
    static IDirect3DSurface9* surface = nullptr;
    return surface;
  }
};

// Writes to the same list as the hooks, which gives one common order. The list is held by
// reference and must outlive the view.
class RecordingView final : public CDspDeviceObjectDX9 {
 public:
  explicit RecordingView(std::vector<std::string>& log) : log_(log) {}
  void OnDeviceLost() override { log_.push_back("view lost"); }
  void OnDeviceReset() override { log_.push_back("view reset"); }

 private:
  std::vector<std::string>& log_;
};

TEST_F(HookedDisplay, a_reset_drops_and_rebuilds_textures_and_views_around_the_device_reset) {
  ASSERT_TRUE(Open());
  RecordingView view(events());
  const int32_t index = Main()->RegisterView(&view);
  ASSERT_GE(index, 0);
  Device()->InjectDeviceLoss(0);
  ASSERT_TRUE(Main()->BeginFrame());
  // Opening gives the first two events. On a loss the textures go before the views, and after the
  // reset they return first, so a view being rebuilt finds its textures ready.
  EXPECT_EQ(events(), (std::vector<std::string>{"destroy", "create 6000", "textures lost", "view lost",
                                                "textures reset", "view reset"}));
  // The view is a local object and has to be unregistered before it ends. The second opening also
  // shows no view events, as nothing is registered any more.
  Main()->ReleaseViewHandle(index);
  events().clear();
  ASSERT_TRUE(Open());  // a new device replaces the registry
  EXPECT_EQ(events(), (std::vector<std::string>{"destroy", "create 6000"}));
}

TEST_F(HookedDisplay, the_cursor_takes_level_zero_of_its_texture_and_shows) {
  ASSERT_TRUE(Open());
  // Fills the static pointer that the getSurface hook hands out. That hook ignores its texture
  // argument, so the null texture below is enough.
  ASSERT_EQ(Device()->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &cursor(), nullptr),
            D3D_OK);
  Device()->ClearLog();
  Main()->SetCursorTexture(nullptr, 3, 4);
  const std::string expected =
      "SetCursorProperties(3, 4, #" + std::to_string(RecorderDevice9::ObjectId(cursor())) + ")";
  EXPECT_EQ(Device()->Log(), (std::vector<std::string>{expected, "ShowCursor(1)"}));
  EXPECT_TRUE(Device()->CursorVisible());
}

TEST_F(DisplayMain, the_multithreaded_flag_reaches_the_device_creation) {
  // The flag is given when the main object is created, so the fixture's object has to go before
  // one with threading on can be made.
  DestroyDspMain();
  ASSERT_TRUE(CreateDspMain(0, nullptr, nullptr, true));
  ASSERT_TRUE(Open());
  EXPECT_EQ(Device()->CreationFlags(), D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED);
  EXPECT_TRUE(Main()->IsDeviceReady());
}

}  // namespace
