#pragma once
// Web pages in a child window of the window class "KsWebView". Each view shows its pages with the
// persistent profile of one folder: cookies, storage and sign-ins live there and are shared by every
// view of that folder, in this run and the next; two folders never see each other's.
//
// A view is started for a parent window and comes back later, never inside the starting call: the
// engine needs the message loop to build it. The caller owns the view it is handed (DestroyWindow
// closes it) and decides whether it still wants it. The pages come from a browser engine that the
// program installs; without one every start fails with BrowserFailure::EngineMissing. UI thread only.

#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/types.h"

namespace platform::ui {

enum class BrowserFailure : int {
    None = 0,
    EngineMissing = 1,   // no browser engine, or its helper program is not installed
    ProfileFolder = 2,   // the profile folder cannot be created or used
    ViewFailed = 3,      // the engine could not make the view
    ParentGone = 4,      // the parent window died before the view was made
};

struct BrowserStarted {
    HWND view = nullptr;  // hidden, at the parent's client origin with no size; null on a failure
    BrowserFailure failure = BrowserFailure::None;
};

// Starts a view for `parent` on the profile of `profileFolder` (UTF-8, created with its parents when
// missing). `done` runs on the UI thread from the message loop with the view or the failure. A failure
// known at once is answered by the return value instead, and `done` is never called.
BrowserFailure StartBrowserView(HWND parent, const std::string& profileFolder, std::function<void(BrowserStarted)> done);

// Page operations of a live view; false for any other window.
bool BrowserNavigate(HWND view, std::u16string_view url);
bool BrowserReload(HWND view);
// Deletes every cookie of the view's profile. The deletion finishes later: `then` runs on the UI thread
// from the message loop once the profile's cookies are gone, so a navigation it asks for goes out
// without them and the page's new cookies are not swept away by it.
bool BrowserDeleteAllCookies(HWND view, std::function<void()> then = {});
// The colour the view shows where a page draws nothing (before the first page, say).
bool BrowserSetBackground(HWND view, COLORREF colour);
// The profile folder a view was started on (empty for any other window).
std::string BrowserProfileFolder(HWND view);
bool IsBrowserView(HWND h);

// What shows the pages. The layer keeps the window, the engine fills it.
class BrowserEngine {
public:
    virtual ~BrowserEngine() = default;
    // Whether the engine can run at all (its helper program present).
    virtual bool available() = 0;
    // Fills `view` (a live "KsWebView" window) with pages on the profile of `profileFolder`.
    virtual BrowserFailure attach(HWND view, const std::string& profileFolder) = 0;
    virtual bool navigate(HWND view, std::u16string_view url) = 0;
    virtual bool reload(HWND view) = 0;
    virtual bool deleteAllCookies(HWND view, std::function<void()> then) = 0;
    virtual bool setBackground(HWND view, COLORREF colour) = 0;
};
// Installs the engine (null: none); the layer does not own it.
void InstallBrowserEngine(BrowserEngine* engine);
BrowserEngine* InstalledBrowserEngine();

}  // namespace platform::ui
