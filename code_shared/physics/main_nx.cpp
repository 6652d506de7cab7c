/*
 * Runs the physics world behind the CPskMain interface on an nx::Scene: it advances time in fixed
 * steps, keeps tables of materials, actors and controllers, and answers ray and overlap queries. A
 * failed start leaves m_scene null and fills the error texts, and calls that need the scene then
 * return early with an empty result. Engine objects point back to their kit objects through
 * userData, which is how a ray hit finds its actor and material. m_lock guards the scene: ray
 * casts share it, while Simulate and changes to the scene take it exclusively, and one thread must
 * not take it twice.
 */
#include "code_shared/physics/main_nx.h"

#include <cmath>
#include <mutex>
#include <new>

#include "code_shared/base/system_info.h"
#include "code_shared/base/text_util.h"
#include "code_shared/physics/character_controller_nx.h"
#include "code_shared/physics/joint_nx.h"

// Filled by Create even when the engine start failed, whereas Backend is set only by a successful
// start.
CPskMain* CPskMain::Instance = nullptr;
CPskMainNX* CPskMainNX::Backend = nullptr;

CPskMain::~CPskMain() {
  // The comparison keeps the destruction of some other CPskMain object from clearing the pointer
  // to the current one.
  if (Instance == this) Instance = nullptr;
}

// Does nothing while an instance exists, so a second call keeps the first object and its gravity.
// If the object itself cannot be allocated, Instance stays null, so callers have to check it.
void CPskMain::Create(bool doNotCreate, const CMatVector3& gravity) {
  if (Instance != nullptr || doNotCreate) return;
  Instance = new (std::nothrow) CPskMainNX(gravity);
}

// The object must come from new. The derived destructor runs first, so Instance is still set while
// the back end takes itself down.
void CPskMain::Release() { delete this; }

namespace {

struct ErrorTexts {
  const char* language;
  const char16_t* caption;
  const char16_t* message;
};

// The kit's own texts, by language; languages not listed take the first.
constexpr ErrorTexts kErrorTexts[] = {
    {"eng", u"Error",
     u"Failed to initialize NVIDIA PhysX SDK. Please ensure that you've installed the latest NVIDIA PhysX driver."},
    {"ger", u"Fehler",
     u"NVIDIA PhysX SDK konnte nicht initialisiert werden. Bitte installieren sie die aktuellen NVIDIA PhysX "
     u"Systemtreiber."},
    {"fra", u"Erreur",
     u"L'initialisation du SDK PhysX de NVIDIA a \u00e9chou\u00e9. Veuillez v\u00e9rifier que le pilote NVIDIA PhysX "
     u"le plus r\u00e9cent est install\u00e9."},
    {"spa", u"Error",
     u"Fallo al inicializar\u00a0NVIDIA PhysX SDK.\u00a0Aseg\u00farate de que tienes instalado el controlador m\u00e1s "
     u"reciente de\u00a0NVIDIA PhysX."},
    {"ita", u"Errore",
     u"Impossibile inizializzare SDK NVIDIA PhysX. Assicurarsi che i driver NVIDIA PhysX pi\u00f9 aggiornati siano "
     u"installati."},
    {"rus", u"O\u0448\u0438\u0431\u043aa",
     u"\u041e\u0448\u0438\u0431\u043a\u0430 \u0438\u043d\u0438\u0446\u0438\u0430\u043b\u0438\u0437\u0430\u0446\u0438"
     u"\u0438\u00a0NVIDIA PhysX SDK. \u041f\u0440\u043e\u0432\u0435\u0440\u044c\u0442\u0435, \u0443\u0441\u0442\u0430"
     u"\u043d\u043e\u0432\u0438\u043b\u0438 \u043b\u0438 \u0432\u044b \u043f\u043e\u0441\u043b\u0435\u0434\u043d\u044e"
     u"\u044e \u0432\u0435\u0440\u0441\u0438\u044e \u0434\u0440\u0430\u0439\u0432\u0435\u0440\u0430 \u0434\u043b\u044f "
     u"NVIDIA PhysX."},
    {"cze", u"Z\u00e1vada",
     u"Inicializace NVIDIA PhysX SDK selhala. Zajist\u011bte, \u017ee m\u00e1te nainstalovan\u00fd "
     u"nejnov\u011bj\u0161\u00ed "
     u"ovlada\u010d NVIDIA PhysX."},
};

// The language index is range-checked before it is used on kBaseLanguages. Without system info,
// with an index out of range or with a code that is not in the table, the first entry (English) is
// returned, so the result is a valid reference in each case.
const ErrorTexts& TextsForCurrentLanguage() {
  const CBaseSystemInfo* info = CBaseSystemInfo::Instance();
  if (info != nullptr && info->m_language >= 0 && info->m_language < kBaseLanguageCount) {
    const std::string code = kBaseLanguages[info->m_language].m_lowerCode;
    for (const ErrorTexts& texts : kErrorTexts)
      if (code == texts.language) return texts;
  }
  return kErrorTexts[0];
}

nx::ShapesType KindOf(bool staticOnly) { return staticOnly ? nx::kStaticShapes : nx::kAllShapes; }

// Follows the engine's material index to the kit material stored in userData. Gives null when the
// index has no material or the material carries no kit object, and callers must handle that.
CPskMaterialNX* KitMaterial(const nx::Scene& scene, uint16_t engineIndex) {
  const nx::Material* engine = scene.getMaterialFromIndex(engineIndex);
  return engine != nullptr ? static_cast<CPskMaterialNX*>(engine->userData) : nullptr;
}

// The cast names CPskActorNX because that is the exact pointer type CreateActor stored in
// userData; casting straight to the base class would skip the conversion between the two.
CPskActor* KitActor(const nx::Shape* shape) {
  return shape != nullptr ? static_cast<CPskActorNX*>(shape->getActor().userData) : nullptr;
}

// The three sets of hint bits passed to the casts. They are nested: 0x95 is 0x97 without bit 0x02,
// and 0x15 is 0x95 without bit 0x80. A cast that starts to read more fields of the hit has to ask
// for them here.
constexpr uint32_t kHintsFull = 0x97;
constexpr uint32_t kHintsBriefFiltered = 0x95;
constexpr uint32_t kHintsBrief = 0x15;

// Needs a hit with a non-null shape, so both callers test for a miss first. A field the engine did
// not mark as filled gets a default instead of stale data: distance 0, point at the default
// vector, normal straight up (0, 1, 0).
CPskRayHit FullHit(const nx::RaycastHit& hit, int32_t materialValue) {
  CPskRayHit result;
  result.m_hit = true;
  result.m_distance = (hit.flags & nx::kHitDistance) != 0 ? hit.distance : 0.0f;
  result.m_point = (hit.flags & nx::kHitImpact) != 0 ? PskFromEngine(hit.worldImpact) : CMatVector3();
  result.m_normal = (hit.flags & nx::kHitNormal) != 0 ? PskFromEngine(hit.worldNormal) : CMatVector3(0, 1, 0);
  result.m_shapeGroup = hit.shape->getGroup();
  result.m_actor = KitActor(hit.shape);
  result.m_materialValue = materialValue;
  return result;
}

// Keeps the nearest hit whose kit material passes the flag test and whose
// actor the filter accepts.
class CPskNxRayCallback final : public nx::RaycastReport {
 public:
  // The wanted value is masked once here, because onHit compares it with flags that are already
  // masked. With value 0x6 and mask 0x3 it is stored as 0x2, so a material with flags 0xE matches
  // (0xE & 0x3 = 0x2); left at 0x6 it could not match anything.
  CPskNxRayCallback(const nx::Scene& scene, bool wanted, uint32_t flagValue, uint32_t flagMask, float maxDistance,
                    CPskRayFilter* filter)
      : m_wanted(wanted), m_scene(scene), m_flagValue(flagValue & flagMask), m_flagMask(flagMask), m_filter(filter) {
    // Starting the best distance at the limit makes one comparison in onHit serve both as range
    // check and as search for the nearest. A hit at exactly maxDistance is not taken.
    m_best.distance = maxDistance;
  }

  // Returns true on every path, so the cast goes on after a rejected hit as well as after an
  // accepted one. The tests run from cheap to costly, with the caller's filter last.
  bool onHit(const nx::RaycastHit& hit) override {
    const CPskMaterialNX* material = KitMaterial(m_scene, hit.materialIndex);
    // Shapes without a kit material are invisible to filtered casts, while the plain Raycast
    // reports them with material value 0.
    if (material == nullptr) return true;
    // With wanted false the test is turned round and matching materials are skipped. A mask of 0
    // matches every material, so it lets all through when wanted is true and none when it is
    // false.
    if (((material->m_filterFlags & m_flagMask) == m_flagValue) != m_wanted) return true;
    // Strictly nearer, so of two hits at the same distance the first one reported stays. With a
    // limit of 10 and hits at 7, 4 and 4, the 7 is taken, then the first 4. Written as a negated
    // test, it also rejects a distance that is not a number.
    if (!(hit.distance < m_best.distance)) return true;
    if (m_filter != nullptr) {
      // A shape without a kit actor (the ground plane) counts as user
      // value 0.
      const nx::Actor& engineActor = hit.shape->getActor();
      const CPskActor* actor = KitActor(hit.shape);
      // The filter sees only hits nearer than the best so far, so it must not be used to count or
      // collect hits. It runs while the cast holds m_lock, so it must not call back end methods
      // that take the lock.
      if (!m_filter->Accept(engineActor.getGroup(), actor != nullptr ? actor->m_userValue : 0)) return true;
    }
    // Stored together with the hit, so the value belongs to the same surface as Best().
    m_materialValue = material->m_userValue;
    m_best = hit;
    return true;
  }

  // Only hits nearer than the best so far can be taken.
  float getMaxUsefulDistance() const override { return m_best.distance; }

  const nx::RaycastHit& Best() const { return m_best; }
  int32_t MaterialValue() const { return m_materialValue; }

 private:
  bool m_wanted;
  const nx::Scene& m_scene;
  // Its shape stays null until a hit is accepted, and the casts read that as a miss.
  nx::RaycastHit m_best;
  uint32_t m_flagValue;
  uint32_t m_flagMask;
  int32_t m_materialValue = 0;
  CPskRayFilter* m_filter;
};

}  // namespace

// The gravity is kept because ResetScene builds its new scene from it. The error caption is set
// even on success; the error text is filled only on failure.
CPskMainNX::CPskMainNX(const CMatVector3& gravity, int32_t failWithCode) : m_gravity(gravity) {
  const ErrorTexts& texts = TextsForCurrentLanguage();
  m_errorCaption = texts.caption;
  m_initialised = failWithCode <= 0;
  if (!m_initialised) {
    m_errorText = texts.message;
    const std::string code = "\r\nCode: " + std::to_string(failWithCode);
    // The code goes in one character at a time, widening plain ASCII to 16-bit units. A code of 7
    // ends the message with a new line reading "Code: 7".
    m_errorText.append(code.begin(), code.end());
    return;
  }
  m_scene = std::make_unique<nx::Scene>(PskToEngine(gravity));
  // ResetScene sets the same value again, so a threshold given through SetBounceThreshold lasts
  // until the next reset.
  m_scene->setBounceThreshold(-3.0f);
  // Reached only after a successful start; the failure path returned earlier and leaves Backend
  // alone.
  Backend = this;
}

// The order matters: controllers, actors and materials go first, and the scene that holds their
// engine objects goes last.
CPskMainNX::~CPskMainNX() {
  {
    std::unique_lock lock(m_lock);
    // Walks a copy, so the table may change while Detach runs. Detach is called with the lock held
    // and must not take it. The controllers are detached here, not deleted.
    for (CPskCharacterControllerNX* controller : std::vector<CPskCharacterControllerNX*>(m_controllers))
      controller->Detach();
    m_controllers.clear();
  }
  // Runs outside the block above because OnActorReleased takes the lock itself. The copy still
  // holds the pointers when slots in m_actors are set to null.
  for (CPskActorNX* actor : std::vector<CPskActorNX*>(m_actors))
    if (actor != nullptr) actor->Release();
  m_actors.clear();
  // Deletes the materials whatever their reference count, so a material pointer kept elsewhere is
  // dead after this.
  for (auto& entry : m_materials) delete entry.second;
  m_materials.clear();
  m_scene.reset();
  if (Backend == this) Backend = nullptr;
}

// Expects a scene and a held lock; Simulate sees to both.
void CPskMainNX::Step(float dt) {
  m_scene->simulate(dt);
  ++m_stepCount;
}

// The lock is held from the controllers' move to the last sync, so PreStepMove and both
// SyncFromEngine methods must not take it. A short dt may run no step at all and just add to the
// accumulator; with dt 0.04 from an empty accumulator, two steps run and about 0.0067 s waits for
// the next call.
void CPskMainNX::Simulate(float dt) {
  if (m_scene == nullptr) return;
  std::unique_lock lock(m_lock);
  // Counts the full dt, including time that the step limit drops below.
  m_totalTime += dt;
  for (CPskCharacterControllerNX* controller : m_controllers) controller->PreStepMove(dt);
  m_accumulator += dt;
  // A zero dt makes one engine step of length zero, which changes no accumulated time but still
  // counts as a step.
  if (dt == 0.0f) {
    Step(0.0f);
  } else {
    uint32_t steps = 0;
    while (m_accumulator >= kStep && steps < kMaxStepsPerCall) {
      Step(kStep);
      m_accumulator -= kStep;
      ++steps;
    }
    // Reached with a whole step left over only when the limit was hit. A dt of 2 s runs 60 steps
    // and leaves about 1 s; the remainder drops the whole steps in it and keeps the fraction, so
    // the accumulator is back under one step.
    if (m_accumulator >= kStep) m_accumulator = std::fmod(m_accumulator, kStep);
  }
  for (CPskActorNX* actor : m_dynamicActors)
    if (actor != nullptr) actor->SyncFromEngine();
  for (CPskCharacterControllerNX* controller : m_controllers) controller->SyncFromEngine();
}

void CPskMainNX::SetBounceThreshold(float value) {
  if (m_scene == nullptr) return;
  std::unique_lock lock(m_lock);
  m_scene->setBounceThreshold(value);
}

// Replaces the scene by an empty one with the original gravity and carries the materials over.
// Time and step counts run on; the accumulator starts again at zero.
void CPskMainNX::ResetScene() {
  if (m_scene == nullptr) return;
  std::unique_lock lock(m_lock);
  std::vector<CPskMaterialNX*> byIndex;
  for (auto& entry : m_materials) {
    // The index is read and the engine values are saved by Detach while the old scene still
    // exists; after the swap below they could not be fetched.
    const uint16_t index = entry.second->GetEngineIndex();
    entry.second->Detach();
    // Sorts the materials by their old engine index, since the map is ordered by name. With
    // indices 1 and 3 the vector grows to four slots, and the empty slots 0 and 2 are skipped when
    // attaching.
    if (byIndex.size() < size_t{index} + 1) byIndex.resize(size_t{index} + 1, nullptr);
    byIndex[index] = entry.second;
  }
  m_accumulator = 0.0f;
  // Lets holders of engine objects notice that these belonged to an earlier scene.
  ++m_sceneGeneration;
  m_scene = std::make_unique<nx::Scene>(PskToEngine(m_gravity));
  m_scene->setBounceThreshold(-3.0f);
  for (CPskMaterialNX* material : byIndex)
    if (material != nullptr) material->Attach(*m_scene);
}

// Names are compared in lower case, so "Ice" and "ICE" give the same material. A new material
// starts with one reference and a found one gains one, so every call needs its own Release.
CPskMaterial* CPskMainNX::GetMaterial(const std::string& name) {
  std::string key = name;
  MakeLowerCase(key);
  auto found = m_materials.find(key);
  if (found != m_materials.end()) {
    found->second->AddReference();
    return found->second;
  }
  std::unique_lock lock(m_lock);
  // Stays null without a scene; the material is still made and entered in the table.
  nx::Material* engine = nullptr;
  if (m_scene != nullptr) {
    nx::MaterialDesc desc;
    desc.dirOfAnisotropy = nx::Vec3{1, 0, 0};
    engine = m_scene->createMaterial(desc);
  }
  auto* material = new CPskMaterialNX(*this, key, engine);
  m_materials[key] = material;
  return material;
}

// Adds no reference, so the caller must not release the result, and may use it only while someone
// else holds the material. Null when the name is unknown.
CPskMaterial* CPskMainNX::FindMaterial(const std::string& name) {
  std::string key = name;
  MakeLowerCase(key);
  auto found = m_materials.find(key);
  return found != m_materials.end() ? found->second : nullptr;
}

// Takes the lock, so it must be called without it. It gives the engine material back and drops the
// table entry; the kit object itself is not deleted here.
void CPskMainNX::OnMaterialReleased(CPskMaterialNX& material) {
  std::unique_lock lock(m_lock);
  if (m_scene != nullptr && material.GetEngineMaterial() != nullptr)
    m_scene->releaseMaterial(*material.GetEngineMaterial());
  for (auto it = m_materials.begin(); it != m_materials.end(); ++it) {
    // Looks for the object, not its name, and stops at once because the erased iterator may not be
    // advanced.
    if (it->second == &material) {
      m_materials.erase(it);
      break;
    }
  }
}

CPskActorLayout* CPskMainNX::CreateActorLayout(const std::string& name, bool isStatic, bool isKinematic,
                                               int32_t group) {
  // Group 10 stands for the default: 0 for a static layout, 1 for others. A caller therefore
  // cannot put a layout in group 10 itself. Other values are narrowed to 16 bits.
  if (group == 10) group = isStatic ? 0 : 1;
  return new (std::nothrow) CPskActorLayoutNX(name, isStatic, isKinematic, static_cast<int16_t>(group));
}

CPskActor* CPskMainNX::CreateActor(CPskActorLayout* layout, const CMatTransform& pose) {
  if (layout == nullptr || m_scene == nullptr) return nullptr;
  // The cast is unchecked, so the layout must come from CreateActorLayout of this back end.
  auto* nxLayout = static_cast<CPskActorLayoutNX*>(layout);
  std::unique_lock lock(m_lock);
  nx::Actor* engine = nxLayout->CreateNxActor(*m_scene, pose);
  if (engine == nullptr) return nullptr;
  // The slot the actor gets from the push_back further down. Nothing between the two may add to
  // m_actors, or OnActorReleased would clear another actor's slot.
  const int32_t tableIndex = static_cast<int32_t>(m_actors.size());
  const bool isStatic = layout->IsStatic();
  auto* actor = new CPskActorNX(*this, *engine, tableIndex, isStatic);
  if (nxLayout->IsKinematic()) {
    engine->raiseBodyFlag(nx::kBodyKinematic);
    actor->MarkKinematic();
  }
  // Ray casts find the kit actor through this pointer.
  engine->userData = actor;
  if (!isStatic) engine->raiseBodyFlag(nx::kBodyVisualization);
  actor->PlaceAt(pose);
  if (isStatic) {
    // The lock is already held here, as the controller table needs.
    NotifyControllersSceneChanged();
  } else {
    bool placed = false;
    // Slots freed by released actors are used again, since nothing refers to them by index. With
    // the table [A, null, C] a new actor takes the middle slot and the size stays 3.
    for (CPskActorNX*& entry : m_dynamicActors) {
      if (entry == nullptr) {
        entry = actor;
        placed = true;
        break;
      }
    }
    if (!placed) m_dynamicActors.push_back(actor);
  }
  m_actors.push_back(actor);
  ++m_actorsCreated;
  if (isStatic) {
    ++m_staticActorsCreated;
  } else {
    ++m_dynamicActorsCreated;
  }
  return actor;
}

// Takes the lock, so the caller must not hold it. Slots are set to null and not erased, because
// erasing would shift the table indices stored in later actors.
void CPskMainNX::OnActorReleased(CPskActorNX& actor) {
  std::unique_lock lock(m_lock);
  const int32_t index = actor.GetTableIndex();
  if (index >= 0 && static_cast<size_t>(index) < m_actors.size()) m_actors[static_cast<size_t>(index)] = nullptr;
  if (!actor.IsStatic()) {
    for (CPskActorNX*& entry : m_dynamicActors)
      if (entry == &actor) entry = nullptr;
  }
  if (m_scene != nullptr) m_scene->releaseActor(actor.GetEngineActor());
}

// Needs neither scene nor lock. The caller frees the result with Release.
CPskTriangleMesh* CPskMainNX::CreateTriangleMesh(const void* cookedData, uint32_t size) {
  return new (std::nothrow) CPskTriangleMeshNX(nx::TriangleMesh::create(static_cast<const uint8_t*>(cookedData), size));
}

// The plane gets no kit actor and no userData, so it is in no actor table and ray hits on it
// report a null actor. The odd parameter name nx_ keeps the nx namespace usable in the body. A
// null material means engine index 0.
void CPskMainNX::CreateGroundPlane(float d, float nx_, float ny, float nz, CPskMaterial* material) {
  if (m_scene == nullptr) return;
  std::unique_lock lock(m_lock);
  nx::ShapeDesc plane;
  plane.type = nx::ShapeType::kPlane;
  plane.planeNormal = nx::Vec3{nx_, ny, nz};
  plane.planeD = d;
  plane.materialIndex = material != nullptr ? static_cast<CPskMaterialNX*>(material)->GetEngineIndex() : 0;
  plane.group = 0;
  nx::ActorDesc desc;
  // The description holds a pointer to the local plane, so both must live until createActor
  // returns.
  desc.shapes.push_back(&plane);
  m_scene->createActor(desc);
}

CPskRayHit CPskMainNX::RaycastFiltered(const CMatVector3& origin, const CMatVector3& direction, uint32_t groups,
                                       float maxDistance, bool staticOnly, uint32_t flagValue, uint32_t flagMask,
                                       bool wanted, CPskRayFilter* filter) {
  if (m_scene == nullptr) return CPskRayHit();
  std::shared_lock lock(m_lock);
  // The callback keeps a reference to the scene; the shared lock keeps ResetScene from replacing
  // it during the cast.
  CPskNxRayCallback callback(*m_scene, wanted, flagValue, flagMask, maxDistance, filter);
  m_scene->raycastAllShapes(PskToEngine(origin), PskToEngine(direction), callback, KindOf(staticOnly), groups,
                            maxDistance, kHintsFull);
  if (callback.Best().shape == nullptr) return CPskRayHit();
  return FullHit(callback.Best(), callback.MaterialValue());
}

CPskRayHit CPskMainNX::Raycast(const CMatVector3& origin, const CMatVector3& direction, uint32_t groups,
                               float maxDistance, bool staticOnly) {
  if (m_scene == nullptr) return CPskRayHit();
  std::shared_lock lock(m_lock);
  nx::RaycastHit hit;
  if (m_scene->raycastClosestShape(PskToEngine(origin), PskToEngine(direction), KindOf(staticOnly), hit, groups,
                                   maxDistance, kHintsFull) == nullptr)
    return CPskRayHit();
  const CPskMaterialNX* material = KitMaterial(*m_scene, hit.materialIndex);
  // A hit without a kit material is still a hit and reports material value 0.
  return FullHit(hit, material != nullptr ? material->m_userValue : 0);
}

CPskRayHitBrief CPskMainNX::RaycastBriefFiltered(const CMatVector3& origin, const CMatVector3& direction,
                                                 uint32_t groups, float maxDistance, bool staticOnly,
                                                 uint32_t flagValue, uint32_t flagMask, bool wanted) {
  CPskRayHitBrief result;
  if (m_scene == nullptr) return result;
  std::shared_lock lock(m_lock);
  // No actor filter here, so the choice rests on material flags and distance alone.
  CPskNxRayCallback callback(*m_scene, wanted, flagValue, flagMask, maxDistance, nullptr);
  m_scene->raycastAllShapes(PskToEngine(origin), PskToEngine(direction), callback, KindOf(staticOnly), groups,
                            maxDistance, kHintsBriefFiltered);
  const nx::RaycastHit& hit = callback.Best();
  if (hit.shape == nullptr) return result;
  result.m_hit = true;
  result.m_distance = (hit.flags & nx::kHitDistance) != 0 ? hit.distance : 0.0f;
  result.m_normal = (hit.flags & nx::kHitNormal) != 0 ? PskFromEngine(hit.worldNormal) : CMatVector3(0, 1, 0);
  result.m_shapeGroup = hit.shape->getGroup();
  return result;
}

CPskRayHitBrief CPskMainNX::RaycastBrief(const CMatVector3& origin, const CMatVector3& direction, uint32_t groups,
                                         float maxDistance, bool staticOnly) {
  CPskRayHitBrief result;
  if (m_scene == nullptr) return result;
  std::shared_lock lock(m_lock);
  nx::RaycastHit hit;
  if (m_scene->raycastClosestShape(PskToEngine(origin), PskToEngine(direction), KindOf(staticOnly), hit, groups,
                                   maxDistance, kHintsBrief) == nullptr)
    return result;
  result.m_hit = true;
  result.m_distance = hit.distance;
  result.m_normal = PskFromEngine(hit.worldNormal);
  result.m_shapeGroup = hit.shape->getGroup();
  return result;
}

bool CPskMainNX::CheckOverlapSphere(const CMatVector3& centre, float radius, int32_t shapeKind) {
  if (m_scene == nullptr) return false;
  std::unique_lock lock(m_lock);
  // Only the two low bits of shapeKind count: 7 is read as 3, and 4 as 0. The last argument sets
  // every group bit.
  return m_scene->checkOverlapSphere(PskToEngine(centre), radius, static_cast<nx::ShapesType>(shapeKind & 3),
                                     0xFFFFFFFFu);
}

void CPskMainNX::SetGroupCollision(uint16_t group1, uint16_t group2, bool collide) {
  if (m_scene == nullptr) return;
  std::unique_lock lock(m_lock);
  m_scene->setGroupCollisionFlag(group1, group2, collide);
}

bool CPskMainNX::GetGroupCollision(uint16_t group1, uint16_t group2) {
  if (m_scene == nullptr) return false;
  std::shared_lock lock(m_lock);
  return m_scene->getGroupCollisionFlag(group1, group2);
}

// Takes no lock itself; CreateActor calls it with the lock held.
void CPskMainNX::NotifyControllersSceneChanged() {
  for (CPskCharacterControllerNX* controller : m_controllers) controller->ReportSceneChanged();
}

void CPskMainNX::AddController(CPskCharacterControllerNX& controller) { m_controllers.push_back(&controller); }

// Does nothing when the controller is not in the table. Like AddController it takes no lock, so
// the caller must guard the table.
void CPskMainNX::RemoveController(CPskCharacterControllerNX& controller) { std::erase(m_controllers, &controller); }

// Writes each kit axis into a column of the engine matrix. An axisX of (0, 0, -1) fills column 0,
// so m[2][0] becomes -1.
nx::Mat33 PskToEngineRotation(const CMatTransform& t) {
  nx::Mat33 m;
  const CMatVector3 axes[3] = {t.axisX, t.axisY, t.axisZ};
  for (int c = 0; c < 3; ++c) {
    m.m[0][c] = axes[c].x;
    m.m[1][c] = axes[c].y;
    m.m[2][c] = axes[c].z;
  }
  return m;
}

nx::Mat34 PskToEnginePose(const CMatTransform& t) { return nx::Mat34{PskToEngineRotation(t), PskToEngine(t.position)}; }

// The exact reverse of PskToEnginePose: columns are read back as axes. The two must be changed
// together.
CMatTransform PskFromEnginePose(const nx::Mat34& pose) {
  CMatTransform t;
  t.axisX = CMatVector3(pose.M.m[0][0], pose.M.m[1][0], pose.M.m[2][0]);
  t.axisY = CMatVector3(pose.M.m[0][1], pose.M.m[1][1], pose.M.m[2][1]);
  t.axisZ = CMatVector3(pose.M.m[0][2], pose.M.m[1][2], pose.M.m[2][2]);
  t.position = PskFromEngine(pose.t);
  return t;
}

// Writes the axes as rows, so an axisX of (0, 0, -1) puts -1 in m[0][2], not in m[2][0] as
// PskToEngineRotation does. For a pure rotation this is the inverse, so the two are not
// interchangeable.
nx::Mat34 PskRawPose(const CMatTransform& t) {
  nx::Mat34 pose;
  const CMatVector3 axes[3] = {t.axisX, t.axisY, t.axisZ};
  for (int r = 0; r < 3; ++r) {
    pose.M.m[r][0] = axes[r].x;
    pose.M.m[r][1] = axes[r].y;
    pose.M.m[r][2] = axes[r].z;
  }
  pose.t = PskToEngine(t.position);
  return pose;
}

CPskCharacterController* CPskMainNX::CreateCharacterController(const CPskControllerParams& params,
                                                               const CMatVector3& position, int32_t heightIndex) {
  if (m_scene == nullptr) return nullptr;
  std::unique_lock lock(m_lock);
  // The constructor runs under the lock and must not take it. It does not enter itself in the
  // table as far as this method goes; AddController does that next.
  auto* controller = new CPskCharacterControllerNX(*this, params, position, heightIndex);
  AddController(*controller);
  return controller;
}

// This and the three joint makers below return null when the engine start failed, and take no lock
// themselves.
CPskSphericalJoint* CPskMainNX::CreateSphericalJoint() {
  return m_scene != nullptr ? new CPskSphericalJointNX(*this) : nullptr;
}

CPskRevoluteJoint* CPskMainNX::CreateRevoluteJoint() {
  return m_scene != nullptr ? new CPskRevoluteJointNX(*this) : nullptr;
}

CPskPrismaticJoint* CPskMainNX::CreatePrismaticJoint() {
  return m_scene != nullptr ? new CPskPrismaticJointNX(*this) : nullptr;
}

CPskPointOnLineJoint* CPskMainNX::CreatePointOnLineJoint() {
  return m_scene != nullptr ? new CPskPointOnLineJointNX(*this) : nullptr;
}
