// A trader's session over three replayed days: the replay's speed changed with the replay pane's own
// buttons (opened from the 系统 menu) among ladder orders, cancels and waits, and at the end of each
// day "全速" clicked so that the day's end and the paper CTP's settlement come within seconds. After
// every action the views tell one truth as in the seeded session; after each settlement the funds
// pane shows the new trading day (上次结算准备金 the settled balance, the day's fees and profit from
// zero) with one notice of it, and the working orders, positions and strategies still agree.
//
// KS_SESSION_SEEDS names the seed (the first one of the list), KS_SESSION_SCRIPT replays a printed
// action list ("速度/3;挂买/2;日终/0;...").

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "panes/settings/replay/local_replay_pane.h"
#include "paperctp/paper_process_state.h"
#include "session_driver.h"

namespace first_day_test {
namespace {

using panes::settings::CDockingPaperCtpReplayWnd;

class TraderSession : public SessionDriver {
 protected:
  // Three replayed days of short sessions: two settlements.
  std::string sampleOptions() const override { return "--days 3 --history-days 3 --session-minutes 20"; }

  // The replay pane from the 系统 menu's 模拟回测, showing the replay's progress.
  bool openReplayPane() {
    runMenuCommand(u"系统", 10895);
    replay_ = awaitPane<CDockingPaperCtpReplayWnd>();
    if (replay_ == nullptr) return fail("系统 > 模拟回测 opened no replay pane");
    if (!uit::PumpUntil([&] { return replay_->progressAvailable() && replay_->progress().state == 1; }, 10000))
      return fail("the replay pane shows no replay playing: " + replay_->statusLine());
    // In front and painted: its buttons laid out where the trader clicks them.
    platform::ui::UpdateWindow(replay_->hwnd());
    const platform::ui::RECT button = replay_->layout().rectOf(panes::settings::kReplaySpeed0);
    if (platform::ui::GetActiveWindow() != platform::ui::GetAncestor(replay_->hwnd(), platform::ui::GA_ROOT) ||
        button.right <= button.left)
      return fail("the replay pane opened behind the others or unpainted");
    return true;
  }

  // The operation log from the 交易 menu, where the notices of the settlements are listed.
  bool openNoticeLog() {
    runMenuCommand(u"交易", 10883);
    return awaitPane<panes::diag::CDockingOutputWnd>() != nullptr;
  }

  // A click on the replay pane's speed button (0-6: 0.5x ... 50x, 全速) as the trader gives it; done
  // once the pane shows the speed that the paper CTP's replay reports.
  Outcome clickSpeed(int button) {
    const int speed = panes::settings::kReplaySpeeds[static_cast<std::size_t>(button)];
    toFront(replay_->hwnd(), u"系统", 10895);
    platform::ui::UpdateWindow(replay_->hwnd());
    click(replay_->hwnd(), centreOf(replay_->hwnd(), replay_->layout().rectOf(button)));
    if (!uit::PumpUntil([&] {
          return replay_->progressAvailable() && replay_->progress().speed == speed && replay_->shownSpeed() == speed;
        }, 10000))
      fail(std::string("the replay pane's ") + panes::settings::kReplaySpeedCaptions[static_cast<std::size_t>(button)] +
           " left the replay at speed " + std::to_string(replay_->progress().speed) + " (shown " +
           std::to_string(replay_->shownSpeed()) + ", notice \"" + replay_->notice() + "\")");
    return Outcome::Done;
  }

  // The day's end: "全速" until the paper CTP has settled the day, then the drawn speed (0-5) again.
  Outcome throughTheDaysEnd(int button) {
    const uint64_t settled = paperCTP::settlementsCommitted();
    if (replay_->progress().dayIndex + 1 >= replay_->progress().dayCount) return Outcome::Skipped;  // the last day
    clickSpeed(6);
    if (!uit::PumpUntil([&] { return paperCTP::settlementsCommitted() > settled; }, 60000))
      fail("at full speed the replay did not reach the day's end (" + replay_->statusLine() + ")");
    clickSpeed(button);
    return Outcome::Done;
  }

  // What the funds pane and the notices show of the day just settled, beside the paper CTP's books:
  // empty once the new day is shown.
  std::string settledDayDifferences() {
    std::ostringstream out;
    const std::string settledBalance = money2(PaperBooks::account("PreBalance"));
    if (fundsPaneValue(*funds_, "上次结算准备金") != settledBalance)
      out << "上次结算准备金: funds pane " << fundsPaneValue(*funds_, "上次结算准备金") << ", the settled balance "
          << settledBalance << "\n";
    if (const int notices = noticesHolding("已结算"); notices != settlements_)
      out << notices << " notices of a settled day after " << settlements_ << " settlements\n";
    // The notice names the day the counter closed, not one the books held before the replay began.
    const std::string day = paperCTP::lastSettledTradingDay();
    if (noticesHolding("模拟回测交易日 " + day + " 已结算") != 1) out << "no notice names the settled day " << day << "\n";
    return out.str();
  }

  // After an action: the views agree, and when the paper CTP settled a day meanwhile, the funds pane
  // shows the new one.
  void checkSettlement(const std::string& after) {
    const uint64_t now = paperCTP::settlementsCommitted();
    if (now == settledSeen_) return;
    settlements_ += static_cast<int>(now - settledSeen_);
    settledSeen_ = now;
    std::string last;
    if (!uit::PumpUntil([&] {
          last = settledDayDifferences();
          return last.empty();
        }, 20000))
      fail("after the settlement in " + after + ":\n" + last);
    // The day's fees and profit start from zero: no trade of the new day yet when nothing rests.
    if (PaperBooks::workingOrders().empty() && (fundsPaneValue(*funds_, "手续费") != "0.00" ||
                                                fundsPaneValue(*funds_, "期货平仓盈亏") != "0.00"))
      fail("after the settlement in " + after + ": 手续费 " + fundsPaneValue(*funds_, "手续费") + ", 期货平仓盈亏 " +
           fundsPaneValue(*funds_, "期货平仓盈亏") + " on a day without trades");
  }

  // The trader's wheel over the ladder until the row of the tick index shows: the ladder follows the
  // market only while the mouse is off its rows, and the last click left it on them.
  void bringIntoView(double index) {
    const platform::ui::HWND root = platform::ui::GetAncestor(dom_->hwnd(), platform::ui::GA_ROOT);
    platform::ui::SetActiveWindow(root);
    platform::ui::SetFocus(dom_->hwnd());
    for (int i = 0; i < 100 && !ladderShows(*dom_, index); ++i)
      uit::Wheel(dom_->ladder().centreTick < index ? 120 : -120, centreOfClient(dom_->hwnd()), root);
  }
  Outcome ladderAt(panes::chart::dom::DomColumn column, double index) {
    bringIntoView(index);
    return ladder(column, index);
  }

  // The pane's window brought to the front as the trader does when others cover it: its menu command
  // again, which activates the pane that is open.
  void toFront(platform::ui::HWND pane, const std::u16string& menu, int command) {
    const platform::ui::HWND root = platform::ui::GetAncestor(pane, platform::ui::GA_ROOT);
    if (platform::ui::GetActiveWindow() == root) return;
    runMenuCommand(menu, command);
    if (!uit::PumpUntil([&] { return platform::ui::GetActiveWindow() == root; }, 10000))
      fail("the menu command " + std::to_string(command) + " did not bring its open pane to the front");
  }
  Outcome cancelInFront(int r) {
    toFront(orders_->hwnd(), u"交易", 7);
    const std::size_t before = PaperBooks::workingOrders().size();
    if (cancelInOrderPane(r) == Outcome::Skipped) return Outcome::Skipped;
    if (!uit::PumpUntil([&] { return PaperBooks::workingOrders().size() < before; }, 20000))
      fail("the order pane's double click on a working order left it working");
    return Outcome::Done;
  }

  // The actions of the session: the seeded session's orders and cancels (the row brought into view
  // first), short waits, the speed buttons and the day's end.
  static const std::vector<Action>& dayActions() {
    using panes::chart::dom::DomColumn;
    const auto self = [](SessionDriver& s) -> TraderSession& { return static_cast<TraderSession&>(s); };
    static const std::vector<Action> table = [&] {
      std::vector<Action> out = {
          {"挂买", 8, 1, 5, [=](SessionDriver& s, int k) { return self(s).ladderAt(DomColumn::Bid, self(s).bidIndex() - k); }},
          {"挂卖", 8, 1, 5, [=](SessionDriver& s, int k) { return self(s).ladderAt(DomColumn::Ask, self(s).askIndex() + k); }},
          {"成交买", 4, 2, 4, [=](SessionDriver& s, int k) { return self(s).ladderAt(DomColumn::Bid, self(s).askIndex() + k); }},
          {"成交卖", 4, 2, 4, [=](SessionDriver& s, int k) { return self(s).ladderAt(DomColumn::Ask, self(s).bidIndex() - k); }},
      };
      for (const Action& a : SessionDriver::actions()) {
        const std::string name = a.name;
        if (name == "阶梯撤单") out.push_back(a);
        if (name == "委托撤单")
          out.push_back(Action{a.name, a.weight, a.lo, a.hi, [=](SessionDriver& s, int r) { return self(s).cancelInFront(r); }});
        if (name == "等待") out.push_back(Action{a.name, a.weight, 1, 3, a.run});
      }
      out.push_back({"速度", 6, 0, 5, [=](SessionDriver& s, int b) { return self(s).clickSpeed(b); }});
      out.push_back({"日终", 0, 0, 5, [=](SessionDriver& s, int b) { return self(s).throughTheDaysEnd(b); }});
      return out;
    }();
    return table;
  }
  static const Action& action(const std::string& name) {
    for (const Action& a : dayActions())
      if (name == a.name) return a;
    return dayActions().front();
  }

  void step(const Action& a, int number) {
    runOne(a, number);
    if (failure().empty()) checkSettlement(std::string(a.name) + "/" + std::to_string(number));
  }

  // Days of drawn actions, each ended at full speed, until two settlements are behind.
  void runDays(std::mt19937& random, int actionsPerDay) {
    int total = 0;
    for (const Action& a : dayActions()) total += a.weight;
    for (int day = 0; day < 3 && failure().empty(); ++day) {
      for (int drawn = 0, done = 0; done < actionsPerDay && drawn < 4 * actionsPerDay && failure().empty(); ++drawn) {
        int pick = std::uniform_int_distribution<int>(0, total - 1)(random);
        std::size_t k = 0;
        while (pick >= dayActions()[k].weight) pick -= dayActions()[k++].weight;
        const Action& a = dayActions()[k];
        const std::size_t before = this->done().size();
        step(a, std::uniform_int_distribution<int>(a.lo, a.hi)(random));
        if (this->done().size() > before) ++done;
      }
      if (day < 2 && failure().empty()) step(action("日终"), std::uniform_int_distribution<int>(1, 5)(random));
    }
  }
  void runDayScript(const std::string& text) {
    std::stringstream in(text);
    for (std::string one; std::getline(in, one, ';') && failure().empty();) {
      const std::size_t slash = one.find('/');
      const std::string name = one.substr(0, slash);
      const Action& a = action(name);
      if (name != a.name) {
        fail("the script names no action " + name);
        return;
      }
      step(a, slash == std::string::npos ? 0 : std::atoi(one.c_str() + slash + 1));
    }
  }

  CDockingPaperCtpReplayWnd* replay_ = nullptr;
  uint64_t settledSeen_ = 0;
  int settlements_ = 0;
};

TEST_F(TraderSession, AcrossSettlements) {
  ASSERT_TRUE(openSession()) << "the session's start: " << failure();
  ASSERT_TRUE(openNoticeLog()) << "交易 > 操作日志 opened no log";
  ASSERT_TRUE(openReplayPane()) << failure();
  settledSeen_ = paperCTP::settlementsCommitted();
  if (const char* script = std::getenv("KS_SESSION_SCRIPT"); script != nullptr && *script != '\0') {
    runDayScript(script);
  } else {
    const char* seeds = std::getenv("KS_SESSION_SEEDS");
    std::mt19937 random(seeds != nullptr && *seeds != '\0' ? static_cast<uint32_t>(std::strtoul(seeds, nullptr, 10)) : 44);
    runDays(random, 8);
  }
  EXPECT_TRUE(failure().empty()) << failure() << "\nactions (KS_SESSION_SCRIPT replays them):\n" << script();
  EXPECT_EQ(settlements_, 2) << "the session ran through two settlements\nactions: " << script();
  std::printf("[session] across settlements: %zu actions, %zu skipped, %d settlements; %s\n", done().size(), skipped(),
              settlements_, counts().c_str());
  for (const std::string& n : notes()) std::printf("[session] seen: %s\n", n.c_str());
}

}  // namespace
}  // namespace first_day_test
