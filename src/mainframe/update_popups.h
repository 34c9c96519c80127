#pragma once
// The update check's and the self-update agent's popups on the popup base: the upgrade prompt (heading,
// release note, "立即升级" and, unless forced, "稍后"), the one-button failure popup and the agent's
// progress window with its "取消" button; and the UpdateUi that shows them. Work that must not block
// the UI runs on a thread of its own while the UI keeps running its events. UI thread.

#include <functional>
#include <memory>
#include <string>

#include "app/update_ui.h"
#include "platform/ui/types.h"

class ProgramUpdateUi : public UpdateUi {
 public:
  bool showUpgradePrompt(double currentVersion, double newVersion, const std::string& note, bool forced) override;
  void showFailure(const std::string& title, const std::string& text) override;
  std::unique_ptr<UpgradeProgress> createUpgradeProgress() override;
  void runResponsive(const std::function<void()>& work) override;
};

// The modal update popup on screen (prompt or failure), or null; tests answer it.
platform::ui::HWND openUpdatePopup();
