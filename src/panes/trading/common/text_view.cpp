/*
 * Makes a rich edit child whose C++ object lives exactly as long as its window, so callers keep
 * only the handle.
 */
#include "panes/trading/common/text_view.h"

#include <algorithm>
#include <string_view>

#include "platform/os/code_page.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"

namespace panes::trading {

namespace pui = platform::ui;

namespace {

// A child control that frees itself with its window.
class OwnedChild : public pui::Window {
 public:
  // Needs an object made with new, and nothing may touch the object after this call.
  void postNcDestroy() override { delete this; }
};

}  // namespace

pui::HWND createTextView(pui::HWND parent, pui::UINT id, const char16_t* face, bool bothScrollBars) {
  pui::DWORD style = pui::WS_CHILD | pui::WS_VISIBLE | pui::WS_VSCROLL | pui::ES_MULTILINE | pui::ES_READONLY |
                     pui::ES_AUTOVSCROLL | pui::ES_NOHIDESEL;
  if (bothScrollBars) style |= pui::WS_HSCROLL | pui::ES_AUTOHSCROLL;
  auto* view = new OwnedChild;
  // The class is registered by riched20.dll, so that library must be loaded beforehand or creation
  // fails.
  if (!view->create("RichEdit20W", u"", style, 0, pui::RECT{0, 0, 10, 10}, parent, id)) {
    delete view;
    return nullptr;
  }
  const pui::HWND h = view->hwnd();
  // Raises the limit from the control's default of 32K characters to 16,777,216, so that long
  // texts fit.
  pui::SendMessage(h, pui::EM_EXLIMITTEXT, 0, 16 * 1024 * 1024);
  pui::SendMessage(h, pui::EM_SETBKGNDCOLOR, 0, 0x000000);
  pui::CHARFORMAT2W cf;
  cf.dwMask = pui::CFM_FACE | pui::CFM_SIZE | pui::CFM_COLOR;
  cf.crTextColor = 0xFFFFFF;
  const std::u16string_view name(face);
  // A face name field holds 32 units including its terminator, hence at most 31 are copied.
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 31), cf.szFaceName);
  cf.yHeight = 14 * 1440 / 96;  // 14 pixels in twips at 96 DPI
  // SCF_DEFAULT sets the control's default format, so text put in later takes it as well.
  pui::SendMessage(h, pui::EM_SETCHARFORMAT, pui::SCF_DEFAULT, reinterpret_cast<pui::LPARAM>(&cf));
  return h;
}

void setTextViewGbk(pui::HWND view, const std::string& gbk) {
  if (view != nullptr) pui::SetWindowTextW(view, platform::os::gbkToUtf16(gbk).c_str());
}

}  // namespace panes::trading
