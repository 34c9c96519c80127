#pragma once
// The message box of the front end: a framed popup with a caption, lines of GBK text and one to three
// round buttons. show returns at once; the pressed button's code reaches the callback once, after the
// window is gone. Esc and the caption's close button close with 0 and call nothing. A caller that needs
// the answer first runs runModalLoop on the returned popup. UI thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/gdi_objects.h"
#include "ui/controls/popup_wnd.h"
#include "ui/controls/widgets/round_button.h"

namespace ui::controls {

// 1 "确定", 2 "是", 3 "否", 4 "取消"; 0: closed by Esc or the close button.
enum ConfirmResult : int32_t { ConfirmClosed = 0, ConfirmOk = 1, ConfirmYes = 2, ConfirmNo = 3, ConfirmCancel = 4 };

struct ConfirmButton {
  int32_t code = 0;
  char name[32] = {};
};

class CPopupConfirmWnd : public CPopupWndBase {
 public:
  // kind 0: OK; 1: OK, Cancel; 2: Yes, No; 3: Yes, No, Cancel; any other: OK. alignment 1: lines
  // left-aligned, otherwise centred. Null when the window could not be made (onResult is dropped).
  static CPopupConfirmWnd* show(const char* title, const char* text, int32_t kind,
                                std::function<void(int32_t)> onResult, int32_t alignment = 0);
  static CPopupConfirmWnd* showEx(const char* title, const char* text, int32_t kind,
                                  std::function<void(int32_t)> onResult, int32_t alignment = 0);

  static std::vector<ConfirmButton> buttonsForKind(int32_t kind);
  // Cut at line feeds; trailing empty lines dropped; at least one line.
  static std::vector<std::string> splitLines(const std::string& text);
  // Lines wider than `maxWidth` in the font are broken on GBK character boundaries.
  static std::vector<std::string> wrapLines(const std::vector<std::string>& lines, int maxWidth,
                                            const platform::gfx::HFONT& font);

  std::string titleTextCopy;
  std::string text;
  std::vector<std::string> lines;
  int32_t kind = 0;
  int32_t alignment = 0;
  std::vector<ConfirmButton> buttons;
  std::function<void(int32_t)> onResult;
  ZRRoundButton roundButtons[3];

 protected:
  void paintBody(platform::gfx::DC& dc, const platform::ui::RECT& body) override;
  void layoutBody(const platform::ui::RECT& body) override;
  std::function<void()> closeAction(int32_t code) override;

 private:
  void layoutButtons(const platform::ui::RECT& body);
};

}  // namespace ui::controls
