// The formula editor: how its styler colours the formula language, the words it completes, and the
// editor as set up for formulas, drawn at two UI scales.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor_font.h"
#include "gfx_test_support.h"
#include "panes/chart/formula/formula_edit_ctrl.h"
#include "panes/chart/formula/formula_word_lists.h"
#include "platform/ui/application.h"
#include "platform/ui/paint.h"
#include "ui/codeedit/word_list_styler.h"
#include "scale_at_dpi.h"
#include "ui_fixture.h"

namespace {

using namespace kestrune_ui_test;

// One digit per character: the style ids of a line.
std::string stylesOf(const std::u16string& line) {
  std::vector<std::uint8_t> styles;
  formulaWordListStyler()->styleLine(line.data(), static_cast<int>(line.size()), styles);
  std::string out;
  // Style ids run from 0 to 9 here, so each fits one digit and the string lines up with the source
  // character by character.
  for (std::uint8_t s : styles) out.push_back(static_cast<char>('0' + s));
  return out;
}

TEST(FormulaEditorStyler, ColoursTheFormulaLanguage) {
  // Read each expectation against its line: 0 plain, 1 function, 2 drawing function, 3 drawing
  // style, 4 price word, 5 colour, 6 number, 7 operator or punctuation, 8 output name, 9 quoted
  // text. So ma(close,5) gives 11 7 44444 7 6 7.
  const struct {
    std::u16string line;
    std::string styles;
  } cases[] = {
      {u"ma(close,5)", "11744444767"},                              // lower case matched upper-cased
      {u"MA5:MA(CLOSE,5);", "8887117444447677"},                    // an output name
      {u"MA5:=MA(CLOSE,5);", "00077117444447677"},                  // an assignment is not one
      {u"  X:C;", "008747"},                                        // blanks before it still count
      {u"A+X:C;", "070747"},                                        // not first on its line
      {u"COLORRED RED", "555555550000"},
      {u"TAN COLORTAN", "111055555555"},
      {u"DRAWTEXT(C,L,'up') NODRAW", "2222222274747999970333333"},
      {u"'text without a closing quote", std::string(29, '9')},
      {u"X:=1.5*LINETHICK2", "07760673333333333"},  // the point is no operator
  };
  // Narrowing the line for the failure message works because every case is plain ASCII.
  for (const auto& c : cases)
    EXPECT_EQ(stylesOf(c.line), c.styles) << std::string(c.line.begin(), c.line.end());
}

TEST(FormulaEditorStyler, CompletesFunctionsDrawingFunctionsAndPriceWordsInListOrder) {
  std::vector<std::u16string> words;
  formulaWordListStyler()->completions(u"dr", words);
  EXPECT_EQ(words, (std::vector<std::u16string>{u"DRAWNULL", u"DRAWLINE", u"DRAWICON", u"DRAWTEXT", u"DRAWNUMBER"}))
      << "DRAWABOVE is a drawing style and is not offered";
  // The vector still holds the five DRAW words, so the empty result also proves that completions()
  // replaces its output instead of appending.
  formulaWordListStyler()->completions(u"colorr", words);
  EXPECT_TRUE(words.empty()) << "colour constants are coloured, not completed";
  formulaWordListStyler()->completions(u"", words);
  EXPECT_TRUE(words.empty());
  // Summing over the 26 first letters reaches the full count only if every word can be found by a
  // leading letter; one starting with a digit, say, would leave the sum short.
  size_t all = 0;
  for (char16_t first = u'A'; first <= u'Z'; ++first) {
    formulaWordListStyler()->completions(std::u16string(1, first), words);
    all += words.size();
  }
  EXPECT_EQ(all, kEditorCompletionWordCount);
  // The literal pins the list size, so adding or removing a word means changing this number too.
  EXPECT_EQ(kEditorCompletionWordCount, 166u);
  EXPECT_EQ(formulaWordListStyler(), formulaWordListStyler()) << "one styler for the process";
}

class FormulaEditorTest : public UiTest {};

TEST_F(FormulaEditorTest, FormulaEditorMatchesItsReferenceAtBothScales) {
  const struct {
    const char* name;
    uint32_t dpi;
    // The second frame is the first times 144/96: 360x160 becomes 540x240.
    RECT frame;
  } scales[] = {{"formula_editor_100", 96, RECT{100, 100, 460, 260}}, {"formula_editor_150", 144, RECT{100, 100, 640, 340}}};
  for (const auto& s : scales) {
    scaleAtDpi(s.dpi);
    Recorder& frame = top(s.frame);
    auto font = editorFont();
    CZrFormulaEditCtrl edit;
    edit.setFont(font, false);
    ASSERT_TRUE(edit.create(RECT{0, 0, s.frame.right - s.frame.left, s.frame.bottom - s.frame.top}, frame.hwnd(), 2101));
    applyFormulaEditorStyle(edit);
    EXPECT_EQ(edit.document().maxLineLength, kFormulaEditorMaxLineLength);
    SetWindowTextW(edit.hwnd(),
                   u"MA5:MA(CLOSE,5);\nX:=CROSS(ma5,C) AND V>REF(V,1);\nDRAWTEXT(X,L,'buy'),COLORRED;\n"
                   u"STICKLINE(C>O,O,C,3,0),LINETHICK2;\n'open quote");
    // The capture reads desktop pixels, so pending messages are handled and any outstanding paint
    // is forced through first.
    uit::PumpFor(20);
    UpdateWindow(edit.hwnd());
    const std::string path = uit::OutputPath(std::string(s.name) + "_actual.png");
    const bool saved = SaveDesktopPng(path.c_str(), s.frame);
    // A failed ASSERT returns from the test at once, so the scale is restored before the checks on
    // the capture.
    resetScale();
    ASSERT_TRUE(saved);
    auto shot = platform::gfx::Image::loadPng(path);
    ASSERT_TRUE(shot.has_value());
    std::filesystem::remove(path);
    expectMatchesReference(*shot, s.name, 40, 300);
    edit.destroyWindow();
    // Both frames start at (100, 100), so this one must be gone before the next is captured.
    DestroyWindow(frame.hwnd());
  }
}

}  // namespace
