// The option T-quote view on the real back end with the simulated CTP, in one process, through the
// contract helpers' view of the client proxy: the replay day lists calls and puts at five strikes of
// rb2410 and plays ticks of all but one of them; the view shows the replayed last prices, changes and
// percentages, "-" for the contract that never ticked, one days-left title whatever the machine's
// zone, and looks as its kept picture.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backend/backend_bootstrap.h"
#include "contract/frontend_contract_tables.h"
#include "contract/frontend_services.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "gfx_test_support.h"
#include "loopback_proxy.h"
#include "option_t_test_support.h"
#include "platform/ui/application.h"
#include "platform/ui/paint.h"
#include "proxy_test_support.h"
#include "scale_at_dpi.h"
#include "transport/paper_loopback_boot.h"
#include "transport/proxy/contract_proxy_view.h"
#include "transport/transport_factory.h"
#include "ui/controls/tables/option_t_view.h"
#include "ui_fixture.h"

namespace {

using namespace kestrune_ui_test;
using tillerbay::ZRContract;
using ui::controls::ZROptionTTableView;

// Writes a contract list and a day of ticks to disk, logs a paper account in through the loopback
// proxy and waits until the replayed prices can be read by the contract helpers. Prices follow
// from strike and side by simple formulas, so the view's texts can be worked out by hand. The
// replay pauses after each line, and the waiting loop both delivers ticks and resumes it.
// Subscriptions must come before the login, and the contract table must arrive before the replay
// goes on. A guard undoes the global installations on leaving.
constexpr int kStrikes[5] = {3400, 3500, 3600, 3700, 3800};
// 2024-06-14 15:00 China time.
constexpr int64_t kExpiry = 1718348400;
// Listed and subscribed like the others but left out of the tick file, so the view has a contract
// without a quote to show.
const char* const kNeverTicked = "rb2410P3600";

// A cp of 1 makes a call and the tests pass -1 for a put: (1, 3400) gives "rb2410C3400".
std::string optionCode(int cp, int strike) { return std::string("rb2410") + (cp == 1 ? "C" : "P") + std::to_string(strike); }
// Last price and previous close of a replayed option.
double lastOf(int cp, int strike) { return cp == 1 ? 3900.5 - strike : strike - 3390.0; }
// Together with the last prices this gives both signs of change: the 3400 call is at 500.5 against
// 500, the 3400 put at 10 against 200.
double preCloseOf(int cp) { return cp == 1 ? 500.0 : 200.0; }

// One replay line in the built-in column order (code 1, time 4, last 6, volume 7, ask 13, bid 23,
// open interest 35, previous close 37, previous settlement 39).
std::string replayLine(const std::string& code, double last, double preClose) {
  // Forty columns make index 39, the last one filled below, valid; those not set stay "0".
  std::vector<std::string> f(40, "0");
  f[1] = code;
  f[3] = "20240610";
  f[4] = "09:00:00";
  f[6] = std::to_string(last);
  f[7] = "5";
  f[13] = std::to_string(last + 0.5);
  f[18] = "3";
  f[23] = std::to_string(last - 0.5);
  f[28] = "4";
  f[35] = "20";
  f[37] = std::to_string(preClose);
  f[39] = std::to_string(preClose);
  std::string line;
  for (std::size_t i = 0; i < f.size(); ++i) line += (i ? "," : "") + f[i];
  return line + "\n";
}

// Collects the codes that were delivered, which the wait prints if it times out. The window handle
// is a made-up number; the test takes the wake messages from its poster instead of a window.
struct Subscriber : ITickMarketDataHandler {
  void onTick(const QKTick& t) override { codes.insert(t.instrumentId); }
  std::set<std::string> codes;
  uintptr_t tickWindowHandle() const override { return 0x77; }
};

class OptionTQuotePaperTest : public UiTest {};

TEST_F(OptionTQuotePaperTest, OptionTQuoteShowsTheReplayedTicksOfTheRealBackEnd) {
  transport_test::PaperLoopbackBoot paper;
  // A fatal failure inside boot() returns from boot() alone; the macro makes it end the test too.
  ASSERT_NO_FATAL_FAILURE(paper.boot());
  const std::filesystem::path root = paper.root.path();
  {
    // The streams live in their own block so that both files are closed, and so fully written,
    // before the back end is started on them. Truncating replaces whatever the files held.
    std::ofstream list(root / "data" / "instrument_list_0.csv", std::ios::binary | std::ios::trunc);
    list << "contract,product,underlying,callOrPut,strike,expireDate,multiplier,exchange,minTick,longMarginRatio,"
            "shortMarginRatio\nrb2410,rb,rb2410,0,0,2145801600,10,SHFE,1,0.1,0.1\n";
    std::ofstream day(root / "data" / "paperctp" / "ticks_20240610.csv", std::ios::binary | std::ios::trunc);
    // The underlying comes first, followed by nine of the ten options, which makes ten lines to
    // replay.
    day << replayLine("rb2410", 3600, 3590);
    for (int strike : kStrikes) {
      for (int cp : {1, -1}) {
        const std::string code = optionCode(cp, strike);
        list << code << ",rb_o,rb2410," << cp << "," << strike << "," << kExpiry << ",10,SHFE,0.5,0.1,0.1\n";
        if (code != kNeverTicked) day << replayLine(code, lastOf(cp, strike), preCloseOf(cp));
      }
    }
  }
  // The replay stops after each line; it goes on below once the contract table reached the front end,
  // whose tick maps keep ticks of listed contracts only.
  std::atomic<paperCTP::QKPaperMdApi*> replayLink{nullptr};
  // Has to be in place before the login starts the account. The link stays null until the back end
  // has a replay to offer, so each use below checks it first.
  installAccountWorkerServices(paper_backend::steppedReplayServices(replayLink));
  installCtpAccountWorkerFactory();
  Subscriber subscriber;
  proxy_test::QueuePoster poster;
  auto proxy = proxy_test::installLoopbackProxy(29691, 29692);
  ASSERT_TRUE(proxy) << "the loopback clients connected";
  tillerbay::installContractClientProxy(&clientProxyContractView());
  // Runs on any way out of the test, a failed ASSERT included. It is declared after the proxy and
  // the poster it refers to, so it is destroyed before them.
  struct Guard {
    std::function<void()> run;
    ~Guard() { run(); }
  } guard{[&] {
    // The helpers let go of the proxy's view first, and the proxy itself is freed only after the
    // back end, the loopback and the leftover messages have been dealt with.
    tillerbay::installContractClientProxy(nullptr);
    backendShutdown();
    TransportFactory::shutdownLoopback();
    proxy_test::uninstallLoopbackProxy();
    proxy_test::QueuePoster::discard(poster.drain());
    proxy.reset();
    tillerbay::resetFrontendContractTables();
  }};
  // The contract tables are shared by the whole process, so entries left by another test are
  // cleared before the login fills them.
  tillerbay::resetFrontendContractTables();
  // Atomic because the login handler may set it on another thread while the loop below reads it.
  std::atomic<bool> listed{false};
  proxy->setPostLoginHandler([&](const ContractTables::AccountList&) { listed = true; });
  // The replay plays what was subscribed before it starts at the login.
  for (int strike : kStrikes)
    for (int cp : {1, -1})
      ASSERT_TRUE(proxy->ticks().subscribeContractCode(4, optionCode(cp, strike).c_str(), &subscriber,
                                                        subscriber.tickWindowHandle(), kTickModeLatest));
  std::string text;
  int32_t code = 0;
  ASSERT_TRUE(proxy->StartAccount(kPaperAccountId, &text, &code)) << text;
  tillerbay::ContractClientProxy* view = tillerbay::contractClientProxy();
  // True once the nine replayed options can be found. It asks the view that the contract helpers
  // use, not the proxy, so the whole path to the table is covered. Exchange number 4 is the one
  // used for the subscriptions and for the contracts built below.
  auto ticked = [&] {
    QKTick t{};
    for (int strike : kStrikes)
      for (int cp : {1, -1})
        if (optionCode(cp, strike) != kNeverTicked && !view->findContract(4, optionCode(cp, strike).c_str(), t))
          return false;
    return true;
  };
  // The condition does the work as well as the test: each pass delivers waiting ticks, looks for
  // the result and, if it is not there yet, lets the replay play on.
  ASSERT_TRUE(uit::PumpUntil([&] {
    for (const auto& m : poster.drain()) {
      if (m.message == kTickWakeMessage) {
        // A wake message with a number is for that one subscriber; with 0 it is for all of them.
        if (m.wParam) proxy->ticks().deliverToSubscriber(static_cast<int64_t>(m.wParam));
        else proxy->ticks().deliverToAllSubscribers();
      } else {
        proxy_test::QueuePoster::discard({m});
      }
    }
    if (ticked()) return true;
    paperCTP::QKPaperMdApi* replay = replayLink.load();
    // Resumed only while paused, and only after the contract table has arrived. A line played
    // earlier would have its tick dropped as unlisted, and the wait could then run out.
    if (listed && replay != nullptr && replay->state.load() == paperCTP::QKPaperMdApi::Paused) replay->startReplay();
    return false;
  }, 60000)) << "the replayed ticks reached the proxy (contract table " << listed.load() << ", lines played "
               << (replayLink.load() ? replayLink.load()->linesPlayed.load() : -1) << " of "
               << (replayLink.load() ? replayLink.load()->totalLines.load() : -1) << ", bad "
               << (replayLink.load() ? replayLink.load()->badLines() : 0) << ", delivered " << ::testing::PrintToString(subscriber.codes) << ")";

  // Fixes the scale before columns are measured and the view is painted, since both the texts'
  // places and the kept picture depend on it. The last line of the test undoes it.
  scaleAtDpi(96);
  Recorder& pane = top(RECT{100, 100, 1000, 340});
  ZROptionTTableView v;
  std::vector<std::unique_ptr<ZRContract>> owned;
  pane.handler = [&v, &pane](UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m != WM_PAINT) return false;
    option_t_test::paintView(pane.hwnd(), v);
    r = 0;
    return true;
  };
  v.host = pane.hwnd();
  // A fixed clock keeps the title the same on every day the test is run. Three days before expiry
  // gives 4 days left in the title, as the current day counts too.
  v.clock = [] { return kExpiry - 3 * 86400; };
  auto* month = new ZRContract("rb2410", tillerbay::kContractFutureOption);
  std::strcpy(month->contractMonth, "2410");
  v.monthContracts.push_back(month);
  for (int strike : kStrikes) {
    for (int cp : {1, -1}) {
      auto c = std::make_unique<ZRContract>(optionCode(cp, strike).c_str(), tillerbay::kContractFutureOption);
      c->exchange_type = 4;
      c->strikePrice = strike;
      c->minTick = 0.5;
      c->expireDate = static_cast<int32_t>(kExpiry);
      (cp == 1 ? v.callContracts : v.putContracts).push_back(c.get());
      // The view's lists hold plain pointers, so the contracts are kept alive here. Moving the
      // unique_ptr does not move the contract, and the pointer stored just above stays good.
      owned.push_back(std::move(c));
    }
  }
  // One row per strike, with the call and the put of a row at the same index. The columns are
  // measured after the contracts are in place.
  v.rowCount = 5;
  v.measureColumns();

  // Index 0 is strike 3400, 2 is 3600 and 4 is 3800. The 3800 call closed at 500 and trades at
  // 3900.5 - 3800 = 100.5, a change of -399.5 or -79.90%. The 3800 put trades at 3800 - 3390 = 410
  // against 200, which is 210 or 105.00%.
  const struct {
    std::size_t index;
    bool call;
    const char* last;
    const char* change;
    const char* percent;
  } cases[] = {
      {0, true, "500.5", "0.5", "0.10%"},      {4, true, "100.5", "-399.5", "-79.90%"},
      {0, false, "10.0", "-190.0", "-95.00%"}, {4, false, "410.0", "210.0", "105.00%"},
      {2, false, "-", "", ""},  // never ticked
  };
  for (const auto& c : cases) {
    const auto q = v.quoteOf((c.call ? v.callContracts : v.putContracts)[c.index]);
    EXPECT_EQ(q.text[0], c.last) << c.index << c.call;
    EXPECT_EQ(q.text[1], c.change) << c.index << c.call;
    EXPECT_EQ(q.text[6], c.percent) << c.index << c.call;
  }

  // The title is compared in the system code page, so the UTF-8 literal is converted first; false
  // selects the put side.
  option_t_test::expectSideTitleInEveryZone(v, false, utf8ToAcpString("认沽期权  -  剩余4天"));

  InvalidateRect(pane.hwnd(), nullptr, false);
  UpdateWindow(pane.hwnd());
  uit::PumpFor(1);
  const std::string path = uit::OutputPath("option_t_quote_paper_actual.png");
  // The rectangle is the pane's own place on the screen, so the picture holds the view and nothing
  // around it.
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{100, 100, 1000, 340}));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  expectMatchesReference(*shot, "option_t_quote_paper", 24, 60);
  resetScale();
}

}  // namespace
