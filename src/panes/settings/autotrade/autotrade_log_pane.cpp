#include "panes/settings/autotrade/autotrade_log_pane.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "core/period_name.h"
#include "panes/diag/output_pane.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "shared/records/display_names.h"
#include "transport/proxy/proxy_messages.h"
#include "ui/docking/floating_frame.h"
#include "ui/docking/floating_frame_lookup.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/pane_type_registry.h"
#include "core/text_util.h"

namespace panes::settings {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr pui::UINT kViewId = 1;
constexpr pui::UINT kLogLineMessage = 0xC01;  // the main frame's hand-over of a line (sent, not owned)
constexpr char16_t kDefaultFace[] = u"\u5FAE\u8F6F\u96C5\u9ED1";

// A child control that frees itself with its window.
class OwnedChild : public pui::Window {
 public:
  void postNcDestroy() override { delete this; }
};

std::string fixedText(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

std::string formatAutotradeLogLine(const ProxyLogMessage& line) {
  static const char* const kLevels[] = {"调试", "信息", "警告", "错误"};
  const std::string level =
      line.level >= 0 && line.level <= 3 ? platform::os::utf8ToGbk(kLevels[line.level]) : std::string();
  const std::string text = std::string(formatTimeOfDay(static_cast<uint32_t>(line.word0))) + " " + level + ": " +
                           platform::os::utf8ToGbk(fixedText(line.text, sizeof line.text));
  return cutMarked(text, 1197, true) + "\r\n";
}

CDockingCTPAutotradeLogWnd::CDockingCTPAutotradeLogWnd() {
  setPaneType(kAutotradeLogPaneType);
  rememberFloatingGeometry = true;
}

CDockingCTPAutotradeLogWnd::~CDockingCTPAutotradeLogWnd() = default;

int CDockingCTPAutotradeLogWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  pui::RECT rc;
  pui::GetClientRect(hwnd(), &rc);
  auto* view = new OwnedChild;
  if (!view->create("RichEdit20W", u"",
                    pui::WS_CHILD | pui::WS_VISIBLE | pui::WS_VSCROLL | pui::ES_MULTILINE | pui::ES_AUTOVSCROLL |
                        pui::ES_READONLY | pui::ES_NOHIDESEL,
                    0, pui::RECT{0, 0, pui::Width(rc), pui::Height(rc)}, hwnd(), kViewId)) {
    delete view;
    return -1;
  }
  view_ = view->hwnd();
  pui::SendMessage(view_, pui::EM_EXLIMITTEXT, 0, static_cast<pui::LPARAM>(limit_));
  pui::SendMessage(view_, pui::EM_SETBKGNDCOLOR, 0, 0x000000);
  pui::CHARFORMAT2W cf;
  cf.dwMask = pui::CFM_BOLD | pui::CFM_ITALIC | pui::CFM_FACE | pui::CFM_SIZE | pui::CFM_COLOR;
  cf.crTextColor = 0xFFFFFF;
  gfx::LOGFONTW font{};
  const bool known = gfx::GetObjectLogFont(ui::docking::uiSlotFont(1), &font);
  const std::u16string_view face(known && font.lfFaceName[0] != 0 ? font.lfFaceName : kDefaultFace);
  std::copy_n(face.begin(), std::min<std::size_t>(face.size(), 31), cf.szFaceName);
  const int height = known && font.lfHeight != 0 ? std::abs(static_cast<int>(font.lfHeight)) : 12;
  // The font's pixels are at this window's scale already; the view draws points at its window's DPI.
  const int dpi = std::max(96, static_cast<int>(pui::GetDpiForWindow(view_)));
  cf.yHeight = height * 1440 / dpi;
  if (known && font.lfWeight >= 700) cf.dwEffects |= pui::CFE_BOLD;
  pui::SendMessage(view_, pui::EM_SETCHARFORMAT, pui::SCF_DEFAULT, reinterpret_cast<pui::LPARAM>(&cf));
  pui::ShowWindow(view_, pui::SW_SHOW);
  return 0;
}

void CDockingCTPAutotradeLogWnd::setTextLimit(std::size_t characters) {
  limit_ = std::max<std::size_t>(characters, 1);
  if (view_ != nullptr) pui::SendMessage(view_, pui::EM_EXLIMITTEXT, 0, static_cast<pui::LPARAM>(limit_));
}

void CDockingCTPAutotradeLogWnd::showAutotrade(const tillerbay::ZRContract*, const AutotradeRow* record) {
  hasRecord_ = record != nullptr;
  std::string title = platform::os::utf8ToGbk("算法交易日志");
  if (record != nullptr) {
    record_ = *record;
    const char* period = periodName(record->periodType);
    char text[256];
    std::snprintf(text, sizeof text, "%s-%d-%s-%s-%s", title.c_str(), record->sequence,
                  fixedText(record->contractName, sizeof record->contractName).c_str(), period != nullptr ? period : "",
                  autotradeTypeName(record->type).c_str());
    title = text;
  }
  const std::u16string wide = platform::os::gbkToUtf16(title);
  if (hwnd() != nullptr) pui::SetWindowTextW(hwnd(), wide.c_str());
  setTitle(wide);
  const pui::HWND floating = ui::docking::soleFloatingFrameOf(this);
  if (auto* frame = dynamic_cast<ui::docking::FloatingFrame*>(pui::Window::fromHandle(floating))) frame->syncCaption();
}

std::size_t CDockingCTPAutotradeLogWnd::makeRoomFor(std::size_t characters) {
  characters = std::min(characters, limit_);
  const auto length = static_cast<std::size_t>(pui::SendMessage(view_, pui::WM_GETTEXTLENGTH, 0, 0));
  if (length + characters <= limit_) return characters;
  // The oldest whole lines give way, so that the newest line always shows.
  const std::u16string shown = pui::GetWindowText(view_);
  const std::size_t need = std::min(shown.size(), length + characters - limit_);
  std::size_t cut = shown.find(u'\n', need == 0 ? 0 : need - 1);
  cut = cut == std::u16string::npos ? shown.size() : cut + 1;
  pui::SendMessage(view_, pui::EM_SETSEL, 0, static_cast<pui::LPARAM>(cut));
  pui::SendMessage(view_, pui::EM_REPLACESEL, 0, reinterpret_cast<pui::LPARAM>(u""));
  return characters;
}

void CDockingCTPAutotradeLogWnd::takeLine(const ProxyLogMessage& line) {
  if (view_ == nullptr || !hasRecord_ || line.autotradeId != record_.id) return;
  panes::diag::appendLogViewLine(view_, formatAutotradeLogLine(line), line.level,
                                 [](pui::HWND, std::size_t n, void* self) {
                                   return static_cast<CDockingCTPAutotradeLogWnd*>(self)->makeRoomFor(n);
                                 },
                                 this);
}

bool CDockingCTPAutotradeLogWnd::preTranslateMessage(pui::MSG& msg) {
  if (panes::diag::handleLogViewKey(view_, msg)) return true;
  return CDockingWndZRBase::preTranslateMessage(msg);
}

pui::LRESULT CDockingCTPAutotradeLogWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      if (view_ != nullptr) {
        pui::RECT rc;
        pui::GetClientRect(hwnd(), &rc);
        pui::SetWindowPos(view_, nullptr, 0, 0, pui::Width(rc), pui::Height(rc),
                          pui::SWP_NOMOVE | pui::SWP_NOZORDER | pui::SWP_NOACTIVATE);
      }
      return r;
    }
    case pui::WM_SETFOCUS:
      if (view_ != nullptr) pui::SetFocus(view_);
      return 0;
    case pui::WM_DESTROY:
      view_ = nullptr;
      return CDockingWndZRBase::windowProc(m, w, l);
    case kLogLineMessage:
      if (l != 0) takeLine(*reinterpret_cast<const ProxyLogMessage*>(l));
      return 0;
    default:
      return CDockingWndZRBase::windowProc(m, w, l);
  }
}

void registerAutotradeLogPaneType() {
  ui::docking::registerPaneType(kAutotradeLogPaneType, [] { return new CDockingCTPAutotradeLogWnd; }, true, false);
}

}  // namespace panes::settings
