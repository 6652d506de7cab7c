// The game system's level frame: the camera first, the fight's scene taken
// in step before the logic and stepped by the logic's own step after it,
// the world last; the update that settles a loaded level leaves the fight's
// scene alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game/level_frame.h"
#include "engine/game/system.h"

namespace level_frame_test {
namespace {

// What the frame called, in order, with the step each part was given.
struct CCall {
  std::string part;
  float step = 0.0f;
};

class CRecordingSystem final : public Game::CSystem {
 public:
  explicit CRecordingSystem(std::vector<CCall>& calls) : Game::CSystem("data\\"), m_calls(calls) {}
  void UpdateCamera(float timeStep, int32_t /*frame*/) override { m_calls.push_back({"camera", timeStep}); }
  void UpdateWorld(float scaledStep, float /*timeStep*/, int32_t /*frame*/) override {
    m_calls.push_back({"world", scaledStep});
  }
  void CollectObjects(const CCamBase* /*camera*/, std::vector<Game::CWorldViewItem*>& /*items*/) override {}
  CCamTarget* GetCameraTarget() override { return nullptr; }

 private:
  std::vector<CCall>& m_calls;
};

class CRecordingScene final : public Game::CLevelScene {
 public:
  explicit CRecordingScene(std::vector<CCall>& calls) : m_calls(calls) {}
  void BeforeLogic() override { m_calls.push_back({"scene before logic", 0.0f}); }
  void StepAfterLogic(float scaledStep) override { m_calls.push_back({"scene step", scaledStep}); }

 private:
  std::vector<CCall>& m_calls;
};

TEST(LevelFrame, TheFightsSceneStepsByTheLogicsStepBetweenCameraAndWorld) {
  constexpr float kFrame = 1.0f / 60.0f;
  struct Case {
    const char* name;
    bool paused;
    float timeScale;
    bool refresh;
    std::vector<std::string> parts;
    float sceneStep;
  };
  const std::vector<std::string> all = {"camera", "scene before logic", "scene step", "world"};
  const Case cases[] = {
      {"running", false, 1.0f, false, all, kFrame},
      {"slowed by the action camera", false, 0.25f, false, all, kFrame * 0.25f},
      {"paused", true, 1.0f, false, all, 0.0f},
      {"settling a loaded level", false, 1.0f, true, {"camera", "world"}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CCall> calls;
    CRecordingSystem system(calls);
    CRecordingScene scene(calls);
    system.SetLevelScene(&scene);
    system.SetPaused(c.paused);
    system.SetTimeScale(c.timeScale);
    system.Update(kFrame, 100000.0f, 1, c.refresh);
    std::vector<std::string> parts;
    for (const CCall& call : calls) {
      parts.push_back(call.part);
      if (call.part == "scene step") EXPECT_FLOAT_EQ(call.step, c.sceneStep);
      if (call.part == "world") EXPECT_FLOAT_EQ(call.step, c.paused ? 0.0f : kFrame * c.timeScale);
    }
    EXPECT_EQ(parts, c.parts);
  }
}

}  // namespace
}  // namespace level_frame_test
