/*
 * Writes the ids as text and returns false on any open, write or rename failure, first trying to
 * delete the temporary file if it had been opened.
 */
#include "panes/trading/toolbar/quick_toolbar_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace panes::trading {

bool writeQuickToolbarFile(const std::string& pathUtf8, const std::vector<int>& ids) {
  const std::filesystem::path path(std::u8string(pathUtf8.begin(), pathUtf8.end()));
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) return false;
    for (const int id : ids) out << id << "\r\n";
    // Closing flushes the buffer, so the check below also catches errors that surface only then.
    out.close();
    std::error_code ignored;
    if (out.fail()) {
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (!error) return true;
  std::filesystem::remove(temporary, error);
  return false;
}

}  // namespace panes::trading
