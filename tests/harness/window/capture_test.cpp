// The harness reads a window's picture as the screen shows it: a plain X
// window with known colours stands in for the game's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/harness/virtual_screen.h"
// Last: Xlib's macros (None, Bool...) clash with names in the headers above.
#include <X11/Xlib.h>

TEST(HarnessCapture, TheWindowsPictureHasItsColoursInPlace) {
  const std::filesystem::path folder = std::filesystem::current_path() / "harness_runs" / "HarnessCapture";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  harness::VirtualScreen screen;
  std::string error;
  ASSERT_TRUE(screen.Start(320, 240, (folder / "xvfb.log").string(), error)) << error;
  Display* display = XOpenDisplay(screen.DisplayName().c_str());
  ASSERT_NE(display, nullptr);
  const Window root = DefaultRootWindow(display);
  // 24-bit TrueColor: a pixel value is 0xRRGGBB.
  const Window outer = XCreateSimpleWindow(display, root, 40, 30, 64, 32, 0, 0, 0x336699);
  const Window inner = XCreateSimpleWindow(display, outer, 5, 3, 10, 4, 0, 0, 0xCC2211);
  XMapWindow(display, inner);
  XMapWindow(display, outer);
  XSync(display, False);

  harness::Picture picture;
  ASSERT_TRUE(screen.Capture(outer, picture, error)) << error;
  ASSERT_EQ(picture.width, 64);
  ASSERT_EQ(picture.height, 32);
  EXPECT_EQ(picture.At(0, 0), 0x336699u);
  EXPECT_EQ(picture.At(63, 31), 0x336699u);
  EXPECT_EQ(picture.At(5, 3), 0xCC2211u);
  EXPECT_EQ(picture.At(14, 6), 0xCC2211u);
  EXPECT_EQ(picture.At(15, 6), 0x336699u);
  EXPECT_EQ(picture.At(14, 7), 0x336699u);

  int32_t x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(screen.Geometry(outer, x, y, width, height, error)) << error;
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 30);
  XDestroyWindow(display, outer);
  XSync(display, False);
  EXPECT_FALSE(screen.Capture(outer, picture, error)) << "a window that is gone";
  EXPECT_FALSE(error.empty());
  XCloseDisplay(display);
}
