// The mini-map: a small rotating satellite view that follows the tactical
// camera, framed to the level's sector of the world map, under a frame
// picture.
#include "client/interface/mini_map.h"

#include "client/interface/desktop.h"
#include "client/interface/satellite.h"
#include "code_shared/ui/element.h"
#include "code_shared/ui/templates.h"

namespace mini_map {

// Before a level frames it, the view looks at a quiet corner of the map at
// a fixed zoom.
constexpr float kStartZoom = 35.0f;
constexpr float kStartZoomMax = 35.1f;
constexpr float kStartCentre[2] = {1000.0f, 1200.0f};
constexpr float kStartBounds = 200.0f;
// A sector level may be zoomed between these.
constexpr float kLevelZoom = 35.0f;
constexpr float kLevelZoomMin = 17.5f;
constexpr float kLevelZoomMax = 42.0f;
// A level with its own picture: the zoom that shows the whole level across
// the square is its width times this over the map size.
constexpr float kPictureZoomFactor = 50.0f;

}  // namespace mini_map

namespace mm = mini_map;

namespace Client::Interface {

CMiniMap::CMiniMap(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game) : CUIWindow(rect, 0) {
  m_satellite = new CStrategicMapSatellite(desktop, rect, game, kOptions);
  m_satellite->SetZoomLimits(mm::kStartZoom, mm::kStartZoomMax);
  m_satellite->SetMapBounds(CMatVector2(mm::kStartCentre[0], mm::kStartCentre[1]),
                            CMatVector2(mm::kStartBounds, mm::kStartBounds), CMatVector2(kMapSize, kMapSize));
  AddChild(m_satellite);
  const CUITemplates* templates = desktop != nullptr ? desktop->GetTemplates() : nullptr;
  const auto* image = templates != nullptr ? templates->FindImage(kFrameImage) : nullptr;
  if (image == nullptr) return;
  m_frame = new CUIWindowImageView(rect, desktop->GetElementStyle(kFrameStyle));
  m_frame->SetLayer(kFrameLayer);
  const CUIColorGradient plain(CUIColor{kFrameColor});
  for (CUIColorGradient& state : m_frame->Colors) state = plain;
  m_frame->SetImage(image->texture, image->source);
  AddChild(m_frame);
}

void CMiniMap::SetLevelBounds(float x0, float y0, float x1, float y1) {
  m_satellite->ClearLevelPicture();
  m_satellite->SetMapBounds(CMatVector2((x0 + x1) / 2.0f, (y0 + y1) / 2.0f), CMatVector2(x1 - x0, y1 - y0),
                            CMatVector2(kMapSize, kMapSize));
  m_satellite->SetZoomLimits(mm::kLevelZoomMin, mm::kLevelZoomMax);
  m_satellite->SetZoom(mm::kLevelZoom);
}

void CMiniMap::SetLevelBoundsWithImage(float x0, float y0, float x1, float y1, const std::string& image) {
  const CMatVector2 size(x1 - x0, y1 - y0);
  m_satellite->SetMapBounds(CMatVector2((x0 + x1) / 2.0f, (y0 + y1) / 2.0f), size, size);
  const float a = (x1 - x0) * mm::kPictureZoomFactor / kMapSize;
  m_satellite->SetZoomLimits(0.5f * a, 1.2f * a + 0.001f);
  m_satellite->SetZoom(a);
  m_satellite->SetLevelPicture(image);
}

void CMiniMap::SetNight(bool night) { m_satellite->SetOption(kNightOption, night); }

void CMiniMap::RenderToTexture() { m_satellite->RenderToTexture(); }

}  // namespace Client::Interface
