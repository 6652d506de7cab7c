// The edge markers: characters near the camera's focus but off the screen
// get an arrow on the side of the view they are on, and clicking the arrow
// moves the camera to its character.
#include <gtest/gtest.h>

#include "client/interface/combat_hud.h"
#include "client/interface/combat_markers.h"
#include "tests/client/interface/hud/hud_fixture.h"

namespace {

using Client::Interface::CCombatMarkerItemWindow;
using Client::Interface::CCombatMarkerWindow;
using hud_test::CombatHudTest;

// The shown marker of the character at the world point; null for none.
CCombatMarkerItemWindow* MarkerAt(const CCombatMarkerWindow& markers, const CMatVector3& point) {
  for (int32_t i = 0; i < CCombatMarkerWindow::kMarkers; ++i) {
    CCombatMarkerItemWindow* marker = markers.GetMarker(i);
    if (marker != nullptr && marker->IsVisible() && (marker->GetWorldPosition() - point).Length() < 1.0f) return marker;
  }
  return nullptr;
}

TEST_F(CombatHudTest, CharactersOffTheScreenGetAMarkerOnTheirSideThatMovesTheCameraToThem) {
  const CCombatMarkerWindow& markers = *m_hud->GetMarkers();
  Frames(2);
  EXPECT_EQ(markers.CountShown(), 0) << "everyone is in view";

  // The camera some way north of the fight: the squad and the raider are
  // all off the screen's bottom edge, each with its own arrow there.
  LookAt(CMatVector3(-35.0f, 0.0f, -300.0f));
  Frames(2);
  EXPECT_EQ(markers.CountShown(), 4);
  const CMatVector3 raider = Combat().GetPlayers().at(Raider())->GetPosition();
  CCombatMarkerItemWindow* marker = MarkerAt(markers, raider);
  ASSERT_NE(marker, nullptr);
  const CUIRect& area = markers.GetRect();
  const CUIRect& r = marker->GetRect();
  EXPECT_GT(r.bottom, area.bottom - CCombatMarkerWindow::kInset - CCombatMarkerItemWindow::kSize)
      << "on the bottom edge";

  ClickWindow(*marker);
  ASSERT_FALSE(m_lookedAt.empty());
  EXPECT_LT((m_lookedAt.back() - raider).Length(), 1.0f) << "the camera goes to the raider";
}

}  // namespace
