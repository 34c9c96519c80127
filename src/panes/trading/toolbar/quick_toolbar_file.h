#pragma once
// The quick-toolbar file: one decimal command id per line, each ended by "\r\n", nothing else. It is
// written whole to a temporary file beside it that then replaces it, so a failed write leaves the old
// file as it was.

#include <string>
#include <vector>

namespace panes::trading {

// False when the file could not be written or replaced (the old one is kept).
bool writeQuickToolbarFile(const std::string& pathUtf8, const std::vector<int>& ids);

}  // namespace panes::trading
