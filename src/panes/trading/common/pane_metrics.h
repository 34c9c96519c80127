#pragma once
// Lengths the trading panes share: a length of n pixels at 96 DPI in the current UI scale, and the
// control height of their edit fields, buttons and header bands (the UI font's text height + 9 px).
// UI thread.

namespace panes::trading {

int scaledPx(int n);
int paneControlHeight();

}  // namespace panes::trading
