#pragma once
// A pane's refusal to act shown to the user: a level-3 notice (text in GBK) for the window that shows
// notices, the client proxy's notification window, else the main frame; nothing when neither is
// there. UI thread.

namespace panes::trading {

void showRefusalNotice(const char* gbkText);

}  // namespace panes::trading
