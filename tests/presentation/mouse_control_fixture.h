#pragma once
// What the mouse control's tests share: the input system's values as a
// player's hands make them frame by frame, a cursor and markers that
// remember what they were told, the screen point of a world point, and a
// small tactical scene with the control over it.

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <cstdint>
#include <vector>

#include "code_shared/display/view_matrices.h"
#include "code_shared/input/main.h"
#include "code_shared/math/matrix44.h"
#include "code_shared/base/random.h"
#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/physics/material.h"
#include "presentation/cursor.h"
#include "presentation/player_control_mouse.h"
#include "rules/tactical/player_control_local.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/player_squad.h"
#include "tests/code_shared/input/scripted_input.h"
#include "tests/rules/tactical/tactical_player_fixture.h"
#include "tests/rules/tactical_fixtures/box_nav_mesh.h"

namespace mouse_test {

// Keys and buttons held or not, and the cursor; Next gives the values of the
// coming frame: 1 in the frame a key goes down, counting up while it stays
// down, -1 in the frame it is let go, 0 while up.
class InputScript {
 public:
  static constexpr int32_t kValues = CCntrlMain::kValueCount;

  void Hold(int32_t code, bool down) { m_held[static_cast<size_t>(code)] = down; }
  void Point(float x, float y) {
    m_x = static_cast<int32_t>(x);
    m_y = static_cast<int32_t>(y);
  }
  const int32_t* Next() {
    for (int32_t code = 0; code < Game::KS::PlayerControlInput::kCursorX; ++code) {
      input_test::CountKey(m_values[static_cast<size_t>(code)], m_held[static_cast<size_t>(code)]);
    }
    m_values[Game::KS::PlayerControlInput::kCursorX] = m_x;
    m_values[Game::KS::PlayerControlInput::kCursorY] = m_y;
    return m_values.data();
  }

 private:
  std::array<int32_t, kValues> m_values{};
  std::array<bool, kValues> m_held{};
  int32_t m_x = 0;
  int32_t m_y = 0;
};

class RecordingCursor : public Game::KS::CCursor {
 public:
  void ApplyShape(int32_t shape) override { shapes.push_back(shape); }
  void ApplyFrozen(bool) override {}
  void ApplyHidden(bool) override {}
  std::vector<int32_t> shapes;
};

class RecordingMarker : public Game::KS::CSelectionMarker {
 public:
  explicit RecordingMarker(int32_t kind_) : kind(kind_) {}
  void Show(const CMatTransform& transform) override {
    shown = true;
    at = transform;
    ++shows;
  }
  void Hide() override { shown = false; }
  bool IsShown() const override { return shown; }
  void Advance(float, float) override { ++advances; }
  int32_t kind;
  bool shown = false;
  CMatTransform at;
  int32_t shows = 0;
  int32_t advances = 0;
};

// The pixel of a world point in the view.
inline void Project(const CDspViewMatrices& view, const CMatVector3& point, float& x, float& y) {
  const CMatVector4 clip = TransformVector4ByMatrix4(CMatVector4(point, 1.0f), view.ViewProjection);
  x = (clip.x / clip.w + 1.0f) / view.PixelScaleX;
  y = (1.0f - clip.y / clip.w) / view.PixelScaleY;
}

// A camera over the ground looking at the point, 640 x 480.
inline CDspViewMatrices LookDownAt(const CMatVector3& target) {
  CDspViewMatrices view;
  view.SetViewportSize(640.0f, 480.0f);
  CMatTransform camera;
  camera.SetLookAt(target + CMatVector3(0.0f, 180.0f, -140.0f), target, CMatVector3(0.0f, 1.0f, 0.0f));
  view.SetPosition(camera);
  CMatMatrix44 projection;
  projection.SetPerspectiveFov(2.0f, 640.0f / 480.0f, 5.0f, 2000.0f);
  view.SetProjection(projection);
  return view;
}

// Three mercenaries of the player's squad and an enemy on open ground, with
// hit spheres the cursor's ray picks, the control manager and its squads
// over a flat navigation mesh, and the mouse control with a target source
// that answers what the test aims at.
// A valid target under the mouse: a point, and the character or object hit.
inline Game::KS::CPlayerTarget TargetAt(uint32_t kind, const CMatVector3& point, int32_t character, int32_t object) {
  Game::KS::CPlayerTarget target{};
  target.valid = true;
  target.kind = kind;
  target.point = point;
  target.characterId = character;
  target.objectId = object;
  target.bodyPart = 1;
  return target;
}

inline constexpr float kFrame = 1.0f / 60.0f;
inline const CMatVector3 kMercenaryAt[3] = {CMatVector3(-40, 0, 0), CMatVector3(0, 0, 0), CMatVector3(40, 0, 0)};
inline const CMatVector3 kEnemyAt(0, 0, 80);
inline constexpr int32_t kEnemy = 10;

class Scene {
 public:
  // Needs the display: the previews make their buffers.
  void Build() {
    m_physics = new CPskMainNX(CMatVector3(0.0f, -9.81f, 0.0f));
    CPskMain::Instance = m_physics;
    m_controls.SetNavMesh(&m_mesh);
    for (int32_t i = 0; i < 3; ++i) {
      tactical_test::CProbePlayer& probe = AddBody(i + 1, 0, kMercenaryAt[i]);
      m_mercenaries.push_back(&m_controls.AddLocalControl(probe, Combat(), 0));
    }
    AddBody(kEnemy, 2, kEnemyAt);
    m_controls.RebuildSquads();

    Game::KS::CPlayerControlMouse::Links links;
    links.squads = &m_controls.GetSquadManager();
    links.level = [this] { return Game::KS::PlayerControlLevel{&Combat(), &m_controls, nullptr}; };
    links.targets = [this](const Game::KS::CPlayerTargetQuery& query) {
      m_queries.push_back(query);
      Game::KS::CPlayerTarget target = m_target;
      if (!m_fixedKind) target.kind = query.requestedKind != 0 ? query.requestedKind : m_target.kind;
      return target;
    };
    links.cursor = &m_cursor;
    links.focusCamera = [this](const CMatVector3& point, const std::string& name) {
      m_focused.push_back(name);
      m_focusPoint = point;
    };
    m_mouse = std::make_unique<Game::KS::CPlayerControlMouse>(std::move(links));
    m_mouse->CreateSelectionMarkers([this](int32_t kind) {
      auto marker = std::make_unique<RecordingMarker>(kind);
      m_markers.push_back(marker.get());
      return marker;
    });
    m_mouse->ResetForLevel();
    m_view = LookDownAt(CMatVector3(0, 0, 20));
    Point(CMatVector3(0, 0, 40));
  }
  void Release() {
    m_mouse.reset();
    for (CPskActor* actor : m_actors) actor->Release();
    m_actors.clear();
    if (m_physics != nullptr) m_physics->Release();
    m_physics = nullptr;
  }

  // A character with a hit sphere that the cursor's ray can pick.
  tactical_test::CProbePlayer& AddBody(int32_t id, int32_t side, const CMatVector3& at) {
    tactical_test::CProbePlayer& probe = m_world.Add(id, side, at);
    CPskActorLayout* layout = m_physics->CreateActorLayout("zone", false, true, 3);
    layout->AddSphere(m_physics->GetMaterial("zone"), 6.0f, kMatIdentityTransform);
    CMatTransform pose = kMatIdentityTransform;
    pose.position = at + CMatVector3(0, 6, 0);
    CPskActor* actor = m_physics->CreateActor(layout, pose);
    layout->Release();
    actor->m_userValue = id;
    m_actors.push_back(actor);
    m_physics->Simulate(kFrame);
    return probe;
  }

  Logic::KS::CCombat& Combat() { return *m_world.world.combat; }
  Logic::KS::CPlayerSquad& Squad() { return *m_controls.GetSquadManager().GetSquadByOrder(0); }

  // The cursor over a world point.
  void Point(const CMatVector3& at) {
    float x = 0.0f;
    float y = 0.0f;
    Project(m_view, at, x, y);
    m_input.Point(x, y);
  }
  void PointAtPixel(float x, float y) { m_input.Point(x, y); }
  bool Frame(bool overWorld = true, bool inputEnabled = true) {
    return m_mouse->Update(m_input.Next(), kFrame, m_view, overWorld, inputEnabled);
  }
  // Down for `frames` frames, then up for one.
  bool Press(int32_t code, int32_t frames = 1) {
    bool changed = false;
    m_input.Hold(code, true);
    for (int32_t i = 0; i < frames; ++i) changed = Frame() || changed;
    m_input.Hold(code, false);
    return Frame() || changed;
  }
  void Hold(int32_t code, bool down) { m_input.Hold(code, down); }
  std::vector<int32_t> Selected() {
    std::vector<int32_t> ids;
    for (Logic::KS::CPlayerControl* control : Squad().GetSelection().GetControls())
      ids.push_back(control->GetBody().GetWorldCharacter().GetId());
    return ids;
  }
  int32_t SelectedId() const {
    return m_mouse->GetSelectedControl() != nullptr
               ? m_mouse->GetSelectedControl()->GetPlayer().GetWorldCharacter().GetId()
               : -1;
  }
  static std::vector<int32_t> Kinds(const Logic::KS::CPlayerControlQueue& control) {
    std::vector<int32_t> kinds;
    for (const Logic::KS::CPlayerCommand& command : control.GetQueue()) kinds.push_back(command.GetKind());
    return kinds;
  }
  void Aim(uint32_t kind, const CMatVector3& point, int32_t character = -1, int32_t object = -1) {
    m_target = TargetAt(kind, point, character, object);
    Point(point);
  }

  virtual ~Scene() = default;

  tactical_fixtures::CBoxNavMesh m_mesh;
  tactical_test::CProbeWorld m_world{&m_mesh};
  CBaseRandom m_random{3};
  Logic::KS::CPlayerControlManager m_controls{m_random, nullptr};
  std::vector<Logic::KS::CPlayerControlQueue*> m_mercenaries;
  CPskMainNX* m_physics = nullptr;
  std::vector<CPskActor*> m_actors;
  InputScript m_input;
  RecordingCursor m_cursor;
  std::vector<RecordingMarker*> m_markers;
  std::vector<std::string> m_focused;
  CMatVector3 m_focusPoint;
  Game::KS::CPlayerTarget m_target;
  bool m_fixedKind = false;
  std::vector<Game::KS::CPlayerTargetQuery> m_queries;
  CDspViewMatrices m_view;
  std::unique_ptr<Game::KS::CPlayerControlMouse> m_mouse;
};

}  // namespace mouse_test
