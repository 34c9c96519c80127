#pragma once
// The account editor popup: a trading account is created (a kind chosen among the broker kinds),
// edited, or looked at read-only while it is logged in. "确定" or Enter checks the rows
// (account_edit_form.h) and stores the record through the back end's save command; a refused check or
// save is shown in a message box and the editor stays open with what was typed. The close callback
// runs once: true when the account was stored. UI thread.

#include <array>
#include <functional>
#include <string>

#include "backend/account_commands.h"
#include "panes/settings/accounts/account_edit_form.h"
#include "ui/controls/flat_edit.h"
#include "ui/controls/popup_wnd.h"
#include "ui/controls/widgets/dropdown_selector.h"
#include "ui/controls/widgets/round_button.h"

namespace panes::settings {

class CAccountEditWnd : public ui::controls::CPopupWndBase {
 public:
  using Closed = std::function<void(bool saved)>;
  // `record` null: a new account of `exchangeType`. The popup, or null when it could not be made
  // (the callback has run with false then).
  static CAccountEditWnd* show(const QKAccountConfig* record, int exchangeType, platform::ui::HWND owner, Closed closed,
                               bool viewOnly = false);

  bool isNew() const { return isNew_; }
  bool viewOnly() const { return viewOnly_; }
  int exchangeType() const { return kind_; }
  ui::controls::QKFlatEdit& edit(int row) { return edits_[static_cast<std::size_t>(row)]; }
  ui::controls::ZRDropdownSelector& kindSelector() { return selector_; }
  ui::controls::ZRRoundButton& okButton() { return ok_; }
  ui::controls::ZRRoundButton& cancelButton() { return cancel_; }
  // Checks and stores; the popup closes when the back end stored it.
  void save();
  void selectKind(int index);

  bool preTranslateMessage(platform::ui::MSG& msg) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 protected:
  void paintBody(platform::gfx::DC& dc, const platform::ui::RECT& body) override;
  void layoutBody(const platform::ui::RECT& body) override;
  std::function<void()> closeAction(int32_t result) override;

 private:
  int rowTop(int row) const;
  std::string captionText() const;
  void refuse(const std::string& utf8);

  QKAccountConfig record_{};
  bool isNew_ = true;
  bool viewOnly_ = false;
  int kind_ = 0;
  Closed closed_;
  std::array<ui::controls::QKFlatEdit, kAccountEditRows> edits_;
  ui::controls::ZRRoundButton ok_, cancel_;
  ui::controls::ZRDropdownSelector selector_;
  bool childrenCreated_ = false;
};

}  // namespace panes::settings
