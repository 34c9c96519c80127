#pragma once
// The login list: the second window of the start-up, a top-level window that draws its own caption,
// frame and status line around a table of the signed-in user's trading accounts (the front end's
// account list). The user ticks the accounts to log in and picks each kind's market-data anchor
// (login_selection.h), adds, edits and deletes accounts through the account editor and the back end,
// and starts a login run (login_run.h) with "连接" or Enter. The window ends with OK only when a run
// logged at least one account in with its contract tables; with cancel through the close glyph,
// "关闭" or Esc, which are refused while a run goes on (the run's thread joins before the window
// goes). A failed list, delete or anchor command shows its text on the status line. The column widths
// live in data/ui/login_accounts.json. UI thread.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "panes/settings/login/login_list_state.h"
#include "panes/settings/login/login_run.h"
#include "panes/settings/login/login_selection.h"
#include "panes/settings/scaled_table.h"
#include "platform/ui/window.h"
#include "ui/controls/tables/table_view.h"
#include "ui/controls/widgets/round_button.h"

namespace panes::settings {

inline constexpr platform::ui::UINT kLoginFinishedMessage = 0x800;
inline constexpr platform::ui::UINT kLoginStatusMessage = 0x801;
inline constexpr platform::ui::UINT kLoginListStopMessage = 0x802;
inline constexpr int kLoginListOk = 1, kLoginListCancel = 2;

// A stop asked of the program (a signal) while the login list may be open: the open list ends with
// kLoginListCancel (once a login run under way has finished), and a list opened later ends at once.
// Any thread.
void stopLoginListWindows();

class CUserLoginAccountList : public platform::ui::Window, public ui::controls::IZRTableScrollViewWndCallback {
 public:
  enum Column { kLogin = 0, kMarketData, kExchange, kAccountName, kAccountId, kStatus, kEdit, kDelete, kColumnCount };

  CUserLoginAccountList(std::filesystem::path stateFile, LoginRunBounds bounds = {});
  ~CUserLoginAccountList() override;

  // Creates the window with the rows of the front end's account list: at `place` (screen coordinates)
  // when given, else on half the work area, centred.
  bool createWindow(const platform::ui::RECT* place = nullptr);
  // Runs until the window ends; kLoginListOk or kLoginListCancel.
  int runModal();

  // The user's actions (the buttons, keys and clicks come here too).
  void startLogin(bool fromOkCommand);
  // 关闭, Esc and the close glyph: asks first, since without the list the program ends.
  void requestClose();
  void refreshAccounts();

  LoginSelection& selection() { return *selection_; }
  LoginRun& run() { return run_; }
  bool loginRunning() const { return loginRunning_; }
  bool ended() const { return result_ != 0; }
  int result() const { return result_; }
  const std::string& shownStatus() const { return shownStatus_; }  // GBK
  ui::controls::ZRTableScrollViewWnd& table() { return table_; }
  ui::controls::ZRRoundButton& connectButton() { return connect_; }
  ui::controls::ZRRoundButton& closeButton() { return close_; }
  const platform::ui::RECT& closeRect() const { return closeRect_; }
  const platform::ui::RECT& addRect() const { return addRect_; }
  // The libraries' kinds whose accounts are not started.
  void setKindsWithoutLibraries(std::vector<int> kinds) { run_.setKindsWithoutLibraries(std::move(kinds)); }

  // Table callbacks.
  void drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column, const RECT& cell,
                   int32_t align) override;
  void onCellClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column) override;
  int32_t preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) override;

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
  bool preTranslateMessage(platform::ui::MSG& msg) override;

 private:
  int onCreate();
  void layout();
  void paint();
  void onLoginFinished();
  void end(int result);
  void showFailure(const std::string& text);
  void openAccountEditor(std::size_t index);
  void confirmDelete(std::size_t index);
  void showAddAccountMenu();
  platform::ui::LRESULT hitTest(platform::ui::POINT screen) const;
  int captionHeight() const;
  std::vector<CTPAccount*> listedAccounts() const;

  LoginListState state_;
  std::unique_ptr<LoginSelection> selection_;
  // The window the run's callbacks post to: they run on the login and stream threads, so they never
  // read the window's own handle, which the UI thread clears as it destroys the window.
  std::atomic<platform::ui::HWND> postTarget_{nullptr};
  LoginRun run_;
  bool loginRunning_ = false;
  bool closeAsked_ = false;  // the close question is on screen
  bool stopRequested_ = false;
  int result_ = 0;
  bool modalDone_ = false;
  std::string shownStatus_;
  ScaledTable table_;
  ui::controls::ZRRoundButton connect_, close_;
  platform::ui::RECT closeRect_{}, addRect_{};
  bool leaveTracked_ = false;
};

}  // namespace panes::settings
