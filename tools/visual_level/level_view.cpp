/*
 * Draws one still picture of a built level without a window. RenderLevelView opens a display on
 * the GL-backed Direct3D 9, loads the level's visual part from the data folder, places the
 * entities from the parsed source and updates the system until the light maps are decoded. It then
 * draws terrain and scene and reads back the pixels, which WritePixelsPng can store. Display,
 * texture set and level system depend on each other, so the order in which they are declared, and
 * thus destroyed, matters.
 */
#include "tools/visual_level/level_view.h"

#include <cstring>
#include <memory>
#include <string>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "code_shared/base/thread.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/light.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/view.h"
#include "code_shared/fs/file_input.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/math/frustum.h"
#include "code_shared/scene/list.h"
#include "code_shared/scene/texture_set.h"
#include "engine/terrain/main.h"
#include "engine/terrain/world.h"
#include "engine/visual/entity.h"
#include "engine/visual/ks_system.h"
#include "engine/visual/level.h"
#include "engine/visual/light_maps.h"
#include "engine/visual/light_scene.h"
#include "engine/visual/static_entity_scene.h"
#include "tools/kit_files/kit_files.h"
#include "engine/visual/system.h"
#include "engine/visual/template_set.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "platform/d3dx9/dxt.h"
#include "platform/d3dx9/format.h"
#include "platform/d3dx9/image.h"
#include "platform/d3dx9/image_codecs.h"
#include "tests/code_shared/display/back_buffer_readback.h"

namespace Kit::VisualLevel {

namespace {

// Below any file-access severity that ends the program.
constexpr int32_t kQuietSeverity = 1;
// The game layer's frame stamps start above this.
constexpr uint32_t kFirstFrameStamp = 101;
// The updates that wait for the light maps, after the placing ones.
constexpr uint32_t kSettleStamp = 4;

// Brings the folder into the form to which file names are simply appended: "build/data" becomes
// "build\data\". An empty folder becomes a single backslash.
std::string DataRoot(const std::string& folder) {
  std::string root = folder;
  for (char& c : root) c = c == '/' ? '\\' : c;
  if (root.empty() || root.back() != '\\') root += '\\';
  return root;
}

CMatVector3 Vector(const std::array<float, 3>& v) { return CMatVector3(v[0], v[1], v[2]); }

// The display for one view, closed again when it goes.
class HeadlessDisplay {
 public:
  // Takes things down in reverse order of Open: the view, then the display main, then the factory.
  // It also runs after a failed Open, so each step has to cope with what was never made.
  ~HeadlessDisplay() {
    delete m_view;
    if (m_created) DestroyDspMain();
    SetDirect3DFactory(nullptr);
  }
  bool Open(uint32_t width, uint32_t height, std::string& error) {
    // The factory has to be in place before the display main and its device are created, so that
    // they use the GL implementation.
    SetDirect3DFactory(GlDirect3DCreate9);
    m_created = CreateDspMain(0, nullptr, nullptr, false);
    CDspDisplaySettings settings;
    settings.width = static_cast<int32_t>(width);
    settings.height = static_cast<int32_t>(height);
    m_main = static_cast<CDspMainDX9*>(CDspMain::Instance);
    if (!m_created || m_main == nullptr || !m_main->CreateDevice(settings) || !m_main->BeginFrame()) {
      error = "the headless display device could not be made";
      return false;
    }
    m_view = m_main->CreateScreenView(0, 0xFFFFFFFFu);
    if (m_view == nullptr) error = "the display gave no view";
    return m_view != nullptr;
  }
  CDspMainDX9* Main() const { return m_main; }
  CDspView* View() const { return m_view; }

 private:
  bool m_created = false;
  // Borrowed from the CDspMain singleton, which DestroyDspMain ends; the view below is owned and
  // deleted here.
  CDspMainDX9* m_main = nullptr;
  CDspView* m_view = nullptr;
};

// The level's configuration comes first, then the empty level, then the .vis file, read whole into
// memory and loaded around the eye. Each failure puts its own text into `error`.
bool LoadVisualPart(Visual::CSystem& system, const ViewRequest& request, const std::string& root, std::string& error) {
  CBaseProgress progress;
  if (!system.LoadLevelConfig(request.level, progress)) {
    error = system.GetError();
    return false;
  }
  Visual::CLevel* level = system.CreateLevel(progress);
  const std::string path = root + request.level + ".vis";
  // Asked separately so that a missing file and an unreadable one give different messages.
  if (!CFsFileSystem::Instance()->FileExists(path)) {
    error = path + ": the visual part is missing";
    return false;
  }
  CFsFileInput input(path, kQuietSeverity);
  // An input that did not open gets a size of 0 and fails in the next test. An empty file skips
  // the read and is left to Load to judge.
  std::vector<uint8_t> bytes(input.IsOpen() ? input.GetSize() : 0);
  if (!input.IsOpen() || (!bytes.empty() && !input.Read(bytes.data(), static_cast<uint32_t>(bytes.size())))) {
    error = path + ": cannot be read";
    return false;
  }
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  if (!level->Load(stream, Vector(request.eye), 100000.0f, 0, progress)) {
    error = path + ": " + level->GetError();
    return false;
  }
  return true;
}

// Waits, as the game's level load does, until the light maps near the eye
// have their textures.
bool SettleLightMaps(Visual::CSystem& system, CScnTextureSet& textures, const CMatVector3& eye, std::string& error) {
  Visual::CLightScene* lights = system.GetLevel()->GetLightScene();
  // A level without a light scene has nothing to wait for.
  if (lights == nullptr) return true;
  // Gives up after 3000 rounds of 10 ms, at least 30 seconds of sleeping. The wait must keep
  // calling Update, and these are the only updates here that receive the texture set in which the
  // light maps are published.
  for (int i = 0; i < 3000 && !lights->GetLightMaps().AllDecoded(); ++i) {
    SleepMilliseconds(10);
    system.Update(0.0f, 0.0f, {}, kSettleStamp, eye, 100000.0f, &textures, false);
  }
  if (!lights->GetLightMaps().AllDecoded()) error = "the light maps were not decoded";
  // The result is read from `error` itself, so the string must be empty on entry.
  return error.empty();
}

// Copies each light map out as 0xAARRGGBB pixels. Entries without a texture, or whose texture
// cannot be locked, are left out, so the result may be shorter than the list of entries.
void ReadLightMaps(const Visual::CLightMaps& maps, std::vector<PublishedLightMap>& out) {
  for (const auto& [id, entry] : maps.GetEntries()) {
    CDspTextureLock lock;
    if (!entry.texture || !entry.texture->Lock(lock, true)) continue;
    PublishedLightMap& map = out.emplace_back();
    map.id = id;
    map.width = lock.width;
    map.height = lock.height;
    map.pixels.resize(size_t{lock.width} * lock.height);
    // Walks 4 x 4 blocks of 16 bytes each, with the pitch counting bytes per row of blocks. The
    // data is taken to be DXT5 without a check of the texture's format.
    for (uint32_t by = 0; by < lock.height / 4; ++by) {
      for (uint32_t bx = 0; bx < lock.width / 4; ++bx) {
        uint8_t rgba[16][4];
        d3dx9::DecodeDxtBlock(d3dx9::fmt::kDXT5, static_cast<const uint8_t*>(lock.data) + by * lock.pitch + bx * 16,
                              rgba);
        for (uint32_t i = 0; i < 16; ++i) {
          // Pixel i of a block lies in row i / 4 and column i % 4. For block column 2, block row 1
          // and i = 6, that is row 5 and column 10 of the map.
          map.pixels[(by * 4 + i / 4) * lock.width + bx * 4 + i % 4] =
              uint32_t{rgba[i][3]} << 24 | uint32_t{rgba[i][0]} << 16 | uint32_t{rgba[i][1]} << 8 | rgba[i][2];
        }
      }
    }
    entry.texture->Unlock();
  }
}

}  // namespace

// Runs the same loading path as RenderLevelView on a system the caller supplies; no display is
// opened here.
bool LoadViewedLevel(Visual::CSystem& system, const ViewRequest& request, std::string& error) {
  return LoadVisualPart(system, request, DataRoot(request.dataRoot), error);
}

// Both outputs are cleared first, so nothing from an earlier call remains. The light maps are
// copied before drawing and may therefore be filled even when the result is false.
bool RenderLevelView(const Source& source, const ViewRequest& request, std::vector<uint32_t>& pixels,
                     std::string& error, std::vector<PublishedLightMap>* lightMaps) {
  if (lightMaps != nullptr) lightMaps->clear();
  pixels.clear();
  // Declared first so that it goes last: the level system and the texture set are destroyed while
  // the display still exists.
  HeadlessDisplay display;
  if (!display.Open(request.width, request.height, error)) return false;
  const std::string root = DataRoot(request.dataRoot);
  bool drawn = false;
  // Outlives the level, whose light maps are published in it.
  CScnTextureSet textures;
  {
    Visual::KS::CSystem system(root, false);
    if (!LoadVisualPart(system, request, root, error)) return false;
    Visual::CLevel& level = *system.GetLevel();

    // The entities, as the game layer places them after the load.
    std::vector<std::unique_ptr<Visual::CTemplateSet>> sets;
    for (const Entity& entity : source.entities) {
      CBaseMemoryStreamIn ids(entity.templates.data(), sizeof(entity.templates), false, false);
      // Held by pointer, so the references given to the entities stay valid while the vector
      // grows.
      auto& set = sets.emplace_back(std::make_unique<Visual::CTemplateSet>());
      set->Read(system.GetTemplateManager(), ids);
      CMatMatrix33 turn;
      turn.RotationEuler(CMatVector3(0.0f, entity.heading, 0.0f));
      CMatMatrix33 size;
      size.Scaling(entity.scale, entity.scale, entity.scale);
      // The scale is the same on all axes, so its order with the rotation makes no difference;
      // with a scale per axis it would.
      turn = MultiplyMatrix33(size, turn);
      auto* placed = new Visual::CStaticEntity(*set, CMatTransform(turn, Vector(entity.position)), entity.id,
                                               entity.variant, true);
      placed->SetLevelFlags(entity.levelFlags);
      placed->SetFlags(Visual::CEntity::kStatic, entity.isStatic);
      level.GetStaticEntityScene().Add(placed);
      // Gives up the reference from `new` once the scene has the entity; `placed` must not be used
      // after this.
      placed->ReleaseReference();
    }
    const CMatVector3 eye = Vector(request.eye);
    CBaseProgress unused;
    level.GetStaticEntityScene().Update(0.0f, 0xFFFFFFFEu, {}, false);
    // The stamps only go upwards: 0 to 2 here, 3 below, kSettleStamp (4) throughout the wait and
    // kFirstFrameStamp (101) for the drawn frame. A new update must keep that order.
    for (uint32_t stamp = 0; stamp < 3; ++stamp) {
      system.Update(0.0f, 0.0f, {}, stamp, eye, 100000.0f, nullptr, stamp == 2);
    }
    system.Update(0.0f, 0.0f, {}, 3, eye, 100000.0f, nullptr, true);
    // Has to come before the light maps are copied and before the ground is told to use them.
    if (!SettleLightMaps(system, textures, eye, error)) return false;
    if (Visual::CLightScene* lights = system.GetLevel()->GetLightScene(); lights != nullptr && lightMaps != nullptr)
      ReadLightMaps(lights->GetLightMaps(), *lightMaps);

    // The light maps are in place: the ground draws with them.
    if (PatchGround::CWorld* ground = system.GetTerrain().GetWorld()) ground->SetPatchLightMapFlag(true);
    CDspView& view = *display.View();
    CMatTransform camera;
    camera.SetLookAt(eye, Vector(request.target), CMatVector3(0, 1, 0));
    // The view ends at 1000 units, although the updates are given 100000.
    view.SetClipRange(0.1f, 1000.0f);
    view.DisableFog();
    view.SetPerspective(camera, request.fieldOfView);
    // Comes after the clip range and the perspective, because the update and the terrain below
    // work with this frustum.
    view.UpdateFrustum();
    system.Update(0.0f, 0.0f, {view.GetFrustum(), view.GetFrustum()}, kFirstFrameStamp, eye, 100000.0f, nullptr, false);
    // The terrain bakes what the view shows before the pass draws it.
    PatchGround::CMain& terrain = system.GetTerrain();
    terrain.Update(view.GetFrustum(), 255);

    // The lights are fixed values from here, not the level's or the request's, so every view is
    // lit the same way apart from its light maps.
    CDspContext environment;
    environment.SetAmbientLight(CDspAmbientLight(CMatColor(0.3f, 0.3f, 0.34f)), 0);
    environment.SetAmbientLight(CDspAmbientLight(CMatColor(0.16f, 0.14f, 0.12f)), 1);
    environment.SetDirectionalLight(
        CDspDirectionalLight(CMatVector3(0.4f, -0.8f, 0.45f).GetNormalized(), CMatColor(0.6f, 0.56f, 0.48f)));
    CScnList list(256);
    list.Begin(view, 0.0f, 0.0f);
    list.SetEnvironment(environment);
    // Collecting needs the list begun with the view, and Prepare must follow before the first
    // RenderPass.
    level.CollectVisible(list, false, nullptr);
    list.Prepare();
    if (view.Begin(1, true, true)) {
      view.Clear(3, 0xFF5A6E82u);
      // The terrain is drawn ahead of the list's first pass.
      terrain.Render(view, environment, &list);
      list.RenderPass(view);
      // Begin started with 1 and this goes on with 2 to 7, so the list is rendered seven times in
      // all.
      for (int32_t kind = 2; kind <= 7; ++kind) {
        view.SetPass(kind, true);
        list.RenderPass(view);
      }
      // Read while the view is still open, before End.
      pixels = ReadDeviceBackBuffer(display.Main()->GetDeviceObject());
      view.End(nullptr, true);
      // A readback of any other size counts as a failure: 640 x 480 must give 307200 pixels. The
      // 64-bit product cannot overflow.
      drawn = pixels.size() == uint64_t{request.width} * request.height;
    }
  }
  if (!drawn) error = "the view could not be drawn";
  return drawn;
}

// The count is checked before the image is made, so the copy below has exactly one 32-bit value
// per pixel. The reason for a failed write is dropped; the caller gets only false.
bool WritePixelsPng(const std::string& path, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height) {
  d3dx9::Image image;
  if (pixels.size() != uint64_t{width} * height ||
      image.Create(d3dx9::ResourceType::kTexture, d3dx9::fmt::kX8R8G8B8, width, height, 1, 1) != d3dx9::kOk) {
    return false;
  }
  // X8R8G8B8 also takes four bytes a pixel in the same order, so the block is copied whole. This
  // counts on image rows without padding.
  std::memcpy(image.Bytes().data(), pixels.data(), pixels.size() * 4);
  std::vector<uint8_t> png;
  if (d3dx9::EncodePng(image, png) != d3dx9::kOk) return false;
  std::string error;
  return WriteOutputFile(path, png, error);
}

}  // namespace Kit::VisualLevel
