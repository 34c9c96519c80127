/*
 * Checks that a line of formula text becomes one style byte per character unit, and that the same
 * word list answers completion requests by prefix. Words are matched without regard to case in
 * both uses. Tokens outside the list get their style from what they are: numbers, operators,
 * quoted strings, or a name that opens the line directly before a colon.
 */
#include "ui/codeedit/word_list_styler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kNum = 11, kOp = 12, kOut = 13, kStr = 14, kFunc = 2, kVar = 3;

struct StylerFixture : ::testing::Test {
  QKWordListStyler styler{QKLexicalStyles{kNum, kOp, kOut, kStr}};
  StylerFixture() {
    styler.addWord(u"MA", kFunc, true);
    styler.addWord(u"C", kVar, false);
    styler.addWord(u"Max", kFunc, true);
    styler.addWord(u"MACD", kFunc, true);
    styler.addWord(u"ma", kFunc, true);  // listed twice for completion
    styler.addWord(u"EMA", kFunc, true);
  }
  std::vector<std::uint8_t> style(const std::u16string& line) const {
    // Starts with three wrong bytes, so a result is right only if styleLine resizes the vector to
    // the line and overwrites what it held.
    std::vector<std::uint8_t> out(3, 99);
    styler.styleLine(line.data(), static_cast<int>(line.size()), out);
    return out;
  }
};

using Bytes = std::vector<std::uint8_t>;

TEST_F(StylerFixture, StylesEachLineByItsRules) {
  struct Case {
    std::u16string line;
    Bytes bytes;
  };
  // Whole tokens are looked up, so "mAcD" is one function and not MA with a rest, and "MA5" is an
  // output name. A token that starts with a digit stays a number to its end, as in "12ab". A quote
  // without a partner runs to the end of the line.
  const std::vector<Case> cases = {
      {u"a:=b", {0, kOp, kOp, 0}},
      {u"MA5: MA(C,5)", {kOut, kOut, kOut, kOp, 0, kFunc, kFunc, kOp, kVar, kOp, kNum, kOp}},
      {u" \tX:1", {0, 0, kOut, kOp, kNum}},
      {u"a b:1", {0, 0, 0, kOp, kNum}},  // b is not the first thing on the line
      {u"X :1", {0, 0, kOp, kNum}},      // the colon must follow directly
      {u"1.5", {kNum, 0, kNum}},
      {u"12ab", {kNum, kNum, kNum, kNum}},
      {u"x:'abc", {kOut, kOp, kStr, kStr, kStr, kStr}},
      {u"'a'b'", {kStr, kStr, kStr, 0, kStr}},
      {u"ma(c)", {kFunc, kFunc, kOp, kVar, kOp}},
      {u"mAcD", {kFunc, kFunc, kFunc, kFunc}},
      {u"M\u00e9A", {0, 0, 0}},  // letters outside ASCII end a token
      {u"{.}\"~#$?\\`@", Bytes(11, 0)},
      {u"!%&*+-/;<>[]^|", Bytes(14, kOp)},
      {u"A:", {kOut, kOp}},
  };
  for (const Case& c : cases) {
    // Each character is cut to a byte for the failure message only; the comparison uses the full
    // line.
    SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
    EXPECT_EQ(style(c.line), c.bytes);
  }
  EXPECT_TRUE(style(u"").empty());
  std::vector<std::uint8_t> out(4, 7);
  // A negative length counts as an empty line and still clears the old bytes.
  styler.styleLine(u"ab", -1, out);
  EXPECT_TRUE(out.empty());
}

TEST_F(StylerFixture, CompletionsMatchThePrefixInAnyCaseAsRegistered) {
  std::vector<std::u16string> words{u"stale"};
  styler.completions(u"ma", words);
  // The stale entry is gone because the list is replaced, not extended. Matches keep their
  // registration order and spelling, so MA and ma both appear, while EMA merely contains the
  // letters.
  EXPECT_EQ(words, (std::vector<std::u16string>{u"MA", u"Max", u"MACD", u"ma"}));
  styler.completions(u"MAC", words);
  EXPECT_EQ(words, std::vector<std::u16string>{u"MACD"});
  styler.completions(u"", words);
  // An empty prefix offers nothing instead of the whole list.
  EXPECT_TRUE(words.empty());
  styler.completions(u"zz", words);
  EXPECT_TRUE(words.empty());
}

TEST_F(StylerFixture, ALaterRegistrationReplacesTheId) {
  // "c" and "C" are the same entry, so its id changes from kVar to kFunc.
  styler.addWord(u"c", kFunc, false);
  EXPECT_EQ(style(u"C"), Bytes{kFunc});
  const IQKCodeStyler& base = styler;
  std::vector<std::u16string> words;
  base.completions(u"E", words);
  EXPECT_EQ(words, std::vector<std::u16string>{u"EMA"});
}

}  // namespace
