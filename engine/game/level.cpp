/*
 * Reads a level from one stream, front to back, and then steps its managers. Load passes the
 * stream in turn to the visual level, the entity records, the state block and the logic level, so
 * each part has to end exactly where the next begins. ReadEntities gathers the visual entities
 * that own a state entry and the entities absent at this hour; ReadStates checks the block against
 * the first list. ApplyEntityStates has to come after Load: it plays the kept block into the
 * entities and empties both lists. A failure travels up as false, with its reason in m_error.
 */
#include "engine/game/level.h"

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/math/transform.h"
#include "engine/game/entity.h"
#include "engine/game/ground_decals.h"
#include "engine/game/move_effects.h"
#include "engine/game/water_effects.h"
#include "engine/logic/level.h"
#include "engine/terrain/main.h"
#include "engine/terrain/world.h"
#include "engine/visual/entity.h"
#include "engine/visual/level.h"

namespace Game {

namespace {

// A higher version byte is lowered to this one, so such a file is read with the version 2 layout.
constexpr uint8_t kNewestVersion = 2;

// A stream that cannot tell its remaining length passes here; a short one is then caught by the
// failure checks after the reads.
bool Fits(CBaseStreamIn& stream, uint64_t bytes) {
  const uint64_t remaining = stream.Remaining();
  return remaining == CBaseStreamIn::kUnknownRemaining || bytes <= remaining;
}

}  // namespace

CLevel::CLevel(const CLevelRules& rules) : m_rules(rules) {}

// The move effects hold a plain pointer to the ground manager, so they go before it.
CLevel::~CLevel() {
  m_entities.reset();
  m_states.reset();
  m_stateEntities.clear();
  m_absent.clear();
  m_moves.reset();
  m_water.reset();
  m_ground.reset();
}

// The cast holds because Load puts nothing but a Ground::CManager into m_ground; before that the
// result is null.
Ground::CManager* CLevel::GetGroundManager() const { return static_cast<Ground::CManager*>(m_ground.get()); }

// Returns false in every case, so a caller can record the error and leave in one statement; the
// text becomes, for example, "Version: the file is empty".
bool CLevel::Fail(const std::string& part, const std::string& what) {
  m_error = part + ": " + what;
  return false;
}

bool CLevel::Load(CBaseStreamIn& stream, Visual::CLevel& visual, Logic::CLevel* logic, PatchGround::CMain* terrainMain,
                  const CMatVector3& lightMapPoint, float lightMapRange, bool night, CBaseProgress& progress) {
  m_error.clear();
  StreamReadU8(stream, m_version);
  if (stream.HasFailed()) return Fail("Version", "the file is empty");
  if (m_version > kNewestVersion) m_version = kNewestVersion;
  if (m_rules.descriptions == nullptr) return Fail("Game Level", "there are no entity descriptions");
  // Made after the check above because the description table is dereferenced here, and before
  // ReadEntities, which creates its entities through this manager.
  m_entities = std::make_unique<CEntityManager>(*m_rules.descriptions, visual.GetStaticEntityScene());

  progress.BeginStep(0.6f, "Visual Level");
  const bool visualRead = visual.Load(stream, lightMapPoint, lightMapRange, night ? 1 : 0, progress);
  progress.EndStep();
  if (!visualRead) return Fail("Visual Level", visual.GetError());
  // The visual part has made the terrain's world.
  PatchGround::CWorld* terrain = terrainMain != nullptr ? terrainMain->GetWorld() : nullptr;

  progress.BeginStep(0.4f, "Game Level");
  const bool entitiesRead = ReadEntities(stream, night);
  progress.EndStep();
  if (!entitiesRead) return false;
  // Needs the list ReadEntities has just filled, since the block itself carries no entry count.
  if (!ReadStates(stream)) return false;

  if (m_version != 0) {
    progress.BeginStep(0.6f, "Logic Level");
    // A null logic level counts as read and leaves its sections in the stream; the error line
    // below is therefore reached only with a real logic level.
    const bool logicRead = logic == nullptr || logic->Load(stream, &progress);
    if (logicRead && logic != nullptr && terrain != nullptr) logic->bounds = terrain->GetBounds();
    progress.EndStep();
    if (!logicRead) return Fail("Logic Level", logic->GetLoadError());
  }

  // The managers come last, so a load that fails earlier has not built them; Update and
  // GetGroundManager accept their absence.
  auto ground = std::make_unique<Ground::CManager>(terrain, m_rules.decals);
  Ground::CManager* decals = ground.get();
  m_ground = std::move(ground);
  m_water = std::make_unique<CWaterManager>(visual.GetWaterScene(), m_rules.water);
  m_moves = std::make_unique<CMoveEffectManager>(visual.GetWaterScene(), m_rules.moves, decals);
  return true;
}

bool CLevel::ReadEntities(CBaseStreamIn& stream, bool night) {
  // 4 bytes of description id, 12 of position, 36 of axes and 3 times 4 of id, variant and time of
  // day make 64; version 2 adds the flag byte.
  const uint32_t recordBytes = kRecordBytes + (m_version >= 2 ? 1u : 0u);
  uint32_t count = 0;
  StreamReadU32(stream, count);
  if (stream.HasFailed()) return Fail("Game Level", "the entity count is cut short");
  // The product is taken in 64 bits: 0x04000000 records of 64 bytes would wrap to 0 in 32 bits and
  // pass. The test precedes the reserve, so a damaged count is refused before memory is asked for
  // it when the stream knows its length.
  if (!Fits(stream, uint64_t{count} * recordBytes))
    return Fail("Game Level", std::to_string(count) + " entity records exceed the file");
  m_stateEntities.reserve(count);
  // Gives 1 by day and 2 by night; a record with timeOfDay 3 is present at both, one with 0 at
  // neither.
  const uint32_t presentNow = 1u << (night ? 1 : 0);
  CMatTransform transform = kMatIdentityTransform;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t descriptionId = 0;
    uint32_t entityId = 0;
    uint32_t variant = 0;
    uint32_t timeOfDay = 0;
    uint8_t renderFlags = 0;
    StreamReadU32(stream, descriptionId);
    StreamReadF32(stream, transform.position.x);
    StreamReadF32(stream, transform.position.y);
    StreamReadF32(stream, transform.position.z);
    for (CMatVector3* axis : {&transform.axisX, &transform.axisY, &transform.axisZ}) {
      StreamReadF32(stream, axis->x);
      StreamReadF32(stream, axis->y);
      StreamReadF32(stream, axis->z);
    }
    StreamReadU32(stream, entityId);
    StreamReadU32(stream, variant);
    StreamReadU32(stream, timeOfDay);
    if (m_version >= 2) StreamReadU8(stream, renderFlags);
    if (stream.HasFailed()) return Fail("Game Level", "entity record " + std::to_string(i + 1) + " is cut short");
    CStaticEntity* entity = m_entities->CreateStaticEntity(descriptionId, transform, entityId, variant, true);
    // An absent entity is still created, because its state entry sits in the block and has to be
    // matched. The pointer may be null here; ApplyEntityStates skips those.
    if ((timeOfDay & presentNow) == 0) m_absent.push_back(entity);
    if (entity != nullptr && entity->GetVisualEntity() != nullptr) {
      entity->GetVisualEntity()->SetLevelFlags(renderFlags);
      // The order of this list is the order of the entries in the state block; nothing else ties
      // an entry to its entity.
      m_stateEntities.push_back(entity->GetVisualEntity());
    }
  }
  return true;
}

bool CLevel::ReadStates(CBaseStreamIn& stream) {
  uint32_t size = 0;
  StreamReadU32(stream, size);
  if (stream.HasFailed()) return Fail("Entity States", "the block size is cut short");
  if (!Fits(stream, size))
    return Fail("Entity States", "a block of " + std::to_string(size) + " bytes exceeds the file");
  std::vector<uint8_t> block(size);
  if (size != 0 && !stream.Read(block.data(), size)) {
    stream.SetFailed();
    return Fail("Entity States", "the block is cut short");
  }
  // Every created entity has its entry, and every entry lies inside the
  // block: checked now, so that a damaged block refuses the level before
  // anything is applied.
  size_t offset = 0;
  for (size_t i = 0; i < m_stateEntities.size(); ++i) {
    if (offset + 2 > block.size())
      return Fail("Entity States",
                  "entry " + std::to_string(i + 1) + " of " + std::to_string(m_stateEntities.size()) + " is missing");
    // Low byte first: the bytes 0x34 0x12 give a length of 0x1234.
    const size_t length = size_t{block[offset]} | size_t{block[offset + 1]} << 8;
    offset += 2;
    if (offset + length > block.size())
      return Fail("Entity States", "entry " + std::to_string(i + 1) + " runs past the block");
    offset += length;
  }
  m_states = std::make_unique<CBaseMemoryStreamIn>(block.data(), size, true, false);
  return true;
}

// Runs once per load: m_states is null afterwards, so another call applies nothing and returns
// true. A damaged entry stops the loop, but the clean-up below still takes place.
bool CLevel::ApplyEntityStates() {
  bool whole = true;
  for (size_t i = 0; i < m_stateEntities.size() && m_states != nullptr && whole; ++i) {
    uint16_t length = 0;
    StreamReadU16(*m_states, length);
    const int32_t at = m_states->Tell();
    // Each entity reads from a sub-stream made for its own entry, while the outer stream moves on
    // by the stored length, whatever ReadState used.
    std::unique_ptr<CBaseStreamInSeekable> entry = m_states->CreateSubStream(static_cast<uint32_t>(at), length);
    if (m_states->HasFailed() || entry == nullptr || !m_stateEntities[i]->ReadState(*entry) ||
        !m_states->Skip(length)) {
      whole = Fail("Entity States", "entry " + std::to_string(i + 1) + " is damaged");
    }
  }
  m_states.reset();
  // These are plain pointers to visual entities, so the list is dropped before the removals below.
  m_stateEntities.clear();
  for (CStaticEntity* entity : m_absent) {
    if (entity != nullptr) m_entities->RemoveEntity(entity);
  }
  m_absent.clear();
  return whole;
}

CStaticEntity* CLevel::FindStaticEntity(uint32_t entityId) const {
  return m_entities != nullptr ? m_entities->FindEntity(entityId, true, true) : nullptr;
}

// Each manager is tested on its own, so a level that is not loaded, or only partly, can still be
// stepped.
void CLevel::Update(float scaledStep) {
  if (m_entities != nullptr) m_entities->Update(scaledStep);
  if (m_moves != nullptr) m_moves->Update(scaledStep);
  if (auto* ground = GetGroundManager()) ground->Update(scaledStep);
  if (m_water != nullptr) m_water->Update(scaledStep);
}

}  // namespace Game
