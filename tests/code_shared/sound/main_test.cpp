/*
 * Checks three sides of CSndMain: the factory that fills its global Instance, the state it starts
 * with, and the search that turns a sound name into a path. The factory tests share that one
 * global, so their fixture destroys it after each test, while the others build a CSndMainNull on
 * the stack. The search tests need real files, so their fixture moves the whole process into a
 * folder of its own and back again.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "code_shared/fs/file_system.h"
#include "code_shared/sound/main.h"
#include "code_shared/sound/main_null.h"
#include "sound_test_support.h"

namespace {

class SoundMainFactory : public ::testing::Test {
 protected:
  // Instance outlives a test, and Create keeps an instance that exists, so a leftover would decide
  // the outcome of the next test.
  void TearDown() override { CSndMain::Destroy(); }
};

TEST_F(SoundMainFactory, TheSilentKindYieldsTheSilentBackEndAndUnknownKindsNone) {
  // The audible kinds have their own tests.
  CSndMain::Create(CSndMain::kKindSilent, nullptr);
  ASSERT_NE(CSndMain::Instance, nullptr);
  EXPECT_NE(dynamic_cast<CSndMainNull*>(CSndMain::Instance), nullptr);
  CSndMain::Destroy();
  EXPECT_EQ(CSndMain::Instance, nullptr);
  // The instance has to be gone before this call: with one in place, Create would keep it and the
  // unknown kind would go unnoticed.
  CSndMain::Create(7, nullptr);
  EXPECT_EQ(CSndMain::Instance, nullptr);
}

TEST_F(SoundMainFactory, SecondCreateKeepsTheFirstInstance) {
  CSndMain::Create(CSndMain::kKindSilent, nullptr);
  CSndMain* first = CSndMain::Instance;
  CSndMain::Create(CSndMain::kKindFmodEx, nullptr);
  EXPECT_EQ(CSndMain::Instance, first);
}

TEST_F(SoundMainFactory, DestroyingAnInstanceThatIsNotTheGlobalLeavesTheGlobal) {
  CSndMain::Create(CSndMain::kKindSilent, nullptr);
  CSndMain* global = CSndMain::Instance;
  CSndMain::Destroy(new CSndMainNull());
  CSndMain::Destroy(nullptr);
  EXPECT_EQ(CSndMain::Instance, global);
}

TEST(SoundMain, StartsWithTheEmptyPrefixIdentityListenerAndNotMuted) {
  CSndMainNull main;
  ASSERT_EQ(main.GetSearchPaths().size(), 1u);
  EXPECT_EQ(main.GetSearchPaths()[0], "");
  EXPECT_FALSE(main.IsMuted());
  EXPECT_EQ(main.GetListener().axisX.x, 1.0f);
  EXPECT_EQ(main.GetListener().axisY.y, 1.0f);
  EXPECT_EQ(main.GetListener().axisZ.z, 1.0f);
  EXPECT_EQ(main.GetListener().position.LengthSquared(), 0.0f);
  EXPECT_EQ(main.GetSampleRate(), 48000.0f);
  EXPECT_EQ(main.GetClock(), 0u);
  EXPECT_TRUE(main.IsEnabled());
  EXPECT_EQ(main.GetOutputHandle(), nullptr);
  main.AddSearchPath("data\\sounds\\");
  // New prefixes go to the end, so the empty one at index 0 stays the first that FindFile tries.
  EXPECT_EQ(main.GetSearchPaths().back(), "data\\sounds\\");
}

TEST(SoundMain, EveryGroupIndexOfTheSilentBackEndIsTheNullGroup) {
  CSndMainNull main;
  CSndSoundGroup* group = main.GetSoundGroup(0);
  ASSERT_NE(group, nullptr);
  for (int32_t index : {1, 5, 7, 8, -1}) EXPECT_EQ(main.GetSoundGroup(index), group) << index;
  group->SetVolume(0.25f);
  group->SetPitch(2.0f);
  group->SetMute(true);
}

TEST(SoundMain, SilentListenerStoresTheWholeTransform) {
  CSndMainNull main;
  CMatTransform transform(CMatVector3(0, 0, 1), CMatVector3(0, 1, 0), CMatVector3(-1, 0, 0), CMatVector3(4, 5, 6));
  main.SetListener(transform, 0.1f);
  EXPECT_EQ(main.GetListener().axisZ.x, -1.0f);
  EXPECT_EQ(main.GetListener().position.z, 6.0f);
}

TEST(SoundMain, ListenerVelocityDividesByTheTimeStepWhenItIsPositive) {
  struct Case {
    float timeStep;
    float expectedX;
  };
  const CMatVector3 previous(1, 2, 3);
  const CMatVector3 now(3, 2, 3);
  // The listener moves 3 - 1 = 2 along x. A step of 0.5 gives 2 / 0.5 = 4 and a step of 2 gives 1,
  // while 0 and -1 leave the plain difference of 2.
  for (const Case& c : {Case{0.0f, 2.0f}, Case{0.5f, 4.0f}, Case{-1.0f, 2.0f}, Case{2.0f, 1.0f}}) {
    const CMatVector3 v = CSndMain::ListenerVelocity(previous, now, c.timeStep);
    EXPECT_FLOAT_EQ(v.x, c.expectedX) << c.timeStep;
    EXPECT_EQ(v.y, 0.0f);
  }
}

class SoundFindFile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_old = std::filesystem::current_path();
    // The process id keeps test runs that go on at the same time out of each other's folder.
    m_folder = std::filesystem::temp_directory_path() / ("kst_sound_find_" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
    std::filesystem::current_path(m_folder);
  }
  void TearDown() override {
    CFsFileSystem::Instance()->DestroyInstance();
    // The process has to leave the folder before it is removed, or its current directory would no
    // longer exist.
    std::filesystem::current_path(m_old);
    std::filesystem::remove_all(m_folder);
  }
  static void Touch(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Three arbitrary bytes will do, because FindFile is asked only for a path and nothing here
    // decodes the file.
    ASSERT_TRUE(Kit::Wav::WriteFile(path, {1, 2, 3}));
  }

  std::filesystem::path m_old;
  std::filesystem::path m_folder;
};

TEST_F(SoundFindFile, TriesThePrefixesInOrderWithTheLowerCasedBackslashName) {
  CSndMainNull main;
  main.AddSearchPath("data\\sounds\\");
  std::string path;
  EXPECT_FALSE(main.FindFile("Music/Theme.MP3", path));
  EXPECT_EQ(path, "");

  Touch("data/sounds/music/theme.mp3");
  // The name becomes "music\theme.mp3". The empty prefix finds nothing, then "data\sounds\" in
  // front of it matches the file.
  ASSERT_TRUE(main.FindFile("Music/Theme.MP3", path));
  EXPECT_EQ(path, "data\\sounds\\music\\theme.mp3");

  // The bare name wins once it exists: the empty prefix comes first.
  Touch("music/theme.mp3");
  ASSERT_TRUE(main.FindFile("Music/Theme.MP3", path));
  EXPECT_EQ(path, "music\\theme.mp3");
}

}  // namespace
