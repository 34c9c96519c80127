#include "mainframe/update_popups.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "app/ui_scale.h"
#include "app/upgrade_popup_model.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_text_layout.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "ui/controls/popup_wnd.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/theme_manager.h"

namespace pui = platform::ui;
namespace gfx = platform::gfx;
using ui::controls::CPopupWndBase;
using ui::controls::kPopupCloseMessage;

namespace {

constexpr int kLineHeight = 20;
platform::ui::HWND g_openModal = nullptr;

std::u16string fromGbk(const std::string& gbk) { return platform::os::gbkToUtf16(gbk); }
std::u16string fromUtf8(const std::string& utf8) { return platform::os::utf8ToUtf16(utf8); }

// Text widths in the popups' body font, measured on the screen.
int measureGbk(std::string_view gbk) {
  pui::HDC dc = pui::GetDC(nullptr);
  if (dc == nullptr) return static_cast<int>(gbk.size()) * 7;
  const gfx::HGDIOBJ old = dc->SelectObject(ui::docking::uiSlotFont(1));
  pui::SIZE size{0, 0};
  dc->GetTextExtentPoint32A(gbk.data(), static_cast<int>(gbk.size()), &size);
  dc->SelectObject(old);
  pui::ReleaseDC(nullptr, dc);
  return size.cx;
}

void fillBody(gfx::DC& dc, const pui::RECT& body) {
  const auto& theme = ui::docking::QKThemeManager::instance().current();
  dc.FillRect(body, ui::docking::getThemeSolidBrush(theme.popupBody));
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextColor(theme.popupText);
}

void drawButton(gfx::DC& dc, pui::RECT r, const std::u16string& text, bool enabled = true) {
  const auto& theme = ui::docking::QKThemeManager::instance().current();
  dc.FillRect(r, ui::docking::getThemeSolidBrush(enabled ? theme.accent : theme.frameBorder));
  dc.DrawTextW(text.c_str(), -1, &r, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
}

// A popup whose result ends its modal loop: the button pressed, 0 for the close button and Esc.
class ModalPopup : public CPopupWndBase {
 public:
  int32_t runModal(int width, int height) {
    placeCentered(width, height, nullptr);
    pui::ShowWindow(hwnd(), pui::SW_SHOW);
    g_openModal = hwnd();
    const int32_t result = runModalLoop();
    return result;
  }
  ~ModalPopup() override {
    if (g_openModal == hwnd() || g_openModal == nullptr) g_openModal = nullptr;
  }
  void finish(int32_t result) {
    if (closing) return;
    closing = true;
    if (resultSlot != nullptr) *resultSlot = result;
    pui::PostMessage(hwnd(), kPopupCloseMessage, static_cast<pui::WPARAM>(result), 0);
  }
  pui::LRESULT windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) override {
    if (m == pui::WM_DESTROY && g_openModal == hwnd()) g_openModal = nullptr;
    if (m == pui::WM_LBUTTONDOWN) {
      const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
      for (const auto& [rect, result] : buttons())
        if (pui::PtInRect(rect, p)) {
          finish(result);
          return 0;
        }
    }
    return CPopupWndBase::windowProc(m, w, l);
  }

 protected:
  virtual std::vector<std::pair<pui::RECT, int32_t>> buttons() const = 0;
};

class UpgradePromptPopup : public ModalPopup {
 public:
  explicit UpgradePromptPopup(UpgradePromptModel model) : model_(std::move(model)) {}
  bool mayClose(int code) override { return model_.mayClose(code); }

 protected:
  std::vector<std::pair<pui::RECT, int32_t>> buttons() const override {
    const pui::RECT client = clientRect();
    std::vector<std::pair<pui::RECT, int32_t>> out{{model_.upgradeButton(client), kUpgradeResultUpgrade}};
    if (model_.hasLaterButton()) out.emplace_back(model_.laterButton(client), kUpgradeResultLater);
    return out;
  }
  void paintBody(gfx::DC& dc, const pui::RECT& body) override {
    fillBody(dc, body);
    const gfx::HGDIOBJ old = dc.SelectObject(ui::docking::uiSlotFont(1));
    int y = body.top + 10;
    for (const std::string& line : model_.headingLines()) {
      pui::RECT r{body.left + 12, y, body.right - 12, y + kLineHeight};
      dc.DrawTextW(fromGbk(line).c_str(), -1, &r, gfx::DT_LEFT | gfx::DT_SINGLELINE);
      y += kLineHeight;
    }
    const pui::RECT client = clientRect();
    const pui::RECT box = model_.noteBox(client);
    const auto& notes = model_.noteLines();
    for (int i = 0; i < model_.visibleNoteLines(); ++i) {
      const std::size_t at = static_cast<std::size_t>(model_.firstVisibleLine() + i);
      if (at >= notes.size()) break;
      pui::RECT r{box.left + 4, box.top + i * kLineHeight, box.right - 4, box.top + (i + 1) * kLineHeight};
      dc.DrawTextW(fromGbk(notes[at]).c_str(), -1, &r, gfx::DT_LEFT | gfx::DT_SINGLELINE);
    }
    drawButton(dc, model_.upgradeButton(client), u"立即升级");
    if (model_.hasLaterButton()) drawButton(dc, model_.laterButton(client), u"稍后");
    dc.SelectObject(old);
  }

 private:
  pui::RECT clientRect() const {
    pui::RECT r{};
    pui::GetClientRect(hwnd(), &r);
    return r;
  }
  UpgradePromptModel model_;
};

class FailurePopup : public ModalPopup {
 public:
  explicit FailurePopup(std::u16string text) : text_(std::move(text)) {}

 protected:
  std::vector<std::pair<pui::RECT, int32_t>> buttons() const override { return {{okButton(), 1}}; }
  void paintBody(gfx::DC& dc, const pui::RECT& body) override {
    fillBody(dc, body);
    const gfx::HGDIOBJ old = dc.SelectObject(ui::docking::uiSlotFont(1));
    pui::RECT r{body.left + 12, body.top + 10, body.right - 12, body.bottom - 50};
    dc.DrawTextW(text_.c_str(), -1, &r, gfx::DT_LEFT | gfx::DT_WORDBREAK);
    drawButton(dc, okButton(), u"确定");
    dc.SelectObject(old);
  }

 private:
  pui::RECT okButton() const {
    const pui::RECT body = bodyRect();
    const int cx = (body.left + body.right) / 2;
    return pui::RECT{cx - 45, body.bottom - 40, cx + 45, body.bottom - 12};
  }
  std::u16string text_;
};

class ProgressPopup : public CPopupWndBase, public UpgradeProgress {
 public:
  explicit ProgressPopup(UpgradeProgressModel model) : model_(std::move(model)) {}
  void setHeading(const std::string& text) override {
    model_.setHeading(text);
    repaint();
  }
  void setStatus(const std::string& text) override {
    if (model_.setStatus(text)) repaint();
  }
  void setProgress(long long done, long long total) override {
    if (model_.setProgress(done, total)) repaint();
    pump();
  }
  bool cancelRequested() const override { return model_.cancelRequested(); }
  void pump() override { pui::PeekAndDispatch(); }
  pui::LRESULT windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) override {
    if (m == pui::WM_LBUTTONDOWN) {
      pui::RECT client{};
      pui::GetClientRect(hwnd(), &client);
      if (pui::PtInRect(model_.cancelButton(client), pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)})) {
        if (model_.requestCancel()) repaint();
        return 0;
      }
    }
    return CPopupWndBase::windowProc(m, w, l);
  }

 protected:
  // The close button asks for the cancel; the agent closes the window.
  bool mayClose(int) override {
    if (model_.requestCancel()) repaint();
    return false;
  }
  void paintBody(gfx::DC& dc, const pui::RECT& body) override {
    fillBody(dc, body);
    pui::RECT client{};
    pui::GetClientRect(hwnd(), &client);
    const gfx::HGDIOBJ old = dc.SelectObject(ui::docking::uiSlotFont(1));
    pui::RECT text = model_.textRect(client);
    const std::u16string lines = fromUtf8(model_.heading()) + u"\n" + fromUtf8(model_.status());
    dc.DrawTextW(lines.c_str(), -1, &text, gfx::DT_LEFT | gfx::DT_WORDBREAK);
    const auto& theme = ui::docking::QKThemeManager::instance().current();
    dc.FillRect(model_.barRect(client), ui::docking::getThemeSolidBrush(theme.frameBorder));
    const pui::RECT fill = model_.barFill(client);
    if (pui::Width(fill) > 0) dc.FillRect(fill, ui::docking::getThemeSolidBrush(theme.accent));
    drawButton(dc, model_.cancelButton(client), u"取消", !model_.cancelRequested());
    dc.SelectObject(old);
  }

 private:
  void repaint() {
    if (hwnd() == nullptr) return;
    pui::InvalidateRect(hwnd(), nullptr, false);
    pui::UpdateWindow(hwnd());
  }
  UpgradeProgressModel model_;
};

// The progress window lives as long as the agent holds it; its window goes with it.
class ProgressHandle : public UpgradeProgress {
 public:
  explicit ProgressHandle(ProgressPopup* popup) : popup_(popup), window_(popup->hwnd()) {}
  ~ProgressHandle() override {
    if (pui::IsWindow(window_)) pui::DestroyWindow(window_);
  }
  void setHeading(const std::string& text) override {
    if (alive()) popup_->setHeading(text);
  }
  void setStatus(const std::string& text) override {
    if (alive()) popup_->setStatus(text);
  }
  void setProgress(long long done, long long total) override {
    if (alive()) popup_->setProgress(done, total);
  }
  bool cancelRequested() const override { return alive() && popup_->cancelRequested(); }
  void pump() override {
    if (alive()) popup_->pump();
  }

 private:
  bool alive() const { return pui::IsWindow(window_); }
  ProgressPopup* popup_;
  pui::HWND window_;
};

int captionWidthOf(const std::u16string& title) {
  return measureGbk(platform::os::utf16ToGbk(title)) + 40;
}

}  // namespace

platform::ui::HWND openUpdatePopup() { return g_openModal; }

bool ProgramUpdateUi::showUpgradePrompt(double currentVersion, double newVersion, const std::string& note, bool forced) {
  const std::u16string title = u"发现新版本";
  UpgradePromptModel model(currentVersion, newVersion, note, forced, currentUiScale(), kLineHeight, captionWidthOf(title),
                           &measureGbk);
  const int width = model.width(), height = model.height();
  auto* popup = new UpgradePromptPopup(std::move(model));
  if (!popup->create(title.c_str(), nullptr)) {
    delete popup;
    return forced;  // no window: a forced upgrade still goes ahead
  }
  return popup->runModal(width, height) == kUpgradeResultUpgrade;
}

void ProgramUpdateUi::showFailure(const std::string& title, const std::string& text) {
  auto* popup = new FailurePopup(fromUtf8(text));
  if (!popup->create(fromUtf8(title).c_str(), nullptr)) {
    delete popup;
    return;
  }
  popup->runModal(360, 140);
}

std::unique_ptr<UpgradeProgress> ProgramUpdateUi::createUpgradeProgress() {
  const std::u16string title = u"程序升级";
  UpgradeProgressModel model(currentUiScale(), kLineHeight, captionWidthOf(title));
  const int width = model.width(), height = model.height();
  auto* popup = new ProgressPopup(std::move(model));
  if (!popup->create(title.c_str(), nullptr)) {
    delete popup;
    return nullptr;
  }
  popup->placeCentered(width, height, nullptr);
  pui::ShowWindow(popup->hwnd(), pui::SW_SHOW);
  return std::make_unique<ProgressHandle>(popup);
}

void ProgramUpdateUi::runResponsive(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread job([&] {
    work();
    done.store(true);
  });
  while (!done.load()) pui::PumpMessageTimeout(10);
  job.join();
}
