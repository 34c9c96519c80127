// The auto-trade property pane: its date texts, the rows of each kind and what reading them back
// stores, and offscreen on a proxy that answers at once: the formula checks that send nothing, a
// checked formula sent with 737 before 736, the guard of a running auto-trade, the parameter row and
// its limit, the paste over the whole formula; the pictures at 1.0 and 1.5.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "autotrade_list_fixture.h"
#include "backend/worker/front_end_records.h"
#include "contract/zr_contract.h"
#include "core/period_name.h"
#include "panes/settings/autotrade/autotrade_property_pane.h"
#include "platform/ui/clipboard.h"
#include "transport/proxy/client_record_maps.h"
#include "ui/controls/popups/property_grid_wnd.h"

namespace {

using namespace autotrade_list_test;
using panes::settings::CDockingCTPAutotradePropertyWnd;
using ui::controls::PropertyGridItem;
namespace ps = panes::settings;

// Checks the property pane in two layers. The first tests call the free functions that parse
// dates, build the rows and read them back into a record, with no window. The later ones open a
// pane on a record of auto-trade 77, change its editor or grid, call saveOptions() and look at the
// message box and at the 736 and 737 commands that went out. Whether 77 is running comes from the
// client status map, which outlives a single test, so setRunning() writes the entry there and
// TearDown() removes it.
constexpr const char* kSignals = "ENTERLONG:C>O; EXITLONG:C<O; ENTERSHORT:C<O; EXITSHORT:C>O;";

// The zone is an offset in seconds that is subtracted from the text's time: 09:30:00 at 28800 is
// stored as 1704418200, and at 0 as 1704447000, which is 28800 more.
TEST(AutotradePropertyPaneDates, TextsAreReadAndShownInOneZone) {
  struct Case {
    const char* text;
    int zone;
    bool taken;
    int64_t stored;
  } cases[] = {
      {"", 28800, true, 0},
      {"2024-01-05 09:30:00", 28800, true, 1704418200},  // 01:30:00 UTC
      {"2024-01-05 09:30:00", 0, true, 1704447000},      // exchange kind 7: UTC
      {"2024-1-5 9:30:00", 28800, false, 0},
      {"1970-01-01 08:00:00", 28800, false, 0},  // reads as 0: kept as it was
      {"abcd-01-05 09:30:00", 28800, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + "@" + std::to_string(c.zone));
    // The preset -7 is a value no case stores, so a refused text that still wrote its output would
    // show up.
    int64_t out = -7;
    EXPECT_EQ(ps::parseRowDateTime(c.text, c.zone, out), c.taken);
    EXPECT_EQ(out, c.taken ? c.stored : -7);
    // Zero is left out of the round trip because it stands for no date and is shown as an empty
    // text, which is checked after the loop.
    if (c.taken && c.stored != 0) {
      EXPECT_EQ(ps::formatRowDateTime(out, c.zone), c.text);
    }
  }
  EXPECT_EQ(ps::formatRowDateTime(0, 28800), "");
  EXPECT_EQ(ps::autotradeDateZone(7), 0);
  EXPECT_EQ(ps::autotradeDateZone(4), 28800);
}

std::vector<int32_t> idsOfRows(const std::vector<PropertyGridItem>& rows) {
  std::vector<int32_t> ids;
  for (const PropertyGridItem& r : rows) ids.push_back(r.id);
  return ids;
}

// Points into the caller's vector, so the result is good until rows are added or removed. The
// first row with the id wins, and an unknown id gives null.
PropertyGridItem* rowById(std::vector<PropertyGridItem>& rows, int32_t id) {
  for (PropertyGridItem& r : rows)
    if (r.id == id) return &r;
  return nullptr;
}

// Every kind tested here starts with the same 32 rows, the last of them being row 34, and appends
// its own. Type 4, for example, has 32 + 5 = 37 rows.
TEST(AutotradePropertyPaneRows, EachKindHasItsRowsAndARunningOneLocksItsSeriesFields) {
  struct Case {
    int32_t type;
    std::vector<int32_t> extra;  // the rows after row 34
  } cases[] = {{35, {}}, {37, {}}, {36, {35, 36, 37, 38}}, {4, {35, 36, 37, 38, 39}}, {1, {40, 41, 1000, 42}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    AutotradeRow r = rowOf({1, 1, "8001", "rb2410", c.type, 1, 1, 0, 0});
    const std::vector<PropertyGridItem> rows = ps::buildAutotradePropertyRows(r, true, 28800, {});
    const std::vector<int32_t> ids = idsOfRows(rows);
    // Has to be an ASSERT: the index 31 and the iterator offset 32 below would run past the end of
    // a shorter list.
    ASSERT_EQ(ids.size(), 32u + c.extra.size());
    EXPECT_EQ(ids[31], 34);
    EXPECT_EQ(std::vector<int32_t>(ids.begin() + 32, ids.end()), c.extra);
    std::vector<int32_t> locked;
    for (const PropertyGridItem& row : rows)
      if (row.readOnly) locked.push_back(row.id);
    EXPECT_EQ(locked, (std::vector<int32_t>{3, 4, 10}));
  }
}

// Period 17 is not among the ten usual choices, so the builder adds it as an eleventh at index 10.
// Without that entry, reading the rows back could not return the 17 the record came with.
TEST(AutotradePropertyPaneRows, ReadingBackKeepsAnOddPeriodClampsIntegersAndConvertsTexts) {
  AutotradeRow r = rowOf({1, 1, "8001", "rb2410", 4, 0, 0, 0, 0, "", 17});
  std::strcpy(r.autotradeGroup, "趋势");
  std::strcpy(r.signalAction, "O");
  std::vector<PropertyGridItem> rows = ps::buildAutotradePropertyRows(r, false, 28800, {});
  PropertyGridItem* period = rowById(rows, ps::kRowPeriod);
  ASSERT_NE(period, nullptr);
  ASSERT_EQ(period->choices.size(), 11u) << "the week is offered as its own choice";
  EXPECT_EQ(period->choiceIndex, 10);
  EXPECT_EQ(platform::os::gbkToUtf8(period->choices[10]), platform::os::gbkToUtf8(periodName(17)));
  EXPECT_EQ(platform::os::gbkToUtf8(rowById(rows, ps::kRowGroup)->value), "趋势");
  // Both lot values lie outside the accepted range on purpose: 20000000 is cut to 10000000 and
  // -5000000 is raised to -1000000.
  rowById(rows, ps::kRowLongLots)->intValue = 20000000;
  rowById(rows, ps::kRowShortLots)->intValue = -5000000;
  rowById(rows, ps::kRowAction)->choiceIndex = 1;
  rowById(rows, ps::kRowMemo)->setValue(platform::os::utf8ToGbk("备注一"));
  rowById(rows, ps::kRowKamaPower1)->setValue("2.5");
  rowById(rows, ps::kRowKamaPower2)->setValue("");
  // The month and hour lack their leading zeros, so the text is refused and the record keeps its
  // old start of 0, while the padded end date below is taken.
  rowById(rows, ps::kRowSeriesBegin)->setValue("2024-1-5 9:30:00");
  rowById(rows, ps::kRowSeriesEnd)->setValue("2024-01-05 09:30:00");
  ps::readAutotradePropertyRows(rows, 28800, "", r);
  EXPECT_EQ(r.periodType, 17) << "kept unless changed";
  EXPECT_EQ(r.longInitPosition, 10000000);
  EXPECT_EQ(r.shortInitPosition, -1000000);
  EXPECT_STREQ(r.signalAction, "M");
  EXPECT_STREQ(r.memo, "备注一");
  EXPECT_EQ(ps::autotradeKindFields(r).kamaPower1, 2.5);
  EXPECT_EQ(ps::autotradeKindFields(r).kamaPower2, 0.0) << "an empty text keeps the value";
  EXPECT_EQ(r.dataSerialBeginDate, 0);
  EXPECT_EQ(r.dataSerialEndDate, 1704418200);
  // Choosing a listed period replaces the odd one: index 2 is stored as period 4, so the index is
  // mapped to a code and not stored itself.
  rowById(rows, ps::kRowPeriod)->choiceIndex = 2;
  ps::readAutotradePropertyRows(rows, 28800, "", r);
  EXPECT_EQ(r.periodType, 4);
}

class AutotradePropertyPaneTest : public AutotradeListTest {
 protected:
  void SetUp() override {
    AutotradeListTest::SetUp();
    ps::registerAutotradePropertyPaneType();
    logIn("8001");
  }
  void TearDown() override {
    // The map is shared by the whole program; an entry left saying that 77 is running would make
    // saves in later tests be refused.
    clientAutotradeStatusMap().erase(77);
    AutotradeListTest::TearDown();
  }
  CDockingCTPAutotradePropertyWnd* open(const AutotradeRow& record, RECT r = RECT{0, 0, 600, 640}) {
    auto* p = make<CDockingCTPAutotradePropertyWnd>(ps::kAutotradePropertyPaneType, r);
    if (p == nullptr) return nullptr;
    tillerbay::ZRContract contract("rb2410", tillerbay::kContractFuture);
    p->setAutotrade(&contract, &record);
    contract.clearLegs();
    return p;
  }
  // Builds a stopped formula auto-trade. The name goes in through rowOf(), then the kind fields
  // are read, given the source and stored again, so that the name survives the change.
  static AutotradeRow formulaRecord(const char* name, const char* source) {
    AutotradeRow r = rowOf({77, 3, "8001", "rb2410", 1, 0, 0, 0, 0, name});
    ps::AutotradeKindFields kind = ps::autotradeKindFields(r);
    kind.indicatorContent = source;
    ps::storeAutotradeKindFields(r, kind);
    return r;
  }
  // Changes the editor's text and not the record, so a following save has to take the formula from
  // the editor.
  void setSource(CDockingCTPAutotradePropertyWnd* p, const std::string& gbk) {
    p->editor().document().setText(platform::os::gbkToUtf16(gbk));
  }
  // The pane's guard follows this entry and not the record's isEnabled: a record with isEnabled 0
  // is refused while the entry says running, and one with isEnabled 1 is saved once it says
  // stopped.
  void setRunning(bool on) {
    QKAutotradeStatus s{};
    s.id = 77;
    s.is_enabled = on ? 1 : 0;
    clientAutotradeStatusMap().put(77, s);
  }
  // Keeps the order of sending and leaves out other codes, so unrelated commands do not disturb
  // the comparisons.
  std::vector<uint16_t> sent() {
    std::vector<uint16_t> codes;
    for (uint16_t c : command_->codes())
      if (c == 736 || c == 737) codes.push_back(c);
    return codes;
  }
};

// A formula that compiles and whose stored form is over what 737 can carry.
std::string longSource() {
  std::string s = kSignals;
  // The 640 assignments add 60 + 630 + 4320 = 5010 characters (names with one, two and three
  // digits) to the 59 of kSignals. The four outputs stay in place, so the length is the sole
  // reason to refuse.
  for (int k = 0; k < 640; ++k) s += "V" + std::to_string(k) + ":=C;";
  return s;
}

// Each case breaks one condition and meets the others, so the box tells which check stopped the
// save. The last formula is valid but differs from the stored one in a single comparison, which is
// enough for the guard of a running auto-trade.
TEST_F(AutotradePropertyPaneTest, AFormulaThatFailsItsChecksSendsNothing) {
  struct Case {
    const char* name;
    std::string source;
    bool running;
    const char* box;  // the start of "title|text"
  } cases[] = {
      {"", kSignals, false, "提示|公式名称不能为空"},
      {"MA", "", false, "提示|公式内容不能为空"},
      {"MA", "ENTERLONG:C>O; EXITLONG:C<O; ENTERSHORT:C<O;", false, "提示|缺少四个输出之一"},
      {"MA", "ENTERLONG:C>>O;", false, "公式解析失败|"},
      {"MA", longSource(), false, "提示|指标公式过长, 无法保存"},
      {"MA", "ENTERLONG:C>O; EXITLONG:C<O; ENTERSHORT:C<O; EXITSHORT:C>H;", true, "无法修改|公式属计算类参数"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    setRunning(c.running);
    CDockingCTPAutotradePropertyWnd* p = open(formulaRecord(c.name, kSignals));
    ASSERT_NE(p, nullptr);
    setSource(p, c.source);
    p->saveOptions();
    const std::string box = takeBox();
    // Compares the start of the box text only, because the parse failure is listed with its title
    // and no message.
    EXPECT_EQ(box.rfind(c.box, 0), 0u) << box;
    // The list of sent codes covers the whole test, so a command from an earlier case would fail
    // here as well.
    EXPECT_TRUE(sent().empty());
    DestroyWindow(p->hwnd());
  }
}

TEST_F(AutotradePropertyPaneTest, ACheckedFormulaIsStoredWithoutSemicolonsAndSentBeforeTheOptions) {
  CDockingCTPAutotradePropertyWnd* p = open(formulaRecord("MA;X;", kSignals));
  ASSERT_NE(p, nullptr);
  // The semicolons are still in the grid before the save; they are taken out when the formula is
  // stored, giving MAX.
  EXPECT_EQ(p->grid()->getValue(ps::kRowFormulaName), "MA;X;");
  p->saveOptions();
  EXPECT_EQ(takeBox(), "(no box)");
  // Waits for both commands before comparing their order, since they need not have gone out when
  // saveOptions() returns.
  ASSERT_TRUE(PumpUntil([&] { return sent().size() == 2; }, 30000));
  EXPECT_EQ(sent(), (std::vector<uint16_t>{737, 736}));
  const ps::AutotradeKindFields kind = ps::autotradeKindFields(p->record());
  EXPECT_EQ(kind.indicatorName, "MAX");
  EXPECT_FALSE(kind.indicatorContent.empty());
  std::string shown = kind.indicatorContent;
  // The stored form ends its lines with CR LF and the editor with a line feed alone, so each
  // carriage return is dropped before the two are compared.
  for (std::size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.erase(at, 1);
  EXPECT_EQ(platform::os::utf16ToGbk(p->editor().document().getText()), shown) << "the editor shows the stored form";
}

TEST_F(AutotradePropertyPaneTest, ARunningAutotradeKeepsItsSeriesFields) {
  setRunning(true);
  AutotradeRow record = rowOf({77, 3, "8001", "rb2410", 35, 1, 1, 0, 0});
  record.dataSerialBeginDate = 1704418200;
  CDockingCTPAutotradePropertyWnd* p = open(record);
  ASSERT_NE(p, nullptr);
  // A committed edit of the series start reads back at once; the save still refuses it.
  for (PropertyGridItem& row : p->grid()->rows)
    if (row.id == ps::kRowSeriesBegin) row.setValue("2024-02-01 09:00:00");
  p->readRowsIntoRecord();
  EXPECT_NE(p->record().dataSerialBeginDate, 1704418200);
  p->saveOptions();
  EXPECT_EQ(takeBox(), "无法修改|计算类参数(周期/序列范围/Tick队列)\n须先关闭[状态]开关才能修改");
  // The refused save also puts the old start back, undoing what readRowsIntoRecord() had just
  // written to the record.
  EXPECT_EQ(p->record().dataSerialBeginDate, 1704418200);
  EXPECT_TRUE(sent().empty());
  // Stopped, the same kind still sends its own options (737) before the basic ones.
  setRunning(false);
  p->saveOptions();
  ASSERT_TRUE(PumpUntil([&] { return sent().size() == 2; }, 30000));
  EXPECT_EQ(sent(), (std::vector<uint16_t>{737, 736}));
}

TEST_F(AutotradePropertyPaneTest, TheParameterRowGrowsToTenParametersAndRefusesAnEleventh) {
  CDockingCTPAutotradePropertyWnd* p = open(formulaRecord("MA", kSignals));
  ASSERT_NE(p, nullptr);
  auto heightOfParams = [&] {
    for (const PropertyGridItem& row : p->grid()->rows)
      if (row.id == ps::kRowFormulaParams) return row.customHeight;
    // No real height is negative, so a missing parameter row fails the comparisons instead of
    // passing unnoticed.
    return -1;
  };
  // Rounded to the nearest pixel: 18 at scale 1.0 and 27 at 1.5. The custom height is the grid's
  // row height, one step for the heading, one per parameter and 2 more, so at 1.0 ten parameters
  // add 11 * 18 + 2 = 200.
  const int step = static_cast<int>(18 * currentUiScale() + 0.5f);
  const int empty = heightOfParams();
  EXPECT_EQ(empty, p->grid()->rowHeight() + 2 * step + 2) << "no parameter: as high as one";
  // Button 1 of the row adds a parameter and button 0 removes the selected one.
  for (int k = 0; k < 10; ++k) p->grid()->onCustomButton(ps::kRowFormulaParams, 1);
  EXPECT_EQ(takeBox(), "(no box)");
  EXPECT_EQ(heightOfParams(), p->grid()->rowHeight() + 11 * step + 2);
  p->grid()->onCustomButton(ps::kRowFormulaParams, 1);
  EXPECT_EQ(takeBox(), "提示|一个公式最多 10 个参数");
  EXPECT_EQ(p->paramTable().rows.size(), 10u);
  // With no row selected there is nothing to delete, so button 0 asks for a selection and the ten
  // parameters stay.
  p->paramTable().selectedRow = -1;
  p->grid()->onCustomButton(ps::kRowFormulaParams, 0);
  EXPECT_EQ(takeBox(), "提示|请先点选要删除的参数行");
  // The tenth parameter is in the record although saveOptions() was not called, so adding one
  // writes it through at once.
  EXPECT_NE(std::string(reinterpret_cast<const char*>(p->record().indicatorParams)).find("P10"), std::string::npos);
}

TEST_F(AutotradePropertyPaneTest, PastingReplacesTheWholeFormula) {
  CDockingCTPAutotradePropertyWnd* p = open(formulaRecord("MA", kSignals));
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(OpenClipboard(p->hwnd()));
  EmptyClipboard();
  SetClipboardText(u"ENTERLONG:1;\r\nEXITLONG:0;");
  CloseClipboard();
  // The caret in the middle of the formula: Ctrl+V still replaces all of it.
  p->editor().selectToOffset(5);
  // The key press goes to the window with the focus, so the editor has to have it for Ctrl+V to
  // reach the paste.
  SetFocus(p->editor().hwnd());
  uit::KeyPress('V', uit::Ctrl);
  // The CR LF from the clipboard becomes a line feed in the editor. The pasted text lacks two of
  // the four outputs and is still taken, since the outputs are checked when saving.
  EXPECT_TRUE(PumpUntil([&] { return platform::os::utf16ToGbk(p->editor().document().getText()) == "ENTERLONG:1;\nEXITLONG:0;"; },
                        30000))
      << platform::os::utf16ToGbk(p->editor().document().getText());
}

TEST_F(AutotradePropertyPaneTest, PicturesAtBothScales) {
  // The second rectangle is 900 by 960, the first one's 600 by 640 at scale 1.5.
  struct Case {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 600, 640}, "autotrade_property_pane"}, {{1400, 100, 2300, 1060}, "autotrade_property_pane_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3000, 3000);
    CDockingCTPAutotradePropertyWnd* p = open(formulaRecord("MA", kSignals), c.where);
    ASSERT_NE(p, nullptr);
    InvalidateRect(p->hwnd(), nullptr, false);
    expectPicture(c.where, c.picture, 40, 1500);
    DestroyWindow(p->hwnd());
  }
}

}  // namespace
