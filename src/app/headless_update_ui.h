#pragma once
// The self-update agent's user interface when the program has no window for it: no prompt (a forced
// upgrade goes ahead, any other does not), failures written to the update log, no progress window,
// and network work on a thread of its own that the caller waits for.

#include "app/update_ui.h"

class HeadlessUpdateUi : public UpdateUi {
public:
    bool showUpgradePrompt(double currentVersion, double newVersion, const std::string& note, bool forced) override;
    void showFailure(const std::string& title, const std::string& text) override;
    std::unique_ptr<UpgradeProgress> createUpgradeProgress() override { return nullptr; }
    void runResponsive(const std::function<void()>& work) override;
};
