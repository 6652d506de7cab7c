#pragma once

// The fog of war of the strategic map: a render target whose alpha is the
// fog. Every frame the whole target moves 1/60 of the way back to full fog
// and a soft circle around each of the player's squads and locations
// reveals the map again. The map is 2880 units across; the strategic map
// screen shows the target. Frames that screen does not show can wait
// (Defer): they are drawn, in order, before the target is next drawn or
// shown, so it ends as if each had been drawn in its own frame.
//
// Main thread only; needs the display.

#include <cstdint>
#include <memory>
#include <vector>

class CDspRendertargetTexture;
class CDspScreenQuad;
class CDspStdTexture;
class CDspTexture;
class CDspView;
class CShdPS_Blended;
class CShdPS_FogOfWar;
class CShdVS_FogOfWar;

namespace Logic::KS {
class CWorld;
}  // namespace Logic::KS

namespace Game::KS {

class CFogOfWar {
 public:
  static constexpr float kMapSize = 2880.0f;
  static constexpr float kRevealMargin = 80.0f;
  static constexpr float kFadeStep = 1.0f / 60.0f;
  static constexpr float kRevealStrength = 0.25f;

  // A point of the map that reveals a circle of its radius.
  struct CRevealPoint {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
  };

  CFogOfWar(uint32_t width, uint32_t height);
  ~CFogOfWar();
  CFogOfWar(const CFogOfWar&) = delete;
  CFogOfWar& operator=(const CFogOfWar&) = delete;

  // The first call clears the target to full fog first. Each frame maps
  // every 8-bit alpha through the same rising function while the points
  // stay the same, so after kSettleFrames such frames the target holds its
  // fixed point and the frames that follow leave it as it is undrawn.
  // Draws the frames still waiting first.
  void Render(const std::vector<CRevealPoint>& points);
  static constexpr uint32_t kSettleFrames = 256;

  // A frame left to wait: nothing is drawn now. A frame that would leave
  // the target as it is (the points have not changed for kSettleFrames
  // frames, or none over a target all full fog) is not kept; at most kMaxWaitingRuns runs of frames with the
  // same points wait, and a new run beyond them draws the oldest first.
  void Defer(const std::vector<CRevealPoint>& points);
  // Draws every waiting frame, in order: the target is then what Render in
  // each of those frames would have left.
  void CatchUp();
  static constexpr size_t kMaxWaitingRuns = 4;
  // Frames waiting to be drawn (each run's settled tail left out).
  uint32_t GetWaitingFrames() const;

  CDspTexture* GetTarget() const;
  uint32_t GetWidth() const { return m_width; }
  uint32_t GetHeight() const { return m_height; }
  bool IsClearPending() const { return m_clearPending != 0; }

 private:
  uint32_t m_width;
  uint32_t m_height;
  uint8_t m_clearPending = 1;
  // The whole target is full fog (cleared, and no point drawn since).
  uint8_t m_fullFog = 0;
  std::unique_ptr<CDspScreenQuad> m_quad;
  std::unique_ptr<CDspStdTexture> m_circle;
  std::unique_ptr<CDspRendertargetTexture> m_target;
  CDspView* m_view = nullptr;
  std::unique_ptr<CShdVS_FogOfWar> m_vertexShader;
  std::unique_ptr<CShdPS_FogOfWar> m_circleShader;
  std::unique_ptr<CShdPS_Blended> m_fadeShader;
  int32_t m_viewIndex = 0;
  // The points of the last frame drawn, and how many frames in a row drew them.
  std::vector<CRevealPoint> m_lastPoints;
  uint32_t m_samePointFrames = 0;
  // Frames waiting, oldest first: a run of frames with the same points each.
  struct CWaitingRun {
    std::vector<CRevealPoint> points;
    uint32_t frames = 0;
  };
  std::vector<CWaitingRun> m_waiting;

  // One frame: the fade and the circles, or nothing once the fog has settled.
  void DrawFrame(const std::vector<CRevealPoint>& points);
};

// The points that reveal the map: every squad of the player, then every
// location the player owns, each with its perception radius plus 80.
// Nothing without a world.
void CollectFogOfWarPoints(Logic::KS::CWorld* world, std::vector<CFogOfWar::CRevealPoint>& out);

}  // namespace Game::KS
