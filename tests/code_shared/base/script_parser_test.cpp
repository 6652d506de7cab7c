// A configuration reader written the way the game's readers are: keywords,
// argument lists, bodies handed to a nested parser, unknown words skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_shared/base/keyword.h"
#include "code_shared/base/script_parser.h"

namespace script_parser_test {

// The last row carries -1, the same value ReadShapes tests for an unknown word, so real entries
// need codes from 0 up.
const CBaseKeyword kEntries[] = {{"box", 0}, {"sphere", 1}, {"end", -1}};
const CBaseKeyword kFields[] = {{"name", 0}, {"size", 1}, {"mass", 2}, {"end", -1}};

// The defaults matter: a field missing from the text leaves its member as set here.
struct Shape {
  int32_t kind = -1;
  int32_t index = 0;
  std::string name;
  float size[3] = {0.0f, 0.0f, 0.0f};
  int32_t mass = 10;  // kept when the file leaves it out
};

// Keeps reading keywords until the body runs out, and fills only the fields it meets. A field
// given twice takes the later value.
void ReadFields(const std::string& body, Shape& shape) {
  CUtlScriptParser parser(body);
  std::string word;
  for (;;) {
    const int32_t field = parser.ReadKeyword(kFields, word);
    // An unknown word also gives -1, so the empty word is what marks the end. Testing -1 alone
    // would stop at "colour" and lose the mass that follows it.
    if (field == -1 && word.empty()) break;
    switch (field) {
      case 0: parser.ReadQuotedString(shape.name); break;
      case 1: parser.ReadFloat3(shape.size); break;
      case 2: parser.ReadInt(shape.mass); break;
      default: parser.SkipLine(); break;
    }
  }
}

// Returns one Shape for each known entry, in text order. The argument list and the body are both
// optional.
std::vector<Shape> ReadShapes(const std::string& text) {
  std::vector<Shape> shapes;
  CUtlScriptParser parser(text);
  std::string word;
  while (parser.SkipWhitespace(false) && parser.SkipComments() && parser.ReadIdentifier(word)) {
    const int32_t kind = LookupKeyword(word, kEntries);
    if (kind == -1) {
      // SkipLine drops a single line, which covers an unknown entry whose body closes on that same
      // line.
      if (!parser.SkipLine()) break;
      continue;
    }
    Shape shape;
    shape.kind = kind;
    if (parser.OpenBlock(true)) {
      parser.ReadInt(shape.index);
      parser.CloseBlock(true);
    }
    // The body is copied out and read by a second parser, so the field loop ends with the body and
    // cannot run on into the next entry.
    if (parser.OpenBlock(false)) {
      std::string body;
      parser.ReadBlock(body, false);
      ReadFields(body, shape);
      parser.CloseBlock(false);
    }
    shapes.push_back(shape);
  }
  return shapes;
}

// "Box" matches "box", so case is ignored. The sphere's body opens on the next line and is still
// found, and its missing mass stays 10.
TEST(ScriptParser, reader_loop_reads_entries_with_arguments_and_bodies) {
  const std::string text =
      "// shapes of the crate\n"
      "Box(3) {\n"
      "  name \"crate lid\"   /* shown in the editor */\n"
      "  size 1.5 0.25 2\n"
      "  colour 1 2 3\n"
      "  mass 40\n"
      "}\n"
      "unknown(1) { ignored }\n"
      "sphere(4)\n"
      "{ name 'ball' }\n";
  const std::vector<Shape> shapes = ReadShapes(text);
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].kind, 0);
  EXPECT_EQ(shapes[0].index, 3);
  EXPECT_EQ(shapes[0].name, "crate lid");
  EXPECT_EQ(shapes[0].size[0], 1.5f);
  EXPECT_EQ(shapes[0].size[1], 0.25f);
  EXPECT_EQ(shapes[0].size[2], 2.0f);
  EXPECT_EQ(shapes[0].mass, 40);
  EXPECT_EQ(shapes[1].kind, 1);
  EXPECT_EQ(shapes[1].index, 4);
  EXPECT_EQ(shapes[1].name, "ball");
  EXPECT_EQ(shapes[1].mass, 10);
}

TEST(ScriptParser, comma_separated_arguments_and_comment_in_an_argument_list) {
  CUtlScriptParser parser("(1, 2 , -3)");
  int32_t a = 0, b = 0, c = 0;
  ASSERT_TRUE(parser.OpenBlock(true));
  EXPECT_TRUE(parser.ReadInt(a));
  EXPECT_TRUE(parser.SkipComma());
  EXPECT_TRUE(parser.ReadInt(b));
  EXPECT_TRUE(parser.SkipComma());
  EXPECT_TRUE(parser.ReadInt(c));
  EXPECT_FALSE(parser.CloseBlock(true));  // the bracket was the last character
  // Three untouched zeros would also add up to 0, so the next check on c shows that numbers were
  // really read.
  EXPECT_EQ(a + b + c, 0);
  EXPECT_EQ(c, -3);

  // A comment inside an argument list is not skipped: the comma is not found.
  CUtlScriptParser commented("(1 /* x */, 2)");
  int32_t first = 0;
  ASSERT_TRUE(commented.OpenBlock(true));
  EXPECT_TRUE(commented.ReadInt(first));
  EXPECT_FALSE(commented.SkipComma());
  EXPECT_TRUE(commented.IsChar('/'));
}

TEST(ScriptParser, looking_along_the_line_restores_cursor_and_line) {
  CUtlScriptParser parser("a\n  b /* c */ d\n");
  std::string word;
  ASSERT_TRUE(parser.ReadName(word));
  ASSERT_TRUE(parser.ReadName(word));
  EXPECT_EQ(word, "b");
  const size_t cursor = parser.GetCursor();
  // From "b" the look ahead passes over the comment and finds "d". After "d" just the line break
  // remains, so the answer turns false.
  EXPECT_TRUE(parser.HasMoreOnLine());
  EXPECT_EQ(parser.GetCursor(), cursor);
  EXPECT_EQ(parser.GetLine(), 2);
  ASSERT_TRUE(parser.ReadName(word));
  EXPECT_EQ(word, "d");
  EXPECT_FALSE(parser.HasMoreOnLine());
}

}  // namespace script_parser_test
