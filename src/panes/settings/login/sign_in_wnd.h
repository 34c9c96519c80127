#pragma once
// The sign-in window of the maker's account service, the first window of the start-up: the user signs
// in with an e-mail and a password; on success the window keeps the user's values (SignedInUser, the
// web token), remembers the e-mail in conf/config.json, keeps the password in the user's credential
// store only while "自动登录" is ticked, hands the user record to the back end, makes sure the broker
// interface libraries are present and ends with 1. It can sign in again by itself five seconds after
// it opened (the remembered e-mail, a stored user and a stored password), and links to the service's
// password-recovery and sign-up pages (https only).
//
// The sign-in request and the library check run as front-end jobs: the window keeps answering, shows
// their progress on its status line and refuses a second sign-in, the keys and a close until they
// end. Esc ends the window with 0. UI thread.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "ui/controls/flat_edit.h"
#include "ui/controls/popup_wnd.h"
#include "ui/controls/widgets/round_button.h"

struct SignInOutcome;

namespace panes::settings {

inline constexpr platform::ui::UINT kSignInTimerId = 5010;
inline constexpr platform::ui::UINT kSignInEmailId = 8961, kSignInPasswordId = 8962, kSignInButtonId = 8963;

class CUserLoginWnd : public ui::controls::CPopupWndBase {
 public:
  // The items under the pointer, in hit-test order.
  enum Item { kNone = 0, kRemember, kAutoSignIn, kRecoveryLink, kSignUpLink, kEye };

  // Builds, restores the remembered state, places the window centred on the screen of `anchor` (the
  // main screen when null) and focuses it. Null when the window could not be made.
  static CUserLoginWnd* open(platform::ui::HWND anchor = nullptr);
  // Runs until the window ends: 1 signed in, 0 otherwise.
  int32_t runModal();

  // Enter, the button and the countdown come here; nothing happens while a sign-in runs.
  void signIn();
  void toggleItem(Item item);

  bool remember() const { return remember_; }
  bool autoSignIn() const { return autoSignIn_; }
  bool passwordShown() const { return passwordShown_; }
  bool countingDown() const { return countingDown_; }
  bool signingIn() const { return signingIn_; }
  int countdown() const { return countdown_; }
  const std::string& statusText() const { return status_; }  // GBK
  bool statusIsError() const { return statusIsError_; }
  platform::ui::RECT itemRect(Item item) const;
  Item hitTestItem(platform::ui::POINT p) const;
  ui::controls::QKFlatEdit& emailEdit() { return edits_[0]; }
  ui::controls::QKFlatEdit& passwordEdit() { return edits_[1]; }
  ui::controls::ZRRoundButton& signInButton() { return button_; }

  bool preTranslateMessage(platform::ui::MSG& msg) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 protected:
  void paintBody(platform::gfx::DC& dc, const platform::ui::RECT& body) override;
  void layoutBody(const platform::ui::RECT& body) override;
  bool mayClose(int reason) override;

 private:
  CUserLoginWnd() = default;
  void createControls();
  void restoreRemembered();
  void onTimer();
  void cancelAutoSignIn();
  void turnAutoSignInOff();
  void setStatus(std::string gbk, bool error);
  void updateEditFocusColours();
  void onAnswer(const SignInOutcome& outcome);
  void finish(int32_t result);
  void focusEdit(int index);
  int lineHeight() const;

  std::array<ui::controls::QKFlatEdit, 2> edits_;
  ui::controls::ZRRoundButton button_;
  bool remember_ = false;
  bool autoSignIn_ = false;
  bool passwordShown_ = false;
  bool countingDown_ = false;
  bool signingIn_ = false;
  bool stopAsked_ = false;
  int countdown_ = 5;
  std::string status_;  // GBK
  bool statusIsError_ = false;
  Item hovered_ = kNone;
  std::string typedEmail_;  // of the sign-in under way (GBK)
  std::string typedPassword_;
  platform::ui::RECT banner_{}, emailBox_{}, passwordBox_{}, eye_{}, rememberItem_{}, autoItem_{}, recovery_{},
      statusLine_{}, signUp_{};
  int labelX_ = 0;
};

// Shows the window modally (at start-up); true when it ended signed in.
bool showUserLoginWindow();

// A stop asked of the program while the sign-in window may be open: the open window ends with 0 (once a
// sign-in under way has finished), and one opened later ends at once. Any thread.
void stopSignInWindows();
// The sign-in window now open, or null. Any thread.
platform::ui::HWND openSignInWindow();

// Where the password of the automatic sign-in is kept, by the e-mail as typed (UTF-8): the user's
// credential store unless a test puts another in its place (an empty one puts the store back). Called
// on the UI thread and on the window's job.
struct SignInPasswordStore {
  std::function<std::optional<std::string>(const std::string& email)> read;
  std::function<bool(const std::string& email, const std::string& password)> keep;
  std::function<bool(const std::string& email)> forget;
};
void setSignInPasswordStoreForTest(SignInPasswordStore store);

// Opens "<the service base><path>" in the browser when the base is https; false when refused.
bool openAuthServicePage(const char* path);

}  // namespace panes::settings
