#include "client/interface/live_portrait.h"

#include <cmath>

#include "code_shared/base/random.h"
#include "code_shared/display/main.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/view.h"
#include "code_shared/math/transform.h"
#include "presentation/audio_manager.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/world_character.h"

namespace live_portrait {

constexpr float kNear = 0.5f;
constexpr float kFar = 100.0f;
constexpr float kPlaybackEnd = 0.25f;
constexpr float kFemaleHeight = -0.89f;
constexpr int32_t kTimedFirst = 6, kTimedLast = 9;
constexpr int32_t kPresetCount = 4;

using Client::Interface::CLivePortrait;
using Light = CLivePortrait::CLight;

CMatVector3 Scaled(float k, CMatVector3 v) { return CMatVector3(k * v.x, k * v.y, k * v.z); }

CMatVector3 Direction(float elevation, float azimuth) {
  return CMatVector3(std::cos(elevation) * std::cos(azimuth), std::sin(elevation),
                     std::cos(elevation) * std::sin(azimuth));
}

CLivePortrait::CLighting MakeLighting(int32_t preset) {
  CLivePortrait::CLighting l;
  switch (preset) {
    case 0:
      l.ambient[0] = CMatVector3(0.5255f, 0.5412f, 0.6902f);
      l.ambient[1] = CMatVector3(0.3294f, 0.3059f, 0.2549f);
      l.directional = CMatVector3(0.5356f, 0.4159f, 0.2999f);
      l.direction = Direction(0.46f, -0.345f);
      l.pointCount = 2;
      l.points[0] = Light{CMatVector3(0.174f, 0.9114f, 0.9114f), CMatVector3(16.059687f, 21.399994f, -3.229738f), 134.4f};
      l.points[1] = Light{CMatVector3(0.2617f, 0.2617f, 0.2617f), CMatVector3(-0.561404f, 16.86049f, -2.582176f), 70.0f};
      break;
    case 1:
      l.ambient[0] = Scaled(1.5f, CMatVector3(0.1059f, 0.1098f, 0.1529f));
      l.ambient[1] = Scaled(1.5f, CMatVector3(0.2157f, 0.2392f, 0.2431f));
      l.directional = CMatVector3(0.2279f, 0.2887f, 0.3027f);
      l.direction = Direction(0.365f, -0.345f);
      l.pointCount = 2;
      l.points[0] = Light{CMatVector3(0.1078f, 0.1645f, 0.8343f), CMatVector3(26.095514f, 18.999989f, -12.124942f), 34.35f};
      l.points[1] = Light{CMatVector3(0.1692f, 0.2279f, 0.3343f), CMatVector3(3.999988f, 31.960495f, -34.75012f), 48.5f};
      break;
    case 2:
      l.ambient[0] = CMatVector3(0.02f, 0.02f, 0.02f);
      l.ambient[1] = CMatVector3(0.0588f, 0.202f, 0.0627f);
      l.directional = CMatVector3(0.2054f, 0.4284f, 0.3255f);
      l.direction = Direction(0.53f, 0.26f);
      l.pointCount = 2;
      l.points[0] = Light{CMatVector3(0.0712f, 0.3564f, 0.1012f), CMatVector3(2.588707f, 14.200002f, -14.165408f), 37.0f};
      l.points[1] = Light{CMatVector3(0.1505f, 0.3564f, 0.1166f), CMatVector3(6.899984f, 0.96053f, -8.32616f), 41.85f};
      break;
    default:
      l.ambient[0] = CMatVector3(0.5255f, 0.5412f, 0.6902f);
      l.ambient[1] = CMatVector3(0.3294f, 0.3059f, 0.2549f);
      l.directional = Scaled(0.82f, CMatVector3(0.86f, 0.8229f, 0.7657f));
      l.direction = Direction(0.34f, 0.3f);
      l.pointCount = 1;
      l.points[0] = Light{CMatVector3(0.3299f, 0.3584f, 0.514f), CMatVector3(14.640986f, 19.099997f, -6.336451f), 22.7f};
      break;
  }
  return l;
}

// Searched in order up to the closing kind.
constexpr Client::Interface::CPortraitSpeaker::CReaction kReactions[] = {
    {6, 9, 9},    {0, 8, 6},    {8, 8, 2},    {7, 9, 3},    {10, 9, 5},   {9, 9, 4},    {1, 8, 13},
    {2, 8, 15},   {5, 8, 16},   {43, 7, 14},  {3, 8, 1},    {15, 9, 10},  {16, 6, 11},  {17, 7, 12},
    {41, 8, 17},  {40, 8, 18},  {18, 8, 19},  {52, 6, 38},  {53, 8, 39},  {54, 8, 40},  {55, 6, 41},
    {56, 6, 42},  {57, 8, 43},  {58, 10, 44}, {59, 8, 45},  {60, 8, 46},  {62, 7, 47},  {63, 9, 48},
    {64, 8, 49},  {65, 8, 50},  {66, 7, 51},  {67, 8, 52},  {68, 8, 53},  {69, 7, 54},  {70, 7, 55},
    {Client::Interface::CPortraitSpeaker::kEndKind, 0, 0},
};

constexpr uint32_t kStateDying = 2;
constexpr uint32_t kStateDead = 4;
constexpr int32_t kReactionLine = 1;

}  // namespace live_portrait

namespace lp = live_portrait;

namespace Client::Interface {

CLivePortrait::CLivePortrait(int32_t width, int32_t height) : m_width(width), m_height(height) {
  if (CDspMain::Instance != nullptr && width > 0 && height > 0) {
    m_texture = std::make_unique<CDspRendertargetTexture>(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                          0, false, false);
    if (!m_texture->HasLoadFailed()) {
      m_view = CDspMain::Instance->CreateTextureView(m_texture.get(), 0, nullptr, 1);
      if (m_view != nullptr) {
        m_view->SetClipRange(lp::kNear, lp::kFar);
      }
    }
  }
  SetLightingPreset(0);
}

CLivePortrait::~CLivePortrait() {
  if (m_view != nullptr) m_view->Release();
}

CDspTexture* CLivePortrait::GetTexture() const { return m_texture.get(); }

void CLivePortrait::SetLightingPreset(int32_t preset) {
  if (preset < 0 || preset >= lp::kPresetCount) return;
  m_preset = preset;
  m_lighting = lp::MakeLighting(preset);
}

CLivePortrait::CCamera CLivePortrait::GetCamera(int32_t preset, int32_t gender) {
  const float offset = gender == 1 ? lp::kFemaleHeight : 0.0f;
  if (preset <= 1)
    return {CMatVector3(-1.637791f, 15.979314f + offset, -4.151023f),
            CMatVector3(-0.001957f, 16.790525f + offset, 0.066534f), 0.881217f};
  return {CMatVector3(0.0f, 16.445835f + offset, -9.478619f), CMatVector3(0.0f, 16.86049f + offset, 0.060235f),
          0.523075f};
}

void CLivePortrait::SetCharacter(CLivePortraitBodies* bodies, const Logic::KS::CWorldCharacter& character) {
  m_paused = character.HasFlags(Logic::KS::CWorldCharacter::kFlagDead);
  m_character = &character;
  const Logic::KS::CCharacterDefinition& definition = character.GetDefinition();
  if (definition.name != m_name) {
    m_name = definition.name;
    m_gender = definition.gender;
    m_facialType = definition.facialAnimType;
    // The same description always gets the same skin.
    CBaseSimpleRandom random((definition.textIndex * 256 + definition.portrait) * 256 + definition.voiceType,
                             kSeedSecond);
    const float k = 0.92f + 0.17f * random.NextFloat();
    m_skin.tint[0] = (0.92f + 0.15f * random.NextFloat()) * k;
    m_skin.tint[1] = (0.95f + 0.12f * random.NextFloat()) * k;
    m_skin.tint[2] = (0.85f + 0.25f * random.NextFloat()) * k;
    m_skin.gloss = 0.1f + 0.6f * random.NextFloat();
    m_skin.sheen = 0.5f * random.NextFloat();
  }
  LoadCharacterModel(bodies, character);
}

void CLivePortrait::LoadCharacterModel(CLivePortraitBodies*, const Logic::KS::CWorldCharacter& character) {
  // Headgear and accessory follow what the character wears; the bodies
  // choose their parts when they draw the head.
  m_character = &character;
}

void CLivePortrait::SetExpression(int32_t expression, float seconds) {
  m_queued = expression;
  m_expressionTime = seconds;
}

bool CLivePortrait::IsPlaybackReady() const {
  return !m_playing || m_clip.length - m_clipTime < lp::kPlaybackEnd;
}

void CLivePortrait::Play(const CPortraitClip& clip) {
  // The cross-fade blends the pose only; the new clip's time starts at 0.
  m_clip = clip;
  m_clipTime = 0.0f;
  m_playing = clip.length >= 0.0f;
  ++m_clipsStarted;
}

void CLivePortrait::Animate(const CLivePortraitBodies& bodies, float timeStep) {
  if (!m_paused) {
    bool ready = IsPlaybackReady();
    if (ready && m_current == kNoExpression && m_queued != kNoExpression && m_expressionTime > 0.0f) {
      m_current = m_queued;
    }
    if (m_current != kNoExpression) {
      if (ready) {
        const bool timed = m_current >= lp::kTimedFirst && m_current <= lp::kTimedLast;
        const float wanted = timed ? m_expressionTime : -1.0f;
        const CPortraitClip clip = bodies.PickPortraitClip(m_gender, m_current, m_facialType, wanted);
        Play(clip);
        if (wanted - clip.length > kRepeatMargin) {
          m_expressionTime = wanted - clip.length;
          m_queued = m_current;
        } else {
          m_queued = kNoExpression;
          m_expressionTime = -1.0f;
        }
        m_current = kNoExpression;
        ready = false;
      }
    } else if (ready) {
      Play(bodies.PickPortraitClip(m_gender, m_idle, m_facialType, -1.0f));
    }
  }
  m_clipTime += m_paused ? 0.0f : timeStep;
  if (m_playing && m_clipTime > m_clip.length) m_playing = false;
}

void CLivePortrait::Render(CLivePortraitBodies* bodies, float timeStep) {
  if (bodies != nullptr) Animate(*bodies, timeStep);
  if (m_view == nullptr) return;
  const CCamera camera = GetCamera(m_preset, m_gender);
  CMatTransform transform;
  transform.SetLookAt(camera.eye, camera.target, CMatVector3(0.0f, 1.0f, 0.0f));
  m_view->SetPerspective(transform, camera.fieldOfView);
  if (!m_view->Begin(1, false, true)) return;
  m_view->Clear(3, kClearColor);
  if (bodies != nullptr && m_character != nullptr) bodies->DrawHead(*m_character, m_clip, m_clipTime, m_skin, *m_view);
  m_view->End(nullptr, true);
  ++m_renders;
}

const CPortraitSpeaker::CReaction* CPortraitSpeaker::FindReaction(int32_t eventKind) {
  for (const CReaction& row : lp::kReactions) {
    if (row.eventKind == kEndKind) return nullptr;
    if (row.eventKind == eventKind) return &row;
  }
  return nullptr;
}

bool CPortraitSpeaker::CanSpeak(const Logic::KS::CWorldCharacter& character) const {
  const uint32_t flags = character.GetFlags();
  return (flags & lp::kStateDying) == 0 && (flags & lp::kStateDead) == 0;
}

void CPortraitSpeaker::React(const Logic::KS::CWorldCharacter& character, int32_t eventKind) {
  const CReaction* reaction = FindReaction(eventKind);
  const int32_t voice = character.GetDefinition().voiceType;
  if (reaction == nullptr || voice == -1) return;
  const float length = m_audio != nullptr ? m_audio->PlayVoice(voice, reaction->voiceKey, true, lp::kReactionLine) : -1.0f;
  if (m_portrait != nullptr) m_portrait->SetExpression(reaction->expression, length >= 0.0f ? length : -1.0f);
}

}  // namespace Client::Interface
