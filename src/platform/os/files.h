#pragma once
// File-system services: folders, wildcard listing, the working directory and file replacement
// through a temporary file and a rename (readers never see a half-written file).

#include <string>
#include <string_view>
#include <vector>

namespace platform::os {

enum class CreateDirResult { Created, AlreadyExists, Failed };

// Creates one directory (not its parents). `error` receives the reason on failure.
CreateDirResult createDirectory(const std::string& path, std::string* error = nullptr);

// Names of the entries of `directory` whose names match the wildcard `pattern` ('*' any run, '?' one
// character), directories included, in the order the system lists them; "." and ".." are left out.
// Empty when nothing matches or the directory cannot be read.
std::vector<std::string> listDirectory(const std::string& directory, const std::string& pattern);

// Whether `name` matches the wildcard `pattern` as listDirectory matches it.
bool wildcardMatch(std::string_view pattern, std::string_view name) noexcept;

// The process's current working directory, or the empty text when it cannot be read.
std::string currentWorkingDirectory();

enum class FileAccess { Normal /* 0644 less umask */, OwnerOnly /* 0600 */ };

// Writes `data` to a temporary file beside `path`, flushes it to disk and renames it over `path`.
// On failure the old file is untouched, the temporary is removed, `error` says why.
bool replaceFileContents(const std::string& path, std::string_view data, FileAccess access = FileAccess::Normal,
                         std::string* error = nullptr);

// Creates a new folder readable and writable by this user only (0700), named `prefix` followed by six
// random characters, and returns its path; empty with `error` set on failure. `prefix` holds the parent
// folder ("/tmp/upd_" makes "/tmp/upd_a1B2c3").
std::string makePrivateDirectory(const std::string& prefix, std::string* error = nullptr);

// The user's home folder ($HOME when it is an absolute path), or the empty text when unknown.
std::string userHomeFolder();

// The per-user runtime folder: $XDG_RUNTIME_DIR when set and usable, else the temporary folder.
std::string runtimeDirectory();

// A folder only this user may enter, for files that carry secrets: `name` under $XDG_RUNTIME_DIR when
// that is set and usable, else under the user's cache folder ($XDG_CACHE_HOME, else $HOME/.cache).
// The folder is created with mode 0700; an existing one must be a real folder (not a link) owned by
// this user, and is narrowed to 0700. Empty, with `error` set, when neither place works.
std::string privateUserFolder(const std::string& name, std::string* error = nullptr);

}  // namespace platform::os
