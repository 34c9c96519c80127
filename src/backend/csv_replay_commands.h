#pragma once
// Node commands of the local tick replay of the simulated back-test account: replay control (150),
// progress (151), CSV profiles list / save-or-delete (152, 153), the preview of a tick file (154) and
// the simulated back-test switch (155).
//
// A file named by the client (the replay source, the preview) must be a regular file under the
// program's root folder or the user's home folder after links and ".." are resolved, with a
// tick-file extension both as named and as resolved; anything else is refused with a clear text.

#include <cstdint>
#include <filesystem>
#include <string>

#include "shared/records/wire_records.h"

// The program's data folder, <working root>/data (the current directory when the back end has no
// root yet); its parent is the root client-named files may lie under. Tests may set another one; an
// empty path restores the default.
std::filesystem::path csvDataFolder();
void setCsvDataFolderForTest(const std::filesystem::path& folder);

// True for a name ending in .csv, .txt, .hqtxt or .tsv (any case).
bool hasTickFileExtension(const std::string& path);
// The user's home folder as the tick files see it. Tests may set another one; an empty path
// restores the default.
std::filesystem::path tickFileHomeFolder();
void setTickFileHomeFolderForTest(const std::filesystem::path& folder);

// The resolved file when it lies under the program's root (the data folder's parent, where relative
// names start) or the user's home, with a tick-file extension, and is no folder or other non-regular
// file; empty otherwise.
std::filesystem::path confineTickFile(const std::string& path);

QKResponse handleCsvReplayCommand(const QKCommand& command);
void installCsvReplayCommands();
