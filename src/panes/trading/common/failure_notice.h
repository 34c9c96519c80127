#pragma once
// A failed background write or store of a trading pane told to the user: a level-2 notice (text in
// GBK) posted to the main window; nothing without one. UI thread.

#include <string>

namespace panes::trading {

void postFailureNotice(const std::string& gbkText);

}  // namespace panes::trading
