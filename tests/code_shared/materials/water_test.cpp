// Water templates from their text, the wave shape and heights, the water
// material's requests and the water node's grid, light maps, bounds and
// stored form.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/display/material_description.h"
#include "code_shared/materials/water.h"
#include "code_shared/materials/water_mesh_node.h"
#include "tests/code_shared/materials/water_reference.h"

namespace water_test {

std::unique_ptr<CMtlWaterTemplate> FromText(const std::string& text) {
  CBaseMemoryStreamIn stream(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), false,
                             false);
  return std::make_unique<CMtlWaterTemplate>(stream);
}

}  // namespace water_test

using water_test::FromText;

// Every register of the shader block where the shaders read it: slope
// factors, foam values, ripple amplitudes, the corrected normal offset with
// the foam level, and the colours.
TEST(WaterTemplate, TheShaderBlockHoldsEachValueInItsOwnRegister) {
  auto water = FromText(
      "Ripple 0.4 2 90 1 Ripple 0.3 1.5 44 2 NormalOffset 0.3 0 -0.2 Foam -0.3 2 0.8 0.75 0.7 "
      "Color 0.1 0.2 0.3 0.4 Wave 0.5 10 30 2");
  water_reference::F4 block[water_reference::kBlockRegisters];
  water_reference::DeriveBlock(*water, block);
  for (int r = 0; r < water_reference::kBlockRegisters; ++r) {
    const CMatVector4& got = water->GetBlock()[r];
    const float values[4] = {got.x, got.y, got.z, got.w};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(values[i], block[r][i], 1e-5f) << "register " << r << " component " << i;
  }
  const CMatVector4& offset = water->GetBlock()[CMtlWaterTemplate::kNormalOffset];
  EXPECT_NEAR(offset.x, 0.3f - 0.5f * (0.4f + 0.3f + 0.5f + 0.8f), 1e-5f);
  EXPECT_FLOAT_EQ(offset.w, -0.3f);
  EXPECT_NEAR(water->GetBlock()[CMtlWaterTemplate::kSlopeFactors].x, 0.5f * std::sin(30 * 0.017453292f) / 10, 1e-6f);
}

TEST(WaterTemplate, DefaultsAndTheKeywordsThatReplaceThem) {
  auto water = FromText("YOffset 2");
  EXPECT_FLOAT_EQ(water->GetYOffset(), 2.0f);
  EXPECT_FLOAT_EQ(water->GetAmplitudeSum(), 3.6f);
  EXPECT_FLOAT_EQ(water->GetLowestLevel(), -5.2f);
  EXPECT_FLOAT_EQ(water->GetTopLevel(), 2.0f);
  EXPECT_FLOAT_EQ(water->Waves[0][1], 120.0f);
  EXPECT_FLOAT_EQ(water->Ripples[3][3], 6.37f);
  EXPECT_FLOAT_EQ(water->Fresnel.z, 1.33f);

  // A character that starts no word ends the text.
  water = FromText("YOffset 1 . YOffset 3");
  EXPECT_FLOAT_EQ(water->GetYOffset(), 1.0f);

  water = FromText("fresnel 0.1 0.6 1.5\nColor 1 0 0 0.25\r\nColor 0 1 0 1\tUnknownWord\n");
  EXPECT_FLOAT_EQ(water->Fresnel.x, 0.1f);
  EXPECT_FLOAT_EQ(water->Fresnel.y, 0.5f);
  EXPECT_FLOAT_EQ(water->Fresnel.z, 1.5f);
  EXPECT_EQ(water->Fresnel.w, 0.0f);
  EXPECT_FLOAT_EQ(water->Colors[0].x, 1.0f);
  EXPECT_FLOAT_EQ(water->Colors[0].w, 0.75f);
  EXPECT_FLOAT_EQ(water->Colors[1].y, 1.0f);
  EXPECT_FLOAT_EQ(water->Colors[1].w, 0.0f);
  EXPECT_FLOAT_EQ(water->Colors[2].x, 1.0f);

  // A zero wavelength counts as 0.0001; a fifth wave line is dropped; the
  // texture index must be 0 or 1; a value that does not read leaves the
  // rest of the fields as they were.
  water = FromText(
      "Wave 1 0 90 2\nWave 1 1 0 1\nWave 1 1 0 1\nWave 1 1 0 1\nWave 9 9 9 9\n"
      "Texture 3 \"x.dds\" Specular 0.25");
  EXPECT_FLOAT_EQ(water->GetBlock()[CMtlWaterTemplate::kWaveMatrix].x, -1.0f / 0.0001f);
  EXPECT_FLOAT_EQ(water->GetBlock()[CMtlWaterTemplate::kWaveMatrix].w, 2.0f / 0.0001f);
  EXPECT_FLOAT_EQ(water->Waves[3][0], 1.0f);
  EXPECT_TRUE(water->TextureNames[0].empty());
  EXPECT_FLOAT_EQ(water->Specular.x, 0.25f);
  EXPECT_FLOAT_EQ(water->Specular.y, 256.0f);
}

TEST(WaterTemplate, TheWaveShapeAndHeights) {
  struct Case {
    float u, wave;
  } cases[] = {{0.5f, 1.0f}, {1.0f, 0.0f}, {1.5f, -1.0f}, {2.5f, 1.0f}, {-0.5f, -1.0f}, {0.0f, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(CMtlWaterTemplate::Wave(c.u), c.wave, 1e-5f) << c.u;
  for (float u : {0.3f, 1.7f, -2.2f}) EXPECT_NEAR(CMtlWaterTemplate::Wave(u + 2.0f), CMtlWaterTemplate::Wave(u), 1e-5f);

  // Flat water sits at YOffset with an upright normal.
  auto flat = FromText("Wave 0 10 0 1 Wave 0 10 0 1 Wave 0 10 0 1 Wave 0 10 0 1 YOffset 1.5");
  float height = 0.0f;
  CMatVector3 normal;
  flat->GetHeight(3.0f, CMatVector3(12, 0, -7), height, normal);
  EXPECT_FLOAT_EQ(height, 1.5f);
  EXPECT_FLOAT_EQ(normal.y, 1.0f);
  EXPECT_FLOAT_EQ(flat->GetMeanHeight(), 1.5f);
  // Default waves stay between the lowest and the top level.
  auto waves = FromText("");
  for (float x : {0.0f, 13.0f, 77.0f}) {
    waves->GetHeight(x * 0.1f, CMatVector3(x, 0, x * 2.0f), height, normal);
    EXPECT_GE(height, waves->GetLowestLevel());
    EXPECT_LE(height, waves->GetTopLevel());
    EXPECT_NEAR(normal.Length(), 1.0f, 1e-5f);
  }
}

TEST(WaterMaterial, DescribesItselfAsWater) {
  auto water = FromText("");
  CMtlWater material(water.get(), 50.0f);
  EXPECT_EQ(material.GetTypeCode(), 0x776D);
  EXPECT_EQ(material.GetTransparency(), 2);
  EXPECT_EQ(material.GetValue(), 50.0f);
  CDspMaterialDescription description;
  material.Describe(description);
  EXPECT_EQ(description.Name, "Water");
  EXPECT_EQ(description.Value, 0x801u);
  ASSERT_EQ(description.Colors.size(), 1u);
  EXPECT_EQ(description.HelpText, "Water material.\n");
}

TEST(WaterNode, GridLightMapsBoundsAndStoredForm) {
  auto water = FromText("");
  CMtlWater material(water.get(), 50.0f);
  CMatTransform at;
  at.SetIdentity();
  CScnWaterMeshNode node(at, &material, nullptr);
  EXPECT_EQ(node.flags & 0x4001u, 0x4001u);
  EXPECT_EQ(node.GetDrawBlock().GetVector(1)[1], -1.0f);
  node.SetGrid(2.0f, 10, 5);
  const float* grid = node.GetDrawBlock().GetVector(1);
  EXPECT_EQ(grid[0], 2.0f);
  EXPECT_EQ(grid[1], 1.0f);
  EXPECT_EQ(grid[2], -2.0f);
  EXPECT_EQ(grid[3], 11.0f);
  EXPECT_FLOAT_EQ(node.GetUScale(), 0.05f);
  EXPECT_FLOAT_EQ(node.GetVScale(), -0.1f);
  const float first[4] = {4, 4, 0.5f, 0.25f};
  const float second[4] = {2, 2, 0.0f, 0.5f};
  node.SetLightMaps(3, 7, first, second);
  const float* light = node.GetDrawBlock().GetVector(2);
  EXPECT_FLOAT_EQ(light[0], 0.2f);
  EXPECT_FLOAT_EQ(light[1], -0.4f);
  EXPECT_FLOAT_EQ(light[2], 0.5f);
  EXPECT_FLOAT_EQ(light[3], 0.25f);

  CBaseMemoryStreamOut out;
  node.Save(out);
  const std::vector<uint8_t> bytes(out.GetBuffer(), out.GetBuffer() + out.Tell());
  CScnWaterMeshNode copy(at, &material, nullptr);
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(copy.Load(in));
  for (uint32_t v : {0u, 2u, 3u})
    for (int i = 0; i < 4; ++i) EXPECT_EQ(copy.GetDrawBlock().GetVector(v)[i], node.GetDrawBlock().GetVector(v)[i]);
  EXPECT_EQ(copy.GetDrawBlock().Words[1], 7u);

  // A version-4 record gives the second light map the first one's values.
  std::vector<uint8_t> four(bytes.begin(), bytes.end() - 20);
  const size_t versionAt = bytes.size() - 1 - 4 * 4 - 4 - 4 * 4 - 4 - 4 * 4;
  four[versionAt] = 4;
  CScnWaterMeshNode older(at, &material, nullptr);
  CBaseMemoryStreamIn fourIn(four.data(), static_cast<uint32_t>(four.size()), false, false);
  ASSERT_TRUE(older.Load(fourIn));
  EXPECT_EQ(older.GetDrawBlock().GetVector(3)[0], older.GetDrawBlock().GetVector(2)[0]);
  EXPECT_EQ(older.GetDrawBlock().Words[1], 3u);
  // A record cut short fails and leaves the node's own part alone.
  CScnWaterMeshNode cut(at, &material, nullptr);
  CBaseMemoryStreamIn cutIn(bytes.data(), static_cast<uint32_t>(bytes.size() - 3), false, false);
  EXPECT_FALSE(cut.Load(cutIn));
  EXPECT_EQ(cut.GetDrawBlock().Words[0], static_cast<uint32_t>(-1));
}
