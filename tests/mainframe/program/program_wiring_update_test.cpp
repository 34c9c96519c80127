// The update side of the program as it is wired: "--update <pid> <target>" runs the self-update agent
// with the program's popups, and the agent's steps are logged beside the target.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/self_update_log.h"
#include "app/update_manifest.h"
#include "mainframe/update_popups.h"
#include "platform/os/process.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/timers.h"
#include "program_fixture.h"
#include "ui/controls/popup_wnd.h"

namespace program_wiring_test {
namespace {

namespace pui = platform::ui;

// Answers every update popup that opens (what a user pressing "确定" does), from a timer that runs
// inside the popups' own modal loops.
class PopupAnswerer : public pui::Window {
 public:
  int answered = 0;
  bool start() {
    if (!pui::IsClassRegistered("KsUpdateAnswerer")) pui::RegisterClass(pui::WNDCLASS{"KsUpdateAnswerer", 0, nullptr, nullptr});
    if (!create("KsUpdateAnswerer", u"", pui::WS_POPUP, 0, pui::RECT{0, 0, 1, 1}, nullptr)) return false;
    return pui::SetTimer(hwnd(), 1, 20) != 0;
  }
  pui::LRESULT windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) override {
    if (m == pui::WM_TIMER && openUpdatePopup() != nullptr && answered == seen_) {
      ++seen_;
      pui::PostMessage(openUpdatePopup(), ui::controls::kPopupCloseMessage, 1, 0);
      ++answered;
      return 0;
    }
    return defWindowProc(m, w, l);
  }

 private:
  int seen_ = 0;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST_F(ProgramWiringTest, TheStartUpChecksForAnUpdateAtTheAddressOfTheSettings) {
  // The fixture's settings name an update service on this machine that does not answer. The main
  // program logs beside itself: only what this start added is read.
  const std::size_t before = readFile(selfUpdateLogPath()).size();
  ASSERT_TRUE(start());
  const std::string log = readFile(selfUpdateLogPath()).substr(before);
  EXPECT_NE(log.find("main: checkAutoUpdate start"), std::string::npos) << log;
  EXPECT_NE(log.find("main: manifest curl=7 "), std::string::npos) << "refused by 127.0.0.1:9\n" << log;
  EXPECT_EQ(updateManifestUrl(), "https://127.0.0.1:9/autoupdate/autoupdate.json");
}

TEST_F(ProgramWiringTest, TheUpdateSwitchRunsTheAgentWithThePopupsAndLogsBesideTheTarget) {
  // A target that is not this program: the agent refuses it (and starts nothing) after its checks,
  // telling the user in its failure popup; the parent has already ended.
  const fs::path target = root_.path() / "kestrune";
  root_.write("kestrune", "not the installed program");
  platform::os::Process ended;
  ASSERT_TRUE(ended.start({"true"}));
  const long long parent = ended.id();
  platform::os::ProcessStatus status;
  ASSERT_EQ(ended.wait(-1, &status), platform::os::WaitResult::Ended);
  PopupAnswerer answerer;
  ASSERT_TRUE(answerer.start());

  KestruneApp app;
  wireProgram(app);
  EXPECT_FALSE(app.initInstance({"kestrune", "--update", std::to_string(parent), target.string()}));
  app.exitInstance();
  answerer.destroyWindow();

  const std::string log = readFile(root_.path() / "logs" / "self_update.log");
  EXPECT_NE(log.find("agent: start, parentPid=" + std::to_string(parent)), std::string::npos) << log;
  EXPECT_NE(log.find("agent: progress window created"), std::string::npos) << log;
  EXPECT_NE(log.find("treated as already exited"), std::string::npos) << log;
  EXPECT_NE(log.find("is not the installed program"), std::string::npos) << log;
  EXPECT_EQ(answerer.answered, 1) << "the failure was shown in the program's popup";
  EXPECT_EQ(openUpdatePopup(), nullptr);
}

}  // namespace
}  // namespace program_wiring_test
