#pragma once
// Keeps the texts (UTF-8) of the notices posted to the main window while it lives, in place of the
// installed notice services, and puts those back when it goes.

#include <memory>
#include <string>
#include <vector>

#include "app/command_result_notice.h"
#include "core/code_page.h"

namespace chart_pane_test {

class NoticeCapture {
 public:
  NoticeCapture() : saved_(noticeServices()) {
    NoticeServices services = saved_;
    services.postToMainWindow = [this](std::unique_ptr<UiNotice>& n) {
      texts.push_back(acpToUtf8(n->text));
      n.reset();
      return true;
    };
    installNoticeServices(services);
  }
  ~NoticeCapture() { installNoticeServices(saved_); }
  NoticeCapture(const NoticeCapture&) = delete;
  NoticeCapture& operator=(const NoticeCapture&) = delete;

  std::vector<std::string> texts;

 private:
  NoticeServices saved_;
};

}  // namespace chart_pane_test
