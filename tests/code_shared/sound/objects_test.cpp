/*
 * Pins the reference counts, defaults and return values of templates, sounds, streams and
 * playlists. A main object hands out templates and streams, a template stands behind each sound,
 * and a playlist holds references to its streams, so the tests follow the counts as references are
 * taken and given back. Most run on the silent CSndMainNull; FakeMain steps in where a test must
 * see a template leave the map or a setter reach its back end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "code_shared/sound/main_null.h"
#include "code_shared/sound/playlist.h"
#include "code_shared/sound/sound.h"
#include "code_shared/sound/sound_template.h"
#include "code_shared/sound/stream.h"
#include "sound_test_support.h"

namespace {

using sound_test::FakeMain;
using sound_test::FakeSound;

TEST(SoundTemplates, NamesDifferingOnlyInCaseShareOneTemplate) {
  CSndMainNull main;
  ASSERT_TRUE(main.LoadSoundTemplate("Foo.wav", 2, 2, false, 0));
  ASSERT_TRUE(main.LoadSoundTemplate("foo.WAV", 5, 5, true, 0));
  EXPECT_EQ(main.GetTemplateCount(), 1u);
  auto* loaded = static_cast<CSndSoundTemplateNull*>(main.FindTemplate("FOO.wav"));
  ASSERT_NE(loaded, nullptr);
  // The first load decides the template's settings.
  EXPECT_EQ(loaded->GetMaxChannels(), 2);
  EXPECT_FALSE(loaded->Is3D());
}

TEST(SoundTemplates, SilentGetSoundTemplateHandsOutOneReferenceEachAndKeepsTheMapOne) {
  CSndMainNull main;
  CSndSoundTemplate* a = main.GetSoundTemplate("birds.wav", true, 0, 1);
  CSndSoundTemplate* b = main.GetSoundTemplate("Birds.wav", true, 0, 1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  // One reference belongs to the map and one to each of the two calls, which makes 3. After both
  // releases the map's own is left, so the template can still be found.
  EXPECT_EQ(a->GetReferenceCount(), 3);
  a->Release();
  b->Release();
  EXPECT_EQ(main.FindTemplate("birds.wav"), a);
  EXPECT_EQ(a->GetReferenceCount(), 1);
}

TEST(SoundTemplates, SilentBackEndWithoutSearchDirectoriesLoadsNothing) {
  struct EmptyList : CSndMainNull {
    // The list starts with the empty prefix, so it has to be emptied here before anything is
    // loaded.
    EmptyList() { m_searchPaths.clear(); }
  } main;
  EXPECT_FALSE(main.LoadSoundTemplate("a.wav", 1, 1, false, 0));
  EXPECT_EQ(main.GetSoundTemplate("a.wav", false, 0, 1), nullptr);
  EXPECT_EQ(main.CreateSound("a.wav", false, 0, 1), nullptr);
}

TEST(SoundTemplates, LastReleaseUnregistersSoALaterLoadMakesAFreshTemplate) {
  FakeMain main;
  CSndSoundTemplate* first = main.GetSoundTemplate("Door.wav", false, 0, 1);
  ASSERT_NE(first, nullptr);
  // FakeMain's map holds no count of its own, so this is the last reference and the pointer must
  // not be used afterwards.
  first->Release();
  EXPECT_EQ(main.templates.count("door.wav"), 0u);
  CSndSoundTemplate* second = main.GetSoundTemplate("door.wav", false, 0, 1);
  ASSERT_NE(second, nullptr);
  // The count is checked and not the address, since the allocator may hand out the same memory
  // again. A count of 1 shows that the template was made anew.
  EXPECT_EQ(second->GetReferenceCount(), 1);
}

TEST(SoundObjects, NewSoundStartsWithItsDefaultsAndTheGroupOfItsTemplate) {
  CSndMainNull main;
  for (bool is3D : {false, true}) {
    CSndSound* sound = main.CreateSound(is3D ? "step3d.wav" : "click.wav", is3D, 0, 4);
    ASSERT_NE(sound, nullptr);
    // The group follows the kind of template: 0 for 2D and 1 for 3D.
    EXPECT_EQ(sound->GetGroup(), is3D ? 1 : 0);
    EXPECT_EQ(sound->GetVolume(), 1.0f);
    EXPECT_EQ(sound->GetPitch(), 1.0f);
    EXPECT_EQ(sound->GetDopplerLevel(), 0.0f);
    EXPECT_EQ(sound->GetMinDistance(), 1.0f);
    EXPECT_EQ(sound->GetMaxDistance(), 10.0f);
    EXPECT_EQ(sound->GetReferenceCount(), 1);
    EXPECT_EQ(sound->GetLength(), sound->GetTemplate()->GetLength());
    sound->ReleaseReference();
  }
}

TEST(SoundObjects, VolumeIsClampedAndEverySetterReachesItsApplySlot) {
  FakeMain main;
  auto* sound = static_cast<FakeSound*>(main.CreateSound("x.wav", true, 0, 1));
  ASSERT_NE(sound, nullptr);
  struct Case {
    float given;
    float stored;
  };
  // Values outside 0 to 1 move to the nearer end, so -0.5 becomes 0 and 2 becomes 1. ApplyVolume
  // copies the stored volume, so the applied value also shows that clamping comes before the apply
  // call.
  for (const Case& c : {Case{-0.5f, 0.0f}, Case{2.0f, 1.0f}, Case{0.25f, 0.25f}, Case{1.0f, 1.0f}}) {
    sound->SetVolume(c.given);
    EXPECT_EQ(sound->GetVolume(), c.stored) << c.given;
    EXPECT_EQ(sound->appliedVolume, c.stored) << c.given;
  }
  sound->Play(false, false, 0);
  sound->SetGroup(4);
  EXPECT_EQ(sound->GetGroup(), 4);
  EXPECT_EQ(sound->appliedGroup, 4);
  sound->ReleaseReference();
}

TEST(SoundObjects, SilentSoundPlaysUnlessMutedAndNeverStops) {
  CSndMainNull main;
  CSndSound* sound = main.CreateSound("x.wav", false, 0, 1);
  ASSERT_NE(sound, nullptr);
  // A silent sound reports that it plays even before the first Play, so code that waits for one to
  // end would wait forever.
  EXPECT_TRUE(sound->IsPlaying());
  EXPECT_TRUE(sound->Play(false, false, 0));
  sound->Stop(0);
  EXPECT_TRUE(sound->IsPlaying());
  main.SetMuted(true);
  EXPECT_FALSE(sound->Play(true, false, 0));
  main.SetMuted(false);
  EXPECT_TRUE(sound->Play(true, false, 0));
  // The loop flag passed to Play is not kept by the silent sound.
  EXPECT_FALSE(sound->IsLooping());
  EXPECT_EQ(sound->GetTime(), 0.0f);
  EXPECT_EQ(sound->GetLength(), 0.0f);
  sound->ReleaseReference();
}

TEST(SoundObjects, SilentStreamOpensWhateverTheName) {
  CSndMainNull main;
  CSndStream* stream = main.OpenStream("nowhere\\missing.mp3");
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->Play(true));
  EXPECT_TRUE(stream->IsPlaying());
  EXPECT_EQ(stream->GetVolume(), 1.0f);
  EXPECT_EQ(stream->GetLength(), 1.0f);
  // Unlike OpenStream, the silent back end makes no stream from memory, so callers have to cope
  // with null.
  EXPECT_EQ(main.CreateStreamFromMemory("abc", 3, true), nullptr);
  stream->ReleaseReference();
}

TEST(SoundPlaylists, PlaylistHoldsOneReferencePerStreamUntilReleaseStreams) {
  CSndMainNull main;
  CSndStream* a = main.OpenStream("a.mp3");
  CSndStream* b = main.OpenStream("b.mp3");
  CSndPlaylist* playlist = main.CreatePlaylist({a, b}, false);
  ASSERT_NE(playlist, nullptr);
  // One reference is the caller's from OpenStream, the other the playlist's.
  EXPECT_EQ(a->GetReferenceCount(), 2);
  EXPECT_EQ(b->GetReferenceCount(), 2);
  EXPECT_EQ(playlist->GetCount(), 2u);
  EXPECT_EQ(playlist->GetStream(1), b);
  // With two streams, index 2 is one past the end and answers null.
  EXPECT_EQ(playlist->GetStream(2), nullptr);
  EXPECT_EQ(playlist->GetGroup(), 3);
  EXPECT_EQ(playlist->GetCurrentIndex(false), 0);
  std::vector<int32_t> order;
  playlist->GetOrder(order);
  EXPECT_EQ(order, (std::vector<int32_t>{0, 1}));
  playlist->ReleaseStreams();
  EXPECT_EQ(a->GetReferenceCount(), 1);
  EXPECT_EQ(b->GetReferenceCount(), 1);
  EXPECT_EQ(playlist->GetCount(), 0u);
  // The streams were already let go, so destroying the playlist must not release them a second
  // time; a stays at 1.
  playlist->ReleaseReference();
  EXPECT_EQ(a->GetReferenceCount(), 1);
  a->ReleaseReference();
  b->ReleaseReference();
}

TEST(SoundPlaylists, SetStreamSwapsReferencesAndSetOrderCopiesButAnswersFalse) {
  CSndMainNull main;
  CSndStream* a = main.OpenStream("a.mp3");
  CSndStream* b = main.OpenStream("b.mp3");
  CSndPlaylist* playlist = main.CreatePlaylist({a}, true);
  // The playlist has one entry, so index 1 is refused, and a refused stream gains no reference.
  EXPECT_FALSE(playlist->SetStream(1, b));
  EXPECT_EQ(b->GetReferenceCount(), 1);
  // The same stream again keeps it alive and its count unchanged.
  EXPECT_TRUE(playlist->SetStream(0, a));
  EXPECT_EQ(a->GetReferenceCount(), 2);
  EXPECT_TRUE(playlist->SetStream(0, b));
  EXPECT_EQ(a->GetReferenceCount(), 1);
  EXPECT_EQ(b->GetReferenceCount(), 2);
  // Three indices for a single stream are stored as given, without a check against the count. The
  // false answer therefore does not mean that the order was dropped.
  EXPECT_FALSE(playlist->SetOrder({2, 0, 1}));
  std::vector<int32_t> order;
  playlist->GetOrder(order);
  EXPECT_EQ(order, (std::vector<int32_t>{2, 0, 1}));
  // Here ReleaseStreams was not called, so the end of the playlist itself gives back the reference
  // to b, from 2 to 1.
  playlist->ReleaseReference();
  EXPECT_EQ(b->GetReferenceCount(), 1);
  a->ReleaseReference();
  b->ReleaseReference();
}

TEST(SoundPlaylists, BaseDefaultsAnswerNothingPlaying) {
  // Overrides ReleaseChannel alone, so the answers below are those of the base class.
  struct Bare : CSndPlaylist {
    void ReleaseChannel() override {}
  };
  auto* playlist = new Bare();
  EXPECT_EQ(playlist->GetCurrentIndex(true), -1);
  EXPECT_EQ(playlist->GetTime(true), -1.0f);
  EXPECT_EQ(playlist->GetEntryTime(true), -1.0f);
  // The reverse of the silent playlist: the base answers true but keeps no order.
  EXPECT_TRUE(playlist->SetOrder({1}));
  // Starts with an entry so that an empty result proves GetOrder clears the vector it is given.
  std::vector<int32_t> order{5};
  playlist->GetOrder(order);
  EXPECT_TRUE(order.empty());
  EXPECT_FALSE(playlist->Play(false));
  playlist->SetMinMaxDistance(2.0f, 20.0f);
  EXPECT_EQ(playlist->GetMaxDistance(), 20.0f);
  playlist->ReleaseReference();
}

}  // namespace
