#pragma once
// Puts the UI scale of windowless drawing at a system DPI (96 = 1.0, 120 = 1.25, 144 = 1.5); the
// empty window system and its system scale come back with resetScale.

#include <cstdint>

#include "app/ui_scale.h"

namespace kestrune_ui_test {

inline void scaleAtDpi(uint32_t dpi) {
  static uint32_t s_dpi;
  s_dpi = dpi;
  UiScaleWindowSystem s;
  s.systemDpi = [] { return s_dpi; };
  installUiScaleWindowSystem(s);
  initSystemUiScale();
}

inline void resetScale() {
  installUiScaleWindowSystem({});
  initSystemUiScale();
}

}  // namespace kestrune_ui_test
