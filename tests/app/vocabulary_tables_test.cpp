// The formula language's keyword tables and the trading panes' display words.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/formula_keyword_tables.h"
#include "app/trading_display_words.h"
#include "core/code_page.h"

namespace {

TEST(FormulaTables, SizesPositionsAndArityCounts) {
  std::map<int, int> byArity;
  for (std::size_t i = 0; i < kFormulaFunctionCount; ++i) {
    // The id must equal the array position, so an entry inserted in the middle would shift the ids
    // of those after it.
    EXPECT_EQ(FORMULA_FUNCTIONS[i].id, static_cast<int32_t>(i)) << FORMULA_FUNCTIONS[i].name;
    ++byArity[FORMULA_FUNCTIONS[i].arity];
  }
  // The counts add up to 195, which agrees with 194 as the last position checked below.
  EXPECT_EQ(byArity, (std::map<int, int>{{0, 64}, {1, 51}, {2, 54}, {3, 25}, {4, 1}}));
  EXPECT_STREQ(FORMULA_FUNCTIONS[0].name, "RRG");
  EXPECT_STREQ(FORMULA_FUNCTIONS[194].name, "BLOCK_INDICATOR_VALUE");
  EXPECT_STREQ(FORMULA_FUNCTIONS[122].name, "VAR");
  EXPECT_STREQ(FORMULA_FUNCTIONS[133].name, "SAR");
  EXPECT_STREQ(FORMULA_OPERATOR_WORDS[15], ";");
  EXPECT_STREQ(FORMULA_DRAW_FUNCTIONS[6].name, "DRAWFLAG");
  EXPECT_EQ(FORMULA_DRAW_FUNCTIONS[6].arguments, 4);
  // No identifier belongs to two of the operator words, drawing functions and built-in functions.
  std::set<std::string> drawAndOps;
  for (const auto& d : FORMULA_DRAW_FUNCTIONS) drawAndOps.insert(d.name);
  for (const char* w : FORMULA_OPERATOR_WORDS) drawAndOps.insert(w);
  for (const auto& f : FORMULA_FUNCTIONS) EXPECT_EQ(drawAndOps.count(f.name), 0u) << f.name;
}

TEST(FormulaTables, LookupsIgnoreCaseAndTakeTheLaterOfARepeatedName) {
  const struct {
    const char* name;
    int id;
    int arity;
  } cases[] = {{"ma", 51, 2}, {"Ma", 51, 2}, {"MA", 51, 2}, {"STD", 134, 2}, {"indexc", 190, 0}, {"swiss_dsp", 10, 4}};
  for (const auto& c : cases) {
    const auto f = findFormulaFunction(c.name);
    // Stops the test before the empty result of a missing name is dereferenced.
    ASSERT_TRUE(f) << c.name;
    EXPECT_EQ(f->id, c.id) << c.name;
    EXPECT_EQ(f->arity, c.arity) << c.name;
  }
  EXPECT_FALSE(findFormulaFunction("NOSUCH"));
  // Zero is a real position here, so a caller must not take it for a miss.
  EXPECT_EQ(findFormulaOperatorWord("and"), 0);
  EXPECT_EQ(findFormulaOperatorWord(";"), 15);
  EXPECT_EQ(findFormulaDrawFunction("drawtext")->arguments, 3);
  // Red sits in the high byte (255 * 65536) and blue in the low one, the reverse of a Windows
  // COLORREF; handing the value straight to GDI would swap the two.
  EXPECT_EQ(findFormulaColor("RED"), 16711680);
  EXPECT_EQ(findFormulaColor("BLUE"), 255);
  EXPECT_EQ(findFormulaColor("DARKBLUE"), 859);
  EXPECT_FALSE(findFormulaColor("GREY"));
  EXPECT_STREQ(FORMULA_COLORS[37].name, "BLUE");
}

TEST(TradingDisplayWords, TablesAndTheCheckedTrailingChoice) {
  EXPECT_STREQ(DOM_OFFSET_MODE_NAMES[2], "平仓");
  // These titles are held in the process code page and converted for the comparison, while the
  // offset names above are compared as they are.
  EXPECT_STREQ(acpToUtf8(MULTILEG_LEG_COLUMN_TITLES[0]), "腿");
  EXPECT_STREQ(acpToUtf8(MULTILEG_LEG_COLUMN_TITLES[18]), "取价");
  EXPECT_STREQ(MULTILEG_LEG_COLUMN_TITLES[12], "");
  EXPECT_STREQ(MULTILEG_LEG_COLUMN_TITLES[13], "Delta");
  // The result is a position in the list of choices, which added to the first command gives the
  // menu command: 10400 + 3 = 10403.
  EXPECT_EQ(trailingTickChoiceOf(10), 3);
  EXPECT_EQ(kTrailingTickFirstCommand + trailingTickChoiceOf(10), 10403);
  // A tick count that is not among the choices gives -1, which must be checked before it is added
  // to the first command.
  EXPECT_EQ(trailingTickChoiceOf(12), -1);
  EXPECT_EQ(trailingTickChoiceOf(100), 10);
  EXPECT_EQ(trailingTickChoiceOf(3), 0);
}

}  // namespace
