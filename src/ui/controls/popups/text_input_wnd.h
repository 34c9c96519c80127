#pragma once
// The timed-trigger time prompt: a framed popup "定时触发" with the label "时间(HH:MM)", a flat edit that
// opens with "14:55" selected, and "确定" / "取消". onDone runs exactly once: (true, the text, at most
// 511 GBK bytes) after "确定" or Enter; (false, "") after "取消", Esc, the close button, or at once when
// the window cannot be made. The text is passed on as typed. UI thread only.

#include <functional>
#include <string>

#include "ui/controls/flat_edit.h"
#include "ui/controls/popup_wnd.h"
#include "ui/controls/widgets/round_button.h"

namespace ui::controls {

inline constexpr int kTextInputMaxBytes = 511;

class CPopupTextInputWnd : public CPopupWndBase {
 public:
  using DoneCallback = std::function<void(bool ok, const char* text)>;
  // The popup, or null when it could not be made (onDone has run then).
  static CPopupTextInputWnd* show(platform::ui::HWND anchor, DoneCallback onDone);

  std::string label;
  std::string initialText;
  DoneCallback onDone;
  QKFlatEdit edit;
  ZRRoundButton okButton;
  ZRRoundButton cancelButton;
  bool childrenCreated = false;

  bool preTranslateMessage(platform::ui::MSG& msg) override;

 protected:
  void paintBody(platform::gfx::DC& dc, const platform::ui::RECT& body) override;
  void layoutBody(const platform::ui::RECT& body) override;
  std::function<void()> closeAction(int32_t code) override;
};

}  // namespace ui::controls
