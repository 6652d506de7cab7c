/*
 * Turns a character's look into drawable body parts that move with one skeleton pose. The
 * constructor fixes the body and skin kinds, prepares the pose and the shared skin material, then
 * fills the slots through SetPart. SetPart looks up a record, lets MakePart build its bone lists
 * and materials, and has ApplyModifier wrap them before the part is stored. AddRenderItems later
 * walks the stored parts and hands their meshes, materials and skin records to the scene list.
 * Parts keep plain pointers to the records, the shared skin and the pose's matrices, so all of
 * these must outlive the parts' use.
 */
#include "presentation/player_display.h"

#include <strings.h>

#include <algorithm>

#include "code_shared/display/mesh.h"
#include "code_shared/display/pose_stack.h"
#include "code_shared/display/skeleton.h"
#include "code_shared/display/texture.h"
#include "code_shared/materials/skin_layered.h"
#include "code_shared/materials/tangent_normal_layered.h"
#include "code_shared/scene/joint_map.h"
#include "code_shared/scene/list.h"
#include "code_shared/scene/mesh_file.h"
#include "code_shared/scene/resource.h"
#include "presentation/player_bodies.h"
#include "presentation/weapon_nodes.h"
#include "rules/campaign/character_definition.h"

namespace Game::KS {

namespace {

int32_t Known(int32_t value) { return value >= 0 && value <= 2 ? value : 0; }

// The fallback is static because the pose is constructed from the returned reference and reads its
// skeleton again later, so it must not be a temporary.
const CAniSkeleton& SkeletonOf(const CScnResource* resource) {
  static const CAniSkeleton kEmpty;
  return resource != nullptr && resource->GetSkeleton() != nullptr ? *resource->GetSkeleton() : kEmpty;
}

// Part names are a separate list from the parts themselves, so a part without a name matches
// nothing. The comparison ignores case.
bool NameIs(const CDspMeshFile& file, size_t part, const char* name) {
  const auto& names = file.GetPartNames();
  return part < names.size() && strcasecmp(names[part].name, name) == 0;
}

// A bone whose name index lies outside the name table gets the hash 0.
uint32_t BoneHash(const CAniSkeleton& skeleton, uint32_t bone) {
  const uint32_t name = skeleton.GetBone(bone).GetNameIndex();
  return name < skeleton.GetNameCount() ? skeleton.GetName(name).hash : 0;
}

}  // namespace

// Copies seven appearance values, one for each body slot, so the definition must hold at least
// that many.
CPlayerLook CPlayerLook::FromDefinition(const Logic::KS::CCharacterDefinition& definition) {
  CPlayerLook look;
  for (size_t i = 0; i < look.parts.size(); ++i) look.parts[i] = definition.appearance[i];
  look.attachments = definition.attachments;
  look.bodyKind = Known(definition.gender);
  look.skinKind = look.bodyKind;
  look.skinColour = Known(definition.skinColor);
  return look;
}

struct CPlayerDisplay::CPart {
  // Not owned: it points at the record found in the bodies.
  const CPlayerBodyPart* record = nullptr;
  // One material per mesh-file part (sub-object): the part's own, and the
  // ones drawn (the own ones or their modifier wrappings).
  std::vector<CDspMaterial*> base;
  std::vector<CDspMaterial*> current;
  // Made on first need and shared by the sub-objects of this part that are neither head nor bare
  // skin.
  std::unique_ptr<CMtlTangentNormalLayered> clothing;
  std::unique_ptr<CMtlSkinLayered> headSkin;
  // Per sub-object: its bones as numbers of the display's skeleton, and the
  // skin record that hands them and the pose's matrices to the draw.
  std::vector<std::vector<uint16_t>> bones;
  std::vector<CScnNodeSkinRecord> skins;
  // The wrappers refer to materials owned above. Being declared last, they are destroyed first
  // within the part.
  std::vector<std::unique_ptr<CMtlMaterialModifier>> modifiers;
};

// Members initialise in declaration order, so m_reference is already set when m_pose takes its
// skeleton from it.
CPlayerDisplay::CPlayerDisplay(const CPlayerBodies& bodies, const CPlayerLook& look)
    : m_bodies(bodies), m_look(look), m_reference(bodies.GetReferenceMesh(Known(look.bodyKind))),
      m_pose(SkeletonOf(m_reference)) {
  m_look.bodyKind = Known(look.bodyKind);
  m_look.skinKind = Known(look.skinKind);
  m_look.skinColour = Known(look.skinColour);
  // Evaluate before packing: the skin records made further down point at the packed matrices.
  GetPoseRoutines().evaluateBlendTreeTask(m_pose);
  GetPoseRoutines().packBoneMatricesTask(m_pose);
  localBox = CMatBoundingBox(CMatVector3(-15.0f, -20.0f, -15.0f), CMatVector3(15.0f, 20.0f, 15.0f));
  flags |= 0x21u;

  CPlayerBodies::CSkinTextures skin = bodies.GetSkinTextures(m_look.skinKind, m_look.skinColour);
  // A naked torso shows the skin of its own textures.
  if (const CPlayerBodyPart* torso =
          look.parts[CPlayerBodies::kPartTorso] != -1
              ? bodies.FindPart(CPlayerBodies::kPartTorso, look.parts[CPlayerBodies::kPartTorso], m_look.bodyKind)
              : nullptr;
      torso != nullptr && torso->mesh != nullptr && torso->mesh->GetName().find("torso_naked") != std::string::npos) {
    skin.colour = torso->textures[0].get();
    skin.normal = torso->textures[1].get();
    skin.third = torso->textures[2].get();
  }
  // Made after the torso check, which may swap all three textures, and before the first SetPart,
  // because MakePart stores this pointer in the parts that show bare skin.
  m_skin = std::make_unique<CMtlSkinLayered>(skin.colour, skin.normal, skin.third);
  for (int32_t slot = 0; slot < 7; ++slot)
    if (look.parts[static_cast<size_t>(slot)] != -1) SetPart(slot, look.parts[static_cast<size_t>(slot)]);
  // Slot 7 is not emptied by SetPart, so these add up, and an id listed twice gives two parts.
  for (int32_t id : look.attachments) SetPart(CPlayerBodies::kPartAttachment, id);
  UpdateBounds();
}

CPlayerDisplay::~CPlayerDisplay() {
  m_skin.reset();
  for (auto& slot : m_slots) slot.clear();
}

// Builds a part without storing it or applying the modifier; SetPart does both. A record without a
// mesh file gives a part with no sub-objects, which counts in its slot but draws nothing.
std::unique_ptr<CPlayerDisplay::CPart> CPlayerDisplay::MakePart(const CPlayerBodyPart& record, int32_t slot) const {
  auto part = std::make_unique<CPart>();
  part->record = &record;
  CDspMeshFile* file = record.mesh != nullptr ? record.mesh->GetMeshFile() : nullptr;
  const size_t count = file != nullptr ? file->GetParts().size() : 0;
  part->base.assign(count, nullptr);
  part->current.assign(count, nullptr);
  part->bones.resize(count);
  part->skins.resize(count);

  // The part's bones by name in the display's skeleton, so that a part made
  // with a skeleton of its own still moves with the body; a bone the body
  // lacks follows the root.
  const CAniSkeleton* own = record.mesh != nullptr ? record.mesh->GetSkeleton() : nullptr;
  const CScnJointMap* joints = record.mesh != nullptr ? record.mesh->GetJointMap() : nullptr;
  const CAniSkeleton& body = m_pose.GetSkeleton();
  for (size_t i = 0; i < count; ++i) {
    // List i of the joint map belongs to sub-object i. Without a skeleton, map or list the bones
    // stay empty, and AddPartItems then draws the sub-object without a skin record.
    if (own != nullptr && joints != nullptr && i < joints->GetListCount()) {
      for (uint16_t bone : joints->GetList(static_cast<uint32_t>(i))) {
        // The numbers are translated through the name hash. If the part's bone 5 has the hash of
        // the body's bone 12, 12 is stored; with no match, or a number past the part's own bones,
        // 0 is stored.
        const int32_t mapped = bone < own->GetBoneCount() ? body.FindBoneByHash(BoneHash(*own, bone)) : -1;
        part->bones[i].push_back(static_cast<uint16_t>(mapped >= 0 ? mapped : 0));
      }
    }
    CScnNodeSkinRecord& skin = part->skins[i];
    // Taken only after the list is filled, since a later push_back could move its storage.
    // Changing the list afterwards would mean setting this pointer again.
    skin.boneIndices = part->bones[i].data();
    skin.boneCount = static_cast<uint32_t>(part->bones[i].size());
    // Points into the pose instead of copying, so a stored part follows later changes of those
    // matrices.
    skin.boneMatrices = m_pose.GetBoneCount() != 0 ? &m_pose.GetPackedMatrices().GetData()->row[0][0] : nullptr;
    skin.matrixCount = m_pose.GetBoneCount();
    skin.skinningMode = body.GetFlag();
  }

  for (size_t i = 0; i < count; ++i) {
    CDspMaterial* material = nullptr;
    if (slot == CPlayerBodies::kPartHead) {
      // Eyes keep the material that came with the mesh file; the other sub-objects of a head share
      // one skin material built from the record's textures.
      if (NameIs(*file, i, "m_eyes_sh")) {
        material = file->GetParts()[i].currentMaterial;
      } else {
        if (part->headSkin == nullptr) {
          part->headSkin = std::make_unique<CMtlSkinLayered>(record.textures[0].get(), record.textures[1].get(),
                                                             record.textures[2].get());
          // The fourth texture is optional, and without it the overlay slot is left as
          // constructed.
          if (record.textures[3] != nullptr)
            part->headSkin->SetTexture(CMtlSkinLayered::OverlayASlot, record.textures[3].get());
        }
        material = part->headSkin.get();
      }
    } else if (NameIs(*file, i, "m_skin_sh")) {
      // Bare skin on any part uses the display's single skin material, so arms and legs match the
      // torso.
      material = m_skin.get();
    } else {
      if (part->clothing == nullptr)
        part->clothing = std::make_unique<CMtlTangentNormalLayered>(record.textures[0].get(), record.textures[1].get(),
                                                                    record.textures[2].get());
      material = part->clothing.get();
    }
    part->base[i] = material;
    part->current[i] = material;
  }
  return part;
}

void CPlayerDisplay::SetPart(int32_t slot, int32_t visualId) {
  if (slot < 0 || slot >= kSlotCount) return;
  // Emptied before the lookup, so an unknown id leaves slots 0 to 6 without a part instead of
  // keeping the old one.
  if (slot != CPlayerBodies::kPartAttachment) m_slots[slot].clear();
  if (visualId == -1) return;
  const CPlayerBodyPart* record = m_bodies.FindPart(slot, visualId, m_look.bodyKind);
  if (record == nullptr) return;
  std::unique_ptr<CPart> part = MakePart(*record, slot);
  // A part put on while a modifier is active must be wrapped here, because SetModifier only
  // reaches parts already stored.
  ApplyModifier(*part);
  m_slots[slot].push_back(std::move(part));
}

void CPlayerDisplay::ClearSlot(int32_t slot) {
  if (slot >= 0 && slot < kSlotCount) m_slots[slot].clear();
}

// Both nodes are borrowed and may be null; they must live for as long as they are set here.
void CPlayerDisplay::SetWeaponNodes(CWeapon* weapon, CWeaponAttachment* attachment) {
  m_weapon = weapon;
  m_attachment = attachment;
}

// Starts again from the base materials each time, so wrappers never nest. A null base gets no
// wrapper, which means positions in modifiers need not match sub-object numbers.
void CPlayerDisplay::ApplyModifier(CPart& part) const {
  part.modifiers.clear();
  part.current = part.base;
  if (m_modifier == nullptr) return;
  for (size_t i = 0; i < part.base.size(); ++i) {
    if (part.base[i] == nullptr) continue;
    part.modifiers.push_back(std::make_unique<CMtlMaterialModifier>(*part.base[i], m_modifierValues));
    part.current[i] = part.modifiers.back().get();
  }
}

void CPlayerDisplay::SetModifier(const CMtlMaterialModifierSettings* settings) {
  // The values are compared as well as the pointer, so editing the same settings object takes
  // effect at the next call. A different object rebuilds the wrappers even if its values are
  // equal.
  if (settings == m_modifier && (settings == nullptr || *settings == m_modifierValues)) return;
  m_modifier = settings;
  if (settings != nullptr) m_modifierValues = *settings;
  for (auto& slot : m_slots)
    for (auto& part : slot) ApplyModifier(*part);
}

void CPlayerDisplay::SetOverlayMaterials(CDspMaterial* replacement, CDspMaterial* extraPass) {
  m_replacement = replacement;
  m_extraPass = extraPass;
}

// A non-null override is used for all sub-objects, even those whose own material is null;
// otherwise each uses its current material.
void CPlayerDisplay::AddPartItems(CScnList& list, CScnListEntry* entry, CDspMaterial* override) {
  for (auto& slot : m_slots) {
    for (auto& part : slot) {
      CDspMeshFile* file = part->record->mesh != nullptr ? part->record->mesh->GetMeshFile() : nullptr;
      if (file == nullptr) continue;
      const size_t count = std::min(part->current.size(), file->GetParts().size());
      for (size_t i = 0; i < count; ++i) {
        CDspMaterial* material = override != nullptr ? override : part->current[i];
        if (material == nullptr) continue;
        CScnPerDrawWords words;
        words.skinRecord = part->skins[i].boneCount != 0 ? &part->skins[i] : nullptr;
        AddRenderItem(list, entry, file->GetParts()[i].mesh, material, nullptr, &words);
      }
    }
  }
}

void CPlayerDisplay::AddRenderItems(CScnList& list, CDspContext* context, CScnListEntry* entry) {
  if (m_extraPass != nullptr) {
    AddPartItems(list, entry, m_extraPass);
    if (m_weapon != nullptr) m_weapon->AddExtraPass(list, context, entry);
    if (m_attachment != nullptr) m_attachment->AddExtraPass(list, context, entry);
  }
  // A null replacement means the parts' current materials. The replacement is not passed on to the
  // weapon or attachment.
  AddPartItems(list, entry, m_replacement);
  if (m_weapon != nullptr) m_weapon->AddRenderItems(list, context, entry);
  if (m_attachment != nullptr) m_attachment->AddRenderItems(list, context, entry);
}

// A fixed box, 30 by 40 by 30 units around the origin, that depends on neither the pose nor the
// worn parts.
void CPlayerDisplay::UpdateLocalBounds() {
  localBox = CMatBoundingBox(CMatVector3(-15.0f, -20.0f, -15.0f), CMatVector3(15.0f, 20.0f, 15.0f));
}

size_t CPlayerDisplay::GetPartCount(int32_t slot) const {
  // Returning 0 for a bad slot also protects GetPartRecord and GetPartMaterial, whose index test
  // then fails before m_slots is read.
  return slot >= 0 && slot < kSlotCount ? m_slots[slot].size() : 0;
}

const CPlayerBodyPart* CPlayerDisplay::GetPartRecord(int32_t slot, size_t index) const {
  return index < GetPartCount(slot) ? m_slots[slot][index]->record : nullptr;
}

CDspMaterial* CPlayerDisplay::GetPartMaterial(int32_t slot, size_t index, size_t subObject) const {
  if (index >= GetPartCount(slot)) return nullptr;
  const CPart& part = *m_slots[slot][index];
  return subObject < part.current.size() ? part.current[subObject] : nullptr;
}

size_t CPlayerDisplay::CountModifierMaterials() const {
  size_t count = 0;
  for (const auto& slot : m_slots)
    for (const auto& part : slot) count += part->modifiers.size();
  return count;
}

}  // namespace Game::KS
