// The local replay pane: its status and source texts, the speed and state shown before the back end
// reports them, the button layout and the saved picker; offscreen with the real back end on the paper
// CTP replaying the sample day: speed, play, pause and the product filter driven by clicks, the
// finished day pictured at scales 1.0 and 1.5, the restart that asks first and then re-applies the
// source, and a file put into use through the mapping pane, with the refusals that change nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/app_settings.h"
#include "core/code_page.h"
#include "paper_front_end.h"
#include "panes/settings/replay/csv_mapping_pane.h"
#include "panes/settings/replay/local_replay_pane.h"
#include "panes/settings/replay/replay_display.h"
#include "paperctp/csv_profile.h"
#include "platform/os/debug_output.h"
#include "platform/ui/input.h"
#include "settings_ui_fixture.h"
#include "ui/controls/popups/product_select_wnd.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/workspace.h"

namespace {

using namespace settings_ui_test;
using panes::settings::CDockingPaperCtpReplayWnd;
using panes::settings::ReplayProgressFields;

// Checks the replay pane from its pure functions up to a live replay. The first tests pass
// hand-made progress values to the text, pending-display and layout functions and need neither a
// window nor a back end. The fixture tests open real panes in workspaces, send them mouse messages
// and poll until the back end reports the expected state. Application settings and pane services
// outlive a single test, so the fixture resets them around each one. A live test boots the back
// end and logs the paper account in before it drives the replay.
ReplayProgressFields progress(int state, int time, int64_t rows, int64_t total, int speed = 100) {
  return ReplayProgressFields{state, time, rows, total, speed};
}
// The same on day `index` of `count` days replayed one after another, replayed as `day`.
ReplayProgressFields onDay(ReplayProgressFields p, int day, int index, int count) {
  // The index counts from 0 while the shown text counts from 1: day index 1 of 3 reads "第 2/3 天".
  // The argument is a copy, so the caller's value stays as it was.
  p.replayDay = day;
  p.dayIndex = index;
  p.dayCount = count;
  return p;
}

TEST(LocalReplayPaneTexts, TheStatusAndSourceLinesFollowTheProgressAndThePath) {
  // Times are packed as HHMMSS without leading zeros, so 93005 must read 09:30:05 and 5 must read
  // 00:00:05. Unavailability wins over everything else: the first case has state 1 and valid
  // counts, yet shows the log-in hint. State 3 with a total of 0 means nothing could be read, not
  // that the day is over. A state outside 1 to 3, such as 7, reads as not started, and the trading
  // day appears only when more than one day is replayed.
  struct Case {
    ReplayProgressFields p;
    bool available;
    const char* line;
  } cases[] = {
      {progress(1, 93005, 10, 3000), false, "状态: 请在系统参数启用模拟回测，并单独登录模拟回测账户。"},
      {progress(3, 150000, 0, 0), true, "状态: 未读取到可回放数据，请重新选择 CSV 文件并核对列映射。"},
      {progress(3, 150000, 3000, 3000), true, "状态: 已播完   15:00:00   3000 / 3000 行"},
      {progress(1, 93005, 12, 3000), true, "状态: 播放中   09:30:05   12 / 3000 行"},
      {progress(2, 5, 1, 2), true, "状态: 已暂停   00:00:05   1 / 2 行"},
      {progress(0, 0, 0, 0), true, "状态: 未开播   00:00:00   0 / 0 行"},
      {progress(7, 210000, 5, 9), true, "状态: 未开播   21:00:00   5 / 9 行"},
      {onDay(progress(1, 210000, 5, 9), 20261218, 1, 3), true, "状态: 播放中   21:00:00   5 / 9 行   交易日 20261218  第 2/3 天"},
      {onDay(progress(3, 150000, 9, 9), 20261221, 2, 3), true, "状态: 已播完   15:00:00   9 / 9 行   交易日 20261221  第 3/3 天"},
      {onDay(progress(1, 93005, 12, 3000), 20261217, 0, 1), true, "状态: 播放中   09:30:05   12 / 3000 行"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(panes::settings::replayStatusLine(c.p, c.available), c.line);
  }
  // Both kinds of slash must be cut off, so a Windows path shows its bare file name too. A path
  // without a folder stays whole, and an empty one gives the hint even though a format name is
  // passed.
  struct Source {
    const char* path;
    const char* line;
  } sources[] = {
      {"data/paperctp/ticks.csv", "文件: ticks.csv  格式: P"},
      {"D:\\ticks\\day.hqtxt", "文件: day.hqtxt  格式: P"},
      {"day.tsv", "文件: day.tsv  格式: P"},
      {"", "请先选择行情 CSV 文件并配置列映射。"},
  };
  for (const Source& s : sources) EXPECT_EQ(panes::settings::replaySourceLine(s.path, "P"), s.line);

  // The record is filled by byte offset, which pins the layout the reader depends on: 4-byte
  // fields at 0, 4 and 24, 8-byte fields at 8 and 16. Each field has its own value, so a swapped
  // pair would show. The total of 2^40 does not fit in 32 bits and would come back wrong if it
  // were read as a 4-byte number.
  ReplayProgress record{};
  const int32_t state = 2, time = 101112, speed = 5000;
  const int64_t rows = 7, total = 1LL << 40;
  std::memcpy(record.data(), &state, 4);
  std::memcpy(record.data() + 4, &time, 4);
  std::memcpy(record.data() + 8, &rows, 8);
  std::memcpy(record.data() + 16, &total, 8);
  std::memcpy(record.data() + 24, &speed, 4);
  const ReplayProgressFields read = panes::settings::replayProgressFields(record);
  EXPECT_EQ(std::vector<int64_t>({read.state, read.time, read.rows, read.total, read.speed}),
            std::vector<int64_t>({2, 101112, 7, 1LL << 40, 5000}));
}

// The hint to choose a file shows only while the replay has nothing to play: the sample the back end
// was configured with plays without a file chosen here, and the pane says so.
TEST(LocalReplayPaneTexts, TraderReadsTheChooseFileHintOnlyWithoutData) {
  const std::string hint = "请先选择行情 CSV 文件并配置列映射。";
  // What counts is whether there are rows to play, not whether the replay has started: state 0
  // with a total of 3000 shows no hint, state 0 with a total of 0 does. The last case has rows as
  // well, but they are not believed while the replay is unavailable.
  const struct {
    ReplayProgressFields p;
    bool available;
    bool hinted;
  } cases[] = {
      {progress(1, 93000, 12, 3000), true, false},  // the sample plays
      {progress(2, 93000, 12, 3000), true, false},  // paused in it
      {progress(3, 150000, 3000, 3000), true, false},
      {progress(0, 0, 0, 3000), true, false},   // loaded, not started
      {progress(0, 0, 0, 0), true, true},       // nothing to play
      {progress(1, 93000, 12, 3000), false, true},  // no answer from the replay
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.p.state << " " << c.p.rows << "/" << c.p.total << (c.available ? "" : " unavailable"));
    const std::string line =
        panes::settings::replaySourceLine("", "", panes::settings::replayHasData(c.p, c.available));
    EXPECT_EQ(line == hint, c.hinted) << line;
    if (!c.hinted) {
      EXPECT_EQ(line, "文件: 后台配置的样本行情 (conf/backend.json)");
    }
    EXPECT_EQ(panes::settings::replaySourceLine("data/day.csv", "P", panes::settings::replayHasData(c.p, c.available)),
              "文件: day.csv  格式: P") << "a chosen file is named either way";
  }
}

TEST(LocalReplayPaneTexts, AnAcceptedSpeedOrStateShowsUntilReportedOrTwoAndAHalfSecondsPass) {
  // Action 3 sets a speed in percent, where 200 is 2x and 0 is full speed; action 2 pauses. Since
  // 0 is a real speed, -1 stands for "nothing known". An accepted value covers the reported one
  // for up to 2500 ms inclusive: at 2500 the pane still shows 200, at 2501 it falls back to the
  // reported 100. Without progress there is nothing to fall back on, so an expired pause leaves -1
  // for both.
  struct Case {
    const char* what;
    int action, value;
    ReplayProgressFields reported;
    bool available;
    int64_t afterMs;
    int speed, state;  // shown afterwards
  } cases[] = {
      {"2x before any reply", 3, 200, progress(1, 0, 0, 1, 100), true, 0, 200, 1},
      {"2x not yet reported", 3, 200, progress(1, 0, 0, 1, 100), true, 2500, 200, 1},
      {"2x never reported", 3, 200, progress(1, 0, 0, 1, 100), true, 2501, 100, 1},
      {"2x reported", 3, 200, progress(1, 0, 0, 1, 200), true, 1000, 200, 1},
      {"full speed reported", 3, 0, progress(1, 0, 0, 1, 0), true, 10, 0, 1},
      {"pause waiting", 2, 0, progress(1, 0, 0, 1, 100), true, 1000, 100, 2},
      {"pause without progress", 2, 0, progress(1, 0, 0, 1, 100), false, 1000, -1, 2},
      {"pause expired without progress", 2, 0, progress(1, 0, 0, 1, 100), false, 3000, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    panes::settings::ReplayPendingDisplay pending;
    pending.accepted(c.action, c.value, 10000);
    // The command is accepted at 10000 and settled at 10000 plus the case's delay, so the expiry
    // is worked out from the clock values passed in and the test needs no waiting.
    pending.settle(c.reported, c.available, 10000 + c.afterMs);
    EXPECT_EQ(pending.shownSpeed(c.reported, c.available), c.speed);
    EXPECT_EQ(pending.shownState(c.reported, c.available), c.state);
  }
}

TEST(LocalReplayPaneLayout, ButtonsSitInTheirRowsAtTheScaleAndTheHitTestFindsOnlyThem) {
  using panes::settings::replayHitTest;
  // Buttons 0 to 6 share one row: from 58 to 370 in six steps is 52 a step, with each button 46
  // wide. Buttons 10 and 13 stand in the row below, and 16 one row further down.
  const auto l1 = panes::settings::replayLayout(RECT{0, 0, 560, 280}, 1.0f);
  EXPECT_EQ(l1.rectOf(0), (RECT{58, 62, 104, 84}));
  EXPECT_EQ(l1.rectOf(6), (RECT{370, 62, 416, 84}));
  EXPECT_EQ(l1.rectOf(10), (RECT{12, 94, 104, 118}));
  EXPECT_EQ(l1.rectOf(13), (RECT{312, 94, 432, 118}));
  EXPECT_EQ(l1.rectOf(16), (RECT{268, 120, 304, 144}));
  const auto l15 = panes::settings::replayLayout(RECT{0, 0, 840, 420}, 1.5f);
  // Written out as scaled parts: 12 + 150 from the left becomes 18 + 225, 10 + 52 from the top
  // becomes 15 + 78, and the 46 by 22 button becomes 69 by 33.
  EXPECT_EQ(l15.rectOf(2), (RECT{18 + 225, 15 + 78, 18 + 225 + 69, 15 + 78 + 33}));
  struct Hit {
    POINT p;
    int id;
  } hits[] = {{{58, 62}, 0}, {{103, 83}, 0}, {{104, 70}, -1}, {{110, 70}, 1}, {{50, 100}, 10},
              {{105, 100}, -1}, {{300, 130}, 16}, {{12, 40}, -1}, {{-1, -1}, -1}};
  // The right and bottom edges lie outside a button: (103, 83) is still button 0, while (104, 70)
  // falls into the gap before button 1. Points between buttons or outside the pane give -1.
  for (const Hit& h : hits) EXPECT_EQ(replayHitTest(l1, h.p), h.id) << h.p.x << "," << h.p.y;
}

// Collects what reaches the debugger output, from any thread.
class Trace : public platform::os::DebugSink {
 public:
  // The sink found at construction is put back on destruction, so the debug output does not keep a
  // pointer to a destroyed object. Nested instances must therefore end in reverse order.
  Trace() { previous_ = platform::os::installDebugSink(this); }
  ~Trace() override { platform::os::installDebugSink(previous_); }
  void write(std::string_view gbk) noexcept override {
    const std::lock_guard<std::mutex> lock(mutex_);
    text_.append(gbk);
  }
  // The collected text is GBK while the literals here are UTF-8, so the wanted text is converted
  // before the search. The pieces are joined as they arrive, so a message written in several parts
  // is found too.
  bool has(const char* utf8) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return text_.find(utf8ToAcpString(utf8)) != std::string::npos;
  }

 private:
  std::mutex mutex_;
  std::string text_;
  platform::os::DebugSink* previous_ = nullptr;
};

class LocalReplayPaneTest : public SettingsUiTest {
 protected:
  // The settings are reset before the test as well as after it, so a path chosen elsewhere cannot
  // reach a pane made here. The pane types have to be registered before make() can create a pane
  // by type.
  void SetUp() override {
    SettingsUiTest::SetUp();
    resetAppSettingsForTest();
    panes::settings::registerLocalReplayPaneType();
    panes::settings::registerCsvMappingPaneType();
  }
  void TearDown() override {
    // The workspaces and their panes go first, while the back end they talk to still exists. The
    // services are then replaced by empty ones, because a test may have installed callbacks that
    // refer to its own local variables.
    for (auto* ws : workspaces_) QKWorkspaceList::instance().removeWorkspace(ws);
    PumpFor(1);
    ui::docking::installPaneBaseServices(ui::docking::PaneBaseServices{});
    front.reset();
    resetAppSettingsForTest();
    SettingsUiTest::TearDown();
  }
  // Kept out of SetUp because some tests need a pane without a back end. A fatal failure in here
  // only leaves this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as
  // well.
  void boot() {
    front = std::make_unique<settings_paper_test::PaperFrontEnd>();
    ASSERT_NO_FATAL_FAILURE(front->boot(29641, 29642));
  }
  // The paper account logged in and its replay at the end of the sample day.
  void logInPaper(CDockingPaperCtpReplayWnd* p) {
    std::string text;
    int32_t code = 0;
    ASSERT_TRUE(front->proxy->StartAccount("PAPERCTP", &text, &code)) << text;
    // A started account is not enough: later steps rely on progress being available and on the
    // replay standing at its end, state 3.
    ASSERT_TRUE(waitPolled(p, [p] { return p->progressAvailable() && p->progress().state == 3; }));
  }
  // Polls as the pane's timer does until the condition holds.
  static bool waitPolled(CDockingPaperCtpReplayWnd* p, const std::function<bool()>& done) {
    // Each pass polls before it checks the condition, so the condition sees what this poll brought
    // and not what an earlier one left behind.
    return uit::PumpUntil(
        [&] {
          p->poll();
          return done();
        },
        30000);
  }
  // A replay pane in a workspace of its own whose manager fills the rectangle.
  CDockingPaperCtpReplayWnd* make(RECT r) {
    auto& host = top(r);
    // The key and the number grow with the workspaces made so far, for example "replay0" with
    // 31500 and then "replay1" with 31501, so two panes in one test do not collide.
    const std::string key = "replay" + std::to_string(workspaces_.size());
    QKWorkspace* ws = QKWorkspaceList::instance().createWorkspace(key, u"T", host.hwnd(),
                                                                  31500 + static_cast<int>(workspaces_.size()));
    if (ws == nullptr) return nullptr;
    // Recorded before the pane is created, so TearDown removes the workspace even if the creation
    // fails. The failure itself is returned as null, and the caller has to assert on it.
    workspaces_.push_back(ws);
    MoveWindow(ws->manager.hwnd(), 0, 0, r.right - r.left, r.bottom - r.top, false);
    ws->setVisible(true);
    QKWorkspaceList::instance().current = ws;
    auto* p = static_cast<CDockingPaperCtpReplayWnd*>(
        createPaneByType(panes::settings::kLocalReplayPaneType, u"模拟回测", 1062, ws->manager.hwnd()));
    if (p == nullptr) return nullptr;
    ws->manager.dockPane(p, nullptr, 1.0f);
    PumpFor(5);
    return p;
  }
  static void click(CDockingPaperCtpReplayWnd* p, int id) {
    // The position comes from the pane's current layout, so a click lands in the middle of the
    // button at whatever scale the pane has. SendMessage returns only once the pane has handled
    // the message, so what a click changes at once can be checked on the next line.
    const RECT r = p->layout().rectOf(id);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, at);
    SendMessage(p->hwnd(), WM_LBUTTONUP, 0, at);
  }
  static std::string writeData(const char* name, int lines) {
    // Takes the first lines of the sample day, so the result has the columns the built-in profile
    // expects. The first line counts as data: 10 copied lines are later reported as a total of 10
    // rows. The sample is found relative to the working directory, so the test depends on where it
    // is started.
    std::ifstream day(std::filesystem::current_path() / "data" / "paperctp" / "ticks_20240610.csv", std::ios::binary);
    std::string line, text;
    for (int i = 0; i < lines && std::getline(day, line); ++i) text += line + "\n";
    const auto path = std::filesystem::current_path() / "data" / name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  std::unique_ptr<settings_paper_test::PaperFrontEnd> front;
  std::vector<QKWorkspace*> workspaces_;
};

TEST_F(LocalReplayPaneTest, WithoutABackEndTheStatusAsksForTheSimulatedAccountAndNothingIsApplied) {
  CDockingPaperCtpReplayWnd* p = make({0, 0, 560, 280});
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->saveInLayout());
  p->poll();
  EXPECT_FALSE(p->progressAvailable());
  EXPECT_EQ(p->statusLine(), "状态: 请在系统参数启用模拟回测，并单独登录模拟回测账户。");
  click(p, 2);
  EXPECT_EQ(p->shownSpeed(), -1) << "controls do nothing without a client proxy";
  std::string error;
  // A refused apply must leave no trace: neither the pane's source nor the saved settings may take
  // the path, or a later start would use a file that was never applied.
  EXPECT_FALSE(p->applyDataSource("data/paperctp/ticks_20240610.csv", "", error));
  EXPECT_EQ(error, "连接尚未就绪");
  EXPECT_EQ(p->sourcePath(), "");
  EXPECT_EQ(appSettings().backtestCsvPath, "");
}

// A restart whose log-in again was refused ends, and the pane says why.
TEST_F(LocalReplayPaneTest, ARefusedLogInOfTheRestartIsSaidInThePane) {
  CDockingPaperCtpReplayWnd* p = make({0, 0, 560, 280});
  ASSERT_NE(p, nullptr);
  auto answer = std::make_unique<panes::settings::ReplayRestartAnswer>();
  answer->error = "PAPERCTP2: 模拟回测须单独登录";
  // release() gives the answer away with the message, so the test no longer frees it. The message
  // has been handled when SendMessage returns, which is why the checks need no pumping.
  SendMessage(p->hwnd(), panes::settings::kReplayRestartDoneMessage, 0, reinterpret_cast<LPARAM>(answer.release()));
  EXPECT_FALSE(p->restarting());
  EXPECT_EQ(p->notice(), "重新开始未能重新登录 PAPERCTP2: 模拟回测须单独登录");
}

TEST_F(LocalReplayPaneTest, ASavedPickerOverItsLimitsIsIgnoredOnLoad) {
  CDockingPaperCtpReplayWnd* p = make({0, 0, 560, 280});
  ASSERT_NE(p, nullptr);
  // The cases run on one pane and build on each other: the oversized second case must leave
  // "a.csv" and "P" from the first. A path of 4096 and a profile of 128 characters are still
  // accepted, one more of either is not. A null expectation means the case's own value is taken.
  struct Case {
    std::string path, profile;
    const char* wantPath;
    const char* wantProfile;
  } cases[] = {
      {"a.csv", "P", "a.csv", "P"},
      {std::string(4097, 'x'), std::string(129, 'y'), "a.csv", "P"},
      {std::string(4096, 'x'), std::string(128, 'y'), nullptr, nullptr},
  };
  for (const Case& c : cases) {
    Json::Value state(Json::objectValue);
    state["replayPicker"]["path"] = c.path;
    state["replayPicker"]["profile"] = c.profile;
    p->loadState(state);
    EXPECT_EQ(p->rememberedPath(), c.wantPath != nullptr ? std::string(c.wantPath) : c.path);
    EXPECT_EQ(p->rememberedProfile(), c.wantProfile != nullptr ? std::string(c.wantProfile) : c.profile);
  }
  Json::Value wrongTypes(Json::objectValue);
  // A path that is a number and a missing profile are ignored without an error. The 4096
  // characters checked next are those of the last accepted case, and saving writes these
  // remembered values back.
  wrongTypes["replayPicker"]["path"] = 5;
  p->loadState(wrongTypes);
  EXPECT_EQ(p->rememberedPath().size(), 4096u);
  Json::Value saved;
  p->saveState(saved);
  EXPECT_EQ(saved["replayPicker"]["profile"].asString(), std::string(128, 'y'));
}

TEST_F(LocalReplayPaneTest, TheFinishedSampleDayShowsAtBothScales) {
  ASSERT_NO_FATAL_FAILURE(boot());
  appSettings().backtestCsvPath = "data/paperctp/ticks_20240610.csv";
  appSettings().backtestCsvProfile = paperCTP::kBuiltInProfileName;
  struct Case {
    // The second rectangle is 840 by 420, which is 560 by 280 times 1.5.
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 560, 280}, "local_replay_pane"}, {{1400, 100, 2240, 520}, "local_replay_pane_150"}};
  bool loggedIn = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    // Moves the cursor away from both rectangles, so the mouse is not over the pane when the
    // picture is taken.
    SetCursorPos(3000, 3000);
    CDockingPaperCtpReplayWnd* p = make(c.where);
    ASSERT_NE(p, nullptr);
    if (!loggedIn) {
      ASSERT_NO_FATAL_FAILURE(logInPaper(p));
    }
    loggedIn = true;
    // The second pane is new and knows no progress yet. The account is logged in only once, so
    // this pane has to learn the finished state through its own polls.
    ASSERT_TRUE(waitPolled(p, [p] { return p->progress().state == 3; }));
    EXPECT_EQ(p->statusLine().rfind("状态: 已播完", 0), 0u) << p->statusLine();
    EXPECT_EQ(p->shownSpeed(), 0) << "full speed is the reported 0";
    p->setDirty();
    expectPicture(c.where, c.picture, 40, 600);
  }
}

TEST_F(LocalReplayPaneTest, ClicksSetTheSpeedPlayPauseAndTheProductFilterInTheBackEnd) {
  ASSERT_NO_FATAL_FAILURE(boot());
  Trace trace;
  CDockingPaperCtpReplayWnd* p = make({0, 0, 560, 280});
  ASSERT_NE(p, nullptr);
  ASSERT_NO_FATAL_FAILURE(logInPaper(p));

  click(p, 2);  // "2x": shown at once, before any reply
  EXPECT_EQ(p->shownSpeed(), 200);
  ASSERT_TRUE(waitPolled(p, [p] { return p->progress().speed == 200; }));
  click(p, 0);  // "0.5x": slow enough to see it play
  ASSERT_TRUE(waitPolled(p, [p] { return p->progress().speed == 50; }));
  click(p, panes::settings::kReplayPlay);
  // The last poll still said finished, so the 1 shown here comes from the accepted command and not
  // from a report.
  EXPECT_EQ(p->shownState(), 1);
  ASSERT_TRUE(waitPolled(p, [p] { return p->progress().state == 1; })) << p->statusLine();
  click(p, panes::settings::kReplayPause);
  ASSERT_TRUE(waitPolled(p, [p] { return p->progress().state == 2; })) << p->statusLine();
  // The row count is taken while paused and compared after a further poll, which shows that the
  // replay really stands still and does not merely carry the paused state.
  const int64_t rows = p->progress().rows;
  click(p, panes::settings::kReplayPause);  // pausing a paused replay succeeds and changes nothing
  EXPECT_EQ(p->notice(), "");
  p->poll();
  EXPECT_EQ(p->progress().state, 2);
  EXPECT_EQ(p->progress().rows, rows);

  // Pressed on one button, released on another: nothing.
  const RECT play = p->layout().rectOf(panes::settings::kReplayPlay);
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(play.left + 2, play.top + 2));
  EXPECT_EQ(p->pressedButton(), panes::settings::kReplayPlay);
  // The point (2, 2) lies left of and above the buttons, so the release hits none of them. The
  // press is forgotten and the replay stays paused.
  SendMessage(p->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(p->pressedButton(), -1);
  EXPECT_EQ(p->shownState(), 2);

  click(p, panes::settings::kReplayFilter);
  auto* picker = dynamic_cast<ui::controls::CPopupProductSelectWnd*>(Window::fromHandle(GetActiveWindow()));
  ASSERT_NE(picker, nullptr) << "without a filter the product picker opens";
  picker->onPick(4, "", "", "", "PAPERCTP");
  EXPECT_EQ(p->filterShown(), "") << "an empty product is ignored";
  picker->onPick(4, "rb", "rb", "SHFE", "PAPERCTP");
  EXPECT_EQ(p->filterShown(), "rb");
  // The pane's own text would change even if the filter went no further, so the count in the debug
  // output is checked as well: one prefix after the pick, none after the clearing.
  EXPECT_TRUE(trace.has("过滤更新: 1 个品种前缀"));
  // The picker has to be gone before the next click, because the last check looks at the active
  // window and would otherwise find this one.
  DestroyWindow(picker->hwnd());
  PumpFor(5);
  click(p, panes::settings::kReplayFilter);  // with a filter set the click clears it, no picker
  EXPECT_EQ(p->filterShown(), "");
  EXPECT_TRUE(trace.has("过滤更新: 0 个品种前缀"));
  EXPECT_EQ(dynamic_cast<ui::controls::CPopupProductSelectWnd*>(Window::fromHandle(GetActiveWindow())), nullptr);
}

TEST_F(LocalReplayPaneTest, RestartAsksFirstThenReappliesTheSourcePlaysAndReloadsTheCharts) {
  ASSERT_NO_FATAL_FAILURE(boot());
  int reloads = 0;
  ui::docking::PaneBaseServices services;
  auto& mainWindow = top(RECT{0, 300, 100, 400});
  services.mainFrameWindow = [&mainWindow] { return mainWindow.hwnd(); };
  // Counts the calls, so the checks below can tell one reload from several. The callbacks refer to
  // local variables and may be used only until TearDown replaces the services.
  services.reloadPaperCtpChartPanes = [&reloads] { return ++reloads; };
  ui::docking::installPaneBaseServices(services);
  CDockingPaperCtpReplayWnd* p = make({0, 0, 560, 280});
  ASSERT_NE(p, nullptr);
  ASSERT_NO_FATAL_FAILURE(logInPaper(p));
  // Ten rows make the source recognisable: after the restart, a total of 10 shows that this file
  // plays and not the account's default day.
  const std::string shortDay = writeData("short_day.csv", 10);
  std::string error;
  ASSERT_TRUE(p->applyDataSource(shortDay, paperCTP::kBuiltInProfileName, error)) << error;
  EXPECT_EQ(reloads, 1) << "a change of source reloads the paper charts";

  click(p, panes::settings::kReplayRestart);
  // The box is answered after the click has returned, so the confirmation does not hold up the
  // click. Cancelling must leave the pane as it was, which the second click then relies on.
  EXPECT_EQ(takeBox(ui::controls::ConfirmCancel),
            "模拟回测|重新开始将重新登录模拟回测账户，并把它的资金、持仓和委托重置为初始状态。\n继续吗？");
  EXPECT_FALSE(p->restarting()) << "cancelled: nothing restarts";
  click(p, panes::settings::kReplayRestart);
  takeBox(ui::controls::ConfirmOk);
  EXPECT_TRUE(p->restarting());
  // The source cannot be applied until the account is logged in again, so it is kept as pending
  // until then.
  EXPECT_TRUE(p->reapplyPending());
  // The account logs in again on its default day; the first poll that finds it re-applies the
  // short day and plays it.
  ASSERT_TRUE(waitPolled(p, [p] { return !p->restarting(); })) << p->statusLine();
  EXPECT_FALSE(p->reapplyPending());
  // One reload came from applyDataSource() above, one comes from the re-apply and one from the end
  // of the restart: 1 + 1 + 1 = 3.
  EXPECT_EQ(reloads, 3) << "the re-apply and the end of the restart";
  ASSERT_TRUE(waitPolled(p, [p] { return p->progress().state == 3; })) << p->statusLine();
  EXPECT_EQ(p->progress().total, 10);
  EXPECT_EQ(p->progress().rows, 10);
  EXPECT_EQ(p->sourcePath(), shortDay);
  // The replay is back before the account's login has finished: the test ends after it.
  EXPECT_TRUE(waitPolled(p, [this] { return front->proxy->isAccountLoggedIn("PAPERCTP"); }));
}

TEST_F(LocalReplayPaneTest, AFileGoesIntoUseThroughTheMappingPaneAndRefusalsChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(boot());
  CDockingPaperCtpReplayWnd* p = make({0, 0, 900, 600});
  ASSERT_NE(p, nullptr);
  ASSERT_NO_FATAL_FAILURE(logInPaper(p));
  const std::string day = writeData("mapped_day.csv", 25);

  // Called directly in place of a file dialog. Choosing a file only remembers it and opens the
  // mapping pane; the source changes when the mapping is confirmed.
  p->onCsvFileChosen(day);
  EXPECT_EQ(p->rememberedPath(), day);
  std::vector<ui::docking::CDockingWndZRBase*> mapping;
  ui::docking::collectPanesOfTypeInWorkspace(panes::settings::kCsvMappingPaneType, workspaces_.front(), mapping);
  ASSERT_EQ(mapping.size(), 1u);
  auto* m = static_cast<panes::settings::CDockingPaperCtpCsvMappingWnd*>(mapping.front());
  for (auto& r : m->grid()->rows)
    if (r.id == 1) r.choiceIndex = 1;  // the built-in profile
  // The choice was written straight into the grid row, past the grid's own handling, so the pane
  // has to be told to read it again before it can be savable.
  m->reselect();
  ASSERT_TRUE(m->savable()) << m->status();
  SendMessage(m->confirmButton().hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(5, 5));
  SendMessage(m->confirmButton().hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(p->sourcePath(), day);
  EXPECT_EQ(p->sourceProfile(), paperCTP::kBuiltInProfileName);
  EXPECT_EQ(p->rememberedProfile(), paperCTP::kBuiltInProfileName);
  ASSERT_TRUE(uit::PumpUntil([&] {
    // Emptied on each pass, so the result holds only the panes found this time. The mapping pane
    // closes some time after the click, which is why this is pumped for.
    mapping.clear();
    ui::docking::collectPanesOfTypeInWorkspace(panes::settings::kCsvMappingPaneType, workspaces_.front(), mapping);
    return mapping.empty();
  })) << "an apply that took closes the mapping pane";
  EXPECT_EQ(appSettings().backtestCsvPath, day);
  EXPECT_EQ(appSettings().backtestCsvProfile, paperCTP::kBuiltInProfileName);
  click(p, panes::settings::kReplayPlay);
  ASSERT_TRUE(waitPolled(p, [p] { return p->progress().state == 3; })) << p->statusLine();
  EXPECT_EQ(p->progress().total, 25) << "the back end read the new file";

  // Each case is meant to fail on one rule: "/etc/hosts.csv" has an allowed extension and fails
  // only for its place, and the unknown profile comes with a file that was accepted before. A
  // profile name of 64 bytes is already too long here, although the saved picker takes up to 128.
  struct Case {
    const char* what;
    std::string path;
    std::string profile;
    const char* error;
  } cases[] = {
      {"another extension", day + ".bin", "", "请选择 csv、txt、hqtxt 或 tsv 行情文件。"},
      {"outside the root and the home", "/etc/hosts.csv", "", "只能打开程序目录或用户主目录下的行情文件(须为普通文件)"},
      {"an unknown profile", day, "gone", "找不到格式 \"gone\""},
      {"a 64-byte profile name", day, std::string(64, 'p'), "文件路径或格式名称为空或过长"},
      {"an empty path", "", "", "文件路径或格式名称为空或过长"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(p->applyDataSource(c.path, c.profile, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(p->sourcePath(), day);
    EXPECT_EQ(appSettings().backtestCsvPath, day);
    // Polls again so that the back end is checked too: a total of 25 means it still plays the
    // earlier file.
    p->poll();
    EXPECT_EQ(p->progress().total, 25);
  }

  // The mapping pane's callback after the replay pane closed.
  p->onCsvFileChosen(day);
  mapping.clear();
  ui::docking::collectPanesOfTypeInWorkspace(panes::settings::kCsvMappingPaneType, workspaces_.front(), mapping);
  ASSERT_EQ(mapping.size(), 1u);
  // The earlier mapping pane has closed, so its pointer must not be used any more and is replaced
  // by the newly opened one.
  m = static_cast<panes::settings::CDockingPaperCtpCsvMappingWnd*>(mapping.front());
  // From here on p must not be used. The mapping pane still holds the chosen file, and its confirm
  // button has to notice that the replay pane is gone and say so.
  ui::docking::requestClosePane(p);
  PumpFor(5);
  ASSERT_TRUE(m->savable());
  SendMessage(m->confirmButton().hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(5, 5));
  SendMessage(m->confirmButton().hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(takeBox(), "CSV 列映射|回测控制窗口已关闭，请重新选择文件。");
}

}  // namespace
