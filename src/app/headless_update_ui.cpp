#include "app/headless_update_ui.h"

#include <thread>

#include "app/self_update_log.h"

bool HeadlessUpdateUi::showUpgradePrompt(double currentVersion, double newVersion, const std::string&, bool forced) {
    selfUpdateLog("agent: no window for the prompt %.3f -> %.3f, forced=%d", currentVersion, newVersion, forced ? 1 : 0);
    return forced;
}

void HeadlessUpdateUi::showFailure(const std::string& title, const std::string& text) {
    selfUpdateLog("agent: failure shown without a window: %s: %s", title.c_str(), text.c_str());
}

void HeadlessUpdateUi::runResponsive(const std::function<void()>& work) {
    std::thread job(work);
    job.join();
}
