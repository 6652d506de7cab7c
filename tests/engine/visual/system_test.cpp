/*
 * Runs the physics material reader and the visual systems against real files and checks what they
 * load, refuse and release. Tests build packs, meshes and configurations with the Kit writers,
 * write them below a temporary data folder, and load them back through a system by level name. The
 * physics system is shared state: it must be installed as CPskMain::Instance before a system is
 * built, and materials made by one read are visible to the next. The system tests also change the
 * working directory, because the systems are given a relative data root.
 */
#include "engine/visual/system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/physics/material.h"
#include "engine/terrain/main.h"
#include "engine/terrain/material_library.h"
#include "engine/visual/asset_manager.h"
#include "engine/visual/ks_system.h"
#include "engine/visual/level.h"
#include "engine/visual/physic_materials.h"
#include "engine/visual/template.h"
#include "engine/visual/template_manager.h"
#include "tools/cooked_mesh/cooked_mesh_writer.h"
#include "tools/physic_materials/physic_materials_writer.h"
#include "tools/template_pack/template_pack_writer.h"
#include "tools/terrain_sections/terrain_section_writer.h"
#include "tools/visual_sections/visual_section_writer.h"

namespace {

using Kit::PhysicMaterials::CWriter;
using Kit::PhysicMaterials::Material;

// Gives each test a fresh physics system. m_main is also the global CPskMain::Instance, so code
// that takes the physics system as an argument and code that uses the global see the same
// materials.
class PhysicMaterialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_main = new CPskMainNX(CMatVector3(0.0f, -9.81f, 0.0f));
    CPskMain::Instance = m_main;
  }
  void TearDown() override { m_main->Release(); }
  // Each case starts from a physics system that has no materials yet.
  void Restart() {
    // The old system is released before SetUp overwrites m_main, the only pointer the fixture has
    // to it. SetUp is virtual, so calling this from a derived fixture would run that fixture's
    // whole set-up again.
    m_main->Release();
    SetUp();
  }

  // Returns just the materials this read created. One that the physics system already had is
  // missing from the list, even if the text names it.
  std::vector<CPskMaterial*> Read(const std::string& text) {
    std::vector<CPskMaterial*> out;
    Visual::ReadPhysicMaterials(text, *m_main, out);
    return out;
  }
  // Keeps the list's order, so comparing against the result checks the order of the lines as well
  // as their names.
  static std::vector<std::string> Names(const std::vector<CPskMaterial*>& list) {
    std::vector<std::string> names;
    for (const CPskMaterial* material : list) names.push_back(material->GetName());
    return names;
  }

  CPskMainNX* m_main = nullptr;
};

TEST_F(PhysicMaterialsTest, LineSetsFrictionRestitutionUserValueAndFilterBits) {
  // The six trailing flags become bits 0 to 5 in order: flags 0, 3 and 5 are set here, which gives
  // 1 + 8 + 32 = 41.
  Material wood{7, "wood", 0.6f, 0.4f, 0.25f, {1, 0, 0, 1, 0, 1}};
  const auto list = Read(CWriter().Comment("materials").Add(wood).Text());
  ASSERT_EQ(list.size(), 1u);
  const CPskMaterial& material = *list[0];
  EXPECT_EQ(material.GetName(), "wood");
  EXPECT_EQ(material.m_userValue, 7);
  EXPECT_EQ(material.m_filterFlags, 41u);
  EXPECT_FLOAT_EQ(material.GetStaticFriction(), 0.6f);
  // The line has one static friction value, and it has to reach both static coefficients.
  EXPECT_FLOAT_EQ(material.GetStaticFrictionV(), 0.6f);
  EXPECT_FLOAT_EQ(material.GetDynamicFriction(), 0.4f);
  EXPECT_FLOAT_EQ(material.GetRestitution(), 0.25f);
  // Compares addresses: the listed pointer must be the physics system's own object, not a second
  // material of the same name.
  EXPECT_EQ(m_main->FindMaterial("wood"), &material);
}

TEST_F(PhysicMaterialsTest, MaterialThePhysicsSystemHasStaysUnchangedAndUnlisted) {
  // GetMaterial creates the material when the name is new, unlike FindMaterial, which answers
  // null. That puts "ground" in place before the text is read.
  CPskMaterial* ground = m_main->GetMaterial("ground");
  ground->m_userValue = 1;
  const auto list = Read(CWriter()
                             .Add({5, "ground", 0.9f, 0.9f, 0.9f, {1, 1, 1, 1, 1, 1}})
                             .Add({6, "stone", 0.5f, 0.5f, 0.0f, {}})
                             .Text());
  EXPECT_EQ(Names(list), std::vector<std::string>{"stone"});
  // The text offers user value 5 and all six flags for "ground". The old value 1 and the empty
  // flags show that nothing of that line was applied.
  EXPECT_EQ(ground->m_userValue, 1);
  EXPECT_EQ(ground->m_filterFlags, 0u);
}

TEST_F(PhysicMaterialsTest, MalformedLinesEndOrSkipAsTheyShould) {
  // A text and the names of the materials it should create, in the order of its lines.
  struct Case {
    const char* text;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      // No user value, no quoted name or an empty name end the file.
      {"1 'a' 1 1 0 0 0 0 0 0 0\n\"b\" 1 1 0 0 0 0 0 0 0\n2 'c' 1 1 0 0 0 0 0 0 0\n", {"a"}},
      {"1 'a' 1 1 0 0 0 0 0 0 0\n2 c 1 1 0 0 0 0 0 0 0\n3 'd' 1 1 0 0 0 0 0 0 0\n", {"a"}},
      {"1 '' 1 1 0 0 0 0 0 0 0\n2 'c' 1 1 0 0 0 0 0 0 0\n", {}},
      // A short line is dropped alone and takes nothing from the next one.
      {"1 'a' 1 1 0 0 0\n2 'b' 1 1 0 0 0 0 0 0 1\n", {"b"}},
      {"1 'a' 1 1\n2 'b' 1 1 0 0 0 0 0 0 1", {"b"}},
      {"", {}},
      // Comments, blank lines and a last line without a line end.
      {"/* head */\n// note\n\n1 'a' 1 1 0 0 0 0 0 0 0 // tail\n  -2 \"b c\" .5 -1 0 1 1 1 1 1 1", {"a", "b c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Needed because the cases reuse names: with "a" left over from an earlier case, the reader
    // would not list it again and the comparison would fail.
    Restart();
    std::vector<std::string> names;
    for (const std::string& name : c.names) names.push_back(name);
    EXPECT_EQ(Names(Read(c.text)), names);
  }
  // Restart runs before each read, not after it, so the physics system still holds the last case's
  // materials here. The case with "b c" therefore has to stay last.
  const CPskMaterial* b = m_main->FindMaterial("b c");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->m_userValue, -2);
  // All six flags set: 1 + 2 + 4 + 8 + 16 + 32 = 63.
  EXPECT_EQ(b->m_filterFlags, 63u);
  // A negative friction is stored as written, without clamping.
  EXPECT_FLOAT_EQ(b->GetDynamicFriction(), -1.0f);
}

// Adds a temporary data folder to the physics system and makes its parent the working directory,
// so that the root "data\\" used by the tests leads there.
class SystemTest : public PhysicMaterialsTest {
 protected:
  void SetUp() override {
    PhysicMaterialsTest::SetUp();
    m_old = std::filesystem::current_path();
    // The process id keeps test processes that run at the same time out of each other's folder.
    m_folder = std::filesystem::temp_directory_path() / ("kst_visual_system_" + std::to_string(::getpid()));
    // Creates the whole chain of folders now, since opening an ofstream does not create missing
    // directories.
    std::filesystem::create_directories(m_folder / "data" / "configs");
    std::filesystem::current_path(m_folder);
  }
  void TearDown() override {
    // Undoes SetUp from the end: the file system instance goes first and the physics system last.
    // The working directory is restored before the folder is removed, so the process is never left
    // in a deleted directory where relative paths fail.
    CFsFileSystem::Instance()->DestroyInstance();
    std::filesystem::current_path(m_old);
    std::filesystem::remove_all(m_folder);
    PhysicMaterialsTest::TearDown();
  }

  // The working directory from before the test, put back in TearDown.
  std::filesystem::path m_old;
  // "docks.vtp": one resource template, the crate, with id 4.
  void WriteCratePack() const {
    // The crate goes into a group of kind 0 and has no parts, so it has no assets to wait for.
    Kit::TemplatePack::Template crate;
    crate.id = 4;
    crate.name = "crate";
    const std::vector<uint8_t> pack = Kit::TemplatePack::WritePack({{0, {crate}}});
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be read by the next one.
    std::ofstream(m_folder / "data" / "docks.vtp", std::ios::binary)
        .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
  }

  std::filesystem::path m_folder;
};

TEST_F(SystemTest, ReadsThePhysicsMaterialsBelowTheDataRoot) {
  {
    // No materials file exists yet: the system is still built, with an empty list. The scope ends
    // it before the second system is created.
    const Visual::CSystem none("data\\", false);
    EXPECT_TRUE(none.GetPhysicMaterials().empty());
  }
  std::ofstream(m_folder / "data" / "configs" / "physic_materials.txt")
      << CWriter().Add({3, "metal", 0.3f, 0.2f, 0.1f, {0, 1}}).Text();
  const Visual::CSystem system("data\\", true);
  EXPECT_EQ(Names(system.GetPhysicMaterials()), std::vector<std::string>{"metal"});
  // The writer was given {0, 1}; the flags left out are zero, so only bit 1 is set, which is 2.
  EXPECT_EQ(system.GetPhysicMaterials()[0]->m_filterFlags, 2u);
  EXPECT_TRUE(system.GetKeepTemplates());
}

TEST_F(SystemTest, LevelConfigFillsTheTemplateManagerFromThePack) {
  Visual::CSystem system("data\\", false);
  CBaseProgress progress;
  // The level name selects the pack: "docks" is looked up as docks.vtp, which is not there yet,
  // and the error has to name it.
  EXPECT_FALSE(system.LoadLevelConfig("docks", progress));
  EXPECT_NE(system.GetError().find("docks.vtp"), std::string::npos) << system.GetError();

  WriteCratePack();
  ASSERT_TRUE(system.LoadLevelConfig("docks", progress)) << system.GetError();
  ASSERT_NE(system.GetTemplateManager().FindResourceTemplate(4), nullptr);

  // The explicit length keeps the final zero byte, where a plain C string would end early.
  std::ofstream(m_folder / "data" / "broken.vtp", std::ios::binary) << std::string("\x01\x01\x09\x01\x00", 5);
  EXPECT_FALSE(system.LoadLevelConfig("broken", progress));
  EXPECT_NE(system.GetError().find("unknown template kind 9"), std::string::npos) << system.GetError();
  // The refused pack leaves the manager as it was, still holding the crate from "docks".
  EXPECT_EQ(system.GetTemplateManager().GetAll().size(), 1u);
}

TEST_F(SystemTest, TheGameSystemReadsTheGroundMaterialsBeforeThePack) {
  WriteCratePack();
  Visual::KS::CSystem system("data\\", false);
  CBaseProgress progress;
  // The terrain needs its ground materials: without them the level's
  // configuration is refused.
  EXPECT_FALSE(system.LoadLevelConfig("docks", progress));
  EXPECT_NE(system.GetError().find("configs\\docks.deg"), std::string::npos) << system.GetError();
  // The pack is already on disk and valid, so an empty manager shows that the missing ground
  // materials stopped the load before the pack was read.
  EXPECT_EQ(system.GetTemplateManager().GetAll().size(), 0u);

  const std::vector<uint8_t> deg =
      Kit::TerrainSections::WriteGroundMaterials({{0, "scorch", "s.dds", "sn.dds", 0, 0, 8, 8, 4.0f, 4.0f, 0},
                                                  {0, "blood", "b.dds", "bn.dds", 8, 0, 8, 8, 2.0f, 2.0f, 0}});
  std::ofstream(m_folder / "data" / "configs" / "docks.deg", std::ios::binary)
      .write(reinterpret_cast<const char*>(deg.data()), static_cast<std::streamsize>(deg.size()));
  ASSERT_TRUE(system.LoadLevelConfig("docks", progress)) << system.GetError();
  const PatchGround::CMaterialLibrary& library = system.GetTerrain().GetMaterialLibrary();
  ASSERT_NE(library.FindMaterial("blood"), nullptr);
  // The index follows the order in the file: "scorch" is 0 and "blood" is 1.
  EXPECT_EQ(library.FindMaterial("blood")->index, 1u);
  EXPECT_NE(system.GetTemplateManager().FindResourceTemplate(4), nullptr);

  std::ofstream(m_folder / "data" / "configs" / "cut.deg", std::ios::binary)
      .write(reinterpret_cast<const char*>(deg.data()), static_cast<std::streamsize>(deg.size() - 5));
  // Gives "cut" a complete pack, so that the shortened ground materials are the only thing that
  // can fail.
  std::filesystem::copy_file(m_folder / "data" / "docks.vtp", m_folder / "data" / "cut.vtp");
  EXPECT_FALSE(system.LoadLevelConfig("cut", progress));
  EXPECT_NE(system.GetError().find("cut.deg"), std::string::npos) << system.GetError();
  // The library still has both materials from "docks": a failed read does not empty it.
  EXPECT_EQ(library.GetCount(), 2u);

  // The base system has no terrain: no ground materials, no budget.
  Visual::CSystem plain("data\\", false);
  EXPECT_TRUE(plain.LoadLevelConfig("docks", progress)) << plain.GetError();
  EXPECT_EQ(plain.GetTerrainMain(), nullptr);
  EXPECT_FALSE(plain.SetTerrainCacheBudget(PatchGround::CCacheBudget(4, 25)));
  // There is nothing to check afterwards; the call just has to return when there is no terrain.
  plain.InvalidateTerrainPatches();
}

TEST_F(SystemTest, UpdateWithoutALevelPromotesTemplatesAndLoadsQueuedAssets) {
  const std::vector<uint8_t> block = Kit::CookedMesh::Write(Kit::CookedMesh::Box({0, 0, 0}, {1, 1, 1}));
  std::ofstream(m_folder / "data" / "hull.cpx", std::ios::binary)
      .write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
  Kit::TemplatePack::Template crate;
  crate.id = 4;
  crate.name = "crate";
  crate.parts = {{"hull", 0, {"hull.cpx"}}};
  const std::vector<uint8_t> pack = Kit::TemplatePack::WritePack({{3, {crate}}});
  std::ofstream(m_folder / "data" / "docks.vtp", std::ios::binary)
      .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
  Visual::CSystem system("data\\", false);
  CBaseProgress progress;
  ASSERT_TRUE(system.LoadLevelConfig("docks", progress)) << system.GetError();
  Visual::CPhysicTemplate* physic = system.GetTemplateManager().FindPhysicTemplate(4);
  ASSERT_NE(physic, nullptr);
  // The first instance puts the template on the pending list. Without it the updates would have
  // nothing to promote.
  physic->AddInstance();

  const auto update = [&] { system.Update(0.0f, 0.0f, {}, 0, CMatVector3(), 0.0f, nullptr, false); };
  update();  // requests the mesh, which the same update loads
  // An update promotes templates before it loads queued assets, so a mesh requested in one update
  // is first seen as loaded by the next.
  EXPECT_EQ(system.GetTemplateManager().GetPending().size(), 1u);
  update();  // finds it loaded
  EXPECT_EQ(system.GetTemplateManager().GetReady().size(), 1u);
  EXPECT_TRUE(physic->IsLoaded());

  // Has to come before UnloadLevel, because a template with instances survives the release.
  physic->RemoveInstance();
  system.UnloadLevel();
  EXPECT_TRUE(system.GetTemplateManager().GetReady().empty());
  // The cache entry outlives the unload, but the template has given back its reference.
  EXPECT_EQ(system.GetAssetManager().GetPhysicMeshes().FindEntry("hull.cpx")->references, 0);
}

// Takes every section it is given as empty and counts them.
class CountingReader : public Visual::CLevelSectionReader {
 public:
  std::unique_ptr<Visual::CLevelSection> Read(Visual::ELevelSection section, CBaseStreamIn& stream, int32_t variant,
                                              CBaseProgress& progress, std::string& error) override {
    // Counted before the base class reads, so a section that fails would count too.
    ++calls;
    return CLevelSectionReader::Read(section, stream, variant, progress, error);
  }
  int calls = 0;
};

TEST_F(SystemTest, LevelCreationReleasesTheOldLevelsTemplatesAndHandsOnTheSectionReader) {
  WriteCratePack();
  Visual::CSystem system("data\\", false);
  CountingReader reader;
  // Set before CreateLevel, so that the new level receives it. The reader belongs to the test; the
  // system gets a plain pointer.
  system.SetLevelSectionReader(&reader);
  CBaseProgress progress;
  ASSERT_TRUE(system.LoadLevelConfig("docks", progress)) << system.GetError();
  Visual::CResourceTemplate* templ = system.GetTemplateManager().FindResourceTemplate(4);
  Visual::CLevel* first = system.CreateLevel(progress);
  ASSERT_EQ(system.GetLevel(), first);

  Kit::LevelStream::CByteWriter out;
  Kit::VisualSections::WriteVisualPart(out, {});
  const std::vector<uint8_t> bytes = out.TakeBytes();
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(first->Load(stream, CMatVector3(), 0.0f, 0, progress)) << first->GetError();
  // Loading one visual part sends four sections through the reader.
  EXPECT_EQ(reader.calls, 4);

  // A template the old level used and nobody uses now is released.
  templ->AddInstance();
  system.Update(0.0f, 0.0f, {}, 0, CMatVector3(), 0.0f, nullptr, false);
  system.Update(0.0f, 0.0f, {}, 1, CMatVector3(), 0.0f, nullptr, false);
  ASSERT_EQ(system.GetTemplateManager().GetReady().size(), 1u);
  // Dropping the last instance does not release a ready template by itself. It stays in the ready
  // list until CreateLevel releases the unused ones.
  templ->RemoveInstance();
  EXPECT_NE(system.CreateLevel(progress), nullptr);
  EXPECT_TRUE(system.GetTemplateManager().GetReady().empty());
  system.UnloadLevel();
  EXPECT_EQ(system.GetLevel(), nullptr);
}

}  // namespace
