/*
 * Runs a pane's query on the job pool and posts the result to the window the pane had at the time
 * of the call.
 */
#include "panes/trading/common/account_query_job.h"

#include <memory>

#include "app/frontend_tasks.h"
#include "platform/ui/message_loop.h"

namespace panes::trading {

namespace pui = platform::ui;

bool postAccountQuery(ui::docking::CDockingWndZRBase* pane, pui::UINT message, std::string account,
                      std::function<int32_t()> query) {
  // The bump must precede getPaneRef, so that the ref carries the new revision.
  pane->bumpStateRevision();
  const ui::docking::PaneRef ref = pane->getPaneRef();
  const pui::HWND window = pane->hwnd();
  const auto posted = qk_frontend_tasks::post(pane, [window, message, ref, account = std::move(account),
                                                     query = std::move(query)] {
    auto answer = std::make_unique<QueryAnswer>();
    answer->ref = ref;
    answer->account = account;
    answer->result = query();
    // Ownership passes to the message only when posting succeeds; otherwise the unique_ptr frees
    // the answer.
    if (pui::PostMessage(window, message, 0, reinterpret_cast<pui::LPARAM>(answer.get()))) answer.release();
  });
  return posted == qk_frontend_tasks::PostResult::Posted;
}

}  // namespace panes::trading
