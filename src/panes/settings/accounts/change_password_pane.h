#pragma once
// The change-password pane (pane type 58): the login or funds password of a logged-in trading account
// is changed through the broker. The user picks the account among the logged-in ones, the password
// kind, types the old password and the new one twice and confirms; the change waits for the back
// end's answer on the UI thread and shows it on the message line; a success closes the pane 1.2 s
// later. Passwords live only in the three masked edits and for the call; the pane keeps no state and
// is never saved in layouts. UI thread only.

#include <array>
#include <string>
#include <vector>

#include "ui/controls/flat_edit.h"
#include "ui/controls/widgets/dropdown_selector.h"
#include "ui/controls/widgets/round_button.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::settings {

constexpr int kChangePasswordPaneType = 58;

class CDockingChangePasswordWnd : public ui::docking::CDockingWndZRBase {
 public:
  enum Field { kOld = 0, kNew = 1, kConfirm = 2 };

  CDockingChangePasswordWnd();
  ~CDockingChangePasswordWnd() override;

  const char* className() const override { return "CDockingChangePasswordWnd"; }
  bool saveInLayout() override { return false; }
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  bool preTranslateMessage(platform::ui::MSG& msg) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  // The logged-in accounts again (the selector's click does this), keeping the choice when listed.
  void fillAccountList();
  void submit();

  ui::controls::QKFlatEdit& edit(Field f) { return edits_[f]; }
  ui::controls::ZRDropdownSelector& selector() { return selector_; }
  const std::vector<std::string>& accountIds() const { return accountIds_; }
  int passwordKind() const { return kind_; }
  bool shown(Field f) const { return shown_[f]; }
  const std::string& message() const { return message_; }  // GBK
  bool messageIsError() const { return messageIsError_; }
  const platform::ui::RECT& kindRect(int kind) const { return kindRects_[static_cast<std::size_t>(kind)]; }
  const platform::ui::RECT& eyeRect(Field f) const { return eyeRects_[f]; }
  ui::controls::ZRRoundButton& confirmButton() { return confirm_; }
  ui::controls::ZRRoundButton& cancelButton() { return cancel_; }

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void layout();
  void onLeftButtonDown(platform::ui::POINT p);
  void setMessage(const char* utf8, bool error);
  void toggleShown(Field f);
  platform::ui::RECT fieldBox(int row) const;

  std::array<ui::controls::QKFlatEdit, 3> edits_;
  ui::controls::ZRRoundButton cancel_, confirm_;
  std::vector<std::string> accountIds_;
  ui::controls::ZRDropdownSelector selector_;
  int kind_ = 0;  // 0 login password, 1 funds password
  std::array<platform::ui::RECT, 2> kindRects_{};
  std::array<platform::ui::RECT, 3> eyeRects_{};
  std::array<bool, 3> shown_{};
  platform::ui::WPARAM hiddenChar_ = '*';
  std::string message_;
  platform::gfx::HFONT font_;  // the standard UI font, kept for the edits
  bool messageIsError_ = false;
};

// Registers pane type 58 with the pane type registry.
void registerChangePasswordPaneType();

}  // namespace panes::settings
