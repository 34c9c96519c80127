#pragma once
// The auto-trade log pane (pane type 32, "算法交易日志"): the back end's log lines of one auto-trade
// while the pane shows it, each with its time of day and level, coloured by level, in a read-only
// rich-text view that follows the newest line. The main frame hands every auto-trade log line to the
// log panes (0xC01); the pane keeps those of the auto-trade it shows. At the view's text limit the
// oldest lines give way. Never written into a layout. UI thread.

#include <cstddef>
#include <string>

#include "panes/settings/autotrade/autotrade_list_rows.h"
#include "ui/docking/docking_pane_base.h"

namespace tillerbay {
class ZRContract;
}
struct ProxyLogMessage;

namespace panes::settings {

inline constexpr int kAutotradeLogPaneType = 32;
inline constexpr std::size_t kAutotradeLogTextLimit = 0x400000;

// "HH:MM:SS 警告: text\r\n" in GBK (the time of day in China time; the back end's text is UTF-8),
// cut to 1,199 bytes.
std::string formatAutotradeLogLine(const ProxyLogMessage& line);

class CDockingCTPAutotradeLogWnd : public ui::docking::CDockingWndZRBase {
 public:
  CDockingCTPAutotradeLogWnd();
  ~CDockingCTPAutotradeLogWnd() override;

  const char* className() const override { return "CDockingCTPAutotradeLogWnd"; }
  bool saveInLayout() override { return false; }
  bool preTranslateMessage(platform::ui::MSG& msg) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  // The chart pane's entry: the auto-trade whose lines the pane shows from now on (none: no lines).
  void showAutotrade(const tillerbay::ZRContract* contract, const AutotradeRow* record);
  // A line of any auto-trade; shown when it is of the one shown.
  void takeLine(const ProxyLogMessage& line);

  platform::ui::HWND view() const { return view_; }
  bool hasRecord() const { return hasRecord_; }
  int64_t shownId() const { return hasRecord_ ? record_.id : 0; }
  // The view's text limit in characters (a test makes it small).
  void setTextLimit(std::size_t characters);

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  // The oldest whole lines go until `characters` more (at most the limit) fit; how many fit.
  std::size_t makeRoomFor(std::size_t characters);

  AutotradeRow record_{};
  bool hasRecord_ = false;
  platform::ui::HWND view_ = nullptr;
  std::size_t limit_ = kAutotradeLogTextLimit;
};

void registerAutotradeLogPaneType();

}  // namespace panes::settings
