#pragma once
// What the main frame tells the user, read by the tests of the running workstation: the status row's
// last notice, and the two toasts a fired trigger line and the session-close reminder bring up.

#include <cstring>
#include <string>

#include "mainframe/frame_messages.h"
#include "mainframe/main_frame.h"
#include "platform/os/code_page.h"
#include "platform/ui/message_loop.h"
#include "transport/proxy/proxy_messages.h"

namespace program_wiring_test {

// The status row's last notice in UTF-8, empty without one.
inline std::string lastNoticeText(const CMainFrame& frame) {
  return frame.lastNotice() != nullptr ? platform::os::gbkToUtf8(frame.lastNotice()->text) : std::string();
}

// Posts to the frame a fired trigger line that is no longer registered (its toast names the id) and
// a five-minute close reminder of 15:00 for the account; false when a post failed.
inline bool postTriggerLineAndCloseReminder(platform::ui::HWND frame, int64_t lineId, const char* accountId) {
  auto* fired = new TriggeredNote{};
  fired->id = lineId;
  if (!platform::ui::PostMessage(frame, kTriggerLineFiredMessage, 0, reinterpret_cast<platform::ui::LPARAM>(fired))) {
    delete fired;
    return false;
  }
  auto* reminder = new CloseReminderRecord{};
  reminder->minutesBeforeClose = 5;
  reminder->closeHhmm = 1500;
  std::strcpy(reminder->accountId, accountId);
  if (!platform::ui::PostMessage(frame, kCloseReminderMessage, 0, reinterpret_cast<platform::ui::LPARAM>(reminder))) {
    delete reminder;
    return false;
  }
  return true;
}

}  // namespace program_wiring_test
