/*
 * Loads the visual part of a level from one stream and then runs it frame by frame. Load reads
 * heightfield, light scene, water, ambient sounds, terrain, volume effects and groups in that
 * order, since each section starts where the one before it ended. Four of them go through the
 * section reader, which returns an object for the level to own, or null with a reason. Update then
 * advances what was loaded and resolves the groups against the entities, and CollectVisible hands
 * the visible parts to the draw list.
 */
#include "engine/visual/level.h"

#include "code_shared/base/progress.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/math/frustum.h"
#include "code_shared/sound/ambient_scene.h"
#include "engine/visual/groups.h"
#include "engine/visual/heightfield.h"
#include "engine/visual/light_maps.h"
#include "engine/visual/light_scene.h"
#include "engine/visual/static_entity_scene.h"
#include "engine/visual/stream_offset.h"
#include "engine/visual/volume_fx_scene.h"
#include "engine/visual/water_scene.h"

namespace Visual {

namespace {

struct SectionStep {
  float weight;
  const char* label;
};

// In stream order; the weights add up to 1.16.
constexpr SectionStep kHeightfieldStep{0.1f, "Heightfield"};
constexpr SectionStep kLightSceneStep{0.3f, "Light Scene"};
constexpr SectionStep kWaterSceneStep{0.1f, "Water Scene"};
constexpr SectionStep kAmbientStep{0.1f, "Ambient sounds"};
constexpr SectionStep kTerrainStep{0.5f, "Terrain"};
constexpr SectionStep kVolumeFXStep{0.05f, "VolumeFX"};
constexpr SectionStep kGroupsStep{0.01f, "Groups"};

// Names only the four sections that go through the reader; Load takes the other three labels
// straight from their steps.
const char* SectionLabel(ELevelSection section) {
  switch (section) {
    case ELevelSection::LightScene: return kLightSceneStep.label;
    case ELevelSection::WaterScene: return kWaterSceneStep.label;
    case ELevelSection::Terrain: return kTerrainStep.label;
    case ELevelSection::VolumeFX: return kVolumeFXStep.label;
  }
  return "";
}

// Reads a count of the given width; false when it is cut short or not 0,
// with `what` naming what was counted.
template <class T>
bool ReadNone(CBaseStreamIn& stream, const char* what, std::string& error) {
  // The width of T decides how many bytes leave the stream, so it must match the stored field or
  // the reads after it are shifted. The value is widened to 32 bits for the shared checks below.
  uint32_t count = 0;
  if constexpr (sizeof(T) == 1) {
    uint8_t value = 0;
    StreamReadU8(stream, value);
    count = value;
  } else if constexpr (sizeof(T) == 2) {
    uint16_t value = 0;
    StreamReadU16(stream, value);
    count = value;
  } else {
    StreamReadU32(stream, count);
  }
  // Tested before the value, because a count that was cut short could still be 0 here and pass as
  // an empty section.
  if (stream.HasFailed()) {
    error = std::string("the ") + what + " count is cut short";
    return false;
  }
  if (count != 0) {
    error = std::to_string(count) + " " + what + ", which this build cannot show";
    return false;
  }
  return true;
}

// Patterns, pattern textures, layer masks, light-map placements, patches and
// decals, all without entries.
bool ReadEmptyTerrain(CBaseStreamIn& stream, std::string& error) {
  if (!ReadNone<uint16_t>(stream, "patterns", error) || !ReadNone<uint16_t>(stream, "pattern textures", error) ||
      !ReadNone<uint16_t>(stream, "layer-mask textures", error) ||
      !ReadNone<uint16_t>(stream, "layer-mask placements", error)) {
    return false;
  }
  uint8_t version = 0;
  uint8_t sets = 1;
  StreamReadU8(stream, version);
  // Below version 4 no set count is stored and one set is assumed. Version 3 thus reads one
  // placement count, while version 4 with a set byte of 2 reads two, and with 0 reads none.
  if (version >= 4) StreamReadU8(stream, sets);
  if (stream.HasFailed()) {
    error = "the light-map placements are cut short";
    return false;
  }
  for (uint32_t s = 0; s < sets; ++s) {
    if (!ReadNone<uint32_t>(stream, "light-map placements", error)) return false;
  }
  if (!ReadNone<uint32_t>(stream, "patches", error)) return false;
  // These six bytes are read to move the stream on to the decal counts; their values are not used.
  uint32_t headerValue = 0;
  uint16_t headerWord = 0;
  StreamReadU32(stream, headerValue);
  StreamReadU16(stream, headerWord);
  return ReadNone<uint16_t>(stream, "decal texture pairs", error) &&
         ReadNone<uint16_t>(stream, "decal templates", error) && ReadNone<uint16_t>(stream, "decals", error);
}

}  // namespace

std::unique_ptr<CLevelSection> CLevelSectionReader::Read(ELevelSection section, CBaseStreamIn& stream,
                                                         int32_t lightingVariant, CBaseProgress& /*progress*/,
                                                         std::string& error) {
  bool ok = false;
  switch (section) {
    case ELevelSection::LightScene: {
      auto scene = std::make_unique<CLightScene>(stream, lightingVariant);
      if (!scene->GetError().empty()) {
        error = scene->GetError();
        return nullptr;
      }
      return scene;
    }
    case ELevelSection::WaterScene: {
      // Both are needed for a scene. With either one missing, only the empty form below is
      // accepted.
      if (m_waterTemplates != nullptr && m_meshGrids != nullptr) {
        auto scene = std::make_unique<CWaterScene>(*m_waterTemplates, *m_meshGrids, stream, lightingVariant);
        if (!scene->GetError().empty()) {
          error = scene->GetError();
          return nullptr;
        }
        return scene;
      }
      uint8_t version = 0;
      StreamReadU8(stream, version);
      // A failed read skips this test, so that the message does not quote a version that was never
      // read.
      if (!stream.HasFailed() && version >= 2) {
        error = "version " + std::to_string(version) + " carries an environment texture, which this build cannot show";
        break;
      }
      ok = ReadNone<uint32_t>(stream, "water instances", error);
      break;
    }
    case ELevelSection::Terrain: ok = ReadEmptyTerrain(stream, error); break;
    case ELevelSection::VolumeFX:
      if (m_volumeFactory != nullptr) {
        auto scene = std::make_unique<VolumeFX::CScene>(*m_volumeFactory);
        if (!scene->Load(stream, static_cast<uint32_t>(lightingVariant))) {
          error = scene->GetError();
          return nullptr;
        }
        return scene;
      }
      // The instance count is read only after the template count proved to be 0, so the error
      // names the first of the two that holds content.
      ok = ReadNone<uint32_t>(stream, "volume-effect templates", error) &&
           ReadNone<uint32_t>(stream, "volume-effect instances", error);
      break;
  }
  // An empty section still gives a plain object, since Load takes null to mean failure. The casts
  // in the scene getters then return null for it, so it is passed over in drawing.
  return ok ? std::make_unique<CLevelSection>() : nullptr;
}

CLevel::CLevel(CLevelSectionReader* reader) : m_reader(reader), m_entities(std::make_unique<CStaticEntityScene>()) {}

CLevel::~CLevel() {
  // Groups hold references to entities of the scene.
  m_groups.reset();
  m_sections[static_cast<int>(ELevelSection::Terrain)].reset();
  m_entities.reset();
  m_sections[static_cast<int>(ELevelSection::WaterScene)].reset();
  m_sections[static_cast<int>(ELevelSection::LightScene)].reset();
  m_ambient.reset();
  m_sections[static_cast<int>(ELevelSection::VolumeFX)].reset();
  m_heightfield.reset();
}

bool CLevel::Fail(const std::string& message) {
  m_error = message;
  return false;
}

bool CLevel::Load(CBaseStreamIn& stream, const CMatVector3& reference, float radius, int32_t lightingVariant,
                  CBaseProgress& progress) {
  // Shared by the levels made without a reader. Load gives it neither water kinds nor a volume
  // factory, so it accepts only the empty forms of those sections.
  static CLevelSectionReader baseReader;
  CLevelSectionReader& reader = m_reader != nullptr ? *m_reader : baseReader;
  m_error.clear();
  // The member is set again only at the very end, so after a failed load GetGroups returns null
  // and Update has no groups to resolve.
  m_groups.reset();
  m_sections[static_cast<int>(ELevelSection::LightScene)].reset();

  progress.BeginStep(kHeightfieldStep.weight, kHeightfieldStep.label);
  auto heightfield = std::make_unique<CHeightfield>(stream);
  progress.EndStep();
  if (!heightfield->IsValid()) return Fail(heightfield->GetError());
  m_heightfield = std::move(heightfield);

  const auto readOther = [&](ELevelSection section, const SectionStep& step) {
    progress.BeginStep(step.weight, step.label);
    // Emptied before the read, so a failed section leaves null here, and the old and the new one
    // do not exist at the same time.
    auto& slot = m_sections[static_cast<int>(section)];
    slot.reset();
    std::string error;
    slot = reader.Read(section, stream, lightingVariant, progress, error);
    // Closed before the result is tested, so a failing section does not leave its progress step
    // open.
    progress.EndStep();
    if (!slot) return Fail(std::string(SectionLabel(section)) + ": " + error + StreamOffsetText(stream));
    return true;
  };
  if (!readOther(ELevelSection::LightScene, kLightSceneStep)) return false;
  // Asked for as soon as the light scene exists, ahead of the remaining sections. The pointer is
  // null when the reader returned some other kind of section.
  if (CLightScene* lights = GetLightScene()) lights->GetLightMaps().RequestNear(reference, radius);
  if (!readOther(ELevelSection::WaterScene, kWaterSceneStep)) return false;

  progress.BeginStep(kAmbientStep.weight, kAmbientStep.label);
  m_ambient.reset();
  auto ambient = std::make_unique<CSndAmbientScene>(stream, lightingVariant);
  progress.EndStep();
  if (stream.HasFailed())
    return Fail(std::string(kAmbientStep.label) + ": the section is damaged" + StreamOffsetText(stream));
  m_ambient = std::move(ambient);

  if (!readOther(ELevelSection::Terrain, kTerrainStep)) return false;
  if (!readOther(ELevelSection::VolumeFX, kVolumeFXStep)) return false;

  progress.BeginStep(kGroupsStep.weight, kGroupsStep.label);
  auto groups = std::make_unique<CGroups>(stream);
  progress.EndStep();
  if (!groups->IsValid()) return Fail(groups->GetError());
  m_groups = std::move(groups);
  return true;
}

void CLevel::Update(float gameStep, float realStep, const std::vector<CMatFrustum>& views, uint32_t stamp,
                    const CMatVector3& reference, float radius, CScnTextureSet* textures, bool allowRebuild) {
  if (CLightScene* lights = GetLightScene(); lights != nullptr && textures != nullptr)
    lights->GetLightMaps().Update(reference, radius, *textures);
  m_entities->Update(gameStep, stamp, views, allowRebuild);
  // Sum of the game steps, which CollectVisible passes on to the water: on a new level, steps of
  // 0.5 and 0.25 give 0.75.
  m_waterTime += gameStep;
  if (CWaterScene* water = GetWaterScene()) water->Update(gameStep, views, stamp);
  if (m_ambient) m_ambient->Update(realStep);
  if (m_groups && !m_groups->IsResolved())
    m_groups->Resolve(*m_entities, m_reader != nullptr ? m_reader->GetTerrainWorld() : nullptr);
}

void CLevel::UpdateTerrain(const CMatFrustum& view) {
  if (m_reader != nullptr && GetSection(ELevelSection::Terrain) != nullptr) m_reader->UpdateTerrain(view);
}

void CLevel::CollectVisible(CScnList& list, bool shadowPass, const CDspContext* context) const {
  CollectVisible(list, shadowPass, context, context);
}

void CLevel::CollectVisible(CScnList& list, bool shadowPass, const CDspContext* context,
                            const CDspContext* waterContext) const {
  if (CLightScene* lights = GetLightScene()) lights->CollectVisible(list);
  m_entities->CollectVisible(shadowPass ? 1u : 0u, list, context);
  // Water is drawn outside shadow passes only.
  if (CWaterScene* water = GetWaterScene(); water != nullptr && !shadowPass)
    water->CollectVisible(0, list, m_waterTime, waterContext);
  if (VolumeFX::CScene* volumes = GetVolumeFXScene(); volumes != nullptr && !shadowPass) volumes->CollectVisible(list);
}

CLightScene* CLevel::GetLightScene() const {
  return dynamic_cast<CLightScene*>(m_sections[static_cast<int>(ELevelSection::LightScene)].get());
}

// Null both when no water section is loaded and when the reader kept it as a plain section, so
// callers need just one test.
CWaterScene* CLevel::GetWaterScene() const {
  return dynamic_cast<CWaterScene*>(m_sections[static_cast<int>(ELevelSection::WaterScene)].get());
}

VolumeFX::CScene* CLevel::GetVolumeFXScene() const {
  return dynamic_cast<VolumeFX::CScene*>(m_sections[static_cast<int>(ELevelSection::VolumeFX)].get());
}

}  // namespace Visual
