/*
 * Follows an order command's future on a pool job and turns a refusal into a notice. The refusal
 * crosses to the UI thread as a raw pointer in lParam, which showCommandRefusal wraps again at
 * once so that it is freed on each path.
 */
#include "panes/trading/common/command_answer_job.h"

#include <cstring>
#include <memory>
#include <utility>

#include "app/command_result_notice.h"
#include "app/frontend_tasks.h"
#include "platform/ui/message_loop.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::trading {

namespace pui = platform::ui;

bool awaitCommandAnswer(ui::docking::CDockingWndZRBase* pane, std::future<QKResponse> answer, uint16_t code,
                        std::string subject) {
  const pui::HWND window = pane->hwnd();
  // A future is move-only and waiting on it changes it; behind a shared_ptr the lambda stays
  // copyable and needn't be mutable.
  auto pending = std::make_shared<std::future<QKResponse>>(std::move(answer));
  const auto posted = qk_frontend_tasks::post(pane, [window, pending, code, subject = std::move(subject)] {
    const QKResponse response = QKClientProxy::await_response_for_code(*pending, code);
    if (commandResultIsSuccess(response.result)) return;
    auto refusal = std::make_unique<CommandRefusal>();
    refusal->code = response.result;
    // strnlen stops at the array's end when the message fills it without a terminator.
    refusal->message.assign(response.message, strnlen(response.message, sizeof response.message));
    refusal->subject = subject;
    if (pui::IsWindow(window) && pui::PostMessage(window, kCommandRefusedMessage, 0, reinterpret_cast<pui::LPARAM>(refusal.get())))
      refusal.release();
  });
  return posted == qk_frontend_tasks::PostResult::Posted;
}

void showCommandRefusal(pui::LPARAM lParam) {
  const std::unique_ptr<CommandRefusal> refusal(reinterpret_cast<CommandRefusal*>(lParam));
  if (!refusal) return;
  if (refusal->subject.empty()) notifyCommandResult(refusal->code, refusal->message.c_str());
  else notifyRefusalOf(refusal->subject.c_str(), refusal->code, refusal->message.c_str());
}

}  // namespace panes::trading
