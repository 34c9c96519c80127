#pragma once
// Reading a versioned JSON file of the workspace files so that nothing the user had is lost: a file
// that does not parse, is not an object, has no integer "version" or another version is renamed aside
// (".unreadable", or ".newer" for a version above the one known; ".1", ".2" … appended when that name
// is taken) and reported, and the caller goes on with its default in memory. UI thread only.

#include <filesystem>

#include <json/value.h>

namespace ui::docking {

enum class VersionedFile { Missing, Unreadable, Newer, Usable };

// Reads `path` (comments allowed) into `out`. Unreadable and Newer files are kept aside before this
// returns; `out` is then to be ignored.
VersionedFile loadVersionedJsonFile(const std::filesystem::path& path, int version, Json::Value& out);

// Renames `path` aside with `suffix` (".1", ".2" … appended when that name is taken) and reports it;
// for a file that read well but whose content its reader refused.
void keepJsonFileAside(const std::filesystem::path& path, const char* suffix);

}  // namespace ui::docking
