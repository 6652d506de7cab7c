/*
 * Checks how the visual template set and its animation instances behave on top of a manager filled
 * from a packed template stream. The fixture writes a small pack in memory, reads it into the
 * manager and gives the walker template its clips from an asset manager that builds them in code.
 * Tests then read a template set from raw identifiers, or play an animation while a scripted
 * random source decides the draws. The random source is global, so a scripted one has to be alive
 * during the play it steers. Templates hold clips from the asset manager, so they are released
 * before that goes away.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "code_shared/base/random_source.h"
#include "code_shared/display/animation.h"
#include "engine/visual/animation.h"
#include "engine/visual/asset_manager.h"
#include "engine/visual/physic.h"
#include "engine/visual/template_manager.h"
#include "engine/visual/template_set.h"
#include "tools/template_pack/template_pack_writer.h"

namespace {

using namespace Kit::TemplatePack;

// Animations by name, built in code with the given lengths.
class ClipAssets : public Visual::CAssetManager {
 public:
  ClipAssets() : CAssetManager("", nullptr, nullptr) {}
  CAniAnimation* RequestAnimation(const std::string& name) override {
    // An unknown name gives null instead of creating a clip; "missing.ani" relies on this to leave
    // its part of the walker without one.
    const auto found = clips.find(name);
    return found != clips.end() ? found->second.get() : nullptr;
  }
  // The clip stays in the map after a release, so raw pointers that tests compare against remain
  // valid for the life of the fixture.
  void ReleaseAnimation(const std::string& name) override { (void)name; }
  void Add(const std::string& name, float length) {
    clips[name] = std::make_unique<CAniAnimation>();
    clips[name]->SetLength(length);
  }
  std::map<std::string, std::unique_ptr<CAniAnimation>> clips;
};

// Answers the listed draws in order, then 0; counts the draws.
class ListedDraws : public CBaseRandomSource {
 public:
  // Installs itself as the global source. The destructor sets null rather than the previous
  // source, so two of these must not overlap.
  explicit ListedDraws(std::vector<int32_t> values) : m_values(std::move(values)) { BaseSetRandomSource(this); }
  ~ListedDraws() override { BaseSetRandomSource(nullptr); }
  void Srand(uint32_t) override {}
  // The counter goes on past the end of the list, so a test also notices draws it did not script.
  int32_t Rand() override { return draws < m_values.size() ? m_values[draws++] : (++draws, 0); }
  uint32_t Clock() override { return 0; }
  size_t draws = 0;

 private:
  std::vector<int32_t> m_values;
};

Template Make(uint32_t id, const std::string& name, std::vector<Part> parts) {
  Template templ;
  templ.id = id;
  templ.name = name;
  templ.parts = std::move(parts);
  return templ;
}

// Copies the identifiers in host byte order, four bytes apiece, which is how the streams below
// read them back.
std::vector<uint8_t> Ids(std::vector<uint32_t> ids) {
  std::vector<uint8_t> bytes(ids.size() * 4);
  std::memcpy(bytes.data(), ids.data(), bytes.size());
  return bytes;
}

class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Number 4 is used by both the first kind (crate) and the second (walker), so a lookup that
    // ignored the kind would return the wrong template.
    const std::vector<uint8_t> pack =
        WritePack({{0, {Make(4, "crate", {{"default", 0, {"crate.msh"}}})}},
                   {1,
                    {Make(4, "walker", {{"walk", 1, {"a.ani", "b.ani", "c.ani"}}, {"idle", 1, {"missing.ani"}}}),
                     Make(9, "still", {})}},
                   {2, {Make(2, "smoke", {})}}});
    CBaseMemoryStreamIn stream(pack.data(), static_cast<uint32_t>(pack.size()), false, false);
    CBaseProgress progress;
    ASSERT_TRUE(m_manager.ReadPack(stream, progress)) << m_manager.GetError();
    m_assets.Add("a.ani", 2.0f);
    m_assets.Add("b.ani", 4.0f);
    m_assets.Add("c.ani", 8.0f);
    m_walker = m_manager.FindAnimationTemplate(4);
    // "missing.ani" stays missing, so the template counts as not loaded.
    EXPECT_FALSE(m_walker->RefreshLoaded(m_assets));
  }
  // Must happen here: members are destroyed in reverse order, so m_assets is gone before
  // m_manager, and the templates could no longer give back their clips.
  void TearDown() override { m_manager.ReleaseAll(m_assets); }

  Visual::CTemplateManager m_manager{false};
  ClipAssets m_assets;
  Visual::CAnimationTemplate* m_walker = nullptr;
};

TEST_F(InstanceTest, TemplateSetReadsFiveIdentifiersByKindAndMakesInstancesOfFilledSlots) {
  // Resource, animation, effect, physic, second resource: 4 is a resource
  // and an animation, 2 only an effect; 7 is nowhere, -1 is none.
  const std::vector<uint8_t> bytes = Ids({4, 4, 2, 7, 0xFFFFFFFFu, 0xABu});
  // Six identifiers make 24 bytes, but the set takes five, 20 bytes; the last one shows that
  // nothing beyond them is consumed.
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  Visual::CTemplateSet set;
  ASSERT_TRUE(set.Read(m_manager, stream));
  EXPECT_EQ(stream.Tell(), 20u);
  EXPECT_EQ(set.GetResource(), m_manager.FindResourceTemplate(4));
  EXPECT_EQ(set.GetAnimation(), m_walker);
  EXPECT_EQ(set.GetEffect(), m_manager.FindEffectTemplate(2));
  // An identifier without a template leaves its slot null, yet Read still succeeds; only a short
  // stream makes it fail.
  EXPECT_EQ(set.GetPhysic(), nullptr);
  EXPECT_EQ(set.GetSecondResource(), nullptr);
  EXPECT_EQ(set.CreatePhysic(), nullptr);

  // The caller owns the created instance. Destroying it lowers the template's instance count
  // again, as the checks around the reset show.
  std::unique_ptr<Visual::CAnimation> animation(set.CreateAnimation());
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->GetTemplate(), m_walker);
  EXPECT_EQ(m_walker->GetInstanceCount(), 1);
  animation.reset();
  EXPECT_EQ(m_walker->GetInstanceCount(), 0);

  // Cut short: what was not read is none and the set says so.
  const std::vector<uint8_t> cut = Ids({4, 4});
  // Seven bytes hold the first identifier whole and three of the four bytes of the second, so only
  // the resource slot is filled.
  CBaseMemoryStreamIn shortStream(cut.data(), 7, false, false);
  Visual::CTemplateSet partial;
  EXPECT_FALSE(partial.Read(m_manager, shortStream));
  EXPECT_EQ(partial.GetResource(), m_manager.FindResourceTemplate(4));
  EXPECT_EQ(partial.GetAnimation(), nullptr);
  EXPECT_EQ(partial.CreateAnimation(), nullptr);
}

TEST_F(InstanceTest, PlayPicksTheClipByTheFirstDrawAndTheStartPhaseByTheSecond) {
  Visual::CAnimation animation(m_walker);
  {
    // 7 mod 3 picks "b.ani" (4 s); 50 starts it at 50 hundredths.
    ListedDraws draws({7, 50});
    ASSERT_TRUE(animation.Play("walk", false, 0.0f, true));
    EXPECT_EQ(draws.draws, 2u);
  }
  EXPECT_EQ(animation.GetPlayback().GetAnimation(), m_assets.clips["b.ani"].get());
  EXPECT_NEAR(animation.GetPlayback().GetPhase(), 0.5f, 1e-5f);
  // One second of a four second clip is a quarter of its length: 0.5 + 0.25 = 0.75.
  animation.Update(1.0f);
  EXPECT_NEAR(animation.GetPlayback().GetPhase(), 0.75f, 1e-5f);
  {
    // Without a random phase only the clip is drawn; 99 is the latest start.
    ListedDraws draws({3, 5, 99});
    ASSERT_TRUE(animation.Play("walk", false, 0.0f, false));
    EXPECT_EQ(draws.draws, 1u);
    EXPECT_EQ(animation.GetPlayback().GetAnimation(), m_assets.clips["a.ani"].get());
    EXPECT_EQ(animation.GetPlayback().GetPhase(), 0.0f);
    ASSERT_TRUE(animation.Play("walk", false, 0.0f, true));
    EXPECT_EQ(animation.GetPlayback().GetAnimation(), m_assets.clips["c.ani"].get());
    EXPECT_NEAR(animation.GetPlayback().GetPhase(), 0.99f, 1e-5f);
  }
}

TEST_F(InstanceTest, PlayFailsForNamesAndEntriesWithoutAClip) {
  Visual::CAnimation animation(m_walker);
  ListedDraws draws({});
  EXPECT_FALSE(animation.Play("run", true, 0.2f, true));
  // The name is looked up before anything is drawn, so a failed play does not shift the random
  // sequence for others.
  EXPECT_EQ(draws.draws, 0u);
  // The part exists here, but its one clip could not be loaded; that is a different failure from
  // the unknown name above.
  EXPECT_EQ(animation.PickClip("idle"), nullptr);
  EXPECT_FALSE(animation.Play("idle", false, 0.0f, false));
  EXPECT_FALSE(animation.GetPlayback().IsPlaying());
  // Template 9 has no parts at all, so even a name the walker knows finds nothing.
  Visual::CAnimation still(m_manager.FindAnimationTemplate(9));
  EXPECT_FALSE(still.Play("walk", false, 0.0f, false));
}

}  // namespace
