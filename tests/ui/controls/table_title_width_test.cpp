// Columns that fit their titles: a title's leading and trailing blanks widen its column as far as the
// half-width cells they were written in, whatever the width of a blank in the table's font, so that
// the figures a pane shows below a padded title are whole.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/ui_scale.h"
#include "core/code_page.h"
#include "scale_at_dpi.h"
#include "ui/controls/tables/column_layout.h"
#include "ui/controls/tables/table_view.h"
#include "ui/controls/tables/table_view2.h"
#include "ui_fixture.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

struct NoCells : IZRTableScrollViewWndCallback {};

class TableTitleWidthTest : public UiTest {
 protected:
  void TearDown() override {
    tables_.clear();
    resetScale();
    UiTest::TearDown();
  }
  // A table of one column of width 0 under the given title (UTF-8), as a pane makes its fit columns.
  ZRTableScrollViewWnd* tableOf(const std::string& title, int32_t align = 1, const Json::Value& saved = Json::Value()) {
    Recorder& parent = top(RECT{100, 100, 700, 320});
    tables_.push_back(std::make_unique<ZRTableScrollViewWnd>());
    ZRTableScrollViewWnd* t = tables_.back().get();
    t->callback = &host_;
    EXPECT_TRUE(t->createChild(parent.hwnd(), RECT{0, 0, 580, 200}));
    t->setColumnsWithLayout(ColumnLayoutBinding{"columns-v1", [saved] { return saved; }, [](const Json::Value&) {}},
                            {makeTableColumn(utf8ToAcpString(title).c_str(), "column", 0, align),
                             makeTableColumn("x", "rest", 0)});
    t->setRowCount(2);
    return t;
  }
  static int margin() { return static_cast<int>(std::lround(currentUiScale() * 10)); }
  NoCells host_;
  std::vector<std::unique_ptr<ZRTableScrollViewWnd>> tables_;
};

// Every byte of a GBK title is one half-width cell; a padded title's column holds as many digits, in
// both tables and after "恢复默认".
TEST_F(TableTitleWidthTest, TableViewPaddedTitleFitsItsCellsInDigits) {
  const struct {
    const char* title;
    int32_t align;
  } titles[] = {
      {"报单时间           ", 1}, {"       金额", -1}, {"    报单价格", -1}, {"  买卖  ", 0},
      {"合约名称       ", 1},     {"时间         ", 1}, {"批  ", 1},        {"      备注    ", 1},
  };
  for (const uint32_t dpi : {96u, 144u}) {
    scaleAtDpi(dpi);
    for (const auto& c : titles) {
      ZRTableScrollViewWnd* t = tableOf(c.title, c.align);
      const std::string acp = utf8ToAcpString(c.title);
      const int digits = t->measureText(std::string(acp.size(), '0').c_str());
      const int atLeast = digits + 2 * margin();
      EXPECT_GE(t->columns[0]->width, atLeast) << c.title << " at " << dpi << " DPI";
      EXPECT_GE(t->columns[0]->layoutWidth, atLeast) << c.title << " at " << dpi << " DPI";
      t->onHeaderMenuCommand(kHeaderMenuDefaults);
      EXPECT_GE(t->columns[0]->layoutWidth, atLeast) << c.title << " after 恢复默认 at " << dpi << " DPI";
      // The lighter table of the contract lists measures its titles in the same font.
      CTableScrollView2 second;
      second.initColumns(ColumnLayoutBinding{"columns-v1", {}, {}}, {makeTableColumn(acp.c_str(), "column", 0, c.align)});
      EXPECT_GE(second.columns[0]->width, atLeast) << c.title << " in the second table at " << dpi << " DPI";
      tables_.clear();
    }
  }
  // A title without blanks asks for its own text, as drawn.
  scaleAtDpi(96);
  ZRTableScrollViewWnd* t = tableOf("序号");
  EXPECT_FLOAT_EQ(t->columns[0]->width, static_cast<float>(20 + t->measureText(utf8ToAcpString("序号").c_str())));
}

// The panes' padded titles against the texts their columns show: the whole text lies between the
// cell margins of the fit column.
TEST_F(TableTitleWidthTest, TableViewPaneTitlesShowTheirWholeFigures) {
  const struct {
    const char* pane;
    const char* title;
    int32_t align;
    const char* shown;
  } cases[] = {
      {"order pane", "报单时间           ", 1, "2025-02-02 02:02:02"},
      {"order pane", "    报单价格", -1, "452.30"},
      {"order pane", "合约名称       ", 1, "螺纹钢2410"},
      {"strategy history", "       金额", -1, "15120.00"},
      {"strategy history", "       金额", -1, "10240.00"},
      {"strategy history", "       费用", -1, "1.50"},
      {"strategy history", "    报单价格", -1, "3512"},
      {"strategy history", "操作   ", 1, "买平今"},
  };
  for (const uint32_t dpi : {96u, 144u}) {
    scaleAtDpi(dpi);
    for (const auto& c : cases) {
      ZRTableScrollViewWnd* t = tableOf(c.title, c.align);
      const int text = t->measureText(utf8ToAcpString(c.shown).c_str());
      EXPECT_GE(t->columns[0]->layoutWidth, text + 2 * margin())
          << c.pane << ": \"" << c.title << "\" cuts \"" << c.shown << "\" at " << dpi << " DPI";
      tables_.clear();
    }
  }
}

// A pane that knows its column's texts (a date and time, say) makes the default width hold them: the
// first width grows to it unless the widths are the user's, and "恢复默认" comes back to it.
TEST_F(TableTitleWidthTest, TableViewHeldTextWidensOnlyWidthsThatAreNotTheUsers) {
  scaleAtDpi(96);
  Json::Value saved;
  saved["version"] = 1;
  saved["schema"] = "columns-v1";
  saved["widths"]["column"] = 50;
  const struct {
    const char* what;
    Json::Value document;
    bool grows;
    float first;
  } cases[] = {{"no saved widths", Json::Value(), true, 220}, {"a saved width", saved, false, 50}};
  for (const auto& c : cases) {
    ZRTableScrollViewWnd* t = tableOf("时间         ", 1, c.document);
    EXPECT_EQ(t->holdTextByDefault(0, 200), c.grows) << c.what;
    t->recalcLayout();
    EXPECT_FLOAT_EQ(t->columns[0]->layoutWidth, std::max(c.first, static_cast<float>(t->measureText(t->columns[0]->title) + 20)))
        << c.what;
    EXPECT_FALSE(t->holdTextByDefault(0, 10)) << c.what << ": a narrower text changes nothing";
    t->onHeaderMenuCommand(kHeaderMenuDefaults);
    EXPECT_FLOAT_EQ(t->columns[0]->layoutWidth, 220) << c.what << ": 恢复默认";
    tables_.clear();
  }
}

}  // namespace
