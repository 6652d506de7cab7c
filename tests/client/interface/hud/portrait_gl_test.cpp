// A live portrait drawn alone on the headless GL device from the demo's
// bodies, as the character screen and the quick bars light it: the player
// sees the mercenary's face, not the inside of the back of the head with
// the hair showing through.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/interface/live_portrait.h"
#include "code_shared/base/progress.h"
#include "code_shared/base/random.h"
#include "code_shared/display/dx9/texture_registry_dx9.h"
#include "code_shared/display/texture.h"
#include "code_shared/materials/material_callbacks.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "presentation/player_bodies.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/world_character.h"
#include "tests/code_shared/display/gl_display.h"

namespace portrait_gl_test {

using Client::Interface::CLivePortrait;

// The character screen's portrait size; lighting preset 0 is the character
// screen's and the quick bars'.
constexpr int32_t kSize = 168;
constexpr int32_t kScreenPreset = 0;
constexpr int32_t kHeadSlot = 1;

// The demo's data folder as a data root (backslashes, as the game writes).
std::string DataRoot() {
  std::string root = std::string(KST_DEMO_PACKAGES_DIR) + "/data/bin_win32";
  for (char& c : root) c = c == '/' ? '\\' : c;
  return root + "\\";
}

// The share of the picture's central half (a square of half its side) that
// is lit skin: red above 200, red over green over blue. The demo's light
// skins under the screen's warm key light are; their hair, and the far side
// of a head seen from within, are not.
double LitSkinShare(const std::vector<uint32_t>& pixels) {
  int32_t skin = 0, all = 0;
  for (int32_t y = kSize / 4; y < kSize * 3 / 4; ++y) {
    for (int32_t x = kSize / 4; x < kSize * 3 / 4; ++x) {
      const uint32_t pixel = pixels[static_cast<size_t>(y * kSize + x)];
      const uint32_t r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
      skin += r > 200 && r > g && g > b ? 1 : 0;
      ++all;
    }
  }
  return static_cast<double>(skin) / all;
}

class PortraitGl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_view = dsp_test::OpenGlDisplay(64, 64);
    CreateMaterialCallbacks();
    CMtlMaterialCallbacks::Instance->Register();
    CBaseProgress progress;
    s_bodies = new Game::KS::CPlayerBodies(DataRoot(), &progress);
    s_portraits = new Client::Interface::CPlayerPortraitBodies(*s_bodies);
  }
  static void TearDownTestSuite() {
    delete s_portraits;
    delete s_bodies;
    CMtlMaterialCallbacks::Instance->Unregister();
    DestroyMaterialCallbacks();
    dsp_test::CloseGlDisplay(s_view);
  }

  static inline CDspView* s_view = nullptr;
  static inline Game::KS::CPlayerBodies* s_bodies = nullptr;
  static inline Client::Interface::CPlayerPortraitBodies* s_portraits = nullptr;
};

TEST_F(PortraitGl, the_screens_portrait_shows_the_face_lit_in_the_middle_of_the_picture) {
  Logic::KS::CCatalogue catalogue;
  CBaseRandom random(7);
  // A man's portrait head and a woman's, whose hair hangs behind her head.
  struct Case {
    const char* name;
    int32_t portrait;
    int32_t gender;
  };
  for (const Case& c : {Case{"Brann Tolle", 60, 0}, Case{"Cora Lind", 61, 1}}) {
    Logic::KS::CCharacterDefinition definition(c.name, 0);
    definition.portrait = c.portrait;
    definition.gender = c.gender;
    definition.appearance[kHeadSlot] = 1;
    Logic::KS::CWorldCharacter character(1, definition, catalogue, nullptr, random, nullptr);
    CLivePortrait portrait(kSize, kSize);
    portrait.SetLightingPreset(kScreenPreset);
    portrait.SetCharacter(s_portraits, character);
    portrait.Render(s_portraits, 0.0f);
    ASSERT_EQ(portrait.GetHeadCount(), 1) << c.name;
    const std::vector<uint32_t> pixels = dsp_test::ReadTargetTexture(*portrait.GetTexture());
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize)) << c.name;
    // The face fills half the middle or more; drawn inside out (the near
    // side of the skull culled), a tenth of it was.
    EXPECT_GT(LitSkinShare(pixels), 0.4) << c.name;
  }
}

}  // namespace portrait_gl_test
