#include "panes/trading/statements/settlement_pane.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/ui_scale.h"
#include "backend/worker/account_query_records.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "core/code_page.h"
#include "core/trace_print.h"
#include "panes/trading/common/account_query_job.h"
#include "panes/trading/common/pane_metrics.h"
#include "panes/trading/common/post_record_copy.h"
#include "panes/trading/common/text_view.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/os/code_page.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/docking/pane_type_registry.h"
#include "core/trace_print_utf8.h"

namespace panes::trading {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr pui::UINT kTextViewId = 1, kDateId = 2201, kQueryId = 2202, kSaveId = 2204;
constexpr pui::COLORREF kBand = 0x262525;  // RGB(37, 37, 38)

std::string gbk(const char* utf8) { return utf8ToAcpString(utf8); }

// A part of a file name: path separators and control characters are left out.
std::string fileNamePart(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':') continue;
    out.push_back(c);
  }
  return out;
}

void showPopup(const char* titleUtf8, const char* textUtf8) {
  ui::controls::CPopupConfirmWnd::show(gbk(titleUtf8).c_str(), gbk(textUtf8).c_str(), 0, nullptr);
}

}  // namespace

CDockingCTPSettlementWnd::CDockingCTPSettlementWnd() { setPaneType(kSettlementPaneType); }
CDockingCTPSettlementWnd::~CDockingCTPSettlementWnd() = default;

int CDockingCTPSettlementWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  pui::SetWindowLongStyle(hwnd(), pui::GetWindowLongStyle(hwnd()) | pui::WS_CLIPCHILDREN);
  if (!createControls()) return -1;
  rebuildAccounts();
  layout();
  if (QKClientProxy* proxy = clientProxy()) {
    const pui::HWND self = hwnd();
    proxy->setSettlementChunkListener(reinterpret_cast<uintptr_t>(self), [self](const QKSettlementChunk& chunk) {
      postRecordCopy(self, kSettlementChunkMessage, chunk);
    });
  }
  return 0;
}

bool CDockingCTPSettlementWnd::createControls() {
  textView_ = createTextView(hwnd(), kTextViewId, u"Consolas", true);
  if (textView_ == nullptr) return false;

  if (!date_.create("SysDateTimePick32", u"", pui::WS_CHILD | pui::WS_VISIBLE, 0, pui::RECT{0, 0, 10, 10}, hwnd(),
                    kDateId))
    return false;
  const chart::engine::UiScaleFontSet* fonts = chart::engine::getUIScaleFontSet();
  if (const gfx::HFONT* font = fonts->slot(chart::engine::Normal))
    pui::SendMessage(date_.hwnd(), pui::WM_SETFONT, reinterpret_cast<pui::WPARAM>(font), 0);

  const ui::controls::RoundButtonColors colours{0xCC7A00, 0xE0911C, 0xAA6400, 0x3E3C3C, 0xFFFFFF,
                                                0xFFFFFF, 0xFFFFFF, 0x6E6E6E, 0xCC7A00, kBand};
  queryButton_.setColors(colours);
  saveButton_.setColors(colours);
  queryButton_.setText(gbk("查结单").c_str());
  saveButton_.setText(gbk("保存").c_str());
  if (!queryButton_.createChild(hwnd(), pui::RECT{0, 0, 10, 10}, kQueryId)) return false;
  if (!saveButton_.createChild(hwnd(), pui::RECT{0, 0, 10, 10}, kSaveId)) return false;
  queryButton_.setClickHandler([this](int32_t button) {
    if (button == 0) query();
  });
  saveButton_.setClickHandler([this](int32_t button) {
    if (button == 0) save();
  });
  offerSave();
  return true;
}

void CDockingCTPSettlementWnd::offerSave() { saveButton_.setEnabled(assembly_.complete()); }

void CDockingCTPSettlementWnd::layout() {
  if (hwnd() == nullptr) return;
  pui::RECT client;
  pui::GetClientRect(hwnd(), &client);
  const int m = scaledPx(9), h = paneControlHeight();
  const int selectorLeft = scaledPx(10), selectorRight = selectorLeft + scaledPx(190);
  accounts_.selector.rect = pui::RECT{selectorLeft, m, selectorRight, m + h};
  const int dateLeft = selectorRight + scaledPx(10), dateRight = dateLeft + scaledPx(130);
  pui::MoveWindow(date_.hwnd(), dateLeft, m, dateRight - dateLeft, h, true);
  pui::MoveWindow(queryButton_.hwnd(), dateRight + scaledPx(10), m, scaledPx(92), h, true);
  pui::MoveWindow(saveButton_.hwnd(), client.right - scaledPx(10) - scaledPx(92), m, scaledPx(92), h, true);
  const int top = h + 2 * m;
  pui::MoveWindow(textView_, 0, top, pui::Width(client), std::max(0, client.bottom - top), true);
}

void CDockingCTPSettlementWnd::paintGdi(gfx::DC& dc, const pui::RECT& client) {
  const UiScaleScope scale(hwnd());
  const pui::RECT band{0, 0, client.right, paneControlHeight() + 2 * scaledPx(9)};
  dc.FillRect(band, gfx::CreateSolidBrush(kBand));
  dc.SetBkMode(gfx::TRANSPARENT);
  accounts_.selector.paint(&dc, chart::engine::getUIScaleFontSet()->slot(chart::engine::Normal));
}

void CDockingCTPSettlementWnd::rebuildAccounts() { accounts_.rebuild(accountFilter()); }

void CDockingCTPSettlementWnd::showText(const std::string& gbkText) { setTextViewGbk(textView_, gbkText); }

std::string CDockingCTPSettlementWnd::tradingDay() const {
  pui::SYSTEMTIME t;
  if (date_.hwnd() == nullptr ||
      pui::SendMessage(date_.hwnd(), pui::DTM_GETSYSTEMTIME, 0, reinterpret_cast<pui::LPARAM>(&t)) != pui::GDT_VALID)
    return {};
  char day[16];
  std::snprintf(day, sizeof day, "%04d%02d%02d", t.wYear, t.wMonth, t.wDay);
  return day;
}

void CDockingCTPSettlementWnd::query() {
  saveWindowState();
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  const std::string account = accounts_.selectedId();
  if (account.empty()) {
    showText(gbk("没有已登录账户"));
    return;
  }
  const std::string day = tradingDay();
  assembly_.begin(account, day);
  offerSave();
  showText(gbk("查询中…"));
  const bool posted = postAccountQuery(this, kSettlementAnsweredMessage, account, [proxy, account, day] {
    return proxy->querySettlementStatement(account.c_str(), day.c_str());
  });
  if (!posted) {
    assembly_.clear();
    offerSave();
    showText(gbk("结算单查询未能发出, 请重试"));
  }
}

void CDockingCTPSettlementWnd::onAnswered(pui::LPARAM l) {
  std::unique_ptr<QueryAnswer> answer(reinterpret_cast<QueryAnswer*>(l));
  if (answer->ref.resolve() != this || answer->result == 0) return;
  // A refused query sends no pieces: say so while the pane still waits for this account's answer.
  if (assembly_.pending() != answer->account) return;
  assembly_.clear();
  offerSave();
  char text[96];
  std::snprintf(text, sizeof text, "结算单查询失败(错误码 %d)", answer->result);
  showText(gbk(text));
}

void CDockingCTPSettlementWnd::takeChunk(const QKSettlementChunk& chunk) {
  const std::string account(chunk.accountId, strnlen(chunk.accountId, sizeof chunk.accountId));
  TracePrintUtf8("[结算单][UI] 收块: seq=%d/%d size=%d isLast=%d acct=%s(本窗 %s)\n", chunk.chunkIndex, chunk.chunkCount,
             chunk.bytes, chunk.last ? 1 : 0, account.c_str(), assembly_.pending().c_str());
  const int32_t expected = assembly_.expected();
  const std::string day(chunk.tradingDay, strnlen(chunk.tradingDay, sizeof chunk.tradingDay));
  switch (assembly_.take(chunk.accountId, sizeof chunk.accountId, chunk.chunkIndex, chunk.chunkCount, chunk.last != 0,
                         chunk.data, chunk.bytes, kTextChunkBytes, day)) {
    case TextChunkAssembly::Outcome::NoText:
      showText(gbk("未取到结算单(该交易日无数据)"));
      break;
    case TextChunkAssembly::Outcome::Failed:
      showText(gbk("结算单查询失败: 柜台未应答或拒绝了查询, 请重试"));
      break;
    case TextChunkAssembly::Outcome::Completed:
      showText(assembly_.text());
      break;
    case TextChunkAssembly::Outcome::OutOfOrder: {
      char text[128];
      std::snprintf(text, sizeof text, "结算单分块乱序(期望 %d, 收到 %d), 请重试", expected, chunk.chunkIndex);
      showText(gbk(text));
      break;
    }
    case TextChunkAssembly::Outcome::Ignored:
    case TextChunkAssembly::Outcome::Appended:
      break;
  }
  offerSave();
}

std::string CDockingCTPSettlementWnd::defaultFileName() const {
  const std::string account = accounts_.selector.hasChoice() ? accounts_.selectedId() : accounts_.selector.placeholder;
  char name[256];
  std::snprintf(name, sizeof name, "结算单_%s_%s.txt", platform::os::gbkToUtf8(fileNamePart(account)).c_str(),
                fileNamePart(tradingDay()).c_str());
  return name;
}

void CDockingCTPSettlementWnd::save() {
  // Only a whole statement is offered: pieces of one still coming would be saved as if complete.
  if (!assembly_.complete() || assembly_.text().empty()) {
    showPopup("提示", "没有可保存的结算单内容");
    return;
  }
  const std::optional<std::u16string> chosen =
      pui::GetSaveFileName(hwnd(), u"文本文件 (*.txt)|*.txt|所有文件 (*.*)|*.*||", u"txt",
                           platform::os::utf8ToUtf16(defaultFileName()), true);
  if (!chosen) return;
  std::ofstream out(std::filesystem::path(*chosen), std::ios::binary | std::ios::trunc);
  if (!out.is_open()) {
    showPopup("保存失败", "无法创建文件");
    return;
  }
  const std::string& text = assembly_.text();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (out.fail()) showPopup("保存失败", "写入错误");
}

void CDockingCTPSettlementWnd::onLeftButtonDown(pui::POINT p) {
  accounts_.offerPress(hwnd(), p, accountFilter(), [this](int32_t index) {
    pui::InvalidateRect(hwnd(), nullptr, false);
    applyAccountFilter(accounts_.idAt(index).c_str());
    saveWindowState();
    query();
  });
}

void CDockingCTPSettlementWnd::saveState(Json::Value& state) {
  CDockingWndZRBase::saveState(state);
  state["accountFilter"] = accountFilter().empty() ? accounts_.selectedId() : accountFilter();
  Json::Value settlement(Json::objectValue);
  if (date_.hwnd() != nullptr) settlement["tradingDay"] = tradingDay();
  state["settlement"] = settlement;
}

void CDockingCTPSettlementWnd::loadState(const Json::Value& state) {
  CDockingWndZRBase::loadState(state);
  if (state.isObject() && state["settlement"].isObject() && state["settlement"]["tradingDay"].isString()) {
    const std::string day = state["settlement"]["tradingDay"].asString();
    const bool digits = day.size() == 8 && day.find_first_not_of("0123456789") == std::string::npos;
    if (digits && date_.hwnd() != nullptr) {
      pui::SYSTEMTIME t;
      t.wYear = static_cast<pui::WORD>(std::stoi(day.substr(0, 4)));
      t.wMonth = static_cast<pui::WORD>(std::stoi(day.substr(4, 2)));
      t.wDay = static_cast<pui::WORD>(std::stoi(day.substr(6, 2)));
      pui::SendMessage(date_.hwnd(), pui::DTM_SETSYSTEMTIME, static_cast<pui::WPARAM>(pui::GDT_VALID),
                       reinterpret_cast<pui::LPARAM>(&t));
    }
  }
  rebuildAccounts();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
}

void CDockingCTPSettlementWnd::onDataChanged() {
  rebuildAccounts();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
}

void CDockingCTPSettlementWnd::onAccountFilterChanged() {
  assembly_.clear();
  offerSave();
  onDataChanged();
}

pui::LRESULT CDockingCTPSettlementWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      layout();
      pui::InvalidateRect(hwnd(), nullptr, true);
      return r;
    }
    case pui::WM_LBUTTONDOWN:
      onLeftButtonDown(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      return CDockingWndZRBase::windowProc(m, w, l);
    case pui::WM_SETFOCUS:
      if (textView_ != nullptr) pui::SetFocus(textView_);
      return 0;
    case kSettlementChunkMessage: {
      std::unique_ptr<QKSettlementChunk> chunk(reinterpret_cast<QKSettlementChunk*>(l));
      if (chunk) takeChunk(*chunk);
      ++chunksTaken_;
      return 0;
    }
    case kSettlementAnsweredMessage:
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

void registerSettlementPaneType() {
  // What the two messages carry is freed when the pane is gone before they arrive.
  pui::SetPostedPayloadReleaser(kSettlementChunkMessage,
                                [](pui::WPARAM, pui::LPARAM l) { delete reinterpret_cast<QKSettlementChunk*>(l); });
  pui::SetPostedPayloadReleaser(kSettlementAnsweredMessage,
                                [](pui::WPARAM, pui::LPARAM l) { delete reinterpret_cast<QueryAnswer*>(l); });
  ui::docking::registerPaneType(kSettlementPaneType, [] { return new CDockingCTPSettlementWnd; }, true, false);
}

}  // namespace panes::trading
