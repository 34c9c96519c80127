#pragma once
// Painting of the code editor's text area: the background, the selection and the styled text of the
// lines a clip touches, from the document, its line measurement and its style bytes. The editor
// window calls it from WM_PAINT on its back buffer; tests call it on an image.

#include <cstdint>
#include <string_view>

#include "platform/gfx/dc.h"
#include "ui/codeedit/code_document.h"
#include "ui/codeedit/code_edit_geometry.h"

class IQKCodeStyler;
class QKLineLayout;
class QKStyleCache;

inline constexpr platform::gfx::COLORREF kQKNoColour = 0xFFFFFFFF;

struct QKCodeStyle {
  platform::gfx::COLORREF colour = 0;
  platform::gfx::COLORREF background = kQKNoColour;  // none
  bool bold = false;
};

struct QKCodePaintState {
  const QKCodeDocument* document = nullptr;
  QKLineLayout* layout = nullptr;
  QKStyleCache* styles = nullptr;
  const IQKCodeStyler* styler = nullptr;
  const QKCodeStyle* styleTable = nullptr;  // `styleCount` entries; a byte at or above it draws as 0
  int styleCount = 1;
  platform::gfx::COLORREF background = 0xFFFFFF;
  platform::gfx::COLORREF textColour = 0;
  platform::gfx::COLORREF selectionColour = 0xFFCC99;
  platform::gfx::HGDIOBJ font;      // the stock GUI font when none
  platform::gfx::HGDIOBJ boldFont;  // may be none: bold entries then use the normal font
  platform::gfx::RECT textView;
  int firstLine = 0;
  int offset = 0;
  QKSelection selection;
  QKEditMetrics metrics;
  // An input-method composition drawn inline at `compositionAt` (none while empty): underlined in
  // the text colour, the rest of its line shifted right by its width.
  std::u16string_view composition;
  QKTextPos compositionAt;
};

// Paints `clip` (client pixels of `dc`).
void paintCodeText(platform::gfx::DC& dc, const QKCodePaintState& s, const platform::gfx::RECT& clip);
