// Interface templates: the ".cui" reader against the kit's writer, loading
// resources into a desktop, and building element trees through a visitor.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/ui/desktop.h"
#include "code_shared/ui/element.h"
#include "code_shared/ui/element_style.h"
#include "code_shared/ui/templates.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tests/code_shared/ui/font_fixture.h"
#include "tools/cui/cui_writer.h"
#include "tools/jff/jff_writer.h"

namespace {

// Sets only the fields that the tests vary most; layer, anchors, text, image, sounds and children
// keep the writer's defaults until the caller changes them on the returned copy.
Kit::CuiElement Element(const char* name, uint8_t kind, int32_t style, int16_t x, int16_t y, int16_t w, int16_t h) {
  Kit::CuiElement e;
  e.name = name;
  e.kind = kind;
  e.style = style;
  e.x = x;
  e.y = y;
  e.width = w;
  e.height = h;
  return e;
}

// One file serves both the reading test and the desktop test, so ids and numbers here are tied to
// expectations in both. Sound entries sit beside references that lead nowhere: these must survive
// reading and only drop out when resources are loaded or elements are built.
Kit::CuiFile SampleFile() {
  Kit::CuiFile f;
  // Ids 5 and 7 differ only in letter case, which shows that lookup by name does not fold case.
  f.names = {{5, "MainMenu", "menu"}, {-1, "", ""}, {6, "EMainTextID", ""}, {7, "mainmenu", ""}};
  f.sounds = {{1, "sounds\\click.wav"}};
  f.gradients = {{3, 2, Kit::CuiColor::FromArgb(0xFF102030u), Kit::CuiColor::FromArgb(0x80405060u)}};
  f.fonts = {{1, "Small", "small.jff"}};
  f.textures = {{2, "Buttons", "buttons.dds"}};
  // Image 10 names texture 99, which is not in the list above, so its record is read but no image
  // can be found for it later.
  f.images = {{9, 2, 0, 0, 32, 16}, {10, 99, 0, 0, 1, 1}};
  Kit::CuiStyle style;
  style.id = 4;
  style.name = "Plain";
  style.font = 1;
  style.size = 10;
  style.spacing = 13;
  style.horizontal = 2;
  style.vertical = 0;
  style.shadow = 1;
  style.shadowX = 2;
  style.shadowY = 3;
  style.states = {{5, Kit::CuiColor::FromArgb(0xFF000000u), Kit::CuiColor::FromArgb(0xFF000000u), 0},
                  {16, Kit::CuiColor::FromArgb(0xFF00FF00u), Kit::CuiColor::FromArgb(0xFFFF0000u), 1}};
  // Slot 0 leads to the usable image 9 and slot 1 to image 10, so one style covers both a found
  // and a null image.
  style.images = {{0, 9}, {1, 10}};
  style.sounds = {{3, 1}};
  Kit::CuiStyle orphan;
  orphan.id = 8;
  orphan.name = "Orphan";
  orphan.font = 77;  // no such font: the style is not created
  f.styles = {style, orphan};

  Kit::CuiLayout menu;
  menu.id = 5;
  menu.name = "MainMenu";
  Kit::CuiElement frame = Element("frame", 0, 4, 10, 10, 200, 100);
  // High enough that the base layer 10 given to Apply would make 260, past the limit of 255.
  frame.layer = 250;
  Kit::CuiElement ok = Element("ok", 3, 4, 0, 5, 50, 20);
  ok.hAnchor = 2;
  ok.text = 0;
  ok.textTable = 6;
  ok.message = 42;
  ok.sounds = {{0, 1}};
  // Same kind as "ok", but with an image instead of a text: the first is expected to become an
  // image button, the other a text button.
  Kit::CuiElement icon = Element("icon", 3, 4, 0, 0, 20, 20);
  icon.image = 9;
  Kit::CuiElement odd = Element("odd", 7, 4, 0, 0, 10, 10);
  // Style 8 is never created, so this element is not built. Its child has the valid style 4 and
  // must still disappear with it.
  Kit::CuiElement lost = Element("lost", 2, 8, 0, 0, 10, 10);
  lost.children = {Element("never", 1, 4, 0, 0, 1, 1)};
  frame.children = {ok, icon, odd, lost};
  menu.elements = {frame};
  Kit::CuiLayout::Hotkey escape;
  escape.message = 42;
  escape.keys[0] = 48;
  Kit::CuiLayout::Hotkey none;
  none.keys[1] = 30;  // only index 0 decides: dropped
  menu.hotkeys = {escape, none};
  // A second record with id 5 adds its element to the first one's instead of replacing it.
  Kit::CuiLayout more;
  more.id = 5;
  more.elements = {Element("second", 1, 4, 0, 0, 5, 5)};
  f.layouts = {menu, more};
  return f;
}

// The stream ends with this call, and some callers pass a temporary vector, so the templates must
// have read all they need in the constructor. Failure shows in GetLoadError, not in a null result.
std::unique_ptr<CUITemplates> Read(const std::vector<uint8_t>& bytes) {
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  return std::make_unique<CUITemplates>(stream);
}

TEST(UITemplates, read_every_section_of_a_kit_built_file) {
  const std::vector<uint8_t> bytes = Kit::WriteCui(SampleFile());
  std::unique_ptr<CUITemplates> t = Read(bytes);
  ASSERT_TRUE(t->GetLoadError().empty()) << t->GetLoadError();
  EXPECT_EQ(t->GetNames().size(), 3u);  // the -1 entry holds only its id
  EXPECT_EQ(t->FindTemplateId("MainMenu"), 5);
  EXPECT_EQ(t->FindTemplateId("mainmenu"), 7);  // exact, case matters
  EXPECT_EQ(t->FindTemplateId("Nothing"), -1);
  EXPECT_EQ(t->GetSounds().at(1), "sounds\\click.wav");
  EXPECT_EQ(t->GetColorGradient(3), CUIColorGradient(2, CUIColor(0xFF102030u), CUIColor(0x80405060u)));
  // An id that is not in the file gives a visible fallback, kind 0 with both colours opaque
  // magenta, rather than an error.
  EXPECT_EQ(t->GetColorGradient(4), CUIColorGradient(0, CUIColor(0xFFFF00FFu), CUIColor(0xFFFF00FFu)));
  // Font, texture and style names are lowered on reading ("Small" becomes "small"), unlike the
  // template names checked above.
  EXPECT_EQ(t->GetFonts().at(1).first, "small");
  EXPECT_EQ(t->GetFonts().at(1).second, "small.jff");
  EXPECT_EQ(t->GetTextures().at(2).first, "buttons");
  EXPECT_EQ(t->GetImages().at(9).second, CUIRect(0, 0, 32, 16));
  const CUIStyleTemplate& style = t->GetStyles().at(4);
  EXPECT_EQ(style.name, "plain");
  EXPECT_EQ(style.gradients[1].second, CUIColorGradient(1, CUIColor(0xFF00FF00u), CUIColor(0xFFFF0000u)));
  // Reading does not resolve references: the style with the unknown font is still listed here and
  // is only left out by LoadResources.
  EXPECT_EQ(t->GetStyleNames().at(8), "orphan");
  // The repeated layout id appends; the hotkey without an index-0 code is dropped.
  EXPECT_EQ(t->GetElementCount(5), 2u);
  EXPECT_EQ(t->GetMaxLayer(5), 250);
  EXPECT_EQ(t->GetElementCount(6), 0u);
  ASSERT_EQ(t->GetLayouts().at(5).hotkeys.size(), 1u);
  EXPECT_EQ(t->GetLayouts().at(5).hotkeys[0].key, 48);
  const CUIWindowTemplate& frame = *t->GetLayouts().at(5).elements[0];
  ASSERT_EQ(frame.children.size(), 4u);
  EXPECT_EQ(frame.children[0]->name, "ok");
  EXPECT_EQ(frame.children[3]->children.size(), 1u);

  // Every proper prefix, the empty one included, must report an error and leave no names or
  // layouts behind from the sections read before the cut.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::unique_ptr<CUITemplates> broken =
        Read(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    ASSERT_FALSE(broken->GetLoadError().empty()) << "cut at " << cut;
    ASSERT_TRUE(broken->GetNames().empty() && broken->GetLayouts().empty());
  }
}

TEST(UITemplates, deep_nesting_is_refused) {
  Kit::CuiFile f;
  Kit::CuiLayout layout;
  Kit::CuiElement e = Element("deep", 1, 0, 0, 0, 1, 1);
  // Builds from the inside out: each round wraps the tree so far in a new parent, so 100 rounds
  // around the first element give 101 levels.
  for (int i = 0; i < 100; ++i) {
    Kit::CuiElement parent = Element("deep", 1, 0, 0, 0, 1, 1);
    parent.children = {e};
    e = parent;
  }
  layout.elements = {e};
  f.layouts = {layout};
  std::unique_ptr<CUITemplates> t = Read(Kit::WriteCui(f));
  // Looking for the word in the message makes sure that depth caused the refusal and not some
  // other read error.
  EXPECT_NE(t->GetLoadError().find("nested"), std::string::npos) << t->GetLoadError();
}

// Keeps what the templates build, by name.
class Collector : public CUITemplatesVisitor {
 public:
  using CUITemplatesVisitor::CUITemplatesVisitor;
  // Holds plain pointers and frees nothing; a repeated name would replace the earlier entry.
  void RegisterElement(const std::string& name, CUIWindowElement* element) override { elements[name] = element; }
  void RegisterButton(const std::string& name, CUIWindowButtonElement* button) override { buttons[name] = button; }
  std::map<std::string, CUIWindowElement*> elements;
  std::map<std::string, CUIWindowButtonElement*> buttons;
};

class UITemplatesOnDesktop : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open());
    // The process id keeps test processes that run at the same time out of each other's folder.
    m_folder = std::filesystem::temp_directory_path() / ("kst_ui_templates_" + std::to_string(getpid()));
    std::filesystem::create_directories(m_folder);
    const std::vector<uint8_t> font = Kit::WriteJff(ui_test::SmallFont());
    // The unnamed stream closes at the end of the statement, so the font is fully on disk before a
    // test loads it. Only this file is written; "buttons.dds" is not, and the test still expects
    // loading to succeed and image 9 to be found.
    std::ofstream((m_folder / "small.jff").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
  }
  void TearDown() override {
    std::filesystem::remove_all(m_folder);
    RecorderDisplay::TearDown();
  }
  std::filesystem::path m_folder;
};

TEST_F(UITemplatesOnDesktop, resources_register_and_layouts_build_their_elements) {
  std::unique_ptr<CUITemplates> t = Read(Kit::WriteCui(SampleFile()));
  CUIDesktop desktop(CUIRect(0, 0, 640, 480), 100, 100, 10, 10);
  ASSERT_TRUE(t->LoadResources(desktop, m_folder.string() + "/", nullptr));
  // Fonts on the desktop are found whatever the case of the name.
  ASSERT_NE(desktop.FindFont("SMALL"), nullptr);
  // A font that failed to read would have no sizes, so this shows that the file itself was opened
  // and parsed.
  ASSERT_FALSE(desktop.FindFont("small")->GetSizes().empty());
  CUIElementStyle* style = desktop.GetElementStyle("plain");
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(desktop.GetElementStyle("orphan"), nullptr);  // its font is unknown
  EXPECT_EQ(style->HorizontalAlignment, 2);
  EXPECT_EQ(style->GetFontOutput().EffectMode, 1);
  EXPECT_EQ(style->GetFontOutput().EffectX, 2);
  EXPECT_EQ(style->GetFontOutput().Colors[2], CUIColorGradient(1, CUIColor(0xFF00FF00u), CUIColor(0xFFFF0000u)));
  EXPECT_EQ(style->Sounds[3], 1);
  CUIRect source;
  EXPECT_NE(style->GetImage(0, source), nullptr);
  EXPECT_EQ(source, CUIRect(0, 0, 32, 16));
  EXPECT_EQ(style->GetImage(1, source), nullptr);  // image 10's texture does not exist
  EXPECT_NE(t->FindImage(9), nullptr);
  EXPECT_EQ(t->FindImage(10), nullptr);

  Collector visitor(&desktop);
  EXPECT_FALSE(t->Apply(99, visitor, &desktop, 0));
  // Layers start from the last argument, and this one call builds the elements of both records
  // with id 5. The styles must already be on the desktop, so LoadResources comes first.
  ASSERT_TRUE(t->Apply(5, visitor, &desktop, 10));
  ASSERT_EQ(visitor.elements.count("frame"), 1u);
  // Position and size become edges: 10 + 200 = 210 and 10 + 100 = 110.
  EXPECT_EQ(visitor.elements["frame"]->GetRect(), CUIRect(10, 10, 210, 110));
  EXPECT_EQ(visitor.elements["frame"]->GetLayer(), 255);  // 250 + 10 held at 255
  ASSERT_EQ(visitor.buttons.count("ok"), 1u);
  EXPECT_NE(dynamic_cast<CUIWindowTextButton*>(visitor.buttons["ok"]), nullptr);
  // Positions count from the parent: the frame's right edge 210 less the width 50 gives 160, and
  // its top 10 plus 5 gives 15.
  EXPECT_EQ(visitor.buttons["ok"]->GetRect(), CUIRect(160, 15, 210, 35));  // anchored to the right edge
  EXPECT_EQ(visitor.buttons["ok"]->GetSound(0), 1);
  EXPECT_EQ(visitor.buttons["ok"]->GetSound(3), 1);  // from the style
  EXPECT_NE(dynamic_cast<CUIWindowImageButton*>(visitor.buttons["icon"]), nullptr);
  EXPECT_NE(visitor.buttons["icon"]->GetImageTexture(), nullptr);
  EXPECT_NE(dynamic_cast<CUIWindowTextView*>(visitor.elements["odd"]), nullptr);  // kind 7
  EXPECT_EQ(visitor.elements.count("lost"), 0u);
  EXPECT_EQ(visitor.elements.count("never"), 0u);
  EXPECT_EQ(visitor.elements.count("second"), 1u);
  ASSERT_EQ(desktop.GetHotkeys().size(), 1u);
  EXPECT_EQ(desktop.GetHotkeys()[0].key, 48);
  EXPECT_EQ(desktop.GetHotkeys()[0].onPress, 0);
  // The button "ok" and the hotkey carry the same message 42, so the key can be looked up from the
  // message.
  EXPECT_EQ(desktop.FindHotkey(42), 48);
}

}  // namespace
