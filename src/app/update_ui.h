#pragma once
// What the update check and the self-update agent need of the user interface: the upgrade prompt, the
// one-button failure popup, the agent's progress window, and a way to run network work while the UI
// stays responsive. The popups implement it; tests use a headless stand-in. Texts are UTF-8.

#include <functional>
#include <memory>
#include <string>

// The agent's progress window.
class UpgradeProgress {
public:
    virtual ~UpgradeProgress() = default;
    virtual void setHeading(const std::string& text) = 0;
    // Ignored once a cancel was requested.
    virtual void setStatus(const std::string& text) = 0;
    // Progress = done × 1000 / total (clamped), when total is positive; then pending UI events run.
    virtual void setProgress(long long done, long long total) = 0;
    // Set by the window's "取消" button (and its close button).
    virtual bool cancelRequested() const = 0;
    // Runs pending UI events.
    virtual void pump() = 0;
};

class UpdateUi {
public:
    virtual ~UpdateUi() = default;
    // The modal prompt; true when it ended with "立即升级". A forced prompt has no "稍后".
    virtual bool showUpgradePrompt(double currentVersion, double newVersion, const std::string& note, bool forced) = 0;
    // The confirmation popup with one "确定" button.
    virtual void showFailure(const std::string& title, const std::string& text) = 0;
    // The progress window, or null when it could not be created.
    virtual std::unique_ptr<UpgradeProgress> createUpgradeProgress() = 0;
    // Runs `work` off the UI thread and keeps the UI responsive until it has finished.
    virtual void runResponsive(const std::function<void()>& work) = 0;
};
