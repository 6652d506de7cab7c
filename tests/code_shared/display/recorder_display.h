/*
 * Lets display tests run the real main object against a device that logs its calls. SetUp installs
 * the recorder's factory and the message box hook before creating the main object, and a test then
 * calls Open, acts, and reads Device or Count. TearDown destroys the main object while the factory
 * is still installed.
 */
#pragma once
// A display main object over the recording device, for call-level tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/main.h"
#include "code_shared/display/view.h"
#include "platform/d3d9/recorder/recorder.h"

namespace dsp_test {

// One list serves the whole process, so SetUp clears it to keep tests apart.
inline std::vector<std::string>& Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

inline void CaptureBox(void* /*window*/, const char* title, const char* text) {
  Boxes().push_back(std::string(title) + ": " + text);
}

class RecorderDisplay : public ::testing::Test {
 protected:
  // Tests change the adapter before SetUp runs by overriding this.
  virtual RecorderSetup MakeSetup() { return RecorderSetup{}; }

  void SetUp() override {
    SetRecorderSetup(MakeSetup());
    SetDirect3DFactory(RecorderDirect3DCreate9);
    CDspMainDX9::ShowMessageBox = CaptureBox;
    Boxes().clear();
    ASSERT_TRUE(CreateDspMain(0, nullptr, nullptr, false));
  }

  void TearDown() override {
    DestroyDspMain();
    SetDirect3DFactory(nullptr);
  }

  static CDspDisplaySettings Windowed(int32_t width = 320, int32_t height = 240) {
    CDspDisplaySettings settings;
    settings.width = width;
    settings.height = height;
    return settings;
  }

  bool Open(const CDspDisplaySettings& settings = Windowed()) { return Main()->CreateDevice(settings); }

  static CDspMainDX9* Main() { return static_cast<CDspMainDX9*>(CDspMain::Instance); }
  static RecorderDevice9* Device() {
    RecorderDirect3D9* d3d = RecorderDirect3D9::Last();
    return d3d != nullptr ? d3d->LastDevice() : nullptr;
  }
  // Needs a device, so call it only after Open has succeeded; Device returns null before that.
  static size_t Count(const std::string& prefix) { return Device()->LogEntries(prefix).size(); }
};

// An open device with one screen view of every pass kind.
class RecorderScreenView : public RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open());
    m_view = Main()->CreateScreenView(0, 0xFFFFFFFFu);
    ASSERT_NE(m_view, nullptr);
  }
  // The view goes first, since the base class destroys the main object that created it. This also
  // holds after a failed SetUp, where deleting null does nothing.
  void TearDown() override {
    delete m_view;
    m_view = nullptr;
    RecorderDisplay::TearDown();
  }

  CDspView* m_view = nullptr;
};

}  // namespace dsp_test
