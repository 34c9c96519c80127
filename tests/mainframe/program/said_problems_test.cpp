// What the workstation, as the program wires it, tells the user of its own spoiled files at start: one
// notice in the main window naming the file and what was used instead, and a warning line in the
// user's log, logs/multileg.log.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame_notices.h"
#include "mainframe/main_frame.h"
#include "platform/os/code_page.h"
#include "platform/ui/dialogs.h"
#include "program_fixture.h"
#include "transport/command_server.h"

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


// Every port the loopback servers may take is held by another program: the start-up says so in a box
// naming the ports, and ends (no login list that no account could ever leave).
TEST_F(SaidProblemsAtStart, LoopbackPortsAllTakenAreSaidInABoxAndTheStartUpEnds) {
  std::vector<std::unique_ptr<WebSocketCommandServer>> holders;
  for (int port = loopbackPorts_.command; port <= loopbackPorts_.command + 10; ++port) {
    holders.push_back(std::make_unique<WebSocketCommandServer>("another-program"));
    holders.back()->setSyncHandler([](const QKCommand&) { return QKResponse{}; });
    if (holders.back()->startOn("127.0.0.1", port) < 0) holders.pop_back();  // taken already: held all the same
  }
  std::vector<std::string> boxes;
  platform::ui::SetDialogTestResponder([&](std::u16string_view asked) -> std::optional<std::u16string> {
    boxes.push_back(platform::os::utf16ToUtf8(asked));
    return u"1";
  });
  EXPECT_FALSE(start());
  platform::ui::SetDialogTestResponder(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  const std::string ports = std::to_string(loopbackPorts_.command) + "-" + std::to_string(loopbackPorts_.command + 10);
  EXPECT_NE(boxes[0].find("本机传输层未能建立"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find(ports), std::string::npos) << boxes[0];
  EXPECT_EQ(mainWindow(), nullptr);
}

}  // namespace
}  // namespace program_wiring_test
