#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/scene/material_modifier.h"

class CAniAnimation;
class CAniSkeleton;
class CBaseProgress;
class CDspStdTexture;
class CPskBoneMap;
class CPskRagdollAniSkeletonLayout;
class CPskRagdollLayout;
class CScnResource;

namespace Game::KS {

// One body part a character can wear: its mesh and its colour, normal and
// third textures (heads may have a fourth, their overlay).
struct CPlayerBodyPart {
  CPlayerBodyPart();
  ~CPlayerBodyPart();
  CPlayerBodyPart(const CPlayerBodyPart&) = delete;
  CPlayerBodyPart& operator=(const CPlayerBodyPart&) = delete;

  // The bodies registry's resource; not owned.
  CScnResource* mesh = nullptr;
  std::array<std::unique_ptr<CDspStdTexture>, 4> textures;
};

// A ragdoll as the bodies registry keeps it: the physics layout, the bone
// map and the ragdoll skeleton layout of one name. Always complete: parts
// whose files are missing are made from empty input.
struct CPlayerRagdollDescription {
  CPlayerRagdollDescription();
  ~CPlayerRagdollDescription();
  CPlayerRagdollDescription(const CPlayerRagdollDescription&) = delete;
  CPlayerRagdollDescription& operator=(const CPlayerRagdollDescription&) = delete;

  std::unique_ptr<CPskRagdollLayout> layout;
  std::unique_ptr<CPskBoneMap> boneMap;
  std::unique_ptr<CPskRagdollAniSkeletonLayout> skeleton;
};

// The registry of everything a character is drawn from: the body parts of
// "configs\playerbodies.txt", the reference, shadow and foot-skeleton data of
// the three body kinds (0 male, 1 female, 2 child), skin and eye textures,
// the ragdoll descriptions, the live portraits' clips and the see-through
// material modifier. The campaign's game system makes one when it starts and
// hands it to every character.
//
// Files the registry needs are read through the file system from the data
// root. Files that are missing or damaged leave out what they would have
// given (a part, a clip, a description's content) with a line on standard
// error; nothing is read beyond what a file holds.
//
// Main thread only.
class CPlayerBodies {
 public:
  static constexpr int32_t kBodyKinds = 3;
  static constexpr int32_t kPortraitKinds = 11;
  static constexpr int32_t kPortraitVariants = 4;
  static constexpr int32_t kPartKinds = 8;
  static constexpr float kRagdollScale = 5.3f;

  // Part kinds, which are the display's slots.
  static constexpr int32_t kPartCap = 0;
  static constexpr int32_t kPartHead = 1;
  static constexpr int32_t kPartGlasses = 2;
  static constexpr int32_t kPartTorso = 3;
  static constexpr int32_t kPartVest = 4;
  static constexpr int32_t kPartLegs = 5;
  static constexpr int32_t kPartFeet = 6;
  static constexpr int32_t kPartAttachment = 7;

  struct CSkinTextures {
    CDspStdTexture* colour = nullptr;
    CDspStdTexture* normal = nullptr;
    CDspStdTexture* third = nullptr;
  };

  // Loads everything (the progress, when given, sees the steps "Player skin
  // textures" and "Player body parts").
  CPlayerBodies(const std::string& dataRoot, CBaseProgress* progress);
  ~CPlayerBodies();
  CPlayerBodies(const CPlayerBodies&) = delete;
  CPlayerBodies& operator=(const CPlayerBodies&) = delete;

  // The part of a kind and visual id for a body kind (female parts are kept
  // under -id - 2); null when there is none or the kind is not 0 to 7.
  const CPlayerBodyPart* FindPart(int32_t kind, int32_t visualId, int32_t bodyKind) const;
  // Colour [skin kind][colour], normal and third of the skin kind; all null
  // for a kind or colour outside 0 to 2.
  CSkinTextures GetSkinTextures(int32_t skinKind, int32_t skinColour) const;

  // Null for a body kind outside 0 to 2 (and when the file was not there).
  CScnResource* GetReferenceMesh(int32_t bodyKind) const;
  CScnResource* GetShadowMesh(int32_t bodyKind) const;
  // The reference skeleton cut to the two toe bones (and what leads to
  // them); null without a reference skeleton.
  const CAniSkeleton* GetFootSkeleton(int32_t bodyKind) const;
  CDspStdTexture* GetEyeTexture(int32_t index) const;

  const CPlayerRagdollDescription& GetDyingRagdoll() const { return *m_ragdolls[0]; }
  // The living ragdoll of a body kind; the male one for an unknown kind.
  const CPlayerRagdollDescription& GetLivingRagdoll(int32_t bodyKind) const;

  // The clips of a portrait list; empty for indices out of range.
  const std::vector<std::unique_ptr<CAniAnimation>>& GetPortraitClips(int32_t bodyKind, int32_t portraitKind,
                                                                      int32_t variant) const;
  // One clip of the list: a random one for a negative length, else the
  // longest one that is still shorter than the length (the first when none
  // is); null for an empty list.
  const CAniAnimation* PickPortraitAnimation(int32_t bodyKind, int32_t portraitKind, int32_t variant,
                                             float length) const;

  const CMtlMaterialModifierSettings& GetSeeThroughSettings() const { return m_seeThrough; }

  // A ragdoll description from folder + name + ".txt" and ".bom".
  static std::unique_ptr<CPlayerRagdollDescription> LoadRagdollDescription(const std::string& folder,
                                                                           const std::string& name, float scale);
  // Reads the bodies file's text into the part maps (resources by id below
  // root + "character\").
  void ReadBodiesText(const std::string& text);

  // Number of parts of a kind, for tests and the interface.
  size_t GetPartCount(int32_t kind) const;

 private:
  void LoadPortraits();
  void LoadBodyKinds();
  void LoadSkinTextures();
  std::unique_ptr<CDspStdTexture> LoadTexture(const std::string& name) const;
  CScnResource* LoadResource(const std::string& path);

  std::string m_root;
  // [body kind][portrait kind][variant]
  std::vector<std::unique_ptr<CAniAnimation>> m_portraits[kBodyKinds][kPortraitKinds][kPortraitVariants];
  std::unique_ptr<CScnResource> m_referenceMeshes[kBodyKinds];
  std::unique_ptr<CScnResource> m_shadowMeshes[kBodyKinds];
  std::unique_ptr<CAniSkeleton> m_footSkeletons[kBodyKinds];
  // [body kind][0..2 colours white, brown, black; 3 normal; 4 third]
  std::unique_ptr<CDspStdTexture> m_skinTextures[kBodyKinds][5];
  std::unique_ptr<CDspStdTexture> m_eyeTextures[4];
  // ragdoll01, ragdollalive01, ragdollalive02, ragdollalive03
  std::unique_ptr<CPlayerRagdollDescription> m_ragdolls[4];
  std::map<int32_t, std::unique_ptr<CScnResource>> m_resources;
  // Resources whose id a later entry took; parts made before still use them.
  std::vector<std::unique_ptr<CScnResource>> m_replaced;
  // By key: the visual id, or -id - 2 for a female part (wider than an id,
  // so that no id of the file overflows it).
  std::map<int64_t, std::unique_ptr<CPlayerBodyPart>> m_parts[kPartKinds];
  CMtlMaterialModifierSettings m_seeThrough;
};

}  // namespace Game::KS
