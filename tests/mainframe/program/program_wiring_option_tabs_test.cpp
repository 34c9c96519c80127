// The contract selection pane's option tabs as the program wires it, on the paper CTP: the replay day
// the test writes lists calls and puts of two months of rb and plays ticks of the near month and two
// of its options, paced so that they still come once the pane has subscribed; a local HTTPS server
// serves snapshots of everything else. The T tab shows the ticked options' last prices and the served
// prices of the rest; the generator builds a call spread around the at-the-money strike with the next
// month's chains, prices it, and its icons hand the underlying and a leg to the linked chart and DOM
// panes and the combination, named and stored by the back end, to them as well. A favourite deleted
// through the pane is gone from the back end's list too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/http_client.h"
#include "app/https_test_server.h"
#include "app/kestrune_app.h"
#include "app/md_http_client.h"
#include "backend/backend_bootstrap.h"
#include "backend/favorite_commands.h"
#include "contract/frontend_services.h"
#include "contract/zr_contract.h"
#include "gfx_test_support.h"
#include "mainframe/pane_openers.h"
#include "panes/chart/contract_chart_pane.h"
#include "panes/chart/dom/dom_pane.h"
#include "panes/contracts/combination_generator_view.h"
#include "panes/contracts/contract_select_opener.h"
#include "panes/contracts/contract_select_pane.h"
#include "platform/gfx/image.h"
#include "platform/ui/application.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "frame_bytes.h"
#include "program_fixture.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/pane_refs.h"

namespace program_wiring_test {
namespace {

using panes::contracts::CDockingContractSelectWnd;
using panes::contracts::CMultilegStrategyGenerateView;
using platform::ui::testing::PumpUntil;

constexpr int kStrikes[] = {3300, 3400, 3500, 3600, 3700};
// Expiries a year and more ahead of any run of the suite; the far month thirty days later.
constexpr int64_t kNearExpiry = 1830000000, kFarExpiry = 1832592000;

std::string optionCode(const char* month, int cp, int strike) {
  return std::string(month) + (cp == 1 ? "C" : "P") + std::to_string(strike);
}

// One replay line in the built-in column order (code 1, date 3, time 4, last 6, volume 7, ask 13, ask
// volume 18, bid 23, bid volume 28, open interest 35, previous close 37, previous settlement 39).
std::string replayLine(const std::string& code, const char* time, double last) {
  std::vector<std::string> f(40, "0");
  f[1] = code;
  f[3] = "20240610";
  f[4] = time;
  f[6] = std::to_string(last);
  f[7] = "5";
  f[13] = std::to_string(last + 1);
  f[18] = "3";
  f[23] = std::to_string(last - 1);
  f[28] = "4";
  f[35] = "20";
  f[37] = std::to_string(last);
  f[39] = std::to_string(last);
  std::string line;
  for (std::size_t i = 0; i < f.size(); ++i) line += (i ? "," : "") + f[i];
  return line + "\n";
}

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(',', from);
    out.push_back(text.substr(from, at - from));
    if (at == std::string::npos) return out;
    from = at + 1;
  }
}

// The snapshot prices the data service serves: every listed contract, none of them a ticked price.
std::map<std::string, double> servedPrices() {
  std::map<std::string, double> prices{{"rb2604", 3480}, {"rb2605", 3510}};
  for (const char* month : {"rb2604", "rb2605"})
    for (int strike : kStrikes) {
      prices[optionCode(month, 1, strike)] = 3800 - strike + (month[5] == '5' ? 40 : 20);
      prices[optionCode(month, -1, strike)] = strike - 3200 + (month[5] == '5' ? 30 : 10);
    }
  return prices;
}

class ContractSelectOptionTabsPaperTest : public ProgramWiringTest {
 protected:
  // The day's contracts and ticks: rb2604 and its two 3500 options tick every five seconds of ten
  // minutes, played ten times faster than real time.
  void writeReplayDay() {
    std::string list =
        "contract,product,underlying,callOrPut,strike,expireDate,multiplier,exchange,minTick,longMarginRatio,"
        "shortMarginRatio\n";
    for (const auto& [month, expiry] : {std::pair{"rb2604", kNearExpiry}, {"rb2605", kFarExpiry}}) {
      list += std::string(month) + ",rb," + month + ",0,0,2145801600,10,SHFE,1,0.1,0.1\n";
      for (int strike : kStrikes)
        for (int cp : {1, -1})
          list += optionCode(month, cp, strike) + ",rb_o," + month + "," + std::to_string(cp) + "," +
                  std::to_string(strike) + "," + std::to_string(expiry) + ",10,SHFE,1,0.1,0.1\n";
    }
    root_.write("data/instrument_list_0.csv", list);
    std::string day;
    for (int s = 0; s < 600; s += 5) {
      char time[16];
      std::snprintf(time, sizeof time, "09:%02d:%02d", s / 60, s % 60);
      day += replayLine("rb2604", time, 3500);
      day += replayLine("rb2604C3500", time, 88);
      day += replayLine("rb2604P3500", time, 77);
    }
    root_.write("data/paperctp/ticks_20240610.csv", day);
    root_.write("conf/backend.json",
                R"({"node_id": "wiring-test", "paperctp": {"enable": true, "tick_csv": "data/paperctp/ticks_20240610.csv", "speed_x100": 1000, "reset_on_login": true, "initial_balance": 1000000}})");
  }

  // The data service's snapshot route.
  void serveSnapshots() {
    namespace fs = std::filesystem;
    fs::create_directories(root_.path() / "https");
    server_ = std::make_unique<test_http::HttpsTestServer>((root_.path() / "https").string());
    setHttpCaFile(server_->caFile());
    setWebServiceHosts({"https://api.invalid", "", server_->base()});
    host_ = std::make_unique<TestDataHost>(server_->base());
    server_->route("/api/v1/hqmarket", [this](const test_http::Request& r) {
      const std::string query = r.target.substr(r.target.find('?') + 1);
      const std::size_t at = query.find("contract=");
      const std::vector<std::string> codes =
          split(r.method == "GET" && at != std::string::npos ? query.substr(at + 9, query.find('&', at) - at - 9) : r.body);
      std::string f;
      put<std::uint32_t>(f, kMarketFrameTag);
      std::vector<std::string> served;
      for (const std::string& c : codes)
        if (prices_.count(c) != 0) served.push_back(c);
      put<std::int32_t>(f, static_cast<std::int32_t>(served.size()));
      for (const std::string& c : served) {
        put<std::int32_t>(f, 288);
        tillerbay::MarketSnapshotRecord s{};
        std::snprintf(s.code, sizeof s.code, "%s", c.c_str());
        const std::int32_t date = 20240610;
        std::memcpy(reinterpret_cast<char*>(&s) + 32, &date, 4);
        s.timeOfDay = 9 * 3600 + 59 * 60;
        s.lastPrice = prices_.at(c);
        f.append(reinterpret_cast<const char*>(&s), sizeof s);
      }
      {
        const std::lock_guard<std::mutex> lock(servedMutex_);
        for (const std::string& c : served) servedCodes_.push_back(c);
      }
      return test_http::Reply::text(200, f, "application/octet-stream");
    });
  }

  void TearDown() override {
    if (app_) stop();
    if (server_) server_->stop();
    setHttpCaFile({});
    ProgramWiringTest::TearDown();
  }

  static void chooseTab(CDockingContractSelectWnd* pane, int32_t tab) {
    for (std::size_t i = 0; i < pane->visibleTabs().size(); ++i)
      if (pane->visibleTabs()[i] == tab) pane->onHeaderButton(static_cast<int>(i));
  }
  static void click(CDockingContractSelectWnd* pane, const platform::ui::RECT& r) {
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    platform::ui::SendMessage(pane->hwnd(), platform::ui::WM_LBUTTONDOWN, platform::ui::MK_LBUTTON,
                              platform::ui::MAKELPARAM(x, y));
    platform::ui::SendMessage(pane->hwnd(), platform::ui::WM_LBUTTONUP, 0, platform::ui::MAKELPARAM(x, y));
  }
  static void repaint(CDockingContractSelectWnd* pane) {
    platform::ui::InvalidateRect(pane->hwnd(), nullptr, false);
    platform::ui::UpdateWindow(pane->hwnd());
  }

  const std::map<std::string, double> prices_ = servedPrices();
  std::unique_ptr<test_http::HttpsTestServer> server_;
  std::unique_ptr<TestDataHost> host_;  // the program's configured data host while the server stands
  std::mutex servedMutex_;
  std::vector<std::string> servedCodes_;
};

TEST_F(ContractSelectOptionTabsPaperTest, TheOptionTabsShowTicksAndServedSnapshotsAndTheGeneratorHandsWhatItShowsToTheLinkedPanes) {
  writeReplayDay();
  serveSnapshots();
  ASSERT_TRUE(start());
  auto* chart = dynamic_cast<panes::chart::CDockingContractChartWnd*>(
      openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
  auto* dom = dynamic_cast<panes::chart::dom::CDockingContractDOMWnd*>(
      openOrActivatePane(ui::docking::kDomPaneType, u"盘口", platform::ui::RECT{120, 120, 600, 600}));
  ASSERT_NE(chart, nullptr);
  ASSERT_NE(dom, nullptr);
  panes::contracts::showContractSelectPane(mainWindow(), 0, kPaperAccountId);
  auto* pane = dynamic_cast<CDockingContractSelectWnd*>(ui::docking::findPaneByType(panes::contracts::kContractSelectPaneType));
  ASSERT_NE(pane, nullptr);
  platform::ui::MoveWindow(pane->hwnd(), 0, 0, 1000, 600, true);

  // The T tab: one row per strike of the near month; ticks where the replay plays them, served
  // snapshots for the rest.
  chooseTab(pane, panes::contracts::kTabFutures);
  ASSERT_TRUE(PumpUntil([&] { return pane->futuresTable().rowCount > 0; }, 30000))
      << "the day's contracts reached the front end's tables";
  // The trader picks rb on the futures tab; its options are the option tabs' product.
  pane->setAccountContext(kPaperAccountId, 4, "SHFE", "SHFE", "rb", "rb", true);
  EXPECT_EQ(pane->futuresTable().rowCount, 2);
  chooseTab(pane, panes::contracts::kTabOptions);
  ASSERT_EQ(pane->m_optionProduct, "rb") << pane->m_exchange;
  ASSERT_EQ(pane->m_underlying, "rb2604");
  auto& t = pane->optionTable();
  ASSERT_EQ(t.rowCount, 5);
  const auto lastOf = [&](const char* code) {
    for (auto* side : {&t.callContracts, &t.putContracts})
      for (tillerbay::ZRContract* c : *side)
        if (std::strcmp(c->contract, code) == 0) return t.quoteOf(c).text[0];
    return std::string("?");
  };
  ASSERT_TRUE(PumpUntil([&] {
    return lastOf("rb2604C3500") == "88" && lastOf("rb2604P3500") == "77" && lastOf("rb2604C3300") == "520" &&
           lastOf("rb2604P3700") == "510";
  }, 60000)) << "ticked " << lastOf("rb2604C3500") << " " << lastOf("rb2604P3500") << ", served "
             << lastOf("rb2604C3300") << " " << lastOf("rb2604P3700");

  // The generator: a call spread around the at-the-money strike, the next month's chains beside it.
  CMultilegStrategyGenerateView* view = pane->generatorView();
  ASSERT_NE(view, nullptr);
  view->clock = [] { return kNearExpiry - 40 * 86400; };  // the time left and the valuation's hour
  chooseTab(pane, panes::contracts::kTabCombinations);
  ASSERT_TRUE(PumpUntil([&] {
    const std::lock_guard<std::recursive_mutex> lock(view->mutex());
    return view->combination() != nullptr && view->underlyingPrice() == 3500 && view->allPricesKnown();
  }, 60000)) << "generated and priced from the replayed underlying";
  {
    const std::lock_guard<std::recursive_mutex> lock(view->mutex());
    ASSERT_NE(view->farUnderlying(), nullptr);
    EXPECT_STREQ(view->farUnderlying()->contract, "rb2605");
    EXPECT_EQ(view->farCalls().size(), 5u);
    ASSERT_EQ(view->legs().size(), 2u);
    EXPECT_STREQ(view->legs()[0].contract->contract, "rb2604C3500") << "the at-the-money call";
    EXPECT_NEAR(view->legPrice(0), 88, 1) << "the ticked leg, not its snapshot " << prices_.at("rb2604C3500");
    EXPECT_EQ(view->legPrice(1), prices_.at(view->legs()[1].contract->contract)) << "the served leg";
  }
  // The picture of the pane's generator page as it stands (the cursor far away).
  platform::ui::SetCursorPos(3000, 3000);
  repaint(pane);
  // What of the pane its dock shows.
  platform::ui::RECT shown{}, dock{};
  platform::ui::GetWindowRect(pane->hwnd(), &shown);
  platform::ui::GetWindowRect(platform::ui::GetParent(pane->hwnd()), &dock);
  shown.right = std::min(shown.right, dock.right);
  shown.bottom = std::min(shown.bottom, dock.bottom);
  const std::string shotPath = platform::ui::testing::OutputPath("option_tabs_generator.png");
  ASSERT_TRUE(platform::ui::SaveDesktopPng(
      shotPath.c_str(), platform::ui::RECT{shown.left, shown.top + view->insets.top, shown.right, shown.bottom}));
  const auto shot = platform::gfx::Image::loadPng(shotPath);
  ASSERT_TRUE(shot.has_value());
  expectMatchesReference(*shot, "option_tabs_generator", 40, 800);
  std::filesystem::remove(shotPath);
  click(pane, view->underlyingIconRect());
  ASSERT_TRUE(PumpUntil([&] { return chart->contract() != nullptr && dom->contract() != nullptr; }, 30000));
  EXPECT_STREQ(chart->contract()->contract, "rb2604");
  EXPECT_STREQ(dom->contract()->contract, "rb2604");
  EXPECT_STREQ(dom->contract()->accountId, kPaperAccountId);
  click(pane, view->legIconRect(1));
  ASSERT_TRUE(PumpUntil([&] { return std::strcmp(dom->contract()->contract, "rb2604C3500") != 0 &&
                                     std::strcmp(dom->contract()->contract, "rb2604") != 0; }, 30000));
  const std::string leg = view->legs()[1].contract->contract;
  EXPECT_EQ(std::string(dom->contract()->contract), leg);
  EXPECT_EQ(std::string(chart->contract()->contract), leg);
  // The combination: named by the back end, stored and handed over as one multi-leg contract.
  const uint64_t opened = pane->contractsOpened();
  click(pane, view->combinationIconRect());
  ASSERT_TRUE(PumpUntil([&] { return pane->contractsOpened() > opened && chart->contract()->isMultiLeg; }, 30000));
  EXPECT_EQ(chart->contract()->legList.size(), 2u);
  EXPECT_TRUE(clientProxy()->multilegContractExists(chart->contract())) << "stored by the back end";

  // A favourite deleted through the pane is gone from the back end's list.
  QKFavoriteContract favorite{};
  std::snprintf(favorite.userId, sizeof favorite.userId, "%s", signedInUserId().c_str());
  std::snprintf(favorite.accountId, sizeof favorite.accountId, "%s", kPaperAccountId);
  std::snprintf(favorite.contract, sizeof favorite.contract, "rb2605");
  favorite.contractType = 2;
  favorite.exchangeType = 4;
  ASSERT_EQ(clientProxy()->saveFavoriteContract(favorite), 0);
  const uint64_t loads = pane->favoriteLoads();
  chooseTab(pane, panes::contracts::kTabFavorites);
  ASSERT_TRUE(PumpUntil([&] { return pane->favoriteLoads() > loads && pane->favoriteCount() == 1; }, 30000));
  pane->onCellRightClick(&pane->favoritesTable(), 1, 1);
  platform::ui::SendMessage(pane->hwnd(), platform::ui::WM_COMMAND, panes::contracts::kDeleteFavoriteCommand, 0);
  ASSERT_TRUE(PumpUntil([&] { return pane->favoriteRemovals() == 1; }, 30000));
  const uint64_t reloads = pane->favoriteLoads();
  platform::ui::PostMessage(pane->hwnd(), panes::contracts::kFavoritesChangedMessage, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return pane->favoriteLoads() > reloads; }, 30000));
  EXPECT_EQ(pane->favoriteCount(), 0u) << "the back end deleted it";
}

}  // namespace
}  // namespace program_wiring_test
