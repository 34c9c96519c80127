/*
 * Builds a level-3 notice and offers it to the client proxy first, then to the main window. The
 * proxy branch must return, because the notice has been moved away by then.
 */
#include "panes/trading/common/refusal_notice.h"

#include <memory>
#include <utility>

#include "app/command_result_notice.h"

namespace panes::trading {

void showRefusalNotice(const char* gbkText) {
  std::unique_ptr<UiNotice> notice = makeUiNotice(3, gbkText);
  tillerbay::ContractClientProxy* proxy = tillerbay::contractClientProxy();
  if (proxy != nullptr && proxy->hasWindow()) {
    proxy->postNotice(std::move(notice));
    return;
  }
  const NoticeServices services = noticeServices();
  if (services.postToMainWindow) services.postToMainWindow(notice);  // a failed post frees it here
}

}  // namespace panes::trading
