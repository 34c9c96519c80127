// The scrolling table in window mode with synthetic input: widths kept across a restart at another
// scale and the header menu, the sort cycle, row drags, the wheel, the scroll bars, the in-place
// editor in integer and decimal cells, and the table as drawn.

#include <filesystem>
#include <map>

#include <json/reader.h>

#include "app/ui_scale.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "core/code_page.h"
#include "gfx_test_support.h"
#include "scale_at_dpi.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint.h"
#include "ui/controls/tables/column_layout.h"
#include "ui/controls/tables/table_view.h"
#include "ui_fixture.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

// A host that records what the table tells it and draws each cell's row and column as text.
struct Host : IZRTableScrollViewWndCallback {
  // sorts holds (column, state), moves (from, to) and clicks (row, column), each in the order the
  // table reported them, so a test can compare whole sequences. Rows count from 1 and columns from
  // 0.
  std::vector<std::pair<int, int>> sorts, moves, clicks;
  // A text lands in validated each time the table asks for a judgement, and in committed after it
  // was accepted. A refused edit therefore lengthens the first list and leaves the second alone.
  std::vector<std::string> validated, committed;
  // The host's cell contents by (row, column). getCellText reads them to fill the editor and
  // commitCellEdit writes them back, so a cell edited twice opens the second time with the first
  // result.
  std::map<std::pair<int, int>, std::string> texts;
  // Makes validateCellEdit say no. The text is still recorded first, which lets tests count
  // refused attempts.
  bool refuse = false;
  bool takeWheel = false;
  int wheels = 0;
  void drawCellGdi(HDC dc, ZRTableScrollViewWnd*, int32_t row, int32_t column, const RECT& cell, int32_t) override {
    char text[32];
    std::snprintf(text, sizeof text, "%d-%d", row, column);
    dc->SetBkMode(platform::gfx::TRANSPARENT);
    dc->SetTextColor(0xC0C0C0);
    dc->SetTextAlign(platform::gfx::TA_LEFT);
    dc->TextOutA(cell.left + 4, cell.top + 4, text, static_cast<int>(std::strlen(text)));
  }
  void onSortChanged(ZRTableScrollViewWnd*, int32_t column, int32_t state) override { sorts.emplace_back(column, state); }
  void onRowMoved(ZRTableScrollViewWnd*, int32_t from, int32_t to) override { moves.emplace_back(from, to); }
  void onCellClick(ZRTableScrollViewWnd*, int32_t row, int32_t column) override { clicks.emplace_back(row, column); }
  void getCellText(ZRTableScrollViewWnd*, int32_t row, int32_t column, char* buffer, int32_t capacity) override {
    // The lookup adds an empty entry for a cell no one has set, so such a cell reads as an empty
    // text. snprintf cuts a long text to the capacity and still terminates it.
    std::snprintf(buffer, static_cast<size_t>(capacity), "%s", texts[{row, column}].c_str());
  }
  bool validateCellEdit(ZRTableScrollViewWnd*, int32_t, int32_t, const char* text) override {
    validated.emplace_back(text);
    return !refuse;
  }
  void commitCellEdit(ZRTableScrollViewWnd*, int32_t row, int32_t column, const char* text) override {
    committed.emplace_back(text);
    texts[{row, column}] = text;
  }
  bool onCellWheel(ZRTableScrollViewWnd*, int32_t, int32_t, int16_t) override {
    ++wheels;
    return takeWheel;
  }
  // Gives 50, 60 and 70 for the three usual columns, so a fitted width can be told apart by
  // column.
  int32_t preferredColumnWidth(ZRTableScrollViewWnd*, int32_t column) override { return 50 + column * 10; }
};

// The pane's stored document of one table.
struct Store {
  // Null until the first save or until a test parses a text into it. The first table of a fresh
  // Store therefore loads nothing usable and keeps its default widths.
  Json::Value document;
  int saves = 0;
  // The first callback loads and the second saves. Both capture this, so the Store must stay in
  // place and alive for as long as a table may load or save through the binding.
  ColumnLayoutBinding binding() {
    return ColumnLayoutBinding{"columns-v1", [this] { return document; }, [this](const Json::Value& v) {
                                 document = v;
                                 ++saves;
                               }};
  }
};

// Fixture for tables that are child windows of their own. make() builds a parent and a table at 96
// DPI unless the test has changed the scale, and the pointer helpers turn table coordinates into
// screen coordinates for the synthetic input.
class TableViewTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // At 96 DPI a column width given in a test is also its width in pixels; tests of other scales
    // call atDpi again before make().
    atDpi(96);
  }
  void TearDown() override {
    // The tables go before the scale is reset and before the base fixture tears down, so none of
    // them outlives the surroundings it was built in.
    tables_.clear();
    resetScale();
    UiTest::TearDown();
  }
  static void atDpi(uint32_t dpi) { scaleAtDpi(dpi); }
  // Builds new columns on each call, since a table is given the raw pointers. Passing "qty" as
  // firstKey produces two columns with the same key, which the duplicate key test needs.
  static std::vector<TableColumn*> threeColumns(const char* firstKey = "code") {
    auto* a = makeTableColumn(utf8ToAcpString("合约").c_str(), firstKey, 100);
    auto* b = makeTableColumn(utf8ToAcpString("价格").c_str(), "price", 90, -1);
    auto* c = makeTableColumn(utf8ToAcpString("数量").c_str(), "qty", 80, 0);
    // The third column stays unsortable.
    a->sortable = b->sortable = 1;
    return {a, b, c};
  }
  // Sets the callback before the window and its columns exist, so whatever the table asks during
  // setup already reaches the host. A null store gives a binding without load or save. The default
  // columns are evaluated afresh for each call, so two tables do not share them.
  ZRTableScrollViewWnd* make(Host& host, Store* store, int rows, RECT r = RECT{0, 0, 400, 200},
                             std::vector<TableColumn*> cols = threeColumns()) {
    // The parent's corner at screen point (100, 100) matters to the reference picture test, which
    // cuts its screenshot from there. The 20 extra pixels leave a margin to the right of and below
    // the table.
    Recorder& parent = top(RECT{100, 100, 100 + r.right + 20, 100 + r.bottom + 20});
    parent_ = &parent;
    // The fixture owns the table and tests hold a plain pointer, which is dead after
    // tables_.clear() until make() is called again.
    tables_.push_back(std::make_unique<ZRTableScrollViewWnd>());
    ZRTableScrollViewWnd* t = tables_.back().get();
    t->callback = &host;
    EXPECT_TRUE(t->createChild(parent.hwnd(), r));
    t->setColumnsWithLayout(store != nullptr ? store->binding() : ColumnLayoutBinding{"columns-v1", {}, {}},
                            std::move(cols));
    t->setRowCount(rows);
    // Paints at once, so a test starts from a table that has been drawn.
    UpdateWindow(t->hwnd());
    return t;
  }
  POINT screen(ZRTableScrollViewWnd* t, POINT p) {
    ClientToScreen(t->hwnd(), &p);
    return p;
  }
  // The pointer moves to the place first, so the table has the hover on the pressed cell or header
  // before the button goes down.
  void click(ZRTableScrollViewWnd* t, POINT p) {
    uit::MouseMove(screen(t, p));
    uit::MouseDown(1, screen(t, p));
    uit::MouseUp(1, screen(t, p));
    uit::PumpFor(1);
  }
  // The result is in table coordinates and needs screen() before it can be used as an input
  // position. Row 1 is the first row.
  POINT cellCentre(ZRTableScrollViewWnd* t, int row, int column) {
    const RECT r = t->cellRect(row, column);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  Recorder* parent_ = nullptr;
  std::vector<std::unique_ptr<ZRTableScrollViewWnd>> tables_;
};

// Follows one width through two scales. 100 becomes 125 pixels at 120 DPI, the drag makes it 155,
// and 155 / 1.25 = 124 is stored; at 144 DPI the stored 124 comes back as 124 * 1.5 = 186.
TEST_F(TableViewTest, TableViewWidthsSurviveARestartAcrossScales) {
  Host host;
  Store store;
  atDpi(120);
  ZRTableScrollViewWnd* t = make(host, &store, 3);
  EXPECT_FLOAT_EQ(t->columns[0]->width, 125) << "96-DPI widths scaled by 1.25";
  // Drag the boundary between the first two columns 30 pixels right.
  const int edge = static_cast<int>(t->columns[1]->x);
  const int y = t->rowHeight() / 2;
  // The press is 2 pixels off the boundary and the release 32, so the column must grow by the
  // distance travelled, 30, and not jump to the pointer.
  uit::MouseMove(screen(t, POINT{edge + 2, y}));
  uit::MouseDown(1, screen(t, POINT{edge + 2, y}));
  uit::MouseMove(screen(t, POINT{edge + 32, y}));
  uit::MouseUp(1, screen(t, POINT{edge + 32, y}));
  uit::PumpFor(1);
  EXPECT_FLOAT_EQ(t->columns[0]->width, 155);
  // One finished drag makes one save, and the document holds the widths of the columns that were
  // not dragged as well.
  ASSERT_EQ(store.saves, 1);
  EXPECT_EQ(store.document["version"].asInt(), 1);
  EXPECT_EQ(store.document["schema"].asString(), "columns-v1");
  EXPECT_DOUBLE_EQ(store.document["widths"]["code"].asDouble(), 124.0);
  EXPECT_DOUBLE_EQ(store.document["widths"]["price"].asDouble(), 90.0);

  // The restart, on a 144-DPI screen.
  tables_.clear();
  atDpi(144);
  // The second table shares nothing with the first but the Store, so the widths it shows can come
  // only from the saved document.
  t = make(host, &store, 3);
  EXPECT_TRUE(t->widthsCustomised);
  EXPECT_FLOAT_EQ(t->columns[0]->width, 186);
  EXPECT_FLOAT_EQ(t->columns[1]->width, 135);

  t->onHeaderMenuCommand(kHeaderMenuDefaults);
  EXPECT_FALSE(t->widthsCustomised);
  // The document is in 96-DPI units, so the default is stored as 100 although the screen is at 144
  // DPI.
  EXPECT_DOUBLE_EQ(store.document["widths"]["code"].asDouble(), 100.0) << "恢复默认 saves the defaults";
  t->onHeaderMenuCommand(kHeaderMenuFit);
  EXPECT_TRUE(t->widthsCustomised);
  // preferredColumnWidth answers 50 + 2 * 10 = 70 for this column. The check is a lower bound
  // because the padding is left to the table.
  EXPECT_GE(t->columns[2]->width, 70.0f) << "preferred width plus padding";
}

// The first three documents fail as a whole: a version that is a string, an unknown version, a
// foreign schema. The fourth has a good head but three bad widths, a string, a negative and a huge
// number, and each column then keeps its default.
TEST_F(TableViewTest, TableViewBadDocumentsChangeNothingAndDuplicateKeysSaveNothing) {
  Host host;
  for (const char* text : {R"({"version":"1","schema":"columns-v1","widths":{"code":50}})",
                           R"({"version":2,"schema":"columns-v1","widths":{"code":50}})",
                           R"({"version":1,"schema":"rows-v1","widths":{"code":50}})",
                           R"({"version":1,"schema":"columns-v1","widths":{"code":"120","price":-5,"qty":100000}})"}) {
    Store store;
    Json::CharReaderBuilder b;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(b.newCharReader());
    ASSERT_TRUE(reader->parse(text, text + std::strlen(text), &store.document, &errors));
    ZRTableScrollViewWnd* t = make(host, &store, 1);
    EXPECT_FALSE(t->widthsCustomised) << text;
    EXPECT_FLOAT_EQ(t->columns[0]->width, 100) << text;
    EXPECT_FLOAT_EQ(t->columns[1]->width, 90) << text;
    EXPECT_FLOAT_EQ(t->columns[2]->width, 80) << text;
    // The table must go before the loop body ends, because its binding points into this round's
    // Store.
    tables_.clear();
  }
  Store store;
  // The first and third columns now share the key "qty". The document keeps widths by key, so one
  // entry would have to serve two columns.
  ZRTableScrollViewWnd* t = make(host, &store, 1, RECT{0, 0, 400, 200}, threeColumns("qty"));
  t->onHeaderMenuCommand(kHeaderMenuFit);
  t->onHeaderMenuCommand(kHeaderMenuDefaults);
  EXPECT_EQ(store.saves, 0) << "two columns keyed qty: nothing is written";
}

TEST_F(TableViewTest, TableViewSortCyclesAndRowDragsReportPositions) {
  Host host;
  ZRTableScrollViewWnd* t = make(host, nullptr, 6);
  t->rowDragEnabled = true;
  const int y = t->rowHeight() / 2;
  const POINT first{static_cast<int>(t->columns[0]->x) + 40, y}, second{static_cast<int>(t->columns[1]->x) + 40, y};

  // Row 2 dragged below the middle of row 4 lands before row 5; a drop on itself reports nothing.
  const POINT from = cellCentre(t, 2, 0), to{from.x, cellCentre(t, 4, 0).y + 4};
  uit::MouseMove(screen(t, from));
  uit::MouseDown(1, screen(t, from));
  // A move of 2 pixels must leave the press a plain press; the next move goes far enough to start
  // the drag.
  uit::MouseMove(screen(t, POINT{from.x, from.y + 2}));
  uit::PumpFor(1);
  EXPECT_FALSE(t->dragStarted) << "under the 5-pixel threshold";
  uit::MouseMove(screen(t, to));
  uit::MouseUp(1, screen(t, to));
  uit::PumpFor(1);
  ASSERT_EQ(host.moves.size(), 1u);
  EXPECT_EQ(host.moves[0], std::make_pair(2, 5));
  const POINT below = cellCentre(t, 6, 0);
  // This drag travels 12 pixels, well past the threshold, so it is the drop position and not the
  // short distance that keeps it silent.
  uit::MouseDown(1, screen(t, POINT{from.x, from.y - 4}));
  uit::MouseMove(screen(t, POINT{from.x, from.y + 8}));
  uit::MouseUp(1, screen(t, POINT{from.x, from.y + 8}));
  uit::PumpFor(1);
  EXPECT_EQ(host.moves.size(), 1u) << "position 2 or 3 is where row 2 already is";
  // Positions run to one past the last row: with six rows, 7 means behind row 6.
  EXPECT_EQ(t->dropPosition(POINT{below.x, below.y + 5}), 7) << "below the middle of the last row";
  EXPECT_EQ(t->dropPosition(POINT{below.x, 190}), 7);

  // Presses a few pixels apart, so that no two make a double click.
  for (int i = 0; i < 3; ++i) click(t, POINT{first.x + 6 * i, first.y});
  click(t, second);
  click(t, POINT{first.x - 6, first.y});
  // Each entry is a column and its new state. Three presses on column 0 go 1, -1, 0; column 1 then
  // begins at 1, and column 0 begins its cycle again at 1. The last press leaves a sort active for
  // the drag check below.
  const std::vector<std::pair<int, int>> expected{{0, 1}, {0, -1}, {0, 0}, {1, 1}, {0, 1}};
  EXPECT_EQ(host.sorts, expected);
  EXPECT_EQ(t->columns[1]->sortState, 0) << "the other column's arrow goes";
  // With a sort active a row never arms for dragging.
  uit::MouseDown(1, screen(t, from));
  // The same path reported a move earlier, so the unchanged count comes from the active sort.
  uit::MouseMove(screen(t, to));
  uit::MouseUp(1, screen(t, to));
  uit::PumpFor(1);
  EXPECT_EQ(host.moves.size(), 1u);
  // The first column's left edge is no resize handle; a press there sorts.
  EXPECT_EQ(t->resizeBoundaryAt(3), 0);
}

TEST_F(TableViewTest, TableViewWheelAndScrollBarsMoveByRowsAndPages) {
  Host host;
  ZRTableScrollViewWnd* t = make(host, nullptr, 40, RECT{0, 0, 300, 200});
  const int R = t->rowHeight();
  // A bar that is not shown would have an empty rectangle, and the clicks further down would miss.
  ASSERT_NE(t->vBarRect.right, 0) << "forty rows need the vertical bar";
  const POINT cell = cellCentre(t, 2, 1);
  SetFocus(t->hwnd());  // the wheel goes to the focus window
  // The pointer comes to the cell from the row above (a move to where it already is moves nothing).
  uit::MouseMove(screen(t, cellCentre(t, 1, 1)));
  uit::MouseMove(screen(t, cell));
  uit::PumpFor(1);
  EXPECT_FALSE(t->wheelCell(0)) << "a zero delta (the input layer never sends one) scrolls down";
  EXPECT_EQ(t->vScroll, R);
  // The sign of the delta decides and its size does not: 360 moves one row up, from 2R to R, like
  // 120 would. The last entry is at the top already and stays at 0.
  const struct {
    int delta, expected;
  } wheel[] = {{-120, 2 * R}, {360, R}, {120, 0}, {120, 0}};
  for (const auto& w : wheel) {
    uit::Wheel(w.delta, screen(t, cell));
    uit::PumpFor(1);
    EXPECT_EQ(t->vScroll, w.expected) << "delta " << w.delta;
  }
  // An editable cell whose host takes the wheel does not scroll.
  t->columns[1]->editable = 1;
  host.takeWheel = true;
  EXPECT_TRUE(t->wheelCell(-120));
  EXPECT_EQ(t->vScroll, 0);
  // The five wheel turns before this one were over the same cell but did not reach the host,
  // because the column was not editable then.
  EXPECT_EQ(host.wheels, 1);

  const RECT bar = t->vBarRect;
  // The furthest scroll puts the bottom of row 40 at the bottom of the rows area.
  const int maxScroll = 40 * R - t->rowsAreaHeight;
  click(t, POINT{bar.left + 2, bar.bottom - 3});  // the down arrow
  EXPECT_EQ(t->vScroll, R);
  click(t, POINT{bar.left + 2, bar.bottom - 30});  // below the thumb: a page
  // A page is the height of the rows area in pixels, added to the one row the arrow has scrolled.
  EXPECT_EQ(t->vScroll, R + t->rowsAreaHeight);
  // Dragging the thumb to the bottom reaches the last row, and past it stays there.
  UpdateWindow(t->hwnd());
  const RECT thumb = t->vThumbRect;
  ASSERT_LT(thumb.top, thumb.bottom);
  const POINT grab{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
  uit::MouseMove(screen(t, grab));
  uit::MouseDown(1, screen(t, grab));
  uit::MouseMove(screen(t, POINT{grab.x, grab.y + 400}));
  uit::PumpFor(1);
  EXPECT_EQ(t->vScroll, maxScroll);
  // 200 pixels sideways is past the limit of 150, so the scroll goes back to its value at the
  // press, one row and one page. The button is still down, and the release must keep that value.
  uit::MouseMove(screen(t, POINT{grab.x + 200, grab.y + 400}));
  uit::PumpFor(1);
  EXPECT_EQ(t->vScroll, R + t->rowsAreaHeight) << "150 pixels across the bar the thumb returns";
  uit::MouseUp(1, screen(t, POINT{grab.x + 200, grab.y + 400}));
  uit::PumpFor(1);
  // The table took the mouse for the drag and must give it back on release, or other windows would
  // get no pointer input.
  EXPECT_EQ(GetCapture(), nullptr);
}

// Kind 2 is an integer cell and kind 3 a decimal one. Characters are judged as they enter, the
// whole text is put to the host on commit, and the host may still refuse it. The validated and
// committed lists are carried through the whole test, so the counts below build on each other.
TEST_F(TableViewTest, TableViewEditorJudgesIntegerAndDecimalTexts) {
  Host host;
  auto cols = threeColumns();
  cols[1]->editable = 1;
  cols[1]->editKind = 3;
  cols[2]->editable = 1;
  cols[2]->editKind = 2;
  ZRTableScrollViewWnd* t = make(host, nullptr, 4, RECT{0, 0, 400, 200}, std::move(cols));
  host.texts[{1, 2}] = "12";
  click(t, cellCentre(t, 1, 2));
  ASSERT_TRUE(t->editing);
  EXPECT_EQ(GetWindowTextA(t->editor.hwnd()), "12");
  EXPECT_EQ(GetFocus(), t->editor.hwnd());
  uit::TypeText(u"-");  // the whole text is selected: the minus replaces it
  EXPECT_EQ(GetWindowTextA(t->editor.hwnd()), "-");
  uit::TypeText(u"4.-5x二");
  EXPECT_EQ(GetWindowTextA(t->editor.hwnd()), "-45") << "points, a second minus, letters and wide characters never enter";
  // The clipboard keys work in judged cells; a paste that would spoil the text never enters.
  uit::KeyPress('A', uit::Ctrl);
  uit::KeyPress('C', uit::Ctrl);
  // The caret goes to the end so that the paste would append; with the text still selected it
  // would replace it by the same -45 and prove nothing.
  uit::KeyPress(VK_END);
  uit::KeyPress('V', uit::Ctrl);
  EXPECT_EQ(GetWindowTextA(t->editor.hwnd()), "-45") << "-45-45 is no integer";
  uit::KeyPress('A', uit::Ctrl);
  uit::KeyPress('X', uit::Ctrl);
  // An empty text has to be allowed while editing, or the cut could not take effect.
  EXPECT_EQ(GetWindowTextA(t->editor.hwnd()), "");
  uit::KeyPress('V', uit::Ctrl);
  EXPECT_EQ(GetWindowTextA(t->editor.hwnd()), "-45");
  uit::KeyPress(VK_RETURN);
  uit::PumpFor(1);
  EXPECT_FALSE(t->editing);
  ASSERT_EQ(host.committed.size(), 1u);
  EXPECT_EQ(host.committed[0], "-45");

  // Decimal: one point; a refusal keeps the editor open; Esc reports nothing.
  click(t, cellCentre(t, 2, 1));
  ASSERT_TRUE(t->editing);
  uit::TypeText(u"3.1.4");
  // The second point is dropped and the 4 after it still enters.
  EXPECT_EQ(GetWindowTextA(t->editor.hwnd()), "3.14");
  host.refuse = true;
  uit::KeyPress(VK_RETURN);
  uit::PumpFor(1);
  EXPECT_TRUE(t->editing) << "refused: still open";
  EXPECT_EQ(host.validated.back(), "3.14");
  EXPECT_EQ(host.committed.size(), 1u);
  // A press on another cell of the same table tries to commit too, and keeps the refused edit.
  click(t, cellCentre(t, 3, 0));
  EXPECT_TRUE(t->editing);
  // The three are "-45", then "3.14" on Return and "3.14" again on the press.
  EXPECT_EQ(host.validated.size(), 3u);
  const size_t validatedBefore = host.validated.size();
  // The press on the other cell may have moved the focus, and Esc has to reach the editor.
  SetFocus(t->editor.hwnd());
  uit::KeyPress(VK_ESCAPE);
  uit::PumpFor(1);
  EXPECT_FALSE(t->editing);
  EXPECT_EQ(host.validated.size(), validatedBefore) << "Esc validates nothing";
  EXPECT_EQ(host.committed.size(), 1u);
  host.refuse = false;
  // A press on another cell commits what was typed.
  click(t, cellCentre(t, 2, 1));
  uit::TypeText(u"7");
  // Column 0 is not editable, so the press ends the old edit without opening a new one.
  click(t, cellCentre(t, 4, 0));
  EXPECT_FALSE(t->editing);
  EXPECT_EQ(host.committed.back(), "7");
  // The wheel keeps what was typed too, and a refused text keeps the table where it is.
  click(t, cellCentre(t, 2, 1));
  // The cell now holds the committed "7", which is selected on opening, so typing gives "8" and
  // not "78".
  uit::TypeText(u"8");
  host.refuse = true;
  EXPECT_FALSE(t->wheelCell(-120));
  EXPECT_TRUE(t->editing);
  EXPECT_EQ(t->vScroll, 0);
  host.refuse = false;
  // Once the host accepts, the same turn of the wheel commits the text and closes the editor.
  EXPECT_FALSE(t->wheelCell(-120));
  EXPECT_FALSE(t->editing);
  EXPECT_EQ(host.committed.back(), "8");
  EXPECT_TRUE(CZRInplaceEdit::acceptsText(1, "a.b-c"));
  // A minus is good only at the front of an integer, while kind 1 takes free text.
  EXPECT_FALSE(CZRInplaceEdit::acceptsText(2, "1-"));
}

// The editor is as high as its font needs plus 6 pixels, at most the cell's 30, and sits in the
// middle. A text height of 14, for example, gives an editor of 20 placed 5 pixels below the cell's
// top.
TEST_F(TableViewTest, TableViewEditorFitsItsFontInTallCells) {
  Host host;
  auto cols = threeColumns();
  cols[0]->editable = 1;
  cols[0]->editKind = 1;
  ZRTableScrollViewWnd* t = make(host, nullptr, 3, RECT{0, 0, 400, 200}, std::move(cols));
  t->rowHeightSpec = ScaledExtentSpec{-1, 0, 0, 0, 30};
  // The row height was set directly on the field, so the layout has to be worked out again before
  // cellRect is asked.
  t->recalcLayout();
  auto dc = platform::gfx::DC::CreateMeasuringDC();
  // Measures with the font slot the editor itself uses, so the expectation follows the installed
  // font instead of a fixed number.
  dc->SelectObject(*chart::engine::getUIScaleFontSet()->slot(t->editorFontSlot));
  platform::gfx::TEXTMETRICW tm;
  ASSERT_TRUE(dc->GetTextMetricsW(&tm));
  click(t, cellCentre(t, 1, 0));
  ASSERT_TRUE(t->editing);
  RECT editor{};
  GetWindowRect(t->editor.hwnd(), &editor);
  POINT origin{0, 0};
  ClientToScreen(t->hwnd(), &origin);
  const RECT cell = t->cellRect(1, 0);
  const int h = tm.tmHeight + 6;
  EXPECT_EQ(editor.bottom - editor.top, h < 30 ? h : 30);
  EXPECT_EQ(editor.top - origin.y, cell.top + (h < 30 ? (30 - h) / 2 : 0));
  t->endEdit(false);
}

TEST_F(TableViewTest, TableViewMatchesItsReferencePicture) {
  Host host;
  auto cols = threeColumns();
  cols[1]->sortState = 1;
  ZRTableScrollViewWnd* t = make(host, nullptr, 30, RECT{0, 0, 300, 160}, std::move(cols));
  t->frozenColumnCount = 1;
  t->recalcLayout();
  t->selectedRow = 2;
  // Setting selectedRow directly does not ask for a repaint, so the whole table is invalidated
  // here before the picture is taken.
  InvalidateRect(t->hwnd(), nullptr, false);
  UpdateWindow(t->hwnd());
  uit::PumpFor(1);
  const std::string path = uit::OutputPath("table_view_actual.png");
  // The rectangle is the table's 300 by 160 pixels at the parent's corner (100, 100). The picture
  // comes from the screen, so nothing may cover the window.
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{100, 100, 400, 260}));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  const int R = t->rowHeight();
  // The header takes R pixels and its line one more, so row 2 starts at 2R + 1; the probe is 3
  // pixels into it. At x = 150 it is beside the cell's short text.
  EXPECT_EQ(shot->pixel(150, R + 1 + R + 3) & 0xFFFFFF, 0x222850u) << "selected row";
  // This is row 4, the third after row 1, hence odd when counted from the first row shown.
  EXPECT_EQ(shot->pixel(150, R + 1 + 3 * R + 3) & 0xFFFFFF, 0x1D2029u) << "odd row";
  expectMatchesReference(*shot, "table_view", 24, 40);
}

}  // namespace

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

// An embedded table: the host keeps it as a member, forwards its mouse in table coordinates and
// paints it inside its own paint; the editor is the host's child over the cell moved by rectInHost.
class TableViewEmbedded : public UiTest {};

// Runs the table without a window of its own: the handler passes the host's mouse and paint on,
// and the same clicks, edits and picture are checked as for a child window. The inner block ends
// before the windows are counted, so a leaked editor would show.
TEST_F(TableViewEmbedded, TableViewEmbeddedEditsAndSortsInHostCoordinates) {
  const int baseline = LiveWindowCount();
  {
    Recorder hostWindow;
    ASSERT_TRUE(hostWindow.create(kPlainClass, u"host", WS_POPUP | WS_VISIBLE, 0, RECT{50, 50, 550, 350}, nullptr));
    Host host;
    ZRTableScrollViewWnd table;
    table.embedded = true;
    table.host = hostWindow.hwnd();
    table.rectInHost = RECT{40, 30, 440, 230};
    table.callback = &host;
    // An embedded table has no window to create its editor in, so the host asks for it before the
    // first edit.
    ASSERT_TRUE(table.createEmbeddedEditor(hostWindow.hwnd()));
    auto* a = makeTableColumn("a", "a", 100);
    auto* b = makeTableColumn("b", "b", 100);
    a->sortable = 1;
    b->editable = 1;
    b->editKind = 2;
    table.setColumnsWithLayout(ColumnLayoutBinding{"columns-v1", {}, {}}, {a, b});
    table.setRowCount(5);
    hostWindow.handler = [&](UINT m, WPARAM, LPARAM l, LRESULT& r) {
      // Takes the table's corner (40, 30) off the host's client point, as the table's handlers
      // expect points counted from its own corner. The value is used for the mouse messages alone.
      const POINT p{GET_X_LPARAM(l) - table.rectInHost.left, GET_Y_LPARAM(l) - table.rectInHost.top};
      switch (m) {
        case WM_PAINT: {
          PaintScope scope(hostWindow.hwnd());
          table.paintGdi(&scope.dc(), table.rectInHost);
          break;
        }
        case WM_MOUSEMOVE: table.handleMouseMove(p); break;
        case WM_LBUTTONDOWN: table.handleLButtonDown(p); break;
        case WM_LBUTTONUP: table.handleLButtonUp(p); break;
        default: return false;
      }
      r = 0;
      return true;
    };
    // The reverse of the handler's step: adds the table's corner, then goes from the host's client
    // area to the screen.
    auto at = [&](POINT tablePoint) {
      POINT s{tablePoint.x + table.rectInHost.left, tablePoint.y + table.rectInHost.top};
      ClientToScreen(hostWindow.hwnd(), &s);
      return s;
    };
    const POINT header{50, table.rowHeight() / 2};
    uit::MouseMove(at(header));
    uit::MouseDown(1, at(header));
    uit::MouseUp(1, at(header));
    uit::PumpFor(1);
    ASSERT_EQ(host.sorts.size(), 1u);
    EXPECT_EQ(host.sorts[0], std::make_pair(0, 1));

    host.texts[{2, 1}] = "5";
    const RECT cell = table.cellRect(2, 1);
    const POINT inCell{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    uit::MouseMove(at(inCell));
    uit::MouseDown(1, at(inCell));
    uit::MouseUp(1, at(inCell));
    uit::PumpFor(1);
    ASSERT_TRUE(table.editing);
    RECT editor{};
    GetWindowRect(table.editor.hwnd(), &editor);
    POINT origin{0, 0};
    ClientToScreen(hostWindow.hwnd(), &origin);
    // The editor is a child of the host, so its place is the cell's plus the table's corner.
    EXPECT_EQ(editor.left - origin.x, cell.left + table.rectInHost.left);
    EXPECT_EQ(GetParent(table.editor.hwnd()), hostWindow.hwnd());
    uit::TypeText(u"42");
    uit::KeyPress(VK_RETURN);
    uit::PumpFor(1);
    EXPECT_FALSE(table.editing);
    ASSERT_EQ(host.committed.size(), 1u);
    EXPECT_EQ(host.committed[0], "42");
    // The host's paint draws the table at its place: compared with the kept picture.
    table.selectedRow = 3;
    InvalidateRect(hostWindow.hwnd(), nullptr, false);
    UpdateWindow(hostWindow.hwnd());
    uit::PumpFor(1);
    const std::string path = uit::OutputPath("table_view_embedded_actual.png");
    // The host's corner (50, 50) plus the table's (40, 30) gives (90, 80), and the table is 400 by
    // 200.
    ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{90, 80, 490, 280}));
    auto shot = platform::gfx::Image::loadPng(path);
    ASSERT_TRUE(shot.has_value());
    expectMatchesReference(*shot, "table_view_embedded", 24, 40);
    // Cuts the editor's way back to the table before the host's window is destroyed and takes the
    // child editor with it.
    table.editor.table = nullptr;
    DestroyWindow(hostWindow.hwnd());
  }
  // Lets messages still waiting be handled before the windows are counted.
  platform::ui::testing::PumpFor(1);
  EXPECT_EQ(LiveWindowCount(), baseline);
}

}  // namespace

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

// Frozen columns stay put while the others scroll, a table far wider than the view paints into a
// buffer of the view's size only, and replacing the columns saves the old widths first.
TEST(TableViewFrozen, TableViewFrozenColumnsAndHugeWidthsPaintOnlyWhatShows) {
  // This is a plain TEST without the fixture, so it has to start the offscreen platform itself.
  platform::ui::testing::StartOffscreen();
  ZRTableScrollViewWnd t;
  t.embedded = true;
  t.rectInHost = RECT{0, 0, 600, 200};
  Host host;
  t.callback = &host;
  int saves = 0;
  Json::Value saved;
  ColumnLayoutBinding binding{"columns-v1", {}, [&](const Json::Value& v) {
                                saved = v;
                                ++saves;
                              }};
  t.setColumnsWithLayout(binding, {makeTableColumn("a", "a", 120), makeTableColumn("b", "b", 99999),
                                   makeTableColumn("c", "c", 99999)});
  t.frozenColumnCount = 1;
  t.setRowCount(20);
  t.recalcLayout();
  EXPECT_EQ(t.frozenWidth, 120);
  // The widths add up to 120 + 2 * 99999 = 200118 pixels, against a view of 600.
  EXPECT_GT(t.totalWidth, 8192 * 20);
  t.hScroll = 150000;
  t.recalcLayout();
  // The layout limits the scroll to what the width allows; 150000 is inside that range and must
  // come through unchanged.
  EXPECT_EQ(t.hScroll, 150000);
  EXPECT_EQ(t.hitTest(POINT{60, 40}).column, 0) << "a frozen column does not scroll";
  EXPECT_EQ(t.hitTest(POINT{300, 40}).column, 2) << "150300 lies in the third column";
  EXPECT_EQ(t.cellRect(2, 0).left, 0);
  // The third column begins at 100119 unscrolled, so its left edge is at -49881, far outside the
  // view. Cell rectangles are not clipped.
  EXPECT_EQ(t.cellRect(2, 2).left, 120 + 99999 - 150000);

  platform::gfx::Image image(600, 200, platform::gfx::PixelFormat::Argb32Premultiplied);
  auto dc = platform::gfx::DC::ForImage(image);
  for (int i = 0; i < 3; ++i) t.paintGdi(dc.get(), RECT{0, 0, 600, 200});
  // The buffer is kept between paints of the same size, so three paints create it once.
  EXPECT_EQ(t.backBufferCreations(), 1) << "one buffer of the view's size, made once";
  const int R = t.rowHeight();
  EXPECT_EQ(image.pixel(120, R / 2) & 0xFFFFFF, 0x808080u) << "the frozen column's separator";
  // Works out to 50118, so the third column covers the view to its right end and beyond.
  const int edge = 120 + 99999 + 99999 - 150000;  // the third column's right edge, past the bar allowance
  EXPECT_GT(edge, 600);

  // The new column has none of the old keys, so a save made after the change could not contain
  // "b"; finding 99999 under it shows the order.
  t.setColumns(binding, {makeTableColumn("x", "x", 50)});
  EXPECT_EQ(saves, 1) << "the old widths are saved before the columns change";
  EXPECT_DOUBLE_EQ(saved["widths"]["b"].asDouble(), 99999.0);
  // One column of 50 pixels fits the view, and the old scroll of 150000 would leave it out of
  // sight.
  EXPECT_EQ(t.hScroll, 0);
  EXPECT_EQ(t.columns.size(), 1u);
}

}  // namespace
