#include "ui/controls/popups/strategy_name_edit_pane.h"

#include <utility>

#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "ui/controls/control_text.h"
#include "ui/docking/docking_manager.h"
#include "ui/docking/docking_mini_frame.h"
#include "ui/docking/floating_frame_lookup.h"
#include "ui/docking/pane_refs.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {
constexpr pui::UINT kEditId = 2301, kOkId = 2302, kDefaultId = 2303, kCancelId = 2304;
constexpr pui::COLORREF kPaneBack = 0x262525;
constexpr RoundButtonColors kOkColours{0xCC7A00, 0xE0911C, 0xAA6400, 0x3E3C3C, 0xFFFFFF,
                                       0xFFFFFF, 0xFFFFFF, 0x6E6E6E, 0xCC7A00, 0x262525};
constexpr RoundButtonColors kOtherColours{0x262525, 0x363434, 0x3E3C3C, 0x262525, 0xCC7A00,
                                          0xCC7A00, 0xCC7A00, 0x6E6E6E, 0xCC7A00, 0x262525};

size_t utf8Bytes(char16_t c, bool pairStart) {
  if (pairStart) return 4;
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  return 3;
}

std::u16string fieldText(pui::HWND edit) {
  const int n = pui::GetWindowTextLengthW(edit);
  std::u16string text(static_cast<size_t>(n > 0 ? n : 0) + 1, u'\0');
  const int got = pui::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

void selectAll(pui::HWND edit) {
  pui::SendMessage(edit, pui::EM_SETSEL, 0, -1);
  pui::SendMessage(edit, pui::EM_SCROLLCARET, 0, 0);
}
}  // namespace

std::u16string fitUtf8Bytes(const std::u16string& text, size_t maxBytes) {
  size_t bytes = 0, i = 0;
  while (i < text.size()) {
    const bool pair = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                      text[i + 1] < 0xE000;
    const size_t n = utf8Bytes(text[i], pair);
    if (bytes + n > maxBytes) break;
    bytes += n;
    i += pair ? 2 : 1;
  }
  return text.substr(0, i);
}

CDockingStrategyNameEditWnd* CDockingStrategyNameEditWnd::show(const char* title, const char* text, DoneCallback done,
                                                               DefaultCallback fetchDefault) {
  const pui::HWND main = applicationMainWindow();
  if (main == nullptr || !pui::IsWindow(main)) return nullptr;
  pui::RECT mr;
  pui::GetWindowRect(main, &mr);
  const int w = scaled96(380), h = scaled96(152);
  const int x = (mr.left + mr.right) / 2 - w / 2, y = (mr.top + mr.bottom) / 2 - h / 2;
  if (ui::docking::CDockingWndZRBase* open = ui::docking::findPaneByType(kPaneType)) ui::docking::requestClosePane(open);
  const uint32_t id = ui::docking::allocatePaneId(kPaneType, false);
  ui::docking::QKDockingManager* manager = ui::docking::currentDockingManager();
  if (id == 0 || manager == nullptr) return nullptr;
  auto* pane = new CDockingStrategyNameEditWnd;
  pane->setPaneType(kPaneType);
  pane->initialText = text != nullptr ? text : "";
  pane->onDone = std::move(done);
  pane->onDefault = std::move(fetchDefault);
  pane->hasDefault = static_cast<bool>(pane->onDefault);
  std::u16string caption;
  platform::os::gbkToUtf16(title != nullptr ? title : platform::os::utf8ToGbk("修改名称").c_str(), caption);
  if (!pane->create(caption.c_str(), manager->hwnd(), static_cast<int>(id))) {
    // A window that failed to come up is the creator's to free.
    if (!pane->destroyed()) delete pane;
    return nullptr;
  }
  ui::docking::floatPaneInCurrentWorkspace(pane, pui::RECT{x, y, x + w, y + h});
  if (const pui::HWND frame = ui::docking::soleFloatingFrameOf(pane); frame != nullptr) {
    if (auto* mini = dynamic_cast<ui::docking::QKDockingMiniFrame*>(pui::Window::fromHandle(frame))) {
      mini->fixedSize = true;
      pane->setFloatCaptionMode(false);
    }
  }
  pane->beginModal(main);
  pui::SetFocus(pane->hwnd());
  if (pane->edit.hwnd() != nullptr) pui::SetFocus(pane->edit.hwnd());
  return pane;
}

void CDockingStrategyNameEditWnd::createChildren() {
  if (edit.create(pui::WS_CHILD | pui::WS_VISIBLE | pui::ES_AUTOHSCROLL, 0, pui::RECT{0, 0, 10, 10}, hwnd(), kEditId)) {
    applyDialogEditLook(edit, 0x1E1E1E);
    edit.onChange = [this](const std::u16string& now) { keepWithinLimit(now); };
  }
  const auto button = [this](ZRRoundButton& b, pui::UINT id, const char* utf8, const RoundButtonColors& colours,
                             std::function<void(int32_t)> click) {
    if (!b.createChild(hwnd(), pui::RECT{0, 0, 10, 10}, id)) return;
    b.setText(platform::os::utf8ToGbk(utf8).c_str());
    b.setColors(colours);
    b.setClickHandler(std::move(click));
  };
  button(okButton, kOkId, "确定", kOkColours, [this](int32_t) { finish(1); });
  if (hasDefault)
    button(defaultButton, kDefaultId, "缺省", kOtherColours, [this](int32_t) {
      if (onDefault && hwnd() != nullptr) onDefault(textSetter());
    });
  button(cancelButton, kCancelId, "取消", kOtherColours, [this](int32_t) { finish(2); });
}

void CDockingStrategyNameEditWnd::keepWithinLimit(const std::u16string& now) {
  const std::u16string fit = fitUtf8Bytes(now, kMaxUtf8Bytes);
  if (fit.size() == now.size()) return;
  pui::SetWindowTextW(edit.hwnd(), fit.c_str());
  pui::SendMessage(edit.hwnd(), pui::EM_SETSEL, static_cast<pui::WPARAM>(fit.size()), static_cast<pui::LPARAM>(fit.size()));
}

CDockingStrategyNameEditWnd::TextSetter CDockingStrategyNameEditWnd::textSetter() {
  return [window = hwnd(), self = this](const char* gbk) {
    if (!pui::IsWindow(window) || pui::Window::fromHandle(window) != self || gbk == nullptr || gbk[0] == '\0') return;
    if (self->edit.hwnd() == nullptr) return;
    std::u16string text;
    platform::os::gbkToUtf16(gbk, text);
    pui::SetWindowTextW(self->edit.hwnd(), text.c_str());
    selectAll(self->edit.hwnd());
    pui::SetFocus(self->edit.hwnd());
  };
}

void CDockingStrategyNameEditWnd::layout() {
  pui::RECT c;
  pui::GetClientRect(hwnd(), &c);
  if (c.right <= c.left || c.bottom <= c.top) return;
  if (edit.hwnd() != nullptr) {
    pui::MoveWindow(edit.hwnd(), scaled96(20), scaled96(22), pui::Width(c) - 2 * scaled96(20), scaled96(30), true);
    if (!textLoaded) {
      textLoaded = true;
      std::u16string text;
      platform::os::gbkToUtf16(initialText, text);
      pui::SetWindowTextW(edit.hwnd(), text.c_str());
      selectAll(edit.hwnd());
    }
  }
  const int n = hasDefault ? 3 : 2, bw = scaled96(84), bh = scaled96(30), gap = scaled96(16);
  int x = (pui::Width(c) - n * bw - (n - 1) * gap) / 2;
  const int y = c.bottom - bh - scaled96(18);
  for (ZRRoundButton* b : {&okButton, &defaultButton, &cancelButton}) {
    if (b->hwnd() == nullptr) continue;
    pui::MoveWindow(b->hwnd(), x, y, bw, bh, true);
    x += bw + gap;
  }
}

void CDockingStrategyNameEditWnd::paintGdi(gfx::DC& dc, const pui::RECT& client) {
  dc.FillRect(client, ce::getCachedSolidBrush(kPaneBack));
}

void CDockingStrategyNameEditWnd::finish(int32_t result) {
  if (finished) return;
  finished = true;
  std::string text;
  if (result == 1 && edit.hwnd() != nullptr)
    text = platform::os::utf16ToUtf8(fitUtf8Bytes(fieldText(edit.hwnd()), kMaxUtf8Bytes));
  DoneCallback done = onDone;
  endModal();
  ui::docking::requestClosePane(this);
  if (done) done(result, text.c_str());
}

bool CDockingStrategyNameEditWnd::preTranslateMessage(pui::MSG& msg) {
  if (msg.message != pui::WM_KEYDOWN) return CDockingWndZRBase::preTranslateMessage(msg);
  const pui::WPARAM key = msg.wParam;
  if (key == pui::VK_ESCAPE || key == pui::VK_RETURN) {
    finish(key == pui::VK_RETURN ? 1 : 2);
    return true;
  }
  if (edit.hwnd() == nullptr || msg.hwnd != edit.hwnd()) return CDockingWndZRBase::preTranslateMessage(msg);
  const bool ctrl = (pui::GetKeyState(pui::VK_CONTROL) & 0x8000) != 0;
  const bool shift = (pui::GetKeyState(pui::VK_SHIFT) & 0x8000) != 0;
  pui::UINT send = 0;
  if (shift && !ctrl && key == pui::VK_INSERT) send = pui::WM_PASTE;
  else if (shift && !ctrl && key == pui::VK_DELETE) send = pui::WM_CUT;
  else if (ctrl && (key == 'C' || key == pui::VK_INSERT)) send = pui::WM_COPY;
  else if (ctrl && key == 'X') send = pui::WM_CUT;
  else if (ctrl && key == 'V') send = pui::WM_PASTE;
  else if (ctrl && key == 'Z') send = pui::EM_UNDO;
  else if (ctrl && key == 'A') {
    selectAll(edit.hwnd());
    return true;
  }
  if (send == 0) return CDockingWndZRBase::preTranslateMessage(msg);
  pui::SendMessage(edit.hwnd(), send, 0, 0);
  return true;
}

pui::LRESULT CDockingStrategyNameEditWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_CREATE: {
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      if (r == -1) return -1;
      pui::ModifyStyle(hwnd(), 0, pui::WS_CLIPCHILDREN);
      createChildren();
      layout();
      return r;
    }
    case pui::WM_SIZE: {
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      layout();
      return r;
    }
    case pui::WM_DESTROY: {
      endModal();
      // The floating frame's close button destroys the pane without a finish: report the cancel.
      DoneCallback done;
      if (!finished) {
        finished = true;
        done = std::move(onDone);
      }
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      if (done) done(2, "");
      return r;
    }
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

}  // namespace ui::controls
