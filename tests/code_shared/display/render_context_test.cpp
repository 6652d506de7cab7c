// Render contexts: light and cone packing, the light limit, fog volumes and
// the register uploads of bones and fog volumes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "code_shared/display/light.h"
#include "code_shared/display/render_context.h"
#include "tests/code_shared/display/recorder_display.h"

namespace dsp_render_context_test {

// Copies a raw array into a vector, so that one comparison covers the whole record and a failure
// prints it. The caller must ensure that count values exist.
std::vector<float> Record(const float* values, size_t count) { return std::vector<float>(values, values + count); }

TEST(RenderContext, starts_empty_with_render_mode_four) {
  const CDspContext context;
  EXPECT_EQ(context.RenderMode, 4);
  EXPECT_EQ(context.LocalLightCount, 0);
  EXPECT_EQ(context.PointLightCount, 0);
  EXPECT_EQ(context.FogVolumeCount, 0);
  EXPECT_EQ(context.DirectionalPresent, 0);
  EXPECT_EQ(context.LightMapSource, nullptr);
  EXPECT_EQ(context.SkinRecord, nullptr);
}

// Range 2 is stored as 1 / (2 * 2) = 0.25. The cone record holds direction, cosine limit, scale
// and exponent; a limit of -1 is the lowest cosine there is, so no direction falls outside it.
TEST(RenderContext, a_point_light_packs_position_inverse_squared_range_colour_and_an_all_round_cone) {
  CDspContext context;
  context.AddPointLight(CDspPointLight(2, CMatColor(0.5f, 0.25f, 1.0f), 2.0f, 0.75f, CMatVector3(1, 2, 3), 9));
  EXPECT_EQ(Record(context.LightRecords[0], 8), (std::vector<float>{1, 2, 3, 0.25f, 0.5f, 0.25f, 1.0f, 0.75f}));
  EXPECT_EQ(Record(context.ConeRecords[0], 8), (std::vector<float>{0, 0, 0, 0, -1, 0, 1, 0}));
  EXPECT_EQ(context.LightRanges[0], 2.0f);
  EXPECT_EQ(context.LocalLightCount, 1);
  EXPECT_EQ(context.PointLightCount, 1);
}

// Point and spot lights share one limit of eight, so a spot is dropped as well once eight points
// are in. The first eight stay as they were: record 7 still holds the light with x = 7.
TEST(RenderContext, a_ninth_local_light_is_dropped) {
  CDspContext context;
  for (int i = 0; i < 9; ++i)
    context.AddPointLight(CDspPointLight(2, CMatColor(), 1.0f, 1.0f, CMatVector3(float(i), 0, 0), 0));
  EXPECT_EQ(context.LocalLightCount, 8);
  EXPECT_EQ(context.PointLightCount, 8);
  EXPECT_EQ(context.LightRecords[7][0], 7.0f);
  CDspSpotLight spot;
  spot.Range = 1.0f;
  context.AddSpotLight(spot);
  EXPECT_EQ(context.LocalLightCount, 8);
}

// The cone is a full angle while the extension is added to half of it. For cone 1.0 and extension
// 0.5 the limits are cos(0.5) = 0.878 and cos(1.0) = 0.540, which gives a scale of about 2.96. The
// direction (0, 0, 3) is stored with length 1.
TEST(RenderContext, spot_lights_are_stored_as_spots_unless_their_cone_alone_covers_the_circle) {
  struct Row {
    float cone;
    float extension;
    bool asPoint;
  };
  const Row rows[] = {
      {kDspTwoPi, 0.0f, true},
      {kDspTwoPi - 1e-7f, 0.0f, true},  // within the tolerance
      {6.0f, 0.3f, false},              // cone plus extension covers it, the cone alone does not
      {1.0f, 0.5f, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cone);
    CDspContext context;
    const CDspSpotLight spot(CMatColor(1, 1, 1), 4.0f, 2.0f, CMatVector3(0, 5, 0), CMatVector3(0, 0, 3), row.cone,
                             row.extension, 3.0f);
    context.AddSpotLight(spot);
    EXPECT_EQ(context.LocalLightCount, 1);
    EXPECT_EQ(context.PointLightCount, row.asPoint ? 1 : 0);
    EXPECT_EQ(Record(context.LightRecords[0], 8), (std::vector<float>{0, 5, 0, 1.0f / 16.0f, 1, 1, 1, 2}));
    // A spot stored as a point loses its direction and its exponent of 3, and gets the same cone
    // record as a real point light.
    if (row.asPoint) {
      EXPECT_EQ(Record(context.ConeRecords[0], 8), (std::vector<float>{0, 0, 0, 0, -1, 0, 1, 0}));
    } else {
      const float c = std::cos(row.cone * 0.5f);
      const float d = std::cos(row.cone * 0.5f + row.extension);
      EXPECT_EQ(Record(context.ConeRecords[0], 8), (std::vector<float>{0, 0, 1, 0, c, 1.0f / (c - d), 3.0f, 0}));
    }
  }
}

TEST(Lights, constructors_normalise_directions_and_take_their_defaults) {
  // The vector (0, -4, 3) has length 5, hence -0.8 and 0.6.
  const CDspDirectionalLight sun(CMatVector3(0, -4, 3));
  EXPECT_FLOAT_EQ(sun.Direction.y, -0.8f);
  EXPECT_FLOAT_EQ(sun.Direction.z, 0.6f);
  EXPECT_EQ(sun.Color.r, 1.0f);
  EXPECT_EQ(sun.Color.g, 0.0f);
  EXPECT_EQ(sun.Kind, 1);
  const CDspSpotLight spot;
  EXPECT_EQ(spot.Kind, 3);
  EXPECT_EQ(spot.Direction, CMatVector3(0, -1, 0));
  EXPECT_EQ(spot.ConeAngle, 1.5707964f);
  EXPECT_EQ(spot.ConeExtension, 0.0f);
  EXPECT_EQ(spot.FalloffExponent, 1.0f);
  EXPECT_EQ(spot.SecondValue, 1.0f);
  EXPECT_EQ(spot.Range, 0.0f);
  const CDspSpotLight aimed(CMatColor(), 1, 1, CMatVector3(), CMatVector3(2, 0, 0), 1, 0, 1);
  EXPECT_EQ(aimed.Direction, CMatVector3(1, 0, 0));
}

// Going to a spot, the fields a point lacks are filled in: straight down, a full circle, no
// extension, exponent 1.
TEST(Lights, conversions_between_point_and_spot_keep_the_shared_fields) {
  const CDspPointLight point(2, CMatColor(0.1f, 0.2f, 0.3f), 7.0f, 0.5f, CMatVector3(1, 2, 3), 5);
  CDspSpotLight spot;
  point.ToSpotLight(spot);
  EXPECT_EQ(spot.Kind, 3);
  EXPECT_EQ(spot.Range, 7.0f);
  EXPECT_EQ(spot.SecondValue, 0.5f);
  EXPECT_EQ(spot.Position, CMatVector3(1, 2, 3));
  EXPECT_EQ(spot.Color.b, 0.3f);
  EXPECT_EQ(spot.Direction, CMatVector3(0, -1, 0));
  EXPECT_EQ(spot.ConeAngle, kDspTwoPi);
  EXPECT_EQ(spot.ConeExtension, 0.0f);
  EXPECT_EQ(spot.FalloffExponent, 1.0f);

  struct Row {
    float cone, extension;
    bool full;
  };
  // Here cone plus extension decides, unlike in AddSpotLight: 6.0 + 0.3 is above two pi and counts
  // as full, 6.0 + 0.2 is not. The last row reaches two pi exactly and counts too.
  const Row rows[] = {{kDspTwoPi, 0.0f, true}, {6.0f, 0.3f, true}, {6.0f, 0.2f, false}, {3.0f, 3.2831855f, true}};
  for (const Row& row : rows) {
    CDspSpotLight s(CMatColor(0.4f, 0.5f, 0.6f), 3.0f, 2.0f, CMatVector3(4, 5, 6), CMatVector3(0, 0, 1), row.cone,
                    row.extension, 2.0f);
    s.Word = 11;
    CDspPointLight out(2);
    // The result only tells whether the spot covered the full circle. The shared fields are copied
    // in both cases, so a caller that ignores false still gets a usable point light.
    EXPECT_EQ(s.ToPointLight(out), row.full) << row.cone << " + " << row.extension;
    EXPECT_EQ(out.Kind, 2);
    EXPECT_EQ(out.Range, 3.0f);
    EXPECT_EQ(out.Word, 11u);
    EXPECT_EQ(out.Position, CMatVector3(4, 5, 6));
  }
}

TEST(RenderContext, ambient_and_directional_lights_fill_their_slots) {
  CDspContext context;
  context.SetAmbientLight(CDspAmbientLight(CMatColor(0.1f, 0.2f, 0.3f)), 1);
  // Index 2 is ignored: neither slot 1, filled just before, nor slot 0 takes the nines.
  context.SetAmbientLight(CDspAmbientLight(CMatColor(9, 9, 9)), 2);
  EXPECT_EQ(Record(context.AmbientColors[1], 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0}));
  EXPECT_EQ(Record(context.AmbientColors[0], 4), (std::vector<float>{0, 0, 0, 0}));
  context.SetDirectionalLight(CDspDirectionalLight(CMatVector3(0, 0, 2), CMatColor(1, 0.5f, 0.25f)));
  EXPECT_EQ(context.DirectionalPresent, 1);
  EXPECT_EQ(Record(context.DirectionalDirection, 4), (std::vector<float>{0, 0, 1, 0}));
  EXPECT_EQ(Record(context.DirectionalColor, 4), (std::vector<float>{1, 0.5f, 0.25f, 0}));
}

class RenderContextUpload : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open());
  }
  // A register is four floats, so register n starts at float 4 * n. The values come from the
  // device, which shows what was really uploaded.
  static std::vector<float> Registers(uint32_t first, uint32_t count) {
    const float* c = Device()->VertexConstants();
    return std::vector<float>(c + 4 * first, c + 4 * (first + count));
  }
};

// Only one volume fits: the first stays and the second is ignored. The record is then sent from an
// assigned context, so assignment must carry the packed values along.
TEST_F(RenderContextUpload, one_fog_volume_is_packed_and_an_assigned_context_uploads_the_same) {
  CDspFogVolumeValues volume;
  volume.position = CMatVector3(1, 2, 3);
  volume.extentPoint = CMatVector3(4, 5, 6);
  volume.yaw = 4.0f;  // wraps to 4 - 2 pi
  volume.density = 0.5f;
  volume.color = CMatColor(0.25f, 0.5f, 0.75f);
  volume.lastValue = 2.0f;
  CDspContext context;
  context.AddFogVolume(volume);
  CDspFogVolumeValues second = volume;
  second.position = CMatVector3(9, 9, 9);
  context.AddFogVolume(second);
  EXPECT_EQ(context.FogVolumeCount, 1);
  const float yaw = 4.0f - 2.0f * 3.14159265f;
  // Packed as x and z of both points, then their y values, yaw, density, colour and the reciprocal
  // of the last value. Yaw 4 becomes about -2.283. Density is 0.5 + 2 = 2.5 and the final entry is
  // 1 / 2 = 0.5.
  const std::vector<float> expected = {1, 3, 4, 6, 2, 5, yaw, 2.5f, 0.25f, 0.5f, 0.75f, 0.5f};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(context.FogVolumeRecord[i], expected[i], 1e-5f) << i;

  volume.lastValue = -1.0f;  // a negative last value adds nothing to the density
  CDspContext negative;
  negative.AddFogVolume(volume);
  EXPECT_EQ(negative.FogVolumeRecord[7], 0.5f);
  // The reciprocal keeps its sign, 1 / -1 = -1, though the density above ignores the negative
  // value.
  EXPECT_EQ(negative.FogVolumeRecord[11], -1.0f);

  CDspContext assigned;
  assigned = context;
  assigned.UploadFogVolumes(20);
  EXPECT_EQ(Registers(20, 3), Record(context.FogVolumeRecord, 12));
  // Clears the earlier upload from the log, so the empty result belongs to the context without a
  // volume.
  Device()->ClearLog();
  CDspContext().UploadFogVolumes(20);
  EXPECT_TRUE(Device()->LogEntries("SetVertexShaderConstantF(").empty());
}

// Bone slot n goes to register 11 + 3 * n. Slot 2 names matrix 7 of 3 and is skipped, but
// registers 17 to 19 stay reserved for it and slot 3 still lands on 20; closing the gap would move
// later bones away from their slots.
TEST_F(RenderContextUpload, bones_upload_three_registers_each_and_skip_indices_outside_the_pose) {
  std::vector<float> matrices(12 * 3);
  // Each float holds its own index, so matrix 2 is recognisable as the values 24 to 35.
  for (size_t i = 0; i < matrices.size(); ++i) matrices[i] = static_cast<float>(i);
  const uint16_t indices[] = {2, 0, 7, 1};
  CDspSkinBones bones;
  bones.boneIndices = indices;
  bones.boneCount = 4;
  bones.boneMatrices = matrices.data();
  bones.matrixCount = 3;
  CDspContext context;
  // The context keeps a pointer to the bones, so they must outlive it in use, and the changes made
  // to them further down reach the same context.
  context.SkinRecord = &bones;
  Device()->ClearLog();
  context.UploadBones(11);
  EXPECT_EQ(Device()->LogEntries("SetVertexShaderConstantF("),
            (std::vector<std::string>{"SetVertexShaderConstantF(11, 3)", "SetVertexShaderConstantF(14, 3)",
                                      "SetVertexShaderConstantF(20, 3)"}));
  EXPECT_EQ(Registers(11, 3), std::vector<float>(matrices.begin() + 24, matrices.begin() + 36));
  EXPECT_EQ(Registers(14, 3), std::vector<float>(matrices.begin(), matrices.begin() + 12));
  EXPECT_EQ(Registers(20, 3), std::vector<float>(matrices.begin() + 12, matrices.begin() + 24));

  // A list longer than the palette stops below register 236.
  std::vector<uint16_t> many(100, 0);
  bones.boneIndices = many.data();
  bones.boneCount = 100;
  Device()->ClearLog();
  context.UploadBones(11);
  const std::vector<std::string> uploads = Device()->LogEntries("SetVertexShaderConstantF(");
  // From register 11 there is room for (236 - 11) / 3 = 75 bones. The last one starts at 11 + 3 *
  // 74 = 233 and fills up to 235.
  ASSERT_EQ(uploads.size(), CDspContext::kMaxBones);
  EXPECT_EQ(uploads.back(), "SetVertexShaderConstantF(233, 3)");
}

}  // namespace dsp_render_context_test
