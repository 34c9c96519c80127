// What the workstation, as the program wires it, tells the user of its own spoiled files at start: one
// notice in the main window naming the file and what was used instead, and a warning line in the
// user's log, logs/multileg.log.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "frame_notices.h"
#include "mainframe/main_frame.h"
#include "program_fixture.h"

namespace program_wiring_test {
namespace {

namespace uit = platform::ui::testing;

using SaidProblemsAtStart = ProgramWiringTest;

// The lines of the user's log so far.
std::string userLog(const fs::path& root) {
  std::ifstream in(root / "logs" / "multileg.log", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(SaidProblemsAtStart, ASpoiledFileIsOneNoticeNamingItAndALineOfTheUsersLog) {
  struct Case {
    const char* file;
    const char* text;
    const char* said;  // in the notice, after the file's name
  };
  const Case cases[] = {
      {"conf/backend.json",
       R"({"node_id": "wiring-test", "worker_thread_count": 1e12, "paperctp": {"enable": true, "tick_csv": "data/paperctp/ticks_20240610.csv", "speed_x100": "fast", "reset_on_login": true, "initial_balance": 1000000}})",
       "worker_thread_count=1000000000000"},
      // conf/config.json unparsable keeps the back-test off: the application tests hold that case.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string kept = root_.read(c.file);
    root_.write(c.file, c.text);
    ASSERT_TRUE(start());
    CMainFrame* frame = CMainFrame::instance();
    ASSERT_NE(frame, nullptr);
    const std::string name = "文件问题 " + (root_.path() / c.file).string() + ": ";
    EXPECT_TRUE(uit::PumpUntil([&] { return lastNoticeText(*frame).find(name) != std::string::npos; }, 10000))
        << lastNoticeText(*frame);
    EXPECT_NE(lastNoticeText(*frame).find(c.said), std::string::npos) << lastNoticeText(*frame);
    EXPECT_EQ(frame->lastNotice()->level, 2);
    const std::string log = userLog(root_.path());
    EXPECT_NE(log.find("[启动问题] " + name), std::string::npos);
    stop();
    root_.write(c.file, kept);
  }
}

}  // namespace
}  // namespace program_wiring_test
