// The dialog over the real device layer (the OpenGL implementation): its one
// adapter passes the test and only its large enough sizes are offered.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "code_shared/display/main.h"
#include "launcher/win_setup_app.h"
#include "launcher/win_setup_dlg.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/gl/gl_direct3d.h"

namespace {

TEST(LauncherOnGl, the_opengl_adapter_is_offered_with_its_sizes_of_at_least_1024_by_768) {
  // The folder does not exist, so no stored settings of the user can decide what the dialog shows.
  setenv("XDG_CONFIG_HOME", "/nonexistent/launcher-gl-test", 1);
  // Must precede Direct3DCreate9 below, which is to return the OpenGL object.
  SetDirect3DFactory(GlDirect3DCreate9);
  ASSERT_TRUE(CreateDspMain(0, nullptr, nullptr, false));
  IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(direct3D, nullptr);
  {
    // The inner block ends the dialog before the Direct3D object and the display object it was
    // given are released.
    CWinSetupApp app;
    app.LoadStrings("ENG");
    CWinSetupDlg dialog(app.GetStrings(), app.GetProfile(), CDspMain::Instance, direct3D, 1280, 1024);
    ASSERT_TRUE(dialog.OnInitDialog());
    ASSERT_EQ(dialog.m_adapterList.GetCount(), 1);
    EXPECT_EQ(dialog.m_adapterList.GetEntries()[0].m_text, u"OpenGL 4.5 core device");
    // Without an entry the loop below would pass having checked nothing.
    EXPECT_GT(dialog.m_resolutionList.GetCount(), 0);
    for (const auto& entry : dialog.m_resolutionList.GetEntries()) {
      // Narrowing each UTF-16 unit to a char keeps the digits and the x that sscanf needs.
      const std::string text(entry.m_text.begin(), entry.m_text.end());
      int width = 0;
      int height = 0;
      ASSERT_EQ(std::sscanf(text.c_str(), "%d x %d", &width, &height), 2) << text;
      EXPECT_GE(width, 1024) << text;
      EXPECT_GE(height, 768) << text;
    }
  }
  direct3D->Release();
  DestroyDspMain();
  SetDirect3DFactory(nullptr);
}

}  // namespace
