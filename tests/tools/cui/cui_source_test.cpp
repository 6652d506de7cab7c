/*
 * Parses two text sources separately, joins the results, writes them as bytes and loads those
 * through CUITemplates. A fault in parsing, joining, writing or loading therefore shows up in the
 * final lookups.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/ui/templates.h"
#include "tools/cui/cui_source.h"

namespace {

constexpr const char* kFirst = R"(name 1 EMainTextID
image 9 1 0 0 8 8
style 6 Panel 1 size=14 {
  state 9 FF808080 FF808080 0
}
layout 170 First {
  element A_Panel kind=2 style=6 image=9 anchor=0,0 rect=0,0,10,10
}
)";

// Shares no image, style or layout id with the first source, so each entry found later can be
// traced to one source.
constexpr const char* kSecond = R"(image 600 2 0 0 16 16
style 60 Tab 1 size=16 {
  state 1 FF746E60 FF746E60 0
}
layout 8 Second {
  element B_Tab kind=3 style=60 anchor=0,0 rect=0,0,20,20 text=3601,1 message=3000
}
)";

TEST(CuiSources, two_sources_joined_build_one_file_with_the_entries_of_both) {
  Kit::CuiFile file;
  for (const char* source : {kFirst, kSecond}) {
    Kit::CuiFile part;
    std::string error;
    ASSERT_TRUE(Kit::ParseCuiSource(source, part, error)) << error;
    Kit::AppendCui(file, std::move(part));
  }
  ASSERT_EQ(file.layouts.size(), 2u);
  // Joining appends in source order and does not sort by id: 170 stays ahead of 8.
  EXPECT_EQ(file.layouts[0].id, 170);
  EXPECT_EQ(file.layouts[1].id, 8);
  const std::vector<uint8_t> bytes = Kit::WriteCui(file);
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  CUITemplates templates(in);
  ASSERT_EQ(templates.GetLoadError(), "");
  EXPECT_EQ(templates.GetElementCount(170), 1u);
  EXPECT_EQ(templates.GetElementCount(8), 1u);
  EXPECT_EQ(templates.GetImages().count(600), 1u);
  EXPECT_EQ(templates.GetStyleNames().count(60), 1u);
  EXPECT_EQ(templates.FindTemplateId("EMainTextID"), 1);
}

}  // namespace
