/*
 * Loads the data that player characters are drawn from in one go and then serves it through const
 * lookups. The constructor reads the portrait clips, sets the texture search path, fills the mesh,
 * ragdoll, skin and eye tables, and last parses the body parts text, whose parts point at
 * resources named in the same text. Files read here go through ReadBytes, so an absent one leaves
 * a null slot, a shorter list or an empty description and loading goes on. Lookups check the
 * indices they are given and hand out pointers or references that the registry still owns, so
 * users must not outlive it.
 */
#include "presentation/player_bodies.h"

#include <algorithm>
#include <cstdio>

#include "code_shared/base/keyword.h"
#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "code_shared/base/random_source.h"
#include "code_shared/base/script_parser.h"
#include "code_shared/display/animation.h"
#include "code_shared/display/skeleton.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/texture_registry.h"
#include "code_shared/fs/file_input.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/physics/bone_map.h"
#include "code_shared/physics/ragdoll_layout.h"
#include "code_shared/scene/resource.h"

namespace Game::KS {

namespace {

// Both tables are indexed by body kind. The letters build the reference mesh and skin texture
// names, the words the shadow mesh and portrait names, so their order has to stay in step.
const char* const kBodyLetters[CPlayerBodies::kBodyKinds] = {"m", "f", "c"};
const char* const kBodyWords[CPlayerBodies::kBodyKinds] = {"male", "female", "child"};
const char* const kSkinColours[3] = {"white", "brown", "black"};
const char* const kEyeTextures[4] = {"m_eyes_blue_c", "m_eyes_brown_c", "m_eyes_green_c", "m_eyes_grey_c"};
const char* const kRagdollNames[4] = {"ragdoll01", "ragdollalive01", "ragdollalive02", "ragdollalive03"};

struct CPortraitKind {
  const char* name;
  int32_t count;
};
// The row number is the portrait kind, and LoadPortraits picks out rows 6 to 9, the talk loops, by
// number. Moving a row changes both which clips a kind returns and how its file names are built.
const CPortraitKind kPortraitFiles[CPlayerBodies::kPortraitKinds] = {{"idle_loop_relaxed", 3},
                                                                     {"idle_loop_injured", 1},
                                                                     {"idle_loop_angry", 1},
                                                                     {"walk", 1},
                                                                     {"run", 1},
                                                                     {"attack", 1},
                                                                     {"talk_loop_relaxed", 2},
                                                                     {"talk_loop_happy", 2},
                                                                     {"talk_loop_angry", 2},
                                                                     {"talk_loop_surprised", 2},
                                                                     {"hit_react", 3}};
const char* const kTalkFrames[10] = {"15", "30", "45", "60", "75", "90", "120", "180", "240", "300"};
const char* const kFemaleVariants[CPlayerBodies::kPortraitVariants] = {"14", "17", "25", "75"};

constexpr int32_t kKeywordResource = 8;
// The part keywords carry the part kind as their value, so ReadBodiesText can use the keyword
// directly as an index into m_parts. "Resource" takes 8, the first number past the part kinds, to
// stay apart from them.
const CBaseKeyword kBodiesKeywords[] = {{"Resource", kKeywordResource},
                                        {"Legs", CPlayerBodies::kPartLegs},
                                        {"Torso", CPlayerBodies::kPartTorso},
                                        {"Glasses", CPlayerBodies::kPartGlasses},
                                        {"Vest", CPlayerBodies::kPartVest},
                                        {"Head", CPlayerBodies::kPartHead},
                                        {"Cap", CPlayerBodies::kPartCap},
                                        {"Feet", CPlayerBodies::kPartFeet},
                                        {"Attachment", CPlayerBodies::kPartAttachment},
                                        {"end", -1}};

// The whole file, or false (and a line on standard error) when it is not
// there or cannot be read; a read failure is no fatal error here.
bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  CFsFileSystem* files = CFsFileSystem::Instance();
  if (files == nullptr || !files->FileExists(path)) {
    std::fprintf(stderr, "bodies: %s is missing\n", path.c_str());
    return false;
  }
  CFsFileInput input(path, 1);
  const uint64_t size = input.GetSize();
  // The limit keeps the size within the 32-bit lengths used by Read and by the memory streams
  // built on these bytes.
  if (!input.IsOpen() || size > 0x7FFFFFFFu) return false;
  bytes.resize(static_cast<size_t>(size));
  // An empty file counts as read and gives no bytes; the read is skipped for it because an empty
  // vector may have no buffer to pass.
  if (!bytes.empty() && !input.Read(bytes.data(), static_cast<uint32_t>(bytes.size()))) {
    std::fprintf(stderr, "bodies: %s cannot be read\n", path.c_str());
    return false;
  }
  return true;
}

// Returns null both for a file that cannot be read and for one that does not parse, so the caller
// needs a single test to leave the clip out.
std::unique_ptr<CAniAnimation> LoadClip(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadBytes(path, bytes)) return nullptr;
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  auto clip = std::make_unique<CAniAnimation>();
  if (!clip->Read(stream)) {
    std::fprintf(stderr, "bodies: %s: %s\n", path.c_str(), clip->GetError().c_str());
    return nullptr;
  }
  return clip;
}

}  // namespace

// The constructors and destructors are defined here because the header only declares the types
// held by the unique pointers, and destroying those needs the complete types included above.
CPlayerBodyPart::CPlayerBodyPart() = default;
CPlayerBodyPart::~CPlayerBodyPart() = default;
CPlayerRagdollDescription::CPlayerRagdollDescription() = default;
CPlayerRagdollDescription::~CPlayerRagdollDescription() = default;

CPlayerBodies::CPlayerBodies(const std::string& dataRoot, CBaseProgress* progress) : m_root(dataRoot) {
  LoadPortraits();
  // Skin, eye and part textures are asked for by bare name, so the search path has to be set
  // before the first of them is made.
  if (CDspTextures* textures = CDspTextures::Instance) textures->SetSearchPath(m_root + "textures\\characters\\", 1);
  LoadBodyKinds();
  // LoadRagdollDescription returns an object even when its files are absent, so none of the four
  // slots is null afterwards. GetDyingRagdoll and GetLivingRagdoll depend on that, as they
  // dereference without a test.
  for (int32_t i = 0; i < 4; ++i)
    m_ragdolls[i] = LoadRagdollDescription(m_root + "configs\\", kRagdollNames[i], kRagdollScale);
  if (progress != nullptr) progress->BeginStep(0.1f, "Player skin textures");
  LoadSkinTextures();
  if (progress != nullptr) progress->EndStep();
  for (int32_t i = 0; i < 4; ++i) m_eyeTextures[i] = LoadTexture(kEyeTextures[i]);
  if (progress != nullptr) progress->BeginStep(0.8f, "Player body parts");
  std::vector<uint8_t> text;
  if (ReadBytes(m_root + "configs\\playerbodies.txt", text)) ReadBodiesText(std::string(text.begin(), text.end()));
  // The see-through look: drawn over what hides the character, half blended,
  // back faces culled.
  m_seeThrough.SetDepthMode(true, 9);
  m_seeThrough.SetTransparencyClass(true, false, 3);
  m_seeThrough.SetBlendAndAlphaTest(true, 7, 0, 0.5f);
  m_seeThrough.SetBlendFactor(true, 0.45f);
  m_seeThrough.SetCullMode(true, 2);
  if (progress != nullptr) progress->EndStep();
}

CPlayerBodies::~CPlayerBodies() = default;

// Only kinds 0 and 1 are filled; the lists of kind 2 stay empty, and so do male variants 1 to 3. A
// male clip is named like "male_portrait_talk_loop_happy_45frames_01.caf", a female one like
// "female_portrait_idle_loop_relaxed_02_17.caf", where 17 comes from variant 1.
void CPlayerBodies::LoadPortraits() {
  const std::string folder = m_root + "character\\";
  for (int32_t body = 0; body < 2; ++body) {
    const bool female = body == 1;
    const int32_t variants = female ? kPortraitVariants : 1;
    for (int32_t kind = 0; kind < kPortraitKinds; ++kind) {
      const CPortraitKind& k = kPortraitFiles[kind];
      for (int32_t variant = 0; variant < variants; ++variant) {
        const std::string suffix = female ? std::string("_") + kFemaleVariants[variant] : std::string();
        std::vector<std::string> names;
        // Talk loops come in one file per frame count, ten for each kind and variant, and are
        // added from 15 up to 300. PickPortraitAnimation walks the list in this order.
        if (kind >= 6 && kind <= 9) {
          for (const char* frames : kTalkFrames)
            names.push_back(folder + kBodyWords[body] + "_portrait_" + k.name + "_" + frames + "frames_01" + suffix +
                            ".caf");
        } else {
          for (int32_t n = 1; n <= k.count; ++n) {
            char number[16];
            // The precision pads to two digits, so 1 becomes "01".
            std::snprintf(number, sizeof number, "%2.2d", static_cast<int>(n));
            names.push_back(folder + kBodyWords[body] + "_portrait_" + k.name + "_" + number + suffix + ".caf");
          }
        }
        for (const std::string& name : names) {
          // Clips that fail to load leave no gap: later ones move up, so a position in the list is
          // not the number in the file name.
          if (auto clip = LoadClip(name)) m_portraits[body][kind][variant].push_back(std::move(clip));
        }
      }
    }
  }
}

// The caller owns the returned resource and should put it into a unique pointer at once, as the
// callers here do. Null means that the file could not be read.
CScnResource* CPlayerBodies::LoadResource(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadBytes(path, bytes)) return nullptr;
  auto* resource = new CScnResource(path, 0, bytes.data(), static_cast<uint32_t>(bytes.size()));
  return resource;
}

void CPlayerBodies::LoadBodyKinds() {
  for (int32_t k = 0; k < kBodyKinds; ++k) {
    m_referenceMeshes[k].reset(LoadResource(m_root + "character\\" + kBodyLetters[k] + "_ref_mesh.crf"));
    m_shadowMeshes[k].reset(LoadResource(m_root + "character\\" + kBodyWords[k] + "_shadowmesh_01.crf"));
    // A reference mesh can be absent or have no skeleton; the foot skeleton then stays null.
    // Otherwise it is a separate object built from the reference skeleton and the two toe bone
    // names.
    const CAniSkeleton* skeleton = m_referenceMeshes[k] != nullptr ? m_referenceMeshes[k]->GetSkeleton() : nullptr;
    if (skeleton != nullptr)
      m_footSkeletons[k] =
          std::make_unique<CAniSkeleton>(*skeleton, std::vector<std::string>{"Bone01_L_Toe0", "Bone01_R_Toe0"});
  }
}

// An empty name gives null, which lets a line of the bodies text leave one of its texture slots
// unused. Without a texture registry no texture is made at all.
std::unique_ptr<CDspStdTexture> CPlayerBodies::LoadTexture(const std::string& name) const {
  if (name.empty() || CDspTextures::Instance == nullptr) return nullptr;
  return std::make_unique<CDspStdTexture>(name, 0, 0u, kDspTextureFormatNone);
}

// Slots 0 to 2 hold the colours in the order of kSkinColours, slot 3 the normal and slot 4 the
// third texture; GetSkinTextures reads them by these numbers. Kind 1 with colour 1 gives
// "f_skin_brown_01_c".
void CPlayerBodies::LoadSkinTextures() {
  for (int32_t k = 0; k < kBodyKinds; ++k) {
    const std::string letter = kBodyLetters[k];
    for (int32_t c = 0; c < 3; ++c) m_skinTextures[k][c] = LoadTexture(letter + "_skin_" + kSkinColours[c] + "_01_c");
    m_skinTextures[k][3] = LoadTexture(letter + "_skin_01_n");
    m_skinTextures[k][4] = LoadTexture(letter + "_skin_01_x");
  }
}

std::unique_ptr<CPlayerRagdollDescription> CPlayerBodies::LoadRagdollDescription(const std::string& folder,
                                                                                 const std::string& name, float scale) {
  auto description = std::make_unique<CPlayerRagdollDescription>();
  std::vector<uint8_t> text;
  std::string script;
  // The script is read up to its first zero byte, as every text is.
  if (ReadBytes(folder + name + ".txt", text)) script.assign(text.begin(), std::find(text.begin(), text.end(), 0));
  description->layout = std::make_unique<CPskRagdollLayout>(script, scale);
  std::vector<uint8_t> bones;
  ReadBytes(folder + name + ".bom", bones);
  CBaseMemoryStreamIn stream(bones.data(), static_cast<uint32_t>(bones.size()), false, false);
  // The bone map and the skeleton layout are read from one stream, the second starting where the
  // first stopped, so these two lines cannot be swapped.
  description->boneMap = std::make_unique<CPskBoneMap>(stream);
  description->skeleton = std::make_unique<CPskRagdollAniSkeletonLayout>(stream);
  // ReadBytes has already reported an absent file, so this line speaks up only when there were
  // bytes that did not parse.
  if (!bones.empty() && (!description->boneMap->IsValid() || !description->skeleton->IsValid()))
    std::fprintf(stderr, "bodies: %s%s.bom is damaged; the ragdoll moves no bones\n", folder.c_str(), name.c_str());
  return description;
}

// Works through the text entry by entry. A resource line is an id and a quoted file; a part line
// is a visual id, a sex letter, a resource id and three quoted textures, four for a head.
// Resources are looked up as soon as a part is read, so they have to stand above the parts that
// use them. Unknown words and incomplete entries cost only the rest of their line.
void CPlayerBodies::ReadBodiesText(const std::string& text) {
  CUtlScriptParser parser(text);
  while (parser.SkipWhitespace(false) && parser.SkipComments()) {
    std::string word;
    if (!parser.ReadIdentifier(word) || word.empty()) break;
    const int32_t keyword = LookupKeyword(word, kBodiesKeywords);
    if (keyword < 0) {
      if (!parser.SkipLine()) break;
      continue;
    }
    if (keyword == kKeywordResource) {
      int32_t id = 0;
      std::string file;
      if (!parser.ReadInt(id) || !parser.ReadQuotedString(file)) {
        if (!parser.SkipLine()) break;
        continue;
      }
      std::unique_ptr<CScnResource> resource(LoadResource(m_root + "character\\" + file));
      // A later entry of an id takes the earlier one's place; parts that
      // use the earlier resource keep it alive (they were made with it).
      if (resource != nullptr) {
        auto& slot = m_resources[id];
        // Parts hold plain pointers to their mesh. Moving the unique pointer keeps the old
        // resource at its address, where destroying it would leave those parts dangling.
        if (slot != nullptr) m_replaced.push_back(std::move(slot));
        slot = std::move(resource);
      }
      continue;
    }
    int32_t id = 0;
    parser.ReadInt(id);
    parser.SkipWhitespace(false);
    // Only the letter f matters; any other character in this place gives the plain key, which
    // FindPart uses for body kinds 0 and 2 alike.
    const bool female = parser.IsChar('f');
    parser.Advance();
    // Female ids 0 and 5 become -2 and -7, so they never meet the plain keys of ids from 0 up. The
    // id is widened before it is negated, because the lowest 32-bit value has no positive
    // counterpart.
    const int64_t key = female ? -int64_t{id} - 2 : id;
    int32_t resourceId = 0;
    std::string names[4];
    const int32_t textureCount = keyword == kPartHead ? 4 : 3;
    bool complete = parser.ReadInt(resourceId);
    for (int32_t i = 0; complete && i < textureCount; ++i) complete = parser.ReadQuotedString(names[i]);
    if (!complete) {
      if (!parser.SkipLine()) break;
      continue;
    }
    const auto resource = m_resources.find(resourceId);
    auto& parts = m_parts[keyword];
    // The first part of a key stays, unlike resources, where the last one wins. The test comes
    // before the textures are loaded, so an ignored line loads none.
    if (parts.count(key) != 0 || resource == m_resources.end()) continue;
    auto part = std::make_unique<CPlayerBodyPart>();
    part->mesh = resource->second.get();
    for (int32_t i = 0; i < textureCount; ++i) part->textures[static_cast<size_t>(i)] = LoadTexture(names[i]);
    parts[key] = std::move(part);
  }
}

const CPlayerBodyPart* CPlayerBodies::FindPart(int32_t kind, int32_t visualId, int32_t bodyKind) const {
  if (kind < 0 || kind >= kPartKinds) return nullptr;
  // The same formula as in ReadBodiesText, and the two must change together. Visual id 7 is looked
  // up as -9 for body kind 1 and as 7 for other kinds.
  const int64_t key = bodyKind == 1 ? -int64_t{visualId} - 2 : visualId;
  const auto found = m_parts[kind].find(key);
  return found != m_parts[kind].end() ? found->second.get() : nullptr;
}

size_t CPlayerBodies::GetPartCount(int32_t kind) const {
  return kind >= 0 && kind < kPartKinds ? m_parts[kind].size() : 0;
}

CPlayerBodies::CSkinTextures CPlayerBodies::GetSkinTextures(int32_t skinKind, int32_t skinColour) const {
  CSkinTextures out;
  if (skinKind < 0 || skinKind >= kBodyKinds || skinColour < 0 || skinColour > 2) return out;
  out.colour = m_skinTextures[skinKind][skinColour].get();
  out.normal = m_skinTextures[skinKind][3].get();
  out.third = m_skinTextures[skinKind][4].get();
  return out;
}

CScnResource* CPlayerBodies::GetReferenceMesh(int32_t bodyKind) const {
  return bodyKind >= 0 && bodyKind < kBodyKinds ? m_referenceMeshes[bodyKind].get() : nullptr;
}

CScnResource* CPlayerBodies::GetShadowMesh(int32_t bodyKind) const {
  return bodyKind >= 0 && bodyKind < kBodyKinds ? m_shadowMeshes[bodyKind].get() : nullptr;
}

const CAniSkeleton* CPlayerBodies::GetFootSkeleton(int32_t bodyKind) const {
  return bodyKind >= 0 && bodyKind < kBodyKinds ? m_footSkeletons[bodyKind].get() : nullptr;
}

CDspStdTexture* CPlayerBodies::GetEyeTexture(int32_t index) const {
  return index >= 0 && index < 4 ? m_eyeTextures[index].get() : nullptr;
}

const CPlayerRagdollDescription& CPlayerBodies::GetLivingRagdoll(int32_t bodyKind) const {
  // Slot 0 is the dying ragdoll, so the living ones start at 1: body kind 2 gives slot 3, and a
  // kind out of range gives slot 1.
  return *m_ragdolls[bodyKind >= 0 && bodyKind < kBodyKinds ? 1 + bodyKind : 1];
}

const std::vector<std::unique_ptr<CAniAnimation>>& CPlayerBodies::GetPortraitClips(int32_t bodyKind,
                                                                                   int32_t portraitKind,
                                                                                   int32_t variant) const {
  // A static empty list, so that a reference can be returned for bad indices without pointing at a
  // temporary.
  static const std::vector<std::unique_ptr<CAniAnimation>> kNone;
  if (bodyKind < 0 || bodyKind >= kBodyKinds || portraitKind < 0 || portraitKind >= kPortraitKinds || variant < 0 ||
      variant >= kPortraitVariants)
    return kNone;
  return m_portraits[bodyKind][portraitKind][variant];
}

const CAniAnimation* CPlayerBodies::PickPortraitAnimation(int32_t bodyKind, int32_t portraitKind, int32_t variant,
                                                          float length) const {
  const auto& clips = GetPortraitClips(bodyKind, portraitKind, variant);
  if (clips.empty()) return nullptr;
  // The remainder keeps the random index inside the list, and the empty test above keeps the
  // divisor from being zero.
  if (length < 0.0f) return clips[static_cast<size_t>(BaseRand()) % clips.size()].get();
  const CAniAnimation* choice = clips.front().get();
  for (size_t i = 1; i < clips.size(); ++i) {
    // What would be left of the length after the clip. With a length of 2.0 and clips of 0.5, 1.0,
    // 1.5 and 3.0, the choice moves to 1.0 and then to 1.5; 3.0 leaves -1.0 and is passed over. A
    // clip exactly as long as the length leaves 0 and does not count as fitting.
    const float left = length - clips[i]->GetLength();
    if (left > 0.0f && left < length - choice->GetLength()) choice = clips[i].get();
  }
  return choice;
}

}  // namespace Game::KS
