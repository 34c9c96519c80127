/*
 * Adapts the platform layer's folder calls to "/"-separated paths, reporting failure only by an
 * empty or missing result.
 */
#include "core/file_system.h"

#include <algorithm>

#include "platform/os/files.h"

namespace {
constexpr std::size_t kMaxDirectoryChars = 1023;
}

std::string currentDirectory() {
    std::string dir = platform::os::currentWorkingDirectory();
    // An over-long path is dropped whole, since a cut one would name another folder.
    if (dir.size() > kMaxDirectoryChars) return {};
    std::replace(dir.begin(), dir.end(), '\\', '/');
    return dir;
}

void makeDirectories(const std::string& path) {
    if (path.empty()) return;
    std::string full = path;
    // The closing slash lets the loop reach the last folder too: "a/b" becomes "a/b/", giving "a",
    // then "a/b".
    if (full.back() != '/') full += '/';
    // Every prefix ending before a "/" (never the empty prefix of a leading "/").
    for (std::size_t pos = full.find('/', 1); pos != std::string::npos; pos = full.find('/', pos + 1)) {
        if (platform::os::createDirectory(full.substr(0, pos)) == platform::os::CreateDirResult::Failed) return;
    }
    platform::os::createDirectory(full);
}

std::vector<std::string> listFiles(const std::string& directory, const std::string& pattern) {
    return platform::os::listDirectory(directory, pattern);
}
