#include "ui/controls/popups/text_input_wnd.h"

#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "ui/controls/control_text.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

CPopupTextInputWnd* CPopupTextInputWnd::show(pui::HWND anchor, DoneCallback onDone) {
  const bool anchorOk = anchor != nullptr && pui::IsWindow(anchor);
  pui::HWND owner = pui::GetActiveWindow();
  if (owner == nullptr && anchorOk) owner = anchor;
  auto* popup = new CPopupTextInputWnd();
  popup->label = platform::os::utf8ToGbk("时间(HH:MM)");
  popup->initialText = "14:55";
  popup->onDone = std::move(onDone);
  if (!popup->createWithTitle(platform::os::utf8ToGbk("定时触发").c_str(), owner)) {
    DoneCallback cb = std::move(popup->onDone);
    delete popup;
    if (cb) cb(false, "");
    return nullptr;
  }
  const int cw = scaled96(340) - 2 * popup->borderWidth();
  const int ch = scaled96(18) + scaled96(26) + scaled96(18) + scaled96(30) + scaled96(16);
  popup->placeCentered(cw, ch, anchorOk ? anchor : owner);
  popup->presentOwned(owner, popup->edit.hwnd());
  if (popup->edit.hwnd() != nullptr) {
    pui::SendMessage(popup->edit.hwnd(), pui::EM_SETSEL, 0, -1);
    pui::SendMessage(popup->edit.hwnd(), pui::EM_SCROLLCARET, 0, 0);
  }
  return popup;
}

void CPopupTextInputWnd::layoutBody(const pui::RECT& r) {
  const int lw = label.empty() ? 0 : scaled96(92) + scaled96(8);
  const pui::RECT field{r.left + scaled96(20) + lw, r.top + scaled96(18), r.right - scaled96(20),
                        r.top + scaled96(18) + scaled96(26)};
  const int w = scaled96(84), g = scaled96(16), h = scaled96(30);
  const int x = r.left + (pui::Width(r) - 2 * w - g) / 2, y = r.bottom - scaled96(30) - scaled96(16);
  const pui::RECT ok{x, y, x + w, y + h}, cancel{x + w + g, y, x + 2 * w + g, y + h};
  if (childrenCreated) {
    if (edit.hwnd()) pui::MoveWindow(edit.hwnd(), field.left, field.top, pui::Width(field), pui::Height(field), true);
    if (okButton.hwnd()) pui::MoveWindow(okButton.hwnd(), ok.left, ok.top, w, h, true);
    if (cancelButton.hwnd()) pui::MoveWindow(cancelButton.hwnd(), cancel.left, cancel.top, w, h, true);
    return;
  }
  childrenCreated = true;
  if (edit.create(pui::WS_CHILD | pui::WS_VISIBLE | pui::ES_AUTOHSCROLL, 0, field, hwnd(), 0x2301)) {
    applyDialogEditLook(edit, 0x4A4646);
    // The field takes no more than a commit can hand on.
    pui::SendMessage(edit.hwnd(), pui::EM_LIMITTEXT, kTextInputMaxBytes, 0);
    edit.setGbkByteLimit(kTextInputMaxBytes);
    std::u16string initial;
    platform::os::gbkToUtf16(initialText, initial);
    pui::SetWindowTextW(edit.hwnd(), initial.c_str());
  }
  if (okButton.createChild(hwnd(), ok, 0x2302)) {
    okButton.setText(platform::os::utf8ToGbk("确定").c_str());
    okButton.setColors(primaryButtonColors);
    okButton.setClickHandler([this](int32_t) { closeWithResult(1); });
  }
  if (cancelButton.createChild(hwnd(), cancel, 0x2303)) {
    cancelButton.setText(platform::os::utf8ToGbk("取消").c_str());
    cancelButton.setColors(secondaryButtonColors);
    cancelButton.setClickHandler([this](int32_t) { closeWithResult(0); });
  }
}

void CPopupTextInputWnd::paintBody(gfx::DC& dc, const pui::RECT& r) {
  if (label.empty()) return;
  const gfx::HGDIOBJ old = dc.SelectObject(uiFont(ce::Normal));
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextColor(0xAFA5A0);
  dc.SetTextAlign(gfx::TA_LEFT);
  dc.TextOutA(r.left + scaled96(20), r.top + scaled96(18) + (scaled96(26) - uiLineHeight()) / 2, label.c_str(),
              static_cast<int>(label.size()));
  if (old) dc.SelectObject(old);
}

bool CPopupTextInputWnd::preTranslateMessage(pui::MSG& msg) {
  if (msg.message == pui::WM_KEYDOWN && (msg.hwnd == hwnd() || pui::IsChild(hwnd(), msg.hwnd))) {
    if (msg.wParam == pui::VK_RETURN) {
      closeWithResult(1);
      return true;
    }
    if (msg.wParam == pui::VK_ESCAPE) {
      closeWithResult(0);
      return true;
    }
  }
  return CPopupWndBase::preTranslateMessage(msg);
}

std::function<void()> CPopupTextInputWnd::closeAction(int32_t code) {
  if (!onDone) return {};
  std::string text;
  if (code != 0 && edit.hwnd() != nullptr) {
    char16_t buf[kTextInputMaxBytes + 1] = {};
    const int n = pui::GetWindowTextW(edit.hwnd(), buf, kTextInputMaxBytes + 1);
    std::string gbk;
    platform::os::utf16ToGbk(std::u16string_view(buf, static_cast<size_t>(n > 0 ? n : 0)), gbk);
    text = cutGbk(gbk, kTextInputMaxBytes);
  }
  return [cb = onDone, ok = code != 0, text] { cb(ok, text.c_str()); };
}

}  // namespace ui::controls
