#include "panes/trading/statements/notice_pane.h"

#include <cstdio>
#include <memory>

#include "app/ui_scale.h"
#include "backend/worker/account_query_records.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "core/code_page.h"
#include "panes/trading/common/account_query_job.h"
#include "panes/trading/common/pane_metrics.h"
#include "panes/trading/common/post_record_copy.h"
#include "panes/trading/common/text_view.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::trading {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr pui::UINT kTextViewId = 1, kQueryId = 2301;
constexpr pui::COLORREF kBand = 0x262525;      // RGB(37, 37, 38)
constexpr pui::COLORREF kActive = 0xDCDCDC;    // RGB(220, 220, 220)
constexpr pui::COLORREF kInactive = 0x5A5A5A;  // RGB(90, 90, 90)

std::string gbk(const char* utf8) { return utf8ToAcpString(utf8); }

}  // namespace

std::vector<std::string> splitNoticePages(const std::string& text) {
  std::vector<std::string> pages;
  std::size_t start = 0;
  for (;;) {
    const std::size_t cut = text.find('\x01', start);
    if (cut == std::string::npos) break;
    pages.push_back(text.substr(start, cut - start));
    start = cut + 1;
  }
  pages.push_back(text.substr(start));
  return pages;
}

CDockingNoticeWnd::CDockingNoticeWnd(int mode) : mode_(mode) {
  setPaneType(kBrokerNoticePaneType + mode);
  rememberFloatingGeometry = true;
}
CDockingNoticeWnd::~CDockingNoticeWnd() = default;

int CDockingNoticeWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  pui::SetWindowLongStyle(hwnd(), pui::GetWindowLongStyle(hwnd()) | pui::WS_CLIPCHILDREN);
  textView_ = createTextView(hwnd(), kTextViewId, u"微软雅黑", false);
  if (textView_ == nullptr) return -1;
  queryButton_.setColors({0xCC7A00, 0xE0911C, 0xAA6400, 0x3E3C3C, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x6E6E6E, 0xCC7A00, kBand});
  queryButton_.setText(gbk("查询").c_str());
  if (!queryButton_.createChild(hwnd(), pui::RECT{0, 0, 10, 10}, kQueryId)) return -1;
  queryButton_.setClickHandler([this](int32_t button) {
    if (button == 0) requestNotices();
  });
  reloadAccounts();
  layoutControls();
  if (QKClientProxy* proxy = clientProxy()) {
    const pui::HWND self = hwnd();
    const int mode = mode_;
    proxy->setNoticeChunkListener(reinterpret_cast<uintptr_t>(self), [self, mode](const QKNoticeChunk& chunk) {
      if (chunk.kind == mode) postRecordCopy(self, kNoticeChunkMessage, chunk);
    });
  }
  return 0;
}

void CDockingNoticeWnd::layoutControls() {
  if (hwnd() == nullptr) return;
  pui::RECT client;
  pui::GetClientRect(hwnd(), &client);
  const int h = paneControlHeight(), m = scaledPx(9);
  pui::MoveWindow(queryButton_.hwnd(), scaledPx(10) + scaledPx(10) + scaledPx(190), m, scaledPx(92), h, true);
  const int top = h + 2 * m;
  pui::MoveWindow(textView_, 0, top, pui::Width(client), std::max(0, pui::Height(client) - scaledPx(28) - top), true);
}

void CDockingNoticeWnd::repaint() {
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

void CDockingNoticeWnd::reloadAccounts() { accounts_.rebuild(accountFilter()); }

void CDockingNoticeWnd::showText(const char* utf8) { setTextViewGbk(textView_, gbk(utf8)); }

void CDockingNoticeWnd::requestNotices() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  const std::string account = accounts_.selectedId();
  if (account.empty()) {
    showText("没有已登录账户");
    return;
  }
  assembly_.begin(account);
  pages_.clear();
  page_ = 0;
  showText("查询中…");
  repaint();
  const int mode = mode_;
  if (!postAccountQuery(this, kNoticeAnsweredMessage, account,
                        [proxy, account, mode] { return proxy->queryNotices(account.c_str(), mode); })) {
    assembly_.clear();
    showText("通知查询未能发出, 请重试");
  }
}

void CDockingNoticeWnd::onAnswered(pui::LPARAM l) {
  std::unique_ptr<QueryAnswer> answer(reinterpret_cast<QueryAnswer*>(l));
  if (answer->ref.resolve() != this || answer->result == 0) return;
  // A refused query sends no pieces: say so while the pane still waits for this account's answer.
  if (assembly_.pending() != answer->account) return;
  assembly_.clear();
  char text[96];
  std::snprintf(text, sizeof text, "通知查询失败(错误码 %d)", answer->result);
  showText(text);
}

void CDockingNoticeWnd::takeChunk(const QKNoticeChunk& chunk) {
  if (textView_ == nullptr) return;
  const TextChunkAssembly::Outcome outcome = assembly_.take(chunk.accountId, sizeof chunk.accountId, chunk.chunkIndex,
                                                            chunk.chunkCount, chunk.last != 0, chunk.data, chunk.bytes,
                                                            kTextChunkBytes);
  switch (outcome) {
    case TextChunkAssembly::Outcome::NoText:
    case TextChunkAssembly::Outcome::Failed:
      // A failed query is no "nothing there".
      if (outcome == TextChunkAssembly::Outcome::NoText) showText(mode_ == 0 ? "无经纪商通知" : "无交易通知");
      else showText(mode_ == 0 ? "经纪商通知查询失败: 柜台未应答或拒绝了查询, 请重试" : "交易通知查询失败: 柜台未应答或拒绝了查询, 请重试");
      pages_.clear();
      page_ = 0;
      repaint();
      break;
    case TextChunkAssembly::Outcome::Completed:
      pages_ = splitNoticePages(assembly_.text());
      page_ = 0;
      // The series is finished: a later one starts from an empty text only after a new query.
      assembly_.clear();
      showCurrentPage();
      repaint();
      break;
    case TextChunkAssembly::Outcome::OutOfOrder:
      showText("通知分块乱序, 请重试");
      break;
    case TextChunkAssembly::Outcome::Ignored:
    case TextChunkAssembly::Outcome::Appended:
      break;
  }
}

void CDockingNoticeWnd::showCurrentPage() {
  if (textView_ == nullptr) return;
  setTextViewGbk(textView_, page_ >= 0 && page_ < static_cast<int>(pages_.size())
                                ? pages_[static_cast<std::size_t>(page_)]
                                : std::string());
}

std::string CDockingNoticeWnd::counterText() const {
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d", pages_.empty() ? 0 : page_ + 1, static_cast<int>(pages_.size()));
  return text;
}

void CDockingNoticeWnd::paintGdi(gfx::DC& dc, const pui::RECT& client) {
  const UiScaleScope scale(hwnd());
  const gfx::HFONT* font = chart::engine::getUIScaleFontSet()->slot(chart::engine::Normal);
  const gfx::HGDIOBJ oldFont = font != nullptr ? dc.SelectObject(*font) : gfx::HGDIOBJ{};
  dc.SetBkMode(gfx::TRANSPARENT);
  const int h = paneControlHeight(), m = scaledPx(9);
  dc.FillRect(pui::RECT{0, 0, client.right, h + 2 * m}, gfx::CreateSolidBrush(kBand));
  accounts_.selector.rect = pui::RECT{scaledPx(10), m, scaledPx(10) + scaledPx(190), m + h};
  accounts_.selector.paint(&dc, font);

  const pui::RECT footer{0, client.bottom - scaledPx(28), client.right, client.bottom};
  dc.FillRect(footer, gfx::CreateSolidBrush(kBand));
  const int n = static_cast<int>(pages_.size());
  const unsigned format = gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE;
  previousBox_ = pui::RECT{scaledPx(10), footer.top, scaledPx(10) + scaledPx(20), footer.bottom};
  dc.SetTextColor(n > 0 && page_ > 0 ? kActive : kInactive);
  dc.DrawTextW(u"\u2039", -1, &previousBox_, format);
  const std::string counter = counterText();
  pui::SIZE extent{0, 0};
  dc.GetTextExtentPoint32A(counter.c_str(), static_cast<int>(counter.size()), &extent);
  pui::RECT counterBox{previousBox_.right + 4, footer.top, previousBox_.right + 4 + extent.cx + 12, footer.bottom};
  dc.SetTextColor(kActive);
  dc.DrawTextA(counter.c_str(), -1, &counterBox, format);
  nextBox_ = pui::RECT{counterBox.right + 4, footer.top, counterBox.right + 4 + 24, footer.bottom};
  dc.SetTextColor(n > 0 && page_ < n - 1 ? kActive : kInactive);
  dc.DrawTextW(u"\u203A", -1, &nextBox_, format);
  if (oldFont) dc.SelectObject(oldFont);
}

bool CDockingNoticeWnd::onLeftButtonDown(pui::POINT p) {
  if (accounts_.offerPress(hwnd(), p, accountFilter(), [this](int32_t index) {
        repaint();
        applyAccountFilter(accounts_.idAt(index).c_str());
        saveWindowState();
        requestNotices();
      }))
    return true;
  const int n = static_cast<int>(pages_.size());
  if (pui::PtInRect(previousBox_, p) && page_ > 0) {
    --page_;
  } else if (pui::PtInRect(nextBox_, p) && page_ < n - 1) {
    ++page_;
  } else {
    return false;
  }
  showCurrentPage();
  repaint();
  return true;
}

void CDockingNoticeWnd::saveState(Json::Value& state) {
  CDockingWndZRBase::saveState(state);
  state["accountFilter"] = accountFilter().empty() ? accounts_.selectedId() : accountFilter();
}

void CDockingNoticeWnd::loadState(const Json::Value& state) {
  CDockingWndZRBase::loadState(state);
  reloadAccounts();
  requestNotices();
  repaint();
}

void CDockingNoticeWnd::onDataChanged() {
  reloadAccounts();
  repaint();
}

void CDockingNoticeWnd::onAccountFilterChanged() {
  assembly_.clear();
  reloadAccounts();
  repaint();
}

pui::LRESULT CDockingNoticeWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      layoutControls();
      repaint();
      return r;
    }
    case pui::WM_LBUTTONDOWN:
      if (onLeftButtonDown(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)})) return 0;
      return CDockingWndZRBase::windowProc(m, w, l);
    case kNoticeChunkMessage: {
      std::unique_ptr<QKNoticeChunk> chunk(reinterpret_cast<QKNoticeChunk*>(l));
      if (chunk) takeChunk(*chunk);
      ++chunksTaken_;
      return 0;
    }
    case kNoticeAnsweredMessage:
      if (l != 0) onAnswered(l);
      ++answersTaken_;
      return 0;
    case pui::WM_DESTROY:
      if (QKClientProxy* proxy = clientProxy()) proxy->listeners().unsubscribeAll(reinterpret_cast<uintptr_t>(hwnd()));
      return CDockingWndZRBase::windowProc(m, w, l);
    default:
      return CDockingWndZRBase::windowProc(m, w, l);
  }
}

void registerNoticePaneTypes() {
  // What the two messages carry is freed when the pane is gone before they arrive.
  pui::SetPostedPayloadReleaser(kNoticeChunkMessage,
                                [](pui::WPARAM, pui::LPARAM l) { delete reinterpret_cast<QKNoticeChunk*>(l); });
  pui::SetPostedPayloadReleaser(kNoticeAnsweredMessage,
                                [](pui::WPARAM, pui::LPARAM l) { delete reinterpret_cast<QueryAnswer*>(l); });
  ui::docking::registerPaneType(kBrokerNoticePaneType, [] { return new CDockingNoticeWnd(0); }, true, false);
  ui::docking::registerPaneType(kTradingNoticePaneType, [] { return new CDockingNoticeWnd(1); }, true, false);
}

}  // namespace panes::trading
