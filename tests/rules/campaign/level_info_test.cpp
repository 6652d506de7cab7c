/*
 * Checks that a level record survives saving and loading, that paths and names are derived from
 * the level file, and which level names are acceptable. The record tests save a CLevelInfo to a
 * memory stream and read the bytes back whole, cut short or altered. A refused load must leave the
 * target's strings as they were.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "engine/logic/level.h"
#include "rules/campaign/level_info.h"

namespace {

using Logic::KS::CLevelInfo;

// Uses EXPECT_TRUE because gtest's ASSERT macros cannot be used in a function that returns a
// value. The bytes are copied into the vector, so they outlive the stream.
std::vector<uint8_t> Saved(CLevelInfo& info) {
  CBaseMemoryStreamOut out;
  EXPECT_TRUE(info.Save(out));
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

TEST(LevelInfo, record_round_trips_strings_and_centre_bit_for_bit) {
  Logic::CLevel level(nullptr, 10);
  level.bounds = CMatBoundingBox(CMatVector3(-10, 2, 4), CMatVector3(30, 8, 0.1f));
  for (const auto& [folder, file] : std::vector<std::pair<std::string, std::string>>{
           {"data\\", "tutorial.lvl"}, {"", ""}, {"bin_win32\\", "sub\\x.lvl"}}) {
    CLevelInfo info(folder, file, &level);
    const std::vector<uint8_t> bytes = Saved(info);
    // A header of 6 bytes, two strings with a 4-byte length each, and three floats. For the first
    // pair that is 6 + 4 + 5 + 4 + 12 + 12 = 43 bytes.
    ASSERT_EQ(bytes.size(), 6u + 4 + folder.size() + 4 + file.size() + 12);
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    CLevelInfo loaded;
    ASSERT_TRUE(loaded.Load(in));
    EXPECT_TRUE(in.IsEnd());
    EXPECT_EQ(loaded.GetFolder(), folder);
    EXPECT_EQ(loaded.GetLevelFile(), file);
    // Comparing bytes is stricter than comparing floats, which would treat 0 and -0 as equal.
    EXPECT_EQ(std::memcmp(&loaded.GetCentre(), &info.GetCentre(), sizeof(CMatVector3)), 0);
    EXPECT_EQ(Saved(loaded), bytes);
  }
  // The plain midpoint of the corners: (-10 + 30) / 2, (2 + 8) / 2 and (4 + 0.1) / 2. It holds
  // even though z runs from 4 down to 0.1.
  EXPECT_EQ(CLevelInfo("", "", &level).GetCentre(), CMatVector3(10, 5, 2.05f));
}

TEST(LevelInfo, grid_path_and_level_name_follow_the_level_file) {
  const CLevelInfo plain("data\\", "tutorial.lvl", nullptr);
  EXPECT_EQ(plain.GetGridPath(), "data\\levels\\tutorial.ngrid");
  EXPECT_EQ(plain.GetLevelName(), "tutorial");
  const CLevelInfo nested("data\\", "sub\\x.lvl", nullptr);
  EXPECT_EQ(nested.GetGridPath(), "data\\levels\\sub\\x.ngrid");
  EXPECT_EQ(nested.GetLevelName(), "x");
}

TEST(LevelInfo, a_damaged_record_is_refused_and_changes_nothing) {
  CLevelInfo info("data\\", "a.lvl", nullptr);
  std::vector<uint8_t> bytes = Saved(info);
  CLevelInfo target("keep\\", "keep.lvl", nullptr);
  // Stops one byte short of the full size, as the complete record would load and overwrite the
  // target.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(cut), false, false);
    EXPECT_FALSE(target.Load(in)) << cut;
  }
  std::vector<uint8_t> wrongTag = bytes;
  wrongTag[0] ^= 0x20;
  CBaseMemoryStreamIn tagged(wrongTag.data(), static_cast<uint32_t>(wrongTag.size()), false, false);
  EXPECT_FALSE(target.Load(tagged));
  std::vector<uint8_t> huge = bytes;
  // Bytes 6 to 9 are the folder's length, here the largest 32-bit value. Adding it to the read
  // position 10 in 32 bits would wrap to 9, so a bounds check must not rely on that sum.
  huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;
  CBaseMemoryStreamIn counted(huge.data(), static_cast<uint32_t>(huge.size()), false, false);
  EXPECT_FALSE(target.Load(counted));
  EXPECT_EQ(target.GetFolder(), "keep\\");
  EXPECT_EQ(target.GetLevelFile(), "keep.lvl");
}

TEST(LevelInfo, only_plain_level_names_below_the_levels_folder_are_accepted) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"tutorial.lvl", true},        {"sub\\x.lvl", true},
      {"sub/x.lvl", true},           {"", false},
      {"..\\..\\secret.lvl", false}, {"sub\\..\\..\\x.lvl", false},
      {"\\abs.lvl", false},          {"/etc/passwd", false},
      {"c:\\x.lvl", false},          {"sub\\\\x.lvl", false},
      {".\\x.lvl", false},           {std::string("a\nb.lvl"), false},
  };
  for (const auto& [name, plain] : cases) EXPECT_EQ(Logic::KS::IsPlainLevelFile(name), plain) << name;
}

}  // namespace
