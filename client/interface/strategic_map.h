#pragma once
// The strategic map module. The map window that fills it arrives with the
// strategic map; until then the module shows the status bar alone, whose
// buttons open the laptop and the options.

#include "client/interface/desktop.h"
#include "client/interface/event_log.h"
#include "client/interface/module.h"
#include "rules/campaign/system.h"

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Client::Interface {

class CStrategicMap : public CModule {
 public:
  CStrategicMap(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* /*game*/)
      : CModule(desktop, rect), m_global(new CGlobal(desktop)) {
    AddChild(m_global);
  }

  void PreRender(float) override {}
  // The money and status of the map's bars, every frame shown or not.
  void UpdateStatus() {
    Logic::KS::CSystem* logic = m_desktop->GetLogic();
    if (logic != nullptr && logic->GetWorld() != nullptr) m_global->Update(*logic);
  }

 private:
  CGlobal* m_global;
};

}  // namespace Client::Interface
