// Variant choice, slot and light-class tables, light packing and the
// generated classes, on the recording device.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "code_shared/display/generated_shader.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/display/statistics.h"
#include "tests/code_shared/display/recorder_display.h"

namespace {

// A hand-made class: flags 0 in models 2.0 and 3.0, flags 0x20 twice in 3.0
// (records tell the two apart).
const uint8_t kDummyCode[4] = {0, 0, 0, 0};
const CDspShaderVariant kTableVariants[4] = {
    {0x0, 0x200, 4, 4, kDummyCode},
    {0x0, 0x300, 4, 4, kDummyCode},
    {0x20, 0x300, 4, 4, kDummyCode},
    {0x20, 0x300, 4, 4, kDummyCode},
};
// Entry i is the record of variant i in the table above, so its one field names the winner: 200
// and 300 for the two flags 0 rows, 1 and 2 for the tied 0x20 rows.
const int32_t kTableRecords[4][1] = {{200}, {300}, {1}, {2}};

// Feeds the two tables to the base class's search through the virtual getters. The constructor's 4
// must equal the number of rows, since neither getter checks its index, and 0x20 is the one flag
// the rows use.
class TablePixelShader : public CDspGeneratedPixelShader {
 public:
  TablePixelShader() : CDspGeneratedPixelShader(4, 0x20) {}
  void GetVariant(uint32_t index, CDspShaderVariant& variant) const override { variant = kTableVariants[index]; }
  const int32_t* GetConstant(uint32_t index) const override { return kTableRecords[index]; }
};

// Opens a device before each test, because selecting a shader creates it on the device and uploads
// constants there. The fatal assertion matters: a failed SetUp keeps the test body from running
// with no device.
class GeneratedShaders : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open());
  }
  // A constant register is four floats, so register 3 starts at float 12. The result points into
  // the device's own constants, so it shows what the last upload left there.
  const float* PixelRegister(uint32_t index) { return Device()->PixelConstants() + 4 * index; }
};

// Opens no device in SetUp, because the test needs a different pixel shader version on each pass.
class ShaderVersions : public dsp_test::RecorderDisplay {};

TEST_F(ShaderVersions, the_variant_of_the_highest_model_the_device_meets_wins_and_a_later_tie_wins) {
  for (uint16_t version : {uint16_t{0x200}, uint16_t{0x300}}) {
    CDspDisplaySettings settings = Windowed();
    // The setting caps the model the search may use. At 0x200 only the first row can match, while
    // at 0x300 all four rows are within reach.
    settings.pixelShaderVersion = version;
    ASSERT_TRUE(Open(settings));
    TablePixelShader shader;
    CDspShaderVariant variant;
    const int32_t* record = nullptr;
    ASSERT_TRUE(shader.FindVariant(0, variant, record));
    EXPECT_EQ(variant.minimumVersion, version);
    EXPECT_EQ(record[0], version == 0x200 ? 200 : 300);
    EXPECT_EQ(shader.GetLastVersion(), version);
    // Both 0x20 rows need model 3.0, so a 2.0 device finds nothing. On 3.0 the two tie and the
    // later one wins, which only its record value 2 can show.
    const bool found = shader.FindVariant(0x20, variant, record);
    EXPECT_EQ(found, version == 0x300);
    if (found) {
      EXPECT_EQ(record[0], 2);
    }
    // No row carries 0x40, so the search fails on either version instead of falling back to the
    // flags 0 rows.
    EXPECT_FALSE(shader.FindVariant(0x40, variant, record));
    // Each pass starts from a new main object so that nothing chosen under the former version
    // carries over. The creation after the last pass leaves an object in place for the fixture's
    // own teardown.
    DestroyDspMain();
    ASSERT_TRUE(CreateDspMain(0, nullptr, nullptr, false));
  }
}

TEST_F(GeneratedShaders, slot_tables_follow_the_flag_formulas) {
  CShdVS_Standard vertex;
  CShdPS_Standard pixel;
  // Slot = skin x 4 + shadowmap x 2 + fog, skin 1 soft, 2 rigid; 3, 7, 11 hold both skin bits.
  for (int32_t flags = 0; flags < 15; ++flags) {
    const int32_t skin = (flags & 1) ? 1 : (flags & 2) ? 2 : 0;
    // Flags 0xE, for example, are rigid skin, shadow map and fog: 2 x 4 + 2 + 1 = 11, the highest
    // slot. Flags with both skin bits have no variant and must read -1.
    const int32_t expected = (flags & 3) == 3 ? -1 : skin * 4 + ((flags & 4) ? 2 : 0) + ((flags & 8) ? 1 : 0);
    EXPECT_EQ(VertexShaderSlotTable[flags], expected) << flags;
  }
  // Three checks together prove the table is a one-to-one map: each slot is below 40, none comes
  // twice, and 40 are used. So slots 0 to 39 are all taken, and the other 88 of the 128 flag
  // values read -1.
  int32_t used = 0;
  bool seen[40] = {};
  for (int32_t flags = 0; flags < 128; ++flags) {
    const int32_t slot = PixelShaderSlotTable[flags];
    if (slot < 0) continue;
    ++used;
    // Fatal, because the slot indexes seen on the next lines.
    ASSERT_LT(slot, 40);
    EXPECT_FALSE(seen[slot]);
    seen[slot] = true;
  }
  EXPECT_EQ(used, 40);
  // The cases fit a sum: the low four bits give the light class 0 to 4, 0x10 adds 5, 0x40 adds 10
  // and 0x20 adds 20, so 0x7F is 4 + 5 + 10 + 20 = 39. Low bits must fill from the bottom (0, 1,
  // 3, 7, F), which is why 0x02 and 0x05 have no slot.
  struct Case {
    int32_t flags, slot;
  } cases[] = {{0x00, 0},  {0x01, 1},  {0x03, 2},  {0x07, 3},  {0x0F, 4}, {0x10, 5},
               {0x40, 10}, {0x20, 20}, {0x7F, 39}, {0x02, -1}, {0x05, -1}};
  for (const Case& c : cases) EXPECT_EQ(PixelShaderSlotTable[c.flags], c.slot) << c.flags;
}

// The directional light counts towards the light class: one directional and three local lights
// make four, which asks for 0x03. The bit 0x10 joins when there is at least one light and every
// local one is a point light, giving 0x13. With two local lights of which one is a point light,
// neither applies and the flags stay 0. A total of nine still gives the largest class, 0x0F.
TEST_F(GeneratedShaders, light_class_and_point_flags_come_from_the_context) {
  struct Case {
    uint8_t directional, local, point, receivesShadow;
    uint32_t flags;
  } cases[] = {
      {0, 0, 0, 0, 0x00}, {1, 3, 3, 0, 0x13}, {1, 8, 8, 0, 0x1F}, {0, 2, 1, 0, 0x00},
      {0, 3, 3, 1, 0x31}, {1, 0, 0, 0, 0x10}, {0, 5, 5, 0, 0x17}, {0, 7, 6, 0, 0x0F},
  };
  for (const Case& c : cases) {
    CDspContext context;
    context.DirectionalPresent = c.directional;
    context.LocalLightCount = c.local;
    context.PointLightCount = c.point;
    context.Flags = c.receivesShadow;
    EXPECT_EQ(CDspGeneratedPixelShader::ContextFlags(context), c.flags)
        << int(c.directional) << " " << int(c.local) << " " << int(c.point);
  }
}

// Nine lights compete for the eight entries of the largest class. The directional light takes
// entry 0, local lights 0 to 6 take entries 1 to 7, and the last local light is left out.
TEST_F(GeneratedShaders, eight_lights_with_a_directional_one_pack_it_first_and_seven_local_lights) {
  CShdPS_SingleColor shader;
  CDspContext context;
  context.DirectionalPresent = 1;
  const float direction[4] = {0, -1, 0, 0};
  const float colour[4] = {0.5f, 0.25f, 1, 0};
  std::memcpy(context.DirectionalDirection, direction, sizeof direction);
  std::memcpy(context.DirectionalColor, colour, sizeof colour);
  context.LocalLightCount = 8;
  context.PointLightCount = 8;
  for (uint32_t i = 0; i < 8; ++i) {
    // The first value is i + 1, so that the local light landing in entry n is the one holding n. A
    // shift by one place would show at once.
    context.LightRecords[i][0] = static_cast<float>(i + 1);
    context.LightRecords[i][3] = 0.01f;
    context.LightRecords[i][4] = 1.0f;
    context.ConeRecords[i][4] = -1.0f;
    context.ConeRecords[i][6] = 1.0f;
  }
  // The statistics object is shared, so the counter is zeroed to make the final 8 the work of this
  // one selection.
  CDspStatistics::Instance->LightCount = 0;
  // Passing the context makes the selection derive the light flags and upload the lights as well.
  // The object must stay alive during the checks, as its end clears the current record they read.
  CDspPixelShaderSelect select(&shader, 0, &context);
  ASSERT_NE(shader.GetCurrentRecord(), nullptr);
  ASSERT_EQ(shader.GetLightCount(), 8);
  // Registers are signed in the record because -1 marks an input the variant lacks. The cast is
  // sound here since a lit variant was chosen.
  const uint32_t lights = static_cast<uint32_t>(shader.GetLightsRegister());
  const uint32_t cones = static_cast<uint32_t>(shader.GetSpotsRegister());
  const float* far = PixelRegister(lights);
  // The directional light is packed like a point light very far away against its direction: (0,
  // -1, 0) becomes a height of +1000000000. The 0 in the fourth component is its falloff, so
  // distance does not dim it.
  EXPECT_FLOAT_EQ(far[1], 1000000000.0f);
  EXPECT_FLOAT_EQ(far[3], 0.0f);
  EXPECT_FLOAT_EQ(PixelRegister(lights + 1)[0], 0.5f);
  EXPECT_FLOAT_EQ(PixelRegister(lights + 1)[3], 0.0f);
  // Entry 0 of the cones belongs to the directional light and gets the same -1 and 1 that the loop
  // above gave to the point lights.
  EXPECT_FLOAT_EQ(PixelRegister(cones + 1)[0], -1.0f);
  EXPECT_FLOAT_EQ(PixelRegister(cones + 1)[2], 1.0f);
  // An entry takes two registers, position then colour, hence the step of two. Entry 7 holds local
  // light 6, with the value 7.
  for (uint32_t entry = 1; entry < 8; ++entry)
    EXPECT_FLOAT_EQ(PixelRegister(lights + 2 * entry)[0], static_cast<float>(entry)) << entry;
  EXPECT_EQ(CDspStatistics::Instance->LightCount, 8u);
}

// A variant's shader always reads its full number of lights, so entries past the context's lights
// have to be overwritten. Otherwise they would keep whatever an earlier upload left in those
// registers.
TEST_F(GeneratedShaders, a_six_light_variant_with_two_local_lights_gets_four_dark_entries) {
  CShdPS_Standard shader;
  CDspContext context;
  context.LocalLightCount = 2;
  context.PointLightCount = 2;
  // Only the first colour component is set, and the position record stays at its default. That is
  // enough to tell a real light from a filler below.
  for (uint32_t i = 0; i < 2; ++i) context.LightRecords[i][4] = 1.0f;
  // Flags 0x07 ask for light class 3 (six lights) whatever the count.
  shader.Select(0x07, nullptr);
  ASSERT_EQ(shader.GetLightCount(), 6);
  // The selection above had no context, so no lights went up with it. The upload reads the current
  // record for its registers and light count and therefore has to follow the selection.
  shader.UploadLights(context);
  const uint32_t lights = static_cast<uint32_t>(shader.GetLightsRegister());
  for (uint32_t entry = 0; entry < 6; ++entry) {
    const float* record = PixelRegister(lights + 2 * entry);
    const float* colour = PixelRegister(lights + 2 * entry + 1);
    // Entries 0 and 1 are the real lights. Entries 2 to 5 must be black and carry 1000 in the
    // fourth component, where the real ones have 0.
    EXPECT_FLOAT_EQ(record[3], entry < 2 ? 0.0f : 1000.0f) << entry;
    EXPECT_FLOAT_EQ(colour[0], entry < 2 ? 1.0f : 0.0f) << entry;
  }
  // A direct Select has no select object to end it, so the record is cleared by hand.
  shader.ClearCurrentRecord();
}

// The select object clears the shader's current record at the end of its scope. Keep turns that
// off, leaving the record in place for later use.
TEST_F(GeneratedShaders, a_selection_ends_with_its_select_object_unless_kept) {
  CShdPS_Standard shader;
  { CDspPixelShaderSelect select(&shader, 0, nullptr); }
  EXPECT_EQ(shader.GetCurrentRecord(), nullptr);
  {
    CDspPixelShaderSelect select(&shader, 0, nullptr);
    select.Keep();
  }
  EXPECT_NE(shader.GetCurrentRecord(), nullptr);
}

// Shaders are created on first use and then held per slot. The count is compared with its value
// before the test, since other shaders may already have been created.
TEST_F(GeneratedShaders, the_second_selection_of_the_same_flags_creates_nothing) {
  CShdVS_SingleColor shader;
  CDspContext context;
  const uint32_t before = CDspStatistics::Instance->ShaderCount;
  shader.Select(context);
  EXPECT_EQ(CDspStatistics::Instance->ShaderCount, before + 1);
  // An empty context gives flags 0 and so slot 0, and a handle of 0 or more shows that the slot is
  // filled.
  EXPECT_GE(shader.GetSlotHandle(0), 0);
  shader.Select(context);
  EXPECT_EQ(CDspStatistics::Instance->ShaderCount, before + 1);
}

// Soft skinning needs supported flag 0x1 and rigid skinning 0x2. The kind comes from the skin
// record, and the class's supported flags then decide whether it is used.
TEST_F(GeneratedShaders, skinning_follows_the_record_kind_and_the_supported_flags) {
  CDspSkinBones soft;
  soft.skinningMode = 1;
  CDspSkinBones rigid;
  rigid.skinningMode = 0;
  CDspContext context;
  CShdVS_SingleColor shader;  // supports 0x1 and 0x2
  context.SkinRecord = &soft;
  // The return value is not the flags: it is 0xC for soft and 0x8 for rigid skinning, while
  // GetLastFlags gives the variant flags 0x1 and 0x2.
  EXPECT_EQ(shader.Select(context), 0xCu);
  EXPECT_EQ(shader.GetLastFlags(), 0x1u);
  EXPECT_EQ(shader.GetBonesRegister(), 11);
  context.SkinRecord = &rigid;
  EXPECT_EQ(shader.Select(context), 0x8u);
  EXPECT_EQ(shader.GetLastFlags(), 0x2u);
  // A soft record on a class without 0x1 gives no skinning.
  EXPECT_EQ(CDspGeneratedVertexShader::ContextFlags(context, 0x2) & 0x3, 0x2u);
  // The class offers only 0x2 here. The soft record must not be treated as rigid, so the result is
  // 0 and not 0x2.
  context.SkinRecord = &soft;
  EXPECT_EQ(CDspGeneratedVertexShader::ContextFlags(context, 0x2), 0u);
  // A fog volume adds 0x8 to the soft skin's 0x1, which makes 0x9. The full mask 0xF lets both
  // through.
  context.FogVolumeCount = 1;
  EXPECT_EQ(CDspGeneratedVertexShader::ContextFlags(context, 0xF), 0x9u);
}

TEST_F(GeneratedShaders, generated_classes_carry_their_tables_records_and_compressed_text) {
  CShdPS_SingleColor singleColor;
  EXPECT_EQ(singleColor.GetVariantCount(), 40u);
  EXPECT_EQ(singleColor.GetSupportedFlags(), 0x7Fu);
  EXPECT_EQ(singleColor.GetKind(), 1u);
  CShdVS_MonoColor mono;
  EXPECT_EQ(mono.GetVariantCount(), 24u);
  // Model 2.0 first within each flag combination.
  CShdPS_MonoColor monoPixel;
  // This class has no record fields, so callers get null and must not read through it.
  EXPECT_EQ(monoPixel.GetConstant(0), nullptr);
  CDspShaderVariant first, second;
  // Indices 0 and 1 are one flag combination in two models. That is why this class has 24 variants
  // for the 12 vertex slots.
  mono.GetVariant(0, first);
  mono.GetVariant(1, second);
  EXPECT_EQ(first.flags, second.flags);
  EXPECT_EQ(first.minimumVersion, 0x200u);
  EXPECT_EQ(second.minimumVersion, 0x300u);
  ASSERT_GE(first.compressedSize, 2u);
  // 0x78 0xDA opens a zlib stream written at the highest compression level.
  EXPECT_EQ(first.data[0], 0x78);
  EXPECT_EQ(first.data[1], 0xDA);
  CDspInflatedBuffer text(first.data, first.compressedSize, first.uncompressedSize);
  ASSERT_EQ(text.GetSize(), first.uncompressedSize);
  EXPECT_EQ(text.GetSize() % 4, 0u);
  // Built from pointer and size, so the search does not depend on a terminating zero in the
  // inflated data.
  const std::string source(reinterpret_cast<const char*>(text.GetData()), text.GetSize());
  EXPECT_NE(source.find("#define R_COLOR 11"), std::string::npos);

  // Light records, ambient and light count move with the light class; the
  // cone records lead the single-colour record.
  struct Case {
    // With n lights the record reads 0, 2n, 4n, 4n + 1, 4n + 2, n: two registers per light for the
    // cones, then two per light for the lights. For 0x63 the light bits are 0x03, so n is 4 and
    // the record is 0, 8, 16, 17, 18, 4.
    uint32_t flags;
    int32_t record[6];
  } cases[] = {{0x00, {0, 4, 8, 9, 10, 2}}, {0x0F, {0, 16, 32, 33, 34, 8}}, {0x63, {0, 8, 16, 17, 18, 4}}};
  for (const Case& c : cases) {
    CDspShaderVariant variant;
    const int32_t* record = nullptr;
    ASSERT_TRUE(singleColor.FindVariant(c.flags, variant, record));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(record[i], c.record[i]) << c.flags << " field " << i;
  }
  // Skinned vertex variants keep the palette from c11 and move other inputs above it.
  CDspShaderVariant variant;
  const int32_t* record = nullptr;
  // Flags 0x9 are soft skin with fog. The palette starts at 11, so the first input moves from 11
  // to 236 and the third from 14 to 239, keeping their distance of 3. Without skin the palette
  // field is -1.
  ASSERT_TRUE(mono.FindVariant(0x9, variant, record));
  EXPECT_EQ(record[0], 236);
  EXPECT_EQ(record[1], 11);
  EXPECT_EQ(record[2], 239);
  ASSERT_TRUE(mono.FindVariant(0x8, variant, record));
  EXPECT_EQ(record[0], 11);
  EXPECT_EQ(record[1], -1);
  EXPECT_EQ(record[2], 14);
}

TEST(GeneratedClasses, variant_counts_supported_flags_and_record_sizes_match_the_class_table) {
  // Each row sets the constants compiled into a class beside the values expected of it. The counts
  // are flag combinations times models: 4 is 0x20 on or off in two models, and 80 is the 40 pixel
  // combinations in two models.
  struct Row {
    const char* name;
    uint32_t variants, supported, fields;
    uint32_t expectedVariants, expectedSupported, expectedFields;
  } rows[] = {
      {"CShdVS_Line", CShdVS_Line::kVariantCount, CShdVS_Line::kSupportedFlags, CShdVS_Line::kFieldCount, 2, 0, 1},
      {"CShdPS_Line", CShdPS_Line::kVariantCount, CShdPS_Line::kSupportedFlags, CShdPS_Line::kFieldCount, 4, 0x20, 0},
      {"CShdVS_Font", CShdVS_Font::kVariantCount, CShdVS_Font::kSupportedFlags, CShdVS_Font::kFieldCount, 2, 0, 2},
      {"CShdPS_Font", CShdPS_Font::kVariantCount, CShdPS_Font::kSupportedFlags, CShdPS_Font::kFieldCount, 4, 0x20, 2},
      {"CShdVS_TextureQuad_Standard", CShdVS_TextureQuad_Standard::kVariantCount,
       CShdVS_TextureQuad_Standard::kSupportedFlags, CShdVS_TextureQuad_Standard::kFieldCount, 2, 0, 2},
      {"CShdPS_TextureQuad_Standard", CShdPS_TextureQuad_Standard::kVariantCount,
       CShdPS_TextureQuad_Standard::kSupportedFlags, CShdPS_TextureQuad_Standard::kFieldCount, 4, 0x20, 2},
      {"CShdVS_TextureQuad_MonoColor", CShdVS_TextureQuad_MonoColor::kVariantCount,
       CShdVS_TextureQuad_MonoColor::kSupportedFlags, CShdVS_TextureQuad_MonoColor::kFieldCount, 2, 0, 1},
      {"CShdPS_TextureQuad_MonoColor", CShdPS_TextureQuad_MonoColor::kVariantCount,
       CShdPS_TextureQuad_MonoColor::kSupportedFlags, CShdPS_TextureQuad_MonoColor::kFieldCount, 4, 0x20, 0},
      {"CShdVS_RGBQuad", CShdVS_RGBQuad::kVariantCount, CShdVS_RGBQuad::kSupportedFlags, CShdVS_RGBQuad::kFieldCount, 2,
       0, 1},
      {"CShdPS_RGBQuad", CShdPS_RGBQuad::kVariantCount, CShdPS_RGBQuad::kSupportedFlags, CShdPS_RGBQuad::kFieldCount,
       80, 0x7F, 6},
      {"CShdVS_YUVQuad", CShdVS_YUVQuad::kVariantCount, CShdVS_YUVQuad::kSupportedFlags, CShdVS_YUVQuad::kFieldCount, 2,
       0, 1},
      {"CShdPS_YUVQuad", CShdPS_YUVQuad::kVariantCount, CShdPS_YUVQuad::kSupportedFlags, CShdPS_YUVQuad::kFieldCount,
       80, 0x7F, 8},
      {"CShdVS_VideoQuad", CShdVS_VideoQuad::kVariantCount, CShdVS_VideoQuad::kSupportedFlags,
       CShdVS_VideoQuad::kFieldCount, 2, 0, 1},
      {"CShdPS_VideoQuad", CShdPS_VideoQuad::kVariantCount, CShdPS_VideoQuad::kSupportedFlags,
       CShdPS_VideoQuad::kFieldCount, 4, 0x20, 4},
      {"CShdVS_TextureQuad3D_Standard", CShdVS_TextureQuad3D_Standard::kVariantCount,
       CShdVS_TextureQuad3D_Standard::kSupportedFlags, CShdVS_TextureQuad3D_Standard::kFieldCount, 2, 0, 2},
      {"CShdPS_TextureQuad3D_Standard", CShdPS_TextureQuad3D_Standard::kVariantCount,
       CShdPS_TextureQuad3D_Standard::kSupportedFlags, CShdPS_TextureQuad3D_Standard::kFieldCount, 4, 0x20, 2},
      {"CShdPS_TextureQuad3D_Trans", CShdPS_TextureQuad3D_Trans::kVariantCount,
       CShdPS_TextureQuad3D_Trans::kSupportedFlags, CShdPS_TextureQuad3D_Trans::kFieldCount, 4, 0x20, 2},
      {"CShdVS_TextureQuad3D_MonoColor", CShdVS_TextureQuad3D_MonoColor::kVariantCount,
       CShdVS_TextureQuad3D_MonoColor::kSupportedFlags, CShdVS_TextureQuad3D_MonoColor::kFieldCount, 2, 0, 1},
      {"CShdPS_TextureQuad3D_MonoColor", CShdPS_TextureQuad3D_MonoColor::kVariantCount,
       CShdPS_TextureQuad3D_MonoColor::kSupportedFlags, CShdPS_TextureQuad3D_MonoColor::kFieldCount, 4, 0x20, 0},
      {"CShdVS_Standard", CShdVS_Standard::kVariantCount, CShdVS_Standard::kSupportedFlags,
       CShdVS_Standard::kFieldCount, 12, 0xF, 2},
      {"CShdPS_Standard", CShdPS_Standard::kVariantCount, CShdPS_Standard::kSupportedFlags,
       CShdPS_Standard::kFieldCount, 40, 0x7F, 4},
      {"CShdVS_SingleColor", CShdVS_SingleColor::kVariantCount, CShdVS_SingleColor::kSupportedFlags,
       CShdVS_SingleColor::kFieldCount, 12, 0xF, 1},
      {"CShdPS_SingleColor", CShdPS_SingleColor::kVariantCount, CShdPS_SingleColor::kSupportedFlags,
       CShdPS_SingleColor::kFieldCount, 40, 0x7F, 6},
      {"CShdVS_MonoColor", CShdVS_MonoColor::kVariantCount, CShdVS_MonoColor::kSupportedFlags,
       CShdVS_MonoColor::kFieldCount, 24, 0xF, 3},
      {"CShdPS_MonoColor", CShdPS_MonoColor::kVariantCount, CShdPS_MonoColor::kSupportedFlags,
       CShdPS_MonoColor::kFieldCount, 4, 0x20, 0},
      {"CShdVS_VertexColor", CShdVS_VertexColor::kVariantCount, CShdVS_VertexColor::kSupportedFlags,
       CShdVS_VertexColor::kFieldCount, 24, 0xF, 1},
      {"CShdPS_VertexColor", CShdPS_VertexColor::kVariantCount, CShdPS_VertexColor::kSupportedFlags,
       CShdPS_VertexColor::kFieldCount, 4, 0x20, 0},
      {"CShdVS_Textured", CShdVS_Textured::kVariantCount, CShdVS_Textured::kSupportedFlags,
       CShdVS_Textured::kFieldCount, 2, 0, 0},
      {"CShdPS_Textured", CShdPS_Textured::kVariantCount, CShdPS_Textured::kSupportedFlags,
       CShdPS_Textured::kFieldCount, 4, 0x20, 2},
      {"CShdVS_HeatHaze", CShdVS_HeatHaze::kVariantCount, CShdVS_HeatHaze::kSupportedFlags,
       CShdVS_HeatHaze::kFieldCount, 2, 0, 2},
      {"CShdPS_Perturpation", CShdPS_Perturpation::kVariantCount, CShdPS_Perturpation::kSupportedFlags,
       CShdPS_Perturpation::kFieldCount, 4, 0x20, 4},
      {"CShdVS_ShadowCaster", CShdVS_ShadowCaster::kVariantCount, CShdVS_ShadowCaster::kSupportedFlags,
       CShdVS_ShadowCaster::kFieldCount, 24, 0xF, 1},
      {"CShdPS_ShadowCaster", CShdPS_ShadowCaster::kVariantCount, CShdPS_ShadowCaster::kSupportedFlags,
       CShdPS_ShadowCaster::kFieldCount, 4, 0x20, 0},
      {"CShdPS_Alpha", CShdPS_Alpha::kVariantCount, CShdPS_Alpha::kSupportedFlags, CShdPS_Alpha::kFieldCount, 4, 0x20,
       3},
  };
  // The checks are not fatal and print the class name, so one run lists every class that differs.
  for (const Row& row : rows) {
    EXPECT_EQ(row.variants, row.expectedVariants) << row.name;
    EXPECT_EQ(row.supported, row.expectedSupported) << row.name;
    EXPECT_EQ(row.fields, row.expectedFields) << row.name;
  }
  // Interface classes over all 40 pixel combinations still take no lights.
  CShdPS_YUVQuad yuv;
  // Index 7 is the last of this class's eight fields, its light count.
  for (uint32_t i = 0; i < yuv.GetVariantCount(); ++i) EXPECT_EQ(yuv.GetConstant(i)[7], 0) << i;
}

// Inflating must give exactly the promised size. A size 4 bytes too large and a stream cut in half
// both leave an empty buffer, with no partly filled text for a caller to use.
TEST(InflatedBuffer, a_block_that_does_not_inflate_to_its_size_gives_an_empty_buffer) {
  CShdPS_MonoColor shader;
  CDspShaderVariant variant;
  shader.GetVariant(0, variant);
  CDspInflatedBuffer wrongSize(variant.data, variant.compressedSize, variant.uncompressedSize + 4);
  EXPECT_EQ(wrongSize.GetSize(), 0u);
  CDspInflatedBuffer truncated(variant.data, variant.compressedSize / 2, variant.uncompressedSize);
  EXPECT_EQ(truncated.GetSize(), 0u);
  EXPECT_EQ(truncated.GetData(), nullptr);
}

}  // namespace
