#pragma once
// The fixed font of the code editor's pixel tests: 13-pixel Consolas (a monospaced face here).

#include <algorithm>
#include <iterator>

#include "platform/gfx/gdi_objects.h"

inline platform::gfx::HGDIOBJ editorFont(int weight = 400) {
  platform::gfx::LOGFONTW lf;
  lf.lfHeight = -13;
  lf.lfWeight = weight;
  const char16_t face[] = u"Consolas";
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  return platform::gfx::CreateFontIndirectW(lf);
}
