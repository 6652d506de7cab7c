// The body files' writers: ragdoll bone files from their text, textures from
// a list, and the live portraits' clips under the names the bodies registry
// loads.

#include "tools/player_bodies/player_bodies_writer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/animation.h"
#include "code_shared/physics/bone_map.h"
#include "code_shared/physics/ragdoll_ani_skeleton.h"
#include "platform/d3dx9/format.h"
#include "platform/d3dx9/image.h"
#include "platform/d3dx9/image_codecs.h"

namespace player_bodies_writer_test {

using Files = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// A round trip: the text is parsed to a BoneFile, written to bytes, and read back by the physics
// classes themselves, so a change of layout in the writer alone shows up here.
TEST(BoneFileText, BonesActorsAndNodesBecomeABoneFileThePhysicsKitReads) {
  const std::string text =
      "# three bones, two bodies\n"
      "bones 3\n"
      "bone 0 4\n"
      "bone 1 4 7   # between both bodies\n"
      "bone 2 7\n"
      "actor 0 0 1\n"
      "actor 1 2\n"
      "node 4 0 1.5 0\n"
      "node 7 0.25 -2 1\n";
  Kit::BoneMap::BoneFile file;
  std::string error;
  ASSERT_TRUE(Kit::PlayerBodies::ParseBoneFile(text, file, error)) << error;
  const std::vector<uint8_t> bytes = Kit::BoneMap::Write(file);
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  // Both readers take their part from the same stream, the bone map first and the skeleton second;
  // the declarations must keep that order.
  const CPskBoneMap map(stream);
  const CPskRagdollAniSkeletonLayout skeleton(stream);
  ASSERT_TRUE(map.IsValid());
  ASSERT_TRUE(skeleton.IsValid());
  ASSERT_EQ(map.GetBoneRecordCount(), 3u);
  // "bone 1 4 7" names two keys, so the bone gets two influences in the order written, each with
  // an equal share of 1 / 2.
  const CPskBoneMap::CBoneRecord shared = map.GetBoneRecord(1);
  ASSERT_EQ(shared.m_influences.size(), 2u);
  EXPECT_EQ(shared.m_influences[0].m_key, 4);
  EXPECT_EQ(shared.m_influences[1].m_key, 7);
  EXPECT_FLOAT_EQ(shared.m_influences[0].m_weight, 0.5f);
  // Actor influences hold bone indices where bone influences hold keys: "actor 0 0 1" lists bones
  // 0 and 1.
  const CPskBoneMap::CActorRecord first = map.GetActorRecord(0);
  ASSERT_EQ(first.m_influences.size(), 2u);
  EXPECT_EQ(first.m_influences[1].m_bone, 1);
  EXPECT_FLOAT_EQ(first.m_influences[1].m_weight, 0.5f);
  EXPECT_EQ(map.GetActorRecord(1).m_influences.at(0).m_bone, 2);
  CPskRagdollAniSkeletonLayout::CNode node;
  // Nodes are looked up by key and not by position: key 7 belongs to the second node line, whose Y
  // is -2.
  ASSERT_TRUE(skeleton.GetNode(7, node));
  EXPECT_FLOAT_EQ(node.m_position.y, -2.0f);
}

// Messages are compared whole, so rewording one in the parser means changing its row here.
TEST(BoneFileText, MistakesAreRefusedWithTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } rows[] = {
      {"bones 1\nbone 0 1\nbody 3\n", "line 3: unknown statement \"body\""},
      {"bones 1\nbone 1 1\n", "line 2: bone 1 is outside the skeleton"},
      {"bone 0 1\n", "line 1: bone 0 is outside the skeleton"},
      {"bones 2\nbone 0 1\n", "line 0: bone 1 has no line"},
      {"bones 1\nbone 0 x\n", "line 2: \"x\" is no whole number"},
      {"bones 1\nbone 0\n", "line 2: bone INDEX KEY ..."},
      {"bones 1\nbone 0 1\nactor 0 5\n", "line 3: bone 5 is outside the skeleton"},
      {"bones 1\nbone 0 1\nnode 1 0 0\n", "line 3: node KEY X Y Z"},
      {"bones 300\n", "line 1: bones COUNT (0 to 255)"},
      {"bones 1\nbone 0 1\nactor 256 0\n", "line 3: actor INDEX BONE ..."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    Kit::BoneMap::BoneFile file;
    std::string error;
    EXPECT_FALSE(Kit::PlayerBodies::ParseBoneFile(row.text, file, error));
    EXPECT_EQ(error, row.error);
  }
}

namespace {

// The top level's texel (x, y) as (b, g, r, a).
std::vector<uint8_t> Texel(const std::vector<uint8_t>& dds, uint32_t x, uint32_t y) {
  // Decodes the whole file for each texel asked. A file that does not decode gives an empty
  // vector, which makes the caller's comparison fail instead of reading through a bad pointer. The
  // four bytes are returned as a copy because the image ends with this call.
  d3dx9::Image image;
  d3dx9::ImageInfo info;
  if (d3dx9::DecodeDds(dds.data(), dds.size(), &image, info) != d3dx9::kOk) return {};
  const d3dx9::LevelView top = image.Level(0, 0);
  // Rows are stepped by the pitch the image reports, which need not equal 4 * width.
  const uint8_t* texel = top.data + y * top.rowPitch + 4 * x;
  return {texel[0], texel[1], texel[2], texel[3]};
}

}  // namespace

// Files come back in the order of the list, each named after its texture with .dds added. The list
// gives colours as red, green, blue while Texel returns blue first, so "10 20 30" is expected as
// 30, 20, 10.
TEST(TextureList, ColoursNormalsGlowsAndBandsWithMips) {
  const std::string text =
      "texture plain 4 10 20 30\n"
      "texture banded 8 0 0 0 top 0.25 255 0 0   # a red top quarter\n"
      "normal flat 2\n"
      "glow shine 16 255 200 100\n";
  Files files;
  std::string error;
  ASSERT_TRUE(Kit::PlayerBodies::WriteTextures(text, files, error)) << error;
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0].first, "plain.dds");
  EXPECT_EQ(Texel(files[0].second, 3, 3), (std::vector<uint8_t>{30, 20, 10, 255}));
  // The band covers the top 0.25 of 8 rows, which is rows 0 and 1; row 2 is the first in the base
  // colour.
  EXPECT_EQ(Texel(files[1].second, 5, 1), (std::vector<uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ(Texel(files[1].second, 5, 2), (std::vector<uint8_t>{0, 0, 0, 255}));
  EXPECT_EQ(Texel(files[2].second, 0, 0), (std::vector<uint8_t>{255, 128, 128, 255}));
  // The glow is bright and opaque in the middle, black and clear at the
  // corners.
  const std::vector<uint8_t> middle = Texel(files[3].second, 8, 8);
  // Texel may return an empty vector, so the size has to be settled before the elements are
  // indexed.
  ASSERT_EQ(middle.size(), 4u);
  EXPECT_GT(middle[2], 200);
  EXPECT_GT(middle[3], 200);
  EXPECT_EQ(Texel(files[3].second, 0, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
  d3dx9::Image image;
  d3dx9::ImageInfo info;
  ASSERT_EQ(d3dx9::DecodeDds(files[3].second.data(), files[3].second.size(), &image, info), d3dx9::kOk);
  // The chain goes down to a single texel: 16, 8, 4, 2, 1 makes 5 levels.
  EXPECT_EQ(info.mipLevels, 5u);

  // In turn: a size of 6, a colour short of one component, an unknown word after the colour, an
  // unknown statement, and a size of 2048.
  for (const char* bad : {"texture odd 6 1 2 3\n", "texture x 4 1 2\n", "texture x 4 1 2 3 shiny 2\n",
                          "picture x 4 1 2 3\n", "normal big 2048\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Kit::PlayerBodies::WriteTextures(bad, files, error));
    // rfind with position 0 can match only at the start, so this asks for a prefix.
    EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
  }
}

TEST(PortraitClips, EachBodyGetsItsClipsUnderTheRegistrysNamesTalkTimedByFrames) {
  const std::string figure = std::string(KST_DEMO_MODELS) + "/mercenary.gltf";
  Files male, female;
  std::string error;
  ASSERT_TRUE(Kit::PlayerBodies::WritePortraitClips(figure, "male", male, error)) << error;
  ASSERT_TRUE(Kit::PlayerBodies::WritePortraitClips(figure, "female", female, error)) << error;
  // 3 + 1 + 1 + 1 + 1 + 1 idle, walk, run and attack clips, 4 talk kinds of
  // 10 lengths, 3 hit reactions; the female body in four variants.
  EXPECT_EQ(male.size(), 51u);
  EXPECT_EQ(female.size(), 4u * 51u);
  // A set drops duplicates, so equal sizes mean that no two clips share a name and none would
  // overwrite another.
  std::set<std::string> names;
  for (const auto& [name, bytes] : male) names.insert(name);
  EXPECT_EQ(names.size(), male.size());
  for (const char* name : {"male_portrait_idle_loop_relaxed_03.caf", "male_portrait_hit_react_01.caf",
                           "male_portrait_talk_loop_angry_240frames_01.caf"})
    EXPECT_EQ(names.count(name), 1u) << name;
  // Female names carry a further number after the clip's own, which keeps the four variants apart.
  EXPECT_EQ(female.front().first, "female_portrait_idle_loop_relaxed_01_14.caf");
  // A talk loop of 45 frames lasts 1.5 s.
  for (const auto& [name, bytes] : male) {
    if (name != "male_portrait_talk_loop_happy_45frames_01.caf") continue;
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    CAniAnimation clip;
    ASSERT_TRUE(clip.Read(stream)) << clip.GetError();
    // 45 frames in 1.5 s is 30 frames a second.
    EXPECT_FLOAT_EQ(clip.GetLength(), 1.5f);
  }

  // The male list still holds its 51 clips here, so finding it empty afterwards shows that a
  // refused call clears what the caller passed in.
  EXPECT_FALSE(Kit::PlayerBodies::WritePortraitClips(figure, "child", male, error));
  EXPECT_TRUE(male.empty());
  // A figure without the portrait animations has none to give.
  EXPECT_FALSE(
      Kit::PlayerBodies::WritePortraitClips(std::string(KST_DEMO_MODELS) + "/soldier.gltf", "male", male, error));
}

}  // namespace player_bodies_writer_test
