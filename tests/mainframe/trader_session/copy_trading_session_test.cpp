// A trader's session of copy trading between the two simulated accounts, drawn at random: both paper
// accounts logged in through the login list, a group of the two saved in "系统" > "多账户下单" with
// the member's ratio 2, and following switched on from the strategy card's 跟单 button. Then ladder
// orders of the leader that rest, fill, close and are cancelled, and following switched off and on
// again. After each action, once the views agree or the wait runs out, each account's order and
// position panes are its counter's, the member's funds pane is its counter's account, the member's
// strategies in the strategy list hold what its counter holds, and while following is on the
// shadow's lots have moved by the leader's times the ratio since following was switched on. A
// double click on a working order of the leader in the order pane, given once the pane shows the
// counter's orders, either ends the order pressed at the counter (cancelled, or filled first) or is
// answered with a notice naming it and why.
//
// Two seeds of 60 actions by default; KS_SESSION_SEEDS ("4,5,6") and KS_SESSION_ACTIONS run others
// and longer ones, KS_COPY_SCRIPT replays a printed action list. A failing session prints its
// actions so far.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "panes/trading/groups/account_group_model.h"
#include "panes/trading/groups/account_group_pane.h"
#include "panes/trading/strategies/strategy_cells.h"
#include "panes/trading/strategies/strategy_list_pane.h"
#include "session_driver.h"
#include "transport/proxy/strategy_overlay_state.h"

namespace first_day_test {
namespace {

constexpr const char* kMember = "PAPERCTP2";
constexpr int kRatio = 2;

class CopyTradingSession : public SessionDriver {
 public:
  explicit CopyTradingSession(uint32_t seed) : seed_(seed) {}

  void TestBody() override {
    ASSERT_TRUE(openCopySession()) << "the session's start: " << failure();
    if (const char* text = std::getenv("KS_COPY_SCRIPT"); text != nullptr && *text != '\0') {
      runCopyScript(text);
    } else {
      std::mt19937 random(seed_);
      runCopyRandom(random, actionsPerSession());
    }
    // Running copy trading is asked about at the exit: following stops first.
    if (failure().empty() && following_) runCopyOne(copyActions()[kFollowOff], 0);
    EXPECT_TRUE(failure().empty()) << failure() << "\nactions (KS_COPY_SCRIPT replays them):\n" << script();
    std::printf("[copy session] seed %u: %zu actions, %zu skipped; %s\n", seed_, done().size(), skipped(), counts().c_str());
    std::printf("[copy session] the leader's positions %s, the member's %s\n", listedHeld(accountPositions(leader_)).c_str(),
                listedHeld(accountPositions(kMember)).c_str());
    for (const std::string& n : notes()) std::printf("[copy session] seen: %s\n", n.c_str());
  }

 private:
  using Outcome = SessionDriver::Outcome;
  struct CopyAction {
    const char* name;
    int weight;
    int lo, hi;
    std::function<Outcome(CopyTradingSession&, int)> run;
  };

  static int actionsPerSession() {
    const char* text = std::getenv("KS_SESSION_ACTIONS");
    return text != nullptr && *text != '\0' ? std::atoi(text) : 60;
  }

  static constexpr std::size_t kFollowOn = 7, kFollowOff = 8;  // rows of the table
  static const std::vector<CopyAction>& copyActions() {
    using panes::chart::dom::DomColumn;
    static const std::vector<CopyAction> table = {
        {"挂买", 6, 1, 5, [](CopyTradingSession& s, int k) { return s.ladder(DomColumn::Bid, s.bidIndex() - k); }},
        {"挂卖", 6, 1, 5, [](CopyTradingSession& s, int k) { return s.ladder(DomColumn::Ask, s.askIndex() + k); }},
        {"成交买", 4, 2, 4, [](CopyTradingSession& s, int k) { return s.ladder(DomColumn::Bid, s.askIndex() + k); }},
        {"成交卖", 4, 2, 4, [](CopyTradingSession& s, int k) { return s.ladder(DomColumn::Ask, s.bidIndex() - k); }},
        {"平仓", 3, 2, 4, [](CopyTradingSession& s, int k) { return s.closeLeader(k); }},
        {"委托撤单", 3, 0, 99, [](CopyTradingSession& s, int r) { return s.cancelLeaderInOrderPane(r); }},
        {"阶梯撤单", 3, 0, 99, [](CopyTradingSession& s, int r) { return s.cancelInLadder(r); }},
        {"跟单开", 3, 0, 0, [](CopyTradingSession& s, int) { return s.switchFollowing(true); }},
        {"跟单关", 2, 0, 0, [](CopyTradingSession& s, int) { return s.switchFollowing(false); }},
        {"等待", 2, 1, 10, [](CopyTradingSession& s, int n) { return s.waitTicks(n); }},
    };
    return table;
  }

  void runCopyRandom(std::mt19937& random, int count) {
    int total = 0;
    for (const CopyAction& a : copyActions()) total += a.weight;
    for (int drawn = 0; static_cast<int>(done_.size()) < count && drawn < 4 * count && failure_.empty(); ++drawn) {
      int pick = std::uniform_int_distribution<int>(0, total - 1)(random);
      std::size_t k = 0;
      while (pick >= copyActions()[k].weight) pick -= copyActions()[k++].weight;
      const CopyAction& a = copyActions()[k];
      runCopyOne(a, std::uniform_int_distribution<int>(a.lo, a.hi)(random));
    }
  }
  void runCopyScript(const std::string& text) {
    std::stringstream in(text);
    for (std::string step; std::getline(in, step, ';') && failure_.empty();) {
      const std::size_t slash = step.find('/');
      const std::string name = step.substr(0, slash);
      const int number = slash == std::string::npos ? 0 : std::atoi(step.c_str() + slash + 1);
      const CopyAction* found = nullptr;
      for (const CopyAction& a : copyActions())
        if (name == a.name) found = &a;
      if (found == nullptr) {
        fail("the script names no action " + name);
        return;
      }
      runCopyOne(*found, number);
    }
  }
  void runCopyOne(const CopyAction& a, int number) {
    const std::string step = std::string(a.name) + "/" + std::to_string(number);
    const bool failedBefore = ::testing::Test::HasFailure();
    const Outcome outcome = a.run(*this, number);
    drawn_.push_back(step);
    if (!failedBefore && ::testing::Test::HasFailure() && failure_.empty()) fail("the step " + step + " failed");
    if (outcome == Outcome::Skipped) {
      if (std::getenv("KS_SESSION_VERBOSE") != nullptr) std::fprintf(stderr, "[copy session] skipped %s\n", step.c_str());
      ++skipped_;
      return;
    }
    done_.push_back(step);
    ++counts_[a.name];
    if (std::getenv("KS_SESSION_VERBOSE") != nullptr) std::fprintf(stderr, "[copy session] %zu %s\n", done_.size(), step.c_str());
    if (failure_.empty()) expectCopyAgreement(step);
    if (failure_.empty()) followClosedLeader();
  }

  // --- the session's start ------------------------------------------------------------------------

  bool openCopySession() {
    tickEverySimulatedAccount_ = true;
    // A message box the log-in of both raises over the login list is read and answered, as the user
    // does; what it said is told at the end (and in the failure when the member did not log in).
    std::string loginBox;
    ModalDriver answer([&] {
      auto* box = topWindow<ui::controls::CPopupConfirmWnd>();
      if (openLoginList() == nullptr || box == nullptr || !platform::ui::IsWindowVisible(box->hwnd())) return false;
      loginBox = acpToUtf8(box->text.c_str());
      platform::ui::UpdateWindow(box->hwnd());
      click(box->roundButtons[0].hwnd(), centreOfClient(box->roundButtons[0].hwnd()));
      return true;
    });
    const bool started = start();
    if (!loginBox.empty()) note("the log-in of both accounts said: " + loginBox);
    if (!started) return fail("the workstation did not start" + (loginBox.empty() ? std::string() : "; the login list said: " + loginBox));
    QKClientProxy* proxy = clientProxy();
    if (!uit::PumpUntil([&] { return getAccountRunState(kMember) == 2 && proxy->isAccountLoggedIn(kMember); }, 120000))
      return fail("the second simulated account did not log in beside the first" +
                  (loginBox.empty() ? std::string() : "; the login list said: " + loginBox));
    if (!findLayout()) return false;
    code_ = pickFutureForChart(*chart_);
    if (code_.empty()) return fail("no future picked");
    if (!newLeader()) return false;
    if (!openTradingPanes()) return false;
    runMenuCommand(u"交易", 8);
    list_ = awaitPane<panes::trading::CDockingCTPStrategyWnd>();
    if (list_ == nullptr) return fail("策略列表 did not open");
    funds_->choose(kMember);
    if (!uit::PumpUntil([&] { return funds_->shownAccount() == kMember; }, 10000))
      return fail("the funds pane did not show the member's account");
    if (!saveGroup()) return false;
    runCopyOne(copyActions()[kFollowOn], 0);
    return failure_.empty() && following_;
  }

  // A strategy made from the chart; it is the leader's.
  bool newLeader() {
    if (!newStrategy()) return fail("no strategy from the chart");
    leaderId_ = strategies_.back();
    const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(leaderId_);
    if (!s) return fail("the chart's strategy is not in the front end's copy");
    leader_ = fieldText(s->account_id, sizeof s->account_id);
    if (leader_ == kMember) return fail("the chart made its strategy on the member's account");
    following_ = false;
    return true;
  }

  // "系统" > "多账户下单": a group named, both simulated accounts added from the account list with a
  // double click, the member's ratio typed into its cell, "应用".
  bool saveGroup() {
    using Pane = panes::trading::CDockingAccountGroupSettingWnd;
    if (!captionCommand(u"系统", 10872)) return fail("the caption's 系统 menu offered no 多账户下单");
    Pane* pane = awaitPane<Pane>();
    if (pane == nullptr) return fail("多账户下单 did not open");
    if (!uit::PumpUntil([&] { return pane->answersTaken() > 0 && !pane->candidates().empty(); }, 30000))
      return fail("多账户下单 listed no accounts");
    const platform::ui::HWND name = pane->field(Pane::kNameField).hwnd();
    platform::ui::UpdateWindow(pane->hwnd());
    click(name, centreOfClient(name));
    platform::ui::SetFocus(name);
    uit::TypeText(u"模拟两户");
    if (platform::ui::GetWindowTextA(name).empty()) return fail("the group's name typed did not reach its field");
    uint64_t answers = pane->answersTaken();
    const platform::ui::HWND create = pane->button(Pane::kCreate).hwnd();
    click(create, centreOfClient(create));
    if (!uit::PumpUntil([&] { return pane->answersTaken() > answers && pane->selectedGroup() >= 0; }, 30000))
      return fail("\"+\" made no group: " + std::string(acpToUtf8(pane->status().c_str())));
    for (const std::string& account : {leader_, std::string(kMember)}) {
      platform::ui::InvalidateRect(pane->hwnd(), nullptr, false);
      platform::ui::UpdateWindow(pane->hwnd());
      int row = -1;
      for (std::size_t i = 0; i < pane->filtered().size(); ++i)
        if (pane->candidates()[static_cast<std::size_t>(pane->filtered()[i])].accountId == account) row = static_cast<int>(i);
      if (row < 0) return fail("多账户下单 does not list the account " + account);
      if (pane->trashRects().empty()) return fail("多账户下单 drew no group row");
      const platform::ui::RECT bin = pane->trashRects().front();
      const int rowHeight = bin.bottom - bin.top + 4;  // the bin sits 2 pixels within its row
      const platform::ui::RECT& box = pane->candidateBox();
      const int y = box.top + 1 + (row - pane->scrollOffset(1)) * rowHeight + rowHeight / 2;
      if (y >= box.bottom) return fail("the account " + account + " lies out of 多账户下单's view");
      const int members = panes::trading::memberCount(pane->groups()[static_cast<std::size_t>(pane->selectedGroup())]);
      doubleClick(pane->hwnd(), toScreen(pane->hwnd(), box.left + 20, y));
      if (!uit::PumpUntil([&] {
            return panes::trading::memberCount(pane->groups()[static_cast<std::size_t>(pane->selectedGroup())]) > members;
          }, 10000))
        return fail("a double click on " + account + " did not add it to the group");
    }
    platform::ui::InvalidateRect(pane->hwnd(), nullptr, false);
    platform::ui::UpdateWindow(pane->hwnd());
    if (pane->ratioRects().size() != 2) return fail("the group's members show no ratio cells");
    doubleClick(pane->hwnd(), centreOf(pane->hwnd(), pane->ratioRects()[1]));
    if (!uit::PumpUntil([&] { return pane->editedMember() == 1; }, 10000)) return fail("the member's ratio cell opened no editor");
    uit::TypeText(std::u16string(1, static_cast<char16_t>(u'0' + kRatio)));
    answers = pane->answersTaken();
    const platform::ui::HWND apply = pane->button(Pane::kApply).hwnd();
    click(apply, centreOfClient(apply));
    if (!uit::PumpUntil([&] { return pane->answersTaken() > answers; }, 30000)) return fail("应用 was not answered");
    if (std::string(acpToUtf8(pane->status().c_str())) != "已保存")
      return fail("应用 did not save the group: " + std::string(acpToUtf8(pane->status().c_str())));
    std::vector<AccountGroupRecord> groups;
    if (clientProxy()->queryAccountGroups(groups) != 0 || groups.size() != 1 || groups[0].memberCount != 2)
      return fail("the back end holds not the one group of two saved");
    if (panes::trading::memberAccountId(groups[0].members[1]) != kMember || groups[0].members[1].ratio != kRatio)
      return fail("the back end's group has the member " + panes::trading::memberAccountId(groups[0].members[1]) + " at ratio " +
                  std::to_string(groups[0].members[1].ratio));
    groupId_ = groups[0].groupId;
    pane->closePane();
    return true;
  }

  // --- the actions ----------------------------------------------------------------------------------

  // A marketable ladder order against the leader's own lots.
  Outcome closeLeader(int k) {
    const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(dom_->strategyId());
    const int own = s && s->leg_count > 0 ? s->legs[0].accumulate_quantity : 0;
    if (own == 0) return Outcome::Skipped;
    using panes::chart::dom::DomColumn;
    // The row brought into view first, as the trader scrolls to it.
    platform::ui::POINT at{};
    if (!tryPointAtLadder(*dom_, own > 0 ? DomColumn::Ask : DomColumn::Bid, own > 0 ? bidIndex() - k : askIndex() + k, at))
      return Outcome::Skipped;
    click(dom_->hwnd(), at);
    return Outcome::Done;
  }
  // An order as the counter and the order pane both name it: account, front, session, order ref.
  using OrderKey = std::tuple<std::string, int32_t, int32_t, long long>;
  static OrderKey orderKey(const panes::trading::OrderDisplayRow& row) {
    return {row.accountId, row.order.FrontID, row.order.SessionID,
            std::atoll(fieldText(row.order.OrderRef, sizeof row.order.OrderRef).c_str())};
  }
  static OrderKey orderKey(const paperCTP::SqlRow& r) {
    return {PaperBooks::field(r, "InvestorID"), static_cast<int32_t>(PaperBooks::number(r, "FrontID")),
            static_cast<int32_t>(PaperBooks::number(r, "SessionID")), std::atoll(PaperBooks::field(r, "OrderRef").c_str())};
  }
  // What keeps the order pane from being quiet, empty once it is: every order of either account
  // at the counter has its row, working or not and with the lots left as the counter has them, so
  // that no push the pane has yet to show can move its rows.
  std::string orderPaneUnsettled() {
    std::map<OrderKey, std::pair<bool, int>> shown;
    for (const auto& row : orders_->displayRows())
      shown[orderKey(row)] = {panes::trading::orderCancellable(row.order.status), row.order.VolumeTotal};
    std::string out;
    for (const auto& r : PaperBooks::rows("SELECT * FROM 'CThostFtdcOrderField';")) {
      const std::string account = PaperBooks::field(r, "InvestorID");
      if (account != leader_ && account != kMember) continue;
      const std::string status = PaperBooks::field(r, "OrderStatus");
      const std::pair<bool, int> counter{status == "1" || status == "3", static_cast<int>(PaperBooks::number(r, "VolumeTotal"))};
      const auto it = shown.find(orderKey(r));
      if (it == shown.end() || it->second != counter)
        out += " " + account + " ref " + PaperBooks::field(r, "OrderRef") + " (status " + status + ")" +
               (it == shown.end() ? " has no row" : " reads otherwise");
    }
    return out;
  }
  // The leader's working rows of the order pane whose cell is in view, with their points.
  std::vector<std::pair<int32_t, platform::ui::POINT>> leaderRowsInView() {
    std::vector<std::pair<int32_t, platform::ui::POINT>> out;
    const auto shown = orders_->displayRows();
    ui::controls::ZRTableScrollViewWnd& table = orders_->table();
    const platform::ui::HWND host = table.embedded ? orders_->hwnd() : table.hwnd();
    platform::ui::RECT view{};
    platform::ui::GetClientRect(host, &view);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (shown[i].accountId != leader_ || !panes::trading::orderCancellable(shown[i].order.status)) continue;
      platform::ui::RECT cell = table.cellRect(static_cast<int32_t>(i + 1), panes::trading::kOrderContractName);
      if (table.embedded) platform::ui::OffsetRect(cell, table.rectInHost.left, table.rectInHost.top);
      const platform::ui::POINT centre{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
      if (!platform::ui::IsRectEmpty(cell) && platform::ui::PtInRect(view, centre))
        out.emplace_back(static_cast<int32_t>(i + 1), centreOf(host, cell));
    }
    return out;
  }
  // A double click on one of the leader's working rows in view in the order pane (the member's are
  // its shadow's, which copy trading works), given once the pane is quiet, as a trader presses a row
  // once it stands still; the order pressed ends at the counter (cancelled, or filled first) or its
  // refusal is said naming it.
  Outcome cancelLeaderInOrderPane(int r) {
    ui::controls::ZRTableScrollViewWnd& table = orders_->table();
    const platform::ui::HWND host = table.embedded ? orders_->hwnd() : table.hwnd();
    const platform::ui::HWND root = platform::ui::GetAncestor(host, platform::ui::GA_ROOT);
    platform::ui::UpdateWindow(host);
    std::vector<std::pair<int32_t, platform::ui::POINT>> rows = leaderRowsInView();
    if (rows.empty()) return Outcome::Skipped;
    const Notice told = notice();
    // Another floating pane (the funds pane) may lie over the row: the trader brings the order pane
    // forward from the caption's "交易" first.
    const auto seen = [&](platform::ui::POINT at) {
      return platform::ui::GetAncestor(platform::ui::WindowFromPoint(at), platform::ui::GA_ROOT) == root;
    };
    if (!seen(rows.front().second)) {
      runMenuCommand(u"交易", 7);
      if (!uit::PumpUntil([&] { return seen(rows.front().second); }, 10000))
        return failed("交易 > 实时回报 did not bring the order pane over the panes lying on it: " + whyNotInFront(host));
    }
    // The first click activates the pane's floating window, which takes it for itself.
    click(host, rows.front().second);
    // The row pressed once the pane shows the counter's orders, and pressed at once: the rows the
    // press meets are those looked at.
    std::string unsettled;
    if (!uit::PumpUntil([&] {
          platform::ui::UpdateWindow(host);
          unsettled = orderPaneUnsettled();
          return unsettled.empty();
        }, 20000))
      return failed("委托撤单: the order pane does not show the counter's orders:" + unsettled);
    rows = leaderRowsInView();
    if (rows.empty()) {  // filled meanwhile
      ++counts_["(委托撤单: 已成交)"];
      return Outcome::Done;
    }
    const auto [row, at] = rows[static_cast<std::size_t>(r) % rows.size()];
    if (!seen(at)) return Outcome::Skipped;
    const panes::trading::OrderDisplayRow aimed = orders_->displayRows()[static_cast<std::size_t>(row - 1)];
    const uint64_t shownBefore = orders_->batchesShown();
    auto* log = dynamic_cast<panes::diag::CDockingOutputWnd*>(ui::docking::findPaneByType(panes::diag::kOutputPaneType));
    const std::size_t logBefore = log != nullptr ? log->entries().size() : 0;
    doubleClick(host, at);
    const bool rowsMoved = orders_->batchesShown() != shownBefore;
    const std::string ref = fieldText(aimed.order.OrderRef, sizeof aimed.order.OrderRef);
    const OrderKey pressed = orderKey(aimed);
    // The order pressed no longer works at the counter (cancelled, or filled first), or its refusal
    // is said naming it.
    const auto worksAtCounter = [&] {
      for (const auto& w : PaperBooks::rows("SELECT * FROM 'CThostFtdcOrderField' WHERE OrderStatus IN ('1', '3');"))
        if (orderKey(w) == pressed) return true;
      return false;
    };
    std::string said;
    const auto refused = [&] {
      const auto namesIt = [&](const std::string& text) {
        return (text.find("撤单未成") != std::string::npos || text.find("撤单失败") != std::string::npos) &&
               text.find("ref[" + ref + "]") != std::string::npos;
      };
      if (namesIt(lastNotice())) said = lastNotice();
      if (log != nullptr)
        for (std::size_t i = logBefore; i < log->entries().size() && said.empty(); ++i)
          if (const std::string text = acpToUtf8(log->entries()[i]->text); namesIt(text)) said = text;
      return !said.empty();
    };
    if (uit::PumpUntil([&] { return !worksAtCounter() || refused(); }, 10000)) {
      if (!said.empty()) ++counts_["(委托撤单被拒)"];
      return Outcome::Done;
    }
    // Which order the double click ended instead, for the failure's text.
    std::string ended;
    for (const auto& o : PaperBooks::rows("SELECT * FROM 'CThostFtdcOrderField' WHERE OrderStatus = '5';"))
      if (PaperBooks::field(o, "InvestorID") == leader_ || PaperBooks::field(o, "InvestorID") == kMember)
        ended += " " + PaperBooks::field(o, "InvestorID") + " ref " + PaperBooks::field(o, "OrderRef");
    return failed("委托撤单: a double click on the leader's row " + std::to_string(row) + " (" + aimed.accountId + " " +
                  fieldText(aimed.order.InstrumentID, sizeof aimed.order.InstrumentID) + " ref " + ref + ", status " +
                  std::to_string(aimed.order.status) + ") neither cancelled the order pressed nor said why" +
                  (rowsMoved ? " (the rows were shown anew during the double click)" : "") + "; cancelled at the counter:" +
                  ended + "; notice: " + (notice() != told ? lastNotice() : std::string("none")));
  }

  // The strategy card's 跟单 button: off, it offers the groups and the group is picked; on, it asks
  // "停用跟单" and is answered 是.
  Outcome switchFollowing(bool on) {
    const std::shared_ptr<FutureStrategy> leader = getClientFutureStrategy(leaderId_);
    if (!leader) return Outcome::Skipped;
    if ((leader->follow_group_id != 0) == on) return Outcome::Skipped;
    // The shadow's own orders done (they are in flight a moment), so that its lots are those of now.
    if (on && !uit::PumpUntil([] { return accountWorkingOrders(kMember).empty(); }, 10000)) return Outcome::Skipped;
    const int leaderBefore = lotsOf(leaderId_);
    const Notice told = notice();
    if (!pressLinkButton()) return Outcome::Done;
    if (on) {
      if (!uit::PumpUntil([] { return ui::controls::CPopupMenuWnd::currentMenu != nullptr; }, 10000))
        return failed("跟单 offered no groups; notice: " + (notice() != told ? lastNotice() : std::string("none")));
      if (!popup_menu_test::clickOpenMenuItem(1)) return failed("跟单's menu has no group");
      // Until the strategy follows, or a refusal is said.
      const auto refused = [&] {
        const std::string text = lastNotice();
        return notice() != told && (text.find("失败") != std::string::npos || text.find("未启用") != std::string::npos);
      };
      uit::PumpUntil([&] {
        const auto s = getClientFutureStrategy(leaderId_);
        return (s != nullptr && s->follow_group_id == groupId_) || refused();
      }, 30000);
      const auto s = getClientFutureStrategy(leaderId_);
      // The member keeps one shadow a contract: while the shadow of an earlier leader stands (one
      // left holding lots, or flat only after its leader closed), the member refuses another, and
      // the trader is told so.
      if ((s == nullptr || s->follow_group_id != groupId_) && otherShadowStands() &&
          (lastNotice().find("该合约已存在其他跟单影子") != std::string::npos ||
           lastNotice().find("建影子失败: " + std::string(kMember)) != std::string::npos)) {
        ++counts_["(跟单开: 另有影子)"];
        return Outcome::Done;
      }
      if (s == nullptr || s->follow_group_id != groupId_)
        return failed("跟单 on: the strategy does not follow the group; notice: " + (notice() != told ? lastNotice() : std::string("none")));
      // The shadow the member made or linked again, and the lots both start from.
      int64_t shadow = 0;
      if (!uit::PumpUntil([&] { return (shadow = shadowOf(leaderId_)) != 0; }, 30000))
        return failed("following is on and the member shows no shadow strategy");
      shadowId_ = shadow;
      leaderBase_ = lotsOf(leaderId_);
      // A resting order of the leader that filled while following was being switched on was copied
      // or not, as it came before or after the switch: the lots from before the click or from after
      // it are where following starts, whichever the shadow's lots bear out first.
      leaderBaseBefore_ = leaderBefore;
      shadowBase_ = lotsOf(shadowId_);
      following_ = true;
    } else {
      ui::controls::CPopupConfirmWnd* question = nullptr;
      if (!uit::PumpUntil([&] { return (question = topWindow<ui::controls::CPopupConfirmWnd>()) != nullptr; }, 10000))
        return failed("跟单 off asked nothing");
      platform::ui::UpdateWindow(question->hwnd());
      click(question->roundButtons[0].hwnd(), centreOfClient(question->roundButtons[0].hwnd()));  // "是"
      if (!uit::PumpUntil([&] {
            const auto s = getClientFutureStrategy(leaderId_);
            return s != nullptr && s->follow_group_id == 0;
          }, 30000))
        return failed("跟单 off: the strategy still follows; notice: " + (notice() != told ? lastNotice() : std::string("none")));
      following_ = false;
    }
    return Outcome::Done;
  }
  // The mouse over the card's 跟单 button until the card hits it, then a click.
  bool pressLinkButton() {
    chartFrame();
    ClientStrategyAnnex annex;
    if (!clientStrategyAnnex(leaderId_, &annex)) return fail("the leader's card has no display state");
    const platform::gfx::RectF r = annex.overlay.linkButton;
    if (r.right <= r.left || r.bottom <= r.top) return fail("the leader's card shows no 跟单 button");
    const platform::ui::POINT at = centreOf(chart_->hwnd(), r);
    const platform::ui::HWND root = platform::ui::GetAncestor(chart_->hwnd(), platform::ui::GA_ROOT);
    uit::MouseMove(at, root);
    if (!uit::PumpUntil([&] {
          ClientStrategyAnnex now;
          return clientStrategyAnnex(leaderId_, &now) && now.overlay.hitCode == kOverlayLink;
        }, 10000))
      return fail("the mouse over the card's 跟单 button does not hit it");
    uit::Click(1, at, root);
    return true;
  }

  // --- what the session knows ----------------------------------------------------------------------

  static int lotsOf(int64_t id) {
    const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(id);
    return s && s->leg_count > 0 ? s->legs[0].accumulate_quantity : 0;
  }
  // The member's strategy that follows the master, 0 when the front end knows none.
  static int64_t shadowOf(int64_t masterId) {
    int64_t found = 0;
    forEachClientFutureStrategy([&](const FutureStrategy* s) {
      if (s != nullptr && s->follow_source_strategy_id == masterId && fieldText(s->account_id, sizeof s->account_id) == kMember)
        found = s->id;
    });
    return found;
  }
  // Whether the member holds a live shadow of another master on the session's contract.
  bool otherShadowStands() const {
    bool found = false;
    forEachClientFutureStrategy([&](const FutureStrategy* s) {
      ClientStrategyAnnex annex;
      found |= s != nullptr && s->follow_source_strategy_id != 0 && s->follow_source_strategy_id != leaderId_ &&
               fieldText(s->account_id, sizeof s->account_id) == kMember && s->status != 3 && s->status != 4 &&
               s->leg_count > 0 && fieldText(s->legs[0].contract, sizeof s->legs[0].contract) == code_ &&
               !(clientStrategyAnnex(s->id, &annex) && annex.removed != 0);
    });
    return found;
  }
  // A leader that closed (a flat strategy closes itself) takes following with it: the trader makes
  // the next strategy from the chart.
  void followClosedLeader() {
    const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(leaderId_);
    ClientStrategyAnnex annex;
    const bool removed = clientStrategyAnnex(leaderId_, &annex) && annex.removed != 0;
    if (s && !removed && s->status != 3 && s->status != 4) return;
    ++counts_["(主策略关闭)"];
    newLeader();
  }

  // --- the views agree -------------------------------------------------------------------------------

  void expectCopyAgreement(const std::string& after) {
    std::string last;
    const bool agreed = uit::PumpUntil([&] {
      last = copyDifferences();
      return last.empty();
    }, 30000);
    if (!agreed) fail("after " + after + ":\n" + last);
    if (agreed) leaderBaseBefore_ = leaderBase_;  // where following started is settled
    // How often the shadow followed a fill of the leader's.
    const int shadowLots = following_ ? lotsOf(shadowId_) : 0;
    if (agreed && following_ && shadowLots != lastShadowLots_) ++counts_["(影子跟随)"];
    lastShadowLots_ = shadowLots;
  }

  std::string copyDifferences() {
    std::ostringstream out;
    for (const std::string& account : {leader_, std::string(kMember)}) {
      const std::multiset<WorkingOrder> counter = accountWorkingOrders(account);
      const std::multiset<WorkingOrder> pane = orderPaneWorkingOf(*orders_, account);
      if (pane != counter)
        out << account << " working orders: paper CTP " << listedOrders(counter) << ", order pane " << listedOrders(pane) << "\n";
      const std::map<HeldKey, int> held = accountPositions(account);
      const std::map<HeldKey, int> shown = positionPaneHeldOf(*positions_, account);
      if (shown != held) out << account << " positions: paper CTP " << listedHeld(held) << ", position pane " << listedHeld(shown) << "\n";
      const std::map<HeldKey, int> lots = accountStrategiesHeld(account);
      if (lots != held) out << account << " positions: paper CTP " << listedHeld(held) << ", its strategies " << listedHeld(lots) << "\n";
    }
    // The member's funds pane and the margins of its positions.
    const auto figure = [&](const char* label, const char* column) {
      const std::string paperFigure = money2(accountFigure(kMember, column));
      const std::string fundsFigure = fundsPaneValue(*funds_, label);
      if (fundsFigure != paperFigure) out << kMember << " " << label << ": funds pane " << fundsFigure << ", paper CTP " << paperFigure << "\n";
    };
    if (funds_->shownAccount() != kMember) out << "the funds pane shows " << funds_->shownAccount() << ", not " << kMember << "\n";
    figure("保证金", "CurrMargin");
    figure("手续费", "Commission");
    figure("期货平仓盈亏", "CloseProfit");
    if (fundsPaneValue(*funds_, "保证金") != money2(positionPaneMarginOf(*positions_, kMember)))
      out << kMember << " 保证金: funds pane " << fundsPaneValue(*funds_, "保证金") << ", its positions' "
          << positionPaneMarginOf(*positions_, kMember) << "\n";
    out << strategyListDifferences();
    if (following_) {
      const int leaderLots = lotsOf(leaderId_);
      const int shadowMoved = lotsOf(shadowId_) - shadowBase_;
      if (leaderBaseBefore_ != leaderBase_ && shadowMoved == kRatio * (leaderLots - leaderBaseBefore_)) leaderBase_ = leaderBaseBefore_;
      const int leaderMoved = leaderLots - leaderBase_;
      if (shadowMoved != kRatio * leaderMoved)
        out << "following at ratio " << kRatio << ": the leader's lots moved by " << leaderMoved << " (from " << leaderBase_
            << "), the shadow's by " << shadowMoved << " (from " << shadowBase_ << ")\n";
    }
    return out.str();
  }

  // Every strategy of the member that holds lots has its row in the strategy list, showing them, and
  // the open shadow of the leader has its row.
  std::string strategyListDifferences() {
    std::map<int64_t, int> listed;
    for (int32_t row = 1;; ++row) {
      const panes::trading::StrategyRef s = list_->visibleRowStrategy(row);
      if (!s) {
        if (row > static_cast<int32_t>(list_->visibleIds().size()) + 16) break;
        continue;  // an account's header row
      }
      if (fieldText(s->account_id, sizeof s->account_id) == kMember) listed[s->id] = panes::trading::readDisplayValues(*s).quantity;
    }
    std::ostringstream out;
    forEachClientFutureStrategy([&](const FutureStrategy* s) {
      if (s == nullptr || fieldText(s->account_id, sizeof s->account_id) != kMember) return;
      const int lots = s->leg_count > 0 ? s->legs[0].accumulate_quantity : 0;
      // A flat shadow is closed with its leader when the leader closes (the list's running class then
      // drops it): it is wanted there while it is open.
      const bool open = s->status != kStrategyClosed && s->status != kStrategyForceClosed;
      const bool wanted = lots != 0 || (following_ && s->id == shadowId_ && open);
      if (!wanted) return;
      const auto it = listed.find(s->id);
      if (it == listed.end())
        out << "策略列表 has no row of the member's strategy " << s->sequence << " (" << lots << " lots, status " << s->status
            << (s->id == shadowId_ ? ", the shadow" : "") << ")\n";
      else if (it->second != lots)
        out << "策略列表 shows " << it->second << " lots of the member's strategy " << s->sequence << ", it holds " << lots << "\n";
    });
    return out.str();
  }

  uint32_t seed_;
  std::string leader_;
  int64_t leaderId_ = 0;
  int64_t groupId_ = 0;
  int64_t shadowId_ = 0;
  bool following_ = false;
  int leaderBase_ = 0, leaderBaseBefore_ = 0, shadowBase_ = 0;
  int lastShadowLots_ = 0;
  panes::trading::CDockingCTPStrategyWnd* list_ = nullptr;
};

// The seeds of the suite, or those KS_SESSION_SEEDS names.
std::vector<uint32_t> copySeeds() {
  std::vector<uint32_t> seeds{7, 8};
  if (const char* text = std::getenv("KS_SESSION_SEEDS"); text != nullptr && *text != '\0') {
    seeds.clear();
    std::stringstream in(text);
    for (std::string one; std::getline(in, one, ',');)
      if (!one.empty()) seeds.push_back(static_cast<uint32_t>(std::strtoul(one.c_str(), nullptr, 10)));
  }
  return seeds;
}

// One test per seed, CopySeeds/TraderSession.CopyTradingTellsOneTruth/<seed> (a suite of its own: the
// other session tests of TraderSession have fixtures of their own).
const bool registered = [] {
  for (const uint32_t seed : copySeeds())
    ::testing::RegisterTest("CopySeeds/TraderSession", ("CopyTradingTellsOneTruth/" + std::to_string(seed)).c_str(), nullptr, nullptr,
                            __FILE__, __LINE__, [seed]() -> CopyTradingSession* { return new CopyTradingSession(seed); });
  return true;
}();

}  // namespace
}  // namespace first_day_test
