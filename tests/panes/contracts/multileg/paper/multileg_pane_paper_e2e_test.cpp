// The multi-leg property pane on the real back end with the paper CTP, in this process: the replay day
// lists calls and puts of rb2604 and ticks two of them; a strategy holds a bought 3500 call and a sold
// 3600 call. A test chart pane of the same link group binds the pane to it; the pane subscribes the
// strategy's snapshots once, values the legs from the replayed ticks, and every leg edit comes back
// from the back end: the direction, the lots, the price basis, the contract, a removal and the name.
// Contracts of another exchange or account are refused, by the pane or by the back end; of two lots
// picks back to back the second wins; a leg another client adds rebinds the pane. After a log-out and
// a log-in the pane is bound to the strategy again, with the lots last answered (read back from the
// database by the new worker). Pictures of the leg table are compared with kept references.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_result_notice.h"
#include "app/frontend_tasks.h"
#include "backend/node_command_support.h"
#include "backend/worker/ctp_account_worker.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "contract/strategy_contract.h"
#include "core/code_page.h"
#include "db/strategy_data.h"
#include "paper_front_end.h"
#include "paperctp/qk_paper_md_api.h"
#include "support/paper_backend_root.h"
#include "paper_option_day.h"
#include "panes/contracts/multileg/multileg_property_pane.h"
#include "platform/os/debug_output.h"
#include "platform/ui/testing.h"
#include "settings_ui_fixture.h"
#include "shared/strategy_model/future_strategy.h"
#include "strategy/strategy_engine.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/proxy_messages.h"
#include "transport/proxy/ui_thread_poster.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/docking/pane_link.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/workspace.h"

namespace {

using namespace settings_ui_test;
using panes::contracts::multileg_pane::CDockingMultiLegPropertyWnd;
using platform::ui::testing::PumpUntil;
namespace ml = panes::contracts::multileg_pane;
namespace fs = std::filesystem;

constexpr const char* kCall3500 = "rb2604C3500";
constexpr const char* kCall3600 = "rb2604C3600";

// A chart pane as far as linking goes: it hands a combination and its strategy to its link group.
class TestChartPane : public ui::docking::CDockingWndZRBase {
 public:
  const char* className() const override { return "TestChartPane"; }
  void paintGdi(platform::gfx::DC&, const RECT&) override {}
  int link(const tillerbay::ZRContract& combination, std::shared_ptr<FutureStrategy> strategy) {
    const ui::docking::PaneLinkContext context(this, &combination, std::move(strategy));
    return ui::docking::broadcastPaneLink(hwnd(), context, ui::docking::kLinkMultiLegs);
  }
};
constexpr int kTestChartPaneType = 9172;

// The replay day's ticks with rb2604 following rb2410 and the two calls at fixed quotes beside it.
void addOptionTicks(const fs::path& csv) {
  std::ifstream in(csv, std::ios::binary);
  std::stringstream out;
  std::string line;
  auto fields = [](const std::string& l) {
    std::vector<std::string> f;
    std::stringstream s(l);
    for (std::string x; std::getline(s, x, ',');) f.push_back(x);
    return f;
  };
  auto joined = [](const std::vector<std::string>& f) {
    std::string l;
    for (std::size_t i = 0; i < f.size(); ++i) l += (i ? "," : "") + f[i];
    return l;
  };
  // Price columns of the replay's 40-column lines.
  const int prices[] = {6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 23, 24, 25, 26, 27, 33, 34, 37, 39};
  while (std::getline(in, line)) {
    out << line << "\n";
    std::vector<std::string> f = fields(line);
    if (f.size() < 40 || f[1] != "rb2410") continue;
    f[1] = "rb2604";
    out << joined(f) << "\n";
    for (const auto& [code, mid] : {std::pair<const char*, int>{kCall3500, 150}, {kCall3600, 100}}) {
      std::vector<std::string> o = f;
      o[1] = code;
      for (int c : prices) o[c] = std::to_string(mid);
      for (int k = 0; k < 5; ++k) {
        o[13 + k] = std::to_string(mid + 1 + k);  // asks
        o[23 + k] = std::to_string(mid - 1 - k);  // bids
      }
      // The day's limits hold the book: the counter takes no quote outside them.
      o[33] = std::to_string(mid * 2);
      o[34] = "1";
      out << joined(o) << "\n";
    }
  }
  in.close();
  std::ofstream(csv, std::ios::binary | std::ios::trunc) << out.str();
}

// How many traced texts hold `utf8`.
int countLines(const platform::os::DebugCapture& capture, const std::string& utf8) {
  const std::string gbk = platform::os::utf8ToGbk(utf8);
  const std::vector<std::string> texts = capture.texts();
  return static_cast<int>(std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(gbk) != std::string::npos; }));
}

// The last price of the code in the replay day's ticks.
double lastReplayedPrice(const fs::path& csv, const char* code) {
  std::ifstream in(csv, std::ios::binary);
  double last = 0;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string x; std::getline(s, x, ',');) f.push_back(x);
    if (f.size() > 6 && f[1] == code) last = std::stod(f[6]);
  }
  return last;
}

// The option day's contract list with each expiry moved to 15:00 of the day `days` after today, so
// that the legs have the same time left whatever the day the test runs.
void moveExpiries(const fs::path& root, int days) {
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  const std::int64_t today = (now + kChinaZoneOffset) / 86400 * 86400 - kChinaZoneOffset;
  const std::int64_t expiry = today + static_cast<std::int64_t>(days) * 86400 + 15 * 3600;
  const fs::path csv = root / "data" / "instrument_list_0.csv";
  std::ifstream in(csv, std::ios::binary);
  std::stringstream out;
  for (std::string line; std::getline(in, line);) {
    for (const option_day::Expiry& e : option_day::kExpiries) {
      const std::string from = "," + std::to_string(e.expiry) + ",";
      const std::size_t at = line.find(from);
      if (at != std::string::npos) line.replace(at, from.size(), "," + std::to_string(expiry) + ",");
    }
    out << line << "\n";
  }
  in.close();
  std::ofstream(csv, std::ios::binary | std::ios::trunc) << out.str();
}

class MultiLegPanePaperTest : public SettingsUiTest {
 protected:
  void TearDown() override {
    setWorkerEngineFactory(nullptr);
    tillerbay::frontendAccountList.reset();
    tillerbay::resetFrontendContractTables();
    installNoticeServices({});
    SettingsUiTest::TearDown();
  }

  // Runs what the proxy posted for the UI thread: jobs, tick wake-ups and notices (kept as UTF-8).
  void drain(settings_paper_test::PaperFrontEnd& front) {
    for (auto& m : front.ui.drain()) {
      if (m.message == kPostedFunctionMessage) {
        runPostedUiFunction(m.lParam);
      } else if (m.message == kTickWakeMessage) {
        if (m.wParam != 0) front.proxy->ticks().deliverToSubscriber(static_cast<int64_t>(m.wParam));
        else front.proxy->ticks().deliverToAllSubscribers();
      } else if (m.message == kMsgStrategyNotice && strategyNoticesTo != nullptr) {
        // The main frame hands a strategy's change on to the multi-leg panes (2816).
        const char* text = static_cast<const char*>(m.lParam);
        char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
        std::strcpy(copy, text);
        if (!PostMessage(strategyNoticesTo->hwnd(), ml::kStrategyChangedMessage, 0, reinterpret_cast<LPARAM>(copy)))
          std::free(copy);
        std::free(m.lParam);
      } else {
        proxy_test::QueuePoster::discard({m});
      }
    }
  }
  bool pumpUntil(settings_paper_test::PaperFrontEnd& front, const std::function<bool()>& done, int ms = 60000) {
    return PumpUntil([&] {
      drain(front);
      return done();
    }, ms);
  }
  bool noticed(const std::string& part) {
    return std::any_of(notices_.begin(), notices_.end(), [&](const std::string& n) { return n.find(part) != std::string::npos; });
  }
  std::vector<std::string> notices_;
  // The pane the strategy-changed notices are handed to; null: they are dropped.
  CDockingMultiLegPropertyWnd* strategyNoticesTo = nullptr;
};

TEST_F(MultiLegPanePaperTest, LegEditsComeBackFromTheBackEndAndALogInBindsThePaneAgain) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(front.boot(29725, 29726));
  // The replay waits after its first line until the pane is bound, then plays the day at full speed.
  std::atomic<paperCTP::QKPaperMdApi*> replayLink{nullptr};
  installAccountWorkerServices(paper_backend::steppedReplayServices(replayLink));
  installCtpAccountWorkerFactory();
  auto playTheDay = [&] {
    ASSERT_TRUE(pumpUntil(front, [&] {
      paperCTP::QKPaperMdApi* replay = replayLink.load();
      return replay != nullptr && replay->state.load() == paperCTP::QKPaperMdApi::Paused;
    }));
    replayLink.load()->setStepMode(false);
    replayLink.load()->startReplay();
  };
  QKClientProxy* proxy = front.proxy.get();
  const fs::path root = fs::current_path();
  option_day::writeOptionDayContracts(root);
  moveExpiries(root, 90);
  addOptionTicks(root / "data" / "paperctp" / "ticks_20240610.csv");
  NoticeServices notices;
  notices.postToMainWindow = [this](std::unique_ptr<UiNotice>& n) {
    notices_.emplace_back(acpToUtf8(n->text));
    n.reset();
    return true;
  };
  installNoticeServices(notices);
  installStrategyEngine();
  proxy->setSignedInUser(kLocalUserId);
  tillerbay::resetFrontendContractTables();
  tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
  auto account = std::make_unique<CTPAccount>();
  std::snprintf(account->id, sizeof account->id, "%s", kPaperAccountId);
  std::snprintf(account->user_id, sizeof account->user_id, "%s", kLocalUserId);
  account->exchange_type = 4;
  tillerbay::frontendAccountList->push_back(std::move(account));
  auto logIn = [&] {
    std::string text;
    int32_t code = 0;
    ASSERT_TRUE(proxy->StartAccount(kPaperAccountId, &text, &code)) << text;
    ASSERT_TRUE(pumpUntil(front, [&] { return proxy->isAccountLoggedIn(kPaperAccountId); }));
  };
  ASSERT_NO_FATAL_FAILURE(logIn());
  ASSERT_TRUE(pumpUntil(front, [] { return tillerbay::findContractTradeInfo(kCall3600, 3, 4) != nullptr; }))
      << "the option day's contracts reached the front end";

  // The strategy on the two calls, made at the back end.
  FutureStrategy made{};
  std::snprintf(made.user_id, sizeof made.user_id, "%s", kLocalUserId);
  std::snprintf(made.account_id, sizeof made.account_id, "%s", kPaperAccountId);
  std::snprintf(made.strategy_name, sizeof made.strategy_name, "bull call");
  std::snprintf(made.underlying, sizeof made.underlying, "rb2604");
  made.contract_type = 3;
  made.status = 1;
  made.is_multi_leg = 1;
  made.leg_count = 2;
  for (int i = 0; i < 2; ++i) {
    FutureStrategyLeg& l = made.legs[i];
    l.sequence = i;
    std::snprintf(l.contract, sizeof l.contract, "%s", i == 0 ? kCall3500 : kCall3600);
    std::snprintf(l.underlying, sizeof l.underlying, "rb2604");
    std::snprintf(l.exchange, sizeof l.exchange, "SHFE");
    l.multiplier = 10;
    l.mintick = 1;
    l.direction = i == 0 ? 1 : -1;
    l.num = 1;
  }
  const auto [addCode, addText] = proxy->addStrategyAndAdoptId(&made);
  ASSERT_EQ(addCode, 0) << addText;
  const int64_t sid = made.id;
  ASSERT_TRUE(pumpUntil(front, [&] { return getClientFutureStrategy(sid) != nullptr; }))
      << "the new strategy reached the front end's map";

  // The panes: a test chart pane and the multi-leg pane in one workspace and link group.
  ml::registerMultiLegPropertyPaneType();
  static const bool registered = [] {
    ui::docking::registerPaneType(kTestChartPaneType, [] { return new TestChartPane; }, true, false);
    return true;
  }();
  (void)registered;
  kestrune_ui_test::Recorder& host = top(RECT{0, 0, 760, 300});
  QKWorkspace* ws = QKWorkspaceList::instance().createWorkspace("multileg-paper", u"Test", host.hwnd(), 4712);
  ASSERT_NE(ws, nullptr);
  struct WorkspaceGuard {
    QKWorkspace* ws;
    ~WorkspaceGuard() { QKWorkspaceList::instance().removeWorkspace(ws); }
  } wsGuard{ws};
  MoveWindow(ws->manager.hwnd(), 0, 0, 760, 300, false);
  ws->setVisible(true);
  auto* chart = static_cast<TestChartPane*>(ui::docking::createPaneByType(kTestChartPaneType, u"K线", 2501, ws->manager.hwnd()));
  auto* pane = static_cast<CDockingMultiLegPropertyWnd*>(ui::docking::createPaneByType(ml::kMultiLegPaneType, u"组合", 2502, ws->manager.hwnd()));
  ASSERT_NE(chart, nullptr);
  ASSERT_NE(pane, nullptr);
  pane->snapshotServices.fetch = [](const std::vector<std::string>&, std::vector<tillerbay::MarketSnapshotRecord>&) { return false; };
  pane->dailyCloseLoader = [](const std::string&) -> std::optional<std::vector<double>> {
    std::vector<double> closes;
    for (int i = 0; i < 30; ++i) closes.push_back(i % 2 == 0 ? 3500.0 : 3535.0);
    return closes;
  };
  pane->replaceSnapshotCache(std::make_unique<panes::contracts::SnapshotTickCache>(pane->snapshotServices));
  MoveWindow(pane->hwnd(), 0, 0, 760, 300, false);
  ShowWindow(pane->hwnd(), SW_SHOW);

  platform::os::DebugCapture capture;
  const std::string subscribed = "[SUB-STRAT] proxy 发 full 订阅 sid=" + std::to_string(sid);
  std::unique_ptr<tillerbay::ZRContract> combination(tillerbay::strategyContract(getClientFutureStrategy(sid).get()));
  ASSERT_NE(combination, nullptr);
  ASSERT_EQ(chart->link(*combination, getClientFutureStrategy(sid)), 1) << "the multi-leg pane follows the chart";
  ASSERT_NE(pane->contract(), nullptr);
  ASSERT_NE(pane->strategy(), nullptr);
  EXPECT_EQ(pane->strategy()->id, sid);
  ASSERT_EQ(chart->link(*combination, getClientFutureStrategy(sid)), 1);
  EXPECT_EQ(countLines(capture, subscribed), 1) << "470 goes out once";

  ASSERT_NO_FATAL_FAILURE(playTheDay());
  // The legs are valued from the replayed ticks: the bought call closes at its bid, the sold at its ask.
  ASSERT_TRUE(pumpUntil(front, [&] { return pane->legPrices[0] == 149 && pane->legPrices[1] == 101; }))
      << pane->legPrices[0] << " " << pane->legPrices[1] << " " << pane->underlyingPrice;
  const fs::path ticks = root / "data" / "paperctp" / "ticks_20240610.csv";
  const double lastUnderlying = lastReplayedPrice(ticks, "rb2604");
  // Once the day is replayed the leg table holds still (the time left and the curves move with the
  // trading day, so only the table is kept).
  auto expectBoundPicture = [&](const char* name) {
    SetCursorPos(3000, 3000);
    ASSERT_TRUE(pumpUntil(front, [&] { return pane->underlyingPrice == lastUnderlying; })) << pane->underlyingPrice;
    InvalidateRect(pane->hwnd(), nullptr, false);
    UpdateWindow(pane->hwnd());
    expectPicture(RECT{0, pane->headerRowRect.top, 760, pane->totalRowRect.bottom}, name, 40, 300);
  };
  ASSERT_NO_FATAL_FAILURE(expectBoundPicture("multileg_paper_bound"));

  // The front end's copy of the strategy shows an answered edit once the pane's refresh (412) reads
  // it back from the back end's store, which may take a few refreshes.
  auto untilTheStrategyShows = [&](const std::function<bool(const FutureStrategy&)>& shows) {
    int polls = 0;
    return pumpUntil(front, [&] {
      if (shows(*getClientFutureStrategy(sid))) return true;
      if (++polls % 50 == 0) pane->refreshStrategy();
      return false;
    });
  };

  // The direction: 611 for the strategy, 602 for the combination; the strategy comes back flipped.
  const uint64_t stores = pane->storesApplied();
  pane->toggleLegDirection(1);
  ASSERT_TRUE(pumpUntil(front, [&] { return pane->storesApplied() > stores; })) << ::testing::PrintToString(notices_);
  ASSERT_TRUE(untilTheStrategyShows([](const FutureStrategy& s) { return s.legs[1].direction == 1; }))
      << "the back end holds the bought leg";

  // The lots (617), one answered edit after another; each answer rebuilds the legs.
  for (const int lots : {3, 2}) {
    const uint64_t results = pane->legResultsApplied();
      pane->pickLegLots(0, lots);
    ASSERT_TRUE(pumpUntil(front, [&] { return pane->legResultsApplied() > results && !pane->legEditPending[0]; }))
        << lots << " " << ::testing::PrintToString(notices_);
    EXPECT_EQ(pane->contract()->legList[0]->num, lots) << "the combination as the back end answered it";
    EXPECT_EQ(pane->boundContractOriginal()->legList[0]->num, lots);
    ASSERT_TRUE(untilTheStrategyShows([&](const FutureStrategy& s) { return s.legs[0].num == lots; }))
        << "the strategy's leg, which the next pick starts from";
  }
  // Two quick edits in a row: the second goes out as soon as the first is answered, before the
  // refresh has brought the strategy back; the answered first edit raised the front end's revision as
  // the back end raised its own, so the back end takes the second one too (only an accepted edit is
  // applied to the pane).
  for (const int lots : {4, 5}) {
    const uint64_t results = pane->legResultsApplied();
    pane->pickLegLots(0, lots);
    ASSERT_TRUE(pumpUntil(front, [&] { return pane->legResultsApplied() > results && !pane->legEditPending[0]; }))
        << lots << " " << ::testing::PrintToString(notices_);
  }
  for (const std::string& n : notices_) EXPECT_EQ(n.find("数据已被其他客户端修改"), std::string::npos) << n;
  const int answeredLots = pane->contract()->legList[0]->num;
  EXPECT_EQ(answeredLots, 5) << "the second edit as picked, though the strategy's copy still had 4";
  ASSERT_TRUE(untilTheStrategyShows([&](const FutureStrategy& s) { return s.legs[0].num == answeredLots; }));

  // The price basis (611 with the strategy).
  pane->applyLegPriceMode(1, 2);
  ASSERT_TRUE(untilTheStrategyShows([](const FutureStrategy& s) { return s.legs[1].price_mode == 2; }))
      << "the back end took the ask basis";

  // The name (450, then 615).
  const uint64_t renames = pane->renamesSent();
  pane->applyRename(utf8ToAcpString("牛市价差"));
  ASSERT_TRUE(pumpUntil(front, [&] { return pane->renamesSent() > renames; }));
  ASSERT_TRUE(untilTheStrategyShows([](const FutureStrategy& s) { return std::string(s.strategy_name) == utf8ToAcpString("牛市价差"); }))
      << "the back end renamed the strategy";

  // A removal (612, then 602): the strategy keeps its first leg.
  const uint64_t beforeRemoval = pane->storesApplied();
  pane->removeLeg(1);
  ASSERT_TRUE(pumpUntil(front, [&] { return pane->storesApplied() > beforeRemoval; })) << ::testing::PrintToString(notices_);
  EXPECT_EQ(pane->contract()->legList.size(), 1u);
  ASSERT_TRUE(untilTheStrategyShows([](const FutureStrategy& s) { return s.leg_count == 1; }))
      << getClientFutureStrategy(sid)->leg_count;

  // The contract (616): a call of the same exchange and account is taken as the second leg again.
  const uint64_t beforePick = pane->legResultsApplied();
  pane->showLegContractMenu(1);
  ASSERT_EQ(pane->pickerLeg(), 1);
  tillerbay::ZRContract second(kCall3600, 3);
  second.exchange_type = 4;
  std::snprintf(second.accountId, sizeof second.accountId, "%s", kPaperAccountId);
  pane->onLegContractPicked(second, kPaperAccountId);
  ASSERT_TRUE(pumpUntil(front, [&] { return pane->legResultsApplied() > beforePick; })) << ::testing::PrintToString(notices_);
  ASSERT_EQ(pane->contract()->legList.size(), 2u);
  EXPECT_STREQ(pane->contract()->legList[1]->contract, kCall3600);
  ASSERT_TRUE(untilTheStrategyShows([](const FutureStrategy& s) { return s.leg_count == 2; }));

  // Contracts refused for the second leg: another exchange or another account is refused by the pane
  // itself, a contract the account's exchange does not list by the back end; each refusal is told and
  // the combination and the strategy stay as they were.
  auto legsOf = [](const tillerbay::ZRContract& c) {
    std::string codes;
    for (const auto& l : c.legList) codes += std::string(l->contract) + "x" + std::to_string(l->num) + " ";
    return codes;
  };
  const std::string legsBefore = legsOf(*pane->contract());
  const struct {
    const char* code;
    uint32_t exchangeKind;
    const char* account;        // of the picked contract
    const char* pickerAccount;  // the picker's own
    const char* told;
  } refusals[] = {
      {"rb2604C3700", 2, kPaperAccountId, kPaperAccountId, "不能跨交易所选择合约: 组合各腿必须属于同一账户的交易所"},
      {"rb2604C3700", 4, "8800001", "", "不能跨账户选择合约: 组合各腿必须属于同一账户"},
      {"rb2604C3700", 4, "", "8800001", "不能跨账户选择合约: 组合各腿必须属于同一账户"},
      {"IF2406", 0, "", "", "合约信息不存在: IF2406"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.told);
    notices_.clear();
    const uint64_t results = pane->legResultsApplied();
    pane->showLegContractMenu(1);
    ASSERT_EQ(pane->pickerLeg(), 1);
    if (ui::controls::CPopupMenuWnd* menu = ui::controls::CPopupMenuWnd::currentMenu) menu->dismiss();
    tillerbay::ZRContract picked(r.code, 3);
    picked.exchange_type = r.exchangeKind;
    std::snprintf(picked.accountId, sizeof picked.accountId, "%s", r.account);
    pane->onLegContractPicked(picked, r.pickerAccount);
    ASSERT_TRUE(pumpUntil(front, [&] { return noticed(r.told); })) << ::testing::PrintToString(notices_);
    EXPECT_EQ(pane->legResultsApplied(), results);
    EXPECT_EQ(legsOf(*pane->contract()), legsBefore) << "the combination stays";
    EXPECT_FALSE(pane->legEditPending[1]);
    EXPECT_STREQ(getClientFutureStrategy(sid)->legs[1].contract, kCall3600) << "so does the strategy";
  }

  // Two lots picks back to back: the second waits for the first's answer, goes out with the revision
  // that answer raised and is the one applied; one leg is pending meanwhile.
  {
    notices_.clear();
    const uint64_t results = pane->legResultsApplied(), superseded = pane->lotsAnswersSuperseded();
    pane->pickLegLots(0, 6);
    pane->pickLegLots(0, 7);
    EXPECT_EQ(std::count(std::begin(pane->legEditPending), std::end(pane->legEditPending), true), 1);
    ASSERT_TRUE(pumpUntil(front, [&] { return pane->legResultsApplied() > results && !pane->legEditPending[0]; }))
        << ::testing::PrintToString(notices_);
    EXPECT_EQ(pane->lotsAnswersSuperseded(), superseded + 1) << "the first answer is not applied";
    EXPECT_EQ(pane->legResultsApplied(), results + 1);
    EXPECT_EQ(pane->contract()->legList[0]->num, 7) << "the second pick wins";
    EXPECT_EQ(pane->simConfigIncrements[0], 0);
    for (const std::string& n : notices_) EXPECT_EQ(n.find("数据已被其他客户端修改"), std::string::npos) << n;
    ASSERT_TRUE(untilTheStrategyShows([](const FutureStrategy& s) { return s.legs[0].num == 7; }))
        << "the back end holds 7 lots";
    // The answer's leg-price refresh closes both bought legs at their bids.
    ASSERT_TRUE(pumpUntil(front, [&] {
      return !qk_frontend_tasks::hasUnfinishedJob(pane) && pane->legPrices[0] == 149 && pane->legPrices[1] == 99;
    })) << pane->legPrices[0] << " " << pane->legPrices[1];
    ASSERT_NO_FATAL_FAILURE(expectBoundPicture("multileg_paper_second_pick_won"));
  }

  // Another client adds a third leg to the strategy (616 with its id, not through the pane); the
  // strategy-changed notice rebinds the pane to the strategy's three legs, its one snapshot
  // subscription kept.
  strategyNoticesTo = pane;
  const uint64_t generation = pane->bindingGeneration();
  {
    const std::shared_ptr<FutureStrategy> now = getClientFutureStrategy(sid);
    std::unique_ptr<tillerbay::ZRContract> theirs(tillerbay::strategyContract(now.get()));
    ASSERT_NE(theirs, nullptr);
    std::atomic<int> answered{-100};
    proxy->setMultilegLeg(theirs.get(), now.get(), 2, "rb2604C3700", 3,
                          [&](int32_t code, const char*, const QKClientProxy::QKMultilegSetLegResult&) { answered = code; });
    ASSERT_TRUE(pumpUntil(front, [&] { return answered.load() != -100; }));
    ASSERT_EQ(answered.load(), 0) << ::testing::PrintToString(notices_);
  }
  ASSERT_TRUE(pumpUntil(front, [&] { return pane->strategyLegCount() == 3 && pane->contract()->legList.size() == 3; }))
      << pane->strategyLegCount();
  EXPECT_GT(pane->bindingGeneration(), generation) << "rebound";
  EXPECT_STREQ(pane->contract()->legList[2]->contract, "rb2604C3700");
  EXPECT_EQ(pane->subscribedStrategyId(), sid);
  // The binding's volatility job evaluates the curves at the quotes' last prices, which the table shows.
  ASSERT_TRUE(pumpUntil(front, [&] {
    return !qk_frontend_tasks::hasUnfinishedJob(pane) && pane->legPrices[0] == 150 && pane->legPrices[1] == 100;
  })) << pane->legPrices[0] << " " << pane->legPrices[1];
  ASSERT_NO_FATAL_FAILURE(expectBoundPicture("multileg_paper_rebound_three_legs"));
  strategyNoticesTo = nullptr;

  // The pane removes the third leg again (612, then 602), so that the log-in below finds two legs.
  const uint64_t beforeThirdRemoval = pane->storesApplied();
  pane->removeLeg(2);
  ASSERT_TRUE(pumpUntil(front, [&] { return pane->storesApplied() > beforeThirdRemoval; })) << ::testing::PrintToString(notices_);
  ASSERT_TRUE(untilTheStrategyShows([](const FutureStrategy& s) { return s.leg_count == 2; }));

  // A log-out gives the binding up; the log-in binds the pane to the strategy again.
  proxy->StopAccount(kPaperAccountId, 4);
  ASSERT_TRUE(pumpUntil(front, [&] { return !proxy->isAccountLoggedIn(kPaperAccountId); }));
  replayLink.store(nullptr);
  ASSERT_NO_FATAL_FAILURE(logIn());
  ASSERT_TRUE(pumpUntil(front, [&] { return pane->strategy() != nullptr && pane->strategy()->id == sid && pane->contract() != nullptr; }))
      << "bound again after the log-in";
  ASSERT_NO_FATAL_FAILURE(playTheDay());
  EXPECT_EQ(pane->contract()->legList.size(), 2u);
  // The last answered lots edit outlives the log-out: the new worker read it from the database.
  const auto storedLegs = loadStrategyLegs(nodeCommandDatabase(), kLocalUserId, kPaperAccountId, sid);
  ASSERT_EQ(storedLegs.size(), 2u);
  EXPECT_EQ(storedLegs[0]->num, 7);
  // The front end's copy of the strategy comes with the new worker's list after the log-in.
  EXPECT_TRUE(pumpUntil(front, [&] {
    const auto client = getClientFutureStrategy(sid);
    return client != nullptr && client->legs[0].num == 7;
  }));
  EXPECT_EQ(pane->contract()->legList[0]->num, 7);
  ASSERT_TRUE(pumpUntil(front, [&] { return pane->legPrices[0] == 149 && pane->legPrices[1] != 0; }));
  ASSERT_NO_FATAL_FAILURE(expectBoundPicture("multileg_paper_logged_in_again"));
}

}  // namespace
