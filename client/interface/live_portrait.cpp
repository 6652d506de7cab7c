/*
 * Draws a character's moving head into a texture for the interface, and lets game events give it a
 * voice line and an expression. CPortraitSpeaker::React plays the line and queues the expression
 * through SetExpression; the next Render lets Animate choose a clip, then has the bodies draw the
 * head at the clip's current time. CLivePortrait keeps the clock, camera, lighting and skin
 * variation, while CPlayerPortraitBodies keeps a built head for each view and does the posing and
 * drawing. SetCharacter must come before Render, or only the cleared background appears. The
 * character is held by pointer and has to outlive its use here.
 */
#include "client/interface/live_portrait.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "code_shared/base/random.h"
#include "code_shared/display/animation.h"
#include "code_shared/display/light.h"
#include "code_shared/display/main.h"
#include "code_shared/display/mesh.h"
#include "code_shared/display/redraw.h"
#include "code_shared/display/pose_stack.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/skeleton.h"
#include "code_shared/display/skeleton_pose.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/view.h"
#include "code_shared/materials/skin_layered.h"
#include "code_shared/materials/tangent_normal_layered.h"
#include "code_shared/math/transform.h"
#include "code_shared/scene/joint_map.h"
#include "code_shared/scene/list.h"
#include "code_shared/scene/mesh_file.h"
#include "code_shared/scene/node.h"
#include "code_shared/scene/playback.h"
#include "code_shared/scene/resource.h"
#include "presentation/audio_manager.h"
#include "presentation/player_bodies.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/world_character.h"

namespace live_portrait {

constexpr float kNear = 0.5f;
constexpr float kFar = 100.0f;
// A clip with less than this many seconds left already counts as finished, so the next can begin
// before the face stops. It equals kBlendSeconds, the length of the cross-fade.
constexpr float kPlaybackEnd = 0.25f;
// Added to the height of both eye and target, so the camera moves down without tilting.
constexpr float kFemaleHeight = -0.89f;
// Expressions 6 to 9 last as long as the time asked for, repeating clips if needed; the others
// play one clip.
constexpr int32_t kTimedFirst = 6, kTimedLast = 9;
constexpr int32_t kPresetCount = 4;
constexpr int32_t kAllChannels = 15;
constexpr float kAlphaReference = 0.5f;
constexpr int32_t kDepthTestAndWrite = 3;

using Client::Interface::CLivePortrait;
using Light = CLivePortrait::CLight;

CMatVector3 Scaled(float k, CMatVector3 v) { return CMatVector3(k * v.x, k * v.y, k * v.z); }

// Turns two angles in radians into a unit vector, with y up and the azimuth measured from x
// towards z. Elevation 0.46 and azimuth -0.345 give about (0.84, 0.44, -0.30).
CMatVector3 Direction(float elevation, float azimuth) {
  return CMatVector3(std::cos(elevation) * std::cos(azimuth), std::sin(elevation),
                     std::cos(elevation) * std::sin(azimuth));
}

// Builds a complete lighting set by value. Only the first pointCount entries of points are filled,
// and DrawHead reads no further. The default branch serves preset 3, the last that
// SetLightingPreset lets through.
CLivePortrait::CLighting MakeLighting(int32_t preset) {
  CLivePortrait::CLighting l;
  switch (preset) {
    case 0:
      l.ambient[0] = CMatVector3(0.5255f, 0.5412f, 0.6902f);
      l.ambient[1] = CMatVector3(0.3294f, 0.3059f, 0.2549f);
      l.directional = CMatVector3(0.5356f, 0.4159f, 0.2999f);
      l.direction = Direction(0.46f, -0.345f);
      l.pointCount = 2;
      l.points[0] =
          Light{CMatVector3(0.174f, 0.9114f, 0.9114f), CMatVector3(16.059687f, 21.399994f, -3.229738f), 134.4f};
      l.points[1] =
          Light{CMatVector3(0.2617f, 0.2617f, 0.2617f), CMatVector3(-0.561404f, 16.86049f, -2.582176f), 70.0f};
      break;
    case 1:
      l.ambient[0] = Scaled(1.5f, CMatVector3(0.1059f, 0.1098f, 0.1529f));
      l.ambient[1] = Scaled(1.5f, CMatVector3(0.2157f, 0.2392f, 0.2431f));
      l.directional = CMatVector3(0.2279f, 0.2887f, 0.3027f);
      l.direction = Direction(0.365f, -0.345f);
      l.pointCount = 2;
      l.points[0] =
          Light{CMatVector3(0.1078f, 0.1645f, 0.8343f), CMatVector3(26.095514f, 18.999989f, -12.124942f), 34.35f};
      l.points[1] =
          Light{CMatVector3(0.1692f, 0.2279f, 0.3343f), CMatVector3(3.999988f, 31.960495f, -34.75012f), 48.5f};
      break;
    case 2:
      l.ambient[0] = CMatVector3(0.02f, 0.02f, 0.02f);
      l.ambient[1] = CMatVector3(0.0588f, 0.202f, 0.0627f);
      l.directional = CMatVector3(0.2054f, 0.4284f, 0.3255f);
      l.direction = Direction(0.53f, 0.26f);
      l.pointCount = 2;
      l.points[0] =
          Light{CMatVector3(0.0712f, 0.3564f, 0.1012f), CMatVector3(2.588707f, 14.200002f, -14.165408f), 37.0f};
      l.points[1] = Light{CMatVector3(0.1505f, 0.3564f, 0.1166f), CMatVector3(6.899984f, 0.96053f, -8.32616f), 41.85f};
      break;
    default:
      l.ambient[0] = CMatVector3(0.5255f, 0.5412f, 0.6902f);
      l.ambient[1] = CMatVector3(0.3294f, 0.3059f, 0.2549f);
      l.directional = Scaled(0.82f, CMatVector3(0.86f, 0.8229f, 0.7657f));
      l.direction = Direction(0.34f, 0.3f);
      l.pointCount = 1;
      l.points[0] =
          Light{CMatVector3(0.3299f, 0.3584f, 0.514f), CMatVector3(14.640986f, 19.099997f, -6.336451f), 22.7f};
      break;
  }
  return l;
}

// Searched in order up to the closing kind.
constexpr Client::Interface::CPortraitSpeaker::CReaction kReactions[] = {
    {6, 9, 9},   {0, 8, 6},   {8, 8, 2},   {7, 9, 3},
    {10, 9, 5},  {9, 9, 4},   {1, 8, 13},  {2, 8, 15},
    {5, 8, 16},  {43, 7, 14}, {3, 8, 1},   {15, 9, 10},
    {16, 6, 11}, {17, 7, 12}, {41, 8, 17}, {40, 8, 18},
    {18, 8, 19}, {52, 6, 38}, {53, 8, 39}, {54, 8, 40},
    {55, 6, 41}, {56, 6, 42}, {57, 8, 43}, {58, 10, 44},
    {59, 8, 45}, {60, 8, 46}, {62, 7, 47}, {63, 9, 48},
    {64, 8, 49}, {65, 8, 50}, {66, 7, 51}, {67, 8, 52},
    {68, 8, 53}, {69, 7, 54}, {70, 7, 55}, {Client::Interface::CPortraitSpeaker::kEndKind, 0, 0},
};

// Bits in the character's flags, not successive values: CanSpeak tests each with a mask.
constexpr uint32_t kStateDying = 2;
constexpr uint32_t kStateDead = 4;
constexpr int32_t kReactionLine = 1;

}  // namespace live_portrait

namespace lp = live_portrait;

namespace Client::Interface {

// Without a display or with a size of zero or less neither texture nor view is made. The portrait
// still works then: Render advances the animation and returns before drawing.
CLivePortrait::CLivePortrait(int32_t width, int32_t height) : m_width(width), m_height(height) {
  if (CDspMain::Instance != nullptr && width > 0 && height > 0) {
    m_texture = std::make_unique<CDspRendertargetTexture>(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                          0, false, false);
    if (!m_texture->HasLoadFailed()) {
      m_view = CDspMain::Instance->CreateTextureView(m_texture.get(), DspViewOwnDepth, nullptr, 1);
      if (m_view != nullptr) {
        m_view->SetClipRange(lp::kNear, lp::kFar);
      }
    }
  }
  // Outside the condition, so that the lighting is filled in even when nothing can be drawn.
  SetLightingPreset(0);
}

CLivePortrait::~CLivePortrait() {
  // The view was made for the texture. This body runs before the members are destroyed, so the
  // view is released while the texture still exists.
  if (m_view != nullptr) m_view->Release();
}

CDspTexture* CLivePortrait::GetTexture() const { return m_texture.get(); }

// A number outside 0 to 3 leaves the present preset in force. The preset also decides the camera,
// because Render passes it on to GetCamera.
void CLivePortrait::SetLightingPreset(int32_t preset) {
  if (preset < 0 || preset >= lp::kPresetCount) return;
  m_preset = preset;
  m_lighting = lp::MakeLighting(preset);
}

// Presets 0 and 1 look from the side at close range, the others from the front, farther away with
// a narrower field of view. For gender 1 at preset 0 the eye's height becomes 15.979314 - 0.89 =
// 15.089314, and the target drops by the same amount.
CLivePortrait::CCamera CLivePortrait::GetCamera(int32_t preset, int32_t gender) {
  const float offset = gender == 1 ? lp::kFemaleHeight : 0.0f;
  if (preset <= 1)
    return {CMatVector3(-1.637791f, 15.979314f + offset, -4.151023f),
            CMatVector3(-0.001957f, 16.790525f + offset, 0.066534f), 0.881217f};
  return {CMatVector3(0.0f, 16.445835f + offset, -9.478619f), CMatVector3(0.0f, 16.86049f + offset, 0.060235f),
          0.523075f};
}

void CLivePortrait::SetCharacter(CLivePortraitBodies* bodies, const Logic::KS::CWorldCharacter& character) {
  // Read on each call, even for the same character, so that a death since the last one stops the
  // face.
  m_paused = character.HasFlags(Logic::KS::CWorldCharacter::kFlagDead);
  m_character = &character;
  const Logic::KS::CCharacterDefinition& definition = character.GetDefinition();
  // The name decides whether this is someone new. For the same name the skin is kept and only the
  // pointer and the pause are renewed.
  if (definition.name != m_name) {
    m_name = definition.name;
    m_gender = definition.gender;
    m_facialType = definition.facialAnimType;
    // The same description always gets the same skin.
    CBaseSimpleRandom random((definition.textIndex * 256 + definition.portrait) * 256 + definition.voiceType,
                             kSeedSecond);
    // A common brightness for all three channels, while the tints below shift the colour. The
    // order of the draws is part of the result: adding or moving one changes the skin of every
    // character. With 0.5 from both draws, k is 1.005 and red 0.995 * 1.005, about 1.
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

// Only queues the expression, replacing one still waiting; Animate starts it once the running clip
// is nearly over. With a time of zero or less it is not started.
void CLivePortrait::SetExpression(int32_t expression, float seconds) {
  m_queued = expression;
  m_expressionTime = seconds;
}

// True when nothing plays or the clip is nearly done: at 1.8 of 2.0 seconds the remaining 0.2 is
// below 0.25.
bool CLivePortrait::IsPlaybackReady() const { return !m_playing || m_clip.length - m_clipTime < lp::kPlaybackEnd; }

void CLivePortrait::Play(const CPortraitClip& clip) {
  // The cross-fade blends the pose only; the new clip's time starts at 0.
  m_clip = clip;
  m_clipTime = 0.0f;
  // A clip of negative length does not count as playing, so the next Animate is free to choose
  // again.
  m_playing = clip.length >= 0.0f;
  ++m_clipsStarted;
}

// When the running clip is nearly over, a waiting expression goes first and the idle one fills in
// otherwise. The clock advances after the choice, so a new clip begins with this step's time.
// While paused no clip is chosen and the clock stands still, which freezes the face.
void CLivePortrait::Animate(const CLivePortraitBodies& bodies, float timeStep) {
  if (!m_paused) {
    bool ready = IsPlaybackReady();
    if (ready && m_current == kNoExpression && m_queued != kNoExpression && m_expressionTime > 0.0f) {
      m_current = m_queued;
    }
    if (m_current != kNoExpression) {
      if (ready) {
        const bool timed = m_current >= lp::kTimedFirst && m_current <= lp::kTimedLast;
        // A negative length leaves the choice of clip free of a wanted duration.
        const float wanted = timed ? m_expressionTime : -1.0f;
        const CPortraitClip clip = bodies.PickPortraitClip(m_gender, m_current, m_facialType, wanted);
        Play(clip);
        m_shown = m_current;
        // A timed expression is queued again for the rest. With 5 seconds wanted and a clip of 2,
        // another 3 are asked for, provided that is more than kRepeatMargin. Untimed expressions
        // have -1 here and end after one clip.
        if (wanted - clip.length > kRepeatMargin) {
          m_expressionTime = wanted - clip.length;
          m_queued = m_current;
        } else {
          m_queued = kNoExpression;
          // Goes back to a time that starts nothing, together with the emptied queue.
          m_expressionTime = -1.0f;
        }
        m_current = kNoExpression;
        ready = false;
      }
    } else if (ready) {
      Play(bodies.PickPortraitClip(m_gender, m_idle, m_facialType, -1.0f));
      m_shown = m_idle;
    }
  }
  m_clipTime += m_paused ? 0.0f : timeStep;
  // Past its end the clip no longer plays, but m_clip keeps it, so DrawHead still has something to
  // pose with.
  if (m_playing && m_clipTime > m_clip.length) m_playing = false;
}

bool CLivePortrait::HasHead(const CLivePortraitBodies* bodies) const {
  return bodies != nullptr && m_character != nullptr && bodies->HasHead(*m_character);
}

// Animates first and draws second, so the picture shows the state after this step. The animation
// comes before the test for a view and therefore goes on without one.
void CLivePortrait::Render(CLivePortraitBodies* bodies, float timeStep) {
  // Without a head there is nothing to animate: the picture stays empty.
  // The frame drawn once more shows the face as the frame left it.
  const bool head = HasHead(bodies);
  if (head && !CDspRedraw::IsActive()) Animate(*bodies, timeStep);
  if (m_view == nullptr) return;
  const CCamera camera = GetCamera(m_preset, m_gender);
  CMatTransform transform;
  transform.SetLookAt(camera.eye, camera.target, CMatVector3(0.0f, 1.0f, 0.0f));
  m_view->DisableFog();
  m_view->SetPerspective(transform, camera.fieldOfView);
  m_view->UpdateFrustum();
  // When the view cannot begin, nothing is drawn and End must not be called, so the method leaves
  // at once.
  if (!m_view->Begin(1, true, true)) return;
  m_view->Clear(DspClearAll, kClearColor);
  // The interface drew before with its own states: every colour channel
  // written, no blending, the depth tested and written.
  if (CDspRenderStateCache* states = CDspRenderStateCache::Instance) {
    states->SetColorWriteMask(lp::kAllChannels);
    states->SetBlendAndAlphaTest(0, 0, lp::kAlphaReference);
    states->SetDepthMode(lp::kDepthTestAndWrite);
  }
  // Counts only heads really drawn, while m_renders below counts every finished picture, including
  // empty ones.
  if (head && bodies->DrawHead(*this, *m_character, *m_view)) ++m_heads;
  m_view->End(nullptr, true);
  ++m_renders;
}

// ---- the game's bodies ----

namespace {

constexpr int32_t kNoPart = -1;
constexpr int32_t kEyeColours = 4;
constexpr const char* kEyesGroup = "m_eyes_sh";
constexpr const char* kNeutralNormal = "neutral_normal_n";
constexpr float kBlendSeconds = 0.25f;
constexpr int32_t kListCapacity = 4;
constexpr int32_t kLastPass = 7;

// Gives 0 for a bone whose name index lies outside the name table.
uint32_t BoneHash(const CAniSkeleton& skeleton, uint32_t bone) {
  const uint32_t name = skeleton.GetBone(bone).GetNameIndex();
  return name < skeleton.GetNameCount() ? skeleton.GetName(name).hash : 0;
}

// Compares without regard to case; a part that has no name is not taken for the eyes.
bool IsEyes(const CDspMeshFile& file, size_t part) {
  const auto& names = file.GetPartNames();
  return part < names.size() && strcasecmp(names[part].name, kEyesGroup) == 0;
}

// The visual id of what a body slot holds, or -1.
int32_t WornModel(const Logic::KS::CWorldCharacter& character, int32_t slot) {
  const Logic::KS::CItemRecord* item = character.GetInventory().GetItemRecord(slot, 0);
  return item != nullptr ? item->GetResourceId() : kNoPart;
}

int32_t HeadModel(const Logic::KS::CCharacterDefinition& definition) {
  // The demo's people name their head in "Head"; "Portrait" picks another.
  return definition.portrait != kNoPart ? definition.portrait
                                        : definition.appearance[Game::KS::CPlayerBodies::kPartHead];
}

}  // namespace

// One portrait's head: the pose on the head's skeleton, the clip playback,
// the materials made for the character and the node that hands the parts to
// the scene list.
struct CPlayerPortraitBodies::CHead final : CScnNode {
  // One mesh with its materials, bone lists and skin records, all indexed by sub-object. The
  // materials are borrowed, either from the head, from the mesh file or from own. As own lives on
  // the heap, pointers to it survive when the piece moves.
  struct CPiece {
    CScnResource* mesh = nullptr;
    std::vector<CDspMaterial*> materials;
    std::vector<std::vector<uint16_t>> bones;
    std::vector<CScnNodeSkinRecord> skins;
    std::unique_ptr<CMtlTangentNormalLayered> own;
  };

  explicit CHead(const CAniSkeleton& skeleton) : pose(skeleton) {
    // Evaluated once at the start, so the bone matrices are worked out before the first clip is
    // bound.
    GetPoseRoutines().evaluateBlendTreeTask(pose);
    GetPoseRoutines().packBoneMatricesTask(pose);
    flags |= 0x21u;
    // A fixed box of 8 units a side around the head, from 12 to 20 in height. UpdateLocalBounds is
    // empty, so the box does not follow the pose.
    localBox = CMatBoundingBox(CMatVector3(-4.0f, 12.0f, -4.0f), CMatVector3(4.0f, 20.0f, 4.0f));
    UpdateBounds();
  }

  // A part drawn with the pose: its sub-objects' bones by name in the head's
  // skeleton (a bone it lacks follows the root).
  void AddPiece(const Game::KS::CPlayerBodyPart& part, bool head, CMtlSkinLayered* skin, CDspMaterial* eyes) {
    // A part without a loaded mesh adds nothing, so a missing hat does not keep the head from
    // being drawn.
    CDspMeshFile* file = part.mesh != nullptr ? part.mesh->GetMeshFile() : nullptr;
    if (file == nullptr) return;
    CPiece piece;
    piece.mesh = part.mesh;
    const size_t count = file->GetParts().size();
    piece.materials.assign(count, nullptr);
    piece.bones.resize(count);
    piece.skins.resize(count);
    const CAniSkeleton* own = part.mesh->GetSkeleton();
    const CScnJointMap* joints = part.mesh->GetJointMap();
    const CAniSkeleton& body = pose.GetSkeleton();
    for (size_t i = 0; i < count; ++i) {
      if (own != nullptr && joints != nullptr && i < joints->GetListCount()) {
        for (uint16_t bone : joints->GetList(static_cast<uint32_t>(i))) {
          // Bone numbers differ between the skeletons, so each is translated by name: if the
          // part's bone 5 has the name of the head's bone 12, then 12 is stored.
          const int32_t mapped = bone < own->GetBoneCount() ? body.FindBoneByHash(BoneHash(*own, bone)) : -1;
          piece.bones[i].push_back(static_cast<uint16_t>(mapped >= 0 ? mapped : 0));
        }
      }
      if (head && IsEyes(*file, i)) {
        // Without an iris material the eyes keep the one from the mesh file.
        piece.materials[i] = eyes != nullptr ? eyes : file->GetParts()[i].currentMaterial;
      } else if (head) {
        piece.materials[i] = skin;
      } else {
        // Made for the first sub-object and shared by the rest of the piece.
        if (piece.own == nullptr)
          piece.own = std::make_unique<CMtlTangentNormalLayered>(part.textures[0].get(), part.textures[1].get(),
                                                                 part.textures[2].get());
        piece.materials[i] = piece.own.get();
      }
    }
    pieces.push_back(std::move(piece));
    // Has to follow the push, because the records can be filled in only when the piece has its
    // place among the others.
    Relink();
  }

  // The skin records point into the pieces' bone lists and the pose.
  void Relink() {
    for (CPiece& piece : pieces) {
      for (size_t i = 0; i < piece.skins.size(); ++i) {
        CScnNodeSkinRecord& record = piece.skins[i];
        record.boneIndices = piece.bones[i].data();
        record.boneCount = static_cast<uint32_t>(piece.bones[i].size());
        // Points into the pose's own storage, so later poses show up without linking again; null
        // if there are no bones.
        record.boneMatrices = pose.GetBoneCount() != 0 ? &pose.GetPackedMatrices().GetData()->row[0][0] : nullptr;
        record.matrixCount = pose.GetBoneCount();
        record.skinningMode = pose.GetSkeleton().GetFlag();
      }
    }
  }

  // Plays the portrait's clip from where the portrait's time says.
  void Pose(const CAniAnimation* clip, float time) {
    if (clip == nullptr) return;
    // A time smaller than the last one means the portrait has started the same clip again. If the
    // last was 1.9 and now 0.03 arrives, the clip restarts and advances by 0.03.
    if (clip != current || time < time_) {
      playback.Play(clip, current != nullptr, kBlendSeconds);
      // The portrait's clock decides when a clip is over, so the playback itself just keeps
      // running.
      playback.SetLooping(true);
      current = clip;
      time_ = 0.0f;
    }
    // The playback wants a step, the portrait gives a position; the difference turns one into the
    // other.
    playback.Update(time - time_);
    time_ = time;
    // Play and Update may change the root of the blend tree, so it is compared after both and
    // bound only when it is a new one.
    if (playback.GetRoot() != bound) {
      pose.BindBlendTree(playback.GetRoot());
      bound = playback.GetRoot();
    }
    if (pose.GetBlendTree() == nullptr) return;
    GetPoseRoutines().evaluateBlendTreeTask(pose);
    GetPoseRoutines().packBoneMatricesTask(pose);
  }

  CDspSkeletonPose* GetPose() override { return &pose; }
  void UpdateLocalBounds() override {}
  CScnNode* Clone() const override { return nullptr; }
  void AddRenderItems(CScnList& list, CDspContext*, CScnListEntry* entry) override {
    for (CPiece& piece : pieces) {
      CDspMeshFile* file = piece.mesh->GetMeshFile();
      const size_t count = std::min(piece.materials.size(), file->GetParts().size());
      for (size_t i = 0; i < count; ++i) {
        // Sub-objects without a material are left out.
        if (piece.materials[i] == nullptr) continue;
        CScnPerDrawWords words;
        // An empty bone list means no skin record, and the sub-object is drawn without skinning.
        words.skinRecord = piece.skins[i].boneCount != 0 ? &piece.skins[i] : nullptr;
        AddRenderItem(list, entry, file->GetParts()[i].mesh, piece.materials[i], nullptr, &words);
      }
    }
  }

  // Name, cap and glasses record what this head was built for; DrawHead compares them to decide
  // whether to build it anew.
  std::string name;
  int32_t cap = kNoPart;
  int32_t glasses = kNoPart;
  CDspSkeletonPose pose;
  CAniPlayback playback;
  const CAniBlendNode* bound = nullptr;
  const CAniAnimation* current = nullptr;
  float time_ = 0.0f;
  std::unique_ptr<CMtlSkinLayered> skin;
  std::unique_ptr<CMtlTangentNormalLayered> eyes;
  std::unique_ptr<CDspStdTexture> neutral;
  // Declared last and so destroyed first, before the pose and the skin material that its entries
  // point to.
  std::vector<CPiece> pieces;
};

CPlayerPortraitBodies::CPlayerPortraitBodies(const Game::KS::CPlayerBodies& bodies) : m_bodies(bodies) {}

CPlayerPortraitBodies::~CPlayerPortraitBodies() = default;

CPortraitClip CPlayerPortraitBodies::PickPortraitClip(int32_t gender, int32_t expression, int32_t facialType,
                                                      float length) const {
  // Length is the wanted duration, or negative if any will do. When no animation is found the
  // default clip is returned.
  const CAniAnimation* clip = m_bodies.PickPortraitAnimation(gender, expression, facialType, length);
  if (clip == nullptr) return {};
  return {clip, clip->GetLength()};
}

// Checks everything DrawHead later uses without testing: the part, its mesh file, its skeleton and
// the first texture. The other textures may be absent.
bool CPlayerPortraitBodies::HasHead(const Logic::KS::CWorldCharacter& character) const {
  const Logic::KS::CCharacterDefinition& definition = character.GetDefinition();
  const int32_t id = HeadModel(definition);
  if (id == kNoPart) return false;
  const Game::KS::CPlayerBodyPart* head = m_bodies.FindPart(Game::KS::CPlayerBodies::kPartHead, id, definition.gender);
  return head != nullptr && head->mesh != nullptr && head->mesh->GetMeshFile() != nullptr &&
         head->mesh->GetSkeleton() != nullptr && head->textures[0] != nullptr;
}

bool CPlayerPortraitBodies::DrawHead(const CLivePortrait& portrait, const Logic::KS::CWorldCharacter& character,
                                     CDspView& view) {
  if (!HasHead(character)) return false;
  const Logic::KS::CCharacterDefinition& definition = character.GetDefinition();
  const int32_t gender = definition.gender;
  const Game::KS::CPlayerBodyPart& part =
      *m_bodies.FindPart(Game::KS::CPlayerBodies::kPartHead, HeadModel(definition), gender);
  // Headgear: what the cap slot holds, else the description's cap; the face
  // accessory only when one is worn.
  int32_t cap = WornModel(character, Logic::KS::CWorldCharacterInventory::kSlotCap);
  // A cap that is worn wins over the one in the description; glasses have no such fallback.
  if (cap == kNoPart) cap = definition.appearance[Game::KS::CPlayerBodies::kPartCap];
  const int32_t glasses = WornModel(character, Logic::KS::CWorldCharacterInventory::kSlotGlasses);

  // Heads are kept by view, so portraits with separate views each have their own pose and
  // materials even for the same character.
  auto found = std::find_if(m_heads.begin(), m_heads.end(), [&](const auto& entry) { return entry.first == &view; });
  if (found == m_heads.end()) {
    m_heads.emplace_back(&view, nullptr);
    found = m_heads.end() - 1;
  }
  std::unique_ptr<CHead>& head = found->second;
  // Building a head makes materials and pieces, so it is done only when the person or what is worn
  // changes. The new head has no current clip and therefore starts without a cross-fade.
  if (head == nullptr || head->name != definition.name || head->cap != cap || head->glasses != glasses) {
    head = std::make_unique<CHead>(*part.mesh->GetSkeleton());
    head->name = definition.name;
    head->cap = cap;
    head->glasses = glasses;
    head->skin =
        std::make_unique<CMtlSkinLayered>(part.textures[0].get(), part.textures[1].get(), part.textures[2].get());
    if (part.textures[3] != nullptr) head->skin->SetTexture(CMtlSkinLayered::OverlayASlot, part.textures[3].get());
    if (CDspTextures::Instance != nullptr)
      head->neutral = std::make_unique<CDspStdTexture>(kNeutralNormal, 0, 0u, kDspTextureFormatNone);
    // An eye colour outside 0 to 3 falls back to the first.
    const int32_t eye = definition.eyeColor >= 0 && definition.eyeColor < kEyeColours ? definition.eyeColor : 0;
    if (CDspStdTexture* iris = m_bodies.GetEyeTexture(eye))
      head->eyes = std::make_unique<CMtlTangentNormalLayered>(iris, head->neutral.get(), nullptr);
    head->AddPiece(part, true, head->skin.get(), head->eyes.get());
    if (cap != kNoPart)
      if (const auto* hat = m_bodies.FindPart(Game::KS::CPlayerBodies::kPartCap, cap, gender))
        head->AddPiece(*hat, false, nullptr, nullptr);
    if (glasses != kNoPart)
      if (const auto* accessory = m_bodies.FindPart(Game::KS::CPlayerBodies::kPartGlasses, glasses, gender))
        head->AddPiece(*accessory, false, nullptr, nullptr);
  }
  // The portrait's skin variation on the lit side's tone and the highlight.
  const CPortraitSkin& skin = portrait.GetSkin();
  // Sets the defaults again at each draw, because the next lines multiply in place: without this a
  // tint of 1.05 would have grown to 1.1025 by the second picture.
  head->skin->SetDefaults();
  for (int32_t c = 0; c < 3; ++c) head->skin->TranslucencyColors[2][c] *= skin.tint[static_cast<size_t>(c)];
  head->skin->SkinConstants[2] *= skin.gloss;
  head->skin->SkinConstants[3] = skin.sheen;

  // The clip carries its animation as PickPortraitClip stored it, so this cast is right only for
  // clips picked by this class.
  head->Pose(static_cast<const CAniAnimation*>(portrait.GetClip().animation), portrait.GetClipTime());

  const CLivePortrait::CLighting& lighting = portrait.GetLighting();
  // Built anew for each picture, so a changed lighting preset shows at the next draw.
  CDspContext context;
  context.SetRenderMode(4);
  for (uint32_t a = 0; a < 2; ++a) {
    const CMatVector3& c = lighting.ambient[a];
    context.SetAmbientLight(CDspAmbientLight(CMatColor(c.x, c.y, c.z)), a);
  }
  const CMatVector3& d = lighting.directional;
  context.SetDirectionalLight(CDspDirectionalLight(lighting.direction, CMatColor(d.x, d.y, d.z)));
  for (int32_t i = 0; i < lighting.pointCount; ++i) {
    const CLivePortrait::CLight& light = lighting.points[i];
    context.AddPointLight(CDspPointLight(2, CMatColor(light.colour.x, light.colour.y, light.colour.z), light.range,
                                         1.0f, light.position, 0));
  }
  // The list lives for this one draw and receives a single node, the head, whose pieces add their
  // own render items. Begin, environment, node and Prepare have to come before the first pass.
  CScnList list(kListCapacity);
  list.Begin(view, 0.0f, 0.0f);
  list.SetEnvironment(context);
  list.AddNode(*head, &context);
  list.Prepare();
  list.RenderPass(view);
  // The first pass above runs without SetPass; passes 2 to 7 then follow in order, each drawing
  // the same list.
  for (int32_t kind = 2; kind <= kLastPass; ++kind) {
    view.SetPass(kind, true);
    list.RenderPass(view);
  }
  return true;
}

// ---- the speaker ----

const CPortraitSpeaker::CReaction* CPortraitSpeaker::FindReaction(int32_t eventKind) {
  for (const CReaction& row : lp::kReactions) {
    if (row.eventKind == kEndKind) return nullptr;
    if (row.eventKind == eventKind) return &row;
  }
  return nullptr;
}

// Either bit is enough to silence the character: flags 5 contain 4 and give false, flags 1 give
// true.
bool CPortraitSpeaker::CanSpeak(const Logic::KS::CWorldCharacter& character) const {
  const uint32_t flags = character.GetFlags();
  return (flags & lp::kStateDying) == 0 && (flags & lp::kStateDead) == 0;
}

// Does nothing for a kind without a row or a voice of -1. It does not ask CanSpeak, which is left
// to the caller.
void CPortraitSpeaker::React(const Logic::KS::CWorldCharacter& character, int32_t eventKind) {
  const CReaction* reaction = FindReaction(eventKind);
  const int32_t voice = character.GetDefinition().voiceType;
  if (reaction == nullptr || voice == -1) return;
  const float length =
      m_audio != nullptr ? m_audio->PlayVoice(voice, reaction->voiceKey, true, lp::kReactionLine) : -1.0f;
  // The expression lasts as long as the voice line. If no line was played the time is -1, and
  // Animate does not start the expression.
  if (m_portrait != nullptr) m_portrait->SetExpression(reaction->expression, length >= 0.0f ? length : -1.0f);
}

}  // namespace Client::Interface
