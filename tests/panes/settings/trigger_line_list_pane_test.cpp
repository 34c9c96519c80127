// The trigger-line list pane: the cell texts and colours of a line, the order and filter of the
// rows; offscreen on lines of the client registry: the pictures at scales 1.0 and 1.5, the context
// menu that toggles the final lines and offers the delete only on a live line, a delete whose
// strategy the front end does not hold, and the reload on a trigger-line event.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/command_result_notice.h"
#include "core/code_page.h"
#include "panes/settings/triggerlines/trigger_line_list_pane.h"
#include "panes/settings/triggerlines/trigger_line_rows.h"
#include "platform/ui/menu.h"
#include "settings_ui_fixture.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"

namespace {

using namespace settings_ui_test;
using panes::settings::TriggerLineRow;

// Builds one trigger line for the registry or for a row. The contract, the position of 2 and the
// description are the same for every line, so cases differ in id, account, strategy, status,
// action and price. The price goes into y1. snprintf cuts a text that is too long for its field
// and still ends it with a zero.
std::shared_ptr<StrategyTriggerLine> line(int64_t id, const char* account, int64_t strategy, int status,
                                          int action = 1, double price = 3512.0) {
  auto l = std::make_shared<StrategyTriggerLine>();
  l->id = id;
  std::snprintf(l->account_id, sizeof l->account_id, "%s", account);
  l->strategy_id = strategy;
  std::snprintf(l->contract, sizeof l->contract, "rb2410");
  l->status = status;
  l->trigged_action = action;
  l->trigged_position = 2;
  l->y1 = price;
  // The record keeps its text in the ANSI code page, while the cell test expects UTF-8, so a
  // dropped conversion in the row builder shows up in the description cell.
  std::snprintf(l->trigged_desc, sizeof l->trigged_desc, "%s", utf8ToAcpString("突破").c_str());
  return l;
}

TEST(TriggerLineListPaneCells, EachColumnShowsItsFieldAndUnknownValuesSaySo) {
  // Lots, filled count, validity and tick are overwritten by hand, so the expected texts do not
  // depend on what the conversion gives for them. Action 3 and status 6 come from the line itself.
  TriggerLineRow r = panes::settings::triggerLineRowOf(*line(5, "A", 7, 6, 3, 3512.5));
  r.lots = 5;
  r.filled = 2;
  r.timeCondition = 1;
  r.tick = 0.5;
  using namespace panes::settings;
  struct Case {
    const char* what;
    TriggerLineRow row;
    int column;
    const char* text;
  } cases[] = {
      {"account named", r, kTlAccount, "名"},
      {"strategy", r, kTlStrategy, "7"},
      {"contract", r, kTlContract, "rb2410"},
      {"price by the tick", r, kTlPrice, "3512.5"},
      {"resting buy", r, kTlAction, "挂买"},
      {"filled of lots", r, kTlLots, "2/5"},
      {"waiting for the fill", r, kTlStatus, "等待成交"},
      {"FAK", r, kTlValidity, "FAK"},
      {"description", r, kTlDescription, "突破"},
  };
  // Every case passes the same account name; the cells of the other columns must come out without
  // it.
  for (const Case& c : cases) EXPECT_EQ(triggerLineCell(c.row, c.column, "名"), c.text) << c.what;

  // The copy still carries filled 2 and timeCondition 1 from r. With action 3 these give "2/5" and
  // "FAK"; with action 1 the same values must give "5" and "-", so the action decides whether they
  // are shown.
  TriggerLineRow touch = r;
  touch.action = 1;
  touch.tick = 1.0;
  touch.price = 3512.0;
  // Values outside the known sets. An empty account id gives a dash even when a name is passed,
  // and a tick of 0 must not be used for rounding: 0.25 is printed as it is.
  TriggerLineRow odd = r;
  odd.accountId.clear();
  odd.action = 9;
  odd.status = 12;
  odd.tick = 0.0;
  odd.price = 0.25;
  // A filled count of 0 shows the lots alone, "5" and not "0/5". The action is still 3, so the
  // validity is shown and timeCondition 0 reads GFD.
  TriggerLineRow unfilled = r;
  unfilled.filled = 0;
  unfilled.timeCondition = 0;
  TriggerLineRow fok = r;
  fok.timeCondition = 2;
  struct More {
    const char* what;
    TriggerLineRow row;
    int column;
    const char* account;
    const char* text;
  } more[] = {
      {"a touch line has no validity", touch, kTlValidity, "", "-"},
      {"nor a filled count", touch, kTlLots, "", "5"},
      {"an integer tick", touch, kTlPrice, "", "3512"},
      {"no account id", odd, kTlAccount, "名", "-"},
      {"no alias: the id", r, kTlAccount, "", "A"},
      {"unknown action", odd, kTlAction, "", "未知"},
      {"unknown status", odd, kTlStatus, "", "未知"},
      {"no tick known", odd, kTlPrice, "", "0.25"},
      {"nothing filled yet", unfilled, kTlLots, "", "5"},
      {"GFD", unfilled, kTlValidity, "", "GFD"},
      {"FOK", fok, kTlValidity, "", "FOK"},
  };
  for (const More& c : more) EXPECT_EQ(triggerLineCell(c.row, c.column, c.account), c.text) << c.what;

  // Actions 1 and 4 must differ in colour, and only the action cell is tinted: the lots cell of
  // the same row stays white. Status 1 then takes precedence over the action's colour.
  TriggerLineRow sell = touch;
  sell.action = 4;
  TriggerLineRow fired = touch;
  fired.status = 1;
  EXPECT_EQ(triggerLineCellColour(touch, kTlAction), 0x3232FFu);
  EXPECT_EQ(triggerLineCellColour(sell, kTlAction), 0x35AC35u);
  EXPECT_EQ(triggerLineCellColour(touch, kTlLots), 0xFFFFFFu);
  EXPECT_EQ(triggerLineCellColour(fired, kTlAction), 0x969696u);
}

TEST(TriggerLineListPaneRows, LiveLinesComeOrderedByAccountStrategyAndIdAndFinalOnesOnlyWhenAsked) {
  std::vector<TriggerLineRow> all;
  for (const auto& l : {line(9, "B", 1, 0), line(4, "A", 7, 6), line(2, "A", 3, 0), line(3, "A", 3, 1),
                        line(1, "A", 7, 0)})
    all.push_back(panes::settings::triggerLineRowOf(*l));
  // The rows are taken by value because filterAndSortTriggerLines works in place and drops rows;
  // the second call needs the full list again.
  const auto order = [](std::vector<TriggerLineRow> rows, bool withFinal) {
    panes::settings::filterAndSortTriggerLines(rows, withFinal);
    std::string out;
    for (const auto& r : rows) out += r.accountId + "/" + std::to_string(r.strategyId) + "#" + std::to_string(r.id) + " ";
    return out;
  };
  EXPECT_EQ(order(all, false), "A/3#2 A/7#1 A/7#4 B/1#9 ");
  EXPECT_EQ(order(all, true), "A/3#2 A/3#3 A/7#1 A/7#4 B/1#9 ");
}

// Fills the client registries that the pane reads and records the notices it posts. These
// registries and the notice services outlive a single test, so set-up starts from an empty line
// registry and tear-down puts everything back.
class TriggerLineListPaneTest : public SettingsUiTest {
 protected:
  void SetUp() override {
    SettingsUiTest::SetUp();
    panes::settings::registerTriggerLineListPaneType();
    resetClientTriggerLines();
    // The services are saved before the replacement goes in, and the replacement starts as a copy,
    // so just the posting of notices changes. The hook reads the text through the reference and
    // leaves the notice with the caller.
    saved_ = noticeServices();
    NoticeServices capture = saved_;
    capture.postToMainWindow = [this](std::unique_ptr<UiNotice>& n) {
      notices.push_back(platform::os::gbkToUtf8(n->text));
      return false;
    };
    installNoticeServices(capture);
    auto strategy = std::make_shared<FutureStrategy>();
    strategy->id = 3;
    strategy->leg_count = 1;
    std::snprintf(strategy->legs[0].contract, sizeof strategy->legs[0].contract, "rb2410");
    strategy->legs[0].mintick = 1.0;
    storeClientStrategy(3, strategy);
    for (const auto& l : {line(2, "A", 3, 0, 1, 3512.0), line(5, "A", 3, 6, 4, 3530.0), line(6, "A", 3, 1, 2, 3490.0),
                          line(8, "A", 9, 0, 3, 0.125)})
      upsertClientTriggerLine(l);
  }
  // The notice hook captures the fixture, so it has to be replaced before the fixture is gone. The
  // menu responder is cleared here as well, in case a test ended while one was set.
  void TearDown() override {
    platform::ui::SetMenuTestResponder(nullptr);
    installNoticeServices(saved_);
    resetClientTriggerLines();
    purgeClientStrategiesOfAccount("");
    SettingsUiTest::TearDown();
  }
  // Hosts the pane in a top window at r and sizes it to fill that window. It returns null when the
  // pane cannot be created, so each caller asserts the result before use.
  panes::settings::CDockingTriggerLineListWnd* make(RECT r) {
    auto& host = top(r);
    auto* p = static_cast<panes::settings::CDockingTriggerLineListWnd*>(
        createPaneByType(panes::settings::kTriggerLineListType, u"触发线列表", 1059, host.hwnd()));
    if (p == nullptr) return nullptr;
    MoveWindow(p->hwnd(), 0, 0, r.right - r.left, r.bottom - r.top, false);
    ShowWindow(p->hwnd(), SW_SHOW);
    p->subscribe();
    UpdateWindow(p->hwnd());
    return p;
  }
  static std::vector<std::u16string> menuTexts(platform::ui::HMENU m) {
    std::vector<std::u16string> out;
    for (int i = 0; i < platform::ui::GetMenuItemCount(m); ++i) {
      platform::ui::MenuItemInfo item{};
      platform::ui::GetMenuItem(m, i, &item);
      // The tick mark is put into the text, so one comparison of the list covers the wording, the
      // order and the checked state.
      out.push_back((item.flags & platform::ui::MF_CHECKED) ? u"✓" + item.text : item.text);
    }
    return out;
  }
  // Right-clicks the row (the table's hit) and answers the menu with `choose`; the items offered.
  std::vector<std::u16string> rightClick(panes::settings::CDockingTriggerLineListWnd* p, int row, unsigned choose) {
    std::vector<std::u16string> offered;
    // The responder refers to locals of this call and is therefore removed before the call
    // returns. Its return value is the command chosen, with 0 for none.
    platform::ui::SetMenuTestResponder([&](platform::ui::HMENU m) {
      offered = menuTexts(m);
      return choose;
    });
    p->onCellRightClick(&p->table(), row, 0);
    platform::ui::SetMenuTestResponder(nullptr);
    return offered;
  }

  NoticeServices saved_;
  std::vector<std::string> notices;
};

TEST_F(TriggerLineListPaneTest, TheLiveLinesShowAtBothScales) {
  struct Case {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 640, 200}, "trigger_line_list_pane"}, {{1400, 100, 2360, 400}, "trigger_line_list_pane_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    // The pointer is parked outside both rectangles, so no hover effect gets into the picture.
    SetCursorPos(3000, 3000);
    auto* p = make(c.where);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->accountColumn()) << "no client proxy: one account, no account column";
    ASSERT_EQ(p->rows().size(), 3u);
    // The table counts its lines from 1, unlike rows(), which starts at 0. Without an account
    // column, column 2 is the price.
    EXPECT_EQ(p->cellText(1, 2), "3512") << "the price with the strategy's tick";
    EXPECT_EQ(p->cellText(3, 2), "0.125") << "no strategy known: the price as it is";
    InvalidateRect(p->table().hwnd(), nullptr, false);
    expectPicture(c.where, c.picture, 40, 400);
    p->destroyWindow();
  }
}

TEST_F(TriggerLineListPaneTest, TheMenuTogglesFinalLinesAndOffersTheDeleteOnlyOnALiveLine) {
  auto* p = make({0, 0, 640, 200});
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->rows().size(), 3u);
  struct Case {
    int row;
    unsigned choose;
    std::vector<std::u16string> offered;
    std::size_t rowsAfter;
  } cases[] = {
      {-1, 0, {u"显示终态线"}, 3},                                  // below the last row
      {2, 0, {u"删除触发线", u"", u"显示终态线"}, 3},               // status 6 is live
      {1, panes::settings::kTriggerLineShowFinalCommand, {u"删除触发线", u"", u"显示终态线"}, 4},
      {3, 0, {u"✓显示终态线"}, 4},                                  // the fired line, drawn grey
      {3, panes::settings::kTriggerLineShowFinalCommand, {u"✓显示终态线"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(rightClick(p, c.row, c.choose), c.offered);
    EXPECT_EQ(p->rows().size(), c.rowsAfter);
  }

  // A line that fires leaves the list at the next event.
  withClientTriggerLine(2, [](StrategyTriggerLine& l) { l.status = 2; });
  SendMessage(p->hwnd(), panes::settings::kTriggerLineEventMessage, 2, 0);
  EXPECT_EQ(p->rows().size(), 2u);
  EXPECT_EQ(p->rows().front().id, 5);

  // The delete of a line whose strategy the front end does not hold is refused with its text.
  upsertClientTriggerLine(line(11, "B", 42, 0));
  p->reloadRows();
  ASSERT_EQ(p->rows().back().id, 11);
  rightClick(p, static_cast<int>(p->rows().size()), panes::settings::kTriggerLineDeleteCommand);
  EXPECT_EQ(notices, std::vector<std::string>{"删除失败: 触发线所属策略不在本地(可能已关闭)"});
  EXPECT_NE(getClientTriggerLine(11), nullptr) << "nothing was deleted";
  p->destroyWindow();
}

}  // namespace
