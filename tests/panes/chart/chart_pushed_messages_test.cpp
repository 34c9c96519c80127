// What the chart pane takes of what is pushed to it and of the pointer over the shown auto-trade: the
// account's order counters (the binding's answer, the account's own pushes), pushed auto-trade
// records, a changed combination record's leg price modes, a dragged spread tier and the auto-trade
// line kept in place by the wheel.

#include "chart_pane_fixture.h"
#include "posted_callbacks.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "backend/worker/message_volume.h"
#include "chart/model/spread_series_cache.h"
#include "chart/model/zr_contract_statistics.h"
#include "panes/chart/chart_autotrade_host.h"
#include "panes/chart/chart_autotrade_panel.h"
#include "panes/chart/chart_pushed_messages.h"
#include "panes/chart/chart_spread_record.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "shared/records/qk_trade_records.h"
#include "transport/proxy/chunk_assembly.h"
#include "transport/proxy/client_record_maps.h"
#include "transport/proxy/ui_thread_poster.h"

namespace chart_pane_test {
namespace {

using panes::chart::SpreadTierRow;
using tillerbay::ZRAutoTradeData;

// One contract's order counters, used both as a row of the binding's answer and as a push, so the
// two ways in can be compared with the same numbers.
struct Counts {
  const char* contract;
  int32_t cancels, trades, fak, volume;
};

// Lays out the reply as six 32-bit integers (24 bytes: the header's own size, the row size, the
// row count twice, two zeros) followed by the rows back to back. Two rows therefore give 24 + 2 *
// sizeof(QKMessageVolumeRow) bytes, with the second row starting at 24 +
// sizeof(QKMessageVolumeRow).
QKResponse volumeAnswer(const std::vector<Counts>& rows) {
  std::vector<unsigned char> body(24 + sizeof(QKMessageVolumeRow) * rows.size());
  const int32_t n = static_cast<int32_t>(rows.size());
  const int32_t header[6] = {24, static_cast<int32_t>(sizeof(QKMessageVolumeRow)), n, n, 0, 0};
  std::memcpy(body.data(), header, sizeof header);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    QKMessageVolumeRow r{};
    // The row is zeroed and the last byte is left out of the copy, so the contract stays
    // terminated even when the name fills the field.
    std::strncpy(r.contract, rows[i].contract, sizeof r.contract - 1);
    r.cancels = rows[i].cancels;
    r.filledCount = rows[i].trades;
    r.fakCancelCount = rows[i].fak;
    r.total = rows[i].volume;
    std::memcpy(body.data() + 24 + i * sizeof r, &r, sizeof r);
  }
  return proxy_test::AnsweringCommandTransport::response(0, "", body.data(), static_cast<int32_t>(body.size()));
}

// A record of the account A1 over rb2410 (and leg B), with spread tiers at the prices for algorithm 37.
ZRAutoTradeData autoTrade(int64_t id, int32_t type, const char* legB = "hc2410", const std::vector<double>& tiers = {}) {
  ZRAutoTradeData r{};
  r.id = id;
  r.type = type;
  std::strcpy(r.accountId, "A1");
  std::strcpy(r.userId, "u1");
  std::strcpy(r.contract, "rb2410");
  // The section is worked on as a separate value; nothing set in it reaches the record until
  // storeSpreadMakerSection writes it back below.
  panes::chart::SpreadMakerSection s = panes::chart::spreadMakerSection(r);
  std::strcpy(s.contractB, legB);
  // The tier count follows the list, so an empty list gives a maker without tiers. The prices have
  // to fit the section's tier array, as the loop does not clip them; the tests here pass one at
  // most.
  s.tierCount = static_cast<int32_t>(tiers.size());
  for (size_t i = 0; i < tiers.size(); ++i) {
    s.tiers[i].row = SpreadTierRow{};
    s.tiers[i].row.baseSpread = tiers[i];
  }
  panes::chart::storeSpreadMakerSection(r, s);
  return r;
}

// rb2410 & hc2410 of the account A1, both legs at the price modes given.
std::unique_ptr<tillerbay::ZRContract> twoLegs(int32_t modeA, int32_t modeB, const char* guid = "5150") {
  auto c = std::make_unique<tillerbay::ZRContract>("rb2410&hc2410", tillerbay::kContractFuture);
  c->isMultiLeg = true;
  // Emptied first so that exactly the two legs added below remain, whatever the constructor put
  // there.
  c->legList.clear();
  std::strcpy(c->accountId, "A1");
  std::strcpy(c->userId, "u1");
  std::strcpy(c->GUID, guid);
  // The order matters: rb2410 becomes leg 0 and hc2410 leg 1, which is how the tests index legList
  // and how autoTrade names its contract and contractB.
  for (auto [code, mode] : {std::pair{"rb2410", modeA}, std::pair{"hc2410", modeB}}) {
    auto leg = std::make_unique<tillerbay::ZRContractLeg>();
    std::strcpy(leg->contract, code);
    std::strcpy(leg->contractName, code);
    leg->priceMode = mode;
    leg->num = 1;
    c->legList.push_back(std::move(leg));
  }
  return c;
}

// Swaps the process-wide auto-trade host and the tick fetcher for stubs during each test, and
// offers helpers that push records to a pane and read back what it kept.
class ChartPaneMessagesTest : public ChartPaneTest {
 protected:
  void SetUp() override {
    ChartPaneTest::SetUp();
    // Kept before the stub goes in, so that TearDown can put the same host back for the tests that
    // follow.
    saved_ = panes::chart::chartAutoTradeHost();
    panes::chart::ChartAutoTradeHost host;
    // Records the submitted tiers instead of sending them. The lambda holds this fixture's
    // pointer, so the host must be replaced before the fixture goes away.
    host.submitSpreadTierParams = [this](const std::string&, const ZRAutoTradeData&, const SpreadTierRow* rows, int32_t n) {
      submitted_.assign(rows, rows + n);
    };
    panes::chart::installChartAutoTradeHost(host);
    // Answering false for every request means spread series get no ticks, so the combination
    // charts here do not depend on stored tick data.
    chart::model::SpreadSeriesCache::instance().setTickFetcher([](const std::string&, BacktestTickSet&) { return false; });
    callbacks_ = std::make_unique<PostedCallbacks>(top(RECT{0, 0, 10, 10}));
  }
  // Undoes the set-up in reverse: the posted callbacks go first and the base fixture last. The
  // spread series and combination records live in shared caches and are cleared so that no test
  // sees another's entries.
  void TearDown() override {
    callbacks_.reset();
    panes::chart::installChartAutoTradeHost(saved_);
    chart::model::SpreadSeriesCache::instance().setTickFetcher(nullptr);
    chart::model::SpreadSeriesCache::instance().clear();
    clientMultilegContractMap().clear();
    ChartPaneTest::TearDown();
  }
  // Returns the model's four counters in their stored order, or an empty list when the model has
  // no entry for the code, so a test can tell "no entry" from "all zero".
  static std::vector<int32_t> volumesOf(CDockingContractChartWnd* p, const char* code) {
    int32_t c[4] = {};
    if (!p->chartModel()->lookupMessageVolume(code, c)) return {};
    return {c[0], c[1], c[2], c[3]};
  }
  // Goes through the proxy's listener slot, as a push to every listening pane would; whether the
  // pane keeps it depends on the account named here.
  void pushVolume(const char* account, const Counts& c) {
    QKContractMessageVolumeUpdate u{};
    std::strncpy(u.accountId, account, sizeof u.accountId - 1);
    std::strncpy(u.contract, c.contract, sizeof u.contract - 1);
    u.cancels = c.cancels;
    u.filledCount = c.trades;
    u.fakCancelCount = c.fak;
    u.total = c.volume;
    proxy_->listeners().fanOut(kSlotMessageVolume, &u);
  }
  // Hands a copy straight to the pane's handler, without the listener and its message pumping, so
  // the result can be checked on the next line.
  static void pushAutoTrade(CDockingContractChartWnd* p, const ZRAutoTradeData& r) {
    panes::chart::onAutoTradeRecordPushed(*p, std::make_unique<ZRAutoTradeData>(r));
  }
  // Zero stands for "nothing shown", which works because the records in these tests have ids other
  // than zero.
  static int64_t shownId(CDockingContractChartWnd* p) {
    const ZRAutoTradeData* r = panes::chart::shownAutoTrade(*p);
    return r != nullptr ? r->id : 0;
  }

  // Holds the rows of the latest submission only, since each call overwrites the list.
  std::vector<SpreadTierRow> submitted_;
  std::unique_ptr<PostedCallbacks> callbacks_;

 private:
  panes::chart::ChartAutoTradeHost saved_;
};

TEST_F(ChartPaneMessagesTest, MessageVolumesComeFromTheBindingsAnswerAndOnlyTheAccountsOwnPushes) {
  int answers = 0;
  command_->responder = [&answers](const QKCommand& c) {
    // Only command 902 advances the counter; other commands get a plain success. The first 902
    // brings rb2410 and ag2412, each later one rb2410 alone with different numbers, so the kept
    // values show which answer was used.
    if (c.code != 902) return proxy_test::AnsweringCommandTransport::response(0);
    return ++answers == 1 ? volumeAnswer({{"rb2410", 2, 1, 3, 7}, {"ag2412", 0, 1, 0, 1}})
                          : volumeAnswer({{"rb2410", 2, 1, 4, 11}});
  };
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4801);
  ASSERT_NE(p, nullptr);
  // The first binding's answer comes after the chart was bound again: only the second one counts.
  p->setContract(rb2410().get(), 0, -1);
  // Unbinding in between makes the next call a new binding, which asks again: two 902 commands are
  // expected, though the contract is the same.
  p->setContract(nullptr, 0, -1);
  p->setContract(rb2410().get(), 0, -1);
  EXPECT_EQ(sentCommands(902), 2);
  ASSERT_TRUE(PumpUntil([&] { return !volumesOf(p, "rb2410").empty(); }, 30000));
  // The first value is the row's volume and the second its fak count: 11 and 4 from the second
  // answer, where the first would have given 7 and 3. The last two are in neither answer, and the
  // push below leaves them as they are.
  EXPECT_EQ(volumesOf(p, "rb2410"), (std::vector<int32_t>{11, 4, 3800, 380}));
  EXPECT_TRUE(volumesOf(p, "ag2412").empty()) << "the older binding's rows are dropped";
  pushVolume("B2", {"rb2410", 0, 0, 9, 99});
  pushVolume("A1", {"rb2410", 3, 1, 5, 12});
  EXPECT_EQ(volumesOf(p, "rb2410"), (std::vector<int32_t>{12, 5, 3800, 380})) << "another account's push is not kept";
  // The responder refers to the local counter, so it is taken out before that goes out of scope.
  command_->responder = nullptr;
  closeChart(p);
}

TEST_F(ChartPaneMessagesTest, PushedAutoTradeUpdatesTheShownOneAndTakesUpOnlyTheChartsSpreadMaker) {
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4802);
  ASSERT_NE(p, nullptr);
  p->setContract(twoLegs(1, 2).get(), 0, -1);
  struct Case {
    int64_t id;
    int32_t type;
    const char* legB;
    // The id expected after this push, not after this push alone: the cases run on one pane in
    // order, and the last one needs the maker taken up by the third.
    int64_t shown;
  } cases[] = {
      {9001, 1, "hc2410", 0},     // not a spread maker
      {9002, 37, "i2409", 0},     // a maker over other legs
      {9003, 37, "hc2410", 9003},  // the chart's own legs: taken up
      {9004, 37, "hc2410", 9003},  // another record does not replace the shown one
  };
  for (const Case& c : cases) {
    pushAutoTrade(p, autoTrade(c.id, c.type, c.legB));
    EXPECT_EQ(shownId(p), c.shown) << c.id;
  }
  ZRAutoTradeData update = autoTrade(9003, 37);
  update.totalFinalGainLoss = 250;
  // Set by hand to put the pane in the state of a drag; the same update is then refused here and
  // accepted once the flag is cleared.
  p->pointer.levelDragged = true;
  pushAutoTrade(p, update);
  EXPECT_EQ(p->chartModel()->autoTradeProfit, 0) << "not while a tier is dragged";
  p->pointer.levelDragged = false;
  // Through the pane's listener.
  proxy_->listeners().fanOut(kSlotAutotradeRecords, &update);
  // Waited for, unlike the direct calls above, because the listener's way to the pane may need
  // messages to be handled first.
  ASSERT_TRUE(PumpUntil([&] { return p->chartModel()->autoTradeProfit == 250; }, 30000));
  // A combination of unpriced legs takes up no maker.
  panes::chart::clearAutoTradeRecord(*p);
  // The shown maker was cleared first and the pushed one matches both legs, so the zero price
  // modes are what keeps it from being taken up.
  p->setContract(twoLegs(0, 0, "5151").get(), 0, -1);
  pushAutoTrade(p, autoTrade(9005, 37));
  EXPECT_EQ(shownId(p), 0);
  closeChart(p);
}

TEST_F(ChartPaneMessagesTest, CombinationRecordCopiesItsLegPriceModesIntoTheShownCombination) {
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4803);
  ASSERT_NE(p, nullptr);
  p->setContract(twoLegs(0, 0, "5150").get(), 0, -1);
  // The record belongs to the chart's combination through its id: 5150 here against the GUID text
  // "5150" of the contract.
  MultilegContractSummary record{};
  record.id = 5150;
  record.leg_count = 2;
  record.priceModes[0] = 1;
  record.priceModes[1] = 2;
  EXPECT_FALSE(panes::chart::onCombinationRecordChanged(*p, 5150)) << "no record cached yet";
  clientMultilegContractMap().put(5150, record);
  // The other record is cached too, so the refusal below comes from the id and not from a missing
  // entry.
  record.id = 6160;
  clientMultilegContractMap().put(6160, record);
  EXPECT_FALSE(panes::chart::onCombinationRecordChanged(*p, 6160)) << "another combination";
  EXPECT_TRUE(panes::chart::onCombinationRecordChanged(*p, 5150));
  EXPECT_EQ(p->contract()->legList[0]->priceMode, 1);
  EXPECT_EQ(p->contract()->legList[1]->priceMode, 2);
  // The pane's contract and the model's shown contract are both checked, as painting from one with
  // stale modes would disagree with the other.
  EXPECT_EQ(p->chartModel()->shownContract()->legList[1]->priceMode, 2);
  EXPECT_FALSE(panes::chart::onCombinationRecordChanged(*p, 5150)) << "nothing left to change";
  closeChart(p);
}

TEST_F(ChartPaneMessagesTest, DraggedTierFollowsThePointerAndTheWheelKeepsTheAutoTradeLineInPlace) {
  CDockingContractChartWnd* p = openChartOver(4804, *walkBars(300));
  ASSERT_NE(p, nullptr);
  // The plot as it stands (a rebuild replaces it).
  const auto plot = [p]() -> const chart::engine::ZRXYPlot& { return *p->chartView()->plot->subplots.front(); };
  const auto priceAt = [&](float y) { return plot().valueAxis->pixelToValue(y, plot().dataRect, plot().valueEdge); };
  const auto top = [&] { return plot().dataRect.top; };
  const auto height = [&] { return plot().dataRect.bottom - plot().dataRect.top; };
  // Rounded to a whole price so that the tier starts on a tick; pixel values grow downwards, so
  // 0.4 of the height lies above the later drop point at 0.7.
  const double tier = std::round(priceAt(top() + height() * 0.4f));
  panes::chart::setAutoTradeRecord(*p, autoTrade(9010, 37, "hc2410", {tier}));
  const uint64_t frames = p->composedFrames();
  InvalidateRect(p->hwnd(), nullptr, false);
  // The tier's hit position is filled in by painting, so a new frame must be composed before the
  // pointer can be aimed at it.
  ASSERT_TRUE(PumpUntil([&] { return p->composedFrames() > frames && p->chartModel()->tierHitY[0] > 0; }, 30000));
  const int x = static_cast<int>((plot().dataRect.left + plot().dataRect.right) / 2);
  const int y0 = static_cast<int>(p->chartModel()->tierHitY[0]);
  // A move without a button comes first, to establish the hover on the tier before the press.
  SendMessage(p->hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y0));
  ASSERT_EQ(p->pointer.hoverKind, panes::chart::kHoverSpreadTier);
  const int y1 = static_cast<int>(top() + height() * 0.7f);
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y0));
  SendMessage(p->hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, (y0 + y1) / 2));
  SendMessage(p->hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y1));
  EXPECT_TRUE(p->pointer.levelDragged);
  SendMessage(p->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(x, y1));
  ASSERT_EQ(submitted_.size(), 1u);
  const double perPixel = std::abs(priceAt(static_cast<float>(y1)) - priceAt(static_cast<float>(y1 + 1)));
  // The tolerance is half a tick for rounding to the tick, plus one and a half pixels for
  // coordinates cut to whole numbers. With 0.4 per pixel it would be 0.5 + 0.6 = 1.1.
  EXPECT_NEAR(submitted_[0].baseSpread, priceAt(static_cast<float>(y1)), 0.5 + 1.5 * perPixel)
      << "the tier went with the pointer, at the tick";
  EXPECT_EQ(submitted_[0].baseSpread, std::round(submitted_[0].baseSpread));
  // The wheel: the auto-trade's price follows the zoom so that its line stays where it was drawn.
  const double anchored = p->chartModel()->panelAnchorPrice;
  ASSERT_NE(anchored, 0);
  const float lineY = plot().valueAxis->valueToPixel(anchored, plot().innerRect, plot().valueEdge);
  POINT at{x, static_cast<int>(top()) + 5};
  // Wheel messages carry screen coordinates, while the mouse moves and clicks above carry client
  // ones.
  ClientToScreen(p->hwnd(), &at);
  for (int i = 0; i < 6; ++i)
    SendMessage(p->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-120)), MAKELPARAM(at.x, at.y));
  // Fetched again only after the wheel, because zooming can rebuild the plot and leave an earlier
  // reference dangling.
  const chart::engine::ZRXYPlot& zoomed = plot();
  EXPECT_NE(p->chartModel()->panelAnchorPrice, anchored) << "the value range changed with the window";
  EXPECT_NEAR(zoomed.valueAxis->valueToPixel(p->chartModel()->panelAnchorPrice, zoomed.innerRect, zoomed.valueEdge), lineY, 1.0);
  EXPECT_TRUE(p->chartModel()->panelDragging);
  ASSERT_TRUE(PumpUntil([&] { return !p->wheelGestureActive; }, 30000));
  EXPECT_FALSE(p->chartModel()->panelDragging) << "the gesture's end lets the line go";
  closeChart(p);
}

// A sell tier's line and price tag are green while the maker runs and red (with "[停开新轮]") once
// its status says it is suspended: a record alone, stored as suspended, does not stop them, and each
// status that comes is drawn at once, before or after the record.
TEST_F(ChartPaneMessagesTest, TierLinesFollowTheMakersStatusAndARecordAloneDoesNotStopThem) {
  // The status map is shared by the whole process; an entry left for this id would colour the line
  // before the test sends any status, so it is erased here and again at the end.
  clientAutotradeStatusMap().erase(9011);
  CDockingContractChartWnd* p = openChartOver(4808, *walkBars(300));
  ASSERT_NE(p, nullptr);
  const auto plot = [p]() -> const chart::engine::ZRXYPlot& { return *p->chartView()->plot->subplots.front(); };
  const chart::engine::ZRXYPlot& shown = plot();
  const double price =
      std::round(shown.valueAxis->pixelToValue(shown.dataRect.top + (shown.dataRect.bottom - shown.dataRect.top) * 0.4f,
                                               shown.dataRect, shown.valueEdge));
  ZRAutoTradeData record = autoTrade(9011, 37, "hc2410", {price});
  panes::chart::SpreadMakerSection section = panes::chart::spreadMakerSection(record);
  section.tiers[0].row.side = -1;
  panes::chart::storeSpreadMakerSection(record, section);
  record.isEnabled = 0;
  // The colour of the tier's price tag on the value axis: 1 red, -1 green, 0 not drawn.
  const auto tagColour = [&] {
    // Samples seven rows around the tier's line, right of the plot: for y = 100, rows 97 to 103.
    // Only nearly pure red or green pixels count, so grey axis text and the background do not, and
    // the larger count decides.
    const float y = p->chartModel()->tierHitY[0];
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = platform::ui::testing::KeptClientPixels(p->hwnd(), &width, &height);
    if (y <= 0 || pixels.empty()) return 0;
    int red = 0, green = 0;
    for (int row = static_cast<int>(y) - 3; row <= static_cast<int>(y) + 3; ++row)
      for (int x = static_cast<int>(plot().dataRect.right) + 1; x < width && row >= 0 && row < height; ++x) {
        const uint32_t c = pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)];
        const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        if (r > 200 && g < 60 && b < 60) ++red;
        if (g > 200 && r < 60 && b < 60) ++green;
      }
    return red > green ? 1 : (green > red ? -1 : 0);
  };
  const auto status = [&](int32_t enabled) {
    QKAutotradeStatus s{};
    s.id = 9011;
    s.is_enabled = enabled;
    s.is_can_open = 1;
    proxy_->onAutotradeStatus(s);
  };
  panes::chart::setAutoTradeRecord(*p, record);
  p->markLayerDirty(2);
  InvalidateRect(p->hwnd(), nullptr, false);
  EXPECT_TRUE(PumpUntil([&] { return tagColour() == -1; }, 30000)) << "the record alone: " << tagColour();
  // No layer is marked and nothing is invalidated here, so the colour can change only if the
  // status itself brings about a repaint.
  status(0);
  EXPECT_TRUE(PumpUntil([&] { return tagColour() == 1; }, 30000)) << "suspended: " << tagColour();
  status(1);
  EXPECT_TRUE(PumpUntil([&] { return tagColour() == -1; }, 30000)) << "running again: " << tagColour();
  const uint64_t frames = p->composedFrames();
  panes::chart::setAutoTradeRecord(*p, record);
  p->markLayerDirty(2);
  InvalidateRect(p->hwnd(), nullptr, false);
  // The tag is already green, so a new frame has to be awaited; otherwise the check could pass on
  // the picture drawn before the record was set again.
  ASSERT_TRUE(PumpUntil([&] { return p->composedFrames() > frames; }, 30000));
  EXPECT_EQ(tagColour(), -1) << "a later record stored as suspended leaves the status's state";
  clientAutotradeStatusMap().erase(9011);
  closeChart(p);
}

TEST_F(ChartPaneMessagesTest, SpreadChartAsksBothAutoTradeListsAndFetchesOnlyTheMakersOverItsFirstLeg) {
  RecordRows rows;
  rows.rowSize = static_cast<int32_t>(sizeof(ZRAutoTradeData));
  for (const ZRAutoTradeData& r : {autoTrade(9001, 37), autoTrade(9002, 1), autoTrade(9003, 37), autoTrade(9004, 37)}) {
    ZRAutoTradeData row = r;
    // One row fails by its first leg (9003) and one by its type (9002), which leaves 9001 and 9004
    // in the order of the rows.
    if (row.id == 9003) std::strcpy(row.contract, "hc2410");
    const auto* bytes = reinterpret_cast<const unsigned char*>(&row);
    rows.data.insert(rows.data.end(), bytes, bytes + sizeof row);
  }
  EXPECT_EQ(panes::chart::spreadMakersOverLeg(rows, "rb2410"), (std::vector<int64_t>{9001, 9004}));
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4805);
  ASSERT_NE(p, nullptr);
  p->setContract(twoLegs(1, 2, "5160").get(), 0, -1);
  EXPECT_EQ(sentCommands(710), 2) << "both lists of the chart's account";
  p->setContract(twoLegs(0, 0, "5161").get(), 0, -1);
  // The count is cumulative, so staying at 2 means that this binding sent nothing.
  EXPECT_EQ(sentCommands(710), 2) << "a combination of unpriced legs is no spread chart";
  panes::chart::setAutoTradeRecord(*p, autoTrade(9006, 37));
  p->setContract(twoLegs(1, 2, "5162").get(), 0, -1);
  EXPECT_EQ(sentCommands(710), 2) << "a shown auto-trade is not looked for";
  closeChart(p);
}

TEST_F(ChartPaneMessagesTest, ATradeOfTheProxyBuildsTheChartAgain) {
  CDockingContractChartWnd* p = openChartOver(4806, *rampBars(60));
  ASSERT_NE(p, nullptr);
  // What the binding queued (its own rebuild among it) is handled first.
  bool drained = false;
  // Queued behind whatever the binding has already posted, so once it runs that work is done and
  // the build count read next is a steady starting point.
  postUiFunction([&drained] { drained = true; });
  ASSERT_TRUE(PumpUntil([&] { return drained; }, 30000));
  const uint64_t built = p->chartView()->plotBuilds;
  // The bound strategy's stored trades are dropped, so that its overlay asks for them again.
  chart::model::ZRContractStatistics* model = p->chartModel();
  model->strategyId = 4806;
  // One stored trade gives the push something to drop; the lookup at the end fails only if it is
  // gone, which shows that more than a repaint took place.
  model->storeStrategyTrades(4806, std::vector<chart::model::ContractStrategyTrade>(1), 0);
  QKTradeData trade{};
  proxy_->listeners().fanOut(kSlotTrades, &trade);
  ASSERT_TRUE(PumpUntil([&] { return p->chartView()->plotBuilds > built; }, 30000));
  std::vector<chart::model::ContractStrategyTrade> kept;
  EXPECT_FALSE(model->strategyTradesFor(4806, kept));
  model->strategyId = 0;
  closeChart(p);
}

}  // namespace
}  // namespace chart_pane_test
