#pragma once
// The log output pane (pane type 40): the user's view of the operation log. On opening it shows the
// last 50 lines of the operation log of the one logged-in trading account (found by account id),
// then every notice the front end forwards to it (message 0xC00, lParam an owned UiNotice). Lines are
// coloured by level (white debug and info, yellow warnings, red errors) and filtered by the
// "display_output_level" setting. It keeps at most kMaxEntries entries; older ones go, and the view
// is refilled, in batches. UI thread.

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "contract/frontend_services.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::diag {

constexpr int kOutputPaneType = 40;
constexpr size_t kMaxEntries = 2000;
constexpr size_t kTrimBatch = 200;
constexpr int kLogTailLines = 50;
constexpr int kLogViewId = 1;

// A line of the operation log as an entry; false for a line that is not three tab-separated fields or
// carries a slow-path tag. The level is the index of the level word (the writers' digit also counts),
// info for any other word; the time is China time.
bool parseOperationLogLine(const std::string& line, tillerbay::UiNotice& out);
// The last `n` lines of a file (fewer when it has fewer); false when it cannot be read.
bool readLastLines(const std::string& path, int n, std::vector<std::string>& out);
// "MM-DD HH:MM:SS 警告: text\r\n" (GBK), cut to 1199 bytes.
std::string formatOutputLine(const tillerbay::UiNotice& entry);
// The colour of a level: white for 0, 1 and any other, yellow for 2, red for 3.
platform::ui::COLORREF outputLevelColour(int32_t level);
// Appends a formatted line (GBK, ending in "\r\n") to a read-only rich-text log view in the level's
// colour and scrolls to it; a line that does not convert is dropped. `room` runs first with the
// line's length in characters: it may make space at the view's start and answers how many of the
// line's last characters fit.
void appendLogViewLine(platform::ui::HWND view, const std::string& lineGbk, int32_t level,
                       std::size_t (*room)(platform::ui::HWND, std::size_t, void*) = nullptr, void* context = nullptr);
// Ctrl+C and Ctrl+Insert copy, Ctrl+A selects all in a log view; true when the key was one of them.
bool handleLogViewKey(platform::ui::HWND view, const platform::ui::MSG& msg);

class CDockingOutputWnd : public ui::docking::CDockingWndZRBase {
public:
    CDockingOutputWnd();
    ~CDockingOutputWnd() override;

    const std::deque<std::unique_ptr<tillerbay::UiNotice>>& entries() const { return entries_; }
    platform::ui::HWND logView() const { return logView_; }
    // Reads the last lines of an account's operation log in front of the entries and refills the view.
    void loadAccountLog(const std::string& path);
    // A pane opened before its account logged in reads the account's log now.
    void onAfterLogin() override;
    void append(std::unique_ptr<tillerbay::UiNotice> entry);
    // Shows again the kept entries at or above the "display_output_level" setting (after it changed).
    void refill();
    const char* className() const override { return "CDockingOutputWnd"; }

    platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
    bool preTranslateMessage(platform::ui::MSG& msg) override;

private:
    platform::ui::LRESULT onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
    void show(const tillerbay::UiNotice& entry);
    int minimumLevel() const;
    // The log of the one logged-in account, once there is exactly one.
    void readSoleAccountLog();

    std::deque<std::unique_ptr<tillerbay::UiNotice>> entries_;
    platform::ui::HWND logView_ = nullptr;
    bool accountLogRead_ = false;
};

// Registers pane type 40 with the pane type registry.
void registerOutputPaneType();

}  // namespace panes::diag
