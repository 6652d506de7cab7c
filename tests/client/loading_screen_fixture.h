#pragma once
// The loading screens' tests: the desktop over the screen fader and the
// screen view that a loading screen draws on, and the frames it presents.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "client/interface/desktop.h"
#include "client/screen_fader.h"
#include "code_shared/display/view.h"
#include "tests/client/client_fixture.h"

namespace client_test {

class LoadingScreenFixture : public ClientWorld {
 protected:
  void SetUp() override {
    ClientWorld::SetUp();
    m_desktop = std::make_unique<Client::Interface::CDesktop>("bin_win32\\", UserFolder(), CUIRect(0, 0, 1280, 720),
                                                              nullptr, &m_fader, nullptr, nullptr);
    ASSERT_EQ(m_desktop->GetStartError(), "");
    m_view = Main()->CreateScreenView(4, 1);
  }
  void TearDown() override {
    ReleaseScreen();
    if (m_view != nullptr) m_view->Release();
    m_desktop.reset();
    ClientWorld::TearDown();
  }
  // The screen goes before the view and the desktop it draws on.
  virtual void ReleaseScreen() = 0;

  // What `draw` makes the screen draw: each redraw it counts is a frame the
  // display presents.
  template <class Screen, class Draw>
  static ::testing::AssertionResult PresentsFrames(const Screen& screen, uint32_t frames, Draw draw) {
    Device()->ClearLog();
    const uint32_t before = screen.GetRedrawCount();
    draw();
    const uint32_t redraws = screen.GetRedrawCount() - before;
    const size_t presents = Device()->LogEntries("Present").size();
    if (redraws == frames && presents == frames) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << redraws << " redraws and " << presents << " frames presented where "
                                         << frames << " are due";
  }

  Client::CScreenFader m_fader;
  std::unique_ptr<Client::Interface::CDesktop> m_desktop;
  CDspView* m_view = nullptr;
};

}  // namespace client_test
