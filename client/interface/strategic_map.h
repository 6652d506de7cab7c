#pragma once
// The strategic map module. The map window that fills it arrives with the
// strategic map; until then the module shows nothing of its own.

#include "client/interface/module.h"

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Client::Interface {

class CStrategicMap : public CModule {
 public:
  CStrategicMap(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* /*game*/) : CModule(desktop, rect) {}

  void PreRender(float) override {}
  // The money and status of the map's bars, every frame shown or not.
  void UpdateStatus() {}
};

}  // namespace Client::Interface
