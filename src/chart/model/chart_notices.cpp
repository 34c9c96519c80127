/*
 * Passes strategy events on to the user as a text in the main window and a sound. Each path
 * fetches the notice services when called and does nothing if the one it needs is unset; the
 * trade-lock refusal uses both.
 */
#include "chart/model/chart_notices.h"

#include <memory>

#include "app/app_settings.h"
#include "app/command_result_notice.h"
#include "core/code_page.h"

namespace chart::model {

void playTradeAlert(int32_t alert) {
  if (appSettings().playSoundWhenTrade == 0) return;
  const NoticeServices services = noticeServices();
  if (services.playNotifySound) services.playNotifySound(alert);
}

void postMainNotice(const std::string& gbkText) {
  const NoticeServices services = noticeServices();
  if (!services.postToMainWindow) return;
  std::unique_ptr<UiNotice> notice = makeUiNotice(3, gbkText.c_str());
  services.postToMainWindow(notice);
}

void noticeTradeLocked() {
  postMainNotice(utf8ToAcpString(kTradeLockedNotice));
  playTradeAlert(2);
}

}  // namespace chart::model
