// The campaign's entity descriptions (".dsc"): read whole, later records of
// an id replacing earlier ones, and a damaged file refused whole with the
// table left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "engine/game/entity.h"
#include "engine/visual/template_manager.h"
#include "tools/level_file/level_file_writer.h"

namespace entity_descriptions_test {
namespace {

namespace LF = Kit::LevelFile;

// Writes a small description file in memory, loads it into a table and checks what a good or a
// damaged file leaves there. Both tests share these bytes: two names and three records, where the
// third has the id of the first, so a count of 2 shows that it replaced the first instead of being
// added. The damaged-file test loads the whole file first, so that the table has contents to lose.
std::vector<uint8_t> TwoDescriptions() {
  LF::Description crate;
  crate.id = 1;
  crate.name = "crate";
  crate.value = 7;
  crate.templates = {2, ~0u, ~0u, ~0u, 4};
  LF::Description barrel = crate;
  barrel.id = 2;
  barrel.name = "barrel";
  LF::Description again = crate;
  again.name = "crate again";
  return LF::WriteDescriptions({{1, 0, "crates"}, {5, 1, "barrels"}}, {crate, barrel, again});
}

bool Load(Game::CEntityDescriptionTable& table, const std::vector<uint8_t>& bytes) {
  // An empty vector gives size 0 and a data pointer that may be null, which is the first damaged
  // case.
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  return table.Load(stream);
}

TEST(EntityDescriptions, TheFileIsReadWholeAndALaterRecordOfAnIdWins) {
  Visual::CTemplateManager templates(false);
  Game::CEntityDescriptionTable table(templates);
  ASSERT_TRUE(Load(table, TwoDescriptions())) << table.GetError();
  EXPECT_EQ(table.GetDescriptionCount(), 2u);
  ASSERT_NE(table.FindStaticDescription(1), nullptr);
  EXPECT_EQ(table.FindStaticDescription(1)->name, "crate again");
  EXPECT_EQ(table.FindStaticDescription(1)->value, 7u);
  EXPECT_EQ(table.FindDescription(2)->name, "barrel");
  EXPECT_EQ(table.FindDescription(3), nullptr);
  // Names are keyed by the first number of their entry, not by position: {5, 1, "barrels"} is
  // found at 5 with flag 1.
  ASSERT_EQ(table.GetNames().size(), 2u);
  EXPECT_EQ(table.GetNames().at(5).name, "barrels");
  EXPECT_EQ(table.GetNames().at(5).flag, 1u);
}

TEST(EntityDescriptions, ADamagedFileIsRefusedWholeAndTheTableStaysAsItWas) {
  const std::vector<uint8_t> whole = TwoDescriptions();
  Visual::CTemplateManager templates(false);
  Game::CEntityDescriptionTable table(templates);
  ASSERT_TRUE(Load(table, whole));
  std::vector<uint8_t> huge = whole;
  for (int i = 0; i < 4; ++i) huge[static_cast<size_t>(i)] = 0xFF;  // the name count
  // The cuts leave nothing, 3 of the count's 4 bytes, all but the last byte, and half the file.
  const std::vector<std::vector<uint8_t>> damaged = {
      {},
      std::vector<uint8_t>(whole.begin(), whole.begin() + 3),
      std::vector<uint8_t>(whole.begin(), whole.end() - 1),
      std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)),
      huge,
  };
  for (size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE(i);
    // One table serves all cases, so each refusal also has to leave it fit for the next.
    EXPECT_FALSE(Load(table, damaged[i]));
    EXPECT_FALSE(table.GetError().empty());
    EXPECT_EQ(table.GetDescriptionCount(), 2u);
    EXPECT_EQ(table.FindDescription(1)->name, "crate again");
  }
}

}  // namespace
}  // namespace entity_descriptions_test
