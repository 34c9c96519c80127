// The pattern matching pane: its settings kept in and taken back from the pane's state, the layer
// that raises the warning banner, and the pane itself beside a test chart pane: its target dropped on
// the chart's plot links and anchors it, a query result for the linked contract shows its layers,
// banner and mini charts (another contract's is dropped), layer lines filter the charts, the menu's
// commands and the task messages, both pages against kept references, and everything back after the
// pane is made again from its state.

#include <gtest/gtest.h>

#include "chart/engine/series/kline_disk_cache.h"
#include "chart_workspace_fixture.h"
#include "core/code_page.h"
#include "formula/pattern/pattern_drag_windows.h"
#include "formula/pattern/pattern_pane.h"
#include "formula/pattern/pattern_pane_model.h"
#include "formula/pattern/pattern_tasks.h"
#include "platform/ui/window.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "gfx_test_support.h"
#include "pattern_scratch.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint.h"

namespace kestrune_ui_test {

using namespace tillerbay;
namespace ud = ui::docking;

namespace {

const std::string kWs = "ws_a";

TEST(PatternPaneState, KeysOutOfTypeOrRangeKeepTheDefaults) {
  const struct {
    const char* key;
    Json::Value value;
  } ignored[] = {
      {"page", 2},           {"forwardN", 25},    {"forwardN", 0},       {"topK", 51},
      {"alertPct", 101},     {"layerFilter", -2}, {"layerFilter", 4},    {"followMode", "1"},
      {"anchorX", -1},       {"product", std::string(40, 'a')},          {"contract", 5},
      {"topK", 20.5},
  };
  const PatternPaneSettings defaults;
  for (const auto& c : ignored) {
    Json::Value o(Json::objectValue);
    o[c.key] = c.value;
    PatternPaneSettings s;
    readPatternState(o, kWs, s);
    EXPECT_EQ(patternStateJson(s, kWs), patternStateJson(defaults, kWs)) << c.key << " = " << c.value.toStyledString();
  }

  PatternPaneSettings s;
  s.page = 1;
  s.product = "rb";
  s.followMode = true;
  s.layerFilter = 2;
  s.forwardN = 10;
  s.topK = 50;
  s.alertPct = 0;
  s.anchorX = 1718000000;
  s.contract = "rb2410";
  s.chartWorkspaceKey = kWs;
  s.chartPaneId = 3301;
  const Json::Value saved = patternStateJson(s, kWs);
  EXPECT_EQ(saved["chart"]["paneId"].asInt(), 3301);
  PatternPaneSettings back;
  readPatternState(saved, kWs, back);
  EXPECT_EQ(patternStateJson(back, kWs), saved) << "every setting comes back";
  EXPECT_FALSE(patternStateJson(s, "ws_b").isMember("chart")) << "a link of another workspace is not saved";
  PatternPaneSettings elsewhere;
  readPatternState(saved, "ws_b", elsewhere);
  EXPECT_EQ(elsewhere.chartPaneId, 0) << "nor taken back in another workspace";
}

LayerResult layer(int up, int down, int flat, bool valid = true) {
  LayerResult l;
  l.up = up, l.down = down, l.flat = flat, l.total = up + down + flat, l.valid = valid;
  return l;
}

TEST(PatternPaneWarning, TheLargestDownShareAtOrAboveTheThreshold) {
  const struct {
    const char* what;
    std::array<LayerResult, 4> layers;
    int alertPct, layer, percent;
  } cases[] = {
      {"below the threshold", {{layer(12, 8, 0), layer(10, 10, 0), {}, {}}}, 60, -1, 0},
      {"the largest share wins", {{layer(8, 12, 0), layer(2, 18, 0), layer(4, 16, 0), {}}}, 60, 1, 90},
      {"the first on a tie", {{layer(5, 15, 0), layer(5, 15, 0), {}, {}}}, 60, 0, 75},
      {"an invalid layer never warns", {{layer(0, 20, 0, false), layer(8, 12, 0), {}, {}}}, 60, 1, 60},
      {"threshold 0: any valid layer", {{{}, layer(20, 0, 0), {}, {}}}, 0, 1, 0},
      {"the tick layer", {{{}, {}, {}, layer(1, 19, 0)}}, 60, 3, 95},
  };
  for (const auto& c : cases) {
    const PatternWarning w = patternWarning(c.layers, c.alertPct);
    EXPECT_EQ(w.layer, c.layer) << c.what;
    EXPECT_EQ(w.percent, c.percent) << c.what;
  }
  EXPECT_EQ(patternWarningText(PatternWarning{3, 95}), "⚠ tick层历史相似场景 95% 下跌 —— 谨慎开多");
  EXPECT_EQ(patternWarningText(PatternWarning{1, 70}), "⚠ 1分层历史相似场景 70% 下跌 —— 谨慎开多");
}

// One-minute bars of rb2410 in the K-line cache, a walk around 3500.
constexpr int32_t kFirstMinute = 1717203600;  // 2024-06-01 09:00 China time
void writeMinuteBars(const char* code, int n) {
  ZROHLCDataSerial bars(code, 6, n);
  double price = 3500;
  for (int i = 0; i < n; ++i) {
    const double step = ((i * 7) % 11) - 5;
    bars.setBar(i, kFirstMinute + 60 * i, price, std::max(price, price + step) + 2, std::min(price, price + step) - 2,
                price + step, 100 + i);
    price += step;
  }
  ASSERT_EQ(KlineDiskCache::instance().writeSeriesOf(KlineContractRef{code, 2, 1}, 6, bars), 0);
}

class PatternPaneTest : public ChartWorkspaceTest {
 protected:
  void SetUp() override {
    height_ = 900;
    scratch_ = patternScratchFolder("pattern_pane");
    root_ = std::make_unique<ScopedKlineRoot>(scratch_.string());
    ChartWorkspaceTest::SetUp();
    static const bool registered = [] {
      registerPatternPaneType();
      return true;
    }();
    (void)registered;
    pane_ = openPane<CDockingPatternMatchWnd>(kPatternPaneType, 3402);
    ASSERT_NE(pane_, nullptr);
  }
  void TearDown() override {
    destroyDragWindows();
    ChartWorkspaceTest::TearDown();
    root_.reset();
    std::filesystem::remove_all(scratch_);
  }
  const platform::gfx::Image& paint() {
    InvalidateRect(pane_->hwnd(), nullptr, false);
    UpdateWindow(pane_->hwnd());
    return pane_->renderContext()->image();
  }
  POINT centre(int hit) const {
    const RECT r = pane_->hitRects[static_cast<std::size_t>(hit)];
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void press(POINT p) { SendMessage(pane_->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y)); }
  void post(unsigned message, void* payload) {
    ASSERT_TRUE(PostMessage(pane_->hwnd(), message, 0, reinterpret_cast<LPARAM>(payload)));
    platform::ui::testing::PumpFor(1);
  }
  // A result of rb2410: the 1-minute layer mostly falling, two matches of it and one of 5 minutes.
  PatternQueryResult* resultFor(const char* contract) {
    auto* r = new PatternQueryResult;
    r->contract = contract;
    const char* lines[4] = {"15秒: 样本不足", "1分: 涨 4 跌 14 平 2 (共 20)", "5分: 涨 10 跌 8 平 2 (共 20)",
                            "tick: 无数据"};
    for (int i = 0; i < 4; ++i) r->layers[static_cast<std::size_t>(i)].text = utf8ToAcpString(lines[i]);
    r->layers[1] = LayerResult{r->layers[1].text, 4, 14, 2, 20, true};
    r->layers[2] = LayerResult{r->layers[2].text, 10, 8, 2, 20, true};
    const struct {
      int layer, bar;
      double distance;
      float outcome;
    } matches[] = {{1, 80, 0.125, 0.0042f}, {1, 100, 0.25, -0.0031f}, {2, 90, 0.5, 0.0f}};
    for (const auto& m : matches) {
      PatternMatchInfo info;
      info.layer = m.layer;
      std::snprintf(info.symbol, sizeof info.symbol, "rb2410");
      info.time = kFirstMinute + 60 * m.bar;
      info.distance = m.distance;
      info.outcome = m.outcome;
      r->matches.push_back(info);
    }
    return r;
  }
  std::filesystem::path scratch_;
  std::unique_ptr<ScopedKlineRoot> root_;
  CDockingPatternMatchWnd* pane_ = nullptr;
};

}  // namespace

TEST_F(PatternPaneTest, PatternPaneMonitorLinksShowsTheResultAndFiltersItsCharts) {
  writeMinuteBars("rb2410", 120);
  paint();
  // The target dropped on a bar of the chart's plot links and anchors the pane.
  const auto [x, bar] = barAtPlot();
  RECT c{};
  GetClientRect(chart_->hwnd(), &c);
  const POINT drop = onChart(pane_->hwnd(), x, c.bottom / 2);
  press(centre(kHitTarget));
  ASSERT_TRUE(pane_->link.dragging);
  SendMessage(pane_->hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(drop.x, drop.y));
  SendMessage(pane_->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(drop.x, drop.y));
  ASSERT_TRUE(pane_->link.linked());
  EXPECT_EQ(pane_->link.anchorX, bar);
  EXPECT_EQ(pane_->link.contract, "rb2410");

  post(kPatternQueryMessage, resultFor("hc2410"));
  EXPECT_TRUE(pane_->result.contract.empty()) << "a result of another contract is dropped";
  post(kPatternQueryMessage, resultFor("rb2410"));
  EXPECT_EQ(pane_->result.contract, "rb2410");
  const platform::gfx::Image& shot = paint();
  ASSERT_EQ(pane_->miniCharts().size(), 2u) << "the 5-minute match has no bars in the cache";
  EXPECT_EQ(pane_->miniCharts()[0].outcomeText, "后续5根+0.42%");
  EXPECT_NE(pane_->hitRects[kHitBackToLatest].right, 0) << "an anchor shows its button";
  expectMatchesReference(shot, "pattern_pane_monitor", 24, 120);

  // The 5-minute line filters the charts to none; clicking it again shows them all.
  press(centre(kHitLayer0 + 2));
  EXPECT_EQ(pane_->layerFilter, 2);
  EXPECT_EQ(pane_->filteredChartCount(), 0);
  press(centre(kHitLayer0 + 2));
  EXPECT_EQ(pane_->layerFilter, -1);

  // The menu's horizon asks for a new query and rebuilds the charts with its outcome text.
  pane_->onMenuCommand(110);
  EXPECT_EQ(pane_->forwardN, 10);
  EXPECT_EQ(pane_->link.lastQueryTick, 0u);
  paint();
  EXPECT_EQ(pane_->miniCharts()[0].outcomeText, "后续10根+0.42%");
  pane_->onMenuCommand(99);  // below 100: nothing
  EXPECT_EQ(pane_->forwardN, 10);

  // "回最新" drops the anchor and the chart's mark.
  press(centre(kHitBackToLatest));
  EXPECT_EQ(pane_->link.anchorX, 0);
  EXPECT_EQ(chart_->markTime, 0);
}

TEST_F(PatternPaneTest, PatternPaneHistoryPageTasksAndStateComeBack) {
  press(centre(kHitHistoryTab));
  ASSERT_EQ(pane_->page, 1);
  paint();
  pane_->product = "rb";
  pane_->busy = true;  // a job of the pane runs: the task buttons do nothing
  const int saves = pane_->windowState().revision();
  press(centre(kHitScan));
  EXPECT_TRUE(pane_->statusText.empty());
  auto* progress = new ProgressMessage{utf8ToAcpString("扫描 1分 rb2410 (1/2)"), 40};
  post(kPatternProgressMessage, progress);
  EXPECT_EQ(pane_->progress, 40);
  paint();
  auto* done = new LibraryTaskResult;
  done->message = utf8ToAcpString("扫描完成: 新增 120 条");
  done->statusLines = {utf8ToAcpString("1分库: 120 条, 1 个合约"), utf8ToAcpString("5分库: 0 条")};
  post(kPatternTaskResultMessage, done);
  EXPECT_FALSE(pane_->busy);
  EXPECT_EQ(pane_->progress, -1);
  ASSERT_EQ(pane_->statusLines.size(), 2u);
  expectMatchesReference(paint(), "pattern_pane_history", 24, 80);
  (void)saves;

  // "全量重建" asks first: closed without an answer nothing starts; confirmed, the task runs (or the
  // queue's refusal is told) and its final text arrives.
  pane_->lastMessage.clear();
  AsyncQueryExecutor executor;  // present: the pane may start jobs
  g_async_query_executor.store(&executor);
  for (const int answer : {int(ui::controls::ConfirmClosed), int(ui::controls::ConfirmOk)}) {
    press(centre(kHitRebuild));
    ASSERT_TRUE(IsWindow(pane_->rebuildConfirm));
    EXPECT_FALSE(pane_->busy) << "nothing starts before the answer";
    auto* confirm = dynamic_cast<ui::controls::CPopupConfirmWnd*>(platform::ui::Window::fromHandle(pane_->rebuildConfirm));
    ASSERT_NE(confirm, nullptr);
    confirm->closeWithResult(answer);
    const HWND h = pane_->rebuildConfirm;
    ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return !IsWindow(h); }));
    if (answer == ui::controls::ConfirmClosed) {
      EXPECT_FALSE(pane_->busy);
      EXPECT_TRUE(pane_->lastMessage.empty());
    }
  }
  EXPECT_TRUE(platform::ui::testing::PumpUntil([&] { return !pane_->busy && !pane_->lastMessage.empty(); }, 30000));
  g_async_query_executor.store(nullptr);

  // Settings and the link come back in a pane made again from its state.
  pane_->alertPct = 70;
  pane_->layerFilter = 1;
  pane_->link.linkWorkspaceKey = ws_->key;
  pane_->link.linkPaneId = 3301;
  pane_->link.contract = "rb2410";
  pane_->link.anchorX = TestChartPane::kFirstDay + 86400;
  pane_->saveWindowState();
  DestroyWindow(pane_->hwnd());
  platform::ui::testing::PumpFor(1);
  pane_ = openPane<CDockingPatternMatchWnd>(kPatternPaneType, 3402);
  ASSERT_NE(pane_, nullptr);
  EXPECT_EQ(pane_->page, 1);
  EXPECT_EQ(pane_->product, "rb");
  EXPECT_EQ(pane_->alertPct, 70);
  EXPECT_EQ(pane_->layerFilter, 1);
  EXPECT_EQ(pane_->link.anchorX, TestChartPane::kFirstDay + 86400);
  EXPECT_FALSE(pane_->link.linked());
  pane_->onLinkTimer();
  EXPECT_EQ(pane_->link.chartWindow, chart_->hwnd()) << "the timer links the saved chart again";
  EXPECT_EQ(chart_->markTime, TestChartPane::kFirstDay + 86400);
}

}  // namespace kestrune_ui_test
