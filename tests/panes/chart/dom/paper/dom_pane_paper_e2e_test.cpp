// The order ladder on the real back end with the paper CTP, in this process: the replay of the
// sample day feeds the ladder of rb2410 while the paper account is logged in, a strategy is bound,
// and clicks place, replace, move and cancel its lines, trade its position and a whole combination:
// checked in the account worker's own pool and strategies and on the ladder's rows after the
// trigger-line events.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "app/app_settings.h"
#include "app/command_result_notice.h"
#include "chart/engine/render/d3d_global_context.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "contract/frontend_services.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "paper_front_end.h"
#include "chart/engine/view/chart_view_model.h"
#include "panes/chart/dom/dom_hotkeys.h"
#include "panes/chart/dom/dom_pane.h"
#include "panes/chart/dom/dom_trading.h"
#include "platform/ui/keys.h"
#include "platform/ui/testing.h"
#include "proxy_test_support.h"
#include "settings_ui_fixture.h"
#include "shared/records/contract_trade_info.h"
#include "shared/strategy_model/future_strategy.h"
#include "strategy/strategy_engine.h"
#include "support/on_worker_thread.h"
#include "transport/paper_loopback_boot.h"
#include "app/frontend_tasks.h"
#include "broker/tick_map.h"
#include "backend/account_worker_services.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/order_state_machines.h"
#include "shared/strategy_model/strategy_batch_order.h"
#include "paperctp/qk_paper_md_api.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/proxy_messages.h"
#include "transport/proxy/ui_thread_poster.h"
#include "ui/docking/pane_type_registry.h"

namespace {

using namespace settings_ui_test;
namespace dom = panes::chart::dom;
using dom::CDockingContractDOMWnd;
using dom::DomColumn;
using platform::ui::testing::PumpUntil;

class DomPanePaperTest : public SettingsUiTest {
 protected:
  void TearDown() override {
    appSettings().nodeOption.m_ctp_single_order_position_upepr_limit = savedLimit_;
    setWorkerEngineFactory(nullptr);
    installNoticeServices({});
    tillerbay::frontendAccountList.reset();
    if (ownGlobal_) tillerbay::destroyD3DGlobalContext();
    SettingsUiTest::TearDown();
  }
  // Plays the main frame for the proxy's UI messages: tick wake-ups delivered, trigger-line events
  // relayed to the ladder, notices kept.
  void pump(settings_paper_test::PaperFrontEnd& front) {
    {
      std::lock_guard lock(postedMutex_);
      for (std::string& n : posted_) notices_.push_back(std::move(n));
      posted_.clear();
    }
    for (auto& m : front.ui.drain()) {
      if (m.message == kTickWakeMessage) {
        if (m.wParam) front.proxy->ticks().deliverToSubscriber(static_cast<int64_t>(m.wParam));
        else front.proxy->ticks().deliverToAllSubscribers();
      } else if (m.message == kMsgTriggerLineChanged) {
        if (pane_ != nullptr) SendMessage(pane_->hwnd(), dom::kDomTriggerLineEvent, m.wParam, 0);
      } else if (m.message == tillerbay::kUiNoticeMessage) {
        std::unique_ptr<tillerbay::UiNotice> n(static_cast<tillerbay::UiNotice*>(m.lParam));
        if (n->level >= 3) notices_.emplace_back(acpToUtf8(n->text));  // refusals and failures
      } else {
        proxy_test::QueuePoster::discard({m});
      }
    }
  }
  template <class Pred>
  bool until(settings_paper_test::PaperFrontEnd& front, Pred pred) {
    return PumpUntil([&] {
      pump(front);
      return pred();
    }, 60000);
  }
  // The strategy's live lines in the worker's pool: action, price and volume.
  struct Held {
    int action;
    double price;
    int volume;
  };
  static std::vector<Held> heldLines(int64_t strategyId) {
    CTPAccountWorker* worker = transport_test::runningPaperWorker();
    if (worker == nullptr) return {};
    return onWorkerThread(*worker, [&] {
      std::vector<Held> out;
      worker->triggerLinePool().forEachLive([&](StrategyTriggerLine& l) {
        if (l.strategy_id == strategyId && (l.status == 0 || l.status == 6))
          out.push_back({l.trigged_action, l.y1, l.trigged_position});
      });
      return out;
    });
  }
  // A frame painted since now: the rows' bands the mouse is tested against are those last painted.
  void painted(settings_paper_test::PaperFrontEnd& front) {
    const uint64_t frames = pane_->paintedFrames();
    InvalidateRect(pane_->hwnd(), nullptr, false);
    ASSERT_TRUE(until(front, [&] { return pane_->paintedFrames() > frames && !pane_->ladder().rowTicks.empty(); }))
        << "frames " << frames << " -> " << pane_->paintedFrames() << ", rows " << pane_->ladder().rowTicks.size()
        << ", last tick " << pane_->lastTickTime() << ", visible " << IsWindowVisible(pane_->hwnd());
  }
  // The wheel turned until the ladder's centre lies within four ticks of a tick (a notch moves three).
  void show(double tickIndex) {
    for (int i = 0; i < 1000 && std::fabs(pane_->ladder().centreTick - tickIndex) > 4; ++i) {
      const int notch = pane_->ladder().centreTick < tickIndex ? 120 : -120;
      SendMessage(pane_->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(notch)), 0);
    }
  }
  void click(settings_paper_test::PaperFrontEnd& front, DomColumn role, double tickIndex, UINT message) {
    show(tickIndex);
    ASSERT_NO_FATAL_FAILURE(painted(front));
    const auto& c = pane_->columns();
    const int col = c.index(role);
    const int row = static_cast<int>(pane_->ladder().topTick - tickIndex);
    const float b = static_cast<float>(pane_->barHeight());
    const int y = static_cast<int>(2 * b + static_cast<float>(pane_->ladder().offsetPx) +
                                   static_cast<float>((row - 1) * pane_->ladder().rowPx) + pane_->ladder().rowPx / 2.0f);
    const LPARAM at = MAKELPARAM((c.x[col] + c.x[col + 1]) / 2, y);
    SendMessage(pane_->hwnd(), WM_MOUSEMOVE, 0, at);
    ASSERT_EQ(std::llround(pane_->hover().tick), std::llround(tickIndex)) << "the row under the mouse";
    SendMessage(pane_->hwnd(), message, message == WM_LBUTTONDOWN ? 1 : 0, at);
    if (message == WM_LBUTTONDOWN) SendMessage(pane_->hwnd(), WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(until(front, [&] { return !qk_frontend_tasks::hasUnfinishedJob(pane_->hwnd()); }));
  }
  // The mouse pressed on a row's cell and released on another row of the same column.
  void drag(settings_paper_test::PaperFrontEnd& front, DomColumn role, double fromTick, double toTick) {
    show((fromTick + toTick) / 2);
    ASSERT_NO_FATAL_FAILURE(painted(front));
    SendMessage(pane_->hwnd(), WM_MOUSEMOVE, 0, cellAt(role, fromTick));
    SendMessage(pane_->hwnd(), WM_LBUTTONDOWN, 1, cellAt(role, fromTick));
    SendMessage(pane_->hwnd(), WM_MOUSEMOVE, 1, cellAt(role, toTick));
    SendMessage(pane_->hwnd(), WM_LBUTTONUP, 0, cellAt(role, toTick));
    ASSERT_TRUE(until(front, [&] { return !qk_frontend_tasks::hasUnfinishedJob(pane_->hwnd()); }));
  }
  LPARAM cellAt(DomColumn role, double tickIndex) const {
    const auto& c = pane_->columns();
    const int col = c.index(role);
    const int row = static_cast<int>(pane_->ladder().topTick - tickIndex);
    const float b = static_cast<float>(pane_->barHeight());
    const int y = static_cast<int>(2 * b + static_cast<float>(pane_->ladder().offsetPx) +
                                   static_cast<float>((row - 1) * pane_->ladder().rowPx) + pane_->ladder().rowPx / 2.0f);
    return MAKELPARAM((c.x[col] + c.x[col + 1]) / 2, y);
  }
  // The footer cell of a column, pressed.
  void footer(DomColumn role) {
    RECT client{};
    GetClientRect(pane_->hwnd(), &client);
    const auto& c = pane_->columns();
    const int col = c.index(role);
    const LPARAM at = MAKELPARAM((c.x[col] + c.x[col + 1]) / 2, client.bottom - pane_->barHeight() / 2);
    SendMessage(pane_->hwnd(), WM_MOUSEMOVE, 0, at);
    SendMessage(pane_->hwnd(), WM_LBUTTONDOWN, 1, at);
    SendMessage(pane_->hwnd(), WM_LBUTTONUP, 0, at);
  }
  // Boots the back end, builds the ladder of rb2410 and logs the paper account in; the replay's ticks
  // reach the ladder.
  void bootAndLogIn(settings_paper_test::PaperFrontEnd& front, int commandPort, int streamPort, RECT where) {
    ASSERT_NO_FATAL_FAILURE(front.boot(commandPort, streamPort));
    QKClientProxy* proxy = front.proxy.get();
    // The main frame's part for the ladder's refusals, which the order jobs post from their threads.
    NoticeServices services;
    services.postToMainWindow = [this](std::unique_ptr<tillerbay::UiNotice>& notice) {
      const std::unique_ptr<tillerbay::UiNotice> taken = std::move(notice);
      std::lock_guard lock(postedMutex_);
      posted_.push_back(acpToUtf8(taken->text));
      return true;
    };
    installNoticeServices(services);
    // The replay started at the login, kept so that the test can play the last book again.
    AccountWorkerServices replayKept = accountWorkerServices();
    replayKept.startPaperReplay = [this](QKMdApi& md) {
      auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(&md);
      if (replay == nullptr) return false;
      replay_.store(replay);
      replay->startReplay();
      return true;
    };
    installAccountWorkerServices(replayKept);
    // The process-wide drawing context the ladder paints with.
    ownGlobal_ = tillerbay::d3dGlobalContext() == nullptr;
    if (ownGlobal_) {
      ASSERT_TRUE(tillerbay::createD3DGlobalContext());
    }
    installStrategyEngine();
    proxy->setSignedInUser(kLocalUserId);
    tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
    auto account = std::make_unique<CTPAccount>();
    std::snprintf(account->id, sizeof account->id, "%s", kPaperAccountId);
    std::snprintf(account->user_id, sizeof account->user_id, "%s", kLocalUserId);
    account->exchange_type = 4;
    tillerbay::frontendAccountList->push_back(std::move(account));

    // The ladder is bound before the login, so the replay's ticks reach it.
    dom::registerDomPaneType();
    auto& host = top(where);
    pane_ = dynamic_cast<CDockingContractDOMWnd*>(
        ui::docking::createPaneByType(ui::docking::kDomPaneType, u"交易", 1391, host.hwnd()));
    ASSERT_NE(pane_, nullptr);
    MoveWindow(pane_->hwnd(), 0, 0, where.right - where.left, where.bottom - where.top, false);
    ShowWindow(pane_->hwnd(), SW_SHOW);
    rb_.exchange_type = 4;
    std::snprintf(rb_.exchange, sizeof rb_.exchange, "SHFE");
    std::snprintf(rb_.accountId, sizeof rb_.accountId, "%s", kPaperAccountId);
    std::snprintf(rb_.userId, sizeof rb_.userId, "%s", kLocalUserId);
    rb_.minTick = 1;
    rb_.multiplier = 10;
    pane_->setContract(&rb_, 0, -1);

    std::string text;
    int32_t code = 0;
    ASSERT_TRUE(proxy->StartAccount(kPaperAccountId, &text, &code)) << text;
    ASSERT_TRUE(until(front, [&] { return proxy->isAccountLoggedIn(kPaperAccountId); }));
    ASSERT_TRUE(until(front, [&] { return pane_->lastTickTime() != 0 && pane_->book().bidTick[0] != 0; }))
        << "the replay's ticks reached the ladder";
    // The day plays to its end, then its last book once more: that tick, stamped with a second of its
    // own, is the last the stream brings, so once the front end's quote carries it nothing of the day
    // is still on its way. The ladder then shows that book, the five levels with their volumes (the
    // row's fields 14-18 the asks, 19-23 their volumes, 24-28 the bids, 29-33 theirs). Best prices
    // alone mark nothing: the day shows 3472/3474 six times.
    ASSERT_NO_FATAL_FAILURE(replayLastBookAgain(front));
    std::ifstream day(std::filesystem::path(KS_QUICK_SAMPLE_DIR) / "paperctp" / "ticks_20240610.csv");
    std::string row, lastRow;
    while (std::getline(day, row))
      if (row.find(",rb2410,") != std::string::npos) lastRow = row;
    std::vector<std::string> fields;
    for (std::size_t from = 0, comma; (comma = lastRow.find(',', from)) != std::string::npos; from = comma + 1)
      fields.push_back(lastRow.substr(from, comma - from));
    ASSERT_GT(fields.size(), 33u);
    dom::DomBook last;
    for (std::size_t i = 0; i < 5; ++i) {
      last.askTick[i] = static_cast<int32_t>(std::llround(std::stod(fields[13 + i])));
      last.askVolume[i] = std::stoi(fields[18 + i]);
      last.bidTick[i] = static_cast<int32_t>(std::llround(std::stod(fields[23 + i])));
      last.bidVolume[i] = std::stoi(fields[28 + i]);
    }
    QKTick quote{};
    const auto showsLast = [&] {
      dom::DomBook shown = pane_->book();
      shown.positionTick = 0;
      return frontendTickMaps[4].read("rb2410", quote) && quote.updateTime == lastReplayStamp() && shown == last;
    };
    ASSERT_TRUE(until(front, showsLast)) << "the quote stamped " << quote.updateTime << " of " << lastReplayStamp()
                                         << ", the ladder shows " << pane_->book().bidTick[0] << "/"
                                         << pane_->book().askTick[0] << ", the day ends at " << last.bidTick[0]
                                         << "/" << last.askTick[0];
  }
  // The sample day's last book of rb2410, m2409 and sc2407 played again a second later (after the day's
  // replay ended): the strategy engine acts on ticks, and the paper CTP matches against this book.
  void replayLastBookAgain(settings_paper_test::PaperFrontEnd& front) {
    paperCTP::QKPaperMdApi* replay = replay_.load();
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(until(front, [&] { return replay->state.load() == paperCTP::QKPaperMdApi::Finished; }));
    std::ifstream day(std::filesystem::path(KS_QUICK_SAMPLE_DIR) / "paperctp" / "ticks_20240610.csv");
    char second[16];
    std::snprintf(second, sizeof second, "09:05:%02d", ++replayed_ % 60);
    const std::filesystem::path again = std::filesystem::current_path() / "data" / "paperctp" / "again.csv";
    {
      std::ofstream out(again);
      std::string row;
      while (std::getline(day, row)) {
        if (row.rfind("599,", 0) != 0 || row.find(",IF2406,") != std::string::npos || row.find(",SR409,") != std::string::npos)
          continue;
        const std::size_t at = row.find("09:04:59");
        ASSERT_NE(at, std::string::npos);
        out << "600" << row.substr(3, at - 3) << second << row.substr(at + 8) << "\n";
      }
    }
    ASSERT_TRUE(replay->setSource(again.string().c_str(), nullptr));
    replay->startReplay();
    ASSERT_TRUE(until(front, [&] { return replay->state.load() == paperCTP::QKPaperMdApi::Finished; }));
  }
  // The time (HHMMSS) of the book replayLastBookAgain played last.
  static int32_t lastReplayStamp() { return 90500 + replayed_ % 60; }
  // A strategy of the paper account on the given legs (all buying one lot), added through the back end
  // and held by the client proxy; 0 when the back end refused it.
  int64_t addStrategy(QKClientProxy& proxy, std::initializer_list<std::pair<const char*, const char*>> legs) {
    FutureStrategy s;
    std::snprintf(s.account_id, sizeof s.account_id, "%s", kPaperAccountId);
    std::snprintf(s.user_id, sizeof s.user_id, "%s", kLocalUserId);
    std::snprintf(s.underlying, sizeof s.underlying, "%s", legs.begin()->first);
    s.is_multi_leg = legs.size() > 1 ? 1 : 0;
    for (const auto& [contract, exchange] : legs) {
      FutureStrategyLeg& l = s.legs[s.leg_count];
      l.sequence = s.leg_count++;
      std::snprintf(l.contract, sizeof l.contract, "%s", contract);
      std::snprintf(l.exchange, sizeof l.exchange, "%s", exchange);
      std::snprintf(l.account_id, sizeof l.account_id, "%s", kPaperAccountId);
      l.num = 1;
      l.direction = 1;
      l.multiplier = 10;
      l.mintick = 1;
    }
    const auto added = proxy.addStrategyAndAdoptId(&s);
    EXPECT_EQ(added.first, 0) << added.second;
    if (added.first != 0) return 0;
    proxy.upsertClientStrategy(s.id, std::make_shared<FutureStrategy>(s));
    return s.id;
  }
  // The worker's copy of a strategy, as the back end holds it.
  static FutureStrategy heldStrategy(int64_t id) {
    CTPAccountWorker* worker = transport_test::runningPaperWorker();
    if (worker == nullptr) return {};
    return onWorkerThread(*worker, [&] {
      FutureStrategy out;
      worker->strategyPool().forEachLive([&](FutureStrategy& s) {
        if (s.id == id) out = s;
      });
      return out;
    });
  }
  // Whether the back end's engine holds a usable tick of every leg of the strategy (a position command
  // is refused until it does): a leg's tick counts once it replaced one with usable prices.
  static bool marketDataReady(int64_t id) {
    CTPAccountWorker* worker = transport_test::runningPaperWorker();
    if (worker == nullptr) return false;
    return onWorkerThread(*worker, [&] {
      auto* engine = dynamic_cast<StrategyEngineHooks*>(worker->engineHooks());
      const FutureStrategy* s = engine != nullptr ? engine->tools().findStrategy(id) : nullptr;
      return s != nullptr && engine->tools().isStrategyMarketDataReady(*s);
    });
  }
  // Whether one of the strategy's leg orders rests at the paper exchange, waiting for a tick to trade.
  static bool legOrderResting(int64_t id) {
    CTPAccountWorker* worker = transport_test::runningPaperWorker();
    if (worker == nullptr) return false;
    return onWorkerThread(*worker, [&] {
      bool resting = false;
      worker->batchPool().forEachLive([&](StrategyBatchOrder& b) {
        if (b.pStrategy == nullptr || b.pStrategy->id != id || b.finishTime != 0) return;
        for (int i = 0; i < b.legOrderCount && i < kBatchMaxLegOrders; ++i)
          if (const StrategyBatchLegOrder* l = b.legOrders[i]; l != nullptr && (l->state == kLegAccepted || l->state == kLegPart))
            resting = true;
      });
      return resting;
    });
  }
  // The strategy's lines in the worker's pool and the notices, for a failure's message.
  std::string described(int64_t strategyId) const {
    std::string out = "worker:";
    if (CTPAccountWorker* worker = transport_test::runningPaperWorker())
      out += onWorkerThread(*worker, [&] {
        std::string w;
        worker->triggerLinePool().forEachLive([&](StrategyTriggerLine& l) {
          if (l.strategy_id == strategyId)
            w += " " + std::to_string(l.status) + "/" + std::to_string(l.trigged_action) + "/" +
                 std::to_string(l.y1) + "x" + std::to_string(l.trigged_position);
        });
        return w;
      });
    out += "; notices:";
    for (const std::string& n : notices_) out += " " + n;
    return out;
  }
  int32_t clientPosition(int64_t id) const {
    const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(id);
    return s ? s->accumulate_quantity : INT32_MIN;
  }
  int32_t clientRevision(int64_t id) const {
    const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(id);
    return s ? s->revision : INT32_MIN;
  }
  int restingBuyAt(double tickIndex) const {
    const int row = pane_->ladder().rowOfTick(tickIndex);
    return row < 0 ? -1 : pane_->ladder().rowOrders[static_cast<std::size_t>(row)].restingBuy;
  }

  CDockingContractDOMWnd* pane_ = nullptr;
  tillerbay::ZRContract rb_{"rb2410", tillerbay::kContractFuture};
  std::vector<std::string> notices_;  // UTF-8
  bool ownGlobal_ = false;
  std::atomic<paperCTP::QKPaperMdApi*> replay_{nullptr};
  // Counted across the process's tests: the tick maps keep the stamp an earlier test played last.
  static inline int replayed_ = 0;
  std::mutex postedMutex_;
  std::vector<std::string> posted_;
  int32_t savedLimit_ = appSettings().nodeOption.m_ctp_single_order_position_upepr_limit;
};

TEST_F(DomPanePaperTest, ClicksPlaceReplaceAndCancelTheStrategysLines) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(bootAndLogIn(front, 29881, 29882, RECT{0, 0, 360, 640}));
  QKClientProxy* proxy = front.proxy.get();
  tillerbay::ZRContract& rb = rb_;

  FutureStrategy s;
  std::snprintf(s.account_id, sizeof s.account_id, "%s", kPaperAccountId);
  std::snprintf(s.user_id, sizeof s.user_id, "%s", kLocalUserId);
  std::snprintf(s.underlying, sizeof s.underlying, "rb2410");
  s.leg_count = 1;
  std::snprintf(s.legs[0].contract, sizeof s.legs[0].contract, "rb2410");
  std::snprintf(s.legs[0].account_id, sizeof s.legs[0].account_id, "%s", kPaperAccountId);
  s.legs[0].num = 1;
  s.legs[0].direction = 1;
  const auto added = proxy->addStrategyAndAdoptId(&s);
  ASSERT_EQ(added.first, 0) << added.second;
  proxy->upsertClientStrategy(s.id, std::make_shared<FutureStrategy>(s));
  pane_->setContract(&rb, s.id, -1);
  ASSERT_EQ(pane_->strategyId(), s.id);

  // 12 lots with an order limit of 5 and an instrument maximum of 4: three resting buys of 4.
  appSettings().nodeOption.m_ctp_single_order_position_upepr_limit = 5;
  int tables = 0;
  for (int kind = 0; kind < 8; ++kind) {
    auto table = tillerbay::frontendContractTable(kind);
    if (!table) continue;
    std::lock_guard lock(tillerbay::frontendContractTablesMutex());
    if (ContractTradeInfo* info = table->find("rb2410")) {
      info->maxLimitOrderVolume = 4;
      ++tables;
    }
  }
  ASSERT_GT(tables, 0);
  pane_->setQuantity(12);
  // The ladder scrolled down near the lower limit (centring off): prices inside the limits that the
  // replayed day never reaches.
  QKTick last{};
  ASSERT_TRUE(proxy->ticks().getLatestTick(4, "rb2410", last));
  ASSERT_GT(last.lowerLimitPrice, 0);
  pane_->settings().autoCenter = false;
  while (pane_->ladder().centreTick > last.lowerLimitPrice + 12)
    SendMessage(pane_->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-120)), 0);
  const double low = pane_->ladder().centreTick - 2;
  ASSERT_GT(low, last.lowerLimitPrice);
  notices_.clear();
  ASSERT_NO_FATAL_FAILURE(click(front, DomColumn::Bid, low, WM_LBUTTONDOWN));
  ASSERT_TRUE(until(front, [&] { return heldLines(s.id).size() == 3; }))
      << "the worker holds three lines; notices " << notices_.size() << " " << (notices_.empty() ? "" : notices_.back())
      << "; registry " << getClientTriggerLinesOfStrategy(s.id).size() << "; hovered " << pane_->hover().column << " "
      << pane_->hover().row << " " << pane_->hover().tick << " low " << low << " jobs " << qk_frontend_tasks::jobCount();
  for (const Held& h : heldLines(s.id)) {
    EXPECT_EQ(h.action, kTriggerActionRestBuy);
    EXPECT_EQ(h.price, low);
    EXPECT_EQ(h.volume, 4);
  }
  ASSERT_TRUE(until(front, [&] { return restingBuyAt(low) == 12; })) << "the rows after the events";

  // A trigger sell by the right button, then a buy at its price deletes it first.
  pane_->setQuantity(1);
  const double at = low - 3;
  ASSERT_NO_FATAL_FAILURE(click(front, DomColumn::Ask, at, WM_RBUTTONDOWN));
  ASSERT_TRUE(until(front, [&] { return heldLines(s.id).size() == 4; }));
  // A second right click there adds its 2 units to that sell, which the front end's line shows too.
  pane_->setQuantity(2);
  ASSERT_NO_FATAL_FAILURE(click(front, DomColumn::Ask, at, WM_RBUTTONDOWN));
  const auto sellUnits = [&] {
    int worker = 0;
    for (const Held& h : heldLines(s.id)) worker += h.action == kTriggerActionSell && h.price == at ? h.volume : 0;
    return worker;
  };
  ASSERT_TRUE(until(front, [&] { return heldLines(s.id).size() == 4 && sellUnits() == 3; })) << sellUnits();
  const auto registrySells = [&] {
    int units = 0;
    for (const auto& l : snapshotOfClientTriggerLinesOfStrategy(s.id))
      units += l->trigged_action == kTriggerActionSell ? l->trigged_position : 0;
    return units;
  };
  EXPECT_EQ(registrySells(), 3) << "the front end's line";
  const auto rowSells = [&] {
    const int row = pane_->ladder().rowOfTick(at);
    return row < 0 ? -1 : pane_->ladder().rowOrders[static_cast<std::size_t>(row)].triggerSell;
  };
  ASSERT_TRUE(until(front, [&] { return rowSells() == 3; }))
      << "the row shows " << rowSells() << ", the front end's line " << registrySells();
  pane_->setQuantity(1);
  ASSERT_NO_FATAL_FAILURE(click(front, DomColumn::Bid, at, WM_LBUTTONDOWN));
  ASSERT_TRUE(until(front, [&] {
    int sells = 0, buysAt = 0;
    for (const Held& h : heldLines(s.id)) {
      sells += h.action == kTriggerActionSell ? 1 : 0;
      buysAt += h.action == kTriggerActionRestBuy && h.price == at ? 1 : 0;
    }
    return sells == 0 && buysAt == 1;
  })) << "the trigger sell went first, the resting buy took its price";

  // The footer's cancel cell: every line goes.
  RECT client{};
  GetClientRect(pane_->hwnd(), &client);
  const auto& c = pane_->columns();
  const int col = c.index(DomColumn::Cancel);
  const LPARAM footer = MAKELPARAM((c.x[col] + c.x[col + 1]) / 2, client.bottom - pane_->barHeight() / 2);
  SendMessage(pane_->hwnd(), WM_MOUSEMOVE, 0, footer);
  SendMessage(pane_->hwnd(), WM_LBUTTONDOWN, 1, footer);
  ASSERT_TRUE(until(front, [&] { return heldLines(s.id).empty(); })) << "cancel all reached the worker";
  ASSERT_TRUE(until(front, [&] { return pane_->ladder().totalBuyVolume == 0 && restingBuyAt(low) == 0; })) << [&] {
    std::string out;
    for (const auto& l : snapshotOfClientTriggerLinesOfStrategy(s.id))
      out += std::to_string(l->id) + ":" + std::to_string(l->status) + ":" + std::to_string(l->trigged_action) + " ";
    CTPAccountWorker* worker = transport_test::runningPaperWorker();
    out += " worker:";
    if (worker != nullptr)
      out += onWorkerThread(*worker, [&] {
        std::string w;
        worker->triggerLinePool().forEachLive([&](StrategyTriggerLine& l) {
          if (l.strategy_id == s.id) w += " " + std::to_string(l.id) + ":" + std::to_string(l.status);
        });
        return w;
      });
    return out + " total " + std::to_string(pane_->ladder().totalBuyVolume);
  }();
  EXPECT_TRUE(notices_.empty()) << (notices_.empty() ? "" : notices_.front());
  DestroyWindow(pane_->hwnd());
  pane_ = nullptr;
}

// Long 3 after a marketable buy, a buy of 10 rests 10; short 3, a buy of 10 rests 3. A drag of the
// cancel cell moves a resting buy of 2 two ticks up with its offset; the picture after the trades.
TEST_F(DomPanePaperTest, ThePositionLimitsABuyAndADragMovesALine) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(bootAndLogIn(front, 29883, 29884, RECT{0, 0, 360, 640}));
  QKClientProxy* proxy = front.proxy.get();
  pane_->settings().autoCenter = false;
  const double bid = pane_->book().bidTick[0], ask = pane_->book().askTick[0];
  ASSERT_GT(ask, bid);
  notices_.clear();
  const double low = bid - 5;  // a buy there rests

  // A strategy of its own for each side (flat, a strategy closes): a resting line at the far side of
  // the book trades at once against the last tick, then a buy of 10 rests what the position allows.
  struct Case {
    DomColumn column;
    double price;
    int32_t position, rests;
  } cases[] = {{DomColumn::Bid, ask, 3, 10}, {DomColumn::Ask, bid, -3, 3}};
  int64_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "holding " << c.position);
    id = addStrategy(*proxy, {{"rb2410", "SHFE"}});
    ASSERT_NE(id, 0);
    pane_->setContract(&rb_, id, -1);
    ASSERT_EQ(pane_->strategyId(), id);
    pane_->setQuantity(3);
    ASSERT_NO_FATAL_FAILURE(click(front, c.column, c.price, WM_LBUTTONDOWN));
    ASSERT_NO_FATAL_FAILURE(replayLastBookAgain(front));
    ASSERT_TRUE(until(front, [&] { return heldStrategy(id).accumulate_quantity == c.position; }))
        << "the back end holds " << heldStrategy(id).accumulate_quantity << "; " << described(id);
    ASSERT_TRUE(until(front, [&] { return clientPosition(id) == c.position; }));
    pane_->setQuantity(10);
    ASSERT_NO_FATAL_FAILURE(click(front, DomColumn::Bid, low, WM_LBUTTONDOWN));
    ASSERT_TRUE(until(front, [&] { return heldLines(id).size() == 1; })) << described(id);
    EXPECT_EQ(heldLines(id).front().volume, c.rests);
    EXPECT_EQ(heldLines(id).front().price, low);
    footer(DomColumn::Cancel);
    ASSERT_TRUE(until(front, [&] { return heldLines(id).empty(); }));
  }

  // The drag: 2 resting at bid - 5 on a fresh strategy (the short one may not open a buy), pressed in
  // the cancel column and released two ticks higher.
  id = addStrategy(*proxy, {{"rb2410", "SHFE"}});
  ASSERT_NE(id, 0);
  pane_->setContract(&rb_, id, -1);
  ASSERT_EQ(pane_->strategyId(), id);
  const double from = low, to = low + 2;
  pane_->setQuantity(2);
  pane_->settings().offsetMode = 1;  // open
  ASSERT_NO_FATAL_FAILURE(click(front, DomColumn::Bid, from, WM_LBUTTONDOWN));
  ASSERT_TRUE(until(front, [&] { return restingBuyAt(from) == 2; }))
      << described(id) << (notices_.empty() ? "" : "; " + notices_.back());
  ASSERT_NO_FATAL_FAILURE(drag(front, DomColumn::Cancel, from, to));
  ASSERT_TRUE(until(front, [&] {
    const std::vector<Held> held = heldLines(id);
    return held.size() == 1 && held.front().price == to;
  })) << "the line at " << from << " went and one stands at " << to;
  EXPECT_EQ(heldLines(id).front().volume, 2);
  EXPECT_EQ(heldLines(id).front().action, kTriggerActionRestBuy);
  CTPAccountWorker* worker = transport_test::runningPaperWorker();
  ASSERT_NE(worker, nullptr);
  const int offset = onWorkerThread(*worker, [&] {
    int out = -1;
    worker->triggerLinePool().forEachLive([&](StrategyTriggerLine& l) {
      if (l.strategy_id == id && l.status == 0) out = l.trigged_offset;
    });
    return out;
  });
  EXPECT_EQ(offset, 1) << "the moved line keeps its offset";
  ASSERT_TRUE(until(front, [&] { return restingBuyAt(to) == 2 && restingBuyAt(from) == 0; })) << "the rows after the events";
  EXPECT_TRUE(notices_.empty()) << (notices_.empty() ? "" : notices_.front());

  // The ladder after the trades: short 3 at the yellow cost line, the moved line at its row.
  SetCursorPos(3000, 3000);
  SendMessage(pane_->hwnd(), WM_MOUSELEAVE, 0, 0);
  pane_->onHeaderButton(1);  // centring on again: the ladder centres on the last price
  ASSERT_TRUE(pane_->settings().autoCenter);
  for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(painted(front));
  expectPicture(RECT{0, 0, 360, 640}, "dom_pane_paper_after_trades", 40, 900);
  DestroyWindow(pane_->hwnd());
  pane_ = nullptr;
}

// The hot keys on the ladder that is their target: the buy key rests a buy at the best ask plus the
// extra ticks, which the back end trades on the next tick; in the reversed view the same key sells at
// the best bid minus them.
TEST_F(DomPanePaperTest, HotKeysTradeAtTheOppositePriceAndSwapInTheReversedView) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(bootAndLogIn(front, 29889, 29890, RECT{0, 0, 360, 640}));
  const int64_t id = addStrategy(*front.proxy, {{"rb2410", "SHFE"}});
  ASSERT_NE(id, 0);
  pane_->setContract(&rb_, id, -1);
  ASSERT_EQ(pane_->strategyId(), id);
  pane_->setQuantity(1);
  pane_->settings().addTick = 2;
  pane_->onHeaderButton(0);  // this ladder takes the hot keys
  const int32_t buyKey = appSettings().domHotkeyBuy, sellKey = appSettings().domHotkeySell;
  appSettings().domHotkeyBuy = VK_UP;  // no modifier: the synthetic key state holds none
  appSettings().domHotkeySell = VK_DOWN;
  const double bid = pane_->book().bidTick[0], ask = pane_->book().askTick[0];
  ASSERT_GT(ask, bid);
  const MSG up{pane_->hwnd(), WM_KEYDOWN, VK_UP, 0};

  struct Step {
    bool reversed;
    int action;
    double price;
    int32_t position;
  } steps[] = {{false, kTriggerActionRestBuy, ask + 2, 1}, {true, kTriggerActionRestSell, bid - 2, 0}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.reversed ? "reversed view" : "plain view");
    ::chart::engine::setChartReversedView(step.reversed);
    const bool taken = dom::handleTradingHotkey(up);
    ::chart::engine::setChartReversedView(false);
    ASSERT_TRUE(taken);
    // The line reaches the worker (it may trigger at once against the last tick; its order then waits
    // at the paper exchange for the next one).
    const auto placed = [&] {
      CTPAccountWorker* worker = transport_test::runningPaperWorker();
      return worker != nullptr && onWorkerThread(*worker, [&] {
        int found = 0;
        worker->triggerLinePool().forEachLive([&](StrategyTriggerLine& l) {
          found += l.strategy_id == id && l.trigged_action == step.action && l.y1 == step.price && l.trigged_position == 1;
        });
        return found;
      }) == 1;
    };
    ASSERT_TRUE(until(front, placed)) << described(id) << (notices_.empty() ? "" : "; " + notices_.back());
    ASSERT_TRUE(until(front, [&] { return legOrderResting(id) || heldStrategy(id).accumulate_quantity == step.position; }))
        << described(id);
    ASSERT_NO_FATAL_FAILURE(replayLastBookAgain(front));
    ASSERT_TRUE(until(front, [&] {
      const FutureStrategy held = heldStrategy(id);
      return held.id == id && held.accumulate_quantity == step.position && heldLines(id).empty();
    }))
        << "the back end holds " << heldStrategy(id).accumulate_quantity << "; " << described(id);
  }
  EXPECT_TRUE(notices_.empty()) << (notices_.empty() ? "" : notices_.front());
  appSettings().domHotkeyBuy = buyKey;
  appSettings().domHotkeySell = sellKey;
}

// Clicks the ladder refuses before anything reaches the back end, each with its notice: without a
// strategy, and on a strategy the back end closed when a buy and a sell made it flat.
TEST_F(DomPanePaperTest, RefusedClicksSendNothing) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(bootAndLogIn(front, 29885, 29886, RECT{0, 0, 360, 640}));
  QKClientProxy* proxy = front.proxy.get();
  const int64_t id = addStrategy(*proxy, {{"rb2410", "SHFE"}});
  ASSERT_NE(id, 0);
  pane_->settings().autoCenter = false;
  const double bid = pane_->book().bidTick[0], ask = pane_->book().askTick[0], low = bid - 5;
  pane_->setContract(&rb_, id, -1);
  pane_->setQuantity(1);
  for (const auto& [column, price, position] :
       {std::tuple{DomColumn::Bid, ask, 1}, std::tuple{DomColumn::Ask, bid, 0}}) {
    ASSERT_NO_FATAL_FAILURE(click(front, column, price, WM_LBUTTONDOWN));
    ASSERT_NO_FATAL_FAILURE(replayLastBookAgain(front));
    ASSERT_TRUE(until(front, [&, position = position] { return heldStrategy(id).accumulate_quantity == position; }))
        << described(id);
  }
  ASSERT_TRUE(until(front, [&] {
    const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(id);
    return s && s->status != 0 && s->status != 1;
  })) << "flat, the strategy closed";
  const std::size_t held = heldLines(id).size();
  struct Case {
    const char* what;
    bool bound;
    UINT button;
    const char* notice;
  } cases[] = {
      {"no strategy, left", false, WM_LBUTTONDOWN, "当前交易窗口没有策略, 请先在策略窗口选择/创建策略!"},
      {"closed, left", true, WM_LBUTTONDOWN, "非活动策略不能进行操作!"},
      {"closed, right", true, WM_RBUTTONDOWN, "策略状态不是新建/激活！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pane_->setContract(&rb_, c.bound ? id : 0, -1);
    notices_.clear();
    ASSERT_NO_FATAL_FAILURE(click(front, DomColumn::Bid, low, c.button));
    ASSERT_TRUE(until(front, [&] { return !notices_.empty(); })) << described(id);
    EXPECT_EQ(notices_.front(), c.notice);
    EXPECT_EQ(heldLines(id).size(), held) << "nothing reached the back end";
  }
  DestroyWindow(pane_->hwnd());
  pane_ = nullptr;
}

// A three-leg combination bound without a leg: a marketable buy opens it (433), a buy adds (434), a
// sell takes one off (435); bound to its second leg, a sell of 5 closes that leg's 2 alone (436).
TEST_F(DomPanePaperTest, TheWholeCombinationAndOneLegTradeThroughTheBackEnd) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(bootAndLogIn(front, 29887, 29888, RECT{0, 0, 360, 640}));
  QKClientProxy* proxy = front.proxy.get();
  const int64_t id = addStrategy(*proxy, {{"rb2410", "SHFE"}, {"m2409", "DCE"}, {"sc2407", "INE"}});
  ASSERT_NE(id, 0);
  // The paper CTP passes on the ticks of subscribed instruments only: the legs the strategy brought
  // in see the last book once they are subscribed.
  ASSERT_TRUE(until(front, [&] { return replay_.load()->subscribed("m2409") && replay_.load()->subscribed("sc2407"); }));
  // Twice: a leg is ready once its second tick replaced a usable one (the day's replay may have ended
  // before the legs were subscribed); the ticks reach the worker after the replay ends.
  ASSERT_NO_FATAL_FAILURE(replayLastBookAgain(front));
  ASSERT_NO_FATAL_FAILURE(replayLastBookAgain(front));
  ASSERT_TRUE(until(front, [&] { return marketDataReady(id); })) << "every leg has a usable tick in the back end";
  pane_->setContract(&rb_, id, -1);
  ASSERT_EQ(pane_->strategyId(), id);
  pane_->settings().autoCenter = false;
  const double bid = pane_->book().bidTick[0], ask = pane_->book().askTick[0];
  notices_.clear();
  struct Step {
    DomColumn column;
    int32_t quantity, position;
  } steps[] = {{DomColumn::Bid, 2, 2}, {DomColumn::Bid, 1, 3}, {DomColumn::Ask, 1, 2}};
  for (const Step& st : steps) {
    SCOPED_TRACE(::testing::Message() << "towards " << st.position);
    pane_->setQuantity(st.quantity);
    ASSERT_NO_FATAL_FAILURE(click(front, st.column, st.column == DomColumn::Bid ? ask : bid, WM_LBUTTONDOWN));
    ASSERT_NO_FATAL_FAILURE(replayLastBookAgain(front));
    ASSERT_TRUE(until(front, [&] { return heldStrategy(id).accumulate_quantity == st.position; }))
        << "the back end holds " << heldStrategy(id).accumulate_quantity << "; " << described(id);
    ASSERT_TRUE(until(front, [&] { return clientPosition(id) == st.position; }));
    // The next click carries the client's revision of the strategy: the client holds the one the
    // click's check raised, also when the strategy's broadcast from before the click arrives after
    // the click's answer, as a trader's next click would find it after the ladder showed the fill.
    ASSERT_TRUE(until(front, [&] { return clientRevision(id) >= heldStrategy(id).revision; }))
        << "client revision " << clientRevision(id) << ", back end " << heldStrategy(id).revision;
  }
  const int32_t legBefore = heldStrategy(id).legs[1].accumulate_quantity;
  // The strategy was added with the test's own copy, whose legs have no ids: the leg order names its
  // leg by the id the back end gave it, so the client takes the back end's copy, as a strategy the
  // program fetched would be.
  ASSERT_TRUE(until(front, [&] { return heldStrategy(id).legs[1].id != 0; })) << "the back end gave the legs ids";
  proxy->upsertClientStrategy(id, std::make_shared<FutureStrategy>(heldStrategy(id)));
  // The ladder's whole-combination order with the second leg bound, as the footer sends it for a
  // combination contract.
  dom::DomTradeTarget leg;
  leg.contract = std::shared_ptr<const tillerbay::ZRContract>(rb_.clone());
  leg.strategyId = id;
  leg.legIndex = 1;
  dom::openCloseCombination(leg, -1, 5);
  // The close goes out as a job: the book is played again once its order rests at the exchange.
  ASSERT_TRUE(until(front, [&] { return legOrderResting(id) || heldStrategy(id).legs[1].accumulate_quantity == 0; }))
      << described(id);
  ASSERT_NO_FATAL_FAILURE(replayLastBookAgain(front));
  ASSERT_TRUE(until(front, [&] { return heldStrategy(id).legs[1].accumulate_quantity == 0; }))
      << "the second leg closed alone, at most its position; it holds "
      << heldStrategy(id).legs[1].accumulate_quantity << " (before " << legBefore << ")";
  EXPECT_EQ(heldStrategy(id).legs[0].accumulate_quantity, 2);
  EXPECT_EQ(heldStrategy(id).legs[2].accumulate_quantity, 2);
  EXPECT_TRUE(notices_.empty()) << (notices_.empty() ? "" : notices_.front());
  DestroyWindow(pane_->hwnd());
  pane_ = nullptr;
}

}  // namespace
