// The formula parameter table: rows added up to ten and removed, cells edited through the in-place
// box (bounds kept in order, bad numbers refused), Escape, Tab wrapping, the wheel and its row
// indicator, and the grid as drawn at two UI scales.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "gfx_test_support.h"
#include "panes/chart/formula/formula_param_table.h"
#include "platform/os/code_page.h"
#include "platform/ui/application.h"
#include "platform/ui/paint.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "scale_at_dpi.h"
#include "ui_fixture.h"

namespace {

using namespace kestrune_ui_test;

// The largest finite double stands for a missing maximum, and its negative for a missing minimum.
// numeric_limits::min() would not do for the latter, as it is the smallest positive number.
constexpr double kNoMax = std::numeric_limits<double>::max();

FormulaParamRow row(const char* name, double value, double minValue = -kNoMax, double maxValue = kNoMax) {
  FormulaParamRow r;
  // Copies at most one byte less than the field holds and fills the rest of that span with zeros.
  std::strncpy(r.name, name, sizeof r.name - 1);
  // The current value and the default start out equal, and the cell tests expect an edit to keep
  // them so.
  r.value = r.defaultValue = value;
  r.minValue = minValue;
  r.maxValue = maxValue;
  return r;
}

std::vector<FormulaParamRow> rowsNamed(int n) {
  std::vector<FormulaParamRow> rows;
  for (int i = 0; i < n; ++i) {
    // Names count from 1 but values and sequences from 0: the third row is N3 with value 2 and
    // sequence 2.
    rows.push_back(row(("N" + std::to_string(i + 1)).c_str(), i, 0, 100));
    rows.back().sequence = i;
  }
  return rows;
}

// Works on bare rows without a window, so the rules for cell texts are tested apart from the
// in-place box.
TEST(FormulaParamTableCells, EditsKeepTheBoundsInOrderAndRefuseWhatIsNoNumber) {
  const struct {
    const char* what;
    FormulaParamRow before;
    // Column 0 is the name, 1 the default, 2 the maximum and 3 the minimum. In the first case a
    // maximum of 5 meets a minimum of 10: the two trade places to give 5 to 10, and the value 3 is
    // raised to 5.
    int column;
    std::string text;
    bool accepted;
    double value, minValue, maxValue;
  } cases[] = {
      {"a maximum under the minimum trades places", row("N", 3, 10), 2, "5", true, 5, 5, 10},
      {"a default above the maximum is lowered", row("N", 0, 0, 20), 1, "50", true, 20, 0, 20},
      {"an empty maximum clears it", row("N", 3, 0, 20), 2, "", true, 3, 0, kNoMax},
      {"an empty minimum clears it", row("N", 3, 0, 20), 3, "", true, 3, -kNoMax, 20},
      {"abc is no number", row("N", 7), 1, "abc", false, 7, -kNoMax, kNoMax},
      {"a number with a tail is no number", row("N", 7), 1, "12a", false, 7, -kNoMax, kNoMax},
      {"an empty default is no number", row("N", 7), 1, "", false, 7, -kNoMax, kNoMax},
      {"a bad minimum keeps the bound", row("N", 7, 1, 9), 3, "x", false, 7, 1, 9},
      {"exponents and signs are numbers", row("N", 7), 1, "-1e2", true, -100, -kNoMax, kNoMax},
  };
  for (const auto& c : cases) {
    // Edits a copy. For a refused text the expected numbers equal those in `before`, so a
    // half-applied edit would show.
    FormulaParamRow r = c.before;
    EXPECT_EQ(applyFormulaParamCell(r, c.column, c.text), c.accepted) << c.what;
    EXPECT_EQ(r.value, c.value) << c.what;
    EXPECT_EQ(r.defaultValue, c.value) << c.what;
    EXPECT_EQ(r.minValue, c.minValue) << c.what;
    EXPECT_EQ(r.maxValue, c.maxValue) << c.what;
  }
  FormulaParamRow r = row("KEEP", 1);
  EXPECT_FALSE(applyFormulaParamCell(r, 0, "")) << "an empty name keeps the old one";
  EXPECT_STREQ(r.name, "KEEP");
  // 63 letters and one two-byte GBK character make 65 bytes. A plain cut at 64 would keep half the
  // character, so it is dropped whole and 63 bytes remain.
  const std::string longName = std::string(63, 'a') + platform::os::utf8ToGbk("中");
  ASSERT_TRUE(applyFormulaParamCell(r, 0, longName));
  EXPECT_EQ(std::string(r.name), std::string(63, 'a')) << "cut to 64 bytes, never inside a character";
  // A missing bound shows as a blank cell, the counterpart of an empty text clearing the bound.
  EXPECT_EQ(formulaParamCellText(row("N", 2.5, -kNoMax, kNoMax), 2), "");
  EXPECT_EQ(formulaParamCellText(row("N", 2.5, -kNoMax, kNoMax), 3), "");
  EXPECT_EQ(formulaParamCellText(row("N", 2.5, -1, 1e6), 1), "2.5");
  // General format with six significant digits: 1,000,000 needs seven, so it turns to exponent
  // form.
  EXPECT_EQ(formulaParamCellText(row("N", 2.5, -1, 1e6), 2), "1e+06");
}

// Each test builds its table with make() on a shared top-level frame, then clicks and types as a
// user would. The change callback's reports gather in `calls_`.
class FormulaParamTableTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    frame_ = &top(RECT{100, 100, 500, 400});
  }
  void TearDown() override {
    // The table goes first, while the frame that is its parent window still exists.
    table_.reset();
    UiTest::TearDown();
  }
  // A table whose body holds `visibleRows` rows at 96 DPI (18 pixels each under an 18-pixel header).
  CZrFormulaParamTable& make(int visibleRows, int columns = 4) {
    table_ = std::make_unique<CZrFormulaParamTable>();
    // Set before the window is created, so the table is created with its columns known.
    table_->columnCount = columns;
    EXPECT_TRUE(table_->create(frame_->hwnd(), 2010));
    // Five visible rows give 18 * 6 + 4 = 112 pixels: header, five rows and four to spare.
    MoveWindow(table_->hwnd(), 10, 10, 360, 18 * (visibleRows + 1) + 4, true);
    // True reports a row added or removed, false an edited cell.
    table_->changeCallback = [this](bool addedOrRemoved) { calls_.push_back(addedOrRemoved); };
    SetActiveWindow(frame_->hwnd());
    return *table_;
  }
  // Clicks the middle of a cell of a visible row.
  void clickCell(int visibleIndex, int column) {
    // Read anew for each click, since resizing moves the cells.
    const FormulaParamTableLayout l = table_->layout();
    // A column lies between two neighbouring edges, so there is one edge more than there are
    // columns. The row index counts from the first row shown, not from the first row of the list.
    POINT p{(l.edges[static_cast<size_t>(column)] + l.edges[static_cast<size_t>(column) + 1]) / 2,
            l.body.top + visibleIndex * l.rowHeight + l.rowHeight / 2};
    ClientToScreen(table_->hwnd(), &p);
    uit::Click(1, p);
  }
  void type(const std::u16string& text) {
    // Sets the text of the in-place box directly; nothing reaches the row until a key such as
    // Enter commits it.
    SetWindowTextW(table_->inplaceEdit.hwnd(), text.c_str());
  }
  bool editShown() const { return IsWindowVisible(table_->inplaceEdit.hwnd()); }

  // Not owned here; the frame comes from the base fixture.
  Recorder* frame_ = nullptr;
  std::unique_ptr<CZrFormulaParamTable> table_;
  std::vector<bool> calls_;
};

TEST_F(FormulaParamTableTest, FormulaParamTableAddsTenRowsNamedP1ToP10AndRefusesTheEleventh) {
  CZrFormulaParamTable& t = make(5);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(t.addParam());
  EXPECT_FALSE(t.addParam());
  ASSERT_EQ(t.rows.size(), 10u);
  // Names start at P1 while sequences start at 0.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(std::string(t.rows[static_cast<size_t>(i)].name), "P" + std::to_string(i + 1));
    EXPECT_EQ(t.rows[static_cast<size_t>(i)].sequence, i);
  }
  EXPECT_EQ(t.selectedRow, 9);
  EXPECT_EQ(calls_, std::vector<bool>(10, true)) << "the refused add reports nothing";
  // Removing index 3 takes P4 out and P5 moves up into its place. Rows keep their names, but the
  // sequences are numbered again without a gap.
  t.selectedRow = 3;
  ASSERT_TRUE(t.removeSelectedParam());
  EXPECT_EQ(std::string(t.rows[3].name), "P5");
  for (size_t i = 0; i < t.rows.size(); ++i) EXPECT_EQ(t.rows[i].sequence, static_cast<int>(i));
  // Nine rows are left, so index 8 is the last one; after its removal the selection has to fall
  // back to 7.
  t.selectedRow = 8;
  ASSERT_TRUE(t.removeSelectedParam());
  EXPECT_EQ(t.selectedRow, 7) << "the selection moves to the new last row";
  t.setParams({});
  EXPECT_EQ(t.selectedRow, -1);
  EXPECT_FALSE(t.removeSelectedParam()) << "nothing selected";
}

TEST_F(FormulaParamTableTest, FormulaParamTableTypedMaximumBelowTheMinimumSwapsThemAndCallsBack) {
  CZrFormulaParamTable& t = make(5);
  // The default 3 starts below the minimum 10 on purpose. Typing 5 as the maximum swaps the bounds
  // to 5 and 10, and only then is the default raised, to 5.
  t.setParams({row("N", 3, 10, kNoMax)});
  clickCell(0, 2);
  ASSERT_TRUE(editShown());
  // The box must hold the focus, or the Enter below would go to another window.
  EXPECT_EQ(GetFocus(), t.inplaceEdit.hwnd());
  type(u"5");
  uit::KeyPress(VK_RETURN);
  EXPECT_FALSE(editShown());
  EXPECT_EQ(t.rows[0].minValue, 5);
  EXPECT_EQ(t.rows[0].maxValue, 10);
  EXPECT_EQ(t.rows[0].defaultValue, 5) << "raised to the new minimum";
  // One report for the whole edit, although it changed both bounds and the default.
  EXPECT_EQ(calls_, std::vector<bool>{false});

  clickCell(0, 1);
  type(u"abc");
  uit::KeyPress(VK_RETURN);
  EXPECT_EQ(t.rows[0].defaultValue, 5) << "abc changes nothing";
  clickCell(0, 1);
  type(u"7");
  uit::KeyPress(VK_ESCAPE);
  EXPECT_FALSE(editShown());
  EXPECT_EQ(t.rows[0].defaultValue, 5) << "Escape leaves the row as it was";
  EXPECT_EQ(calls_, std::vector<bool>{false}) << "neither the refused text nor Escape calls back";
}

TEST_F(FormulaParamTableTest, FormulaParamTableTabWrapsAndTheWheelStopsAtTheLastPage) {
  CZrFormulaParamTable& t = make(5);
  t.setParams(rowsNamed(12));
  ASSERT_EQ(t.visibleRowCount(), 5);
  SetFocus(t.hwnd());  // the wheel goes to the focused window
  // Twelve rows with five in view allow 12 - 5 = 7 steps, so ten notches run past the end.
  for (int i = 0; i < 10; ++i) {
    POINT p{100, 40};
    ClientToScreen(t.hwnd(), &p);
    // -120 is one wheel notch towards the user, which scrolls down.
    uit::Wheel(-120, p);
  }
  EXPECT_EQ(t.scrollRow, 7) << "the eighth row is the last first row";
  // Visible row 4 with the table scrolled by 7 is row 11.
  clickCell(4, 3);  // the last cell of the last row
  ASSERT_EQ(t.editRow, 11);
  uit::KeyPress(VK_TAB);
  EXPECT_EQ(t.editRow, 0);
  EXPECT_EQ(t.editColumn, 0);
  EXPECT_EQ(t.scrollRow, 0) << "scrolled to show the first row";
  // The same wrap backwards: from the first cell to the last, scrolling down again to show it.
  uit::KeyPress(VK_TAB, uit::Shift);
  EXPECT_EQ(t.editRow, 11);
  EXPECT_EQ(t.editColumn, 3);
  EXPECT_EQ(t.scrollRow, 7);
  uit::KeyPress(VK_ESCAPE);
  EXPECT_TRUE(calls_.empty()) << "moving through cells changed nothing";
}

TEST_F(FormulaParamTableTest, FormulaParamTableMatchesItsReferencesAtBothScales) {
  const struct {
    const char* name;
    uint32_t dpi;
    int scrollRow;  // -1: no rows
  } shots[] = {{"formula_param_table_top_100", 96, 0},
               {"formula_param_table_bottom_100", 96, 7},
               {"formula_param_table_top_150", 144, 0},
               {"formula_param_table_empty_150", 144, -1}};
  for (const auto& s : shots) {
    scaleAtDpi(s.dpi);
    const float scale = s.dpi / 96.0f;
    // The table is 360 * 1.5 = 540 pixels wide at 144 DPI, more than the fixture's 400-pixel frame
    // can hold.
    MoveWindow(frame_->hwnd(), 100, 100, 600, 300, true);
    CZrFormulaParamTable& t = make(5);
    MoveWindow(t.hwnd(), 10, 10, static_cast<int>(360 * scale), static_cast<int>(18 * 6 * scale) + 4, true);
    EXPECT_EQ(t.visibleRowCount(), 5) << s.name;
    std::vector<FormulaParamRow> rows = rowsNamed(12);
    // One row without a maximum and one without a minimum put blank cells into the picture.
    rows[1].maxValue = kNoMax;
    rows[2].minValue = -kNoMax;
    t.setParams(s.scrollRow < 0 ? std::vector<FormulaParamRow>{} : rows);
    // Selection and scroll are set after setParams(), which changes the selection itself.
    t.selectedRow = 1;
    // Turns the -1 that marks the empty case into a valid first row.
    t.scrollRow = std::max(0, s.scrollRow);
    // Writing the fields directly does not repaint the table, so it is requested here and done at
    // once by the next call.
    InvalidateRect(t.hwnd(), nullptr, false);
    UpdateWindow(t.hwnd());
    uit::PumpFor(10);
    const RECT area{100, 100, 120 + static_cast<int>(360 * scale), 300};
    const std::string path = uit::OutputPath(std::string(s.name) + "_actual.png");
    const bool saved = SaveDesktopPng(path.c_str(), area);
    // Comes before the first ASSERT, which would otherwise leave the test with the scale still
    // changed.
    resetScale();
    ASSERT_TRUE(saved);
    auto shot = platform::gfx::Image::loadPng(path);
    ASSERT_TRUE(shot.has_value());
    std::filesystem::remove(path);
    expectMatchesReference(*shot, s.name, 40, 200);
    // Destroyed before the next round sets its scale, so no table lives through a change of scale.
    table_.reset();
  }
}

}  // namespace
