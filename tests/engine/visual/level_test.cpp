/*
 * Exercises loading a level from one stream of seven consecutive sections, then its groups and the
 * way it offers static entities to a scene list. A table of section writers produces a minimal
 * valid level, and tests swap single entries of that table to damage a section or give it content.
 * A known value after the last section shows whether the loader stopped at the right byte. Loading
 * comes first, then entities are added to the level's scene, then an update resolves groups and
 * gathers what the views see, and only then can visible entities be collected.
 */
#include "engine/visual/level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "code_shared/math/frustum.h"
#include "code_shared/scene/list.h"
#include "code_shared/sound/ambient_scene.h"
#include "engine/visual/entity.h"
#include "engine/visual/groups.h"
#include "engine/visual/heightfield.h"
#include "engine/visual/static_entity_scene.h"
#include "engine/visual/template_set.h"
#include "tests/engine/visual/slab_frustum.h"
#include "tools/level_stream/ambient_section_writer.h"
#include "tools/visual_sections/visual_section_writer.h"

namespace {

using Kit::LevelStream::CByteWriter;
namespace VS = Kit::VisualSections;

// Stands for whatever follows the level. Reading this value back after a load proves that no
// section took too many or too few bytes.
constexpr uint32_t kTrailer = 0x5EC7104Eu;

// Records the label of every step as it is shown.
class LabelProgress : public CBaseProgress {
 public:
  std::vector<std::string> labels;

 protected:
  void OnProgressChanged() override {
    // Repeated changes under one label are stored once. Going back from an inner step to the outer
    // label does add that label again, which the test has to filter.
    if (labels.empty() || labels.back() != GetText()) labels.push_back(GetText());
  }
};

// The seven sections in order, each written by the given writer, and a
// trailer where the game layer would go on reading.
using SectionWriter = std::function<void(CByteWriter&)>;
// The position in this list is the section number that tests use to replace a writer: 0 is the
// heightfield, 3 the ambient sounds, 6 the groups.
std::vector<SectionWriter> EmptySections() {
  return {
      [](CByteWriter& out) {
        // A grid of 2 by 1 with its two heights; the load test expects exactly 1 and 2 back.
        VS::WriteHeightfield(out, {2, 1, {0, 0}, {4, 2}, {1.0f, 2.0f}});
      },
      VS::WriteEmptyLightScene,
      VS::WriteEmptyWaterScene,
      [](CByteWriter& out) { out.Bytes(Kit::LevelStream::WriteAmbientSection({}, {})); },
      VS::WriteEmptyTerrain,
      VS::WriteEmptyVolumeFX,
      [](CByteWriter& out) { VS::WriteGroups(out, {}); },
  };
}

std::vector<uint8_t> Write(const std::vector<SectionWriter>& sections) {
  CByteWriter out;
  for (const auto& section : sections) section(out);
  out.U32(kTrailer);
  return out.TakeBytes();
}

TEST(LevelTest, AnEmptyLevelConsumesExactlyItsSevenSectionsWithProgressTimes1_16) {
  const std::vector<uint8_t> bytes = Write(EmptySections());
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  LabelProgress progress;
  // The level's steps run inside this one of weight 0.5 and add up to 1.16 among themselves, so
  // the total reaches 0.5 * 1.16 = 0.58, more than the outer step's own weight.
  progress.BeginStep(0.5f, "Level");
  Visual::CLevel level;
  ASSERT_TRUE(level.Load(stream, CMatVector3(0, 0, 0), 100.0f, 2, progress)) << level.GetError();
  EXPECT_NEAR(progress.GetTotal(), 0.5f * 1.16f, 1e-5f);
  progress.EndStep();

  // Continues on the same stream where Load stopped. A section that was misread by even one byte
  // would give another value here.
  uint32_t trailer = 0;
  StreamReadU32(stream, trailer);
  EXPECT_EQ(trailer, kTrailer);
  ASSERT_NE(level.GetHeightfield(), nullptr);
  EXPECT_EQ(level.GetHeightfield()->m_heights, (std::vector<float>{1.0f, 2.0f}));
  EXPECT_NE(level.GetAmbientScene(), nullptr);
  ASSERT_NE(level.GetGroups(), nullptr);
  // Empty sections must still produce an object; null is reserved for a section that was not
  // loaded.
  for (auto section : {Visual::ELevelSection::LightScene, Visual::ELevelSection::WaterScene,
                       Visual::ELevelSection::Terrain, Visual::ELevelSection::VolumeFX}) {
    EXPECT_NE(level.GetSection(section), nullptr);
  }
  const std::vector<std::string> expected = {"Level",          "Heightfield", "Light Scene", "Water Scene",
                                             "Ambient sounds", "Terrain",     "VolumeFX",    "Groups"};
  std::vector<std::string> shown;
  // The outer label shows up again whenever an inner step closes. Keeping only its first
  // appearance leaves the plain order of the sections.
  for (const std::string& label : progress.labels) {
    if (label != "Level" || shown.empty()) shown.push_back(label);
  }
  EXPECT_EQ(shown, expected);

  // A level keeps reading the same way whatever its lighting variant.
  CBaseMemoryStreamIn again(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  Visual::CLevel other;
  CBaseProgress quiet;
  // Uses another radius and variant than the first load; the same bytes must be consumed, leaving
  // just the four of the trailer.
  ASSERT_TRUE(other.Load(again, CMatVector3(0, 0, 0), 0.0f, 33, quiet)) << other.GetError();
  EXPECT_EQ(again.Remaining(), 4u);
}

TEST(LevelTest, ADamagedSectionFailsTheLoadNamingIt) {
  // The index of the section to replace, the bytes to put in its place, and the start of the error
  // text expected for it.
  struct Case {
    size_t section;
    SectionWriter writer;
    const char* prefix;
  };
  const std::vector<Case> cases = {
      {0,
       [](CByteWriter& out) {
         // Two by two calls for four heights, but one is supplied.
         VS::WriteHeightfield(out, {2, 2, {0, 0}, {1, 1}, {1.0f}});
       },
       "Heightfield: "},
      {1, [](CByteWriter& out) { out.U8(1); }, "Light Scene: "},
      {1, [](CByteWriter& out) { out.U8(0), out.U32(3); }, "Light Scene: "},
      {2, [](CByteWriter& out) { out.U8(2), out.U32(0); }, "Water Scene: "},
      {2, [](CByteWriter& out) { out.U8(4), out.U32(1); }, "Water Scene: "},
      {3, [](CByteWriter& out) { out.U32(1), out.U32(0); }, "Ambient sounds: "},
      {4,
       [](CByteWriter& out) {
         for (int i = 0; i < 4; ++i) out.U16(0);
         out.U8(1), out.U32(0), out.U32(2);
       },
       "Terrain: "},
      {4,
       [](CByteWriter& out) {
         for (int i = 0; i < 4; ++i) out.U16(0);
         out.U8(4), out.U8(2), out.U32(0), out.U32(5);
       },
       "Terrain: "},
      {5, [](CByteWriter& out) { out.U32(0), out.U32(1); }, "VolumeFX: "},
      {6, [](CByteWriter& out) { out.U32(9), out.U32(0); }, "Groups: "},
      {6, [](CByteWriter& out) { out.U32(1), out.U32(1), out.U32(7), out.String("cut"), out.U32(3); }, "Groups: "},
      {6, [](CByteWriter& out) { out.U32(3), out.U32(0xFFFFFFF0u); }, "Groups: "},
  };
  for (const Case& c : cases) {
    // Starts from a valid level each time, so the swapped section is the sole cause of a failure,
    // and the sections after it are intact.
    std::vector<SectionWriter> sections = EmptySections();
    sections[c.section] = c.writer;
    CByteWriter out;
    for (const auto& section : sections) section(out);
    const std::vector<uint8_t> bytes = out.TakeBytes();
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    CBaseProgress progress;
    Visual::CLevel level;
    EXPECT_FALSE(level.Load(stream, CMatVector3(0, 0, 0), 0.0f, 0, progress)) << c.prefix;
    // rfind with position 0 can only match at the start, so this asks whether the error begins
    // with the section's name.
    EXPECT_EQ(level.GetError().rfind(c.prefix, 0), 0u) << level.GetError();
    EXPECT_NE(level.GetError().find(" at offset "), std::string::npos) << level.GetError();
    // Groups are the last section, so whichever section fails, none may be left behind.
    EXPECT_EQ(level.GetGroups(), nullptr);
    // A load that returns early still has to close the progress steps it opened, or the caller's
    // later steps would nest inside them.
    EXPECT_EQ(progress.GetStepDepth(), 0u);
  }
}

TEST(LevelTest, GroupRecordsReadByVersionAndResolveOnTheFirstUpdateOnly) {
  // The same records are written in all three versions; the later versions store more of the
  // further lists, so the loop tells them apart.
  for (uint32_t version = 1; version <= 3; ++version) {
    VS::Groups groups;
    groups.version = version;
    groups.records = {{11, "building_a", {1, 2, 99}, {7}, {{{3}, {4, 5}, {6}}}},
                      {12, "Building_B", {2}, {}, {}},
                      {13, "crates", {}, {}, {}}};
    CByteWriter out;
    VS::WriteGroups(out, groups);
    out.U32(kTrailer);
    const std::vector<uint8_t> bytes = out.TakeBytes();
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    Visual::CGroups read(stream);
    ASSERT_TRUE(read.IsValid()) << read.GetError();
    // Reading a list that the version does not have, or skipping one it has, would leave something
    // other than the trailer's four bytes.
    EXPECT_EQ(stream.Remaining(), 4u) << version;
    ASSERT_EQ(read.GetRecords().size(), 3u);
    const Visual::CGroupRecord& first = *read.GetRecords()[0];
    EXPECT_EQ(first.value, 11u);
    EXPECT_EQ(first.entityIds, (std::vector<uint32_t>{1, 2, 99}));
    EXPECT_EQ(first.patchIds, (std::vector<uint32_t>{7}));
    EXPECT_EQ(first.furtherLists[0], (std::vector<uint32_t>{3}));
    // Lists the version lacks come back empty rather than failing: version 1 gives sizes 0 and 0
    // for the second and third list, version 2 gives 2 and 0, version 3 gives 2 and 1.
    EXPECT_EQ(first.furtherLists[1].size(), version >= 2 ? 2u : 0u);
    EXPECT_EQ(first.furtherLists[2].size(), version >= 3 ? 1u : 0u);
  }

  // The level resolves its groups against the entities of its scene.
  std::vector<SectionWriter> sections = EmptySections();
  // Identifier 2 is listed by two groups and 99 belongs to no entity in the scene, which covers
  // sharing and a missing entity.
  sections[6] = [](CByteWriter& out) {
    VS::WriteGroups(
        out, {2, {{0, "building_a", {1, 2, 99}, {}, {}}, {0, "Building_B", {2}, {}, {}}, {0, "crates", {}, {}, {}}}});
  };
  const std::vector<uint8_t> bytes = Write(sections);
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  CBaseProgress progress;
  Visual::CLevel level;
  ASSERT_TRUE(level.Load(stream, CMatVector3(0, 0, 0), 0.0f, 0, progress)) << level.GetError();
  const Visual::CTemplateSet none;
  // Entities are added after the load but before the first update, because that update is what
  // turns identifiers into entity pointers.
  Visual::CStaticEntity* one = new Visual::CStaticEntity(none, kMatIdentityTransform, 1, 0, false);
  Visual::CStaticEntity* two = new Visual::CStaticEntity(none, kMatIdentityTransform, 2, 0, false);
  level.GetStaticEntityScene().Add(one);
  level.GetStaticEntityScene().Add(two);
  // The scene holds its own reference by now, so the creator's can go. Released before Add, the
  // entity would lose its last reference.
  one->ReleaseReference();
  two->ReleaseReference();
  Visual::CGroups& groups = *level.GetGroups();
  EXPECT_FALSE(groups.IsResolved());
  // Identifiers are matched against the scene here and not during Load, when the scene has no
  // entities to match yet.
  level.Update(0.0f, 0.0f, {}, 0, CMatVector3(0, 0, 0), 0.0f, nullptr, false);
  ASSERT_TRUE(groups.IsResolved());
  ASSERT_EQ(groups.GetGroups().size(), 3u);
  const Visual::CGroup* building = groups.GetGroups()[0].get();
  // Found entities keep the order of their identifiers, and 99 is dropped without an error or a
  // null entry.
  EXPECT_EQ(building->GetEntities(), (std::vector<Visual::CStaticEntity*>{one, two}));
  EXPECT_TRUE(building->ContainsEntity(2));
  EXPECT_FALSE(building->ContainsEntity(99));
  EXPECT_EQ(two->GetReferenceCount(), 3);  // the scene and two groups

  std::vector<Visual::CGroup*> found;
  // Prefixes are compared without regard to case, so this finds both "building_a" and
  // "Building_B".
  groups.CollectByPrefix("BUILDING", found);
  EXPECT_EQ(found.size(), 2u);
  found.clear();
  // Full names are compared with case, so "building_A" matches nothing, and naming "crates" twice
  // still yields the group once.
  groups.CollectByName({"crates", "building_A", "crates"}, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->GetName(), "crates");

  // Hiding a group sets the flag on its member entities. Building_B contains only the second one,
  // so the first stays visible although they share another group.
  groups.GetGroups()[1]->SetHidden(true);
  EXPECT_TRUE(two->HasFlags(Visual::CEntity::kHidden));
  EXPECT_FALSE(one->HasFlags(Visual::CEntity::kHidden));

  // A second update keeps the groups it made.
  const Visual::CGroup* before = groups.GetGroups()[0].get();
  level.Update(0.0f, 0.0f, {}, 1, CMatVector3(0, 0, 0), 0.0f, nullptr, false);
  EXPECT_EQ(groups.GetGroups()[0].get(), before);
}

// Records how the scene offers it to a list.
class Offered : public Visual::CStaticEntity {
 public:
  // The log is held by reference, so the vector must be there for as long as the scene offers this
  // entity. The base constructor runs before this class's own members exist, hence the static
  // template set.
  Offered(uint32_t id, std::vector<std::string>& log)
      : CStaticEntity(s_none, kMatIdentityTransform, id, 0, false), m_log(log) {}
  // Writes to the log instead of adding to the list, so the test sees which of the two methods was
  // called and for which view.
  void CollectVisible(CScnList&, bool shadowView, const CDspContext*) override {
    m_log.push_back(std::to_string(GetId()) + (shadowView ? " visible shadow" : " visible"));
  }
  void CollectShadowCasters(CScnList&, bool shadowView) override {
    m_log.push_back(std::to_string(GetId()) + (shadowView ? " casters shadow" : " casters"));
  }
  static const Visual::CTemplateSet s_none;

 private:
  std::vector<std::string>& m_log;
};
const Visual::CTemplateSet Offered::s_none;

TEST(LevelTest, APassOffersTheCameraViewListAndAShadowPassTheShadowViewList) {
  const std::vector<uint8_t> bytes = Write(EmptySections());
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  CBaseProgress progress;
  Visual::CLevel level;
  ASSERT_TRUE(level.Load(stream, CMatVector3(0, 0, 0), 0.0f, 0, progress)) << level.GetError();
  std::vector<std::string> log;
  auto* plain = new Offered(1, log);
  auto* withContext = new Offered(2, log);
  // This flag moves an entity from the shadow caster call to the visible call; without it the
  // scene uses CollectShadowCasters even in a camera pass.
  withContext->SetLevelFlags(Visual::CEntity::kOfferWithContext);
  for (Offered* entity : {plain, withContext}) {
    level.GetStaticEntityScene().Add(entity);
    entity->ReleaseReference();
  }
  // A slab this wide contains both entities at the identity transform, so culling plays no part in
  // the results.
  const CMatFrustum everything = visual_test::Slab(-1000.0f, 1000.0f);
  // Only the camera view is given: the shadow pass finds an empty list.
  level.Update(0.0f, 0.0f, {everything}, 1, CMatVector3(0, 0, 0), 0.0f, nullptr, true);
  CScnList list(4);
  // The shadow view would be the second frustum of the update, and just one was passed, so nothing
  // may be offered, not even what the camera sees.
  level.CollectVisible(list, true, nullptr);
  EXPECT_TRUE(log.empty());
  level.CollectVisible(list, false, nullptr);
  // Sorted because the order in which the scene offers its entities is not part of what is
  // checked.
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"1 casters", "2 visible"}));
  log.clear();
  // Now the second frustum fills the shadow view's list. The entity with the flag is still offered
  // through the visible call, only marked as a shadow view.
  level.Update(0.0f, 0.0f, {everything, everything}, 2, CMatVector3(0, 0, 0), 0.0f, nullptr, false);
  level.CollectVisible(list, true, nullptr);
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"1 casters shadow", "2 visible shadow"}));
}

}  // namespace
