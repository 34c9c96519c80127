#pragma once
// What the T-quote view's tests share: its GDI paint as a pane paints it (black ground, the view, its
// three scroll bars), and a side's title read under each of two machine zones.

#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>

#include "platform/gfx/dc.h"
#include "platform/ui/geometry.h"
#include "platform/ui/paint.h"
#include "ui/controls/tables/option_t_view.h"

namespace option_t_test {

inline void paintView(platform::ui::HWND pane, ui::controls::ZROptionTTableView& v) {
  platform::ui::PaintScope scope(pane);
  platform::ui::RECT c;
  platform::ui::GetClientRect(pane, &c);
  scope.dc().FillRect(c, platform::gfx::GetStockObject(platform::gfx::BLACK_BRUSH));
  v.paint(&scope.dc());
  v.paintHScrollBar(&scope.dc(), 0);
  v.paintHScrollBar(&scope.dc(), 1);
  v.paintVScrollBar(&scope.dc());
}

// The side's title with TZ=UTC and with TZ=Asia/Shanghai; the zone is restored afterwards.
inline std::pair<std::string, std::string> titleInTwoZones(const ui::controls::ZROptionTTableView& v, bool call) {
  const char* old = std::getenv("TZ");
  const std::string saved = old != nullptr ? old : "";
  std::string titles[2];
  int i = 0;
  for (const char* zone : {"UTC", "Asia/Shanghai"}) {
    setenv("TZ", zone, 1);
    tzset();
    titles[i++] = v.sideTitle(call);
  }
  if (old != nullptr) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
  return {titles[0], titles[1]};
}

}  // namespace option_t_test
