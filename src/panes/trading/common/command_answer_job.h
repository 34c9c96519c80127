#pragma once
// An order command's answer awaited as a front-end job, never on the UI thread: the job waits for the
// back end's answer (at most the code's facade time-out) and, when the command was refused, posts the
// answer to the pane's window as kCommandRefusedMessage with a heap CommandRefusal; the pane's handler
// passes it to showCommandRefusal, which shows it as notifyCommandResult does (a level-3 notice with
// the answer's text) and frees it. An accepted command shows nothing.

#include <cstdint>
#include <future>
#include <string>

#include "platform/ui/window.h"
#include "shared/records/wire_records.h"

namespace ui::docking {
class CDockingWndZRBase;
}

namespace panes::trading {

inline constexpr platform::ui::UINT kCommandRefusedMessage = 0xA5D;

struct CommandRefusal {
  int32_t code = 0;
  std::string message;  // UTF-8
  std::string subject;  // UTF-8: what the command was about, empty for none
};

// False when the job pool refused the job (the answer is then not followed). With a subject (UTF-8,
// e.g. the order a cancel names) the refusal is said as "subject: the back end's message".
bool awaitCommandAnswer(ui::docking::CDockingWndZRBase* pane, std::future<QKResponse> answer, uint16_t code,
                        std::string subject = {});

// UI thread, the handler of kCommandRefusedMessage: shows the refusal that lParam carries and frees it.
void showCommandRefusal(platform::ui::LPARAM lParam);

}  // namespace panes::trading
