// Until the strategic map's satellite view is in the tree the mini-map is an
// empty window that keeps its place in the HUD's layout.
#include "client/interface/mini_map.h"

namespace Client::Interface {

CMiniMap::CMiniMap(CDesktop*, const CUIRect& rect, Game::KS::CSystem*) : CUIWindow(rect, UIW_TRANSPARENT) {}
void CMiniMap::SetLevelBounds(float, float, float, float) {}
void CMiniMap::SetLevelBoundsWithImage(float, float, float, float, const std::string&) {}
void CMiniMap::SetNight(bool) {}
void CMiniMap::RenderToTexture() {}

}  // namespace Client::Interface
