#pragma once
// What the T-quote view's tests share: its GDI paint as a pane paints it (black ground, the view, its
// three scroll bars), and a side's title read under each of two machine zones.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>

#include <gtest/gtest.h>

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

// In the child of expectSideTitleInEveryZone: exits 0 when both titles read `expected`.
[[noreturn]] inline void exitOnTitlesInTwoZones(const ui::controls::ZROptionTTableView& v, bool call,
                                                const std::string& expected) {
  const std::pair<std::string, std::string> titles = titleInTwoZones(v, call);
  std::fprintf(stderr, "UTC: %s / Asia/Shanghai: %s\n", titles.first.c_str(), titles.second.c_str());
  std::_Exit(titles.first == expected && titles.second == expected ? 0 : 1);
}

// The side's title reads `expected` under both zones. The zones are switched in a forked child of
// its own: setting TZ while other threads of the process read the environment (a back end's threads,
// a preloaded clock library on every clock read) is a race that can crash the process.
inline void expectSideTitleInEveryZone(const ui::controls::ZROptionTTableView& v, bool call,
                                       const std::string& expected) {
  EXPECT_EXIT(exitOnTitlesInTwoZones(v, call, expected), testing::ExitedWithCode(0), "")
      << "the side's title under UTC and China time, expected: " << expected;
}

}  // namespace option_t_test
