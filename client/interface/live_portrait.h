#pragma once
// A character's portrait as a small live render: the head, lit by one of
// four set-ups and animated with facial expressions, drawn into a texture
// that screens show in an image element. Screens ask for a render when
// something changed, or every frame.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/math/vector3.h"

class CDspRendertargetTexture;
class CDspTexture;
class CDspView;

namespace Game::KS {
class CAudioManager;
class CPlayerBodies;
}  // namespace Game::KS

namespace Logic::KS {
class CWorldCharacter;
}  // namespace Logic::KS

namespace Client::Interface {

// A facial clip the bodies chose: an opaque animation and its length in
// seconds (negative: none).
struct CPortraitClip {
  const void* animation = nullptr;
  float length = -1.0f;
};

// The skin of a face: colour factors and the two varied material values.
struct CPortraitSkin {
  std::array<float, 3> tint{1.0f, 1.0f, 1.0f};
  float gloss = 1.0f;
  float sheen = 0.0f;
};

class CLivePortrait;

// What a portrait needs of the character bodies. The game's bodies registry
// answers through CPlayerPortraitBodies; a portrait without bodies draws an
// empty picture.
class CLivePortraitBodies {
 public:
  virtual ~CLivePortraitBodies() = default;
  // A random clip of the set for a negative length, else the longest one
  // still shorter than the length (the first when none is).
  virtual CPortraitClip PickPortraitClip(int32_t gender, int32_t expression, int32_t facialType,
                                         float length) const = 0;
  // Whether the character has a head model and its skin set.
  virtual bool HasHead(const Logic::KS::CWorldCharacter& character) const = 0;
  // Draws the character's head, its headgear and face accessory with the
  // portrait's clip, skin and lighting into the view the portrait began;
  // false when the character has no head to draw.
  virtual bool DrawHead(const CLivePortrait& portrait, const Logic::KS::CWorldCharacter& character, CDspView& view) = 0;
};

class CLivePortrait {
 public:
  static constexpr int32_t kNoExpression = 11;
  static constexpr float kCrossFade = 0.25f;
  static constexpr float kRepeatMargin = 0.3f;
  static constexpr uint32_t kClearColor = 0x00505050u;  // red, green, blue 80, alpha 0
  static constexpr uint32_t kSeedSecond = 0xEA8965F5u;

  struct CLight {
    CMatVector3 colour;
    CMatVector3 position;
    float range = 0.0f;
  };
  struct CLighting {
    CMatVector3 ambient[2];
    CMatVector3 directional;
    CMatVector3 direction;
    int32_t pointCount = 0;
    CLight points[2];
  };
  struct CCamera {
    CMatVector3 eye;
    CMatVector3 target;
    float fieldOfView = 0.0f;
  };

  CLivePortrait(int32_t width, int32_t height);
  ~CLivePortrait();
  CLivePortrait(const CLivePortrait&) = delete;
  CLivePortrait& operator=(const CLivePortrait&) = delete;

  void SetCharacter(CLivePortraitBodies* bodies, const Logic::KS::CWorldCharacter& character);
  void LoadCharacterModel(CLivePortraitBodies* bodies, const Logic::KS::CWorldCharacter& character);
  // Forgets the character (its world ends); the picture stays empty until
  // SetCharacter.
  void ReleaseCharacter() { m_character = nullptr; }
  bool HasCharacter() const { return m_character != nullptr; }
  void Render(CLivePortraitBodies* bodies, float timeStep);
  // Whether the character has a head to draw.
  bool HasHead(const CLivePortraitBodies* bodies) const;
  void SetExpression(int32_t expression, float seconds);
  void SetIdleExpression(int32_t expression) { m_idle = expression; }
  void SetLightingPreset(int32_t preset);

  // Runs the expression logic and the clip time for one render (a part of
  // Render that needs no device).
  void Animate(const CLivePortraitBodies& bodies, float timeStep);

  CDspTexture* GetTexture() const;
  int32_t GetWidth() const { return m_width; }
  int32_t GetHeight() const { return m_height; }
  const std::string& GetName() const { return m_name; }
  bool IsPaused() const { return m_paused; }
  int32_t GetGender() const { return m_gender; }
  int32_t GetFacialType() const { return m_facialType; }
  int32_t GetIdleExpression() const { return m_idle; }
  int32_t GetCurrentExpression() const { return m_current; }
  int32_t GetQueuedExpression() const { return m_queued; }
  // The expression whose clip plays now (none before the first).
  int32_t GetShownExpression() const { return m_shown; }
  float GetExpressionTime() const { return m_expressionTime; }
  int32_t GetLightingPreset() const { return m_preset; }
  const CLighting& GetLighting() const { return m_lighting; }
  // The camera of the preset for a gender.
  static CCamera GetCamera(int32_t preset, int32_t gender);
  // Red, green and blue factors of the skin for the description's values.
  const std::array<float, 3>& GetSkinTint() const { return m_skin.tint; }
  const CPortraitSkin& GetSkin() const { return m_skin; }
  const CPortraitClip& GetClip() const { return m_clip; }
  float GetClipTime() const { return m_clipTime; }
  // The number of clips started, for tests of the expression logic.
  int32_t GetClipsStarted() const { return m_clipsStarted; }
  int32_t GetRenderCount() const { return m_renders; }
  // Renders that drew a head.
  int32_t GetHeadCount() const { return m_heads; }

 private:
  bool IsPlaybackReady() const;
  void Play(const CPortraitClip& clip);

  int32_t m_width;
  int32_t m_height;
  std::unique_ptr<CDspRendertargetTexture> m_texture;
  CDspView* m_view = nullptr;
  std::string m_name;
  int32_t m_gender = 0;
  int32_t m_facialType = 0;
  int32_t m_idle = 0;
  int32_t m_current = kNoExpression;
  int32_t m_queued = kNoExpression;
  int32_t m_shown = kNoExpression;
  float m_expressionTime = 1.0f;
  bool m_paused = false;
  int32_t m_preset = 0;
  CLighting m_lighting;
  CPortraitSkin m_skin;
  CPortraitClip m_clip;
  float m_clipTime = 0.0f;
  bool m_playing = false;
  int32_t m_clipsStarted = 0;
  int32_t m_renders = 0;
  int32_t m_heads = 0;
  const Logic::KS::CWorldCharacter* m_character = nullptr;
};

// The game's bodies registry as portraits see it: the head part of the
// description's "Portrait" (its "Head" when it has none), the headgear and
// face accessory it wears, skin and eye materials, the facial clips, drawn
// through a small scene list lit by the portrait's preset. Each portrait's
// view keeps its own skeleton pose and clip playback here (a handful of
// screens' portraits; a view's record is reused for the next character).
//
// Main thread only; must outlive the portraits it draws.
class CPlayerPortraitBodies final : public CLivePortraitBodies {
 public:
  explicit CPlayerPortraitBodies(const Game::KS::CPlayerBodies& bodies);
  ~CPlayerPortraitBodies() override;
  CPlayerPortraitBodies(const CPlayerPortraitBodies&) = delete;
  CPlayerPortraitBodies& operator=(const CPlayerPortraitBodies&) = delete;

  CPortraitClip PickPortraitClip(int32_t gender, int32_t expression, int32_t facialType, float length) const override;
  bool HasHead(const Logic::KS::CWorldCharacter& character) const override;
  bool DrawHead(const CLivePortrait& portrait, const Logic::KS::CWorldCharacter& character, CDspView& view) override;

 private:
  struct CHead;
  const Game::KS::CPlayerBodies& m_bodies;
  std::vector<std::pair<const CDspView*, std::unique_ptr<CHead>>> m_heads;
};

// Plays a character's voice reactions to the events of the frame and shows
// the matching expression for as long as the line lasts.
class CPortraitSpeaker {
 public:
  struct CReaction {
    int32_t eventKind;
    int32_t expression;
    int32_t voiceKey;
  };
  static constexpr int32_t kEndKind = 76;

  CPortraitSpeaker(CLivePortrait* portrait, Game::KS::CAudioManager* audio) : m_portrait(portrait), m_audio(audio) {}

  // The reaction to an event kind, or null.
  static const CReaction* FindReaction(int32_t eventKind);
  // `events` are the kinds of the character's queued game events.
  template <typename Kinds>
  void OnEvents(const Logic::KS::CWorldCharacter& character, const Kinds& events) {
    if (!CanSpeak(character)) return;
    for (int32_t kind : events) React(character, kind);
  }

 private:
  bool CanSpeak(const Logic::KS::CWorldCharacter& character) const;
  void React(const Logic::KS::CWorldCharacter& character, int32_t eventKind);

  CLivePortrait* m_portrait;
  Game::KS::CAudioManager* m_audio;
};

}  // namespace Client::Interface
