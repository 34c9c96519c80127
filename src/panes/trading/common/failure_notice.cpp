/*
 * Builds a level-2 notice and hands it to the main window's poster, returning before it builds one
 * when no poster is set.
 */
#include "panes/trading/common/failure_notice.h"

#include <memory>

#include "app/command_result_notice.h"

namespace panes::trading {

void postFailureNotice(const std::string& gbkText) {
  NoticeServices services = noticeServices();
  if (!services.postToMainWindow) return;
  std::unique_ptr<UiNotice> notice = makeUiNotice(2, gbkText.c_str());
  services.postToMainWindow(notice);
}

}  // namespace panes::trading
