/*
 * Hosts browser pages in child windows and passes page operations to one installed engine. A start
 * checks what it can at once, then queues the rest; from the message loop makeView creates the
 * window and has the engine attach to it. Page operations first confirm that an engine is
 * installed and that the handle is one of these views, so the engine is not asked about other
 * windows. The engine pointer is shared by all views.
 */
#include "platform/ui/browser_view.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/ui/styles.h"
#include "platform/ui/window.h"

namespace platform::ui {
namespace {

BrowserEngine* g_engine = nullptr;

// The window object of a view: it remembers its profile folder and goes with its window.
class BrowserViewWindow : public Window {
public:
    explicit BrowserViewWindow(std::string folder) : folder_(std::move(folder)) {}
    const std::string& folder() const { return folder_; }

protected:
    void postNcDestroy() override { delete this; }

private:
    std::string folder_;
};

// The cast yields null for a window object of another type as well as for a null one, which makes
// this the test for being a view.
BrowserViewWindow* viewOf(HWND h) { return dynamic_cast<BrowserViewWindow*>(Window::fromHandle(h)); }

BrowserStarted makeView(HWND parent, const std::string& folder) {
    // Both conditions were checked when the start was requested, but the loop has run since: the
    // parent may have died or the engine been taken out.
    if (!IsWindow(parent)) return {nullptr, BrowserFailure::ParentGone};
    if (g_engine == nullptr) return {nullptr, BrowserFailure::EngineMissing};
    auto* window = new BrowserViewWindow(folder);
    if (!window->create(kBrowserViewClass, u"", WS_CHILD | WS_CLIPSIBLINGS, 0, RECT{0, 0, 0, 0}, parent)) {
        delete window;
        return {nullptr, BrowserFailure::ViewFailed};
    }
    const HWND view = window->hwnd();
    const BrowserFailure failure = g_engine->attach(view, folder);
    if (failure != BrowserFailure::None) {
        // From here the object belongs to its window and is deleted in postNcDestroy, so the
        // window is destroyed and the object is not deleted by hand.
        DestroyWindow(view);
        return {nullptr, failure};
    }
    return {view, BrowserFailure::None};
}

}  // namespace

BrowserFailure StartBrowserView(HWND parent, const std::string& profileFolder, std::function<void(BrowserStarted)> done) {
    if (!IsWindow(parent)) return BrowserFailure::ParentGone;
    if (g_engine == nullptr || !g_engine->available()) return BrowserFailure::EngineMissing;
    std::error_code ec;
    const std::filesystem::path folder(profileFolder);
    // create_directories also returns false when the folder exists already, so false counts as a
    // failure only together with an error code. The empty path is refused before it gets that far.
    if (profileFolder.empty() || (!std::filesystem::create_directories(folder, ec) && ec) ||
        !std::filesystem::is_directory(folder, ec))
        return BrowserFailure::ProfileFolder;
    // The zero timer defers the work to the message loop. The lambda holds its own copy of the
    // folder, because the caller's string may be gone by then.
    QTimer::singleShot(0, QCoreApplication::instance(), [parent, profileFolder, done = std::move(done)] {
        done(makeView(parent, profileFolder));
    });
    // None means only that the start was accepted; done can still receive a failure.
    return BrowserFailure::None;
}

bool IsBrowserView(HWND h) { return viewOf(h) != nullptr; }

std::string BrowserProfileFolder(HWND view) {
    BrowserViewWindow* w = viewOf(view);
    return w != nullptr ? w->folder() : std::string();
}

bool BrowserNavigate(HWND view, std::u16string_view url) {
    return g_engine != nullptr && IsBrowserView(view) && g_engine->navigate(view, url);
}

bool BrowserReload(HWND view) { return g_engine != nullptr && IsBrowserView(view) && g_engine->reload(view); }

bool BrowserDeleteAllCookies(HWND view, std::function<void()> then) {
    // When either check fails, then is dropped without being called and the result is false.
    return g_engine != nullptr && IsBrowserView(view) && g_engine->deleteAllCookies(view, std::move(then));
}

bool BrowserSetBackground(HWND view, COLORREF colour) {
    return g_engine != nullptr && IsBrowserView(view) && g_engine->setBackground(view, colour);
}

// Existing views are not tied to the engine that attached them: their later calls go to whichever
// engine is installed at that time.
void InstallBrowserEngine(BrowserEngine* engine) { g_engine = engine; }

BrowserEngine* InstalledBrowserEngine() { return g_engine; }

}  // namespace platform::ui
