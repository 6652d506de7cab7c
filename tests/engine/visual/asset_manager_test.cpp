/*
 * Tests how assets are requested by name, loaded in a batch and counted. A first request only
 * queues the name and returns null; LoadPending then works through the queues, and later requests
 * return the asset and add a reference. Physics meshes come from a real cooked file in a scratch
 * folder, while effects come from a fake loader that hands out made-up pointers. The second test
 * drives one effect cache directly to count how often the progress display is refreshed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code_shared/base/progress.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/physics/main_nx.h"
#include "engine/visual/asset_manager.h"
#include "tools/cooked_mesh/cooked_mesh_writer.h"

namespace {

using Visual::CAssetManager;

// Effects by name: any name starting with "ok" loads, with a size of 10.
class FakeEffects : public Visual::CEffectLoader {
 public:
  CEftEffectTemplate* LoadTemplate(const std::string& name, uint32_t& size) override {
    loads.push_back(name);
    if (name.rfind("ok", 0) != 0) return nullptr;
    size = 10;
    // The address serves only as a distinct, non-null handle and must not be dereferenced. The
    // index grows with each load, failed ones included. The progress test makes 22 + 21 + 12 + 1 =
    // 56 loads on one loader, which fits into the 64 bytes; more cases may need more storage.
    return reinterpret_cast<CEftEffectTemplate*>(&storage[loads.size()]);
  }
  void DestroyTemplate(CEftEffectTemplate*) override { ++destroyed; }

  char storage[64] = {};
  std::vector<std::string> loads;
  int destroyed = 0;
};

class CountingProgress : public CBaseProgress {
 public:
  int redraws = 0;

 protected:
  void OnProgressChanged() override { ++redraws; }
};

class AssetManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_physics = new CPskMainNX(CMatVector3(0.0f, -9.81f, 0.0f));
    CPskMain::Instance = m_physics;
    m_old = std::filesystem::current_path();
    // The process id keeps test runs going on at the same time out of each other's folder.
    m_folder = std::filesystem::temp_directory_path() / ("kst_visual_assets_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_folder / "data" / "meshes");
    // The manager gets the relative path "data\\", so the working directory decides where it
    // looks.
    std::filesystem::current_path(m_folder);
  }
  void TearDown() override {
    // The manager holds meshes of the physics system and effects of m_effects, so it is destroyed
    // before the physics system is released.
    m_manager.reset();
    CFsFileSystem::Instance()->DestroyInstance();
    // The working directory is moved back before the folder is deleted, so the process does not
    // stand in a removed directory.
    std::filesystem::current_path(m_old);
    std::filesystem::remove_all(m_folder);
    m_physics->Release();
  }

  CPskMainNX* m_physics = nullptr;
  FakeEffects m_effects;
  std::unique_ptr<CAssetManager> m_manager;
  std::filesystem::path m_old;
  std::filesystem::path m_folder;
};

TEST_F(AssetManagerTest, RequestsQueueOnceLoadThenCountReferences) {
  const std::vector<uint8_t> block = Kit::CookedMesh::Write(Kit::CookedMesh::Box({0, 0, 0}, {1, 1, 1}));
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before anything loads it.
  std::ofstream(m_folder / "data" / "meshes" / "crate.cpx", std::ios::binary)
      .write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
  m_manager = std::make_unique<CAssetManager>("data\\", m_physics, &m_effects);
  Visual::CPhysicAssetCache& meshes = m_manager->GetPhysicMeshes();

  EXPECT_EQ(m_manager->RequestPhysicMesh("meshes\\crate.cpx"), nullptr);
  EXPECT_EQ(m_manager->RequestPhysicMesh("meshes\\crate.cpx"), nullptr);
  EXPECT_EQ(m_manager->RequestPhysicMesh("meshes\\missing.cpx"), nullptr);
  // Three requests but two names: asking for the crate again does not queue it twice.
  EXPECT_EQ(meshes.GetQueuedCount(), 2);
  EXPECT_EQ(m_manager->RequestEffect("ok_spark"), nullptr);
  m_manager->ReleasePhysicMesh("meshes\\never.cpx");

  CBaseProgress progress;
  m_manager->LoadPending(progress);
  EXPECT_EQ(meshes.GetQueuedCount(), 0);
  EXPECT_NEAR(progress.GetTotal(), 1.0f, 1e-5f);

  CPskTriangleMesh* crate = m_manager->RequestPhysicMesh("meshes\\crate.cpx");
  ASSERT_NE(crate, nullptr);
  // The two requests made while the crate was queued left no reference; only the one after loading
  // counts.
  EXPECT_EQ(meshes.FindEntry("meshes\\crate.cpx")->references, 1);
  m_manager->ReleasePhysicMesh("meshes\\crate.cpx");
  EXPECT_EQ(meshes.FindEntry("meshes\\crate.cpx")->references, 0);
  // Zero references do not unload the mesh: the same pointer comes back.
  EXPECT_EQ(m_manager->RequestPhysicMesh("meshes\\crate.cpx"), crate);

  // Failed entries stay failed and are never tried again.
  EXPECT_EQ(m_manager->RequestPhysicMesh("meshes\\missing.cpx"), nullptr);
  EXPECT_EQ(meshes.FindEntry("meshes\\missing.cpx")->state, 3u);
  m_manager->ReleasePhysicMesh("meshes\\missing.cpx");
  // Releasing a failed entry leaves the count at 0 instead of taking it to -1.
  EXPECT_EQ(meshes.FindEntry("meshes\\missing.cpx")->references, 0);
  m_manager->LoadPending(progress);
  EXPECT_EQ(m_manager->RequestPhysicMesh("meshes\\missing.cpx"), nullptr);

  const int32_t* statistics = m_manager->GetStatistics();
  EXPECT_EQ(statistics[1], 1);  // effects loaded
  EXPECT_EQ(statistics[3], 1);  // physics meshes loaded
  // Slots 5 and 7 add up sizes: the 10 reported by the fake loader, and the length of the cooked
  // file.
  EXPECT_EQ(statistics[5], 10);
  EXPECT_EQ(statistics[7], static_cast<int32_t>(block.size()));
  EXPECT_NE(m_manager->RequestEffect("ok_spark"), nullptr);
  m_manager.reset();
  // The effect is still referenced at this point, yet destroying the manager destroys its
  // template, exactly once.
  EXPECT_EQ(m_effects.destroyed, 1);
}

TEST_F(AssetManagerTest, ProgressRefreshesForTheFirstAndEveryIntervalPlusOnethEntry) {
  struct Case {
    int queued;
    int interval;
    int redraws;
  };
  // The display is refreshed at entry 0 and then after each interval + 1 entries. With interval 20
  // that is entries 0 and 21, so 22 queued names give 2 refreshes and 21 give 1. With interval 10
  // the second falls on entry 11, which takes 12 names.
  for (const Case& c : {Case{22, 20, 2}, Case{21, 20, 1}, Case{12, 10, 2}, Case{1, 10, 1}, Case{0, 10, 0}}) {
    SCOPED_TRACE(c.queued);
    Visual::CEffectAssetCache cache("", &m_effects);
    // Starting at 100 gives distinct names that all begin with "ok", so each one is queued and
    // loads.
    for (int i = 0; i < c.queued; ++i) cache.Request("ok" + std::to_string(100 + i));
    CountingProgress progress;
    progress.BeginStep(1.0f, "Effects");
    // Redraws caused by opening the step are not counted, only those of LoadQueued.
    progress.redraws = 0;
    cache.LoadQueued(progress, c.interval);
    EXPECT_EQ(progress.redraws, c.redraws);
    EXPECT_EQ(cache.GetLoadedCount(), static_cast<uint32_t>(c.queued));
  }
}

}  // namespace
