/*
 * Checks ambient sound from its serialized form to playback. Records are written to bytes, read
 * back through a memory stream into a scene of templates and placed instances, and the scene is
 * then stepped with Update while a fake sound system records what was made and played.
 * CSndMain::Instance and the random source are globals shared by all of this, so they must be set
 * before anything is loaded and outlive the scenes. Scripted draws make random choices exact, and
 * moving the fake listener or clearing a sound's playing flag stands for events in the world.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "tools/level_stream/ambient_section_writer.h"
#include "code_shared/base/random_source.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/sound/ambient_channel.h"
#include "code_shared/sound/ambient_channel_template.h"
#include "code_shared/sound/ambient_scene.h"
#include "code_shared/sound/main_null.h"
#include "code_shared/sound/playlist.h"
#include "sound_test_support.h"

namespace {

using Kit::LevelStream::CByteWriter;
using sound_test::FakeMain;
using sound_test::FakeSound;
using sound_test::FakeStream;
using sound_test::ScriptedRandom;

using ChannelRecord = Kit::LevelStream::AmbientChannelRecord;
using TemplateRecord = Kit::LevelStream::AmbientTemplateRecord;

// Holds the position as a CMatVector3 so tests can write it briefly; Section splits it into the
// three floats the writer's record takes.
struct InstanceRecord {
  std::string name;
  std::string templateName;
  CMatVector3 position;
  float scale = 1.0f;
  uint32_t tag = 0;
};

void WriteChannel(CByteWriter& w, const ChannelRecord& c) { Kit::LevelStream::WriteAmbientChannel(w, c); }

std::vector<uint8_t> Section(const std::vector<TemplateRecord>& templates,
                             const std::vector<InstanceRecord>& instances) {
  std::vector<Kit::LevelStream::AmbientInstanceRecord> placed;
  for (const InstanceRecord& i : instances)
    placed.push_back({i.name, i.templateName, {i.position.x, i.position.y, i.position.z}, i.scale, i.tag});
  return Kit::LevelStream::WriteAmbientSection(templates, placed);
}

// Gives each name a weight of 1 and leaves the intervals at the record's defaults, which are not
// zero, so even several entries make a one-shot channel rather than a playlist. Selection 0 is the
// weighted choice, 1 uniform, 2 in turn and 3 one kept entry.
ChannelRecord OneShot(std::vector<std::string> names, uint8_t selection = 0) {
  ChannelRecord c;
  c.selection = selection;
  for (auto& name : names) c.entries.emplace_back(1.0f, std::move(name));
  return c;
}

class AmbientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both globals must be in place before a test loads anything: reading a channel already
    // creates sound templates, and building an instance's channels can already take random draws.
    CSndMain::Instance = &m_main;
    BaseSetRandomSource(&m_random);
  }
  void TearDown() override {
    BaseSetRandomSource(nullptr);
    CSndMain::Instance = nullptr;
  }

  // The stream and often the bytes are gone once this returns, so a scene has to hold its own
  // copies of what it read. The failure flag is taken after the constructor, when the whole
  // section has been read.
  std::unique_ptr<CSndAmbientScene> Load(const std::vector<uint8_t>& bytes, bool* failed = nullptr) {
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), true, false);
    auto scene = std::make_unique<CSndAmbientScene>(stream, 3);
    if (failed != nullptr) *failed = stream.HasFailed();
    return scene;
  }
  // Reads one channel record on its own, with no section around it, so template rules can be
  // tested without a scene. A failed read is reported here but the channel is still returned.
  std::unique_ptr<CSndAmbientChannelTemplate> ReadChannel(const ChannelRecord& record) {
    CByteWriter w;
    WriteChannel(w, record);
    CBaseMemoryStreamIn stream(w.GetBytes().data(), static_cast<uint32_t>(w.GetBytes().size()), true, false);
    auto channel = std::make_unique<CSndAmbientChannelTemplate>(stream);
    EXPECT_FALSE(stream.HasFailed());
    return channel;
  }

  FakeMain m_main;
  ScriptedRandom m_random;
};

TEST_F(AmbientTest, SectionReadsTagsNamesAndInstancesMatchingTemplatesExactly) {
  TemplateRecord untagged{"Birds", 5.0f, false, 0, {OneShot({"bird1.wav"})}};
  TemplateRecord tagged{"Wind", 8.0f, true, 77, {}};
  TemplateRecord duplicate{"Birds", 50.0f, false, 0, {}};
  // Matching is by exact name and the first match wins. "birds" and "Nothing" find no template and
  // are dropped, which moves "hill" up to index 1. "grove" takes the first "Birds", so its radius
  // is 5 * 2 = 10 and not 50 * 2 = 100; "hill" gets 8 * 0.5 = 4.
  auto scene = Load(Section({untagged, tagged, duplicate}, {{"grove", "Birds", CMatVector3(1, 2, 3), 2.0f, 11},
                                                            {"case", "birds", CMatVector3(), 1.0f, 0},
                                                            {"gap", "Nothing", CMatVector3(), 1.0f, 0},
                                                            {"hill", "Wind", CMatVector3(), 0.5f, 12}}));
  ASSERT_EQ(scene->GetTemplates().size(), 3u);
  // The record stores a tag of 0 but marks it as absent, so the reader must report kNoTag and not
  // the stored number.
  EXPECT_EQ(scene->GetTemplates()[0]->GetTag(), CSndAmbientTemplate::kNoTag);
  EXPECT_EQ(scene->GetTemplates()[0]->GetChannels().size(), 1u);
  EXPECT_EQ(scene->GetTemplates()[1]->GetTag(), 77u);
  EXPECT_EQ(scene->GetTemplates()[1]->GetName(), "Wind");
  ASSERT_EQ(scene->GetInstances().size(), 2u);
  const CSndAmbientInstance& grove = *scene->GetInstances()[0];
  EXPECT_EQ(grove.GetName(), "grove");
  EXPECT_EQ(grove.GetTag(), 11u);
  EXPECT_EQ(grove.GetTemplate(), scene->GetTemplates()[0].get());
  EXPECT_EQ(grove.GetPosition().z, 3.0f);
  EXPECT_EQ(grove.GetScale(), 2.0f);
  EXPECT_EQ(grove.GetRadius(), 10.0f);
  EXPECT_EQ(grove.GetChannels().size(), 1u);
  EXPECT_EQ(scene->GetInstances()[1]->GetRadius(), 4.0f);
}

TEST_F(AmbientTest, EmptySectionGivesAnEmptySceneWhoseUpdateDoesNothing) {
  bool failed = true;
  auto scene = Load(Section({}, {}), &failed);
  EXPECT_FALSE(failed);
  EXPECT_TRUE(scene->GetTemplates().empty());
  EXPECT_TRUE(scene->GetInstances().empty());
  scene->Update(0.1f);
  EXPECT_EQ(m_main.soundsMade, 0);
}

TEST_F(AmbientTest, CutOrHostileSectionsKeepWhatWasCompleteAndFailTheStream) {
  auto whole = Section({{"A", 5.0f, false, 0, {OneShot({"a.wav"})}}, {"B", 5.0f, false, 0, {}}},
                       {{"i", "A", CMatVector3(), 1.0f, 0}});
  // The cuts run from inside the first few bytes to one byte short of the end. Even that last cut
  // must drop the single instance: an incomplete one is not kept with partly read fields.
  for (size_t cut : {size_t{3}, size_t{20}, whole.size() - 30, whole.size() - 1}) {
    bool failed = false;
    auto scene = Load(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), &failed);
    EXPECT_TRUE(failed) << cut;
    EXPECT_LE(scene->GetTemplates().size(), 2u) << cut;
    EXPECT_TRUE(scene->GetInstances().empty()) << cut;
  }
  // Counts far beyond what the section holds end at its end.
  CByteWriter w;
  // A count of 4294967295 is followed by just four bytes. Reading has to stop when the stream
  // fails, and the count cannot be used as a size to allocate up front.
  w.U32(0xFFFFFFFFu);
  w.U32(0xFFFFFFFFu);
  bool failed = false;
  auto scene = Load(w.TakeBytes(), &failed);
  EXPECT_TRUE(failed);
  EXPECT_TRUE(scene->GetTemplates().empty());
}

TEST_F(AmbientTest, InstanceRunsWhileTheListenerIsOnOrInsideItsSphereAndStopsBeyond) {
  auto scene = Load(Section({{"Birds", 5.0f, false, 0, {OneShot({"bird.wav"})}}},
                            {{"grove", "Birds", CMatVector3(0, 0, 0), 2.0f, 0}}));
  const CSndAmbientChannel& channel = *scene->GetInstances()[0]->GetChannels()[0];
  // The radius is 5 * 2 = 10, so this puts the listener exactly on the sphere, which counts as
  // inside. At 10.001 the sound is not merely stopped but released, so the pointer held here is
  // dead after that update.
  m_main.PlaceListener(10.0f, 0.0f, 0.0f);
  scene->Update(0.1f);
  ASSERT_NE(channel.GetSound(), nullptr);
  auto* sound = static_cast<FakeSound*>(channel.GetSound());
  EXPECT_TRUE(sound->playing);
  EXPECT_EQ(sound->plays, 1);
  EXPECT_FALSE(sound->looped);
  EXPECT_TRUE(sound->linearRollOff);

  m_main.PlaceListener(10.001f, 0.0f, 0.0f);
  scene->Update(0.1f);
  EXPECT_EQ(channel.GetSound(), nullptr);
  EXPECT_TRUE(m_main.liveSounds.empty());
}

TEST_F(AmbientTest, LeavingRangeKeepsTheTimerAndReEntryMakesANewSound) {
  ChannelRecord record = OneShot({"bird.wav"});
  // Equal limits fix the interval at 2 seconds whatever is drawn, so the timer values below are
  // exact. The first update plays at once and then shows a full interval.
  record.intervalMin = 2.0f;
  record.intervalMax = 2.0f;
  auto scene = Load(Section({{"Birds", 5.0f, false, 0, {record}}}, {{"g", "Birds", CMatVector3(), 1.0f, 0}}));
  const CSndAmbientChannel& channel = *scene->GetInstances()[0]->GetChannels()[0];
  scene->Update(0.1f);
  auto* first = static_cast<FakeSound*>(channel.GetSound());
  ASSERT_NE(first, nullptr);
  EXPECT_FLOAT_EQ(channel.GetTimer(), 2.0f);
  // The timer waits while the sound plays.
  scene->Update(0.5f);
  EXPECT_FLOAT_EQ(channel.GetTimer(), 2.0f);
  // Marks the sound as finished, which lets the timer run again: 2.0 - 0.5 = 1.5.
  first->playing = false;
  scene->Update(0.5f);
  EXPECT_FLOAT_EQ(channel.GetTimer(), 1.5f);

  // Out of range the sound is released but the timer stands still, so the 0.5 second step here
  // leaves it at 1.5.
  m_main.PlaceListener(100.0f, 0.0f, 0.0f);
  scene->Update(0.5f);
  EXPECT_EQ(channel.GetSound(), nullptr);
  EXPECT_FLOAT_EQ(channel.GetTimer(), 1.5f);

  m_main.PlaceListener(0.0f, 0.0f, 0.0f);
  // Back in range the timer resumes from 1.5: one second leaves 0.5 and no sound, and the next
  // second runs it out and makes the second sound.
  scene->Update(1.0f);
  EXPECT_EQ(channel.GetSound(), nullptr);
  scene->Update(1.0f);
  ASSERT_NE(channel.GetSound(), nullptr);
  EXPECT_EQ(m_main.soundsMade, 2);
}

TEST_F(AmbientTest, PlaylistModeNeedsBothIntervalsAtZeroAndTwoEntries) {
  struct Case {
    float intervalMin;
    float intervalMax;
    size_t entries;
    uint32_t flags;
    bool playlist;
  };
  // Zero is tested with a small tolerance: 0.00001 still counts, 0.00002 does not. Each rule fails
  // alone in some row: a single entry, a minimum of 2 with a maximum of 0, and a minimum of 0 with
  // a maximum of 0.5.
  const Case cases[] = {
      {0.0f, 0.0f, 3, 0, true},         {0.0f, 0.0f, 1, 0, false},     {2.0f, 0.0f, 3, 2, false},
      {0.00001f, 0.00001f, 2, 0, true}, {0.00002f, 0.0f, 2, 0, false}, {0.0f, 0.5f, 2, 2, false},
  };
  for (const Case& c : cases) {
    ChannelRecord record;
    record.flags = c.flags | CSndAmbientChannelTemplate::kFlagOneVoice;
    record.intervalMin = c.intervalMin;
    record.intervalMax = c.intervalMax;
    for (size_t i = 0; i < c.entries; ++i) record.entries.emplace_back(1.0f, "e" + std::to_string(i) + ".wav");
    auto channel = ReadChannel(record);
    EXPECT_EQ(channel->IsPlaylist(), c.playlist) << c.intervalMin << " " << c.entries;
    EXPECT_EQ((channel->GetFlags() & CSndAmbientChannelTemplate::kFlagOneVoice) != 0, true);
  }
}

TEST_F(AmbientTest, OneShotEntriesLoadAsThreeDTemplatesWithOneOrSixChannelsAndMissingOnesDrop) {
  m_main.missing["gone.wav"] = true;
  ChannelRecord six = OneShot({"A.wav", "gone.wav", "", "b.wav"});
  // The index refers to the record, before anything is dropped. The missing and the empty name go
  // and take their weights with them, so the total is 1 + 3 = 4 and not 6.
  six.entries[3].first = 3.0f;
  auto channel = ReadChannel(six);
  ASSERT_EQ(channel->GetEntries().size(), 2u);
  EXPECT_EQ(channel->GetEntries()[0].fileName, "A.wav");
  EXPECT_EQ(channel->GetTotalWeight(), 4.0f);
  // Templates are found under the lower-case name, while the entry keeps "A.wav" as written.
  EXPECT_EQ(m_main.templates.at("a.wav")->GetMaxChannels(), 6);
  EXPECT_TRUE(m_main.templates.at("a.wav")->Is3D());
  ChannelRecord one = OneShot({"c.wav"});
  one.flags = CSndAmbientChannelTemplate::kFlagOneVoice;
  auto single = ReadChannel(one);
  EXPECT_EQ(m_main.templates.at("c.wav")->GetMaxChannels(), 1);
  channel.reset();
  single.reset();
  // Every template reference the channels took is given back.
  EXPECT_TRUE(m_main.templates.empty());
}

TEST_F(AmbientTest, WeightedChoiceFollowsTheWeightsAndZeroWeightsChooseNothing) {
  ChannelRecord record = OneShot({"a.wav", "b.wav"});
  record.entries[0].first = 1.0f;
  record.entries[1].first = 3.0f;
  auto channel = ReadChannel(record);
  int first = 0;
  const int draws = 4000;
  for (int i = 0; i < draws; ++i) {
    const CSndAmbientSoundEntry* entry = channel->ChooseEntry(0);
    ASSERT_NE(entry, nullptr);
    if (entry == &channel->GetEntries()[0]) ++first;
  }
  // The expected share is 1 / (1 + 3) = 0.25. Over 4000 draws the standard deviation is about
  // 0.007, so a tolerance of 0.03 leaves more than four of them.
  EXPECT_NEAR(static_cast<double>(first) / draws, 0.25, 0.03);

  // With a total weight of zero there is no entry to pick although two are loaded, so callers of
  // ChooseEntry have to handle null.
  record.entries[0].first = 0.0f;
  record.entries[1].first = 0.0f;
  auto zero = ReadChannel(record);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(zero->ChooseEntry(0), nullptr);
}

TEST_F(AmbientTest, UniformInTurnKeptAndUnknownModesChooseAsTheirRulesSay) {
  struct Case {
    uint8_t mode;
    uint32_t draw;
    uint32_t counter;
    int expected;  // -1: none
  };
  // With three entries, uniform takes the draw modulo 3: 5 gives 2, and so does 1 << 29, whose low
  // bits alone would give 0. In turn and kept use the counter instead: 4 % 3 = 1 and 6 % 3 = 0.
  // Mode 7 is unknown and chooses nothing.
  const Case cases[] = {{1, 5, 0, 2}, {1, 1u << 29, 0, 2}, {2, 0, 4, 1}, {3, 0, 6, 0}, {7, 0, 0, -1}};
  for (const Case& c : cases) {
    auto channel = ReadChannel(OneShot({"a.wav", "b.wav", "c.wav"}, c.mode));
    m_random.PushDraws({c.draw});
    const CSndAmbientSoundEntry* entry = channel->ChooseEntry(c.counter);
    if (c.expected < 0) {
      EXPECT_EQ(entry, nullptr) << int(c.mode);
    } else {
      EXPECT_EQ(entry, &channel->GetEntries()[static_cast<size_t>(c.expected)]) << int(c.mode);
    }
    // A pushed draw counts as two script values, so 2 left means that the mode drew nothing. The
    // loop below empties the script so that a leftover cannot reach the next case.
    EXPECT_EQ(m_random.GetScriptLeft(), c.mode == 1 ? 0u : 2u) << int(c.mode);
    while (m_random.GetScriptLeft() != 0) m_random.Rand();
  }
  // Uniform choice over no entries must return before it takes a remainder by zero.
  auto none = ReadChannel(OneShot({}, 1));
  EXPECT_EQ(none->ChooseEntry(0), nullptr);
}

TEST_F(AmbientTest, InTurnChannelWalksTheEntriesOnePerInterval) {
  auto scene = Load(Section({{"Bells", 5.0f, false, 0, {OneShot({"a.wav", "b.wav", "c.wav"}, 2)}}},
                            {{"tower", "Bells", CMatVector3(), 1.0f, 0}}));
  const CSndAmbientChannel& channel = *scene->GetInstances()[0]->GetChannels()[0];
  std::vector<std::string> played;
  for (int step = 0; step < 4; ++step) {
    // The default interval is 1 second, so a step of 1.5 runs the timer out each time, provided
    // the last sound was marked as finished. The counter rises by one per play, and 3 % 3 = 0
    // brings the fourth step back to "a.wav".
    scene->Update(1.5f);
    ASSERT_NE(channel.GetSound(), nullptr);
    auto* sound = static_cast<FakeSound*>(channel.GetSound());
    played.push_back(FakeMain::KeyOf(sound));
    EXPECT_EQ(sound->GetGroup(), 2);
    EXPECT_EQ(sound->GetVolume(), 0.5f);
    sound->playing = false;
  }
  EXPECT_EQ(played, (std::vector<std::string>{"a.wav", "b.wav", "c.wav", "a.wav"}));
  EXPECT_EQ(channel.GetCounter(), 4u);
}

TEST_F(AmbientTest, KeptEntryChannelReplaysOneSoundChosenByItsRandomCounter) {
  // Pushed before Load because the counter is drawn when the channel is built. The draw of 1004
  // leaves 4, as 1004 % 1000 does, and 4 % 3 = 1 selects "b.wav".
  m_random.PushDraws({1004});
  auto scene = Load(Section({{"Mill", 5.0f, false, 0, {OneShot({"a.wav", "b.wav", "c.wav"}, 3)}}},
                            {{"mill", "Mill", CMatVector3(), 1.0f, 0}}));
  const CSndAmbientChannel& channel = *scene->GetInstances()[0]->GetChannels()[0];
  EXPECT_EQ(channel.GetCounter(), 4u);
  scene->Update(1.5f);
  auto* sound = static_cast<FakeSound*>(channel.GetSound());
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(FakeMain::KeyOf(sound), "b.wav");
  sound->playing = false;
  scene->Update(1.5f);
  // The entry does not change in this mode, so the same sound object is started again and no
  // second one is made.
  EXPECT_EQ(channel.GetSound(), sound);
  EXPECT_EQ(sound->plays, 2);
  EXPECT_EQ(m_main.soundsMade, 1);

  // A refused play has already rewound the timer: the next try waits a whole interval.
  sound->playing = false;
  // The fake counts a refused attempt too, so plays reaching 3 shows that the channel tried.
  sound->refusePlay = true;
  scene->Update(1.5f);
  EXPECT_EQ(sound->plays, 3);
  EXPECT_FLOAT_EQ(channel.GetTimer(), 1.0f);
  scene->Update(0.5f);
  EXPECT_EQ(sound->plays, 3);
  EXPECT_FLOAT_EQ(channel.GetTimer(), 0.5f);
}

TEST_F(AmbientTest, PlacementReachIsTheRadiusLessTheUnscaledMaximumDistance) {
  ChannelRecord horizontal = OneShot({"a.wav"});
  horizontal.position = 1;
  auto flat = ReadChannel(horizontal);
  const CMatVector3 centre(10, 20, 30);
  // The reach is 10 - 4 = 6, the radius less the record's default maximum distance. A draw d gives
  // an offset of 6 * (1 - 2 * d / 10000): 0 gives +6, so x is 16, and 9999 gives -5.9988 for z.
  // Position mode 1 leaves the height alone.
  m_random.PushDraws({0, 9999});
  CMatVector3 p = flat->RandomPosition(centre, 10.0f);
  EXPECT_FLOAT_EQ(p.x, 16.0f);
  EXPECT_EQ(p.y, 20.0f);
  EXPECT_NEAR(p.z, 30.0f - 5.9988f, 1e-4);
  for (int i = 0; i < 500; ++i) {
    p = flat->RandomPosition(centre, 10.0f);
    EXPECT_LE(std::fabs(p.x - 10.0f), 6.0f);
    EXPECT_LE(std::fabs(p.z - 30.0f), 6.0f);
    EXPECT_EQ(p.y, 20.0f);
  }

  horizontal.position = 2;
  auto all = ReadChannel(horizontal);
  // Mode 2 moves the height as well. The 5000 goes to x and gives an offset of 0, while 10000
  // wraps round to 0 and so gives +6 again, not -6.
  m_random.PushDraws({0, 5000, 10000});
  p = all->RandomPosition(centre, 10.0f);
  EXPECT_FLOAT_EQ(p.y, 26.0f);
  EXPECT_FLOAT_EQ(p.x, 10.0f);
  EXPECT_FLOAT_EQ(p.z, 36.0f);

  horizontal.position = 0;
  auto fixed = ReadChannel(horizontal);
  // Mode 0 returns the centre without drawing; the pushed draw must still be there, as its two
  // script values.
  m_random.PushDraws({123});
  p = fixed->RandomPosition(centre, 10.0f);
  EXPECT_EQ(p.x, 10.0f);
  EXPECT_EQ(m_random.GetScriptLeft(), 2u);
}

TEST_F(AmbientTest, ScaleMultipliesTheDistancesButNotTheReach) {
  ChannelRecord record = OneShot({"a.wav"});
  record.position = 1;
  auto scene = Load(Section({{"Brook", 5.0f, false, 0, {record}}}, {{"b", "Brook", CMatVector3(), 2.0f, 0}}));
  // Draws: timer, x, z, then the weighted choice.
  m_random.PushDraws({0, 0, 0, 0});
  scene->Update(0.1f);
  auto* sound = static_cast<FakeSound*>(scene->GetInstances()[0]->GetChannels()[0]->GetSound());
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->GetMinDistance(), 2.0f);
  EXPECT_EQ(sound->GetMaxDistance(), 8.0f);
  EXPECT_FLOAT_EQ(sound->GetPosition().x, 6.0f);
  EXPECT_FLOAT_EQ(sound->GetPosition().z, 6.0f);
}

TEST_F(AmbientTest, SceneDestructionReleasesEverySoundAndTemplate) {
  auto scene = Load(Section({{"A", 5.0f, false, 0, {OneShot({"a.wav"}), OneShot({"a.wav", "b.wav"}, 2)}}},
                            {{"x", "A", CMatVector3(), 1.0f, 0}, {"y", "A", CMatVector3(1, 0, 0), 1.0f, 0}}));
  scene->Update(0.1f);
  // Two instances with two channels each make four sounds, because channels do not share sounds
  // even where they use the same template, as with "a.wav".
  EXPECT_EQ(m_main.liveSounds.size(), 4u);
  scene.reset();
  EXPECT_TRUE(m_main.liveSounds.empty());
  EXPECT_TRUE(m_main.templates.empty());
}

TEST(AmbientSilent, OneShotChannelOnTheSilentBackEndPlaysOnceAndWaitsForEver) {
  CSndMainNull main;
  CSndMain::Instance = &main;
  ScriptedRandom random;
  BaseSetRandomSource(&random);
  {
    // The inner block makes the scene die while CSndMain::Instance and the random source are still
    // set. The bytes are a named local because the stream reads from them throughout the block.
    auto bytes = Section({{"A", 5.0f, false, 0, {OneShot({"a.wav", "b.wav"})}}}, {{"x", "A", CMatVector3(), 1.0f, 0}});
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), true, false);
    CSndAmbientScene scene(stream, 0);
    scene.Update(0.1f);
    const CSndAmbientChannel& channel = *scene.GetInstances()[0]->GetChannels()[0];
    CSndSound* first = channel.GetSound();
    ASSERT_NE(first, nullptr);
    const float timer = channel.GetTimer();
    // A hundred simulated seconds pass with the same sound and an unmoved timer, just as for a
    // sound that is still playing.
    for (int i = 0; i < 20; ++i) scene.Update(5.0f);
    EXPECT_EQ(channel.GetSound(), first);
    EXPECT_EQ(channel.GetTimer(), timer);
  }
  BaseSetRandomSource(nullptr);
  CSndMain::Instance = nullptr;
}

// Adds real wave files in a temporary folder, since playlist entries are loaded from disk into
// memory. The process id in the folder name keeps test processes that run side by side apart. The
// current directory is changed for the whole process, so TearDown has to restore it.
class AmbientPlaylistTest : public AmbientTest {
 protected:
  void SetUp() override {
    AmbientTest::SetUp();
    m_old = std::filesystem::current_path();
    m_folder = std::filesystem::temp_directory_path() / ("kst_sound_ambient_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_folder / "sounds" / "loops");
    // Must come before the files are written and the search path is used, as both are relative to
    // this folder.
    std::filesystem::current_path(m_folder);
    m_main.AddSearchPath("sounds\\");
    for (const char* name : {"one", "two", "three"}) {
      // Fills each file with ten copies of its name's second letter, 'n', 'w' or 'h', so a loaded
      // block shows which file it came from.
      ASSERT_TRUE(Kit::Wav::WriteFile(std::string("sounds/loops/") + name + ".wav", std::vector<uint8_t>(10, name[1])));
    }
  }
  void TearDown() override {
    CFsFileSystem::Instance()->DestroyInstance();
    // Leaves the folder before it is deleted; otherwise the process would be left in a directory
    // that no longer exists.
    std::filesystem::current_path(m_old);
    std::filesystem::remove_all(m_folder);
    AmbientTest::TearDown();
  }

  // Zero intervals with several entries make this a playlist channel. No file is written for
  // "loops/missing.wav", so three entries remain, and "Loops/One.wav" must be found despite its
  // different case.
  static ChannelRecord Loop(uint8_t selection) {
    ChannelRecord record =
        OneShot({"Loops/One.wav", "loops/missing.wav", "loops/two.wav", "loops/three.wav"}, selection);
    record.intervalMin = 0.0f;
    record.intervalMax = 0.0f;
    return record;
  }

  std::filesystem::path m_old;
  std::filesystem::path m_folder;
};

TEST_F(AmbientPlaylistTest, PlaylistChannelLoopsItsStreamsFromMemoryWhileInRange) {
  auto scene = Load(Section({{"Brook", 5.0f, false, 0, {Loop(2)}}}, {{"b", "Brook", CMatVector3(), 2.0f, 0}}));
  const CSndAmbientChannelTemplate& channelTemplate = *scene->GetTemplates()[0]->GetChannels()[0];
  ASSERT_TRUE(channelTemplate.IsPlaylist());
  ASSERT_EQ(channelTemplate.GetEntries().size(), 3u);
  EXPECT_EQ(channelTemplate.GetEntries()[0].memory, std::vector<uint8_t>(10, 'n'));

  const CSndAmbientChannel& channel = *scene->GetInstances()[0]->GetChannels()[0];
  ASSERT_EQ(channel.GetStreams().size(), 3u);
  // In turn: entry order, each stream over the template's block in place.
  EXPECT_EQ(static_cast<FakeStream*>(channel.GetStreams()[1])->data, channelTemplate.GetEntries()[1].memory.data());

  scene->Update(0.1f);
  CSndPlaylist* playlist = channel.GetPlaylist();
  ASSERT_NE(playlist, nullptr);
  EXPECT_EQ(playlist->GetGroup(), 2);
  EXPECT_EQ(playlist->GetMinDistance(), 2.0f);
  EXPECT_EQ(playlist->GetMaxDistance(), 8.0f);
  // One reference belongs to the channel and one to the playlist. Leaving range drops the playlist
  // and its reference but keeps the streams, so coming back needs just a new playlist over the
  // same streams.
  EXPECT_EQ(channel.GetStreams()[0]->GetReferenceCount(), 2);
  scene->Update(0.1f);
  EXPECT_EQ(m_main.playlistsMade, 1);

  m_main.PlaceListener(50.0f, 0.0f, 0.0f);
  scene->Update(0.1f);
  EXPECT_EQ(channel.GetPlaylist(), nullptr);
  EXPECT_EQ(channel.GetStreams()[0]->GetReferenceCount(), 1);
  m_main.PlaceListener(0.0f, 0.0f, 0.0f);
  scene->Update(0.1f);
  EXPECT_NE(channel.GetPlaylist(), nullptr);
  EXPECT_EQ(m_main.playlistsMade, 2);
}

TEST_F(AmbientPlaylistTest, RandomModesShuffleTheStreamsByDrawnKeysAndKeptModeTakesOne) {
  // Each stream gets a drawn key and the streams are sorted by key, ascending: 30, 10, 20 for
  // entries 0, 1, 2 gives the order 1, 2, 0. The draws are taken during Load, so they are pushed
  // first.
  m_random.PushDraws({30, 10, 20});
  auto scene = Load(Section({{"Brook", 5.0f, false, 0, {Loop(0)}}}, {{"b", "Brook", CMatVector3(), 1.0f, 0}}));
  const CSndAmbientChannelTemplate& channelTemplate = *scene->GetTemplates()[0]->GetChannels()[0];
  const CSndAmbientChannel& channel = *scene->GetInstances()[0]->GetChannels()[0];
  ASSERT_EQ(channel.GetStreams().size(), 3u);
  const std::vector<size_t> expected{1, 2, 0};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(static_cast<FakeStream*>(channel.GetStreams()[i])->data,
              channelTemplate.GetEntries()[expected[i]].memory.data());
  }

  // The draw of 2002 leaves a counter of 2, and 2 % 3 = 2 keeps the last of the three loaded
  // entries as the channel's one stream.
  m_random.PushDraws({2002});
  auto kept = Load(Section({{"Brook", 5.0f, false, 0, {Loop(3)}}}, {{"b", "Brook", CMatVector3(), 1.0f, 0}}));
  const CSndAmbientChannel& keptChannel = *kept->GetInstances()[0]->GetChannels()[0];
  ASSERT_EQ(keptChannel.GetStreams().size(), 1u);
  EXPECT_EQ(static_cast<FakeStream*>(keptChannel.GetStreams()[0])->data,
            kept->GetTemplates()[0]->GetChannels()[0]->GetEntries()[2].memory.data());
}

}  // namespace
