// Water kinds from a level's water configuration, and the water scene read
// from its section: versions, surface hits with their margin and clamping,
// immersion, sphere queries and the weighted heights of the surfaces in view.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/mesh_grid.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/base/progress.h"
#include "engine/visual/level.h"
#include "engine/visual/water_scene.h"
#include "engine/visual/water_templates.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tools/visual_sections/visual_section_writer.h"
#include "tools/water/water_text_writer.h"

namespace water_scene_test {

// Runs the water code on real files in a folder of its own. The configuration paths are relative,
// so the fixture makes that folder the current directory for the length of a test and has to
// restore the old one afterwards.
class WaterTest : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open(Windowed(64, 64)));
    m_old = std::filesystem::current_path();
    // The process id keeps test processes that run at the same time out of each other's folders.
    m_folder = std::filesystem::temp_directory_path() / ("kst_visual_water_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_folder / "configs" / "water");
    std::filesystem::current_path(m_folder);
    // A still kind (1: four waves too long to rise, the surface at 0, the
    // node's box from -4 to 4) and the default waves (2).
    Kit::Water::Template flat;
    for (int i = 0; i < 4; ++i) flat.lines.push_back({"Wave", {1, 1000000, 0, 0}});
    flat.lines.push_back({"YOffset", {4}});
    Write("flat.txt", Kit::Water::WriteTemplate(flat));
    Write("waves.txt", Kit::Water::WriteTemplate({}));
    // The grids are made once the display is open and are released in TearDown before the base
    // class shuts it down.
    m_grids = std::make_unique<CDspMeshGrids>(4096, 1);
  }
  // Undoes SetUp in reverse. The old directory is restored before the folder is removed; otherwise
  // the process would be left in a directory that no longer exists, and relative paths in later
  // tests would fail.
  void TearDown() override {
    m_grids.reset();
    CFsFileSystem::Instance()->DestroyInstance();
    std::filesystem::current_path(m_old);
    std::filesystem::remove_all(m_folder);
    RecorderDisplay::TearDown();
  }
  void Write(const std::string& name, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed at the end of the statement and
    // can be read at once. Binary mode keeps the line ends as given.
    std::ofstream(m_folder / "configs" / "water" / name, std::ios::binary) << text;
  }
  // The still kind under id 1.
  std::unique_ptr<Visual::CWaterTemplates> PondKinds() {
    // Returns null when the configuration cannot be read, so tests assert on the result before
    // using it. The folder is given with a trailing separator because it is put straight in front
    // of the file names.
    Write("level.txt", "1 \"Pond\" \"flat.txt\"");
    auto kinds = std::make_unique<Visual::CWaterTemplates>("configs\\water\\", 50.0f);
    return kinds->Read("level.txt", nullptr) ? std::move(kinds) : nullptr;
  }
  // Builds the scene straight from the bytes, without the section reader, so a bad section still
  // gives an object, with the reason in GetError. The bytes stay in a member for tests that want
  // to cut them afterwards. The templates are passed by reference and should outlive the scene.
  std::unique_ptr<Visual::CWaterScene> Scene(Visual::CWaterTemplates& templates,
                                             const Kit::VisualSections::WaterScene& section) {
    Kit::LevelStream::CByteWriter out;
    Kit::VisualSections::WriteWaterScene(out, section);
    m_bytes = out.TakeBytes();
    CBaseMemoryStreamIn stream(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()), false, false);
    return std::make_unique<Visual::CWaterScene>(templates, *m_grids, stream, 0);
  }

  std::filesystem::path m_old;
  std::filesystem::path m_folder;
  std::unique_ptr<CDspMeshGrids> m_grids;
  std::vector<uint8_t> m_bytes;
};

}  // namespace water_scene_test

using water_scene_test::WaterTest;

TEST_F(WaterTest, TheConfigurationAddsEachNewIdOnce) {
  // Two entries come out of this file. 65537 equals 1 in its low 16 bits and adds nothing beside
  // "Pond", 7 names a template file that does not exist, and 3 stands behind the comment that ends
  // the reading. None of these makes Read fail.
  Write("a.txt",
        "1 \"Pond\" \"flat.txt\" 2 'Sea' 'waves.txt'\n65537 \"Again\" \"waves.txt\"\n"
        "7 \"Gone\" \"missing.txt\"\n# a comment ends it\n3 \"Late\" \"flat.txt\"\n");
  // Id 2 is already taken by "Sea" from the first file and 4 is new, so reading this file adds one
  // kind and replaces none.
  Write("b.txt", "2 \"Other\" \"flat.txt\"\n4 \"Lake\" \"flat.txt\"");
  Visual::CWaterTemplates templates("configs\\water\\", 50.0f);
  ASSERT_TRUE(templates.Read("a.txt", nullptr));
  ASSERT_EQ(templates.GetEntries().size(), 2u);
  EXPECT_EQ(templates.GetEntries().at(1).name, "Pond");
  EXPECT_EQ(templates.GetEntries().at(2).path, "configs\\water\\waves.txt");
  EXPECT_EQ(templates.GetMaterial(7), nullptr);
  EXPECT_EQ(templates.GetMaterial(3), nullptr);
  ASSERT_NE(templates.GetMaterial(1), nullptr);
  EXPECT_EQ(templates.GetMaterial(1)->GetValue(), 50.0f);
  // A second level's file keeps the first level's kind for a reused id.
  ASSERT_TRUE(templates.Read("b.txt", nullptr));
  EXPECT_EQ(templates.GetEntries().at(2).name, "Sea");
  EXPECT_NE(templates.GetMaterial(4), nullptr);
  EXPECT_FALSE(templates.Read("none.txt", nullptr));
  EXPECT_NE(templates.GetError().find("missing"), std::string::npos);
}

TEST_F(WaterTest, SectionVersionsKeysAndUnknownKinds) {
  std::unique_ptr<Visual::CWaterTemplates> kinds = PondKinds();
  ASSERT_NE(kinds, nullptr);
  Visual::CWaterTemplates& templates = *kinds;
  float mean = 9.0f, lowest = 9.0f, base = 9.0f;

  // A section without records is valid: there is no error, and the range and sphere queries report
  // that they found nothing.
  Kit::VisualSections::WaterScene empty;
  empty.environment = {1, 2, 3};
  auto scene = Scene(templates, empty);
  EXPECT_TRUE(scene->GetInstances().empty());
  EXPECT_TRUE(scene->GetError().empty());
  EXPECT_EQ(scene->GetSurfaceRange(0, mean, lowest, base), 0u);
  Visual::CWaterInstance* found = nullptr;
  EXPECT_FALSE(scene->QueryInstance(CMatSphere(CMatVector3(), 100.0f), found));

  // Version 2: the three extra floats are skipped and every kind is 5; a key
  // given twice keeps the second surface.
  Kit::VisualSections::WaterScene old;
  old.version = 2;
  Kit::VisualSections::WaterRecord record;
  record.key = 9;
  record.templateId = 1;
  record.cellsA = 4;
  record.cellsB = 2;
  record.cellSize = 3.0f;
  // Stored as 1 on purpose, to differ from the 5 that versions before 3 give to all surfaces.
  record.kind = 1;
  old.records = {record, record};
  old.records[1].cellsA = 5;
  scene = Scene(templates, old);
  ASSERT_EQ(scene->GetInstances().size(), 1u);
  const Visual::CWaterInstance& instance = *scene->GetInstances().at(9);
  EXPECT_EQ(instance.GetKind(), 5);
  // Five cells have six grid lines across them, hence 6; the first record with its four cells
  // would give 5.
  EXPECT_EQ(instance.GetNode().GetDrawBlock().GetVector(1)[3], 6.0f) << "the second record's five columns";

  // Every version reads all its records; the kind is stored from version 3.
  for (uint8_t version : {1, 2, 3, 4}) {
    Kit::VisualSections::WaterScene section;
    section.version = version;
    section.records = {record, record};
    // The keys must differ here, or the second surface would replace the first and the count would
    // be 1.
    section.records[1].key = 10;
    scene = Scene(templates, section);
    EXPECT_TRUE(scene->GetError().empty()) << int{version};
    ASSERT_EQ(scene->GetInstances().size(), 2u) << int{version};
    EXPECT_EQ(scene->GetInstances().at(10)->GetKind(), version >= 3 ? 1 : 5);
  }

  // An unknown kind ends the records; a cut section is reported.
  Kit::VisualSections::WaterScene unknown;
  unknown.records = {record, record};
  // The first record has the unknown kind and the second a known one. Instances stay empty, which
  // shows that reading stops at the first and does not skip ahead to the next.
  unknown.records[0].templateId = 8;
  scene = Scene(templates, unknown);
  EXPECT_TRUE(scene->GetInstances().empty());
  EXPECT_NE(scene->GetError().find("8"), std::string::npos);
  // The member still holds the bytes of the last Scene call; half of them are dropped to make the
  // cut section.
  m_bytes.resize(m_bytes.size() / 2);
  CBaseMemoryStreamIn cut(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()), false, false);
  Visual::CWaterScene damaged(templates, *m_grids, cut, 0);
  EXPECT_FALSE(damaged.GetError().empty());
}

TEST_F(WaterTest, SurfaceHitsWithTheirMarginAndImmersion) {
  std::unique_ptr<Visual::CWaterTemplates> kinds = PondKinds();
  ASSERT_NE(kinds, nullptr);
  Visual::CWaterTemplates& templates = *kinds;
  // A 20 x 20 surface at y = 0: local x 0..20, z -20..0.
  Kit::VisualSections::WaterScene section;
  Kit::VisualSections::WaterRecord record;
  record.templateId = 1;
  record.cellsA = 10;
  record.cellsB = 10;
  record.cellSize = 2.0f;
  section.records = {record};
  auto scene = Scene(templates, section);
  ASSERT_EQ(scene->GetInstances().size(), 1u);

  CMatTransform at;
  at.SetIdentity();
  struct Case {
    float x, top;
    bool found;
    float pointX, immersion;
  } cases[] = {
      {10.0f, -1.0f, true, 10.0f, 1.0f},   // top 1 below the surface, height 2
      {10.0f, 0.5f, true, 10.0f, 0.75f},   // top 0.5 above it
      {20.15f, 0.5f, true, 20.0f, 0.75f},  // within the margin (10 % of 2): clamped onto the edge
      {20.5f, 0.5f, false, 0.0f, 0.0f},    // the box still overlaps, its middle is beyond the margin
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // The box reaches 1 to each side of its position, so its middle goes 1 below the wanted top.
    // With the top at 0.5 it spans -1.5 to 0.5, and 1.5 of its height of 2 is under water: 0.75.
    // With the top at -1 it is wholly under and the value stops at 1.
    at.position = CMatVector3(c.x, c.top - 1.0f, -10.0f);
    const CMatBoundingBox box(CMatVector3(-1, -1, -1), CMatVector3(1, 1, 1));
    Visual::CWaterSurfaceHit hit;
    ASSERT_EQ(scene->FindWaterSurface(box, at, hit), c.found);
    if (!c.found) continue;
    EXPECT_FLOAT_EQ(hit.point.x, c.pointX);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_EQ(hit.templateId, 1);
    EXPECT_NEAR(hit.immersion, c.immersion, 1e-3f);
  }
  Visual::CWaterInstance* found = nullptr;
  // The first sphere's centre is 1 above the water and its radius is 2, so it reaches the surface.
  // The second is 30 beyond the edge at x = 20.
  EXPECT_TRUE(scene->QueryInstance(CMatSphere(CMatVector3(5, 1, -5), 2.0f), found));
  EXPECT_FALSE(scene->QueryInstance(CMatSphere(CMatVector3(50, 1, -5), 2.0f), found));

  // In view, the surface gives the weighted heights of its kind.
  CMatMatrix44 projection;
  projection.SetOrthographic(100.0f, 100.0f, -100.0f, 100.0f);
  // The projection covers 50 to each side, so the whole surface is in view. The heights are asked
  // for after this call, as they cover the surfaces found in view; with one frustum given, index 0
  // has a surface and index 1 has none.
  scene->Update(0.0f, {CMatFrustum(projection)}, 1);
  // The 9s are values this surface cannot give, so the checks show that the call wrote all three.
  // Base and lowest come from the offset of 4 in the still kind.
  float mean = 9.0f, lowest = 9.0f, base = 9.0f;
  EXPECT_EQ(scene->GetSurfaceRange(0, mean, lowest, base), 1u);
  EXPECT_NEAR(mean, 0.0f, 0.01f);
  EXPECT_FLOAT_EQ(base, 4.0f);
  EXPECT_FLOAT_EQ(lowest, -4.0f);
  EXPECT_EQ(scene->GetSurfaceRange(1, mean, lowest, base), 0u);
}

TEST_F(WaterTest, TheLevelsSectionReaderBuildsTheWaterScene) {
  std::unique_ptr<Visual::CWaterTemplates> kinds = PondKinds();
  ASSERT_NE(kinds, nullptr);
  Visual::CWaterTemplates& templates = *kinds;
  Kit::VisualSections::WaterScene section;
  Kit::VisualSections::WaterRecord record;
  record.templateId = 1;
  section.records = {record};
  Kit::LevelStream::CByteWriter out;
  Kit::VisualSections::WriteWaterScene(out, section);
  const std::vector<uint8_t> bytes = out.TakeBytes();

  Visual::CLevelSectionReader reader;
  // The reader is given pointers to the kinds and the grids, so both have to stay alive while it
  // reads.
  reader.SetWater(&templates, m_grids.get());
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  CBaseProgress progress;
  std::string error;
  std::unique_ptr<Visual::CLevelSection> read =
      reader.Read(Visual::ELevelSection::WaterScene, stream, 0, progress, error);
  ASSERT_NE(read, nullptr) << error;
  auto* scene = dynamic_cast<Visual::CWaterScene*>(read.get());
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->GetInstances().size(), 1u);
  // An unknown kind fails the section with its reason.
  section.records[0].templateId = 9;
  Kit::LevelStream::CByteWriter bad;
  Kit::VisualSections::WriteWaterScene(bad, section);
  const std::vector<uint8_t> badBytes = bad.TakeBytes();
  CBaseMemoryStreamIn badStream(badBytes.data(), static_cast<uint32_t>(badBytes.size()), false, false);
  // Through the reader a bad record leaves no section at all: the result is null and the scene's
  // reason, which names the id, is passed out in the error string.
  EXPECT_EQ(reader.Read(Visual::ELevelSection::WaterScene, badStream, 0, progress, error), nullptr);
  EXPECT_NE(error.find("9"), std::string::npos);
}
