#pragma once
// The embedded browser pane (pane type 69, never in a saved layout): web pages below a bar of four
// buttons, each trading account with a browser profile of its own (cookies, storage, sign-ins) in
// data/webview2/<folder> under the program root. The bar switches the pane between the logged-in
// accounts, clears the profile's cookies and signs in again, reloads, and opens the start address in
// the user's browser. The start address is the setting "browser_start_url" and is used only when it
// is an https address; without one the bar says so.
//
// A browser start comes back later through the message loop; every start and every teardown moves
// the generation on, so the answer of an earlier start (the account changed, the pane closed) is
// dropped and its view closed at once. UI thread only.

#include <array>
#include <string>
#include <vector>

#include "platform/ui/browser_view.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::settings {

constexpr int kBrowserPaneType = 69;
constexpr int kBrowserBarHeight = 28;  // at 96 DPI

// The profile folder's name for an account: "default" without one, the id itself when it is 1 to 32
// of A-Z, a-z, 0-9, "_" and "-", otherwise the SHA-256 of its bytes in hexadecimal (64 characters, so
// it never names another account's folder).
std::string browserProfileFolderName(const std::string& accountId);
// root + "/data/webview2/" + the folder's name.
std::string browserProfileFolder(const std::string& root, const std::string& accountId);
// The status text of a failed start.
std::string browserFailureText(platform::ui::BrowserFailure failure);

class CDockingWebViewWnd : public ui::docking::CDockingWndZRBase {
 public:
  // The bar's buttons, by number; drawn left to right as account, sign in again, reload, open outside.
  enum Button { kReload = 0, kOpenOutside = 1, kAccount = 2, kSignInAgain = 3 };

  CDockingWebViewWnd();

  const char* className() const override { return "CDockingWebViewWnd"; }
  bool saveInLayout() override { return false; }
  bool paintsWithDirect2D() override { return true; }
  void paintDirect2D(ui::docking::D2DHwndSurface& surface, const platform::ui::RECT& client, bool d3dPass) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  // What a left click on a button does.
  void pressButton(int button);
  // The account menu's choice: another account tears the browser down and starts it on its profile.
  void chooseAccount(const std::string& accountId);
  // The logged-in accounts the account menu offers (those the front end's account list holds).
  std::vector<std::string> menuAccounts() const;

  const std::string& account() const { return account_; }
  const std::string& statusText() const { return status_; }  // UTF-8
  const std::string& startAddress() const { return startAddress_; }  // empty unless https
  platform::ui::HWND view() const { return view_; }
  bool starting() const { return creating_; }
  int generation() const { return generation_; }
  int hoveredButton() const { return hover_; }
  const platform::ui::RECT& buttonRect(int button) const { return rects_[static_cast<std::size_t>(button)]; }
  // The bar's text beside the buttons: the start address, or why there is none (UTF-8).
  std::string addressText() const;
  std::string accountCaption() const;  // UTF-8

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void startBrowser(const char* status);  // the status text while it starts
  void onStarted(const platform::ui::BrowserStarted& started);
  void showFailure(platform::ui::BrowserFailure failure);
  void teardown();
  void layoutView();
  void layoutButtons(const platform::ui::RECT& client);
  int buttonAt(platform::ui::POINT p) const;
  void onMouseMove(platform::ui::POINT p);
  void showAccountMenu();

  platform::ui::HWND view_ = nullptr;
  bool creating_ = false;
  int generation_ = 0;
  std::string configuredAddress_;  // the setting as read
  std::string startAddress_;
  std::string status_;
  std::string account_;
  std::array<platform::ui::RECT, 4> rects_{};
  int hover_ = -1;
  std::vector<std::string> menuIds_;
};

// Registers pane type 69 with the pane type registry.
void registerBrowserPaneType();

}  // namespace panes::settings
