#pragma once
// Keeps the texts (UTF-8) and levels of the notices posted to the main window while it lives, in place
// of the installed notice services, and puts those back when it goes.

#include <cstdint>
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
      levels.push_back(n->level);
      n.reset();
      return true;
    };
    installNoticeServices(services);
  }
  ~NoticeCapture() { installNoticeServices(saved_); }
  NoticeCapture(const NoticeCapture&) = delete;
  NoticeCapture& operator=(const NoticeCapture&) = delete;

  std::vector<std::string> texts;
  std::vector<int32_t> levels;

 private:
  NoticeServices saved_;
};

}  // namespace chart_pane_test
